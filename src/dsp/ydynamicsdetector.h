#pragma once
// The level detector of the dynamics processors: a block of power values (squared samples,
// as a rule the mean square over the channels) becomes a per-sample level in the amplitude
// domain. In order: power averaging (moving-average RMS, exponential RMS or peak), an
// optional decaying hold in the power domain, the square root, an optional true hold (the
// maximum over a sliding window) and attack/release ballistics with selectable curve shapes,
// a minimum level, an optional limit at full scale and six release-time modes.
//
// The settings are a plain record the owners store; SetSettings turns them into
// coefficients, and the running values live in a state per channel or channel group, so one
// detector serves any number of them. Nothing here takes a lock or is safe for concurrent
// use: the owner serialises SetSettings, PrepareState, ResetState and Process.
#include <cstdint>

#include "core/ylock.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "dsp/ymovingaverage.h"

struct YArchive;

// Release-time modes.
enum YReleaseTimeMode : int32_t {
  kReleaseManual = 0,
  kReleaseAutomatic = 1,
  kReleaseAutomaticFast = 2,
  kReleaseLinear1 = 3,
  kReleaseLinear2 = 4,
  kReleaseOpto = 5,
};

// Attack and release curve modes.
enum YDetectorCurveMode : int32_t {
  kDetectorSlowest = 0,
  kDetectorSlow = 1,
  kDetectorMedium = 2,
  kDetectorFast = 3,
  kDetectorFastest = 4,
  kDetectorExtreme = 5,
  kDetectorCustom = 6,
  kDetectorCustomLog = 7,
};

extern const char* const kReleaseTimeModeNames[6];
extern const char* const kDetectorCurveNames[8];

struct YDynamicsDetectorSettings {
  YDynamicsDetectorSettings() = default;
  // Moves the settings to or from the archive's current item; only values away from their
  // stored defaults are written, and absent keys load as those defaults.
  void Store(YArchive& archive);

  double SampleRate = 0.0;  // set by the owner before SetSettings
  double Attack = 0.001;
  // At or below 0.00001: no minimum.
  double MinimumLevel = 0.0;
  double Release = 0.01;
  double ReleaseMin = 0.0;
  double AutoReleaseSpeed = 0.1;
  double Threshold = 0.3;
  double RMSLength = 0.0;  // 0 selects peak detection
  double PeakHold = 0.0;
  bool TrueRMS = true;
  bool TrueHold = true;
  bool LimitLevel = false;
  int32_t ReleaseTimeMode = kReleaseManual;
  int32_t AttackMode = kDetectorFast;
  int32_t ReleaseMode = kDetectorFast;
};

struct YReleaseTimeParameters {
  double slope = 0.0;
  double rise = 0.0;
  double shortestTime = 0.0;
  double longestTime = 0.0;
  double threshold = 0.0;
  double rate = 0.0;
};

// The maximum of the last N values in amortised constant time per value: a ring of the values
// and a deque of ring indices whose values fall from the oldest to the newest.
class YSlidingMaximum {
 public:
  static constexpr float kEmptyBack = -3.3999999521443642e38f;

  YSlidingMaximum() = default;
  ~YSlidingMaximum();
  YSlidingMaximum(const YSlidingMaximum&) = delete;
  YSlidingMaximum& operator=(const YSlidingMaximum&) = delete;

  // N = max(1, n). The same N without reset changes nothing; otherwise the storage is fitted
  // (N below 3: N, else the next power of two at or above N) and the window emptied.
  // Allocates: call it in set-up.
  void SetLength(int32_t n, bool reset);
  // Whether SetLength(n, false) would free and allocate the storage.
  bool SetLengthNeedsStorage(int32_t n) const;
  // Write position 0, the values zeroed, the deque holding ring index 0.
  void Reset();
  // Takes v and returns the maximum of the window.
  float Push(float v);

  int32_t length = 0;
  int32_t writePosition = 0;
  float* values = nullptr;
  int32_t valuesCapacity = 0;
  int32_t valuesCount = 0;
  float backValue = kEmptyBack;
  int32_t dequeCount = 0;
  int32_t dequeHead = 0;
  int32_t* deque = nullptr;
  int32_t dequeCapacity = 0;
  int32_t dequeModulus = 0;
};

