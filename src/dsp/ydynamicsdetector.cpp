#include "dsp/ydynamicsdetector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

#include "core/ykeywordtable.h"
#include "core/yvariant.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yblockmath.h"
#include "io/yarchive.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

const char* const kReleaseTimeModeNames[6] = {"Manual",   "Automatic", "Automatic fast",
                                              "Linear 1", "Linear 2",  "Opto"};
const char* const kDetectorCurveNames[8] = {"Slowest", "Slow",    "Medium", "Fast",
                                            "Fastest", "Extreme", "Custom", "Custom (logarithmic)"};

namespace {

constexpr double kTiny = 1e-10;
constexpr double kLogOffset = 1e-15;
// The offset of the amplitudes' logarithms in single precision.
constexpr float kLogOffsetFloat = 1e-15f;
// The ballistics run in chunks of this many samples, whose logarithms fit a stack area.
constexpr int32_t kLogChunk = 256;
// The automatic release times are recomputed once in this many samples.
constexpr int32_t kReleaseUpdatePeriod = 16;

// The release argument of a coefficient that no linear release-time function set.
constexpr double kNoArgument = __builtin_nan("");

// exp(-1 / t), 0 for a time too short to smooth.
double Coefficient(double t) { return std::fabs(t) < kTiny ? 0.0 : std::exp(-1.0 / t); }

// The longest time the detector accepts, in seconds. The times come from stored settings:
// a negative one would make a one-pole step diverge (exp(-1 / t) above 1), and a huge one
// would size the averaging and hold windows in gigabytes.
constexpr double kLongestTime = 60.0;

// t held within 0 .. kLongestTime; a NaN counts as 0.
double ClampTime(double t) { return t > 0.0 ? std::min(t, kLongestTime) : 0.0; }

// ---- settings transfer ----

const YXmlKey kKeyAttack("Attack");
const YXmlKey kKeyRelease("Release");
const YXmlKey kKeyReleaseMin("ReleaseMin");
const YXmlKey kKeyAutoReleaseSpeed("AutoReleaseSpeed");
const YXmlKey kKeyThreshold("Threshold");
const YXmlKey kKeyRMSLength("RMSLength");
const YXmlKey kKeyPeakHold("PeakHold");
const YXmlKey kKeyTrueRMS("TrueRMS");
const YXmlKey kKeyTrueHold("TrueHold");
const YXmlKey kKeyLimitLevel("LimitLevel");
const YXmlKey kKeyReleaseTimeMode("ReleaseTimeMode");
const YXmlKey kKeyAttackMode("AttackMode");
const YXmlKey kKeyReleaseMode("ReleaseMode");

YKeywordTable<6> gReleaseTimeModeTable(kReleaseTimeModeNames);
YKeywordTable<8> gCurveTable(kDetectorCurveNames);

template <int N>
void StoreMode(YArchive& archive, const YXmlKey& key, int32_t& value, int32_t fallback,
               int32_t unknown, const char* const (&names)[N], YKeywordTable<N>& table) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    if (value != fallback && value >= 0 && value < N) SetTextAttribute(item, key, names[value]);
  } else if (!item.HasAttribute(key)) {
    value = fallback;
  } else {
    const YString text = item.GetAttribute().ToString();
    if (text.IsEmpty()) {
      value = fallback;
    } else {
      const int32_t found = table.Find(text);
      value = found >= 0 ? found : unknown;
    }
  }
}

// ---- curves ----
// The same one-pole step in four domains (linear, square root, square, logarithm), and
// adaptive steps whose factor depends on the distance between input and level.

double CurveLinear(YDynamicsDetectorState&, double h, double x, double c, double, double&) {
  return (h - x) * c + x;
}
double CurveSqrt(YDynamicsDetectorState&, double h, double x, double c, double, double&) {
  const double sx = std::sqrt(x);
  const double v = (std::sqrt(h) - sx) * c + sx;
  return v * v;
}
double CurveSquare(YDynamicsDetectorState&, double h, double x, double c, double, double&) {
  return std::sqrt((h * h - x * x) * c + x * x);
}
double CurveLog(YDynamicsDetectorState&, double, double, double c, double lx, double& L) {
  L = (L - lx) * c + lx;
  return std::exp(L);
}
double CurveMedium(YDynamicsDetectorState&, double h, double x, double c, double lx, double& L) {
  const double k = std::min((0.9 - h + x) * (1.0 - c), 1.0);
  L = L + k * (lx - L);
  return std::exp(L);
}
double CurveExtreme(YDynamicsDetectorState&, double h, double x, double c, double lx,
                    double& L) {
  const double k = std::min((1.0 - c) * ((x - h) * 4.0 + 0.9), 1.0);
  L = L + k * (lx - L);
  return std::exp(L);
}
double CurveExtremeRelease(YDynamicsDetectorState&, double h, double x, double c, double lx,
                           double& L) {
  const double m = std::max((h - x) * 2.1 + 0.7, 0.9);
  const double k = std::min((1.0 - c) * m * m, 1.0);
  L = L + k * (lx - L);
  return std::exp(L);
}
double CurveFastestRelease(YDynamicsDetectorState&, double h, double x, double c, double lx,
                           double& L) {
  const double k = std::min((1.0 - c) * (h + 0.9 - x), 1.0);
  L = L + k * (lx - L);
  return std::exp(L);
}
// The custom curves scale the step by the square of the user's shape at the distance.
double CustomFactor(YEnvelopeEvaluator& shape, double d, double c) {
  const double s = shape.GetValue(d);
  return std::min((s * s + 1e-10) * (1.0 - c), 1.0);
}
double CurveCustom(YDynamicsDetectorState& st, double h, double x, double c, double, double&) {
  const double d = x - h;
  return h + CustomFactor(st.detector->attackShapeEvaluator, d, c) * d;
}
double CurveCustomRelease(YDynamicsDetectorState& st, double h, double x, double c, double,
                          double&) {
  const double d = h - x;
  return h - CustomFactor(st.detector->releaseShapeEvaluator, d, c) * d;
}
double CurveCustomLog(YDynamicsDetectorState& st, double h, double x, double c, double lx,
                      double& L) {
  const double k = CustomFactor(st.detector->attackShapeEvaluator, x - h, c);
  L = L + k * (lx - L);
  return std::exp(L);
}
double CurveCustomLogRelease(YDynamicsDetectorState& st, double h, double x, double c,
                             double lx, double& L) {
  const double k = CustomFactor(st.detector->releaseShapeEvaluator, h - x, c);
  L = L + k * (lx - L);
  return std::exp(L);
}

