// The mixing, mid/side and modulation-combine kernels of the wide builds, written once over
// the vector-width policies (see ywide_avx2_vector.h, ywide_loops.h) and included inside a
// wide build's namespace.
//
// Fusing: in a sum X*Y + (Z*W) the bracketed product is rounded first and X*Y is fused onto
// it; the modulation kernels fuse their move toward a target, d*(target - v) + v.
#pragma once

#include "dsp/kernels/ywide_loops.h"

// ---- a mono signal into a channel pair ----

int32_t CopyScaledToPair(float* out0, float* out1, const float* x, int32_t n, float g) {
  using F = FloatLanes;
  const F::V k = F::Set(g);
  return FloatPasses(
      n,
      [&](int32_t i) {
        // One product goes to both outputs. x is read before either store, so either output may be
        // the array x itself.
        const F::V v = F::Mul(F::Load(x + i), k);
        F::Store(out0 + i, v);
        F::Store(out1 + i, v);
      },
      [&](int32_t i) {
        const float v = x[i] * g;
        out0[i] = v;
        out1[i] = v;
      });
}

// Adds the same scaled signal to both channels in place, leaving what they already hold. With g =
// 0.5 and x = 2, y0 = 1 becomes 2 and y1 = 3 becomes 4.
int32_t AddScaledToPair(float* y0, float* y1, const float* x, int32_t n, float g) {
  using F = FloatLanes;
  const F::V k = F::Set(g);
  return FloatPasses<2>(
      n,
      [&](int32_t i) {
        const F::V v = F::Mul(F::Load(x + i), k);
        // Both sums are formed before either store, so x may be y0 or y1. If y0 and y1 are one
        // array, the signal is added once, not twice: 1 plus a product of 1 ends as 2.
        const F::V a = F::Add(F::Load(y0 + i), v);
        const F::V b = F::Add(F::Load(y1 + i), v);
        F::Store(y0 + i, a);
        F::Store(y1 + i, b);
      },
      [&](int32_t i) {
        const float v = x[i] * g;
        const float a = y0[i] + v;
        const float b = y1[i] + v;
        y0[i] = a;
        y1[i] = b;
      });
}

// As CopyScaledToPair, but with a gain for each sample, so g must hold n values.
int32_t CopyProductToPair(float* out0, float* out1, const float* x, const float* g, int32_t n) {
  using F = FloatLanes;
  return FloatPasses<2>(
      n,
      [&](int32_t i) {
        const F::V v = F::Mul(F::Load(g + i), F::Load(x + i));
        F::Store(out0 + i, v);
        F::Store(out1 + i, v);
      },
      [&](int32_t i) {
        const float v = g[i] * x[i];
        out0[i] = v;
        out1[i] = v;
      });
}

// The per-sample-gain form of AddScaledToPair, with the same load, sum, store order.
int32_t AddProductToPair(float* y0, float* y1, const float* x, const float* g, int32_t n) {
  using F = FloatLanes;
  return FloatPasses<2>(
      n,
      [&](int32_t i) {
        const F::V v = F::Mul(F::Load(g + i), F::Load(x + i));
        const F::V a = F::Add(F::Load(y0 + i), v);
        const F::V b = F::Add(F::Load(y1 + i), v);
        F::Store(y0 + i, a);
        F::Store(y1 + i, b);
      },
      [&](int32_t i) {
        const float v = g[i] * x[i];
        const float a = y0[i] + v;
        const float b = y1[i] + v;
        y0[i] = a;
        y1[i] = b;
      });
}

// ---- mixes of two signals ----

int32_t MixTwo(float* out, const float* a, const float* b, int32_t n, float ga, float gb) {
  using F = FloatLanes;
  const F::V gav = F::Set(ga);
  const F::V gbv = F::Set(gb);
  return FloatPasses(
      n,
      [&](int32_t i) {
        // With ga = 0.25, a = 4, gb = 0.75 and b = 8, the product 1 is rounded first and 6 is
        // fused onto it, giving 7. The tail keeps the same grouping through Scalar::MulAdd; a
        // plain sum could round both products and make a sample's value depend on where it falls
        // in the block.
        F::Store(out + i, F::MulAdd(gbv, F::Load(b + i), F::Mul(gav, F::Load(a + i))));
      },
      [&](int32_t i) { out[i] = Scalar::MulAdd(gb, b[i], ga * a[i]); });
}

