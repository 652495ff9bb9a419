// Baseline (SSE2) builds of the direct-form FIR head, the square matrix product and the
// centred moving average.
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {
namespace {

inline __m128 Broadcast(float v) { return _mm_set1_ps(v); }

// One multiply-add with two roundings (the baseline never fuses).
inline __m128 MulAdd(__m128 acc, __m128 a, __m128 b) { return _mm_add_ps(acc, _mm_mul_ps(a, b)); }

}  // namespace

int32_t FirAccumulate(const float* x, float* y, int32_t n, const float* h, int32_t taps) {
  if (n <= 0 || taps <= 0) return taps;
  // The callers pad the taps to a multiple of 16; any other count still gets every tap.
  const int32_t grouped = taps & ~3;
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    // Four outputs at a time, each broadcast tap used over all four. The four taps of a
    // group go to four accumulators so that the additions do not wait on each other.
    __m128 acc0 = _mm_setzero_ps();
    __m128 acc1 = _mm_setzero_ps();
    __m128 acc2 = _mm_setzero_ps();
    __m128 acc3 = _mm_setzero_ps();
    int32_t k = 0;
    for (; k < grouped; k += 4) {
      const float* const xk = x + (j - k);
      acc0 = MulAdd(acc0, Broadcast(h[k]), _mm_loadu_ps(xk));
      acc1 = MulAdd(acc1, Broadcast(h[k + 1]), _mm_loadu_ps(xk - 1));
      acc2 = MulAdd(acc2, Broadcast(h[k + 2]), _mm_loadu_ps(xk - 2));
      acc3 = MulAdd(acc3, Broadcast(h[k + 3]), _mm_loadu_ps(xk - 3));
    }
    for (; k < taps; ++k) acc0 = MulAdd(acc0, Broadcast(h[k]), _mm_loadu_ps(x + (j - k)));
    const __m128 sum = _mm_add_ps(_mm_add_ps(acc0, acc1), _mm_add_ps(acc2, acc3));
    _mm_storeu_ps(y + j, _mm_add_ps(_mm_loadu_ps(y + j), sum));
  }
  // The last outputs, fewer than a group, one tap at a time.
  for (; j < n; ++j) {
    float sum = 0.0f;
    for (int32_t k = 0; k < taps; ++k) sum += h[k] * x[j - k];
    y[j] += sum;
  }
  return taps;
}

int32_t MatrixMultiply(float* C, const float* A, const float* B, int32_t n) {
  if (n <= 0) return 0;
  const ptrdiff_t size = n;
  const ptrdiff_t columns4 = size & ~ptrdiff_t{3};
  const ptrdiff_t depth4 = size & ~ptrdiff_t{3};
  for (ptrdiff_t r = 0; r < size; ++r) {
    const float* const a = A + r * size;
    float* const c = C + r * size;
    // Four columns of the row at a time; the sum over k runs four products per step on
    // four accumulators, then the remaining one to three.
    ptrdiff_t col = 0;
    for (; col < columns4; col += 4) {
      const float* const b = B + col;
      __m128 acc0 = _mm_setzero_ps();
      __m128 acc1 = _mm_setzero_ps();
      __m128 acc2 = _mm_setzero_ps();
      __m128 acc3 = _mm_setzero_ps();
      ptrdiff_t k = 0;
      for (; k < depth4; k += 4) {
        acc0 = MulAdd(acc0, Broadcast(a[k]), _mm_loadu_ps(b + k * size));
        acc1 = MulAdd(acc1, Broadcast(a[k + 1]), _mm_loadu_ps(b + (k + 1) * size));
        acc2 = MulAdd(acc2, Broadcast(a[k + 2]), _mm_loadu_ps(b + (k + 2) * size));
        acc3 = MulAdd(acc3, Broadcast(a[k + 3]), _mm_loadu_ps(b + (k + 3) * size));
      }
      for (; k < size; ++k) acc0 = MulAdd(acc0, Broadcast(a[k]), _mm_loadu_ps(b + k * size));
      _mm_storeu_ps(c + col, _mm_add_ps(_mm_add_ps(acc0, acc1), _mm_add_ps(acc2, acc3)));
    }
    for (; col < size; ++col) {
      float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
      ptrdiff_t k = 0;
      for (; k < depth4; k += 4) {
        s0 += a[k] * B[k * size + col];
        s1 += a[k + 1] * B[(k + 1) * size + col];
        s2 += a[k + 2] * B[(k + 2) * size + col];
        s3 += a[k + 3] * B[(k + 3) * size + col];
      }
      for (; k < size; ++k) s0 += a[k] * B[k * size + col];
      c[col] = (s0 + s1) + (s2 + s3);
    }
  }
  return 0;
}

int32_t MovingAverage(float* dst, const float* src, int32_t n, int32_t w, bool clipNegative) {
  if (n <= 0) return 0;
  // A window shorter than one sample has no meaning; it smooths nothing, as w = 1 does,
  // rather than reading outside src.
  const int64_t window = std::max<int64_t>(w, 1);
  const int64_t back = window / 2;         // h0: samples reached back
  const int64_t ahead = (window + 1) / 2;  // h1: the window reaches h1 - 1 samples forward
  const int64_t length = n;

  // The right sum starts as the first h1 samples, summed accurately and rounded to float.
  double first = 0.0;
  const int64_t initial = std::min(ahead, length);
  for (int64_t k = 0; k < initial; ++k) first += src[k];
  double right = static_cast<float>(first);
  double left = 0.0;
  for (int64_t j = 0; j < length; ++j) {
    dst[j] = static_cast<float>(left + right);
    // A sample entering and one leaving a sum in the same step go in as their difference,
    // formed in single precision.
    if (j - back >= 0) {
      left += static_cast<float>(src[j] - src[j - back]);
    } else {
      left += src[j];
    }
    if (j + ahead < length) {
      right += static_cast<float>(src[j + ahead] - src[j]);
    } else {
      right -= src[j];
    }
  }

  int64_t j = 0;
  if (window != 1) {
    const __m128 scale = _mm_set1_ps(static_cast<float>(1.0 / static_cast<double>(window)));
    for (; j + 4 <= length; j += 4)
      _mm_storeu_ps(dst + j, _mm_mul_ps(_mm_loadu_ps(dst + j), scale));
    const float s = static_cast<float>(1.0 / static_cast<double>(window));
    for (; j < length; ++j) dst[j] *= s;
  }
  if (clipNegative) {
    // The running sums can leave tiny negative values where the true average is 0. MAXPS
    // returns its second operand for a NaN, so a NaN stays (it is not below 0).
    const __m128 zero = _mm_setzero_ps();
    for (j = 0; j + 4 <= length; j += 4)
      _mm_storeu_ps(dst + j, _mm_max_ps(zero, _mm_loadu_ps(dst + j)));
    for (; j < length; ++j) {
      if (dst[j] < 0.0f) dst[j] = 0.0f;
    }
  }
  return 0;
}

}  // namespace ykernels::baseline