struct CurveEntry {
  YDetectorCurve attack;
  bool attackLog;
  YDetectorCurve release;
  bool releaseLog;
};
const CurveEntry kCurves[8] = {
    {CurveLog, true, CurveSquare, false},
    {CurveSqrt, false, CurveLinear, false},
    {CurveMedium, true, CurveSqrt, false},
    {CurveLinear, false, CurveLog, true},
    {CurveSquare, false, CurveFastestRelease, true},
    {CurveExtreme, true, CurveExtremeRelease, true},
    {CurveCustom, false, CurveCustomRelease, false},
    {CurveCustomLog, true, CurveCustomLogRelease, true},
};

// ---- release-time functions ----

double ReleaseTimeManual(const YReleaseTimeParameters&, YDynamicsDetectorState&, double u,
                         double) {
  return u;
}
// Counts the calls; true on every kReleaseUpdatePeriod-th, when the time is recomputed. Every
// function but the manual one begins with it.
bool DueForUpdate(YDynamicsDetectorState& s) {
  if (++s.releaseUpdateCounter < kReleaseUpdatePeriod) return false;
  s.releaseUpdateCounter = 0;
  return true;
}
double ReleaseTimeAutomatic(const YReleaseTimeParameters& p, YDynamicsDetectorState& s,
                            double u, double h) {
  if (!DueForUpdate(s)) return u;
  double t = s.releaseTime + (h - p.threshold) * p.rise;
  t = h > p.threshold ? std::min(t, p.longestTime) : std::max(t, p.shortestTime);
  s.releaseTime = t;
  s.releaseArgument = kNoArgument;
  return Coefficient(t);
}
double ReleaseTimeAutomaticFast(const YReleaseTimeParameters& p, YDynamicsDetectorState& s,
                                double u, double h) {
  if (!DueForUpdate(s)) return u;
  const double t = h > p.threshold ? std::min(s.releaseTime + p.rise, p.longestTime)
                                   : std::max(s.releaseTime + p.slope, p.shortestTime);
  s.releaseTime = t;
  s.releaseArgument = kNoArgument;
  return Coefficient(t);
}
// Coefficient(a) for a linear release-time function, whose time stays where it is while the
// level stays below the threshold: the coefficient u of the last call is kept for the same a.
double LinearCoefficient(YDynamicsDetectorState& s, double u, double a) {
  if (a == s.releaseArgument) return u;
  s.releaseArgument = a;
  return Coefficient(a);
}
double ReleaseTimeLinear1(const YReleaseTimeParameters& p, YDynamicsDetectorState& s, double u,
                          double h) {
  if (!DueForUpdate(s)) return u;
  const double above = h > p.threshold ? std::sqrt((h - p.threshold) * p.slope) * p.rise : 0.0;
  return LinearCoefficient(s, u, (p.shortestTime + above) * p.rate);
}
double ReleaseTimeLinearAbove(const YReleaseTimeParameters& p, YDynamicsDetectorState& s,
                              double u, double h) {
  if (!DueForUpdate(s)) return u;
  double t = p.shortestTime + (h > p.threshold ? std::min(h - p.threshold, 1.0) * p.slope : 0.0);
  t = std::max(t, 0.0001);
  return LinearCoefficient(s, u, t * p.rate);
}
double ReleaseTimeLinearFromZero(const YReleaseTimeParameters& p, YDynamicsDetectorState& s,
                                 double u, double h) {
  if (!DueForUpdate(s)) return u;
  const double t = std::min(h, 1.0) * p.slope + p.shortestTime;
  return LinearCoefficient(s, u, t * p.rate);
}

// The ballistics of CurveLinear attacks and CurveLog releases, as the general loop runs them,
// except that a release step leaves its level e^L to one vector pass over the chunk: the level
// of every release step is the same e^L, and the next step's choice between attack and release
// (e^L < X) is taken from L beside ln X where the two are clearly apart; only where they are
// close, before an attack and where a release-time function reads the level (every
// kReleaseUpdatePeriod-th step) is e^L taken exactly. The levels the steps hand on are
// therefore the general loop's; the outputs of release steps differ from std::exp's only in
// the last bit of a double. A release step whose e^L the next step takes exactly has that as
// its output, so the vector pass only runs over the releases that another release follows
// (on noise the two alternate, and about half of the releases are followed by an attack).
// The chain's values are locals of the loop that steps it, so that they never go through
// memory; stale is as in the general loop.
struct LogReleaseChain {
  // ln X from the float logarithms is within 1e-5 of the true one for inputs of at least
  // 1e-9 (the offset of 1e-15 included); below, the choice is always taken exactly.
  static constexpr double kMargin = 1e-4;
  static constexpr float kSmallestCompared = 1e-9f;

  // e^L exactly; the release step that left L, if it still waits, takes it as its output.
  inline __attribute__((always_inline)) void Settle() {
    h = std::exp(L);
    levelKnown = true;
    if (releases > 0) {
      --releases;
      v[places[releases]] = static_cast<float>(h);
    }
  }

  // Steps before the next one that the release-time function takes (all of them without
  // one), which need not count.
  inline __attribute__((always_inline)) int32_t Uncounted() const {
    return releaseTime == nullptr ? INT32_MAX : std::max(kReleaseUpdatePeriod - 1 - counter, 0);
  }
  // Counts k steps that Step<false> took in place of Step<true>; none reaches the update.
  inline __attribute__((always_inline)) void Count(int32_t k) {
    if (releaseTime != nullptr) counter += k;
  }

