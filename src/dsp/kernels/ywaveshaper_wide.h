// The width-generic builds of the waveshaper block kernels and their selection, written over
// the float vector-width policies (FloatLanes, HalfFloatLanes, QuarterFloatLanes), the
// vector approximations (ywide_math.h) and the shaper operations of the width (Reciprocal),
// included inside a wide build's namespace after them.
//
// One loop per curve, mode and even term: full vectors, then one half vector (and at AVX-512
// one quarter vector), then single samples. Every branch of the transfer (the clip, knee, fold and sign decisions) is a lane
// mask in the vector steps. The vector steps evaluate sine, tanh and arctangent by polynomial
// approximations in registers and divide by the refined reciprocal; the single samples call
// the runtime's sinf, tanhf and atanf and divide exactly, so a block's last samples can differ
// from its body in the last bits. The wet/dry mix of the vector steps is mix s + (1 - mix) x
// with fused multiply-adds, that of the single samples the same without fusing.
//
// The anti-aliased kernels run one sample at a time in double precision, each quotient waiting
// on the previous sample's antiderivative; wider registers have nothing to add there, and the
// selection hands out the baseline build's (the same values on every level).
#pragma once

namespace {

using ywaveshaper::kNegligible;

// The record's values, copied once per call; the loops read only the copy.
struct ShaperParams {
  float mix, dry, amount, kneeSpan, asymmetry, gain, ceiling, drive, inverseDrive, foldScale;

  explicit ShaperParams(const YWaveshaper& w)
      : mix(w.mix),
        dry(1.0f - w.mix),
        amount(w.amount),
        kneeSpan(1.0f - w.amount),
        asymmetry(w.asymmetry),
        gain(w.gain),
        ceiling(w.ceiling),
        drive(w.drive),
        inverseDrive(w.inverseDrive),
        foldScale(w.foldScale) {}
};

// The same values in every lane of L.
template <typename L>
struct LaneParams {
  using V = typename L::V;
  V mix, dry, amount, kneeSpan, asymmetry, gain, ceiling, drive, inverseDrive, foldScale;

