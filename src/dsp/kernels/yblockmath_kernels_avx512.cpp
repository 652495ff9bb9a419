// The AVX-512 builds of the block logarithm and exponentials, the output clipping and the peak
// magnitude.
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/yframetails.h"
#include "dsp/kernels/yblockmath_wide.h"
}  // namespace ykernels::avx512