  // A step; Step<false> leaves the release-time count to Count, for steps within Uncounted.
  template <bool kCounted = true>
  inline __attribute__((always_inline)) void Step(int32_t i) {
    const double X = v[i];
    bool attack;
    if (levelKnown) {
      attack = h < X;
    } else if (v[i] >= kSmallestCompared && L < logInput[i] - kMargin) {
      attack = true;
    } else if (v[i] >= kSmallestCompared && L > logInput[i] + kMargin) {
      attack = false;
    } else {
      Settle();
      attack = h < X;
    }
    if (attack) {
      if (!levelKnown) Settle();
      h = (h - X) * attackCoefficient + X;  // CurveLinear
      stale = true;
      v[i] = static_cast<float>(h);
    } else {
      if (stale) {
        L = std::log(h + kLogOffset);
        stale = false;
      }
      const double lx = logInput[i];
      L = (L - lx) * u + lx;
      levelKnown = false;
      levels[releases] = L;
      places[releases] = i;
      ++releases;
    }
    if (!kCounted || releaseTime == nullptr) return;
    if (counter + 1 < kReleaseUpdatePeriod) {
      ++counter;
      return;
    }
    // The function counts this call in the state. It reads the level this step leaves, or,
    // where that is clearly below the level it reads, its threshold in its place.
    s->releaseUpdateCounter = static_cast<int8_t>(counter);
    if (!levelKnown && L < quietBelow) {
      u = releaseTime(*p, *s, u, p->threshold);
    } else {
      if (!levelKnown) Settle();
      u = releaseTime(*p, *s, u, h);
    }
    counter = s->releaseUpdateCounter;
  }

  // The waiting release levels through the vector pass.
  inline __attribute__((always_inline)) void Finish() {
    if (releases == 0) return;
    ExpDoubles(levels, levels, releases);
    for (int32_t k = 0; k < releases; ++k) v[places[k]] = static_cast<float>(levels[k]);
    releases = 0;
  }

  // Finish for the chunk's last sample (m - 1) alone, where it waits: the pass takes its
  // levels in groups of four from the first (a group wholly within its range through the
  // lanes, any other one and the rest past the last whole group through the runtime), so the
  // group that holds the last level, taken from its own start, gives it the same bits.
  inline __attribute__((always_inline)) void FinishLast(int32_t m) {
    if (releases == 0) return;
    const int32_t last = releases - 1;
    if (places[last] == m - 1) {
      const int32_t group = last & ~3;
      ExpDoubles(levels + group, levels + group, releases - group);
      v[m - 1] = static_cast<float>(levels[last]);
    }
    releases = 0;
  }

  float* v = nullptr;
  const float* logInput = nullptr;
  double attackCoefficient = 0.0;
  double u = 0.0;
  // null for a fixed release coefficient u
  YReleaseTimeFunction releaseTime = nullptr;
  const YReleaseTimeParameters* p = nullptr;
  // a logarithm below which the release-time function may take its threshold for the level
  // (it reads the level only above it), -inf when it reads every level
  double quietBelow = 0.0;
  YDynamicsDetectorState* s = nullptr;
  // the state's count of calls towards the next release-time update, kept here between them
  int32_t counter = 0;
  double h = 0.0;
  double L = 0.0;
  bool stale = false;
  // whether h holds the level (else it is e^L)
  bool levelKnown = true;
  // The release steps whose levels wait for the vector pass: their logarithms and places, in
  // areas of kLogChunk outside the chain (whose values then never have their address taken).
  int32_t releases = 0;
  double* levels = nullptr;
  int32_t* places = nullptr;
};

// Whether the detector's amplitudes are PeakAmplitudes without the window's maximum, which read
// the block alone.
bool PlainPeaks(const YDynamicsDetector& d) { return d.peakMode && d.holdLength == 0; }

// ln(v + 1e-15) of a chunk's amplitudes, in single precision.
void InputLogarithms(const float* v, float* logs, int32_t m) {
  // The sums four at a time (the same float sums): the compiler left this loop scalar.
  const __m128 offset = _mm_set1_ps(kLogOffsetFloat);
  int32_t i = 0;
  for (; i + 4 <= m; i += 4) _mm_storeu_ps(logs + i, _mm_add_ps(_mm_loadu_ps(v + i), offset));
  for (; i < m; ++i) logs[i] = v[i] + kLogOffsetFloat;
  LogFloats(logs, logs, m);
}

int32_t HoldCapacity(int32_t n) {
  if (n < 3) return n;
  int32_t c = 1;
  while (c < n && c < (int32_t{1} << 30)) c <<= 1;
  return c;
}

void* AlignedBlock(int32_t count, size_t size) {
  const size_t bytes = (static_cast<size_t>(count) * size + 31) & ~size_t{31};
  return std::aligned_alloc(32, bytes);
}

}  // namespace

// ---- settings ----

void YDynamicsDetectorSettings::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  StoreDoubleAttribute(archive, kKeyAttack, Attack, 0.001);
  StoreDoubleAttribute(archive, kKeyRelease, Release, 0.01);
  StoreDoubleAttribute(archive, kKeyReleaseMin, ReleaseMin, 0.0);
  StoreDoubleAttribute(archive, kKeyAutoReleaseSpeed, AutoReleaseSpeed, 0.1);
  StoreDoubleAttribute(archive, kKeyThreshold, Threshold, 0.3);
  StoreDoubleAttribute(archive, kKeyRMSLength, RMSLength, 0.0);
  StoreDoubleAttribute(archive, kKeyPeakHold, PeakHold, 0.0);
  StoreBoolAttribute(archive, kKeyTrueRMS, TrueRMS, true);
  StoreBoolAttribute(archive, kKeyTrueHold, TrueHold, false);
  StoreBoolAttribute(archive, kKeyLimitLevel, LimitLevel, false);
  StoreMode(archive, kKeyReleaseTimeMode, ReleaseTimeMode, 0, 0, kReleaseTimeModeNames,
            gReleaseTimeModeTable);
  StoreMode(archive, kKeyAttackMode, AttackMode, 3, 3, kDetectorCurveNames, gCurveTable);
  StoreMode(archive, kKeyReleaseMode, ReleaseMode, 3, 3, kDetectorCurveNames, gCurveTable);
}

// ---- sliding maximum ----

YSlidingMaximum::~YSlidingMaximum() {
  std::free(deque);
  std::free(values);
}

void YSlidingMaximum::SetLength(int32_t n, bool reset) {
  const int32_t N = std::max(1, n);
  if (N == length && !reset && values != nullptr) return;
  const int32_t capacity = HoldCapacity(N);
  if (capacity != valuesCapacity || values == nullptr) {
    std::free(values);
    std::free(deque);
    values = static_cast<float*>(AlignedBlock(capacity, sizeof(float)));
    deque = static_cast<int32_t*>(AlignedBlock(capacity, sizeof(int32_t)));
    valuesCapacity = capacity;
    dequeCapacity = capacity;
  }
  length = N;
  valuesCount = N;
  dequeModulus = N;
  Reset();
}

