// The element-wise kernels of the wide builds, written once over the vector-width policies
// (FloatLanes, DoubleLanes, FloatRampLanes, Scalar; see ywide_avx2_vector.h). A wide-build
// file includes its policies and then this source inside its own namespace, which gives it
// that width's definitions of every kernel below.
//
#pragma once

#include "dsp/kernels/ywide_loops.h"

namespace {

// ---- strided gathers ----

template <bool kAdd>
inline void PutOne(float* y, int32_t i, float v) {
  if constexpr (kAdd) {
    y[i] = y[i] + v;
  } else {
    y[i] = v;
  }
}

template <bool kAdd>
inline void PutVector(float* y, int32_t i, FloatLanes::V v) {
  using F = FloatLanes;
  if constexpr (kAdd) v = F::Add(F::Load(y + i), v);
  F::Store(y + i, v);
}

// The outputs from `from` on, one at a time.
template <bool kAdd>
inline void GatherRest(float* y, const float* in, int32_t from, int32_t n, ptrdiff_t s) {
  for (int32_t i = from; i < n; ++i) PutOne<kAdd>(y, i, in[static_cast<ptrdiff_t>(i) * s]);
}

// Passes of one vector of outputs from single-element loads, then the rest. The loads of a
// vector come before its store, so y may be the source itself.
template <bool kAdd, typename Stride>
inline __attribute__((always_inline)) void GatherByElements(float* y, const float* in, int32_t n,
                                                            Stride stride) {
  using F = FloatLanes;
  const ptrdiff_t s = static_cast<ptrdiff_t>(stride);
  int32_t i = 0;
  for (; i + F::kLanes <= n; i += F::kLanes) {
    PutVector<kAdd>(y, i, F::LoadStrided(in + static_cast<ptrdiff_t>(i) * s, s));
  }
  GatherRest<kAdd>(y, in, i, n, s);
}

// Stride 2: passes of four vectors of outputs from whole-vector loads, while a later output
// remains, so the loads (which reach one float past a pass's last even element) never pass
// element (n - 1) * 2; the last 1 to 4 vectors' worth of outputs come one at a time.
template <bool kAdd>
inline void GatherEven(float* y, const float* in, int32_t n) {
  using F = FloatLanes;
  constexpr int32_t kPass = F::kLanes * kVectorsPerPass;
  int32_t i = 0;
  for (; i + kPass < n; i += kPass) {
    F::V v[kVectorsPerPass];
    for (int32_t k = 0; k < kVectorsPerPass; ++k) {
      const float* const p = in + 2 * static_cast<ptrdiff_t>(i + k * F::kLanes);
      v[k] = F::Evens(F::Load(p), F::Load(p + F::kLanes));
    }
    for (int32_t k = 0; k < kVectorsPerPass; ++k) PutVector<kAdd>(y, i + k * F::kLanes, v[k]);
  }
  GatherRest<kAdd>(y, in, i, n, 2);
}

// A stride known at compile time, so the compiler folds the offsets. Our own type rather than
// std::integral_constant: nothing of the standard library may be instantiated here, since
// its inline members would be shared with the other builds.
template <ptrdiff_t kStride>
struct FixedStride {
  constexpr operator ptrdiff_t() const { return kStride; }
};

template <bool kAdd>
inline void Gather(float* y, const float* in, int32_t n, int32_t stride) {
  switch (stride) {
    case 2:
      return GatherEven<kAdd>(y, in, n);
    case 4:
      return GatherByElements<kAdd>(y, in, n, FixedStride<4>{});
    case 8:
      return GatherByElements<kAdd>(y, in, n, FixedStride<8>{});
    case 16:
      return GatherByElements<kAdd>(y, in, n, FixedStride<16>{});
    case 32:
      return GatherByElements<kAdd>(y, in, n, FixedStride<32>{});
    case 64:
      return GatherByElements<kAdd>(y, in, n, FixedStride<64>{});
    case 128:
      return GatherByElements<kAdd>(y, in, n, FixedStride<128>{});
    case 256:
      return GatherByElements<kAdd>(y, in, n, FixedStride<256>{});
    default:
      return GatherByElements<kAdd>(y, in, n, stride);
  }
}

// ---- sums of squares ----

// Whether out starts inside the first pass's reach after the start of some channel (but not
// on it), where a pass's stores would overwrite channel samples that a later pass reads.
inline bool StartsJustAfterAChannel(const float* out, const float* const* channels, int32_t c) {
  constexpr ptrdiff_t kPass = FloatLanes::kLanes * kVectorsPerPass;
  const auto o = reinterpret_cast<uintptr_t>(out);
  for (int32_t k = 0; k < c; ++k) {
    const auto start = reinterpret_cast<uintptr_t>(channels[k]);
    if (o > start && o < start + kPass * sizeof(float)) return true;
  }
  return false;
}

template <bool kScaled>
inline void SumSquares(float* out, const float* const* channels, int32_t c, int32_t n, float g) {
  using F = FloatLanes;
  if (n <= 0 || c < 1) return;
  const float* const a = channels[0];
  const F::V gain = F::Set(g);
  if (c <= 2) {
    const float* const b = c == 2 ? channels[1] : nullptr;
    const auto vector = [&](int32_t i) {
      const F::V x = F::Load(a + i);
      F::V s = F::Mul(x, x);
      if (b != nullptr) {
        const F::V z = F::Load(b + i);
        s = F::MulAdd(z, z, s);
      }
      if constexpr (kScaled) s = F::Mul(s, gain);
      F::Store(out + i, s);
    };
    const auto one = [&](int32_t i) {
      float s = a[i] * a[i];
      if (b != nullptr) s = Scalar::MulAdd(b[i], b[i], s);
      out[i] = kScaled ? s * g : s;
    };
    if (StartsJustAfterAChannel(out, channels, c)) {
      for (int32_t i = 0; i < n; ++i) one(i);
    } else {
      FloatPasses(n, vector, one);
    }
    return;
  }
  // Three or more: channel 0 squared, then each further channel's square added in channel
  // order (not fused), element by element, so that out may be any channel. A gain of exactly
  // 1 leaves the sum and exactly 0 gives zeros, as the baseline does.
  const bool scale = kScaled && g != 1.0f;
  const bool zero = kScaled && g == 0.0f;
  FloatPasses(
      n,
      [&](int32_t i) {
        F::V s = F::Zero();
        if (!zero) {
          const F::V x = F::Load(a + i);
          s = F::Mul(x, x);
          for (int32_t k = 1; k < c; ++k) {
            const F::V z = F::Load(channels[k] + i);
            s = F::Add(s, F::Mul(z, z));
          }
          if (scale) s = F::Mul(s, gain);
        }
        F::Store(out + i, s);
      },
      [&](int32_t i) {
        if (zero) {
          out[i] = 0.0f;
          return;
        }
        float s = a[i] * a[i];
        for (int32_t k = 1; k < c; ++k) s = s + channels[k][i] * channels[k][i];
        out[i] = scale ? s * g : s;
      });
}

// The pair kernels' result: the number of doubles written.
inline int32_t DoublesOfPairs(int32_t n) {
  return n > 0 ? static_cast<int32_t>(static_cast<uint32_t>(n) * 2u) : 0;
}

}  // namespace

