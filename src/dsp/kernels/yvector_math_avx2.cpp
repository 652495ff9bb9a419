// The block forms of the AVX2 vector approximations.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "dsp/kernels/yvector_math.h"

namespace ykernels::avx2 {
#include "dsp/kernels/ywide_avx2_vector.h"
#include "dsp/kernels/ywide_math.h"

namespace {

// Whole vectors, then the rest padded with ones into one more vector.
template <typename Approximation>
void Block(float* out, const float* in, int32_t n, Approximation approximation) {
  using F = FloatLanes;
  int32_t i = 0;
  for (; i + F::kLanes <= n; i += F::kLanes) F::Store(out + i, approximation(F::Load(in + i)));
  if (i >= n) return;
  alignas(32) float lanes[F::kLanes];
  for (int32_t j = 0; j < F::kLanes; ++j) lanes[j] = i + j < n ? in[i + j] : 1.0f;
  F::Store(lanes, approximation(F::Load(lanes)));
  for (int32_t j = 0; i + j < n; ++j) out[i + j] = lanes[j];
}

}  // namespace

void VectorLogFloatBlock(float* out, const float* in, int32_t n) {
  Block(out, in, n, [](FloatLanes::V v) { return VectorLog<FloatLanes>(v); });
}

void VectorExpFloatBlock(float* out, const float* in, int32_t n) {
  Block(out, in, n, [](FloatLanes::V v) { return VectorExp<FloatLanes>(v); });
}

void VectorSinFloatBlock(float* out, const float* in, int32_t n) {
  Block(out, in, n, [](FloatLanes::V v) { return VectorSin<FloatLanes>(v); });
}

}  // namespace ykernels::avx2