bool YSlidingMaximum::SetLengthNeedsStorage(int32_t n) const {
  const int32_t N = std::max(1, n);
  if (N == length && values != nullptr) return false;
  return HoldCapacity(N) != valuesCapacity || values == nullptr;
}

void YSlidingMaximum::Reset() {
  writePosition = 0;
  if (values != nullptr) std::memset(values, 0, sizeof(float) * static_cast<size_t>(length));
  dequeHead = 0;
  dequeCount = 0;
  if (deque != nullptr) {
    deque[0] = 0;
    dequeCount = 1;
  }
  backValue = kEmptyBack;
}

float YSlidingMaximum::Push(float v) {
  if (values == nullptr) return v;
  const int32_t N = length;
  values[writePosition] = v;
  const int32_t j = writePosition;
  writePosition = writePosition + 1 == N ? 0 : writePosition + 1;
  if (backValue > v) {
    backValue = v;
  } else {
    if (dequeCount > 0) --dequeCount;
    while (dequeCount > 0 && v >= values[deque[(dequeHead + dequeCount - 1) % N]]) --dequeCount;
    backValue = v;
  }
  if (dequeCount > 0 && deque[dequeHead] == j) {
    dequeHead = dequeHead + 1 == N ? 0 : dequeHead + 1;
    --dequeCount;
  }
  if (dequeCount < N) {
    deque[(dequeHead + dequeCount) % N] = j;
    ++dequeCount;
  }
  return values[deque[dequeHead]];
}

// ---- state ----

YDynamicsDetectorState::YDynamicsDetectorState() {
  rmsAverage.SetLength(1);
  windowMaximum.SetLength(1, true);
  rmsAverage.Reset();
  windowMaximum.Reset();
}

// ---- detector ----

YDynamicsDetector::YDynamicsDetector() { ResetShapes(); }

YDynamicsDetector::~YDynamicsDetector() {
  attackShapeEvaluator.Clear();
  releaseShapeEvaluator.Clear();
}

void YDynamicsDetector::ResetShapes() {
  for (YEnvelope* shape : {&attackShape, &releaseShape}) {
    shape->DeletePoints(true);
    shape->BumpChangeCounter();
    shape->MinY = 0.0;
    shape->MaxY = 4.0;
    shape->SetLine(1.0, 1.0);
  }
}

void YDynamicsDetector::SetSettings(const YDynamicsDetectorSettings& settings) {
  const double r = settings.SampleRate;
  // Every time is held within range before it sets a coefficient or a window size.
  const double attack = ClampTime(settings.Attack);
  const double release = ClampTime(settings.Release);
  const double releaseMin = ClampTime(settings.ReleaseMin);
  const double rmsTime = ClampTime(settings.RMSLength);
  const double holdTime = ClampTime(settings.PeakHold);
  sampleRate = r;
  attackCoefficient = Coefficient(attack * r);
  minimumLevel = settings.MinimumLevel;

  YReleaseTimeParameters& p = releaseTimeParameters;
  p.shortestTime = std::max({attack, 0.001, releaseMin});
  p.longestTime = release;
  p.threshold = settings.Threshold;
  p.rate = r;

  rmsLength = rmsTime * r;
  trueRms = settings.TrueRMS;
  peakMode = !(std::fabs(rmsLength) >= kTiny);
  if (!peakMode && !settings.TrueRMS) {
    rmsCoefficient = std::exp(-1.0 / rmsLength);
    rmsFeed = 1.0 - rmsCoefficient;
  }

  const double hold = holdTime * r;
  holdCoefficient = Coefficient(hold);
  // Held within what a window can be; a NaN counts as no hold.
  const double rounded = std::nearbyint(hold);
  holdLength = rounded >= 1.0 ? static_cast<int32_t>(std::min(rounded, 1073741823.0)) : 0;
  windowHold = holdLength >= 2 && settings.TrueHold;
  limitLevel = settings.LimitLevel;

  const int32_t attackMode = std::clamp(settings.AttackMode, 0, 7);
  const int32_t releaseMode = std::clamp(settings.ReleaseMode, 0, 7);
  if (attackMode >= kDetectorCustom) attackShapeEvaluator.Update(attackShape, false, false);
  if (releaseMode >= kDetectorCustom) releaseShapeEvaluator.Update(releaseShape, false, false);
  attackCurve = kCurves[attackMode].attack;
  attackInLogDomain = kCurves[attackMode].attackLog;
  releaseCurve = kCurves[releaseMode].release;
  releaseInLogDomain = kCurves[releaseMode].releaseLog;

  releaseTimeMode = std::clamp(settings.ReleaseTimeMode, 0, 5);
  releaseQuietBelow = -HUGE_VAL;
  const double span = std::max(1.0 - settings.Threshold, 1e-10);
  switch (releaseTimeMode) {
    case kReleaseManual:
      releaseTimeFunction = ReleaseTimeManual;
      manualReleaseCoefficient = Coefficient(release * r);
      break;
    case kReleaseAutomatic:
    case kReleaseAutomaticFast:
      releaseTimeFunction =
          releaseTimeMode == kReleaseAutomatic ? ReleaseTimeAutomatic : ReleaseTimeAutomaticFast;
      p.longestTime = release * r;
      p.shortestTime = p.shortestTime * r;
      p.rise = 16.0 * settings.AutoReleaseSpeed;
      p.slope = -16.0 * settings.AutoReleaseSpeed;
      break;
    case kReleaseLinear1:
      releaseTimeFunction = ReleaseTimeLinear1;
      p.slope = 1.0 / span;
      p.rise = std::max(0.0, release - p.shortestTime);
      break;
    case kReleaseLinear2:
    case kReleaseOpto:
      releaseTimeFunction = std::fabs(settings.Threshold) >= kTiny ? ReleaseTimeLinearAbove
                                                                   : ReleaseTimeLinearFromZero;
      if (releaseTimeMode == kReleaseLinear2) {
        p.slope = (release - p.shortestTime) / span;
      } else {
        p.slope = (p.shortestTime - release) / span;
        p.shortestTime = release;
      }
      break;
    default:
      break;
  }
  // These read the level only in comparisons with the threshold and above it. The margin
  // lies far beyond the error of e^x, so a logarithm below the bound is a level below it.
  const bool readsAboveOnly = releaseTimeFunction == ReleaseTimeAutomaticFast ||
                              releaseTimeFunction == ReleaseTimeLinear1 ||
                              releaseTimeFunction == ReleaseTimeLinearAbove;
  if (readsAboveOnly && p.threshold > 0.0 && std::isfinite(p.threshold)) {
    releaseQuietBelow = std::log(p.threshold) - 1e-4;
  }
}

