// AVX2 builds of the operators' inner routines: the width-generic source over 256-bit
// registers, with 128-bit groups of four.
#include "dsp/kernels/yshape_warps.h"

#include <immintrin.h>
#include <math.h>

#include <cstddef>
#include <cstdint>

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/ywide_avx2_reciprocal.h"
#include "dsp/kernels/yshape_warps_wide.h"
}  // namespace ykernels::avx2
