#pragma once
// The plain block operations that the DSP blocks run between their kernel calls: copy,
// multiply by a constant and the absolute values of the rectifiers. Arrays follow the
// kernels' rules (any alignment; an output may be its input, never partly overlap it).
#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/yintlimits.h"
#include "dsp/kernels/ykernels.h"

// int(x) truncated and saturated at the int32 range, NaN as 0.
inline int32_t SaturatedInt(double x) {
  if (!(x == x)) return 0;
  if (x >= double{kInt32Max}) return kInt32Max;
  if (x <= double{kInt32Min}) return kInt32Min;
  return static_cast<int32_t>(x);
}

// Copies n values unless the two blocks are the same.
inline void CopyFloats(float* to, const float* from, int32_t n) {
  if (to != from && n > 0) std::memcpy(to, from, static_cast<size_t>(n) * sizeof(float));
}

// Copies a frame-sized block in 16-byte moves, front to back, so that it may also move a
// block down over itself (to below from). The C library copies blocks of a few kilobytes with
// its string-move instruction, which on the processors the product was measured on ran up to
// twenty times slower than plain moves for some placements of the two blocks: the frame copies
// took a seventh of a transformer's time.
inline void MoveBytesDown(void* to, const void* from, size_t bytes) {
  auto* d = static_cast<char*>(to);
  const auto* s = static_cast<const char*>(from);
  // Each group is read before any of it is written: eight moves while they fit, then four.
  // The groups of eight count one index up to the end of theirs, where a group of four a step
  // with the index kept for after the loop took two more steps per 64 bytes.
  const auto group = [](char* out, const char* in, auto... offsets) __attribute__((always_inline)) {
    const __m128i values[] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + offsets))...};
    size_t k = 0;
    (_mm_storeu_si128(reinterpret_cast<__m128i*>(out + offsets), values[k++]), ...);
  };
  const size_t eights = bytes & ~size_t{127};
  d += eights;
  s += eights;
  for (ptrdiff_t k = -static_cast<ptrdiff_t>(eights); k != 0; k += 128) {
    group(d + k, s + k, 0, 16, 32, 48, 64, 80, 96, 112);
  }
  size_t rest = bytes - eights;
  if (rest >= 64) {
    group(d, s, 0, 16, 32, 48);
    d += 64;
    s += 64;
    rest -= 64;
  }
  if (rest > 0) std::memmove(d, s, rest);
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