void YDynamicsDetector::PrepareState(YDynamicsDetectorState& state) {
  state.releaseUpdateCounter = 0;
  state.releaseArgument = kNoArgument;
  state.detector = this;
  state.attackCoefficient = attackCoefficient;
  if (!peakMode && trueRms) state.rmsAverage.SetLength(rmsLength);
  if (windowHold) state.windowMaximum.SetLength(holdLength + 1, false);
  if (releaseTimeMode == kReleaseAutomatic || releaseTimeMode == kReleaseAutomaticFast) {
    state.releaseTime = 0.0;
  } else if (releaseTimeMode == kReleaseManual) {
    state.releaseCoefficient = manualReleaseCoefficient;
  }
}

bool YDynamicsDetector::PrepareStateNeedsStorage(const YDynamicsDetectorState& state) const {
  if (!peakMode && trueRms && state.rmsAverage.SetLengthNeedsStorage(rmsLength)) return true;
  return windowHold && state.windowMaximum.SetLengthNeedsStorage(holdLength + 1);
}

void YDynamicsDetector::ResetState(YDynamicsDetectorState& state) {
  state.tailLevel = -1.0;
  state.smoothed = 0.0;
  state.level = 0.0;
  state.blockPeak = 0.0;
  state.attackCoefficient = 0.0;
  state.releaseCoefficient = 0.0;
  state.releaseTime = 0.0;
  state.releaseArgument = kNoArgument;
  state.releaseUpdateCounter = 0;
  state.rmsAverage.Reset();
  state.windowMaximum.Reset();
}

void YDynamicsDetector::PeakAmplitudes(YDynamicsDetectorState& s, float* x, int32_t n,
                                       float* offsets) {
  // Amplitudes where nothing averages the powers: the replacement of bad values and the square
  // root in one pass, with the same selections and roundings.
  const bool offsetting = offsets != nullptr && !windowHold;
  YVectorKernels::PowerAmplitudes(x, offsetting ? offsets : nullptr, n, kLogOffsetFloat);
  if (windowHold) {
    for (int32_t k = 0; k < n; ++k) x[k] = s.windowMaximum.Push(x[k]);
  }
}

void YDynamicsDetector::Amplitudes(YDynamicsDetectorState& s, float* x, int32_t n) {
  // The custom curves reach their shapes through the state.
  if (s.detector == nullptr) s.detector = this;
  const bool decaying = holdLength >= 1 && !windowHold;
  if (peakMode && !decaying) {
    PeakAmplitudes(s, x, n);
    return;
  }
  // A NaN or a negative infinity counts as silence and a positive infinity as the largest
  // float, so that one bad sample cannot leave the running values stuck at NaN or infinity.
  {
    const __m128 largest = _mm_set1_ps(FLT_MAX);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      const __m128 v = _mm_loadu_ps(x + i);
      const __m128 finite = _mm_cmple_ps(_mm_and_ps(v, magnitude), largest);
      const __m128 replaced = _mm_and_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()), largest);
      _mm_storeu_ps(x + i, _mm_or_ps(_mm_and_ps(finite, v), _mm_andnot_ps(finite, replaced)));
    }
    for (; i < n; ++i) {
      if (!std::isfinite(x[i])) x[i] = x[i] > 0.0f ? FLT_MAX : 0.0f;
    }
  }

  // 1. power averaging
  if (peakMode) {
    if (decaying) {
      double y = s.smoothed;
      for (int32_t i = 0; i < n; ++i) {
        y = std::max(static_cast<double>(x[i]), y * holdCoefficient);
        x[i] = static_cast<float>(y);
      }
      s.smoothed = y;
    }
  } else if (!decaying) {
    if (trueRms) {
      s.rmsAverage.Process(x, x, n);
    } else {
      s.smoothed = YVectorKernels::OnePoleSmooth(x, x, n, rmsFeed, rmsCoefficient, s.smoothed);
    }
  } else if (!trueRms) {
    const float feed = static_cast<float>(rmsFeed);
    double y = s.smoothed;
    for (int32_t i = 0; i < n; ++i) {
      const double in = static_cast<double>(x[i] * feed);
      y = std::max(y * holdCoefficient, in + y * rmsCoefficient);
      x[i] = static_cast<float>(y);
    }
    s.smoothed = y;
  } else {
    double y = s.smoothed;
    YMovingAverage& avg = s.rmsAverage;
    for (int32_t i = 0; i < n; ++i) {
      avg.Push(&x[i], 1);
      y = std::max({y * holdCoefficient, 0.0, avg.GetSum() * avg.inverseLength});
      x[i] = static_cast<float>(y);
    }
    s.smoothed = y;
  }

  // 2. amplitudes, four at a time: the vector square root rounds as std::sqrt does, and the
  // maximum with its operands in this order keeps NaN and -0 as std::max does
  {
    int32_t i = 0;
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
      _mm_storeu_ps(x + i, _mm_sqrt_ps(_mm_max_ps(zero, _mm_loadu_ps(x + i))));
    }
    for (; i < n; ++i) x[i] = std::sqrt(std::max(x[i], 0.0f));
  }

  // 3. true hold
  if (windowHold) {
    for (int32_t i = 0; i < n; ++i) x[i] = s.windowMaximum.Push(x[i]);
  }
}

bool YDynamicsDetector::StepsLogRelease() const {
  return attackCurve == CurveLinear && releaseCurve == CurveLog && !(minimumLevel > 0.00001) &&
         !limitLevel;
}

