// AVX-512 builds of the wavetable reads, the phase ramp and the wavetable oscillators: the
// width-generic source over 512-bit registers.
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ywavetable_kernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/ywavetable_wide.h"
}  // namespace ykernels::avx512
