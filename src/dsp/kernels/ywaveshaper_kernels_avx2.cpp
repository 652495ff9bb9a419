// AVX2 builds of the waveshaper block kernels and their selection: the width-generic source
// over 256-bit registers, with 128-bit steps for the last four samples of a block.
#include <immintrin.h>
#include <math.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/ywaveshaper.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/ywide_avx2_reciprocal.h"
#include "dsp/kernels/ywaveshaper_wide.h"
}  // namespace ykernels::avx2