  explicit LaneParams(const ShaperParams& p)
      : mix(L::Set(p.mix)),
        dry(L::Set(p.dry)),
        amount(L::Set(p.amount)),
        kneeSpan(L::Set(p.kneeSpan)),
        asymmetry(L::Set(p.asymmetry)),
        gain(L::Set(p.gain)),
        ceiling(L::Set(p.ceiling)),
        drive(L::Set(p.drive)),
        inverseDrive(L::Set(p.inverseDrive)),
        foldScale(L::Set(p.foldScale)) {}
};

// n / d through the reciprocal estimate and one Newton-Raphson step.
template <typename L>
inline __attribute__((always_inline)) typename L::V Divide(typename L::V n, typename L::V d) {
  const typename L::V r = Reciprocal(d);
  const typename L::V q = L::Mul(n, r);
  return L::MulAdd(L::NegMulAdd(d, q, n), r, q);
}

// The triangle fold: z up to 1 unchanged, beyond it 0..1 with period 2, from the processor's
// truncation (out of range gives INT32_MIN, an even number).
template <typename L>
inline __attribute__((always_inline)) typename L::V FoldLanes(typename L::V z) {
  using V = typename L::V;
  const auto n = L::Truncate(z);
  const V r = L::Sub(z, L::IntToFloat(n));
  const V odd = L::FromBits(L::IntSub(L::IntSet(0), L::IntAnd(n, L::IntSet(1))));
  const V folded = L::Select(odd, L::Sub(L::Set(1.0f), r), r);
  return L::Select(L::Greater(z, L::Set(1.0f)), folded, z);
}

inline float FoldOne(float z) {
  if (z <= 1.0f) return z;
  const int32_t n = _mm_cvttss_si32(_mm_set_ss(z));
  const float r = z - static_cast<float>(n);
  return (n & 1) != 0 ? 1.0f - r : r;
}

// ---- the curves: g(t) = f(t drive) inverseDrive on lanes and on one sample ----

struct SineCurve {
  static constexpr int32_t kCode = 0;
  template <typename L>
  static typename L::V Lanes(const LaneParams<L>& p, typename L::V t) {
    return L::Mul(VectorSin<L>(L::Mul(t, p.drive)), p.inverseDrive);
  }
  static float One(const ShaperParams& p, float t) { return ::sinf(t * p.drive) * p.inverseDrive; }
};

// u - 0.15 u^2 - 0.15 u^3.
struct CubicCurve {
  static constexpr int32_t kCode = 1;
  template <typename L>
  static typename L::V Lanes(const LaneParams<L>& p, typename L::V t) {
    const typename L::V u = L::Mul(t, p.drive);
    const typename L::V k = L::Mul(L::Set(-ywaveshaper::kCubicCoefficient), L::Mul(u, u));
    return L::Mul(L::MulAdd(k, u, L::Add(k, u)), p.inverseDrive);
  }
  static float One(const ShaperParams& p, float t) {
    const float u = t * p.drive;
    const float k = ywaveshaper::kCubicCoefficient * u * u;
    return (u + Scalar::NegMulAdd(u, k, -k)) * p.inverseDrive;
  }
};

// 1 - (u - 1)^2.
struct ParabolaCurve {
  static constexpr int32_t kCode = 2;
  template <typename L>
  static typename L::V Lanes(const LaneParams<L>& p, typename L::V t) {
    const typename L::V one = L::Set(1.0f);
    const typename L::V e = L::MulSub(t, p.drive, one);
    return L::Mul(L::NegMulAdd(e, e, one), p.inverseDrive);
  }
  static float One(const ShaperParams& p, float t) {
    const float e = Scalar::MulSub(t, p.drive, 1.0f);
    return Scalar::NegMulAdd(e, e, 1.0f) * p.inverseDrive;
  }
};

// u / (1 + u^2) written t / (1 + (drive t)^2), which needs no output scale.
struct RationalCurve {
  static constexpr int32_t kCode = 3;
  template <typename L>
  static typename L::V Lanes(const LaneParams<L>& p, typename L::V t) {
    const typename L::V d = L::Mul(p.drive, t);
    return Divide<L>(t, L::MulAdd(d, d, L::Set(1.0f)));
  }
  static float One(const ShaperParams& p, float t) {
    const float d = p.drive * t;
    return t / Scalar::MulAdd(d, d, 1.0f);
  }
};

// tanh u: below 0.625 the odd polynomial, above it 1 - 2 / (e^(2u) + 1), from 44.4 on 1.
struct TanhCurve {
  static constexpr int32_t kCode = 4;
  template <typename L>
  static typename L::V Lanes(const LaneParams<L>& p, typename L::V t) {
    using V = typename L::V;
    const V u = L::Mul(t, p.drive);
    const V small = L::GreaterEqual(L::Set(0.625f), u);
    V result = L::Zero();
    if (L::Any(small)) {
      const V z = L::Mul(u, u);
      V q = L::MulAdd(L::Set(-0.00570498873f), z, L::Set(0.020639088f));
      q = L::MulAdd(q, z, L::Set(-0.0537397154f));
      q = L::MulAdd(q, z, L::Set(0.133314416f));
      q = L::MulAdd(q, z, L::Set(-0.333332807f));
      result = L::MulAdd(L::Mul(z, u), q, u);
    }
    if (!L::All(small)) {
      const V e = VectorExp<L>(L::Add(u, u));
      const V large = L::NegMulAdd(L::Set(2.0f), Reciprocal2<L>(L::Add(e, L::Set(1.0f))), L::Set(1.0f));
      result = L::Select(small, result, large);
      result = L::Select(L::Greater(u, L::Set(44.4f)), L::Set(1.0f), result);
    }
    return L::Mul(result, p.inverseDrive);
  }
  // 1 / d refined once; an infinite d gives 0.
  template <typename L>
  static typename L::V Reciprocal2(typename L::V d) {
    return Divide<L>(L::Set(1.0f), d);
  }
  static float One(const ShaperParams& p, float t) { return ::tanhf(t * p.drive) * p.inverseDrive; }
};

// u (u^2 + 27) / (9 u^2 + 27).
struct RationalTanhCurve {
  static constexpr int32_t kCode = 5;
  template <typename L>
  static typename L::V Lanes(const LaneParams<L>& p, typename L::V t) {
    using V = typename L::V;
    const V u = L::Mul(t, p.drive);
    const V u2 = L::Mul(u, u);
    const V k27 = L::Set(27.0f);
    const V n = L::Mul(L::Mul(u, p.inverseDrive), L::Add(u2, k27));
    return Divide<L>(n, L::MulAdd(L::Set(9.0f), u2, k27));
  }
  static float One(const ShaperParams& p, float t) {
    const float u = t * p.drive;
    const float u2 = u * u;
    return (u * p.inverseDrive) * (u2 + 27.0f) / Scalar::MulAdd(9.0f, u2, 27.0f);
  }
};

// atan u: u above tan(3 pi / 8) through -1 / u and pi / 2, from tan(pi / 8) on through
// (u - 1) / (u + 1) and pi / 4, then the odd polynomial of the reduced value.
struct ArctanCurve {
  static constexpr int32_t kCode = 6;
  template <typename L>
  static typename L::V Lanes(const LaneParams<L>& p, typename L::V t) {
    using V = typename L::V;
    // An infinite argument is held at 1e30 (whose arctangent is pi / 2 in float), where the
    // refined reciprocal would turn 1 / infinity into a NaN; a NaN stays a NaN.
    const V u = L::Min(L::Set(1e30f), L::Mul(t, p.drive));
    const V one = L::Set(1.0f);
    const V high = L::Greater(u, L::Set(2.4142137f));
    const V middle = L::AndNot(high, L::GreaterEqual(u, L::Set(0.41421357f)));
    const V numerator = L::Select(high, L::Set(-1.0f), L::Select(middle, L::Sub(u, one), u));
    const V denominator = L::Select(high, u, L::Select(middle, L::Add(u, one), one));
    const V offset = L::Select(high, L::Set(1.5707964f), L::And(middle, L::Set(0.78539819f)));
    const V z = Divide<L>(numerator, denominator);
    const V w = L::Mul(z, z);
    V q = L::MulAdd(L::Set(0.0805374458f), w, L::Set(-0.138776854f));
    q = L::MulAdd(q, w, L::Set(0.199777111f));
    q = L::MulAdd(q, w, L::Set(-0.333329499f));
    const V atan = L::Add(offset, L::MulAdd(L::Mul(w, z), q, z));
    return L::Mul(atan, p.inverseDrive);
  }
  static float One(const ShaperParams& p, float t) { return ::atanf(t * p.drive) * p.inverseDrive; }
};

// ---- the frame: mode, sign, even term and mix ----

enum class Mode { Plain, Knee, Folded, KneeFolded };

template <class C, Mode M>
inline float ShapedOne(const ShaperParams& p, float v) {
  if constexpr (M == Mode::Plain) {
    return v >= 1.0f ? p.ceiling : C::One(p, v) * p.gain;
  } else if constexpr (M == Mode::Knee) {
    if (v < p.amount) return v * p.gain;
    if (v >= 1.0f) return p.ceiling;
    return (C::One(p, v - p.amount) + p.amount) * p.gain;
  } else if constexpr (M == Mode::Folded) {
    return C::One(p, FoldOne(v)) * p.gain;
  } else {
    if (v < p.amount) return v * p.gain;
    float t = v - p.amount;
    if (v > 1.0f) t = FoldOne(t * p.foldScale) * p.kneeSpan;
    return (C::One(p, t) + p.amount) * p.gain;
  }
}

template <class C, Mode M, typename L>
inline __attribute__((always_inline)) typename L::V ShapedLanes(const LaneParams<L>& p, typename L::V v) {
  using V = typename L::V;
  const V one = L::Set(1.0f);
  if constexpr (M == Mode::Plain) {
    const V curve = L::Mul(C::template Lanes<L>(p, v), p.gain);
    return L::Select(L::GreaterEqual(v, one), p.ceiling, curve);
  } else if constexpr (M == Mode::Knee) {
    const V curve = L::Mul(L::Add(C::template Lanes<L>(p, L::Sub(v, p.amount)), p.amount), p.gain);
    const V y = L::Select(L::GreaterEqual(v, one), p.ceiling, curve);
    return L::Select(L::Less(v, p.amount), L::Mul(v, p.gain), y);
  } else if constexpr (M == Mode::Folded) {
    return L::Mul(C::template Lanes<L>(p, FoldLanes<L>(v)), p.gain);
  } else {
    const V t = L::Sub(v, p.amount);
    const V folded = L::Mul(FoldLanes<L>(L::Mul(t, p.foldScale)), p.kneeSpan);
    const V u = L::Select(L::Greater(v, one), folded, t);
    const V y = L::Mul(L::Add(C::template Lanes<L>(p, u), p.amount), p.gain);
    return L::Select(L::Less(v, p.amount), L::Mul(v, p.gain), y);
  }
}

// s = y with the sign of x, then the mix; with the even term, asymmetry min(|s - x|, |s|)^2
// inside the mix. The dry and the wet share are weighted apart, (1 - mix) x + mix s, and not
// as x + mix (s - x): with full mix the output is then the shaped value itself however loud
// the input, where the difference would cancel it away.
template <bool kEven>
inline float OutputOne(const ShaperParams& p, float x, float y) {
  const float s = __builtin_copysignf(y, x);
  if constexpr (kEven) {
    const float m = Scalar::Min(Scalar::Abs(s - x), Scalar::Abs(s));
    return x * p.dry + (s + p.asymmetry * (m * m)) * p.mix;
  } else {
    return x * p.dry + s * p.mix;
  }
}

template <bool kEven, typename L>
inline __attribute__((always_inline)) typename L::V OutputLanes(const LaneParams<L>& p, typename L::V x,
                                                               typename L::V y) {
  using V = typename L::V;
  const V sign = L::SignBit();
  const V s = L::Or(L::AndNot(sign, y), L::And(sign, x));
  const V dry = L::Mul(p.dry, x);
  if constexpr (kEven) {
    const V m = L::Min(L::AndNot(sign, L::Sub(s, x)), L::AndNot(sign, s));
    return L::MulAdd(p.mix, L::MulAdd(p.asymmetry, L::Mul(m, m), s), dry);
  } else {
    return L::MulAdd(p.mix, s, dry);
  }
}

template <class C, Mode M, bool kEven, typename L>
inline __attribute__((always_inline)) void ShapeLanes(const LaneParams<L>& p, const float* in, float* out) {
  using V = typename L::V;
  const V x = L::Load(in);
  L::Store(out, OutputLanes<kEven, L>(p, x, ShapedLanes<C, M, L>(p, L::AndNot(L::SignBit(), x))));
}

template <class C, Mode M, bool kEven>
void RunShaper(const ShaperParams& p, const float* in, float* out, int32_t count) {
  using F = FloatLanes;
  using H = HalfFloatLanes;
  int32_t i = 0;
  if (count >= F::kLanes) {
    const LaneParams<F> lanes(p);
    for (; i + 2 * F::kLanes <= count; i += 2 * F::kLanes) {
      ShapeLanes<C, M, kEven, F>(lanes, in + i, out + i);
      ShapeLanes<C, M, kEven, F>(lanes, in + i + F::kLanes, out + i + F::kLanes);
    }
    if (i + F::kLanes <= count) {
      ShapeLanes<C, M, kEven, F>(lanes, in + i, out + i);
      i += F::kLanes;
    }
  }
  if (i + H::kLanes <= count) {
    ShapeLanes<C, M, kEven, H>(LaneParams<H>(p), in + i, out + i);
    i += H::kLanes;
  }
  // A quarter vector where the width has one narrower than its half (AVX-512: 16, 8, then
  // 4); at AVX2, whose half already is four lanes, fewer than four samples are left here.
  using Q = QuarterFloatLanes;
  if (i + Q::kLanes <= count) {
    ShapeLanes<C, M, kEven, Q>(LaneParams<Q>(p), in + i, out + i);
    i += Q::kLanes;
  }
  for (; i < count; ++i) {
    const float x = in[i];
    out[i] = OutputOne<kEven>(p, x, ShapedOne<C, M>(p, Scalar::Abs(x)));
  }
}

template <class C, Mode M>
void ShaperKernel(const YWaveshaper* record, YWaveshaperState* /*state*/, const float* in, float* out,
                  int32_t count) {
  if (count <= 0) return;
  const ShaperParams p(*record);
  if (static_cast<double>(p.asymmetry) > kNegligible) {
    RunShaper<C, M, true>(p, in, out, count);
  } else {
    RunShaper<C, M, false>(p, in, out, count);
  }
}

// Per curve: plain, plain folded, knee, knee folded.
template <class C>
constexpr YWaveshaperKernel kShaperRow[4] = {
    &ShaperKernel<C, Mode::Plain>,
    &ShaperKernel<C, Mode::Folded>,
    &ShaperKernel<C, Mode::Knee>,
    &ShaperKernel<C, Mode::KneeFolded>,
};

constexpr const YWaveshaperKernel* kShaperRows[ywaveshaper::kCurveCount] = {
    kShaperRow<SineCurve>,  kShaperRow<CubicCurve>,        kShaperRow<ParabolaCurve>, kShaperRow<RationalCurve>,
    kShaperRow<TanhCurve>,  kShaperRow<RationalTanhCurve>, kShaperRow<ArctanCurve>,
};

// Codes 7 and 8 share the rows of 1 and 6; the folding flag picks the folding kernel.
constexpr int32_t kShaperRowOfShape[ywaveshaper::kShapeCount] = {0, 1, 2, 3, 4, 5, 6, 1, 6};

}  // namespace

YWaveshaperKernel GetWaveshaperKernel(bool antiAliased, bool amountAboveEpsilon, bool folding, int32_t shape) {
  if (static_cast<uint32_t>(shape) >= static_cast<uint32_t>(ywaveshaper::kShapeCount)) return nullptr;
  if (antiAliased) return baseline::GetWaveshaperKernel(true, false, false, shape);
  const YWaveshaperKernel* const row = kShaperRows[kShaperRowOfShape[shape]];
  return row[(amountAboveEpsilon ? 2 : 0) + (folding ? 1 : 0)];
}
