// The block forms of the AVX2 vector approximations, single and double precision.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/yvector_math.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/ywide_math_double.h"
#include "dsp/kernels/yvector_math_wide.h"
}  // namespace ykernels::avx2
