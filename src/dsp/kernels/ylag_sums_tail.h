// The transformer kernels' steps past the last whole vector, shared by every build so that the
// bins and peaks after the lanes go the same way in each. Included inside each build's
// namespace (the wide builds are compiled with other instruction sets, so each gets its own
// copy), together with the bin step that the peaks' frequencies take.
#pragma once

#include "dsp/kernels/ybin_frequency.h"

// Bins k .. n - 1 added one by one to the lanes' energy and lag sums, which then go to sums.
inline void FinishRoughLagSums(double* sums, const float* pairs, int32_t k, int32_t n, float energy, float re,
                               float im) {
  for (; k < n; ++k) {
    const float a = pairs[2 * k], b = pairs[2 * k + 1];
    energy += a * a + b * b;
    if (k + 1 < n) {
      const float c = pairs[2 * k + 2], d = pairs[2 * k + 3];
      re += c * a + d * b;
      im += d * a - c * b;
    }
  }
  sums[0] = energy;
  sums[1] = re;
  sums[2] = im;
}

// Bins i .. n - 1 of WidenClearingPlain one by one, outside holding the lanes' strays: whether
// every magnitude is plain, 0 or within 1e-20 .. 1e20 (a NaN is not 0 and fails both bounds).
inline bool FinishWidenClearingPlain(double* out, double* cleared, const float* x, const float* m, int32_t i,
                                     int32_t n, int32_t outside) {
  for (; i < n; ++i) {
    out[i] = x[i];
    cleared[i] = 0.0;
    const float v = m[i];
    outside |= static_cast<int32_t>(v != 0.0f) & ~static_cast<int32_t>((v >= 1e-20f) & (v <= 1e20f));
  }
  return outside == 0;
}

// Peaks i .. end - 1 one by one in BinFrequencyAt's steps: the rest after the lanes, and a
// group of lanes one of whose steps lies beyond their bound.
inline void PeakFrequenciesOneByOne(double* frequency, double* frequencies, float* phases, const double* previous,
                                    const float* phase, const int32_t* peaks, int32_t i, int32_t end, double advance,
                                    double binWidth) {
  for (; i < end; ++i) {
    const int32_t K = peaks[i];
    frequency[K] = BinFrequencyAt(previous[K], phase[K], K, advance, binWidth);
    frequencies[i] = frequency[K];
    phases[i] = phase[K];
  }
}
