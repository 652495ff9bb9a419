// AVX-512 builds of the signal generator's shape transforms: the width-generic source over
// 512-bit registers.
#include "dsp/kernels/ywide_avx512_intrinsics.h"
#include <math.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/ywide_math.h"
#include "dsp/kernels/yshape_wide.h"
}  // namespace ykernels::avx512
