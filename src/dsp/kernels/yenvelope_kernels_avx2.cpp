// AVX2 builds of the single- and double-precision envelope segment kernels: the width-generic
// sources over 256-bit registers.
#include <immintrin.h>
#include <math.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/yenvelope_kernels.h"
#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/ywide_math_double.h"
#include "dsp/kernels/yenvelope_wide.h"
#include "dsp/kernels/yenvelope_double_wide.h"
}  // namespace ykernels::avx2
