#include "dsp/yloudnessgain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include "core/yintlimits.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/ybiquad.h"
#include "dsp/yfft.h"
#include "dsp/yscratchbuffer.h"

void DesignKWeighting(YBiquad* filters, double sampleRate) {
  filters[0].Setup(YBiquadType::HighShelf, 4.0, 1501.5, sampleRate, 0.7072);
  filters[1].Setup(YBiquadType::HighPass, 0.0, 38.05, sampleRate, 0.5);
  // The published high-pass has the numerator 1, -2, 1 over a normalised denominator, which
  // leaves its pass band this much above unity; the cookbook design is scaled to match.
  constexpr double kPassBand = 1.0049859725991726;
  filters[1].b0 *= kPassBand;
  filters[1].b1 *= kPassBand;
  filters[1].b2 *= kPassBand;
}

namespace {

// Below this many samples the three buffers live on the stack.
constexpr int32_t kStackSamples = 1024;

bool MeasurableRate(double sampleRate) {
  return sampleRate >= 1.0 && 3.0 * sampleRate < static_cast<double>(kMaximumImpulseLoudnessFft);
}

// The fixed measurement signal: pink noise (a sum of six one-pole filters of white noise
// from a 48-bit linear congruential generator), always from the same start.
void FillPinkNoise(float* out, int32_t n) {
  uint64_t state = 0;
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0;
  constexpr uint64_t kMask = (uint64_t{1} << 48) - 1;
  for (int32_t i = 0; i < n; ++i) {
    state = (state * 25214903917ull + 11) & kMask;
    const uint64_t u = state >> 16;
    const double w = u == 4294967295ull ? -1.0 : static_cast<double>(u) / double{kInt32Max} - 1.0;
    b0 = 0.99886 * b0 + 0.0555179 * w;
    b1 = 0.99332 * b1 + 0.0750759 * w;
    b2 = 0.969 * b2 + 0.153852 * w;
    b3 = 0.8665 * b3 + 0.3104856 * w;
    b4 = 0.55 * b4 + 0.5329522 * w;
    b5 = -0.7616 * b5 - 0.016898 * w;
    // -17 dB
    out[i] = static_cast<float>(0.1412537544622754 * (b0 + b1 + b2 + b3 + b4 + b5 + 0.652126 * w));
  }
}

// The dot product of x with itself, accumulated in double and rounded to float like the
// platform's dot product.
float SelfDot(const float* x, int32_t n) {
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += static_cast<double>(x[i]) * x[i];
  return static_cast<float>(sum);
}

// The weighted energy of the last span samples of source's weighting, from zeroed states.
float WeightedTailEnergy(YBiquad* weighting, const float* source, float* work, int32_t n,
                         int32_t span) {
  YBiquadState states[2] = {};
  YVectorKernels::ProcessBiquadCascade(weighting, states, 2, source, work, n, true);
  return span >= 1 ? SelfDot(work + (n - span), span) : 0.0f;
}

}  // namespace

void GetImpulseLoudnessSizes(double sampleRate, int32_t length, int32_t& fftSize,
                             int32_t& span) {
  fftSize = 0;
  span = 0;
  if (!MeasurableRate(sampleRate)) return;
  const int64_t extra = static_cast<int64_t>(3.0 * sampleRate);
  const int64_t used = std::clamp<int64_t>(length, 0, kMaximumImpulseLoudnessFft - extra);
  int64_t n = used + extra;
  if (n >= 3) {
    int64_t p = 1;
    while (p < n) p <<= 1;
    n = p;
  }
  fftSize = static_cast<int32_t>(n);
  span = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(sampleRate), used));
}

double MeasureImpulseLoudnessGain(double sampleRate, const float* response, int32_t length) {
  if (response == nullptr) length = 0;
  int32_t n = 0;
  int32_t span = 0;
  GetImpulseLoudnessSizes(sampleRate, length, n, span);
  if (n < 4) return 1.0;
  const int32_t used = std::clamp(length, 0, n);
  // The weighting kernels keep their states finite, so a NaN or an infinity would not reach
  // the energies as such: it would read as a near-silent convolution and a huge gain.
  for (int32_t i = 0; i < used; ++i) {
    if (!std::isfinite(response[i])) return 1.0;
  }

  alignas(32) float stackArea[3][kStackSamples];
  std::optional<YScratchBufferGuard> pooled[3];
  float* buffers[3];
  for (int32_t k = 0; k < 3; ++k) {
    if (n > kStackSamples) {
      pooled[k].emplace(n * static_cast<int32_t>(sizeof(float)));
      buffers[k] = pooled[k]->GetData();
    } else {
      buffers[k] = stackArea[k];
    }
  }
  float* const a = buffers[0];
  float* const b = buffers[1];
  float* const c = buffers[2];

  FillPinkNoise(a, n);
  YBiquad weighting[2];
  DesignKWeighting(weighting, sampleRate);
  const float dry = WeightedTailEnergy(weighting, a, c, n, span);

  if (used > 0) std::memcpy(b, response, static_cast<size_t>(used) * sizeof(float));
  std::fill(b + used, b + n, 0.0f);

  YFFT fft;
  fft.SetSize(n);
  if (fft.setup == nullptr) throw std::bad_alloc();
  fft.Forward(a);
  fft.Forward(b);
  a[0] *= b[0];
  a[1] *= b[1];
  for (int32_t k = 1; k < n / 2; ++k) {
    const float re = a[2 * k] * b[2 * k] - a[2 * k + 1] * b[2 * k + 1];
    const float im = a[2 * k] * b[2 * k + 1] + a[2 * k + 1] * b[2 * k];
    a[2 * k] = re;
    a[2 * k + 1] = im;
  }
  fft.Inverse(a);
  if (std::fabs(fft.scale - 1.0f) >= 1e-10f) {
    for (int32_t i = 0; i < n; ++i) a[i] *= fft.scale;
  }

  const float wet = WeightedTailEnergy(weighting, a, c, n, span);
  const float r2 = std::sqrt(wet);
  const double gain =
      static_cast<double>(r2) > 1e-10 ? std::sqrt(static_cast<double>(dry)) / r2 : 1.0;
  return std::isfinite(gain) ? gain : 1.0;
}
