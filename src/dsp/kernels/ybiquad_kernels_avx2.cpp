// AVX2 builds of the biquad and IIR filter family: the width-generic source over four doubles
// per 256-bit register.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/kernels/ybiquad_kernels.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/ybiquad.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ywide_avx2_filter.h"
#include "dsp/kernels/ybiquad_wide.h"
}  // namespace ykernels::avx2
