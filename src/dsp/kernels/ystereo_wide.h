// The stereo pan, pan-law and width kernels of the wide builds, written once over the
// vector-width policies (see ywide_avx2_vector.h, ywide_loops.h) and included inside a wide
// build's namespace.
//
// A stage maps (x1, x2) to (y1, y2) = (c11 x1 + c12 x2, c21 x1 + c22 x2), each output as
// c12 x2 fused onto (c11 x1), or with the accumulate flag onto (c11 x1 + out) fused as well;
// an envelope multiplies both inputs first. Every vector reads its inputs before it writes,
// so the outputs may be the input blocks themselves.
#pragma once

#include "dsp/kernels/ywide_loops.h"

namespace {

struct PanMatrix {
  float c11, c12, c21, c22;
};

// The pan matrix of gain g and pan p: p < 0 (only then: -0 and NaN take the other case) fades
// the second output and carries the second input into the first.
inline PanMatrix PanCoefficients(float g, float p) {
  if (p < 0.0f) return {g, Scalar::FlipSign(g * p), 0.0f, Scalar::MulAdd(p, g, g)};
  return {Scalar::NegMulAdd(p, g, g), 0.0f, p * g, g};
}

// 1 + |p| (law - 1), as one fused step.
inline float LawFactor(float p, float law) { return Scalar::MulAdd(Scalar::Abs(p), law + -1.0f, 1.0f); }

// The normalising width scale 0.5 / sqrt(0.5 w w + 0.5), the square root and the division
// exact in double and the result rounded once.
inline float NormalisedWidthScale(float w) {
  const float h = Scalar::MulAdd(0.5f * w, w, 0.5f);
  return Scalar::ToFloat(0.5 / Scalar::Sqrt(static_cast<double>(h)));
}

// The width matrix [[a, b], [b, a]] of scale k: a = k w + k, b = k - k w.
inline void WidthCoefficients(float k, float w, float& a, float& b) {
  a = Scalar::MulAdd(k, w, k);
  b = Scalar::NegMulAdd(k, w, k);
}

template <bool kAdd, bool kEnvelope>
void ApplyPan(float* out1, float* out2, const float* in1, const float* in2, int32_t n,
              const PanMatrix& m, const float* v) {
  using F = FloatLanes;
  const F::V c11 = F::Set(m.c11);
  const F::V c12 = F::Set(m.c12);
  const F::V c21 = F::Set(m.c21);
  const F::V c22 = F::Set(m.c22);
  Passes<F::kLanes, 1>(
      n,
      [&](int32_t i) {
        F::V x1 = F::Load(in1 + i);
        F::V x2 = F::Load(in2 + i);
        if constexpr (kEnvelope) {
          const F::V e = F::Load(v + i);
          x1 = F::Mul(x1, e);
          x2 = F::Mul(x2, e);
        }
        if constexpr (kAdd) {
          const F::V y1 = F::MulAdd(c12, x2, F::MulAdd(c11, x1, F::Load(out1 + i)));
          const F::V y2 = F::MulAdd(c22, x2, F::MulAdd(c21, x1, F::Load(out2 + i)));
          F::Store(out1 + i, y1);
          F::Store(out2 + i, y2);
        } else {
          const F::V y1 = F::MulAdd(c12, x2, F::Mul(c11, x1));
          const F::V y2 = F::MulAdd(c22, x2, F::Mul(c21, x1));
          F::Store(out1 + i, y1);
          F::Store(out2 + i, y2);
        }
      },
      [&](int32_t i) {
        float x1 = in1[i];
        float x2 = in2[i];
        if constexpr (kEnvelope) {
          x1 = x1 * v[i];
          x2 = x2 * v[i];
        }
        float y1;
        float y2;
        if constexpr (kAdd) {
          y1 = Scalar::MulAdd(m.c12, x2, Scalar::MulAdd(m.c11, x1, out1[i]));
          y2 = Scalar::MulAdd(m.c22, x2, Scalar::MulAdd(m.c21, x1, out2[i]));
        } else {
          y1 = Scalar::MulAdd(m.c12, x2, m.c11 * x1);
          y2 = Scalar::MulAdd(m.c22, x2, m.c21 * x1);
        }
        out1[i] = y1;
        out2[i] = y2;
      });
}

// Picks one of the four loops once per call.
void ApplyPan(float* out1, float* out2, const float* in1, const float* in2, int32_t n,
              const PanMatrix& m, bool add, const float* v) {
  if (n <= 0) return;
  if (add) {
    if (v != nullptr) return ApplyPan<true, true>(out1, out2, in1, in2, n, m, v);
    return ApplyPan<true, false>(out1, out2, in1, in2, n, m, v);
  }
  if (v != nullptr) return ApplyPan<false, true>(out1, out2, in1, in2, n, m, v);
  ApplyPan<false, false>(out1, out2, in1, in2, n, m, v);
}

// A float ramp: lanes start + lane * step by fused multiply-adds, every vector plus kLanes
// steps; the tail restarts at its first element and adds step per sample.
struct FloatLaneRamp {
  using F = FloatLanes;
  FloatLaneRamp(float start, float step)
      : value(F::MulAdd(F::Iota(0), F::Set(step), F::Set(start))),
        advance(F::Set(static_cast<float>(F::kLanes) * step)) {}
  F::V Next() {
    const F::V current = value;
    value = F::Add(value, advance);
    return current;
  }
  F::V value, advance;
};

struct PanRampParameters {
  float g0, dg, p0, dp, l0, dl;
};

// The pan matrix with gain and pan (and, with kLaw, the law) ramped per sample; every lane
// takes its case from its own pan.
template <bool kAdd, bool kEnvelope, bool kLaw>
void ApplyPanRamp(float* out1, float* out2, const float* in1, const float* in2, int32_t n,
                  const PanRampParameters& r, const float* v) {
  using F = FloatLanes;
  const int32_t done = n - n % F::kLanes;
  if (done > 0) {
    FloatLaneRamp gain(r.g0, r.dg);
    FloatLaneRamp pan(r.p0, r.dp);
    FloatLaneRamp law(r.l0, r.dl);
    const F::V zero = F::Zero();
    const F::V one = F::Set(1.0f);
    const F::V minusOne = F::Set(-1.0f);
    for (int32_t i = 0; i < done; i += F::kLanes) {
      const F::V g = gain.Next();
      const F::V p = pan.Next();
      const F::V left = F::Less(p, zero);
      const F::V gp = F::Mul(g, p);
      const F::V c11 = F::Select(left, g, F::NegMulAdd(p, g, g));
      const F::V c12 = F::Select(left, F::Xor(gp, F::SignBit()), zero);
      const F::V c21 = F::Select(left, zero, F::Mul(p, g));
      const F::V c22 = F::Select(left, F::MulAdd(p, g, g), g);
      F::V x1 = F::Load(in1 + i);
      F::V x2 = F::Load(in2 + i);
      if constexpr (kEnvelope) {
        const F::V e = F::Load(v + i);
        x1 = F::Mul(x1, e);
        x2 = F::Mul(x2, e);
      }
      F::V y1;
      F::V y2;
      if constexpr (kLaw) {
        const F::V l = law.Next();
        const F::V f = F::MulAdd(F::AndNot(F::SignBit(), p), F::Add(l, minusOne), one);
        y1 = F::MulAdd(c12, x2, F::Mul(c11, x1));
        y2 = F::MulAdd(c22, x2, F::Mul(c21, x1));
        if constexpr (kAdd) {
          y1 = F::MulAdd(f, y1, F::Load(out1 + i));
          y2 = F::MulAdd(f, y2, F::Load(out2 + i));
        } else {
          y1 = F::Mul(y1, f);
          y2 = F::Mul(y2, f);
        }
      } else if constexpr (kAdd) {
        y1 = F::MulAdd(c12, x2, F::MulAdd(c11, x1, F::Load(out1 + i)));
        y2 = F::MulAdd(c22, x2, F::MulAdd(c21, x1, F::Load(out2 + i)));
      } else {
        y1 = F::MulAdd(c12, x2, F::Mul(c11, x1));
        y2 = F::MulAdd(c22, x2, F::Mul(c21, x1));
      }
      F::Store(out1 + i, y1);
      F::Store(out2 + i, y2);
    }
  }
  const float first = static_cast<float>(done);
  float g = Scalar::MulAdd(first, r.dg, r.g0);
  float p = Scalar::MulAdd(first, r.dp, r.p0);
  float l = Scalar::MulAdd(first, r.dl, r.l0);
  for (int32_t i = done; i < n; ++i) {
    const PanMatrix m = PanCoefficients(g, p);
    float x1 = in1[i];
    float x2 = in2[i];
    if constexpr (kEnvelope) {
      x1 = x1 * v[i];
      x2 = x2 * v[i];
    }
    float y1;
    float y2;
    if constexpr (kLaw) {
      const float f = LawFactor(p, l);
      y1 = Scalar::MulAdd(m.c12, x2, m.c11 * x1);
      y2 = Scalar::MulAdd(m.c22, x2, m.c21 * x1);
      if constexpr (kAdd) {
        y1 = Scalar::MulAdd(f, y1, out1[i]);
        y2 = Scalar::MulAdd(f, y2, out2[i]);
      } else {
        y1 = y1 * f;
        y2 = y2 * f;
      }
    } else if constexpr (kAdd) {
      y1 = Scalar::MulAdd(m.c12, x2, Scalar::MulAdd(m.c11, x1, out1[i]));
      y2 = Scalar::MulAdd(m.c22, x2, Scalar::MulAdd(m.c21, x1, out2[i]));
    } else {
      y1 = Scalar::MulAdd(m.c12, x2, m.c11 * x1);
      y2 = Scalar::MulAdd(m.c22, x2, m.c21 * x1);
    }
    out1[i] = y1;
    out2[i] = y2;
    g += r.dg;
    p += r.dp;
    if constexpr (kLaw) l += r.dl;
  }
}

template <bool kLaw>
void ApplyPanRamp(float* out1, float* out2, const float* in1, const float* in2, int32_t n,
                  const PanRampParameters& r, bool add, const float* v) {
  if (n <= 0) return;
  if (add) {
    if (v != nullptr) return ApplyPanRamp<true, true, kLaw>(out1, out2, in1, in2, n, r, v);
    return ApplyPanRamp<true, false, kLaw>(out1, out2, in1, in2, n, r, v);
  }
  if (v != nullptr) return ApplyPanRamp<false, true, kLaw>(out1, out2, in1, in2, n, r, v);
  ApplyPanRamp<false, false, kLaw>(out1, out2, in1, in2, n, r, v);
}

// The width matrix per sample of a double ramp: k, a and b in double, rounded to float.
template <bool kNormalise>
inline void RampWidthCoefficients(double w, float& a, float& b) {
  if constexpr (kNormalise) {
    const double h = Scalar::MulAdd(0.5 * w, w, 0.5);
    const double k = static_cast<double>(Scalar::ToFloat(0.5 / Scalar::Sqrt(h)));
    a = Scalar::ToFloat(Scalar::MulAdd(k, w, k));
    b = Scalar::ToFloat(k - k * w);
  } else {
    a = Scalar::ToFloat(Scalar::MulAdd(0.5, w, 0.5));
    b = Scalar::ToFloat(0.5 - 0.5 * w);
  }
}

template <bool kNormalise>
inline void RampWidthCoefficients(DoubleLanes::V w, DoubleLanes::V& a, DoubleLanes::V& b) {
  using D = DoubleLanes;
  const D::V half = D::Set(0.5);
  if constexpr (kNormalise) {
    const D::V h = D::MulAdd(D::Mul(half, w), w, half);
    const D::V k = D::RoundToFloat(D::Div(half, D::Sqrt(h)));
    a = D::MulAdd(k, w, k);
    b = D::Sub(k, D::Mul(k, w));
  } else {
    a = D::MulAdd(half, w, half);
    b = D::Sub(half, D::Mul(half, w));
  }
}

template <bool kNormalise>
void ApplyWidthRamp(float* out1, float* out2, const float* in1, const float* in2, int32_t n,
                    double w0, double dw) {
  using F = FloatLanes;
  using D = DoubleLanes;
  const int32_t done = n - n % F::kLanes;
  if (done > 0) {
    D::V wLow = D::MulAdd(D::Iota(0), D::Set(dw), D::Set(w0));
    D::V wHigh = D::MulAdd(D::Iota(D::kLanes), D::Set(dw), D::Set(w0));
    const D::V advance = D::Set(static_cast<double>(F::kLanes) * dw);
    for (int32_t i = 0; i < done; i += F::kLanes) {
      D::V aLow, bLow, aHigh, bHigh;
      RampWidthCoefficients<kNormalise>(wLow, aLow, bLow);
      RampWidthCoefficients<kNormalise>(wHigh, aHigh, bHigh);
      const F::V a = FloatRampLanes::ToFloats(aLow, aHigh);
      const F::V b = FloatRampLanes::ToFloats(bLow, bHigh);
      const F::V x1 = F::Load(in1 + i);
      const F::V x2 = F::Load(in2 + i);
      F::Store(out1 + i, F::MulAdd(a, x1, F::Mul(b, x2)));
      F::Store(out2 + i, F::MulAdd(b, x1, F::Mul(a, x2)));
      wLow = D::Add(wLow, advance);
      wHigh = D::Add(wHigh, advance);
    }
  }
  double w = Scalar::MulAdd(static_cast<double>(done), dw, w0);
  for (int32_t i = done; i < n; ++i) {
    float a;
    float b;
    RampWidthCoefficients<kNormalise>(w, a, b);
    const float x1 = in1[i];
    const float x2 = in2[i];
    out1[i] = Scalar::MulAdd(a, x1, b * x2);
    out2[i] = Scalar::MulAdd(b, x1, a * x2);
    w += dw;
  }
}

}  // namespace