// ---- float kernels ----

bool AnyAbsAtLeast(const float* x, int32_t n, float threshold) {
  using F = FloatLanes;
  const F::V t = F::Set(threshold);
  const F::V sign = F::SignBit();
  int32_t i = 0;
  for (; i + F::kLanes <= n; i += F::kLanes) {
    if (F::AnyLessEqual(t, F::AndNot(sign, F::Load(x + i)))) return true;
  }
  for (; i < n; ++i) {
    if (threshold <= Scalar::Abs(x[i])) return true;
  }
  return false;
}

int32_t Negate(float* x, int32_t n) {
  using F = FloatLanes;
  const F::V sign = F::SignBit();
  return FloatPasses(
      n, [&](int32_t i) { F::Store(x + i, F::Xor(F::Load(x + i), sign)); },
      [&](int32_t i) { x[i] = Scalar::FlipSign(x[i]); });
}

double FillRamp(float* out, int32_t n, double start, double step) {
  using F = FloatLanes;
  return RunRamp(
      n, start, step, [&](int32_t i, F::V g) { F::Store(out + i, g); },
      [&](int32_t i, float g) { out[i] = g; });
}

int32_t FractionalPart(float* out, const float* x, int32_t n) {
  using F = FloatLanes;
  return FloatPasses(
      n,
      [&](int32_t i) {
        const F::V v = F::Load(x + i);
        F::Store(out + i, F::Sub(v, F::Floor(v)));
      },
      [&](int32_t i) { out[i] = x[i] - Scalar::Floor(x[i]); });
}