// MixTwo with y as both first input and output: gy weights what y already holds, gx weights what
// comes in. The old y is read for the rounded product before the store replaces it.
int32_t MixInto(float* y, const float* x, int32_t n, float gy, float gx) {
  using F = FloatLanes;
  const F::V gyv = F::Set(gy);
  const F::V gxv = F::Set(gx);
  return FloatPasses(
      n,
      [&](int32_t i) {
        F::Store(y + i, F::MulAdd(gxv, F::Load(x + i), F::Mul(gyv, F::Load(y + i))));
      },
      [&](int32_t i) { y[i] = Scalar::MulAdd(gx, x[i], gy * y[i]); });
}

// The weights are independent arrays of n values, and nothing here makes ga[i] and gb[i] sum to
// one.
int32_t MixTwoVarying(float* out, const float* a, const float* b, int32_t n, const float* ga,
                      const float* gb) {
  using F = FloatLanes;
  return FloatPasses(
      n,
      [&](int32_t i) {
        F::Store(out + i, F::MulAdd(F::Load(gb + i), F::Load(b + i),
                                    F::Mul(F::Load(ga + i), F::Load(a + i))));
      },
      [&](int32_t i) { out[i] = Scalar::MulAdd(gb[i], b[i], ga[i] * a[i]); });
}

// The in-place form of MixTwoVarying; y takes the place of a, so its product is the one rounded
// first.
int32_t MixIntoVarying(float* y, const float* x, int32_t n, const float* gy, const float* gx) {
  using F = FloatLanes;
  return FloatPasses(
      n,
      [&](int32_t i) {
        F::Store(y + i, F::MulAdd(F::Load(gx + i), F::Load(x + i),
                                  F::Mul(F::Load(gy + i), F::Load(y + i))));
      },
      [&](int32_t i) { y[i] = Scalar::MulAdd(gx[i], x[i], gy[i] * y[i]); });
}

int32_t MixTwoRamp(float* out, const float* a, const float* b, int32_t n, double ga, double dga,
                   double gb, double dgb) {
  // Two double ramps, rounded to float where they meet the samples; the tail restarts both
  // at its first element.
  using F = FloatLanes;
  // The remainder of a negative n would be negative or zero, so the split below relies on n being
  // positive.
  if (n <= 0) return 0;
  constexpr int32_t kPass = F::kLanes * 2;
  // The vector part covers whole passes of two registers. With 8 lanes kPass is 16, so n = 37
  // gives done = 32 and leaves 5 samples to the tail.
  const int32_t done = n - n % kPass;
  if (done > 0) {
    FloatRamp rampA(ga, dga);
    FloatRamp rampB(gb, dgb);
    for (int32_t i = 0; i < done; i += F::kLanes) {
      // Each ramp must be advanced exactly once per register of samples; a skipped or extra Next
      // would shift the gains against the signal.
      const F::V fa = rampA.Next();
      const F::V fb = rampB.Next();
      F::Store(out + i, F::MulAdd(fb, F::Load(b + i), F::Mul(fa, F::Load(a + i))));
    }
  }
  // The tail's gain comes from the index, not from the ramp's state: ga = 0, dga = 0.01 and done =
  // 32 give 0.32. When no full pass fits, done is 0 and the tail starts at ga.
  double gainA = Scalar::MulAdd(static_cast<double>(done), dga, ga);
  double gainB = Scalar::MulAdd(static_cast<double>(done), dgb, gb);
  for (int32_t i = done; i < n; ++i) {
    out[i] = Scalar::MulAdd(Scalar::ToFloat(gainB), b[i], Scalar::ToFloat(gainA) * a[i]);
    // The gains stay in double while they accumulate and are narrowed only for each product, so
    // float rounding doesn't build up along the tail.
    gainA += dga;
    gainB += dgb;
  }
  return 0;
}

