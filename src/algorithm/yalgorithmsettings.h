#pragma once
// The settings block of a processor tree and the per-channel states drawn from it.
//
// From one YAlgorithmSettings each channel gets three seeded pseudo-random lists (delay
// lengths that are primes in samples, input gains, output gains), its own generator and the
// decay per sample. Processors take the list values in tree order during Update, so the
// same definition, settings and seed always give the same sound, and the channels differ
// from each other by the settings' widths.
#include <cstdint>

#include "core/yarray.h"

class YAlgorithmProcessor;
struct YAlgorithmCounts;

struct YAlgorithmSettings {
  bool DrawChannelDelays = false;
  bool UseChannelSeed = false;
  bool Fixed48k = false;
  int32_t Complexity = 1;
  double Length = 1.0;  // seconds to decay by 60 dB
  double SampleRate = 48000.0;
  int32_t ChannelCount = 1;
  double Size = 0.475;  // delay lengths scale by 2 Size + 0.05
  int32_t Seed = 0;
  double DelayFocus = 0.0;
  double InputGainShape = 0.0;
  double OutputGainShape = 0.0;
  double DelayWidth = 0.0;
  double InputGainWidth = 0.0;
  double OutputGainWidth = 0.0;
  double DelayMin = 0.0;  // fraction of the 1229 primes below 10000
  double DelayMax = 1.0;
  int32_t DelayOrder = 0;
  int32_t InputGainOrder = 0;
  int32_t OutputGainOrder = 0;
  bool DampLow = false;
  bool DampHigh = false;
  double DampLowFrequency = 0.0;
  double DampHighFrequency = 0.0;
  double DampLowQ = 0.0;
  double DampHighQ = 0.0;
  double DampLowGain = 0.0;
  double DampHighGain = 0.0;
  int32_t DampLowInterval = 1;
  int32_t DampHighInterval = 1;
  double PitchShift = 0.0;
};

// The engine's generator: 48-bit linear congruential steps with the constants of drand48.
struct YAlgorithmRandom {
  static constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
  static constexpr uint64_t kIncrement = 11;
  static constexpr uint64_t kMask = (uint64_t{1} << 48) - 1;

  // One step; returns the 32-bit draw.
  static uint32_t Step(uint64_t& state) {
    state = (state * kMultiplier + kIncrement) & kMask;
    return static_cast<uint32_t>(state >> 16);
  }
  // [0, 1); the largest draw gives 0.
  static double Uniform(uint64_t& state) {
    const uint32_t u = Step(state);
    return u == 0xFFFFFFFFu ? 0.0 : u * 2.3283064370807974e-10;
  }
  // [-1, 1); the largest draw gives -1.
  static double Signed(uint64_t& state) {
    const uint32_t u = Step(state);
    return u == 0xFFFFFFFFu ? -1.0 : u * 4.656612874161595e-10 - 1.0;
  }
  // True for a negative sign (lowest bit of the draw set).
  static bool NegativeSign(uint64_t& state) { return (Step(state) & 1u) != 0; }
};

// The first 10000 primes, 2 to 104729.
inline constexpr int32_t kPrimeCount = 10000;
const int32_t* PrimeTable();

// n <= 2: 2; 3 to 9973: the smallest prime at or above n; 9974 to 10006: 10007; larger n
// unchanged.
int32_t SnapToPrime(int32_t n);

// Reorders a list by an order mode: <= 0 as drawn; 1 to 4 ascending, 5 and up descending;
// modes 2 to 4 and 6 and up then deal the sorted values into groups of spread values.
void OrderDelays(YIntArray& list, int32_t mode);
// The same for gains, by magnitude (magnitudes within 1e-10 keep their order).
void OrderGains(YFloatArray& list, int32_t mode);

class YAlgorithmChannelState {
 public:
  // Delay lengths are kept within this many samples, whatever the settings.
  static constexpr int32_t kMaxDelayLength = 1 << 24;
  // What one channel of a tree may ask for: the entries of each list (delay lines, input and
  // output gains) and the samples of all its delay lines together. Definitions come from
  // outside too; the bounds keep any one's set-up short and its memory within reason, far
  // beyond what the built-in ones need.
  static constexpr int32_t kMaxListEntries = 8192;
  static constexpr int64_t kMaxDelaySamples = int64_t{1} << 26;

  YAlgorithmChannelState() = default;
  YAlgorithmChannelState(const YAlgorithmChannelState&) = delete;
  YAlgorithmChannelState& operator=(const YAlgorithmChannelState&) = delete;

  // Regenerates the state when the settings (or the counts) changed and tells whether the
  // tree's Update must run for the channel. channelSeed is 1024 x the channel index;
  // previous is the preceding channel's state (null for channel 0, whose call also runs the
  // root's Prepare).
  bool Update(YAlgorithmProcessor* root, const YAlgorithmSettings& newSettings,
              uint32_t channelSeed, const YAlgorithmChannelState* previous);

  // The next list value. A processor never takes more than it counted in Prepare; a read
  // past a list's end gives the neutral 1 sample or gain 0. A delay taken is a line of that
  // many samples, counted against the channel's bound.
  int32_t TakeDelay() { return ClaimDelaySamples(PeekDelay(nextDelay++)); }
  // Counts a line of length samples that a processor sets up for this channel, and throws
  // once the channel's lines together pass kMaxDelaySamples.
  int32_t ClaimDelaySamples(int32_t length);
  float TakeInputGain() { return nextInputGain < InputGains.count ? InputGains[nextInputGain++] : 0.0f; }
  float TakeOutputGain() {
    return nextOutputGain < OutputGains.count ? OutputGains[nextOutputGain++] : 0.0f;
  }
  // The delay ahead values after the next one, without taking it.
  int32_t PeekDelay(int32_t index) const {
    return index >= 0 && index < DelayLengths.count ? DelayLengths[index] : 1;
  }
  int32_t GetNextDelayIndex() const { return nextDelay; }
  // Makes the state as a new one is, its lists empty, while keeping their storage: the next
  // Update regenerates exactly as a new state's first one does.
  void Forget();
  int64_t GetClaimedDelaySamples() const { return claimedDelaySamples; }

  double RandomUniform() { return YAlgorithmRandom::Uniform(Random); }
  double RandomSigned() { return YAlgorithmRandom::Signed(Random); }
  bool RandomNegative() { return YAlgorithmRandom::NegativeSign(Random); }

  YAlgorithmSettings settings;
  YIntArray DelayLengths;
  YFloatArray InputGains;
  YFloatArray OutputGains;
  int32_t nextDelay = 0;
  int64_t claimedDelaySamples = 0;
  int32_t nextInputGain = 0;
  int32_t nextOutputGain = 0;
  double DecayPerSample = 0.0;
  uint64_t Random = 0;
  int32_t counts[3] = {0, 0, 0};  // input gains, output gains, delays

 private:
  // Until the first Update: its lists are empty and its settings copy means nothing.
  bool fresh = true;

  bool SameSettings(const YAlgorithmSettings& s) const;
  void DrawGains(YFloatArray& list, const YFloatArray* previous, double width, uint32_t seed,
                 double shape, int32_t order) const;
  void DrawDelays(uint32_t channelSeed, const YAlgorithmChannelState* previous);
};
