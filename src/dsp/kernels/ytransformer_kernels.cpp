// The baseline builds of the transformer frame's own passes. The click test's rough sums take
// the energy and the lag product in floats, four lanes at a time: only their size against the
// energy is read, so the lanes sum in any order, within the bound the slot's list promises.
// The phases' widening, the magnitudes' range test and the peaks' frequencies are the frame
// routine's own loops.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {
#include "dsp/kernels/ylag_sums_tail.h"

void RoughLagSums(double* sums, const float* pairs, int32_t n) {
  __m128 e = _mm_setzero_ps();
  __m128 r = _mm_setzero_ps();
  // Lanes 0 and 2 take a d, lanes 1 and 3 take b c, of bin (a, b) below (c, d).
  __m128 i = _mm_setzero_ps();
  int32_t k = 1;
  for (; k + 2 < n; k += 2) {
    // Bins k, k + 1 and k + 1, k + 2 beside them.
    const __m128 p = _mm_loadu_ps(pairs + 2 * k);
    const __m128 q = _mm_loadu_ps(pairs + 2 * k + 2);
    e = _mm_add_ps(e, _mm_mul_ps(p, p));
    r = _mm_add_ps(r, _mm_mul_ps(p, q));
    i = _mm_add_ps(i, _mm_mul_ps(p, _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 3, 0, 1))));
  }
  alignas(16) float le[4], lr[4], li[4];
  _mm_store_ps(le, e);
  _mm_store_ps(lr, r);
  _mm_store_ps(li, i);
  float energy = (le[0] + le[1]) + (le[2] + le[3]);
  float re = (lr[0] + lr[1]) + (lr[2] + lr[3]);
  float im = (li[0] + li[2]) - (li[1] + li[3]);
  FinishRoughLagSums(sums, pairs, k, n, energy, re, im);
}

bool WidenClearingPlain(double* out, double* cleared, const float* x, const float* m, int32_t n) {
  const __m128d zeros = _mm_setzero_pd();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(x + i);
    _mm_storeu_pd(out + i, _mm_cvtps_pd(v));
    _mm_storeu_pd(out + i + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    _mm_storeu_pd(cleared + i, zeros);
    _mm_storeu_pd(cleared + i + 2, zeros);
  }
  // A NaN is not 0 and fails both bounds.
  __m128 strays = _mm_setzero_ps();
  const __m128 zero = _mm_setzero_ps();
  const __m128 least = _mm_set1_ps(1e-20f);
  const __m128 most = _mm_set1_ps(1e20f);
  i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(m + i);
    strays = _mm_or_ps(strays, _mm_andnot_ps(_mm_and_ps(_mm_cmpge_ps(v, least), _mm_cmple_ps(v, most)),
                                             _mm_cmpneq_ps(v, zero)));
  }
  // Both loops stop at the same bin, from which the rest goes one by one.
  return FinishWidenClearingPlain(out, cleared, x, m, i, n, _mm_movemask_ps(strays));
}

// Two peaks at a time where both steps d lie within 2^30 half turns (the conversions to 32
// bits then truncate as those to 64 do), with BinFrequencyAt's steps; the rest one by one.
void PeakFrequencies(double* frequency, double* frequencies, float* phases, const double* previous,
                     const float* phase, const int32_t* peaks, int32_t count, double advance, double binWidth) {
  constexpr double kPi = 3.14159265358979323846;
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d most = _mm_set1_pd(0x1p30);
  const __m128d turn = _mm_set1_pd(2.0 * kPi);
  const __m128d step = _mm_set1_pd(advance);
  const __m128d width = _mm_set1_pd(binWidth);
  const __m128d zero = _mm_setzero_pd();
  int32_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const int32_t K0 = peaks[i];
    const int32_t K1 = peaks[i + 1];
    const __m128d k = _mm_set_pd(K1, K0);
    phases[i] = phase[K0];
    phases[i + 1] = phase[K1];
    const __m128d p = _mm_set_pd(phase[K1], phase[K0]);
    const __m128d d = _mm_sub_pd(p, _mm_add_pd(_mm_set_pd(previous[K1], previous[K0]), _mm_mul_pd(k, step)));
    // |d| / pi is -d / pi for d <= 0 and d / pi above; a NaN fails the bound, and so does an
    // infinity (beyond 1e15, where the runtime's form gives NaN).
    const __m128d q = _mm_div_pd(_mm_andnot_pd(sign, d), _mm_set1_pd(kPi));
    const __m128d inRange = _mm_cmplt_pd(q, most);
    if (_mm_movemask_pd(inRange) != 3) {
      PeakFrequenciesOneByOne(frequency, frequencies, phases, previous, phase, peaks, i, i + 2, advance, binWidth);
      continue;
    }
    const __m128i count32 = _mm_cvttpd_epi32(q);
    const __m128d turns = _mm_cvtepi32_pd(_mm_srai_epi32(_mm_add_epi32(count32, _mm_set1_epi32(1)), 1));
    const __m128d wrap = _mm_mul_pd(turn, turns);
    const __m128d down = _mm_cmple_pd(d, zero);
    const __m128d wrapped = _mm_or_pd(_mm_and_pd(down, _mm_add_pd(d, wrap)), _mm_andnot_pd(down, _mm_sub_pd(d, wrap)));
    const __m128d f = _mm_mul_pd(_mm_add_pd(_mm_div_pd(wrapped, step), k), width);
    _mm_storel_pd(frequency + K0, f);
    _mm_storeh_pd(frequency + K1, f);
    _mm_storeu_pd(frequencies + i, f);
  }
  PeakFrequenciesOneByOne(frequency, frequencies, phases, previous, phase, peaks, i, count, advance, binWidth);
}

}  // namespace ykernels::baseline
