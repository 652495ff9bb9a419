// The width-generic block forms of the vector approximations (yvector_math.h), included inside
// a wide build's namespace after its policies and the approximations.
#pragma once

namespace {

// Whole vectors, then the rest padded with ones into one more vector.
template <typename L, typename T, typename Approximation>
void Block(T* out, const T* in, int32_t n, Approximation approximation) {
  int32_t i = 0;
  for (; i + L::kLanes <= n; i += L::kLanes) L::Store(out + i, approximation(L::Load(in + i)));
  if (i >= n) return;
  alignas(64) T lanes[L::kLanes];
  for (int32_t j = 0; j < L::kLanes; ++j) lanes[j] = i + j < n ? in[i + j] : T(1);
  L::Store(lanes, approximation(L::Load(lanes)));
  for (int32_t j = 0; i + j < n; ++j) out[i + j] = lanes[j];
}

}  // namespace

void VectorLogFloatBlock(float* out, const float* in, int32_t n) {
  Block<FloatLanes>(out, in, n, [](FloatLanes::V v) { return VectorLog<FloatLanes>(v); });
}

void VectorExpFloatBlock(float* out, const float* in, int32_t n) {
  Block<FloatLanes>(out, in, n, [](FloatLanes::V v) { return VectorExp<FloatLanes>(v); });
}

void VectorSinFloatBlock(float* out, const float* in, int32_t n) {
  Block<FloatLanes>(out, in, n, [](FloatLanes::V v) { return VectorSin<FloatLanes>(v); });
}

void VectorLogDoubleBlock(double* out, const double* in, int32_t n) {
  Block<DoubleLanes>(out, in, n, [](DoubleLanes::V v) { return VectorLogDouble<DoubleLanes>(v); });
}

void VectorExpDoubleBlock(double* out, const double* in, int32_t n) {
  Block<DoubleLanes>(out, in, n, [](DoubleLanes::V v) { return VectorExpDouble<DoubleLanes>(v); });
}

void VectorSinDoubleBlock(double* out, const double* in, int32_t n) {
  Block<DoubleLanes>(out, in, n, [](DoubleLanes::V v) { return VectorSinDouble<DoubleLanes>(v); });
}
