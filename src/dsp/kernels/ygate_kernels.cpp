// Baseline build of a gate curve's gains on one straight segment: the test of the levels and
// the quotients two at a time in SSE2 lanes.
#include <emmintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {

bool StraightGains(double* v, int32_t m, double floor, double start, double end, double slope, double offset) {
  // Ordered comparisons: a NaN level fails them.
  const __m128d floors = _mm_set1_pd(floor);
  const __m128d from = _mm_set1_pd(start);
  const __m128d to = _mm_set1_pd(end);
  __m128d inside = _mm_castsi128_pd(_mm_set1_epi32(-1));
  int32_t j = 0;
  for (; j + 2 <= m; j += 2) {
    const __m128d x = _mm_loadu_pd(v + j);
    inside = _mm_and_pd(inside, _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(x, floors), _mm_cmpge_pd(x, from)),
                                           _mm_cmplt_pd(x, to)));
  }
  bool within = _mm_movemask_pd(inside) == 3;
  for (; within && j < m; ++j) within = v[j] > floor && v[j] >= start && v[j] < end;
  if (!within) return false;
  const __m128d slopes = _mm_set1_pd(slope);
  const __m128d offsets = _mm_set1_pd(offset);
  j = 0;
  for (; j + 2 <= m; j += 2) {
    const __m128d x = _mm_loadu_pd(v + j);
    _mm_storeu_pd(v + j, _mm_div_pd(_mm_add_pd(_mm_mul_pd(slopes, x), offsets), x));
  }
  for (; j < m; ++j) v[j] = (slope * v[j] + offset) / v[j];
  return true;
}

}  // namespace ykernels::baseline
