// AVX-512 builds of the single- and double-precision envelope segment kernels: the width-generic
// sources over 512-bit registers.
#include "dsp/kernels/ywide_avx512_intrinsics.h"
#include <math.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/yenvelope_kernels.h"
#include "dsp/kernels/ykernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/ywide_math_double.h"
#include "dsp/kernels/yenvelope_wide.h"
#include "dsp/kernels/yenvelope_double_wide.h"
}  // namespace ykernels::avx512
