// AVX2 build of a gate curve's gains on one straight segment: the baseline's test and
// quotients four at a time, each lane the baseline's multiply, add and division in its order
// (no fused steps), so every gain is the baseline's, bit for bit.
#include <immintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {

bool StraightGains(double* v, int32_t m, double floor, double start, double end, double slope, double offset) {
  // Ordered comparisons: a NaN level fails them.
  const __m256d floors = _mm256_set1_pd(floor);
  const __m256d from = _mm256_set1_pd(start);
  const __m256d to = _mm256_set1_pd(end);
  __m256d inside = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
  int32_t j = 0;
  for (; j + 4 <= m; j += 4) {
    const __m256d x = _mm256_loadu_pd(v + j);
    inside = _mm256_and_pd(inside, _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x, floors, _CMP_GT_OQ),
                                                               _mm256_cmp_pd(x, from, _CMP_GE_OQ)),
                                                 _mm256_cmp_pd(x, to, _CMP_LT_OQ)));
  }
  bool within = _mm256_movemask_pd(inside) == 15;
  for (; within && j < m; ++j) within = v[j] > floor && v[j] >= start && v[j] < end;
  if (!within) return false;
  const __m256d slopes = _mm256_set1_pd(slope);
  const __m256d offsets = _mm256_set1_pd(offset);
  j = 0;
  for (; j + 4 <= m; j += 4) {
    const __m256d x = _mm256_loadu_pd(v + j);
    _mm256_storeu_pd(v + j, _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(slopes, x), offsets), x));
  }
  for (; j < m; ++j) v[j] = (slope * v[j] + offset) / v[j];
  return true;
}

}  // namespace ykernels::avx2
