// The AVX2 builds of the transformer frame's own passes. The click test's rough sums take
// eight bins a step in two sets of fused accumulators: the baseline's sums in another order,
// within the same bound. The phases' widening and the magnitudes' range test take eight bins a
// step and the peaks' frequencies four at a time, exactly as the baseline.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ylag_sums_tail.h"

namespace {

float LaneSum(__m256 x) {
  const __m128 four = _mm_add_ps(_mm256_castps256_ps128(x), _mm256_extractf128_ps(x, 1));
  const __m128 two = _mm_add_ps(four, _mm_movehl_ps(four, four));
  return _mm_cvtss_f32(_mm_add_ss(two, _mm_shuffle_ps(two, two, 1)));
}

}  // namespace

void RoughLagSums(double* sums, const float* pairs, int32_t n) {
  __m256 e0 = _mm256_setzero_ps(), e1 = _mm256_setzero_ps();
  __m256 r0 = _mm256_setzero_ps(), r1 = _mm256_setzero_ps();
  // The even lanes take a d, the odd ones b c, of bin (a, b) below (c, d).
  __m256 i0 = _mm256_setzero_ps(), i1 = _mm256_setzero_ps();
  int32_t k = 1;
  for (; k + 8 < n; k += 8) {
    // Bins k .. k + 7, and k + 1 .. k + 8 beside them.
    const float* w = pairs + 2 * k;
    const __m256 p0 = _mm256_loadu_ps(w);
    const __m256 p1 = _mm256_loadu_ps(w + 8);
    const __m256 q0 = _mm256_loadu_ps(w + 2);
    const __m256 q1 = _mm256_loadu_ps(w + 10);
    e0 = _mm256_fmadd_ps(p0, p0, e0);
    e1 = _mm256_fmadd_ps(p1, p1, e1);
    r0 = _mm256_fmadd_ps(p0, q0, r0);
    r1 = _mm256_fmadd_ps(p1, q1, r1);
    i0 = _mm256_fmadd_ps(p0, _mm256_permute_ps(q0, _MM_SHUFFLE(2, 3, 0, 1)), i0);
    i1 = _mm256_fmadd_ps(p1, _mm256_permute_ps(q1, _MM_SHUFFLE(2, 3, 0, 1)), i1);
  }
  const __m256 odd = _mm256_castsi256_ps(_mm256_setr_epi32(0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN));
  float energy = LaneSum(_mm256_add_ps(e0, e1));
  float re = LaneSum(_mm256_add_ps(r0, r1));
  float im = LaneSum(_mm256_xor_ps(_mm256_add_ps(i0, i1), odd));
  FinishRoughLagSums(sums, pairs, k, n, energy, re, im);
}

bool WidenClearingPlain(double* out, double* cleared, const float* x, const float* m, int32_t n) {
  const __m256d zeros = _mm256_setzero_pd();
  const __m256 zero = _mm256_setzero_ps();
  const __m256 least = _mm256_set1_ps(1e-20f);
  const __m256 most = _mm256_set1_ps(1e20f);
  // Ordered bounds and an unordered inequality: a NaN is not 0 and fails both bounds.
  __m256 strays = _mm256_setzero_ps();
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 v = _mm256_loadu_ps(m + i);
    const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(v, least, _CMP_GE_OQ), _mm256_cmp_ps(v, most, _CMP_LE_OQ));
    strays = _mm256_or_ps(strays, _mm256_andnot_ps(inside, _mm256_cmp_ps(v, zero, _CMP_NEQ_UQ)));
    _mm256_storeu_pd(out + i, _mm256_cvtps_pd(_mm_loadu_ps(x + i)));
    _mm256_storeu_pd(out + i + 4, _mm256_cvtps_pd(_mm_loadu_ps(x + i + 4)));
    _mm256_storeu_pd(cleared + i, zeros);
    _mm256_storeu_pd(cleared + i + 4, zeros);
  }
  return FinishWidenClearingPlain(out, cleared, x, m, i, n, _mm256_movemask_ps(strays));
}

// The baseline's steps four peaks at a time, each lane the same unfused operations; the
// phases and previous phases read one by one rather than gathered.
void PeakFrequencies(double* frequency, double* frequencies, float* phases, const double* previous,
                     const float* phase, const int32_t* peaks, int32_t count, double advance, double binWidth) {
  constexpr double kPi = 3.14159265358979323846;
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d most = _mm256_set1_pd(0x1p30);
  const __m256d turn = _mm256_set1_pd(2.0 * kPi);
  const __m256d pi = _mm256_set1_pd(kPi);
  const __m256d step = _mm256_set1_pd(advance);
  const __m256d width = _mm256_set1_pd(binWidth);
  const __m256d zero = _mm256_setzero_pd();
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const int32_t K0 = peaks[i], K1 = peaks[i + 1], K2 = peaks[i + 2], K3 = peaks[i + 3];
    const __m256d k = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(peaks + i)));
    const __m128 peakPhases = _mm_setr_ps(phase[K0], phase[K1], phase[K2], phase[K3]);
    _mm_storeu_ps(phases + i, peakPhases);
    const __m256d p = _mm256_cvtps_pd(peakPhases);
    const __m256d before = _mm256_setr_pd(previous[K0], previous[K1], previous[K2], previous[K3]);
    const __m256d d = _mm256_sub_pd(p, _mm256_add_pd(before, _mm256_mul_pd(k, step)));
    const __m256d q = _mm256_div_pd(_mm256_andnot_pd(sign, d), pi);
    if (_mm256_movemask_pd(_mm256_cmp_pd(q, most, _CMP_LT_OQ)) != 15) {
      PeakFrequenciesOneByOne(frequency, frequencies, phases, previous, phase, peaks, i, i + 4, advance, binWidth);
      continue;
    }
    const __m128i count32 = _mm256_cvttpd_epi32(q);
    const __m256d turns = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_add_epi32(count32, _mm_set1_epi32(1)), 1));
    const __m256d wrap = _mm256_mul_pd(turn, turns);
    const __m256d down = _mm256_cmp_pd(d, zero, _CMP_LE_OQ);
    const __m256d wrapped = _mm256_blendv_pd(_mm256_sub_pd(d, wrap), _mm256_add_pd(d, wrap), down);
    const __m256d f = _mm256_mul_pd(_mm256_add_pd(_mm256_div_pd(wrapped, step), k), width);
    const __m128d low = _mm256_castpd256_pd128(f);
    const __m128d high = _mm256_extractf128_pd(f, 1);
    _mm_storel_pd(frequency + K0, low);
    _mm_storeh_pd(frequency + K1, low);
    _mm_storel_pd(frequency + K2, high);
    _mm_storeh_pd(frequency + K3, high);
    _mm256_storeu_pd(frequencies + i, f);
  }
  PeakFrequenciesOneByOne(frequency, frequencies, phases, previous, phase, peaks, i, count, advance, binWidth);
}

}  // namespace ykernels::avx2
