// AVX2 builds of the wavetable reads, the phase ramp and the wavetable oscillators: the
// width-generic source over 256-bit registers.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ywavetable_kernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ywavetable_wide.h"
}  // namespace ykernels::avx2
