// The AVX2 build of the stage multiply-accumulate: the SSE2 build's scheme over 256-bit
// registers, with fused multiply-adds.
#include <immintrin.h>

#include <cstdint>

#include "dsp/kernels/ypartition_kernels.h"

namespace ykernels::avx2 {

namespace {

inline void Term(const float* a, const float* b, __m256& same, __m256& cross) {
  const __m256 x = _mm256_loadu_ps(a);
  const __m256 y = _mm256_loadu_ps(b);
  same = _mm256_fmadd_ps(x, y, same);
  cross = _mm256_fmadd_ps(x, _mm256_permute_ps(y, _MM_SHUFFLE(2, 3, 0, 1)), cross);
}

// Per 128-bit lane: (re0 re1 im0 im1) = (s0 s2 c0 c2) -+ (s1 s3 c1 c3), then back into pairs.
inline void Store(float* out, __m256 same, __m256 cross, __m256 gain) {
  const __m256 negateLow =
      _mm256_castsi256_ps(_mm256_set_epi32(0, 0, INT32_MIN, INT32_MIN, 0, 0, INT32_MIN, INT32_MIN));
  const __m256 even = _mm256_shuffle_ps(same, cross, _MM_SHUFFLE(2, 0, 2, 0));
  const __m256 odd = _mm256_shuffle_ps(same, cross, _MM_SHUFFLE(3, 1, 3, 1));
  const __m256 sum = _mm256_add_ps(even, _mm256_xor_ps(odd, negateLow));
  _mm256_storeu_ps(out, _mm256_mul_ps(_mm256_permute_ps(sum, _MM_SHUFFLE(3, 1, 2, 0)), gain));
}

}  // namespace

void AccumulatePartitionProducts(float* acc, float* const* spectra, int32_t first, int32_t count,
                              const float* partitions, int32_t n, float scale) {
  const __m256 gain = _mm256_set1_ps(scale);
  for (int32_t k = 0; k < n; k += 32) {
    __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
    __m256 c0 = s0, c1 = s0, c2 = s0, c3 = s0;
    int32_t index = first;
    const float* b = partitions + k;
    for (int32_t j = 0; j < count; ++j) {
      const float* a = spectra[index] + k;
      Term(a, b, s0, c0);
      Term(a + 8, b + 8, s1, c1);
      Term(a + 16, b + 16, s2, c2);
      Term(a + 24, b + 24, s3, c3);
      if (++index == count) index = 0;
      b += n;
    }
    Store(acc + k, s0, c0, gain);
    Store(acc + k + 8, s1, c1, gain);
    Store(acc + k + 16, s2, c2, gain);
    Store(acc + k + 24, s3, c3, gain);
    if (k == 0) {
      alignas(32) float real[8];
      _mm256_store_ps(real, _mm256_mul_ps(s0, gain));
      acc[0] = real[0];
      acc[1] = real[1];
    }
  }
}

}  // namespace ykernels::avx2
