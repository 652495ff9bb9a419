// AVX2 builds of the mixing, mid/side and modulation-combine kernels: the width-generic
// source over 256-bit registers.
#include <immintrin.h>

#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ymixing_wide.h"
}  // namespace ykernels::avx2