int32_t CrossMix(float* out0, float* out1, const float* x0, const float* x1, int32_t n, double p,
                 double q) {
  // out0 = q x1 + (p x0), out1 = p x1 + (q x0), the weights rounded to float once.
  using F = FloatLanes;
  const float pf = Scalar::ToFloat(p);
  const float qf = Scalar::ToFloat(q);
  const F::V pv = F::Set(pf);
  const F::V qv = F::Set(qf);
  return FloatPasses<2>(
      n,
      [&](int32_t i) {
        // Both inputs are held before the first store, so the pair can be mixed in place. With p =
        // 0 and q = 1 that swaps the channels; storing out0 before reading x1 could lose a sample.
        const F::V u = F::Load(x0 + i);
        const F::V v = F::Load(x1 + i);
        F::Store(out0 + i, F::MulAdd(qv, v, F::Mul(pv, u)));
        F::Store(out1 + i, F::MulAdd(pv, v, F::Mul(qv, u)));
      },
      [&](int32_t i) {
        const float u = x0[i];
        const float v = x1[i];
        // When p equals q, both lines evaluate the same expression, so the two channels come out
        // identical.
        out0[i] = Scalar::MulAdd(qf, v, pf * u);
        out1[i] = Scalar::MulAdd(pf, v, qf * u);
      });
}

int32_t Interpolate(float* out, const float* a, const float* b, int32_t n, const float* t) {
  using F = FloatLanes;
  return FloatPasses(
      n,
      [&](int32_t i) {
        const F::V av = F::Load(a + i);
        F::Store(out + i, F::MulAdd(F::Sub(F::Load(b + i), av), F::Load(t + i), av));
      },
      [&](int32_t i) { out[i] = Scalar::MulAdd(b[i] - a[i], t[i], a[i]); });
}

// ---- mid/side ----

int32_t EncodeMidSide(float* mid, float* side, const float* left, const float* right, int32_t n) {
  using F = FloatLanes;
  const F::V half = F::Set(0.5f);
  return FloatPasses<2>(
      n,
      [&](int32_t i) {
        const F::V l = F::Load(left + i);
        const F::V r = F::Load(right + i);
        // The halving sits wholly on the encoding side: left 0.8 and right 0.2 give mid 0.5 and
        // side 0.3.
        F::Store(mid + i, F::Mul(F::Add(r, l), half));
        F::Store(side + i, F::Mul(F::Sub(l, r), half));
      },
      [&](int32_t i) {
        const float l = left[i];
        const float r = right[i];
        mid[i] = (r + l) * 0.5f;
        side[i] = (l - r) * 0.5f;
      });
}

// Inverts EncodeMidSide up to rounding, with no scaling of its own: mid 0.5 and side 0.3 return
// 0.8 and 0.2. Adding a factor here would change the level of a round trip.
int32_t DecodeMidSide(float* left, float* right, const float* mid, const float* side, int32_t n) {
  using F = FloatLanes;
  return FloatPasses<2>(
      n,
      [&](int32_t i) {
        const F::V m = F::Load(mid + i);
        const F::V s = F::Load(side + i);
        F::Store(left + i, F::Add(s, m));
        F::Store(right + i, F::Sub(m, s));
      },
      [&](int32_t i) {
        const float m = mid[i];
        const float s = side[i];
        left[i] = s + m;
        right[i] = m - s;
      });
}

// ---- modulation combine ----
//
// The maximum and minimum take the source (or constant) as the first operand: the source
// only where the comparison holds, so a tie or a NaN on either side keeps v.

int32_t ModulateAddConstant(float* y, int32_t n, float v, float d) {
  using F = FloatLanes;
  // The depth is applied once, ahead of the loop, so v = 0.5 and d = 0.2 add 0.1 to every sample.
  const float product = v * d;
  const F::V p = F::Set(product);
  return FloatPasses(
      n, [&](int32_t i) { F::Store(y + i, F::Add(F::Load(y + i), p)); },
      [&](int32_t i) { y[i] = y[i] + product; });
}

int32_t ModulateSubtractConstant(float* y, int32_t n, float v, float d) {
  using F = FloatLanes;
  const float product = v * d;
  const F::V p = F::Set(product);
  return FloatPasses(
      n, [&](int32_t i) { F::Store(y + i, F::Sub(F::Load(y + i), p)); },
      [&](int32_t i) { y[i] = y[i] - product; });
}

