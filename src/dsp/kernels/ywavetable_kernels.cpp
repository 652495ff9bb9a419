// Baseline (SSE2) builds of the wavetable family.
#include "dsp/kernels/ywavetable_kernels.h"

#include <emmintrin.h>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {
namespace {

// The fraction of a 32.32 position as a float: the unsigned low word times 2^-32, exact in
// double and rounded to float once.
inline float PositionFraction(int64_t position) {
  return static_cast<float>(static_cast<double>(static_cast<uint32_t>(position)) *
                            2.3283064365386963e-10);
}

inline int32_t PositionIndex(int64_t position) { return static_cast<int32_t>(position >> 32); }

// Catmull-Rom between b (f = 0) and c (f = 1), neighbours a and d. The four-lane form below
// keeps exactly this order of operations, so a sample gives the same value in either path.
inline float CatmullRom(float a, float b, float c, float d, float f) {
  return ((0.5f * f * (3.0f * (b - c) - a + d) + (a + 2.0f * c - 0.5f * (5.0f * b + d))) * f +
          0.5f * (c - a)) *
             f +
         b;
}

inline __m128 CatmullRom4(__m128 a, __m128 b, __m128 c, __m128 d, __m128 f) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 two = _mm_set1_ps(2.0f);
  const __m128 three = _mm_set1_ps(3.0f);
  const __m128 five = _mm_set1_ps(5.0f);
  const __m128 cubic = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(three, _mm_sub_ps(b, c)), a), d);
  const __m128 quadratic =
      _mm_sub_ps(_mm_add_ps(a, _mm_mul_ps(two, c)), _mm_mul_ps(half, _mm_add_ps(_mm_mul_ps(five, b), d)));
  __m128 y = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(half, f), cubic), quadratic);
  y = _mm_add_ps(_mm_mul_ps(y, f), _mm_mul_ps(half, _mm_sub_ps(c, a)));
  return _mm_add_ps(_mm_mul_ps(y, f), b);
}

}  // namespace

void ReadCubicAtPositions(const YCubicReadContext* context, float* out, const int64_t* positions,
                          int32_t count) {
  if (count <= 0) return;
  const float* const base = context->base;
  const bool shortcut = context->allowRunShortcut != 0;
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const int64_t* const p = positions + k;
    const int32_t m = PositionIndex(p[0]);
    __m128 a;
    __m128 b;
    __m128 c;
    __m128 d;
    if (shortcut && int64_t{PositionIndex(p[3])} == int64_t{m} + 3) {
      // Four consecutive indices: the points of sample j are base[m + j] .. base[m + j + 3].
      const float* const run = base + m;
      a = _mm_loadu_ps(run);
      b = _mm_loadu_ps(run + 1);
      c = _mm_loadu_ps(run + 2);
      d = _mm_loadu_ps(run + 3);
    } else {
      const float* const s0 = base + PositionIndex(p[0]);
      const float* const s1 = base + PositionIndex(p[1]);
      const float* const s2 = base + PositionIndex(p[2]);
      const float* const s3 = base + PositionIndex(p[3]);
      a = _mm_setr_ps(s0[0], s1[0], s2[0], s3[0]);
      b = _mm_setr_ps(s0[1], s1[1], s2[1], s3[1]);
      c = _mm_setr_ps(s0[2], s1[2], s2[2], s3[2]);
      d = _mm_setr_ps(s0[3], s1[3], s2[3], s3[3]);
    }
    const __m128 f = _mm_setr_ps(PositionFraction(p[0]), PositionFraction(p[1]),
                                 PositionFraction(p[2]), PositionFraction(p[3]));
    _mm_storeu_ps(out + k, CatmullRom4(a, b, c, d, f));
  }
  for (; k < count; ++k) {
    const float* const s = base + PositionIndex(positions[k]);
    out[k] = CatmullRom(s[0], s[1], s[2], s[3], PositionFraction(positions[k]));
  }
}

}  // namespace ykernels::baseline
