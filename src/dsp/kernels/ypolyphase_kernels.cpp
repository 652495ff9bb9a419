// The SSE2 builds of the polyphase spectrum products, and the choice of build.
#include <emmintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ypolyphase_kernels.h"

namespace ykernels::baseline {

#include "dsp/kernels/ypolyphase_wide.h"

namespace {

// One register holds two complex values as (re0, im0, re1, im1), so kPoints counts complex values
// and a register spans 2 x kPoints floats. Loads and stores are the unaligned forms, so the arrays
// need only a float's alignment.
struct Sse2 {
  using R = __m128;
  static constexpr int32_t kPoints = 2;
  static R Load(const float* p) { return _mm_loadu_ps(p); }
  static void Store(float* p, R v) { _mm_storeu_ps(p, v); }
  static R Add(R a, R b) { return _mm_add_ps(a, b); }
  static R Conjugate(R v) {
    // _mm_set_epi32 takes the highest lane first, so the sign bits land in lanes 1 and 3, the
    // imaginary parts.
    return _mm_xor_ps(v, _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0)));
  }
  // Swaps the two complex values but keeps each one's real part before its imaginary part.
  static R Reverse(R v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 0, 3, 2)); }
  // For a = 1 + 2i and G = 3 + 4i, real holds (3, 3) and imaginary (-4, 4): (3, 6) + (2, 1)(-4, 4)
  // = (-5, 10).
  static R Times(R a, const float* real, const float* imaginary) {
    const R swapped = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(_mm_mul_ps(a, _mm_loadu_ps(real)),
                      _mm_mul_ps(swapped, _mm_loadu_ps(imaginary)));
  }
  static R Plus(R acc, R a, const float* real, const float* imaginary) {
    return _mm_add_ps(Times(a, real, imaginary), acc);
  }
  static R Sub(R a, R b) { return _mm_sub_ps(a, b); }
  static R Scale(R v, float s) { return _mm_mul_ps(v, _mm_set1_ps(s)); }
  static R Swap(R v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
  static R NegateReal(R v) {
    return _mm_xor_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN)));
  }
  // (wr o.re - wi o.im, wr o.im + wi o.re), or with conj(w) (wr o.re + wi o.im, ...).
  static R TwiddleTimes(R w, R o) {
    const R re = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0));
    const R im = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1));
    // SSE2 has no alternating subtract and add, so the real lanes' signs are flipped before a
    // plain add.
    return _mm_add_ps(_mm_mul_ps(re, o), NegateReal(_mm_mul_ps(im, Swap(o))));
  }
  static R TwiddleConjugateTimes(R w, R o) {
    const R re = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0));
    const R im = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1));
    // With w = -i and o = 3 + 4i the second product is (-4, -3), which Conjugate turns into (-4,
    // 3), that is i times o.
    return _mm_add_ps(_mm_mul_ps(re, o), Conjugate(_mm_mul_ps(im, Swap(o))));
  }
};

}  // namespace

void MultiplyUnfolded(float* z, const float* packed, const float* real, const float* imaginary,
                      int32_t size) {
  MultiplyUnfoldedOver<Sse2>(z, packed, real, imaginary, size);
}

void AccumulatePair(float* sum, const float* u, const float* spread, int32_t size,
                    bool accumulate) {
  AccumulatePairOver<Sse2>(sum, u, spread, size, accumulate);
}

void SplitHalves(float* out, const float* z, const float* twiddles, int32_t half) {
  SplitHalvesOver<Sse2>(out, z, twiddles, half);
}

void MergeHalves(float* z, const float* x, const float* twiddles, int32_t half, float scale) {
  MergeHalvesOver<Sse2>(z, x, twiddles, half, scale);
}

}  // namespace ykernels::baseline

// All four pointers come from one build, so a table never mixes fused and unfused rounding. The
// level is read on each call, and a table already returned keeps its build.
ykernels::PolyphaseKernels ykernels::SelectPolyphaseKernels() {
  if (testing::BindingLevel() >= 8) {
    return {&avx2::MultiplyUnfolded, &avx2::AccumulatePair, &avx2::SplitHalves, &avx2::MergeHalves};
  }
  return {&baseline::MultiplyUnfolded, &baseline::AccumulatePair, &baseline::SplitHalves,
          &baseline::MergeHalves};
}
