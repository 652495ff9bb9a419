// The FIR head, square matrix product, centred moving average and float swap of the wide
// builds, written once over the vector-width policies (see ywide_avx2_vector.h,
// ywide_loops.h) and included inside a wide build's namespace.
#pragma once

#include "dsp/kernels/ywide_loops.h"

namespace {

// One block of V::kLanes outputs at j gains the taps k0 .. k0 + kGroup - 1: two chains of
// fused multiply-adds, one from the current outputs over the odd taps of the group, one from
// the product of its first tap over the even ones, added at the end.
template <typename V, int32_t kGroup>
inline __attribute__((always_inline)) void FirGroup(const float* x, float* y, int32_t j,
                                                    const float* h, int32_t k0) {
  const float* const xk = x + (j - k0);
  typename V::V odd = V::Load(y + j);
  typename V::V even = V::Mul(V::Set(h[k0]), V::Load(xk));
  for (int32_t t = 1; t < kGroup; t += 2) odd = V::MulAdd(V::Set(h[k0 + t]), V::Load(xk - t), odd);
  for (int32_t t = 2; t < kGroup; t += 2) {
    even = V::MulAdd(V::Set(h[k0 + t]), V::Load(xk - t), even);
  }
  V::Store(y + j, V::Add(odd, even));
}

// Taps k0 .. taps - 1 that do not fill a group, one fused step each.
template <typename V>
inline void FirLeftover(const float* x, float* y, int32_t j, const float* h, int32_t k0,
                        int32_t taps) {
  typename V::V acc = V::Load(y + j);
  for (int32_t k = k0; k < taps; ++k) acc = V::MulAdd(V::Set(h[k]), V::Load(x + (j - k)), acc);
  V::Store(y + j, acc);
}

// The outputs from..to - 1 (a multiple of V::kLanes) over every tap: groups of kLanes taps as
// the outer loop, the output blocks streaming past each group, then the leftover taps.
template <typename V>
void FirBlocks(const float* x, float* y, int32_t from, int32_t to, const float* h, int32_t taps) {
  constexpr int32_t kGroup = V::kLanes;
  const int32_t grouped = taps - taps % kGroup;
  for (int32_t k0 = 0; k0 < grouped; k0 += kGroup) {
    for (int32_t j = from; j < to; j += V::kLanes) FirGroup<V, kGroup>(x, y, j, h, k0);
  }
  if (grouped < taps) {
    for (int32_t j = from; j < to; j += V::kLanes) FirLeftover<V>(x, y, j, h, grouped, taps);
  }
}

// The moving average's scale and clamp over the whole output.
void ScaleAndClamp(float* dst, int32_t n, int64_t window, bool clipNegative) {
  using F = FloatLanes;
  if (window != 1) {
    const float s = Scalar::ToFloat(1.0 / static_cast<double>(window));
    const F::V scale = F::Set(s);
    FloatPasses(
        n, [&](int32_t i) { F::Store(dst + i, F::Mul(F::Load(dst + i), scale)); },
        [&](int32_t i) { dst[i] = dst[i] * s; });
  }
  if (clipNegative) {
    // The running sums can leave tiny negative values where the true average is 0. The
    // maximum returns its second operand for a NaN, so a NaN stays (it is not below 0).
    const F::V zero = F::Zero();
    FloatPasses(
        n, [&](int32_t i) { F::Store(dst + i, F::Max(zero, F::Load(dst + i))); },
        [&](int32_t i) { dst[i] = Scalar::Max(0.0f, dst[i]); });
  }
}

}  // namespace

int32_t FirAccumulate(const float* x, float* y, int32_t n, const float* h, int32_t taps) {
  // Full vectors of outputs first, then one half vector, then the last outputs tap by tap.
  // Leftover taps (a count that is not a multiple of the group) reach every output: the
  // callers pad to a multiple of 16, and any other count still gets every tap.
  using F = FloatLanes;
  using H = HalfFloatLanes;
  if (n <= 0 || taps <= 0) return taps;
  const int32_t full = n - n % F::kLanes;
  FirBlocks<F>(x, y, 0, full, h, taps);
  int32_t j = full;
  if (n - j >= H::kLanes) {
    FirBlocks<H>(x, y, j, j + H::kLanes, h, taps);
    j += H::kLanes;
  }
  for (; j < n; ++j) {
    float acc = y[j];
    for (int32_t k = 0; k < taps; ++k) acc = Scalar::MulAdd(h[k], x[j - k], acc);
    y[j] = acc;
  }
  return taps;
}

