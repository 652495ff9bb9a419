// AVX-512 builds of the mixing, mid/side and modulation-combine kernels: the width-generic
// source over 512-bit registers.
#include "dsp/kernels/ywide_avx512_intrinsics.h"

#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx512 {
#include "dsp/kernels/ywide_avx512_vector.h"
#include "dsp/kernels/ymixing_wide.h"
}  // namespace ykernels::avx512
