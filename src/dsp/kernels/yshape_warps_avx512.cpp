// AVX-512 builds of the operators' inner routines: the width-generic source over 512-bit
// registers, with 256- and 128-bit groups of eight and four.
#include "dsp/kernels/yshape_warps.h"

#include "dsp/kernels/ywide_avx512_intrinsics.h"
#include <math.h>

#include <cstddef>
#include <cstdint>

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/ywide_avx512_reciprocal.h"
#include "dsp/kernels/yshape_warps_wide.h"
}  // namespace ykernels::avx512
