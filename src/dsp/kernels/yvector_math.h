#pragma once
// Block forms of the wide builds' vector approximations of ln, e^x and sin in single and
// double precision (ywide_math.h, ywide_math_double.h), for tests and benchmarks: every element, the last partial vector included, runs through
// the vector lanes, so a block shows the approximation and never the runtime's function.
#include <cstdint>

namespace ykernels::avx2 {

void VectorLogFloatBlock(float* out, const float* in, int32_t n);
void VectorExpFloatBlock(float* out, const float* in, int32_t n);
void VectorSinFloatBlock(float* out, const float* in, int32_t n);
void VectorLogDoubleBlock(double* out, const double* in, int32_t n);
void VectorExpDoubleBlock(double* out, const double* in, int32_t n);
void VectorSinDoubleBlock(double* out, const double* in, int32_t n);

}  // namespace ykernels::avx2
