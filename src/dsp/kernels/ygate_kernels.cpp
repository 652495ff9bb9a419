// Baseline builds of the gate's kernels: a curve's gains on one straight segment (the test of
// the levels and the quotients two at a time in SSE2 lanes), and the detector's steps.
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
  if (slope == 1.0 && offset == 0.0 && floor >= 0.0) {
    // The identity line's gain (1 v + 0) / v is exactly 1 for every level the test let through
    // (finite and above a floor of 0 or more), so no division.
    const __m128d ones = _mm_set1_pd(1.0);
    j = 0;
    for (; j + 2 <= m; j += 2) _mm_storeu_pd(v + j, ones);
    for (; j < m; ++j) v[j] = 1.0;
    return true;
  }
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

// Every value sits in both lanes of a vector and every step is a whole-vector one: a one-lane
// step of SSE2 keeps the register's other lane, and the moves that keep it would stand in the
// level's chain. The choice between rise and fall is a mask, the level crossing its input at
// random: the factor is the fall's with the bits that differ in the rise's flipped where the
// level rises.
void GateDetector(double* v, const float* pairLeft, const float* pairRight, int32_t m, double* state, double share,
                  double weight, double rise, double fall) {
  if (pairLeft != nullptr) {
    for (int32_t j = 0; j < m; ++j) {
      const float l = pairLeft[j];
      const float r = pairRight[j];
      v[j] = share * (0.5 * static_cast<double>(l * l + r * r));
    }
  }
  __m128d power = _mm_set1_pd(state[0]);
  __m128d level = _mm_set1_pd(state[1]);
  const __m128d weights = _mm_set1_pd(weight);
  const __m128d falls = _mm_set1_pd(fall);
  const __m128d flips = _mm_xor_pd(_mm_set1_pd(rise), falls);
  for (int32_t j = 0; j < m; ++j) {
    power = _mm_add_pd(_mm_mul_pd(weights, power), _mm_set1_pd(v[j]));
    const __m128d root = _mm_sqrt_pd(power);
    const __m128d factor = _mm_xor_pd(falls, _mm_and_pd(_mm_cmpgt_pd(root, level), flips));
    level = _mm_add_pd(root, _mm_mul_pd(_mm_sub_pd(level, root), factor));
    _mm_store_sd(v + j, level);
  }
  state[0] = _mm_cvtsd_f64(power);
  state[1] = _mm_cvtsd_f64(level);
}

}  // namespace ykernels::baseline