int32_t SubtractFromConstant(float* out, const float* x, int32_t n, float c) {
  using F = FloatLanes;
  const F::V k = F::Set(c);
  return FloatPasses(
      n, [&](int32_t i) { F::Store(out + i, F::Sub(k, F::Load(x + i))); },
      [&](int32_t i) { out[i] = c - x[i]; });
}

int32_t Clamp(float* out, const float* x, int32_t n, float lo, float hi) {
  using F = FloatLanes;
  const F::V l = F::Set(lo);
  const F::V h = F::Set(hi);
  return FloatPasses(
      n, [&](int32_t i) { F::Store(out + i, F::Max(F::Min(F::Load(x + i), h), l)); },
      [&](int32_t i) { out[i] = Scalar::Max(Scalar::Min(x[i], hi), lo); });
}

int32_t DeinterleavePair(float* out0, float* out1, const float* in, int32_t n) {
  using F = FloatLanes;
  const int32_t pairs = n / 2;  // 0 for n <= 1, also for negative n
  return Passes<F::kLanes, 2>(
      pairs,
      [&](int32_t k) {
        const F::V a = F::Load(in + 2 * k);
        const F::V b = F::Load(in + 2 * k + F::kLanes);
        F::Store(out0 + k, F::Evens(a, b));
        F::Store(out1 + k, F::Odds(a, b));
      },
      [&](int32_t k) {
        const float first = in[2 * k];
        const float second = in[2 * k + 1];
        out0[k] = first;
        out1[k] = second;
      });
}

int32_t Add(float* y, const float* x, int32_t n) {
  using F = FloatLanes;
  return FloatPasses(
      n, [&](int32_t i) { F::Store(y + i, F::Add(F::Load(y + i), F::Load(x + i))); },
      [&](int32_t i) { y[i] = y[i] + x[i]; });
}

int32_t GatherStrided(float* out, const float* in, int32_t n, int32_t stride) {
  if (n <= 0) return 0;
  if (stride == 1) {
    if (out != in) std::memmove(out, in, static_cast<size_t>(n) * sizeof(float));
    return 0;
  }
  Gather<false>(out, in, n, stride);
  return 0;
}

int32_t GatherStridedAdd(float* y, const float* in, int32_t n, int32_t stride) {
  if (n <= 0) return 0;
  if (stride == 1) return Add(y, in, n);
  Gather<true>(y, in, n, stride);
  return 0;
}

double MultiplyRamp(float* out, const float* x, int32_t n, double start, double step) {
  using F = FloatLanes;
  return RunBaselineOrderRamp(
      n, start, step, [&](int32_t i, F::V g) { F::Store(out + i, F::Mul(F::Load(x + i), g)); },
      [&](int32_t i, float g) { out[i] = x[i] * g; });
}

void MultiplyAdd(float* y, const float* x, int32_t n, float g) {
  using F = FloatLanes;
  const F::V k = F::Set(g);
  FloatPasses(
      n, [&](int32_t i) { F::Store(y + i, F::MulAdd(F::Load(x + i), k, F::Load(y + i))); },
      [&](int32_t i) { y[i] = Scalar::MulAdd(x[i], g, y[i]); });
}

