// The SSE2 build of the stage multiply-accumulate, and the choice of build.
#include <emmintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ypartition_kernels.h"

namespace ykernels::baseline {

#include "dsp/kernels/ypartition_wide.h"

namespace {

// The register policy that AccumulateOver is instantiated with here: at four floats a register,
// each pass of its outer loop takes 16 values in four pairs of sums. Term adds one partition's
// products for each spectrum, and Store runs once per register after the last. Loads and stores
// are the aligned forms, which fault on an address that is not a multiple of 16.
struct Sse2 {
  using R = __m128;
  static constexpr int32_t kFloats = 4;
  static R Zero() { return _mm_setzero_ps(); }
  static R Set(float v) { return _mm_set1_ps(v); }
  static void StoreRaw(float* out, R v) { _mm_store_ps(out, v); }
  static void Term(const float* a, const float* b, R& same, R& cross) {
    const R x = _mm_load_ps(a);
    const R y = _mm_load_ps(b);
    same = _mm_add_ps(same, _mm_mul_ps(x, y));
    // The shuffle swaps each pair of y, (br bi) to (bi br), so cross gathers ar bi and ai br.
    cross = _mm_add_ps(cross, _mm_mul_ps(x, _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 3, 0, 1))));
  }
  // (re0 re1 im0 im1) = (s0 s2 c0 c2) -+ (s1 s3 c1 c3), then back into pairs.
  static void Store(float* out, R same, R cross, R gain) {
    // The set lists the highest lane first, so the sign bits fall on the two real lanes: 1+2i
    // times 3+4i has same (3, 8) and cross (4, 6), giving 3 - 8 = -5 and 4 + 6 = 10.
    const R negateLow = _mm_castsi128_ps(_mm_set_epi32(0, 0, INT32_MIN, INT32_MIN));
    const R even = _mm_shuffle_ps(same, cross, _MM_SHUFFLE(2, 0, 2, 0));
    const R odd = _mm_shuffle_ps(same, cross, _MM_SHUFFLE(3, 1, 3, 1));
    const R sum = _mm_add_ps(even, _mm_xor_ps(odd, negateLow));
    _mm_store_ps(out, _mm_mul_ps(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 1, 2, 0)), gain));
  }
};

}  // namespace

void AccumulatePartitionProducts(float* acc, float* const* spectra, int32_t first,
                                 int32_t count, const float* partitions, int32_t n,
                                 float scale) {
  AccumulateOver<Sse2>(acc, spectra, first, count, partitions, n, scale);
}

}  // namespace ykernels::baseline

ykernels::AccumulatePartitionProductsFn* ykernels::SelectAccumulatePartitionProducts() {
  return testing::BindingLevel() >= 8 ? &avx2::AccumulatePartitionProducts
                                      : &baseline::AccumulatePartitionProducts;
}