int32_t Swap(float* a, float* b, int32_t n) {
  using F = FloatLanes;
  return FloatPasses<2>(
      n,
      [&](int32_t i) {
        const F::V u = F::Load(a + i);
        const F::V v = F::Load(b + i);
        F::Store(a + i, v);
        F::Store(b + i, u);
      },
      [&](int32_t i) {
        const float t = a[i];
        a[i] = b[i];
        b[i] = t;
      });
}

int32_t MatrixMultiply(float* C, const float* A, const float* B, int32_t n) {
  // Row by row, a vector of columns of C at a time: A[r][k] broadcast against the row k of B,
  // so B is read along its rows and every lane is the dot product of one column, one fused
  // multiply-add per k from k = 0, starting at 0. The columns the vectors leave run the same
  // chain one at a time, so every element of C has the same rounding whatever its column.
  using F = FloatLanes;
  if (n <= 0) return 0;
  const ptrdiff_t size = n;
  constexpr ptrdiff_t kWide = F::kLanes * 2;
  for (ptrdiff_t r = 0; r < size; ++r) {
    const float* const a = A + r * size;
    float* const c = C + r * size;
    ptrdiff_t col = 0;
    for (; col + kWide <= size; col += kWide) {
      F::V acc0 = F::Zero();
      F::V acc1 = F::Zero();
      const float* b = B + col;
      for (ptrdiff_t k = 0; k < size; ++k, b += size) {
        const F::V ak = F::Set(a[k]);
        acc0 = F::MulAdd(ak, F::Load(b), acc0);
        acc1 = F::MulAdd(ak, F::Load(b + F::kLanes), acc1);
      }
      F::Store(c + col, acc0);
      F::Store(c + col + F::kLanes, acc1);
    }
    for (; col + F::kLanes <= size; col += F::kLanes) {
      F::V acc = F::Zero();
      const float* b = B + col;
      for (ptrdiff_t k = 0; k < size; ++k, b += size) acc = F::MulAdd(F::Set(a[k]), F::Load(b), acc);
      F::Store(c + col, acc);
    }
    for (; col < size; ++col) {
      float sum = 0.0f;
      for (ptrdiff_t k = 0; k < size; ++k) sum = Scalar::MulAdd(a[k], B[k * size + col], sum);
      c[col] = sum;
    }
  }
  return 0;
}

int32_t MovingAverage(float* dst, const float* src, int32_t n, int32_t w, bool clipNegative) {
  if (n <= 0) return 0;
  // A window shorter than one sample has no meaning; it smooths nothing, as w = 1 does,
  // rather than reading outside src.
  const int64_t window = w > 1 ? w : 1;
  const int64_t back = window / 2;         // samples reached back
  const int64_t ahead = (window + 1) / 2;  // the window reaches ahead - 1 samples forward
  const int64_t length = n;

  // The right sum starts as the first `ahead` samples, summed in double and rounded to float;
  // both sums are held in double, and a sample entering one as another leaves goes in as
  // their difference, formed in float. The running sums are serial: there is nothing here
  // for the vector lanes, which only scale and clamp.
  double first = 0.0;
  const int64_t initial = ahead < length ? ahead : length;
  for (int64_t k = 0; k < initial; ++k) first += src[k];
  double right = Scalar::ToFloat(first);
  double left = 0.0;
  for (int64_t j = 0; j < length; ++j) {
    dst[j] = Scalar::ToFloat(left + right);
    if (j - back >= 0) {
      left += src[j] - src[j - back];
    } else {
      left += src[j];
    }
    if (j + ahead < length) {
      right += src[j + ahead] - src[j];
    } else {
      right -= src[j];
    }
  }
  ScaleAndClamp(dst, n, window, clipNegative);
  return 0;
}
