// AVX2 builds of the cubic resampler and the spectral tilt: the width-generic source over
// 256-bit registers.
#include <immintrin.h>
#include <math.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/yresample_kernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/yresample_wide.h"
}  // namespace ykernels::avx2
