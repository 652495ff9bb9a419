// The block forms of the AVX-512 vector approximations, single and double precision.
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/yvector_math.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/ywide_math_double.h"
#include "dsp/kernels/yvector_math_wide.h"
}  // namespace ykernels::avx512