int32_t MultiplyRampAdd(float* y, const float* x, int32_t n, double start, double step) {
  using F = FloatLanes;
  RunRamp(
      n, start, step,
      [&](int32_t i, F::V g) { F::Store(y + i, F::MulAdd(F::Load(x + i), g, F::Load(y + i))); },
      [&](int32_t i, float g) { y[i] = Scalar::MulAdd(x[i], g, y[i]); });
  return 0;
}

int32_t OffsetScale(float* out, const float* x, int32_t n, float offset, float scale) {
  using F = FloatLanes;
  const F::V o = F::Set(offset);
  const F::V s = F::Set(scale);
  return FloatPasses(
      n, [&](int32_t i) { F::Store(out + i, F::Mul(F::Add(F::Load(x + i), o), s)); },
      [&](int32_t i) { out[i] = (x[i] + offset) * scale; });
}

int32_t OffsetScaleClamp(float* out, const float* x, int32_t n, float offset, float scale, float lo,
                         float hi) {
  using F = FloatLanes;
  const F::V o = F::Set(offset);
  const F::V s = F::Set(scale);
  const F::V l = F::Set(lo);
  const F::V h = F::Set(hi);
  return FloatPasses(
      n,
      [&](int32_t i) {
        F::Store(out + i, F::Max(F::Min(F::Mul(F::Add(F::Load(x + i), o), s), h), l));
      },
      [&](int32_t i) { out[i] = Scalar::Max(Scalar::Min((x[i] + offset) * scale, hi), lo); });
}

int32_t ScaleOffset(float* out, const float* x, int32_t n, float scale, float offset) {
  // x s + (-0) is x s exactly, signed zeros and NaN included, so the plain scale (the shared
  // block operations pass -0) takes one multiply per element: a fused form overwrites one of
  // its operands, which costs a register copy per vector in a loop bound by its stores.
  if (__builtin_bit_cast(uint32_t, offset) == 0x80000000u) {
    return StoreAlignedPasses(
        out, n,
        [&](auto lanes, int32_t i) {
          using L = decltype(lanes);
          return L::Mul(L::Load(x + i), L::Set(scale));
        },
        [&](int32_t i) { return x[i] * scale; });
  }
  return StoreAlignedPasses(
      out, n,
      [&](auto lanes, int32_t i) {
        using L = decltype(lanes);
        return L::MulAdd(L::Load(x + i), L::Set(scale), L::Set(offset));
      },
      [&](int32_t i) { return Scalar::MulAdd(x[i], scale, offset); });
}

int32_t MultiplyScaled(float* out, const float* a, const float* b, int32_t n, float g) {
  using F = FloatLanes;
  const F::V k = F::Set(g);
  return FloatPasses(
      n, [&](int32_t i) { F::Store(out + i, F::Mul(F::Mul(F::Load(a + i), k), F::Load(b + i))); },
      [&](int32_t i) { out[i] = (a[i] * g) * b[i]; });
}

int32_t MultiplyScaledAdd(float* y, const float* a, const float* b, int32_t n, float g) {
  using F = FloatLanes;
  const F::V k = F::Set(g);
  return FloatPasses(
      n,
      [&](int32_t i) {
        F::Store(y + i, F::MulAdd(F::Mul(F::Load(a + i), k), F::Load(b + i), F::Load(y + i)));
      },
      [&](int32_t i) { y[i] = Scalar::MulAdd(a[i] * g, b[i], y[i]); });
}

int32_t MultiplyConjugate(float* out, const float* x, const float* y, int32_t n) {
  // x times the conjugate of y: re = xr yr + xi yi, im = xi yr - xr yi, each fused onto the
  // other product. A vector holds kLanes / 2 complex values.
  using F = FloatLanes;
  return Passes<F::kLanes, 1>(
      n,
      [&](int32_t k) {
        const F::V x0 = F::Load(x + 2 * k);
        const F::V x1 = F::Load(x + 2 * k + F::kLanes);
        const F::V y0 = F::Load(y + 2 * k);
        const F::V y1 = F::Load(y + 2 * k + F::kLanes);
        F::V xr, xi, yr, yi;
        F::SplitPairs(x0, x1, xr, xi);
        F::SplitPairs(y0, y1, yr, yi);
        const F::V re = F::MulAdd(yi, xi, F::Mul(yr, xr));
        const F::V im = F::MulSub(yr, xi, F::Mul(yi, xr));
        F::V a, b;
        F::JoinPairs(re, im, a, b);
        F::Store(out + 2 * k, a);
        F::Store(out + 2 * k + F::kLanes, b);
      },
      [&](int32_t k) {
        const float xr = x[2 * k];
        const float xi = x[2 * k + 1];
        const float yr = y[2 * k];
        const float yi = y[2 * k + 1];
        out[2 * k] = Scalar::MulAdd(yi, xi, yr * xr);
        out[2 * k + 1] = Scalar::MulSub(yr, xi, yi * xr);
      });
}

