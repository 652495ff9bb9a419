#pragma once
// The distortion amp's curve in the two lanes of an SSE2 vector, a channel a lane: all eight
// cubic segments worked out and the one of u's segment kept. The baseline build of the amp's
// loop kernel (yamp_kernels.cpp) and the distortion module's loop of more than one pair
// (ydistortion.cpp) both take it from here, so that the two give the same bits by
// construction. Only those two SSE2 files include it: in a wide build its intrinsics would
// come out VEX-coded, and an inline function of one name with two encodings breaks the rule
// that the baseline runs on any x86-64 processor; the wide builds keep their own steps.
#include <emmintrin.h>

#include <cstdint>

namespace yamp::sse2 {

// u's segment is the highest whose edge it reaches (edges[k] opens segment k; edges[0] is
// unused): exactly one mask holds. A NaN reaches no edge and so takes segment 0's lanes,
// themselves a NaN worked out from it.
[[gnu::always_inline]] inline __m128d PickSegment(const __m128d (&edges)[8], __m128d u, const __m128d (&p)[8]) {
  __m128d reached[8];
  for (int32_t k = 1; k < 8; ++k) reached[k] = _mm_cmpge_pd(u, edges[k]);
  __m128d outer = _mm_or_pd(_mm_andnot_pd(reached[1], p[0]), _mm_and_pd(reached[7], p[7]));
  __m128d lower = _mm_and_pd(_mm_andnot_pd(reached[2], reached[1]), p[1]);
  lower = _mm_or_pd(lower, _mm_and_pd(_mm_andnot_pd(reached[3], reached[2]), p[2]));
  __m128d middle = _mm_and_pd(_mm_andnot_pd(reached[4], reached[3]), p[3]);
  middle = _mm_or_pd(middle, _mm_and_pd(_mm_andnot_pd(reached[5], reached[4]), p[4]));
  __m128d upper = _mm_and_pd(_mm_andnot_pd(reached[6], reached[5]), p[5]);
  upper = _mm_or_pd(upper, _mm_and_pd(_mm_andnot_pd(reached[7], reached[6]), p[6]));
  return _mm_or_pd(_mm_or_pd(outer, lower), _mm_or_pd(middle, upper));
}

// The curve of the reordered chain, c[j][k] being coefficient j of segment k: each cubic in
// Estrin's form, (c0 u + c1) u^2 + (c2 u + c3), four steps after u where Horner's form takes
// six. The outer segments are the lines c2 u + c3 (their c0 and c1 are zeros), which Horner's
// form gives for every finite u.
[[gnu::always_inline]] inline __m128d EstrinCurve(const __m128d (&c)[4][8], const __m128d (&edges)[8], __m128d u) {
  const __m128d u2 = _mm_mul_pd(u, u);
  __m128d p[8];
  p[0] = _mm_add_pd(_mm_mul_pd(c[2][0], u), c[3][0]);
  p[7] = _mm_add_pd(_mm_mul_pd(c[2][7], u), c[3][7]);
  for (int32_t k = 1; k < 7; ++k) {
    const __m128d high = _mm_add_pd(_mm_mul_pd(c[0][k], u), c[1][k]);
    const __m128d low = _mm_add_pd(_mm_mul_pd(c[2][k], u), c[3][k]);
    p[k] = _mm_add_pd(_mm_mul_pd(high, u2), low);
  }
  return PickSegment(edges, u, p);
}

}  // namespace yamp::sse2
