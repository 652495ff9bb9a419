// AVX-512 builds of the FIR head, the square matrix product, the centred moving average and the
// float swap: the width-generic source over 512-bit registers.
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/yfir_wide.h"
}  // namespace ykernels::avx512
