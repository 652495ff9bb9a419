// The AVX2 builds of the transformer frame's own passes. The click test's rough sums take
// eight bins a step in two sets of fused accumulators: the baseline's sums in another order,
// within the same bound.
#include <immintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {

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

}  // namespace ykernels::avx2