int32_t PowerFour(float* out, const float* x, int32_t n) {
  using F = FloatLanes;
  return FloatPasses(
      n,
      [&](int32_t i) {
        const F::V v = F::Load(x + i);
        const F::V s = F::Mul(v, v);
        F::Store(out + i, F::Mul(s, s));
      },
      [&](int32_t i) {
        const float s = x[i] * x[i];
        out[i] = s * s;
      });
}

int32_t SumOfSquares(float* out, const float* const* channels, int32_t channelCount, int32_t n) {
  SumSquares<false>(out, channels, channelCount, n, 1.0f);
  return 0;
}

int32_t SumOfSquaresScaled(float* out, const float* const* channels, int32_t channelCount,
                           int32_t n, float g) {
  SumSquares<true>(out, channels, channelCount, n, g);
  return 0;
}

int32_t MultiplyGeometric(float* out, const float* x, int32_t n, double ratio) {
  // One element at a time, four per pass: the factor is the running product, never a power.
  double factor = 1.0;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    for (int32_t k = 0; k < 4; ++k) {
      out[i + k] = Scalar::ToFloat(static_cast<double>(x[i + k]) * factor);
      factor *= ratio;
    }
  }
  for (; i < n; ++i) {
    out[i] = Scalar::ToFloat(static_cast<double>(x[i]) * factor);
    factor *= ratio;
  }
  return 0;
}

// ---- double kernels ----

int32_t NegateDouble(double* x, int32_t n) {
  using D = DoubleLanes;
  const D::V sign = D::SignBit();
  return DoublePasses(
      n, [&](int32_t i) { D::Store(x + i, D::Xor(D::Load(x + i), sign)); },
      [&](int32_t i) { x[i] = Scalar::FlipSign(x[i]); });
}

double FillRampDouble(double* out, int32_t n, double start, double step) {
  using D = DoubleLanes;
  if (n <= 0) return start;
  constexpr int32_t kPass = D::kLanes * kVectorsPerPass;
  const int32_t done = n - n % kPass;
  if (done > 0) {
    D::V r = D::MulAdd(D::Iota(0), D::Set(step), D::Set(start));
    const D::V advance = D::Set(static_cast<double>(D::kLanes) * step);
    for (int32_t i = 0; i < done; i += D::kLanes) {
      D::Store(out + i, r);
      r = D::Add(r, advance);
    }
  }
  double v = Scalar::MulAdd(static_cast<double>(done), step, start);
  for (int32_t i = done; i < n; ++i) {
    out[i] = v;
    v += step;
  }
  return v;
}

int32_t ClampDouble(double* out, const double* x, int32_t n, double lo, double hi) {
  using D = DoubleLanes;
  const D::V l = D::Set(lo);
  const D::V h = D::Set(hi);
  return DoublePasses(
      n, [&](int32_t i) { D::Store(out + i, D::Max(D::Min(D::Load(x + i), h), l)); },
      [&](int32_t i) { out[i] = Scalar::Max(Scalar::Min(x[i], hi), lo); });
}

int32_t OffsetScaleDouble(double* out, const double* x, int32_t n, double offset, double scale) {
  using D = DoubleLanes;
  const D::V o = D::Set(offset);
  const D::V s = D::Set(scale);
  return DoublePasses(
      n, [&](int32_t i) { D::Store(out + i, D::Mul(D::Add(D::Load(x + i), o), s)); },
      [&](int32_t i) { out[i] = (x[i] + offset) * scale; });
}

