// The AVX2 builds of the block logarithm and exponentials, the output clipping and the peak
// magnitude.
#include <immintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/yblockmath_wide.h"
}  // namespace ykernels::avx2