class YDynamicsDetector;

struct YDynamicsDetectorState {
  YDynamicsDetectorState();
  YDynamicsDetectorState(const YDynamicsDetectorState&) = delete;
  YDynamicsDetectorState& operator=(const YDynamicsDetectorState&) = delete;

  double smoothed = 0.0;
  double level = 0.0;
  // Recorded by the settle check of the dynamics processor; -1 when none.
  double tailLevel = -1.0;
  double blockPeak = 0.0;
  double attackCoefficient = 0.0;
  double releaseCoefficient = 0.0;
  double releaseTime = 0.0;
  // The argument of the coefficient a linear release-time function last worked out, which
  // releaseCoefficient holds; NaN when that came from elsewhere.
  double releaseArgument = __builtin_nan("");
  YMovingAverage rmsAverage;
  YSlidingMaximum windowMaximum;
  int8_t releaseUpdateCounter = 0;
  YDynamicsDetector* detector = nullptr;
};

// A curve: (state, level h, input x, coefficient c, ln(x + 1e-15), logarithm of the level L)
// -> the new level. The logarithmic curves update L.
using YDetectorCurve = double (*)(YDynamicsDetectorState&, double, double, double, double,
                                  double&);
// A release-time function: (parameters, state, coefficient u, new level h) -> the release
// coefficient for the next sample.
using YReleaseTimeFunction = double (*)(const YReleaseTimeParameters&, YDynamicsDetectorState&,
                                        double, double);

// What FollowPair last worked out for two chains whose steps read nothing but their powers,
// their states' running values and their release-time settings (peak detection without a hold,
// the usual log-domain release): a host that runs its modules one after another keeps one, so
// that a pair that follows the same two signals from the same states, in either order, only
// compares and copies. Every input is compared as its bits (a NaN then only misses).
struct YFollowPairMemo {
  static constexpr int32_t kCapacity = 1024;
  // A chain's running values and settings before a block (or after it, with blockPeak).
  struct Chain {
    double level;
    double attackCoefficient;
    double releaseCoefficient;
    double releaseTime;
    double releaseArgument;
    double blockPeak;
    YReleaseTimeParameters parameters;
    YReleaseTimeFunction function;
    int32_t counter;
    int32_t unused;
  };
  // No padding: the chains are compared as bytes.
  static_assert(sizeof(Chain) == 12 * sizeof(double) + sizeof(YReleaseTimeFunction) + 8);
  bool valid = false;
  int32_t count = 0;
  // The first state of the pair that worked the block out. A pair never takes back its own
  // last block: a repeating signal would then cost a copy per block, which no real input gives
  // and the benchmarks (which repeat one block) would show in place of what the sharing saves.
  const void* owner = nullptr;
  // Whether another pair has looked since the owner kept its block: only then does the owner
  // keep its next (the other pair, when it comes back, misses once and keeps its own).
  bool asked = false;
  Chain before[2] = {};
  Chain after[2] = {};
  float powers[2][kCapacity] = {};
  float levels[2][kCapacity] = {};
};

class YDynamicsDetector {
 public:
  YDynamicsDetector();
  ~YDynamicsDetector();
  YDynamicsDetector(const YDynamicsDetector&) = delete;
  YDynamicsDetector& operator=(const YDynamicsDetector&) = delete;

