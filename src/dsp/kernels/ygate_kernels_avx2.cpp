// AVX2 builds of the gate's kernels. A curve's gains on one straight segment: the baseline's
// test and quotients four at a time, each lane the baseline's multiply, add and division in
// its order (no fused steps), so every gain is the baseline's, bit for bit. The detector: the
// baseline's arithmetic, each the same operation on one lane (its choice of factor by another
// test that always agrees, below), and a pair's powers by the baseline's float and double
// products four at a time.
#include <immintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {

bool StraightGains(double* v, int32_t m, double floor, double start, double end, double slope, double offset) {
  // Every level of the vectors lies inside when the least lies above the floor and at or above
  // the start and the largest below the end, and none is a NaN (which the least and largest
  // may drop, so it is looked for apart). The least and largest are levels of the block, which
  // the ordered comparisons then see as they see that level (a denormal as the level, flushed
  // or not), so each test is the one of every level.
  __m256d inside = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
  int32_t j = 0;
  if (m >= 4) {
    __m256d least = _mm256_loadu_pd(v);
    __m256d largest = least;
    __m256d ordered = _mm256_cmp_pd(least, least, _CMP_ORD_Q);
    for (j = 4; j + 4 <= m; j += 4) {
      const __m256d x = _mm256_loadu_pd(v + j);
      least = _mm256_min_pd(least, x);
      largest = _mm256_max_pd(largest, x);
      ordered = _mm256_and_pd(ordered, _mm256_cmp_pd(x, x, _CMP_ORD_Q));
    }
    // Ordered comparisons: a NaN fails them.
    inside = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(least, _mm256_set1_pd(floor), _CMP_GT_OQ),
                                         _mm256_cmp_pd(least, _mm256_set1_pd(start), _CMP_GE_OQ)),
                           _mm256_and_pd(_mm256_cmp_pd(largest, _mm256_set1_pd(end), _CMP_LT_OQ), ordered));
  }
  bool within = _mm256_movemask_pd(inside) == 15;
  for (; within && j < m; ++j) within = v[j] > floor && v[j] >= start && v[j] < end;
  if (!within) return false;
  if (slope == 1.0 && offset == 0.0 && floor >= 0.0) {
    // The identity line's gain (1 v + 0) / v is exactly 1 for every level the test let through
    // (finite and above a floor of 0 or more), so no division.
    const __m256d ones = _mm256_set1_pd(1.0);
    j = 0;
    for (; j + 4 <= m; j += 4) _mm256_storeu_pd(v + j, ones);
    for (; j < m; ++j) v[j] = 1.0;
    return true;
  }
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

// One-lane steps: their three-operand encoding takes the other lane from a source, so nothing
// is moved to keep it and no step waits on a register outside the chains. The factor is a
// blend (one step where the baseline takes two), rise where the level rises, picked by the
// sign of level - root, which the step works out anyway: a comparison in the level's chain
// took a step longer than the subtraction. The sign is the comparison's answer wherever the
// factor counts: level - root is negative (or a zero flushed from a negative) exactly when
// the root lies above the level, +0 when they are equal, and a NaN only where the comparison
// meets a NaN or infinities of one sign, whose step is a NaN by either factor. A pair's powers
// form four at a time beside the steps, which wait on their chains meanwhile, and reach them
// in registers.
void GateDetector(double* v, const float* pairLeft, const float* pairRight, int32_t m, double* state, double share,
                  double weight, double rise, double fall) {
  __m128d power = _mm_set_sd(state[0]);
  __m128d level = _mm_set_sd(state[1]);
  const __m128d weights = _mm_set_sd(weight);
  const __m128d rises = _mm_set_sd(rise);
  const __m128d falls = _mm_set_sd(fall);
  // One step on the weighted power in x's low lane.
  const auto step = [&](__m128d x, int32_t j) __attribute__((always_inline)) {
    power = _mm_add_sd(_mm_mul_sd(weights, power), x);
    const __m128d root = _mm_sqrt_sd(power, power);
    const __m128d difference = _mm_sub_sd(level, root);
    const __m128d factor = _mm_blendv_pd(falls, rises, difference);
    level = _mm_add_sd(root, _mm_mul_sd(difference, factor));
    _mm_store_sd(v + j, level);
  };
  int32_t j = 0;
  if (pairLeft != nullptr) {
    const __m256d halves = _mm256_set1_pd(0.5);
    const __m256d shares = _mm256_set1_pd(share);
    for (; j + 4 <= m; j += 4) {
      const __m128 l = _mm_loadu_ps(pairLeft + j);
      const __m128 r = _mm_loadu_ps(pairRight + j);
      const __m128 p = _mm_add_ps(_mm_mul_ps(l, l), _mm_mul_ps(r, r));
      const __m256d x = _mm256_mul_pd(shares, _mm256_mul_pd(halves, _mm256_cvtps_pd(p)));
      const __m128d low = _mm256_castpd256_pd128(x);
      const __m128d high = _mm256_extractf128_pd(x, 1);
      step(low, j);
      step(_mm_unpackhi_pd(low, low), j + 1);
      step(high, j + 2);
      step(_mm_unpackhi_pd(high, high), j + 3);
    }
    for (; j < m; ++j) {
      const float l = pairLeft[j];
      const float r = pairRight[j];
      step(_mm_set_sd(share * (0.5 * static_cast<double>(l * l + r * r))), j);
    }
  } else {
#pragma GCC unroll 4
    for (; j < m; ++j) step(_mm_load_sd(v + j), j);
  }
  state[0] = _mm_cvtsd_f64(power);
  state[1] = _mm_cvtsd_f64(level);
}

}  // namespace ykernels::avx2