int32_t ModulateMaxConstant(float* y, int32_t n, float v, float d) {
  using F = FloatLanes;
  const F::V vv = F::Set(v);
  const F::V dv = F::Set(d);
  return FloatPasses(
      n,
      [&](int32_t i) {
        const F::V x = F::Load(y + i);
        // With v = 0.8 and d = 0.5, a sample of 0.2 moves halfway to 0.5. A sample of 0.9 is
        // already the larger, so the difference is zero and it stays.
        F::Store(y + i, F::MulAdd(dv, F::Sub(F::Max(vv, x), x), x));
      },
      [&](int32_t i) { y[i] = Scalar::MulAdd(d, Scalar::Max(v, y[i]) - y[i], y[i]); });
}

int32_t ModulateMinConstant(float* y, int32_t n, float v, float d) {
  using F = FloatLanes;
  const F::V vv = F::Set(v);
  const F::V dv = F::Set(d);
  return FloatPasses(
      n,
      [&](int32_t i) {
        const F::V x = F::Load(y + i);
        // The mirror of the maximum: v = 0.3 and d = 0.5 pull 0.8 down to 0.55, while samples
        // below 0.3 stay.
        F::Store(y + i, F::MulAdd(dv, F::Sub(F::Min(vv, x), x), x));
      },
      [&](int32_t i) { y[i] = Scalar::MulAdd(d, Scalar::Min(v, y[i]) - y[i], y[i]); });
}

int32_t ModulateMultiply(float* y, const float* s, int32_t n, float d) {
  // v - d (v - m v), both steps fused: v (1 - d + d m).
  using F = FloatLanes;
  const F::V dv = F::Set(d);
  return FloatPasses(
      n,
      [&](int32_t i) {
        const F::V x = F::Load(y + i);
        // The inner step gives x - s x, the outer takes d of that away from x. For x = 0.8, s =
        // 0.5 and d = 0.25, the inner is 0.4 and the result 0.7. A depth of 0 keeps x and a depth
        // of 1 gives s x, up to rounding.
        F::Store(y + i, F::NegMulAdd(dv, F::NegMulAdd(F::Load(s + i), x, x), x));
      },
      [&](int32_t i) {
        const float x = y[i];
        // The tail repeats both fused steps; forming s[i] * x as a separate product would round
        // differently from the vector loop.
        y[i] = Scalar::NegMulAdd(d, Scalar::NegMulAdd(s[i], x, x), x);
      });
}

// The source varies, so d * s[i] is fused into the subtraction, unlike the constant form, which
// prepares its product beforehand.
int32_t ModulateSubtract(float* y, const float* s, int32_t n, float d) {
  using F = FloatLanes;
  const F::V dv = F::Set(d);
  return FloatPasses(
      n, [&](int32_t i) { F::Store(y + i, F::NegMulAdd(dv, F::Load(s + i), F::Load(y + i))); },
      [&](int32_t i) { y[i] = Scalar::NegMulAdd(d, s[i], y[i]); });
}

int32_t ModulateMax(float* y, const float* s, int32_t n, float d) {
  using F = FloatLanes;
  const F::V dv = F::Set(d);
  return FloatPasses(
      n,
      [&](int32_t i) {
        const F::V x = F::Load(y + i);
        // A NaN in s makes Max return x, so the difference is zero and y survives. Swapping the
        // operands would let the NaN into y.
        F::Store(y + i, F::MulAdd(dv, F::Sub(F::Max(F::Load(s + i), x), x), x));
      },
      [&](int32_t i) { y[i] = Scalar::MulAdd(d, Scalar::Max(s[i], y[i]) - y[i], y[i]); });
}

int32_t ModulateMin(float* y, const float* s, int32_t n, float d) {
  using F = FloatLanes;
  const F::V dv = F::Set(d);
  return FloatPasses(
      n,
      [&](int32_t i) {
        const F::V x = F::Load(y + i);
        // The operand order matters here as in ModulateMax. x serves as comparison value, start of
        // the move and addend, so one load keeps all three consistent.
        F::Store(y + i, F::MulAdd(dv, F::Sub(F::Min(F::Load(s + i), x), x), x));
      },
      [&](int32_t i) { y[i] = Scalar::MulAdd(d, Scalar::Min(s[i], y[i]) - y[i], y[i]); });
}
