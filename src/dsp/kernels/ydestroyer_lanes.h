// The Crusher's steps on a stereo pair in the low lanes of an SSE register, shared by the
// destroyer tail's builds (ydestroyer_kernels.cpp and its AVX2 build), which include it inside
// their own namespace after the intrinsics' headers and core/yintlimits.h: in an unnamed
// namespace each build keeps its own copy in its own encoding.
#pragma once

namespace {

// The Crusher's blend in doubles, x + 1 (S(x) - x), of one sample, as the module's pass works
// it out for a sample at 2^25 or beyond, or not finite (where its float steps are not that
// blend): S(x) the step count of grid x by the sum and difference of 1.5 2^52, held to the
// 32-bit range (a NaN passes), times the grid's exact reciprocal.
float CrushBlend(float x, double grid, double inverse) {
  const __m128d v = _mm_cvtss_sd(_mm_setzero_pd(), _mm_set_ss(x));
  const __m128d shift = _mm_set_sd(6755399441055744.0);
  __m128d steps = _mm_sub_sd(_mm_add_sd(_mm_mul_sd(_mm_set_sd(grid), v), shift), shift);
  steps = _mm_min_sd(_mm_set_sd(double{kInt32Max}), _mm_max_sd(_mm_set_sd(double{kInt32Min}), steps));
  const __m128d crushed = _mm_mul_sd(steps, _mm_set_sd(inverse));
  const __m128d y = _mm_add_sd(v, _mm_mul_sd(_mm_set_sd(1.0), _mm_sub_sd(crushed, v)));
  return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), y));
}

// Both lanes of a pair by the float steps, or by the blend when either lies at 2^25 or beyond.
[[gnu::always_inline]] inline __m128 CrushPair(__m128 v, __m128 gridLane, __m128 inverseLane, double grid,
                                               double inverse) {
  const __m128 outside = _mm_cmpnlt_ps(_mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff))),
                                       _mm_set1_ps(33554432.0f));
  if ((_mm_movemask_ps(outside) & 3) != 0) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    for (int32_t l = 0; l < 2; ++l) lanes[l] = CrushBlend(lanes[l], grid, inverse);
    return _mm_load_ps(lanes);
  }
  return _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(v, gridLane))), inverseLane);
}

}  // namespace
