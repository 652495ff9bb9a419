// AVX2 builds of the stereo pan, pan-law and width kernels: the width-generic source over
// 256-bit registers.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ystereo_wide.h"
}  // namespace ykernels::avx2
