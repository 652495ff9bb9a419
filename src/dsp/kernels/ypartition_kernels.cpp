// The SSE2 build of the stage multiply-accumulate, and the choice of build.
#include <emmintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ypartition_kernels.h"

namespace ykernels::baseline {

namespace {

inline void Term(const float* a, const float* b, __m128& same, __m128& cross) {
  const __m128 x = _mm_load_ps(a);
  const __m128 y = _mm_load_ps(b);
  same = _mm_add_ps(same, _mm_mul_ps(x, y));
  cross = _mm_add_ps(cross, _mm_mul_ps(x, _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 3, 0, 1))));
}

// (re0 re1 im0 im1) = (s0 s2 c0 c2) -+ (s1 s3 c1 c3), then back into pairs.
inline void Store(float* out, __m128 same, __m128 cross, __m128 gain) {
  const __m128 negateLow = _mm_castsi128_ps(_mm_set_epi32(0, 0, INT32_MIN, INT32_MIN));
  const __m128 even = _mm_shuffle_ps(same, cross, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 odd = _mm_shuffle_ps(same, cross, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 sum = _mm_add_ps(even, _mm_xor_ps(odd, negateLow));
  _mm_store_ps(out, _mm_mul_ps(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 1, 2, 0)), gain));
}

}  // namespace

void AccumulatePartitionProducts(float* acc, float* const* spectra, int32_t first,
                                  int32_t count, const float* partitions, int32_t n,
                                  float scale) {
  const __m128 gain = _mm_set1_ps(scale);
  for (int32_t k = 0; k < n; k += 16) {
    // Named sums rather than an array, so that they stay in registers.
    __m128 s0 = _mm_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
    __m128 c0 = s0, c1 = s0, c2 = s0, c3 = s0;
    int32_t index = first;
    const float* b = partitions + k;
    for (int32_t j = 0; j < count; ++j) {
      const float* a = spectra[index] + k;
      Term(a, b, s0, c0);
      Term(a + 4, b + 4, s1, c1);
      Term(a + 8, b + 8, s2, c2);
      Term(a + 12, b + 12, s3, c3);
      if (++index == count) index = 0;
      b += n;
    }
    Store(acc + k, s0, c0, gain);
    Store(acc + k + 4, s1, c1, gain);
    Store(acc + k + 8, s2, c2, gain);
    Store(acc + k + 12, s3, c3, gain);
    if (k == 0) {
      // DC and Nyquist, the real pair in front, are exactly the first sum's two lanes.
      alignas(16) float real[4];
      _mm_store_ps(real, _mm_mul_ps(s0, gain));
      acc[0] = real[0];
      acc[1] = real[1];
    }
  }
}

}  // namespace ykernels::baseline

ykernels::AccumulatePartitionProductsFn* ykernels::SelectAccumulatePartitionProducts() {
  return testing::BindingLevel() >= 8 ? &avx2::AccumulatePartitionProducts
                                      : &baseline::AccumulatePartitionProducts;
}
