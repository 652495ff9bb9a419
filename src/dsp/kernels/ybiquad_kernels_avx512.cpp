// AVX-512 builds of the biquad and IIR filter family: the same four-double source as the AVX2
// builds (ywide_avx2_filter.h), whose recurrences gain nothing from wider registers.
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/kernels/ybiquad_kernels.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/ybiquad.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/ywide_avx2_filter.h"
#include "dsp/kernels/ybiquad_wide.h"
}  // namespace ykernels::avx512
