// AVX2 builds of the FIR head, the square matrix product, the centred moving average and the
// float swap: the width-generic source over 256-bit registers.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/yfir_wide.h"
}  // namespace ykernels::avx2