int32_t Balance(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g,
                float b, bool add, const float* v) {
  ApplyPan(outL, outR, inL, inR, n, PanCoefficients(g, b), add, v);
  return 0;
}

int32_t BalanceRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                    float g0, float dg, float b0, float db, bool add, const float* v) {
  ApplyPanRamp<false>(outL, outR, inL, inR, n, {g0, dg, b0, db, 1.0f, 0.0f}, add, v);
  return 0;
}

int32_t BalanceCompensated(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                           float g, float b, float c, bool add, const float* v) {
  const float f = LawFactor(b, c);
  const PanMatrix m = PanCoefficients(g, b);
  ApplyPan(outL, outR, inL, inR, n, {m.c11 * f, m.c12 * f, m.c21 * f, m.c22 * f}, add, v);
  return 0;
}

int32_t BalanceCompensatedRamp(float* outL, float* outR, const float* inL, const float* inR,
                               int32_t n, float g0, float dg, float b0, float db, float c0,
                               float dc, bool add, const float* v) {
  ApplyPanRamp<true>(outL, outR, inL, inR, n, {g0, dg, b0, db, c0, dc}, add, v);
  return 0;
}

int32_t WidthBalance(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                     float g, float b, float w, bool add, const float* v) {
  // The width matrix first, then the pan: M = P [[a, bw], [bw, a]].
  float a;
  float bw;
  WidthCoefficients(NormalisedWidthScale(w), w, a, bw);
  const PanMatrix p = PanCoefficients(g, b);
  const PanMatrix m = {Scalar::MulAdd(p.c11, a, p.c12 * bw), Scalar::MulAdd(p.c11, bw, p.c12 * a),
                       Scalar::MulAdd(p.c21, a, p.c22 * bw), Scalar::MulAdd(p.c21, bw, p.c22 * a)};
  ApplyPan(outL, outR, inL, inR, n, m, add, v);
  return 0;
}

