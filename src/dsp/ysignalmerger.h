#pragma once
// Combines one input of the mixer with the sum of the inputs before it: a plain mix, or one
// of seven combinations of input and sum (delay modulation, ring and single-sideband ring
// modulation, maximum, windowed correlation, zero-crossing alignment) mixed in with the same
// volume law. The mixer keeps one merger per input from the second input on.
//
// Everything the modes keep between blocks is made in Setup; Process never allocates except
// in the windowed correlation, whose windows grow when the depth grows.
#include <cstdint>

#include "core/yarray.h"
#include "dsp/ybiquad.h"
#include "dsp/ydelaybuffer.h"

// A power-of-two ring of floats with the read geometry of the merger's modulated reads.
// The owner writes at `position` and advances it modulo `length` itself.
struct YFloatDelayLine {
  // Taps on each side of the band-limited read.
  static constexpr int32_t kSincSide = 18;
  // Kernel table entries per tap distance.
  static constexpr int32_t kSincResolution = 128;
  static constexpr int32_t kSincTableSize = 2464;

  YFloatDelayLine() noexcept = default;
  YFloatDelayLine(const YFloatDelayLine&) = delete;
  YFloatDelayLine& operator=(const YFloatDelayLine&) = delete;

  // False when length equals the current length; otherwise stores it as requested, takes
  // max(length, 1) as the length and the storage's count, puts the position at 0 and
  // returns true. The block holds the next power of two at or above the length: a growing
  // line reallocates only when the block is too small, a shrinking one is refitted. The
  // samples that fit are kept, new ones are undefined: the caller zeroes the line.
  bool SetLength(int32_t newLength);
  // The band-limited value of the ring at index + fraction (fraction in [0, 1)): a windowed
  // sinc of 18 taps on each side. The length must be a power of two.
  float ReadSinc(int32_t index, double fraction) const;

  // The kernel at distance / 128 taps, for distance 0 to 2463 (entry 2463 is 0).
  static const double* SincTable();

  YFloatArray storage;
  int32_t length = 0;
  int32_t requestedLength = 0;
  int32_t position = 0;  // next write index
  int32_t lengthMinusTaps = 0;
  int32_t taps = 0;
  uint8_t highQuality = 0;
  double lengthAsDouble = 0;
  double readBase = 0;
};

// Designs the eight second-order all-pass sections of the quadrature network from row 0 to
// 3 of its table, at 44100 Hz. Sections 0, 2, 4, 6 form chain E, sections 1, 3, 5, 7 chain
// O; the two chains differ in phase by about 90 degrees over most of the audio band. A row
// outside 0 to 3 leaves the sections as they are.
void SetupAllPassPairs(YBiquad* sections, int32_t row);

// The merge modes, as the mixer's "Mode" choice stores them.
namespace YSignalMergerMode {
inline constexpr int32_t Mix = 0;
inline constexpr int32_t DelayModulation = 1;
inline constexpr int32_t FullWaveDelayModulation = 2;
inline constexpr int32_t RingModulation = 3;
inline constexpr int32_t SingleSidebandRing = 4;
inline constexpr int32_t Maximum = 5;
inline constexpr int32_t Correlation = 6;
inline constexpr int32_t ZeroCrossingAlign = 7;
inline constexpr int32_t kCount = 8;
}  // namespace YSignalMergerMode

// The display names of the merge modes, by mode, for the choice list "P_SignalMergerMode".
inline constexpr const char* kSignalMergerModeNames[YSignalMergerMode::kCount] = {
    "Mix", "Delay Mod", "Full-Wave Delay Mod", "Ring Mod", "SSB Ring Mod", "Maximum",
    "Correlation", "Zero-Cross Align"};

// The per-channel states of the eight all-pass sections.
struct YAllPassStates {
  YBiquadState section[8];
};

class YSignalMerger {
 public:
  // Processing runs in chunks of at most this many samples, each on stack buffers.
  static constexpr int32_t kChunk = 1024;

  YSignalMerger() = default;
  YSignalMerger(const YSignalMerger&) = delete;
  YSignalMerger& operator=(const YSignalMerger&) = delete;

  // Stores the five settings and makes (zeroed) what the mode keeps between blocks. Call it
  // whenever the mode changes and on reset; it allocates.
  void Setup(int32_t channelCount, double rate, int32_t mergeMode, int32_t maxDelaySamples,
             bool useHighQuality);

  // Merges count samples of each input channel into the sum of the same channel. volume
  // runs from 0 (input silent) over 1 (input added) to 2 (input replaces the sum); negative
  // values subtract. With a ramp flag the value moves by its step per sample. The inputs are
  // left as they are.
  void Process(const float* const* inputs, float* const* sums, int32_t count, double volume,
               double volumeStep, bool volumeRamp, double depth, double depthStep,
               bool depthRamp);

  // Mixes count samples of results into the sums from sample offset on, with the volume law
  // above.
  void Mix(const float* const* results, float* const* sums, int32_t count, int32_t offset,
           double volume, double volumeStep, bool volumeRamp) const;

  uint8_t highQuality = 0;
  int32_t channels = 0;
  double sampleRate = 0;
  int32_t maxDelay = 0;
  uint8_t requestedHighQuality = 0;
  int32_t mode = 0;
  YOwnedPointerArray<YFloatDelayLine> delayLines;
  YBiquad allPass[8];
  YArray<YAllPassStates> sumAllPassStates;
  YArray<YAllPassStates> inputAllPassStates;
  YOwnedPointerArray<YDelayBuffer> inputWindows;
  YOwnedPointerArray<YDelayBuffer> sumWindows;
  YArray<float> lastSum;
  YArray<float> lastInput;
  YArray<double> sinceInputCrossing;
  YArray<double> alignOffset;

 private:
  static void MixChannel(const float* result, float* sum, int32_t count, double volume,
                         double volumeStep, bool volumeRamp);
  // The mode's result for count samples of one channel; depth is the depth at the chunk's
  // start.
  void ComputeChunk(int32_t channel, const float* input, const float* sum, float* result,
                    int32_t count, double depth, double depthStep, bool depthRamp);
  float CubicRead(const YFloatDelayLine& line, double relative) const;
  float ModulatedRead(const YFloatDelayLine& line, double relative) const;
};
