#include "dsp/ydrive.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/kernels/ykernels.h"

namespace {

constexpr double kNegligible = 1e-8;

// ln(10) / 20: 10^(-p / 20) = exp(-kDecibel p).
constexpr double kDecibel = 0.11512925464970228;

// The highest order with a coefficient above 1e-8 in magnitude, 0 when there is none.
int32_t HighestOrder(const YHarmonicSeries& h) {
  const double c[] = {h.c1, h.c2, h.c3, h.c4, h.c5};
  for (int32_t n = 5; n >= 2; --n) {
    if (std::fabs(c[n - 1]) > kNegligible) return n;
  }
  return std::fabs(h.c1) > kNegligible ? 1 : 0;
}

}  // namespace

void YHarmonicSeries::Process(float* buffer, int32_t count) const {
  if (count <= 0) return;
  const int32_t order = HighestOrder(*this);
  if (order == 0) {
    std::fill(buffer, buffer + count, 0.0f);
    return;
  }
  if (order == 1) {
    const float g = static_cast<float>(c1 * scale);
    for (int32_t i = 0; i < count; ++i) buffer[i] *= g;
    return;
  }

  // T_n(0) is 0 for odd n, -1 for n = 2 and 1 for n = 4; the terms subtract it.
  const float s = static_cast<float>(scale);
  const float c[6] = {0.0f,
                      static_cast<float>(c1),
                      static_cast<float>(c2),
                      static_cast<float>(c3),
                      static_cast<float>(c4),
                      static_cast<float>(c5)};
  const float atZero[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};

  // The recurrence stays in registers, four samples at a time, so no buffer grows with the
  // block length.
  const __m128 s4 = _mm_set1_ps(s);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 minusOne = _mm_set1_ps(-1.0f);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 x = _mm_mul_ps(s4, _mm_loadu_ps(buffer + i));
    __m128 acc = _mm_mul_ps(_mm_set1_ps(c[1]), x);
    const __m128 X = _mm_max_ps(_mm_min_ps(x, one), minusOne);
    const __m128 twoX = _mm_add_ps(X, X);
    __m128 older = X;                                  // T_(n-2)
    __m128 newer = _mm_sub_ps(_mm_mul_ps(twoX, X), one);  // T_(n-1), starting at T_2
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(c[2]), _mm_add_ps(newer, one)));
    for (int32_t n = 3; n <= order; ++n) {
      const __m128 t = _mm_sub_ps(_mm_mul_ps(twoX, newer), older);
      older = newer;
      newer = t;
      acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(c[n]), _mm_sub_ps(t, _mm_set1_ps(atZero[n]))));
    }
    _mm_storeu_ps(buffer + i, acc);
  }
  for (; i < count; ++i) {
    const float x = s * buffer[i];
    float acc = c[1] * x;
    const float X = std::max(std::min(x, 1.0f), -1.0f);
    const float twoX = X + X;
    float older = X;
    float newer = twoX * X - 1.0f;
    acc += c[2] * (newer + 1.0f);
    for (int32_t n = 3; n <= order; ++n) {
      const float t = twoX * newer - older;
      older = newer;
      newer = t;
      acc += c[n] * (t - atZero[n]);
    }
    buffer[i] = acc;
  }
}

YDriveStage::YDriveStage() {
  shaper.mix = 1.0f;
  shaper.SetShape(YWaveshaper::Sine, 0.0, true, false);
}

void YDriveStage::SetDrive(int32_t newMode, double drive, double shape, bool newOversample) {
  mode = newMode;
  oversample = newOversample;
  const double d = drive * drive;

  shaper.SetShape(newMode == 0 ? YWaveshaper::RationalTanh : YWaveshaper::Arctan, 0.0, true,
                  false);
  shaper.mix = static_cast<float>(d);
  shaper.asymmetry = static_cast<float>(2.0 * shape + 1.0);

  harmonics.c3 = -shape * d;
  harmonics.c5 = newMode < 2 ? d : 1.2 * d;

  // The loss in dB that the curve and series cause at this drive, fitted by polynomials.
  const double p = 17.5264136643 * d * d * d - 46.6135516388 * d * d + 47.040933354 * d +
                   0.0649834137338;
  const double q = -0.00296672684567 * d * d + 0.036371507976 * d + 1.07280905924;
  makeup = static_cast<float>(std::exp(-kDecibel * (p * (shape * q + 1.0 - shape))));
}

void YDriveStage::ProcessAtWorkRate(YWaveshaperState* state, float* work, int32_t count) const {
  if (count <= 0) return;
  shaper.blockKernel(&shaper, state, work, work, count);
  harmonics.Process(work, count);
  if (mode >= 2) YVectorKernels::Clamp(work, work, count, -1.0f, 1.0f);
}

void YDriveStage::Reset(double newSampleRate) {
  sampleRate = newSampleRate;
  dcBlocker.Setup(YBiquadType::HighPass, 0.0, 10.0, newSampleRate, 0.7071067811865476);
  const YButterworthQRow& row = ButterworthQTable[7];  // eight sections, 16th order
  const int32_t n = static_cast<int32_t>(row.count);
  const double cutoff = std::min(newSampleRate / 2.0, 20000.0);
  for (int32_t k = 0; k < n; ++k) {
    sections[k].Setup(YBiquadType::LowPass, 0.0, cutoff, kOversampling * newSampleRate,
                      row.q[k]);
  }
  sectionCount = n;
  sections[0].pairing = 1;
}

void YDriveStage::Process(YDriveChannelState& state, const float* input, float* output,
                          int32_t count) {
  if (count <= 0) return;
  if (!oversample) {
    if (input != output) std::memmove(output, input, static_cast<size_t>(count) * sizeof(float));
    ProcessAtWorkRate(&state.shaper, output, count);
  } else {
    // The filters carry their state from stretch to stretch, so working through the block
    // in pieces gives the same samples as one pass, with a bounded stack.
    constexpr int32_t kChunk = 128;
    alignas(32) float work[kChunk * kOversampling];
    for (int32_t start = 0; start < count; start += kChunk) {
      const int32_t n = std::min(kChunk, count - start);
      const int32_t m = n * kOversampling;
      std::fill(work, work + m, 0.0f);
      // The zero-stuffing spreads each sample's energy over eight; the gain restores it.
      for (int32_t i = 0; i < n; ++i) {
        work[i * kOversampling] = static_cast<float>(kOversampling) * input[start + i];
      }
      YVectorKernels::ProcessBiquadCascade(sections, state.upsampling, sectionCount, work, work,
                                           m, true);
      ProcessAtWorkRate(&state.shaper, work, m);
      YVectorKernels::ProcessBiquadCascade(sections, state.downsampling, sectionCount, work,
                                           work, m, true);
      for (int32_t i = 0; i < n; ++i) output[start + i] = work[i * kOversampling];
    }
  }
  const float g = makeup;
  for (int32_t i = 0; i < count; ++i) output[i] *= g;
  YVectorKernels::ProcessBiquad(&dcBlocker, &state.dcBlocker, output, output, count);
}
