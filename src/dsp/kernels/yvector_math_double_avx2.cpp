// The block forms of the AVX2 double-precision vector approximations.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/yvector_math_double.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ywide_math_double.h"

namespace {

// Whole vectors, then the rest padded with ones into one more vector.
template <typename Approximation>
void Block(double* out, const double* in, int32_t n, Approximation approximation) {
  using L = DoubleLanes;
  int32_t i = 0;
  // Each vector is loaded before its result is stored, so out may be the same array as in.
  for (; i + L::kLanes <= n; i += L::kLanes) L::Store(out + i, approximation(L::Load(in + i)));
  // Also ends the call for n of zero or less, with nothing written.
  if (i >= n) return;
  alignas(32) double lanes[L::kLanes];
  // With four lanes and n = 10, i is 8 here and the lanes hold in[8], in[9], 1, 1; in is not read
  // past n, and 1 is a valid argument for ln, unlike 0.
  for (int32_t j = 0; j < L::kLanes; ++j) lanes[j] = i + j < n ? in[i + j] : 1.0;
  L::Store(lanes, approximation(L::Load(lanes)));
  // The padding's results are dropped, so out is not written past n.
  for (int32_t j = 0; i + j < n; ++j) out[i + j] = lanes[j];
}

}  // namespace

void VectorLogDoubleBlock(double* out, const double* in, int32_t n) {
  Block(out, in, n, [](DoubleLanes::V v) { return VectorLogDouble<DoubleLanes>(v); });
}

void VectorExpDoubleBlock(double* out, const double* in, int32_t n) {
  Block(out, in, n, [](DoubleLanes::V v) { return VectorExpDouble<DoubleLanes>(v); });
}

void VectorSinDoubleBlock(double* out, const double* in, int32_t n) {
  Block(out, in, n, [](DoubleLanes::V v) { return VectorSinDouble<DoubleLanes>(v); });
}

}  // namespace ykernels::avx2
