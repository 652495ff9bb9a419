// AVX-512 builds of the waveshaper block kernels and their selection: the width-generic source
// over 512-bit registers, with 256-bit steps for the last eight samples of a block.
#include "dsp/kernels/ywide_avx512_intrinsics.h"
#include <math.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/ywaveshaper.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/ywide_avx512_reciprocal.h"
#include "dsp/kernels/ywaveshaper_wide.h"
}  // namespace ykernels::avx512
