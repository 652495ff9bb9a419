// Baseline (SSE2) builds of the sample-position, resampling, spectral-tilt and byte-scrambler
// kernels. FixedPositionRamp has this one build for every level.
#include "dsp/kernels/yresample_kernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ywavetable_kernels.h"

namespace ykernels::baseline {
namespace {

// Outputs whose read positions ResampleCubic keeps on the stack (the sample player's block).
constexpr int32_t kStackPositions = 1024;
// Bins of SpectralTilt whose frequency ratios are prepared at once.
constexpr int32_t kTiltRun = 1024;

// Samples to 32.32 fixed point, truncated toward zero with the processor's conversion (a value
// outside the 64-bit range, or a NaN, gives the integer indefinite, not undefined behaviour).
inline int64_t ToFixedPosition(double samples) {
  return _mm_cvttsd_si64(_mm_set_sd(samples * 4294967296.0));
}

}  // namespace

int64_t FixedPositionRamp(int64_t* positions, int32_t count, int64_t start, int64_t step,
                          int64_t limit, int32_t* written) {
  int64_t p = start;
  for (int32_t i = 0; i < count; ++i) {
    positions[i] = p;
    // Two's-complement wrap, as the processor adds.
    p = static_cast<int64_t>(static_cast<uint64_t>(p) + static_cast<uint64_t>(step));
    if (p > limit) {
      *written = i;
      return p;
    }
  }
  *written = count;
  return p;
}

void ResampleCubic(float* out, int32_t count, const float* source, int32_t limit, double start,
                   double step) {
  if (count <= 0) return;
  alignas(32) int64_t stackPositions[kStackPositions];
  std::unique_ptr<int64_t[]> heapPositions;
  int64_t* positions = stackPositions;
  if (count > kStackPositions) {
    heapPositions.reset(new int64_t[static_cast<size_t>(count)]);
    positions = heapPositions.get();
  }
  int32_t written = 0;
  FixedPositionRamp(positions, count, ToFixedPosition(start), ToFixedPosition(step),
                    int64_t{limit} * kFixedPositionOne, &written);
  // Index n reads source[n - 1] .. source[n + 2], so n interpolates between source[n] and
  // source[n + 1]; the caller keeps source[-1] readable.
  const YCubicReadContext context{source - 1, 1};
  ReadCubicAtPositions(&context, out, positions, written);
  std::fill(out + written, out + count, 0.0f);
}

void SpectralTilt(float* out, const float* in, int32_t n, double tilt, double sampleRate) {
  if (n <= 0) return;
  // tilt dB per octave as a power of the frequency ratio: log2(10) / 20.
  const float g = static_cast<float>(tilt * 0.16609640474436813);
  // Bin k of n spanning 0 to sampleRate / 2 lies at k * sampleRate / (2n) Hz; over 20 Hz that
  // is k * sampleRate / (40n).
  const double r = 1.0 / (40.0 * static_cast<double>(n));
  float ratio[kTiltRun];
  for (int32_t first = 0; first < n; first += kTiltRun) {
    const int32_t length = std::min(kTiltRun, n - first);
    for (int32_t j = 0; j < length; ++j) {
      ratio[j] = static_cast<float>(static_cast<double>(first + j) * sampleRate * r);
    }
    for (int32_t j = 0; j < length; ++j) {
      // Bins at or below 20 Hz (and a NaN ratio) keep their value.
      const float m = ratio[j] > 1.0f ? ratio[j] : 1.0f;
      out[first + j] = in[first + j] * std::exp(g * std::log(m));
    }
  }
}

void ScrambleBytes(uint8_t* data, int32_t length, uint8_t* key) {
  if (length <= 0) return;
  uint8_t k = *key;
  for (int32_t i = 0; i < length; ++i) {
    data[i] ^= k;
    k = static_cast<uint8_t>(static_cast<uint8_t>(k + kScrambleStepAdd) ^ kScrambleStepXor);
  }
  *key = k;
}

}  // namespace ykernels::baseline