namespace {

void StartChain(const YDynamicsDetector& d, YDynamicsDetectorState& s, LogReleaseChain& chain) {
  chain.attackCoefficient = s.attackCoefficient;
  chain.u = s.releaseCoefficient;
  // The manual release keeps its coefficient; the call per sample would be the loop's only
  // work besides the curves.
  chain.releaseTime = d.releaseTimeFunction == ReleaseTimeManual ? nullptr : d.releaseTimeFunction;
  chain.p = &d.releaseTimeParameters;
  chain.quietBelow = d.releaseQuietBelow;
  chain.s = &s;
  chain.counter = s.releaseUpdateCounter;
  chain.h = s.level;
  chain.L = 0.0;
  chain.stale = true;
  chain.levelKnown = true;
}

void EndChain(YDynamicsDetectorState& s, const LogReleaseChain& chain) {
  s.level = chain.levelKnown ? chain.h : std::exp(chain.L);
  s.releaseCoefficient = chain.u;
  if (chain.releaseTime != nullptr) s.releaseUpdateCounter = static_cast<int8_t>(chain.counter);
}

}  // namespace

template <bool kLastOnly>
void YDynamicsDetector::Ballistics(YDynamicsDetectorState& s, float* x, int32_t n) {
  float logInput[kLogChunk];
  // The usual compressor and level follower ("Fast" both ways, no floor or limit) release in
  // the log domain, where the level is e^L: see LogReleaseChain.
  if (StepsLogRelease()) {
    double levels[kLogChunk];
    int32_t places[kLogChunk];
    LogReleaseChain chain;
    StartChain(*this, s, chain);
    chain.levels = levels;
    chain.places = places;
    for (int32_t start = 0; start < n; start += kLogChunk) {
      const int32_t m = std::min(kLogChunk, n - start);
      chain.v = x + start;
      chain.logInput = logInput;
      InputLogarithms(chain.v, logInput, m);
      // Runs up to the next step that the release-time function takes. (Side by side, in
      // ProcessPair, the runs cost the two chains more than the counts they save.)
      for (int32_t i = 0; i < m;) {
        const int32_t plain = std::min(m - i, chain.Uncounted());
        for (const int32_t end = i + plain; i < end; ++i) chain.Step<false>(i);
        chain.Count(plain);
        if (i < m) chain.Step(i++);
      }
      if constexpr (kLastOnly) {
        // Only the block's last level is read, and the next chunk's steps read none of these.
        if (start + m == n) {
          chain.FinishLast(m);
        } else {
          chain.releases = 0;
        }
      } else {
        chain.Finish();
      }
    }
    EndChain(s, chain);
    return;
  }
  const bool anyLog = attackInLogDomain || releaseInLogDomain;
  double h = s.level;
  double u = s.releaseCoefficient;
  // The logarithm of the level, taken only when a curve in the log domain next needs it: a
  // run of steps in the other domain would otherwise take one per sample, of which only the
  // last is read. It is the same logarithm of the same level either way.
  double L = 0.0;
  bool stale = anyLog;
  const bool useMinimum = minimumLevel > 0.00001;
  const bool manualRelease = releaseTimeFunction == ReleaseTimeManual;
  for (int32_t start = 0; start < n; start += kLogChunk) {
    const int32_t m = std::min(kLogChunk, n - start);
    float* v = x + start;
    if (anyLog) {
      InputLogarithms(v, logInput, m);
    } else {
      std::fill(logInput, logInput + m, 0.0f);
    }
    for (int32_t i = 0; i < m; ++i) {
      const double X = v[i];
      const bool attack = h < X;
      const bool usedLog = attack ? attackInLogDomain : releaseInLogDomain;
      if (usedLog && stale) {
        L = std::log(h + kLogOffset);
        stale = false;
      }
      const double D = attack ? attackCurve(s, h, X, s.attackCoefficient, logInput[i], L)
                              : releaseCurve(s, h, X, u, logInput[i], L);
      if (!useMinimum) {
        h = limitLevel ? std::min(D, 1.0) : D;
      } else {
        h = std::max(D, minimumLevel);
      }
      const bool otherLog = attack ? releaseInLogDomain : attackInLogDomain;
      if (!usedLog && otherLog) stale = true;
      if (!manualRelease) u = releaseTimeFunction(releaseTimeParameters, s, u, h);
      v[i] = static_cast<float>(h);
    }
  }
  s.level = h;
  s.releaseCoefficient = u;
}

void YDynamicsDetector::BlockPeak(YDynamicsDetectorState& s, const float* x, int32_t n) {
  // The maximum in four lanes: with the new value first, a NaN is passed over as std::max
  // passes it over (only a NaN at the start stays).
  float peak = x[0];
  int32_t i = 1;
  if (n >= 5) {
    __m128 lanes = _mm_set1_ps(peak);
    for (; i + 4 <= n; i += 4) lanes = _mm_max_ps(_mm_loadu_ps(x + i), lanes);
    alignas(16) float four[4];
    _mm_store_ps(four, lanes);
    for (const float f : four) peak = std::max(peak, f);
  }
  for (; i < n; ++i) peak = std::max(peak, x[i]);
  s.blockPeak = peak;
}

void YDynamicsDetector::Process(YDynamicsDetectorState& s, float* x, int32_t n) {
  if (n <= 0 || x == nullptr || releaseTimeFunction == nullptr) return;
  Amplitudes(s, x, n);
  Ballistics(s, x, n);
  BlockPeak(s, x, n);
}

void YDynamicsDetector::ProcessLast(YDynamicsDetectorState& s, float* x, int32_t n) {
  if (n <= 0 || x == nullptr || releaseTimeFunction == nullptr) return;
  Amplitudes(s, x, n);
  Ballistics<true>(s, x, n);
}