int32_t Width(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float w,
              bool normalise) {
  using F = FloatLanes;
  if (n <= 0) return 0;
  if (static_cast<double>(Scalar::Abs(w - 1.0f)) < 1e-10) {
    // An unchanged image: nothing to compute, and nothing to do at all in place.
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    if (outL != inL) std::memmove(outL, inL, bytes);
    if (outR != inR) std::memmove(outR, inR, bytes);
    return 0;
  }
  float a;
  float b;
  WidthCoefficients(normalise ? NormalisedWidthScale(w) : 0.5f, w, a, b);
  const F::V av = F::Set(a);
  const F::V bv = F::Set(b);
  return FloatPasses<2>(
      n,
      [&](int32_t i) {
        const F::V x1 = F::Load(inL + i);
        const F::V x2 = F::Load(inR + i);
        F::Store(outL + i, F::MulAdd(av, x1, F::Mul(bv, x2)));
        F::Store(outR + i, F::MulAdd(bv, x1, F::Mul(av, x2)));
      },
      [&](int32_t i) {
        const float x1 = inL[i];
        const float x2 = inR[i];
        outL[i] = Scalar::MulAdd(a, x1, b * x2);
        outR[i] = Scalar::MulAdd(b, x1, a * x2);
      });
}

int32_t WidthRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                  double w0, double dw, bool normalise) {
  if (n <= 0) return 0;
  if (normalise) {
    ApplyWidthRamp<true>(outL, outR, inL, inR, n, w0, dw);
  } else {
    ApplyWidthRamp<false>(outL, outR, inL, inR, n, w0, dw);
  }
  return 0;
}
