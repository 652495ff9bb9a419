// The AVX2 build of the stage multiply-accumulate: the SSE2 build's scheme over 256-bit
// registers, with fused multiply-adds.
#include <immintrin.h>

#include <cstdint>

#include "dsp/kernels/ypartition_kernels.h"

namespace ykernels::avx2 {

#include "dsp/kernels/ypartition_wide.h"

namespace {

struct Avx2 {
  using R = __m256;
  static constexpr int32_t kFloats = 8;
  static R Zero() { return _mm256_setzero_ps(); }
  static R Set(float v) { return _mm256_set1_ps(v); }
  static void StoreRaw(float* out, R v) { _mm256_store_ps(out, v); }
  static void Term(const float* a, const float* b, R& same, R& cross) {
    const R x = _mm256_loadu_ps(a);
    const R y = _mm256_loadu_ps(b);
    same = _mm256_fmadd_ps(x, y, same);
    cross = _mm256_fmadd_ps(x, _mm256_permute_ps(y, _MM_SHUFFLE(2, 3, 0, 1)), cross);
  }
  // Per 128-bit lane: (re0 re1 im0 im1) = (s0 s2 c0 c2) -+ (s1 s3 c1 c3), then into pairs.
  static void Store(float* out, R same, R cross, R gain) {
    const R negateLow = _mm256_castsi256_ps(
        _mm256_set_epi32(0, 0, INT32_MIN, INT32_MIN, 0, 0, INT32_MIN, INT32_MIN));
    const R even = _mm256_shuffle_ps(same, cross, _MM_SHUFFLE(2, 0, 2, 0));
    const R odd = _mm256_shuffle_ps(same, cross, _MM_SHUFFLE(3, 1, 3, 1));
    const R sum = _mm256_add_ps(even, _mm256_xor_ps(odd, negateLow));
    _mm256_storeu_ps(out, _mm256_mul_ps(_mm256_permute_ps(sum, _MM_SHUFFLE(3, 1, 2, 0)), gain));
  }
};

}  // namespace

void AccumulatePartitionProducts(float* acc, float* const* spectra, int32_t first,
                                 int32_t count, const float* partitions, int32_t n,
                                 float scale) {
  AccumulateOver<Avx2>(acc, spectra, first, count, partitions, n, scale);
}

}  // namespace ykernels::avx2