void YDynamicsDetector::ProcessPair(YDynamicsDetector& a, YDynamicsDetectorState& sa, float* xa,
                                    YDynamicsDetector& b, YDynamicsDetectorState& sb, float* xb,
                                    int32_t n) {
  if (n <= 0 || xa == nullptr || xb == nullptr || a.releaseTimeFunction == nullptr ||
      b.releaseTimeFunction == nullptr || !a.StepsLogRelease() || !b.StepsLogRelease()) {
    a.Process(sa, xa, n);
    b.Process(sb, xb, n);
    return;
  }
  a.Amplitudes(sa, xa, n);
  b.Amplitudes(sb, xb, n);
  // The two chains' steps side by side: each waits on its own logarithms and exponentials,
  // which the other's then overlap.
  float logA[kLogChunk];
  float logB[kLogChunk];
  double levelsA[kLogChunk];
  double levelsB[kLogChunk];
  int32_t placesA[kLogChunk];
  int32_t placesB[kLogChunk];
  LogReleaseChain ca;
  LogReleaseChain cb;
  StartChain(a, sa, ca);
  StartChain(b, sb, cb);
  ca.levels = levelsA;
  ca.places = placesA;
  cb.levels = levelsB;
  cb.places = placesB;
  for (int32_t start = 0; start < n; start += kLogChunk) {
    const int32_t m = std::min(kLogChunk, n - start);
    ca.v = xa + start;
    cb.v = xb + start;
    ca.logInput = logA;
    cb.logInput = logB;
    InputLogarithms(ca.v, logA, m);
    InputLogarithms(cb.v, logB, m);
    for (int32_t i = 0; i < m; ++i) {
      ca.Step(i);
      cb.Step(i);
    }
    ca.Finish();
    cb.Finish();
  }
  EndChain(sa, ca);
  EndChain(sb, cb);
  BlockPeak(sa, xa, n);
  BlockPeak(sb, xb, n);
}

namespace {

// The release-time updates of FollowPair's two chains, which its kernel calls for.
struct ReleaseUpdates {
  // null for a fixed release coefficient
  YReleaseTimeFunction functions[2];
  const YReleaseTimeParameters* parameters[2];
  YDynamicsDetectorState* states[2];
};

// kShared is the function of both chains where the caller knows it, else null (each chain's
// own, through its pointer). A known function folds into the update, the count it starts from
// with it; through the pointer, each update was a call with the count stored and read back.
template <YReleaseTimeFunction kShared = nullptr>
__attribute__((flatten)) void UpdateReleases(void* context, int32_t* due, double* chains) {
  const ReleaseUpdates& updates = *static_cast<const ReleaseUpdates*>(context);
  for (int32_t k = 0; k < 2; ++k) {
    if (due[k] != 0) continue;
    YDynamicsDetectorState& s = *updates.states[k];
    // The call that the function counts as its kReleaseUpdatePeriod-th.
    s.releaseUpdateCounter = static_cast<int8_t>(kReleaseUpdatePeriod - 1);
    const YReleaseTimeFunction function = kShared != nullptr ? kShared : updates.functions[k];
    chains[6 + k] = function(*updates.parameters[k], s, chains[6 + k], chains[k]);
    due[k] = std::max(kReleaseUpdatePeriod - s.releaseUpdateCounter, 1);
  }
}

// The updates for two chains of one release-time function (the usual pair: a module's two
// followers take their times alike).
YLevelFollowerUpdate UpdatesFor(const ReleaseUpdates& updates) {
  static constexpr struct {
    YReleaseTimeFunction function;
    YLevelFollowerUpdate update;
  } kKnown[] = {
      {ReleaseTimeAutomatic, UpdateReleases<ReleaseTimeAutomatic>},
      {ReleaseTimeAutomaticFast, UpdateReleases<ReleaseTimeAutomaticFast>},
      {ReleaseTimeLinear1, UpdateReleases<ReleaseTimeLinear1>},
      {ReleaseTimeLinearAbove, UpdateReleases<ReleaseTimeLinearAbove>},
      {ReleaseTimeLinearFromZero, UpdateReleases<ReleaseTimeLinearFromZero>},
  };
  if (updates.functions[0] == updates.functions[1]) {
    for (const auto& known : kKnown) {
      if (known.function == updates.functions[0]) return known.update;
    }
  }
  return UpdateReleases<>;
}

}  // namespace

void YDynamicsDetector::FollowPair(YDynamicsDetector& a, YDynamicsDetectorState& sa, float* xa,
                                   YDynamicsDetector& b, YDynamicsDetectorState& sb, float* xb,
                                   int32_t n) {
  if (n <= 0 || xa == nullptr || xb == nullptr || a.releaseTimeFunction == nullptr ||
      b.releaseTimeFunction == nullptr || !a.StepsLogRelease() || !b.StepsLogRelease()) {
    ProcessPair(a, sa, xa, b, sb, xb, n);
    return;
  }
  float logA[kLogChunk];
  float logB[kLogChunk];
  // A block of one chunk whose amplitudes are peaks without a hold has its logarithms taken in
  // the same pass, from each vector of amplitudes as it is formed.
  YDynamicsDetector* const detectors[2] = {&a, &b};
  YDynamicsDetectorState* const states[2] = {&sa, &sb};
  float* const blocks[2] = {xa, xb};
  float* const logs[2] = {logA, logB};
  bool offset[2] = {};
  for (int32_t k = 0; k < 2; ++k) {
    YDynamicsDetector& d = *detectors[k];
    // (The set-up never leaves a window's hold without a hold length; PeakAmplitudes offsets
    // nothing with one.)
    offset[k] = n <= kLogChunk && PlainPeaks(d) && !d.windowHold;
    if (offset[k] && states[k]->detector == nullptr) states[k]->detector = &d;
  }
  // Both chains' amplitudes and logarithms are then formed in the kernel of their steps (see
  // below), else each one's here.
  const bool formedInSteps = offset[0] && offset[1] && xa != xb;
  for (int32_t k = 0; k < 2 && !formedInSteps; ++k) {
    if (offset[k]) {
      // PeakAmplitudes with its offset copies' logarithms.
      YVectorKernels::PowerAmplitudeLogs(blocks[k], logs[k], n, kLogOffsetFloat);
    } else {
      detectors[k]->Amplitudes(*states[k], blocks[k], n);
    }
  }
  // The logarithms of the levels are first taken where a release needs them; the block peaks
  // gather in the steps, from below every level.
  const double below = -__builtin_huge_val();
  double chains[10] = {sa.level,
                       sb.level,
                       __builtin_nan(""),
                       __builtin_nan(""),
                       sa.attackCoefficient,
                       sb.attackCoefficient,
                       sa.releaseCoefficient,
                       sb.releaseCoefficient,
                       below,
                       below};
  // The release-time functions run where the kernel calls for them, at every
  // kReleaseUpdatePeriod-th step (the steps between only count); the manual release keeps its
  // coefficient.
  ReleaseUpdates updates = {{a.releaseTimeFunction, b.releaseTimeFunction},
                            {&a.releaseTimeParameters, &b.releaseTimeParameters},
                            {&sa, &sb}};
  int32_t due[2] = {INT32_MAX, INT32_MAX};
  for (int32_t k = 0; k < 2; ++k) {
    if (updates.functions[k] == ReleaseTimeManual) {
      updates.functions[k] = nullptr;
    } else {
      due[k] = std::max(kReleaseUpdatePeriod - states[k]->releaseUpdateCounter, 1);
    }
  }
  const YLevelFollowerUpdate update = UpdatesFor(updates);
  if (formedInSteps) {
    // One chunk (offset is set only for a block of one).
    YVectorKernels::LevelFollowerPowerPair(xa, xb, logA, logB, chains, due, n, kLogOffsetFloat,
                                           update, &updates);
  }
  for (int32_t start = 0; start < n && !formedInSteps; start += kLogChunk) {
    const int32_t m = std::min(kLogChunk, n - start);
    for (int32_t k = 0; k < 2; ++k) {
      if (!offset[k]) InputLogarithms(blocks[k] + start, logs[k], m);
    }
    YVectorKernels::LevelFollowerPair(xa + start, xb + start, logA, logB, chains, due, m,
                                      update, &updates);
  }
  for (int32_t k = 0; k < 2; ++k) {
    states[k]->level = chains[k];
    states[k]->releaseCoefficient = chains[6 + k];
    // The steps since the last update, which the function counts in the state.
    if (updates.functions[k] != nullptr) {
      states[k]->releaseUpdateCounter = static_cast<int8_t>(kReleaseUpdatePeriod - due[k]);
    }
    // BlockPeak's maximum: the steps take the levels in the order that gives it, but for a NaN
    // at the start, which BlockPeak keeps.
    states[k]->blockPeak = std::isnan(blocks[k][0]) ? blocks[k][0] : chains[8 + k];
  }
}