  // Both shapes back to the flat line at 1.0 over a Y range of 0 to 4 (the custom curves
  // then behave like the "Fast" one-pole step).
  void ResetShapes();
  // Derives every coefficient; states must be prepared again afterwards.
  void SetSettings(const YDynamicsDetectorSettings& settings);
  // Binds a state to this detector after SetSettings (may allocate the averaging and hold
  // windows: set-up only).
  void PrepareState(YDynamicsDetectorState& state);
  // Whether PrepareState(state) would allocate for the present settings.
  bool PrepareStateNeedsStorage(const YDynamicsDetectorState& state) const;
  // Back to silence; also clears the two coefficients, so PrepareState follows.
  void ResetState(YDynamicsDetectorState& state);
  // Replaces count power values by the output levels.
  void Process(YDynamicsDetectorState& state, float* block, int32_t count);
  // Process for a caller that reads only the level of the block's last sample (a level
  // follower that takes one value a block): that level and the state's running values are
  // Process's to the bit, while the other samples keep whatever the steps left there and the
  // block peak is not measured. The usual log-domain release then leaves out the exponentials
  // of the levels nobody reads.
  void ProcessLast(YDynamicsDetectorState& state, float* block, int32_t count);
  // Process(stateA, blockA, count) on a and Process(stateB, blockB, count) on b (two states),
  // with the same results; where both take the usual log-domain release ("Fast" curves, no
  // floor or limit), their steps run side by side, so that the logarithms and exponentials one
  // chain waits on overlap the other's. The two detectors may be one.
  static void ProcessPair(YDynamicsDetector& a, YDynamicsDetectorState& stateA, float* blockA,
                          YDynamicsDetector& b, YDynamicsDetectorState& stateB, float* blockB,
                          int32_t count);
  // ProcessPair with the two chains' steps in the kernel table's LevelFollowerPair, where both
  // take the usual log-domain release: the same choices and roundings but for e^x and ln x,
  // which its wide builds take from their own approximations (each within a few units in the
  // last place of a double, so the levels stay within about 1e-12 of ProcessPair's). Elsewhere
  // it is ProcessPair.
  static void FollowPair(YDynamicsDetector& a, YDynamicsDetectorState& stateA, float* blockA,
                         YDynamicsDetector& b, YDynamicsDetectorState& stateB, float* blockB,
                         int32_t count);
  // FollowPair through a memo (may be null): where both chains read only what the memo keeps
  // and match its last pair (in either order), the levels and states are copied from it;
  // otherwise the pair is worked out and, where it can be, kept.
  static void FollowPair(YDynamicsDetector& a, YDynamicsDetectorState& stateA, float* blockA,
                         YDynamicsDetector& b, YDynamicsDetectorState& stateB, float* blockB,
                         int32_t count, YFollowPairMemo* memo);
  // Whether the ballistics take the usual log-domain release's steps.
  bool StepsLogRelease() const;

  double sampleRate = 0.0;
  bool trueRms = true;
  bool peakMode = false;
  double rmsLength = 0.0;
  double rmsFeed = 0.0;
  double rmsCoefficient = 0.0;
  bool windowHold = true;
  bool limitLevel = false;
  double holdCoefficient = 0.0;
  int32_t holdLength = 0;
  double attackCoefficient = 0.0;
  double minimumLevel = 0.0;
  int32_t releaseTimeMode = 0;
  double manualReleaseCoefficient = 0.0;
  YEnvelope attackShape;
  YEnvelope releaseShape;
  YEnvelopeEvaluator attackShapeEvaluator;
  YEnvelopeEvaluator releaseShapeEvaluator;
  YReleaseTimeParameters releaseTimeParameters;
  YReleaseTimeFunction releaseTimeFunction = nullptr;
  // The logarithm of a level below which the release-time function may take its threshold
  // in place of the level (it reads the level only above the threshold); -inf when it reads
  // every level.
  double releaseQuietBelow = -__builtin_huge_val();
  YDetectorCurve attackCurve = nullptr;
  YDetectorCurve releaseCurve = nullptr;
  bool attackInLogDomain = false;
  bool releaseInLogDomain = false;
  // The owner's data lock; never taken here.
  YLockable* dataLock = nullptr;

 private:
  // The steps of Process: bad values, power averaging, square root and true hold; the
  // ballistics, which also hand on the level and the release coefficient; the block peak.
  void Amplitudes(YDynamicsDetectorState& state, float* block, int32_t count);
  // Amplitudes for peak detection without a decaying hold, in one pass over the block. Without
  // the window's maximum, offsets (if not null) receives each amplitude plus the offset of the
  // ballistics' logarithms in the same pass.
  void PeakAmplitudes(YDynamicsDetectorState& state, float* block, int32_t count,
                      float* offsets = nullptr);
  // kLastOnly: only the last sample's level is written where Process writes every one.
  template <bool kLastOnly = false>
  void Ballistics(YDynamicsDetectorState& state, float* block, int32_t count);
  static void BlockPeak(YDynamicsDetectorState& state, const float* block, int32_t count);
};
