// The AVX2 builds of the polyphase spectrum products: the SSE2 builds' scheme over 256-bit
// registers, four complex values each, with fused multiply-adds.
#include <immintrin.h>

#include <cstdint>

#include "dsp/kernels/ypolyphase_kernels.h"

namespace ykernels::avx2 {

#include "dsp/kernels/ypolyphase_wide.h"

namespace {

// Even float lanes hold real parts and odd lanes imaginary parts; the masks, swaps and alternating
// fused operations all depend on that order.
struct Avx2 {
  using R = __m256;
  static constexpr int32_t kPoints = 4;
  static R Load(const float* p) { return _mm256_loadu_ps(p); }
  static void Store(float* p, R v) { _mm256_storeu_ps(p, v); }
  static R Add(R a, R b) { return _mm256_add_ps(a, b); }
  static R Conjugate(R v) {
    // _mm256_set_epi32 takes the highest lane first, so the sign bits land on the odd, imaginary
    // lanes.
    return _mm256_xor_ps(v, _mm256_castsi256_ps(_mm256_set_epi32(INT32_MIN, 0, INT32_MIN, 0,
                                                                 INT32_MIN, 0, INT32_MIN, 0)));
  }
  // The four pairs as 64-bit lanes, in the opposite order.
  static R Reverse(R v) {
    // This permute crosses the 128-bit halves, which _mm256_permute_ps cannot do.
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), _MM_SHUFFLE(0, 1, 2, 3)));
  }
  // The imaginary table carries its own signs: a product by c + id needs real = {c, c} and
  // imaginary = {-d, d}.
  static R Times(R a, const float* real, const float* imaginary) {
    const R swapped = _mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm256_fmadd_ps(a, _mm256_loadu_ps(real),
                           _mm256_mul_ps(swapped, _mm256_loadu_ps(imaginary)));
  }
  static R Plus(R acc, R a, const float* real, const float* imaginary) {
    const R swapped = _mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm256_fmadd_ps(a, _mm256_loadu_ps(real),
                           _mm256_fmadd_ps(swapped, _mm256_loadu_ps(imaginary), acc));
  }
  static R Sub(R a, R b) { return _mm256_sub_ps(a, b); }
  static R Scale(R v, float s) { return _mm256_mul_ps(v, _mm256_set1_ps(s)); }
  static R Swap(R v) { return _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1)); }
  // Applied after Swap this multiplies by i: (re, im) becomes (-im, re).
  static R NegateReal(R v) {
    return _mm256_xor_ps(v, _mm256_castsi256_ps(_mm256_set_epi32(0, INT32_MIN, 0, INT32_MIN, 0,
                                                                 INT32_MIN, 0, INT32_MIN)));
  }
  // fmaddsub subtracts in the real lanes and adds in the imaginary ones, fmsubadd the other
  // way round.
  static R TwiddleTimes(R w, R o) {
    // With w = i and o = 2 + 3i, the real lane gives 0 - 3 and the imaginary lane 0 + 2.
    return _mm256_fmaddsub_ps(_mm256_moveldup_ps(w), o,
                              _mm256_mul_ps(_mm256_movehdup_ps(w), Swap(o)));
  }
  static R TwiddleConjugateTimes(R w, R o) {
    return _mm256_fmsubadd_ps(_mm256_moveldup_ps(w), o,
                              _mm256_mul_ps(_mm256_movehdup_ps(w), Swap(o)));
  }
};

}  // namespace

// z must not alias packed, since z[1] is written before packed[1], the real middle bin, is read.
// At size 16 the vectors cover bins 1-4 and 12-15, single steps the rest.
void MultiplyUnfolded(float* z, const float* packed, const float* real, const float* imaginary,
                      int32_t size) {
  MultiplyUnfoldedOver<Avx2>(z, packed, real, imaginary, size);
}

// spread holds four tables of size + 2 floats each. Without accumulate, sum is not read.
void AccumulatePair(float* sum, const float* u, const float* spread, int32_t size,
                    bool accumulate) {
  AccumulatePairOver<Avx2>(sum, u, spread, size, accumulate);
}

void SplitHalves(float* out, const float* z, const float* twiddles, int32_t half) {
  SplitHalvesOver<Avx2>(out, z, twiddles, half);
}

// With unit-modulus twiddles, a scale of 0.5 undoes SplitHalves. z must not be x.
void MergeHalves(float* z, const float* x, const float* twiddles, int32_t half, float scale) {
  MergeHalvesOver<Avx2>(z, x, twiddles, half, scale);
}

}  // namespace ykernels::avx2