namespace {

// Whether a chain of FollowPair reads nothing but the powers, the state's running values that
// YFollowPairMemo::Chain keeps and the release-time settings: peak detection without a hold
// takes its amplitudes from the powers alone.
bool KeptByMemo(const YDynamicsDetector& d) {
  return d.releaseTimeFunction != nullptr && d.StepsLogRelease() && PlainPeaks(d);
}

YFollowPairMemo::Chain Running(const YDynamicsDetector& d, const YDynamicsDetectorState& s) {
  YFollowPairMemo::Chain c;
  // Compared as bytes: the padding too is zero. The member initialisers make the type
  // non-trivial, but a byte fill of a trivially copyable one is sound.
  static_assert(std::is_trivially_copyable_v<YFollowPairMemo::Chain>);
  std::memset(static_cast<void*>(&c), 0, sizeof(c));
  c.level = s.level;
  c.attackCoefficient = s.attackCoefficient;
  c.releaseCoefficient = s.releaseCoefficient;
  c.releaseTime = s.releaseTime;
  c.releaseArgument = s.releaseArgument;
  c.blockPeak = s.blockPeak;
  c.parameters = d.releaseTimeParameters;
  c.function = d.releaseTimeFunction;
  c.counter = s.releaseUpdateCounter;
  return c;
}

bool SameBytes(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

}  // namespace

void YDynamicsDetector::FollowPair(YDynamicsDetector& a, YDynamicsDetectorState& sa, float* xa,
                                   YDynamicsDetector& b, YDynamicsDetectorState& sb, float* xb,
                                   int32_t n, YFollowPairMemo* memo) {
  if (memo == nullptr || n <= 0 || n > YFollowPairMemo::kCapacity || xa == nullptr ||
      xb == nullptr || !KeptByMemo(a) || !KeptByMemo(b)) {
    FollowPair(a, sa, xa, b, sb, xb, n);
    return;
  }
  const bool owner = memo->owner == &sa || memo->owner == &sb;
  // A pair that kept the last block, which no other pair has asked for since, leaves the
  // memo as it is: a chain that follows its signals alone pays a test only.
  if (owner && !memo->asked) {
    FollowPair(a, sa, xa, b, sb, xb, n);
    return;
  }
  if (!owner) memo->asked = true;
  YFollowPairMemo::Chain chains[2] = {Running(a, sa), Running(b, sb)};
  // The block peak is an output only: it is not compared.
  chains[0].blockPeak = 0.0;
  chains[1].blockPeak = 0.0;
  float* blocks[2] = {xa, xb};
  YDynamicsDetectorState* states[2] = {&sa, &sb};
  const size_t bytes = static_cast<size_t>(n) * sizeof(float);
  if (!owner && memo->valid && memo->count == n) {
    for (int32_t first = 0; first < 2; ++first) {
      const int32_t order[2] = {first, 1 - first};
      bool same = true;
      for (int32_t k = 0; k < 2 && same; ++k) {
        same = SameBytes(&chains[k], &memo->before[order[k]], sizeof(YFollowPairMemo::Chain));
      }
      for (int32_t k = 0; k < 2 && same; ++k) {
        same = SameBytes(blocks[k], memo->powers[order[k]], bytes);
      }
      if (!same) continue;
      for (int32_t k = 0; k < 2; ++k) {
        const YFollowPairMemo::Chain& c = memo->after[order[k]];
        YDynamicsDetectorState& s = *states[k];
        std::memcpy(blocks[k], memo->levels[order[k]], bytes);
        s.level = c.level;
        s.releaseCoefficient = c.releaseCoefficient;
        s.releaseTime = c.releaseTime;
        s.releaseArgument = c.releaseArgument;
        s.blockPeak = c.blockPeak;
        s.releaseUpdateCounter = static_cast<int8_t>(c.counter);
      }
      if (sa.detector == nullptr) sa.detector = &a;
      if (sb.detector == nullptr) sb.detector = &b;
      return;
    }
  }
  memo->valid = false;
  for (int32_t k = 0; k < 2; ++k) {
    memo->before[k] = chains[k];
    std::memcpy(memo->powers[k], blocks[k], bytes);
  }
  FollowPair(a, sa, xa, b, sb, xb, n);
  memo->after[0] = Running(a, sa);
  memo->after[1] = Running(b, sb);
  for (int32_t k = 0; k < 2; ++k) std::memcpy(memo->levels[k], blocks[k], bytes);
  memo->count = n;
  memo->owner = &sa;
  memo->asked = false;
  memo->valid = true;
}
