#pragma once
// Block forms of the wide builds' double-precision vector approximations of ln, e^x and sin
// (ywide_math_double.h), for tests and benchmarks: every element, the last partial vector
// included, runs through the vector lanes.
#include <cstdint>

namespace ykernels::avx2 {

void VectorLogDoubleBlock(double* out, const double* in, int32_t n);
void VectorExpDoubleBlock(double* out, const double* in, int32_t n);
void VectorSinDoubleBlock(double* out, const double* in, int32_t n);

}  // namespace ykernels::avx2
