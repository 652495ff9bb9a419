#pragma once
// Block forms of the wide builds' vector approximations of ln, e^x and sin in single and
// double precision (ywide_math.h, ywide_math_double.h), for tests and benchmarks: every element, the last partial vector included, runs through
// the vector lanes, so a block shows the approximation and never the runtime's function.
#include <cstdint>

namespace ykernels::avx2 {
#include "dsp/kernels/yvector_math_declarations.h"
}  // namespace ykernels::avx2

namespace ykernels::avx512 {
#include "dsp/kernels/yvector_math_declarations.h"
}  // namespace ykernels::avx512
