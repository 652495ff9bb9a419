#pragma once
// The frequency-domain multiply-accumulate of a partitioned convolution's stage run, in an
// SSE2 and an AVX2 build, and the choice between them for this processor.
//
//   acc = scale x (sum over j < count of spectra[(first + j) mod count] x partitions[j])
//
// over n values of the packed spectrum layout (DC and Nyquist real, then re/im pairs), n a
// multiple of 32; the partitions lie one after the other, n values each; every array is
// 16-byte aligned (32-byte for the AVX2 build's speed, not its correctness). acc must not be
// one of the inputs. Each stretch of bins is summed over every partition in registers and
// stored once, and the complex products are split: one sum collects (ar br, ai bi), the
// other (ar bi, ai br), combined only at the end, so a term costs a single shuffle. The
// builds agree up to rounding (the AVX2 build fuses multiply-adds).
#include <cstdint>

namespace ykernels {

using AccumulatePartitionProductsFn = void(float* acc, float* const* spectra, int32_t first,
                                  int32_t count, const float* partitions, int32_t n,
                                  float scale);

namespace baseline {
AccumulatePartitionProductsFn AccumulatePartitionProducts;
}
namespace avx2 {
AccumulatePartitionProductsFn AccumulatePartitionProducts;
}

// Not a slot of the kernel table, but chosen the way its binders choose: the AVX2 build at a
// binding level of 8 or more (AVX2 and FMA), else the baseline build.
AccumulatePartitionProductsFn* SelectAccumulatePartitionProducts();

}  // namespace ykernels
