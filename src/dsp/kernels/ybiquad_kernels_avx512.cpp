// AVX-512 builds of the biquad and IIR filter family: the same four-double source as the AVX2
// builds (ywide_avx2_filter.h), whose recurrences gain nothing from wider registers; only a
// stereo pair's short cascades take both channels' groups in one register
// (ywide_avx512_filter.h), where the four-lane groups were held by the number of their steps.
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
#include "dsp/kernels/ywide_avx512_filter.h"
#include "dsp/kernels/ybiquad_wide.h"
}  // namespace ykernels::avx512