int32_t ScaleOffsetDouble(double* out, const double* x, int32_t n, double scale, double offset) {
  using D = DoubleLanes;
  const D::V s = D::Set(scale);
  const D::V o = D::Set(offset);
  return DoublePasses(
      n, [&](int32_t i) { D::Store(out + i, D::MulAdd(D::Load(x + i), s, o)); },
      [&](int32_t i) { out[i] = Scalar::MulAdd(x[i], scale, offset); });
}

int32_t Normalize2D(double* out, const double* in, int32_t n) {
  // k = 1 / sqrt(max(floor, x x + y y)), y y fused onto x x, with a true square root and
  // division. The floor goes first into the maximum, so a NaN length stays NaN. A vector pair
  // holds kLanes pairs; each is read whole before it is written, so out may be in.
  using D = DoubleLanes;
  const D::V floor = D::Set(kNormalizeSquaredLengthFloor);
  const D::V one = D::Set(1.0);
  Passes<D::kLanes, 1>(
      n,
      [&](int32_t k) {
        const D::V a = D::Load(in + 2 * k);
        const D::V b = D::Load(in + 2 * k + D::kLanes);
        D::V x, y;
        D::Split(a, b, x, y);
        const D::V length2 = D::MulAdd(y, y, D::Mul(x, x));
        const D::V r = D::Div(one, D::Sqrt(D::Max(floor, length2)));
        D::V p, q;
        D::Join(D::Mul(r, x), D::Mul(r, y), p, q);
        D::Store(out + 2 * k, p);
        D::Store(out + 2 * k + D::kLanes, q);
      },
      [&](int32_t k) {
        const double x = in[2 * k];
        const double y = in[2 * k + 1];
        const double length2 = Scalar::MulAdd(y, y, x * x);
        const double r = 1.0 / Scalar::Sqrt(Scalar::Max(kNormalizeSquaredLengthFloor, length2));
        out[2 * k] = r * x;
        out[2 * k + 1] = r * y;
      });
  return DoublesOfPairs(n);
}

int32_t Perpendicular2D(double* out, const double* in, int32_t n) {
  // (x, y) to (-y, x), the minus by the sign bit; a vector holds kLanes / 2 pairs.
  using D = DoubleLanes;
  Passes<D::kLanes / 2>(
      n, [&](int32_t k) { D::Store(out + 2 * k, D::Perpendicular(D::Load(in + 2 * k))); },
      [&](int32_t k) {
        const double x = in[2 * k];
        const double y = in[2 * k + 1];
        out[2 * k] = Scalar::FlipSign(y);
        out[2 * k + 1] = x;
      });
  return DoublesOfPairs(n);
}

int32_t CubeDouble(double* out, const double* x, int32_t n) {
  using D = DoubleLanes;
  return DoublePasses(
      n,
      [&](int32_t i) {
        const D::V v = D::Load(x + i);
        D::Store(out + i, D::Mul(D::Mul(v, v), v));
      },
      [&](int32_t i) { out[i] = (x[i] * x[i]) * x[i]; });
}

int32_t PowerFourDouble(double* out, const double* x, int32_t n) {
  using D = DoubleLanes;
  return DoublePasses(
      n,
      [&](int32_t i) {
        const D::V v = D::Load(x + i);
        const D::V s = D::Mul(v, v);
        D::Store(out + i, D::Mul(s, s));
      },
      [&](int32_t i) {
        const double s = x[i] * x[i];
        out[i] = s * s;
      });
}

int32_t SwapDouble(double* a, double* b, int32_t n) {
  using D = DoubleLanes;
  return Passes<D::kLanes, 2>(
      n,
      [&](int32_t i) {
        const D::V u = D::Load(a + i);
        const D::V v = D::Load(b + i);
        D::Store(a + i, v);
        D::Store(b + i, u);
      },
      [&](int32_t i) {
        const double t = a[i];
        a[i] = b[i];
        b[i] = t;
      });
}
