#pragma once
// The plain block operations that the DSP blocks run between their kernel calls: copy,
// multiply by a constant and the absolute values of the rectifiers. Arrays follow the
// kernels' rules (any alignment; an output may be its input, never partly overlap it).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/kernels/ykernels.h"

// int(x) truncated and saturated at the int32 range, NaN as 0.
inline int32_t SaturatedInt(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(x);
}

// Copies n values unless the two blocks are the same.
inline void CopyFloats(float* to, const float* from, int32_t n) {
  if (to != from && n > 0) std::memcpy(to, from, static_cast<size_t>(n) * sizeof(float));
}

// out = x g, through the kernel table's widest build: a plain loop stays scalar, because the
// compiler cannot rule out a partial overlap of the two blocks. Adding -0 leaves every
// product as it is (signed zeros and NaN included), so this is exactly x g.
inline void ScaleFloats(float* out, const float* x, int32_t n, float g) {
  if (n > 0) YVectorKernels::ScaleOffset(out, x, n, g, -0.0f);
}

// out = |x|.
inline void AbsFloats(float* out, const float* x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = std::fabs(x[i]);
}

// y += |x|.
inline void AddAbsFloats(float* y, const float* x, int32_t n) {
  for (int32_t i = 0; i < n; ++i) y[i] += std::fabs(x[i]);
}
