// AVX-512 builds of the element-wise kernels: the width-generic source over 512-bit registers.
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/kernels/yelementwise_kernels.h"
#include "dsp/kernels/ykernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/yelementwise_wide.h"
}  // namespace ykernels::avx512
