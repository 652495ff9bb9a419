// AVX-512 builds of the cubic resampler and the spectral tilt: the width-generic source over
// 512-bit registers.
#include "dsp/kernels/ywide_avx512_intrinsics.h"
#include <math.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/yresample_kernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/yresample_wide.h"
}  // namespace ykernels::avx512
