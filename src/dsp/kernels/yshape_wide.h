// The width-generic builds of the signal generator's 29 shape transforms (slots 5 to 33),
// written over the vector-width policies and the one-element policy (ywide_one.h), so that a
// transform's formula is written once for its lanes and its remainder, and included inside a
// wide build's namespace after them and the vector approximations (ywide_math.h).
//
// Every transform takes (table, out, phase, param, shift, count, cubic): sample i uses the
// parameter param[i >> (shift & 31)] (param[i] when shift is 0), and each of its table reads is
// the build's own linear or cubic read (WavetableReadLinear, WavetableReadCubic), which wrap
// every position into the cycle. Lanes: vectors of the full width while a whole one remains,
// then one half-width vector, then the last zero to three samples one at a time.
//
// What the vector lanes do differently from the remainder (and from the baseline build):
// they fuse the products that are added; they divide by the reciprocal estimate refined by
// one Newton step; they take powers as exp(b log a), sines and cosines through the vector
// approximations. The remainder divides exactly and calls the runtime's expf, exp2f, powf,
// sinf and the double cos.
#pragma once

#include "dsp/kernels/ywide_one.h"

namespace {

using Table = const float* const*;
using F1 = One<float>;

// ---- lane steps that differ between the vector lanes and one element ----

// n / d: the reciprocal estimate r refined by one Newton step on the quotient in the lanes,
// q0 = n r, q = q0 - r (q0 d - n); exact for one element.
template <typename L>
inline __attribute__((always_inline)) typename L::V Quotient(typename L::V n, typename L::V d) {
  if constexpr (kIsOne<L>) {
    return n / d;
  } else {
    const typename L::V r = L::Reciprocal(d);
    const typename L::V q0 = L::Mul(n, r);
    return L::NegMulAdd(r, L::MulSub(q0, d, n), q0);
  }
}

// a^b as exp(b log a) in the lanes, powf for one element.
template <typename L>
inline __attribute__((always_inline)) typename L::V Power(typename L::V a, typename L::V b) {
  if constexpr (kIsOne<L>) {
    return ::powf(a, b);
  } else {
    return VectorExp<L>(L::Mul(b, VectorLog<L>(a)));
  }
}

// ---- parameters ----

// The parameter of sample i of the call, for a vector of lanes from i or for one sample.
struct Params {
  const float* param;
  int32_t shift;

  Params(const float* values, int32_t s) : param(values), shift(s & 31) {}

  template <typename L>
  inline __attribute__((always_inline)) typename L::V At(int32_t i) const {
    if constexpr (kIsOne<L>) {
      return param[i >> shift];
    } else {
      if (shift == 0) return L::Load(param + i);
      alignas(64) float lanes[L::kLanes];
      for (int32_t k = 0; k < L::kLanes; ++k) lanes[k] = param[(i + k) >> shift];
      return L::Load(lanes);
    }
  }
};

// body(L, i) over the samples [0, count): full vectors, one half vector (at AVX-512 then one
// quarter vector), then one at a time.
template <typename Body>
inline __attribute__((always_inline)) void ForLanes(int32_t count, Body body) {
  int32_t i = 0;
  for (; i + FloatLanes::kLanes <= count; i += FloatLanes::kLanes) body(FloatLanes{}, i);
  if (i + HalfFloatLanes::kLanes <= count) {
    body(HalfFloatLanes{}, i);
    i += HalfFloatLanes::kLanes;
  }
  // At AVX-512 one quarter vector of four (AVX2's half already is four lanes).
  if (i + QuarterFloatLanes::kLanes <= count) {
    body(QuarterFloatLanes{}, i);
    i += QuarterFloatLanes::kLanes;
  }
  for (; i < count; ++i) body(F1{}, i);
}

// ---- table reads ----

inline void Read(Table table, float* out, const float* phase, int32_t count, uint8_t cubic) {
  if (cubic != 0) {
    WavetableReadCubic(table, out, phase, count);
  } else {
    WavetableReadLinear(table, out, phase, count);
  }
}

// ---- warps, each over a lane policy L: the warped phase of x with parameter p ----

// Slots 5 and 18: the breakpoint s = 0.01 + 0.98 p; the part up to s plays the first half of
// the table. One element forms s as 0.98 p + 0.01 and 1 - s as 0.99 - 0.98 p.
template <typename L>
inline __attribute__((always_inline)) typename L::V WarpSymmetry(typename L::V x, typename L::V p) {
  using V = typename L::V;
  V s, rest;
  if constexpr (kIsOne<L>) {
    s = 0.98f * p + 0.01f;
    rest = 0.99f - 0.98f * p;
  } else {
    s = L::MulAdd(L::Set(0.98f), p, L::Set(0.01f));
    rest = L::Sub(L::Set(1.0f), s);
  }
  const V half = L::Set(0.5f);
  const V lower = Quotient<L>(L::Mul(half, x), s);
  const V upper = L::Add(half, Quotient<L>(L::Mul(half, L::Sub(x, s)), rest));
  return L::Select(L::GreaterEqual(s, x), lower, upper);
}

// Slots 6 and 19: from p = 0.5 up x^k, below it max(0, 1 - (1 - x)^k), with k = 2^|6p - 3|
// (e^(|2p - 1| ln 8) in the lanes). The mirrored form limits its x^k to 1.
template <typename L>
inline __attribute__((always_inline)) typename L::V PowerCurveWarp(typename L::V x, typename L::V p,
                                                                bool limitUpper) {
  using V = typename L::V;
  const V one = L::Set(1.0f);
  V k;
  if constexpr (kIsOne<L>) {
    // A parameter that is not a number takes the upper branch here.
    const bool below = p < 0.5f;
    k = ::exp2f(below ? 3.0f - 6.0f * p : 6.0f * p - 3.0f);
    const float power = ::powf(below ? 1.0f - x : x, k);
    if (below) return L::Max(0.0f, 1.0f - power);
    return limitUpper ? L::Min(power, 1.0f) : power;
  } else {
    const V upper = L::GreaterEqual(p, L::Set(0.5f));
    k = VectorExp<L>(L::Mul(L::Abs(L::MulSub(L::Set(2.0f), p, one)), L::Set(2.0794415f)));
    const V power = Power<L>(L::Select(upper, x, L::Sub(one, x)), k);
    const V rising = limitUpper ? L::Min(power, one) : power;
    return L::Select(upper, rising, L::Max(L::Zero(), L::Sub(one, power)));
  }
}

// Slot 7: c = 0.01 + 0.99 p; the table plays once up to c, then holds entry 0.
template <typename L>
inline __attribute__((always_inline)) typename L::V WarpCompressedCycle(typename L::V x, typename L::V p) {
  using V = typename L::V;
  V c;
  if constexpr (kIsOne<L>) {
    c = 0.99f * p + 0.01f;
  } else {
    c = L::MulAdd(L::Set(0.99f), p, L::Set(0.01f));
  }
  return L::Select(L::GreaterEqual(c, x), Quotient<L>(x, c), L::Zero());
}

// Slots 8 to 10: x (1 + 15 p), as x + x (15 p) fused.
template <typename L>
inline __attribute__((always_inline)) typename L::V WarpSync(typename L::V x, typename L::V p) {
  return L::MulAdd(x, L::Mul(L::Set(15.0f), p), x);
}

// Slots 12 to 14: x + 15 p x^2; the lanes as (x 15 p) x + x, one element as (15 p)(x x) + x.
template <typename L>
inline __attribute__((always_inline)) typename L::V WarpChirp(typename L::V x, typename L::V p) {
  const typename L::V rate = L::Mul(L::Set(15.0f), p);
  if constexpr (kIsOne<L>) {
    return L::MulAdd(rate, L::Mul(x, x), x);
  } else {
    return L::MulAdd(L::Mul(x, rate), x, x);
  }
}

// Slot 15: e = exp(8p - 4); each half period bent towards its middle by the power e.
template <typename L>
inline __attribute__((always_inline)) typename L::V SCurveWarp(typename L::V x, typename L::V p) {
  using V = typename L::V;
  const V half = L::Set(0.5f);
  const auto lower = L::GreaterEqual(half, x);
  V e;
  if constexpr (kIsOne<L>) {
    e = ::expf(8.0f * p - 4.0f);
  } else {
    e = VectorExp<L>(L::MulSub(L::Set(8.0f), p, L::Set(4.0f)));
  }
  const V two = L::Set(2.0f);
  const V power = Power<L>(L::Select(lower, L::Mul(two, x), L::NegMulAdd(two, x, two)), e);
  return L::Select(lower, L::Mul(half, power), L::Min(L::NegMulAdd(half, power, L::Set(1.0f)), L::Set(1.0f)));
}

// Slot 17: g = 0.01 + 0.98 p; the whole table once in [0, g) and once in [g, 1).
template <typename L>
inline __attribute__((always_inline)) typename L::V SplitCycle(typename L::V x, typename L::V p) {
  using V = typename L::V;
  const V one = L::Set(1.0f);
  V g, rest;
  if constexpr (kIsOne<L>) {
    g = 0.98f * p + 0.01f;
    rest = 0.99f - 0.98f * p;
  } else {
    g = L::MulAdd(L::Set(0.98f), p, L::Set(0.01f));
    rest = L::Sub(one, g);
  }
  return L::Select(L::Less(x, g), Quotient<L>(x, g), L::Add(Quotient<L>(L::Sub(x, one), rest), one));
}

// |2x - 1|: the phase mirrored about the middle of the period.
template <typename L>
inline __attribute__((always_inline)) typename L::V Mirrored(typename L::V x) {
  return L::Abs(L::MulSub(L::Set(2.0f), x, L::Set(1.0f)));
}

// max(0, 1 - x): the phase read backwards.
template <typename L>
inline __attribute__((always_inline)) typename L::V Reversed(typename L::V x) {
  return L::Max(L::Zero(), L::Sub(L::Set(1.0f), x));
}

// ---- factors after the read, of the unwarped phase ----

// Slots 9 and 13: raised-cosine fades over the first and the last quarter of the period. The
// lanes take the vector cosine of 4 pi (x, or x - 0.5 from the middle on); one element the
// double cosine of 4 pi x (minus 2 pi above 0.75), rounded to float after 0.5 - 0.5 c.
template <typename L>
inline __attribute__((always_inline)) typename L::V EdgeFade(typename L::V x) {
  using V = typename L::V;
  if constexpr (kIsOne<L>) {
    if (x >= 0.25f && x <= 0.75f) return 1.0f;
    const double turn = static_cast<double>(x);
    const double c = x > 0.75f ? ::cos(Scalar::MulAdd(turn, 12.566370614359172, -6.283185307179586))
                               : ::cos(turn * 12.566370614359172);
    return Scalar::ToFloat(0.5 - 0.5 * c);
  } else {
    const V half = L::Set(0.5f);
    const V fading = L::Greater(L::Abs(L::Sub(x, half)), L::Set(0.25f));
    const V from = L::Select(L::GreaterEqual(x, half), L::Sub(x, half), x);
    const V c = VectorCos<L>(L::Mul(from, L::Set(12.566371f)));
    return L::Select(fading, L::NegMulAdd(half, c, half), L::Set(1.0f));
  }
}

// Slots 10 and 14: a Hann window over the period, 0.5 - 0.5 cos(2 pi x).
template <typename L>
inline __attribute__((always_inline)) typename L::V Hann(typename L::V x) {
  using V = typename L::V;
  if constexpr (kIsOne<L>) {
    return Scalar::ToFloat(0.5 - 0.5 * ::cos(static_cast<double>(x) * 6.283185307179586));
  } else {
    const V half = L::Set(0.5f);
    return L::NegMulAdd(half, VectorCos<L>(L::Mul(x, L::Set(6.2831855f))), half);
  }
}

// ---- the structures ----

// Phase transforms: the warped phase of every sample into out, then one read in place.
template <typename Warp>
inline __attribute__((always_inline)) void PhaseTransform(Table table, float* out,
                                                          const float* phase, const Params& params,
                                                          int32_t count, uint8_t cubic, Warp warp) {
  if (count <= 0) return;
  ForLanes(count, [&](auto lanes, int32_t i) {
    using L = decltype(lanes);
    L::Store(out + i, warp.template operator()<L>(L::Load(phase + i), params.At<L>(i)));
  });
  Read(table, out, out, count, cubic);
}

// Then each sample times a factor of its unwarped phase (and parameter).
template <typename Factor>
inline __attribute__((always_inline)) void ApplyFactor(float* out, const float* phase,
                                                       const Params& params, int32_t count,
                                                       Factor factor) {
  ForLanes(count, [&](auto lanes, int32_t i) {
    using L = decltype(lanes);
    L::Store(out + i, L::Mul(L::Load(out + i),
                             factor.template operator()<L>(L::Load(phase + i), params.At<L>(i))));
  });
}

// Amplitude transforms: the read at the unwarped phase into out, then step(y, x, p) in place.
template <typename Step>
inline __attribute__((always_inline)) void AmplitudeTransform(Table table, float* out,
                                                              const float* phase,
                                                              const Params& params, int32_t count,
                                                              uint8_t cubic, Step step) {
  if (count <= 0) return;
  Read(table, out, phase, count, cubic);
  ForLanes(count, [&](auto lanes, int32_t i) {
    using L = decltype(lanes);
    L::Store(out + i, step.template operator()<L>(L::Load(out + i), L::Load(phase + i), params.At<L>(i)));
  });
}

// Two-read transforms in blocks of 256 samples with their scratch on the stack: block A takes
// the second reading's positions from the phases, block B the values read there; out takes
// the read at the phases and then combine(y, b, p).
constexpr int32_t kBlock = 256;

template <typename Second, typename Combine>
inline __attribute__((always_inline)) void TwoReads(Table table, float* out, const float* phase,
                                                    const Params& params, int32_t count,
                                                    uint8_t cubic, Second second, Combine combine) {
  alignas(64) float positions[kBlock];
  alignas(64) float values[kBlock];
  for (int32_t start = 0; start < count; start += kBlock) {
    const int32_t length = count - start < kBlock ? count - start : kBlock;
    const float* const x = phase + start;
    float* const y = out + start;
    ForLanes(length, [&](auto lanes, int32_t i) {
      using L = decltype(lanes);
      L::Store(positions + i, second.template operator()<L>(L::Load(x + i), params.At<L>(start + i)));
    });
    Read(table, y, x, length, cubic);
    Read(table, values, positions, length, cubic);
    ForLanes(length, [&](auto lanes, int32_t i) {
      using L = decltype(lanes);
      L::Store(y + i, combine.template operator()<L>(L::Load(y + i), L::Load(values + i),
                                                    params.At<L>(start + i)));
    });
  }
}

// The self-reads' crossfade mapping: the value range -1 .. 1 onto one period, limited first
// from above, then from below.
template <typename L>
inline __attribute__((always_inline)) typename L::V CrossfadePosition(typename L::V y) {
  const typename L::V half = L::Set(0.5f);
  return L::Max(L::Min(L::MulAdd(y, half, half), L::Set(1.0f)), L::Zero());
}

// Self-reads with a crossfade: the read at the phases for the whole call into out, then per
// block of 256 the value mapped to a position and read there kPasses times, and
// out + p (b - out).
template <int kPasses>
void SelfReadCrossfade(Table table, float* out, const float* phase, const Params& params,
                       int32_t count, uint8_t cubic) {
  if (count <= 0) return;
  Read(table, out, phase, count, cubic);
  alignas(64) float positions[kBlock];
  alignas(64) float values[kBlock];
  for (int32_t start = 0; start < count; start += kBlock) {
    const int32_t length = count - start < kBlock ? count - start : kBlock;
    float* const y = out + start;
    for (int pass = 0; pass < kPasses; ++pass) {
      const float* const from = pass == 0 ? y : values;
      ForLanes(length, [&](auto lanes, int32_t i) {
        using L = decltype(lanes);
        L::Store(positions + i, CrossfadePosition<L>(L::Load(from + i)));
      });
      Read(table, values, positions, length, cubic);
    }
    ForLanes(length, [&](auto lanes, int32_t i) {
      using L = decltype(lanes);
      const typename L::V v = L::Load(y + i);
      L::Store(y + i, L::MulAdd(L::Sub(L::Load(values + i), v), params.At<L>(start + i), v));
    });
  }
}

// Self-drives: the read at the phases into out, then kPasses times in place: the value held to
// -1 .. 1 spread over 2g periods, g = 0.5 + K p^2, and read there.
template <int kPasses>
void SelfDrive(Table table, float* out, const float* phase, const Params& params, int32_t count,
               uint8_t cubic, float drive) {
  if (count <= 0) return;
  Read(table, out, phase, count, cubic);
  for (int pass = 0; pass < kPasses; ++pass) {
    ForLanes(count, [&](auto lanes, int32_t i) {
      using L = decltype(lanes);
      using V = typename L::V;
      const V p = params.At<L>(i);
      const V g = L::MulAdd(L::Set(drive), L::Mul(p, p), L::Set(0.5f));
      const V k = L::Max(L::Min(L::Load(out + i), L::Set(1.0f)), L::Set(-1.0f));
      L::Store(out + i, L::MulAdd(k, g, g));
    });
    Read(table, out, out, count, cubic);
  }
}

}  // namespace

// The one parameter list of every shape kernel.
#define YSHAPE_ARGS                                                                      \
  const float* const* table, float* out, const float* phase, const float* param,         \
      int32_t shift, int32_t count, uint8_t cubic
#define YSHAPE_PASS table, out, phase, Params(param, shift), count, cubic
// A generic lambda over a lane policy L, called as f.template operator()<L>(...).
#define YSHAPE_LANES []<typename L>

void ShapeSkew(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return WarpSymmetry<L>(x, p); });
}

void ShapeBend(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return PowerCurveWarp<L>(x, p, false); });
}

void ShapeSqueeze(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return WarpCompressedCycle<L>(x, p); });
}

void ShapeMultiply(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return WarpSync<L>(x, p); });
}

void ShapeMultiplyEdgeFade(YSHAPE_ARGS) {
  if (count <= 0) return;
  const Params params(param, shift);
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return WarpSync<L>(x, p); });
  ApplyFactor(out, phase, params, count, YSHAPE_LANES(auto x, auto) { return EdgeFade<L>(x); });
}

void ShapeMultiplyHann(YSHAPE_ARGS) {
  if (count <= 0) return;
  const Params params(param, shift);
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return WarpSync<L>(x, p); });
  ApplyFactor(out, phase, params, count, YSHAPE_LANES(auto x, auto) { return Hann<L>(x); });
}

// y sin(a + a (15 p)), a = 2 pi x.
void ShapeSineRing(YSHAPE_ARGS) {
  if (count <= 0) return;
  Read(table, out, phase, count, cubic);
  ApplyFactor(out, phase, Params(param, shift), count, YSHAPE_LANES(auto x, auto p) {
    const auto a = L::Mul(L::Set(6.2831855f), x);
    const auto theta = L::MulAdd(a, L::Mul(L::Set(15.0f), p), a);
    if constexpr (kIsOne<L>) {
      return ::sinf(theta);
    } else {
      return VectorSin<L>(theta);
    }
  });
}

void ShapeChirp(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return WarpChirp<L>(x, p); });
}

void ShapeChirpEdgeFade(YSHAPE_ARGS) {
  if (count <= 0) return;
  const Params params(param, shift);
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return WarpChirp<L>(x, p); });
  ApplyFactor(out, phase, params, count, YSHAPE_LANES(auto x, auto) { return EdgeFade<L>(x); });
}

void ShapeChirpHann(YSHAPE_ARGS) {
  if (count <= 0) return;
  const Params params(param, shift);
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return WarpChirp<L>(x, p); });
  ApplyFactor(out, phase, params, count, YSHAPE_LANES(auto x, auto) { return Hann<L>(x); });
}

void ShapeSymmetricBend(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return SCurveWarp<L>(x, p); });
}

// x + p, not wrapped: the read wraps it.
void ShapePhaseOffset(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return L::Add(x, p); });
}

void ShapeDoubleSkew(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return SplitCycle<L>(x, p); });
}

void ShapeMirrorSkew(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return WarpSymmetry<L>(Mirrored<L>(x), p); });
}

void ShapeMirrorBend(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS,
                 YSHAPE_LANES(auto x, auto p) { return PowerCurveWarp<L>(Mirrored<L>(x), p, true); });
}

// Forwards before p, backwards from p on.
void ShapeReverseAfter(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS,
                 YSHAPE_LANES(auto x, auto p) { return L::Select(L::Less(x, p), x, Reversed<L>(x)); });
}

// y + p (r - y), r read backwards.
void ShapeReverseBlend(YSHAPE_ARGS) {
  TwoReads(
      YSHAPE_PASS, YSHAPE_LANES(auto x, auto) { return Reversed<L>(x); },
      YSHAPE_LANES(auto y, auto r, auto p) { return L::MulAdd(p, L::Sub(r, y), y); });
}

// -y where x > p (the lanes: where p < x; one element: unless p >= x).
void ShapeInvertAfter(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, YSHAPE_LANES(auto y, auto x, auto p) {
    if constexpr (kIsOne<L>) {
      return p >= x ? y : Scalar::FlipSign(y);
    } else {
      return L::Select(L::Less(p, x), L::Xor(y, L::SignBit()), y);
    }
  });
}

// Values from 2p - 1 up are mirrored about p: 2p - y.
void ShapeFlipAbove(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, YSHAPE_LANES(auto y, auto, auto p) {
    const auto two = L::Set(2.0f);
    return L::Select(L::GreaterEqual(y, L::MulSub(two, p, L::Set(1.0f))), L::MulSub(two, p, y), y);
  });
}

// max(2p - 1, y); y where either is not a number.
void ShapeFloor(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, YSHAPE_LANES(auto y, auto, auto p) {
    return L::Max(L::MulSub(L::Set(2.0f), p, L::Set(1.0f)), y);
  });
}

// Values of magnitude below p become 0 (the lanes: where |y| < p; one element: unless
// p <= |y|).
void ShapeGate(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, YSHAPE_LANES(auto y, auto, auto p) {
    if constexpr (kIsOne<L>) {
      return p <= Scalar::Abs(y) ? y : 0.0f;
    } else {
      return L::Select(L::Less(L::Abs(y), p), L::Zero(), y);
    }
  });
}

// sign(y) |y|^k, k = 20^(2p - 1): e^(ln 20 (2p - 1)) and e^(k ln |y|) in the lanes, exp2f and
// powf for one element.
void ShapePower(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, YSHAPE_LANES(auto y, auto, auto p) {
    if constexpr (kIsOne<L>) {
      const float k = ::exp2f(8.643856f * p - 4.321928f);
      return y < 0.0f ? -::powf(-y, k) : ::powf(y, k);
    } else {
      const auto k = VectorExp<L>(L::Mul(L::Set(2.9957323f), L::MulSub(L::Set(2.0f), p, L::Set(1.0f))));
      const auto magnitude = Power<L>(L::Abs(y), k);
      return L::Select(L::Less(y, L::Zero()), L::Xor(magnitude, L::SignBit()), magnitude);
    }
  });
}

// d = 2 + 100 p^2 steps per period: floor(d x) / d.
void ShapeQuantizePhase(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) {
    const auto d = L::MulAdd(L::Set(100.0f), L::Mul(p, p), L::Set(2.0f));
    return Quotient<L>(L::Floor(L::Mul(d, x)), d);
  });
}

// y T(x + p).
void ShapeRingOffset(YSHAPE_ARGS) {
  TwoReads(
      YSHAPE_PASS, YSHAPE_LANES(auto x, auto p) { return L::Add(x, p); },
      YSHAPE_LANES(auto y, auto b, auto) { return L::Mul(b, y); });
}

// y (1 - p + p b), b read backwards: t = y - b y, then y - p t, both fused.
void ShapeRingReverse(YSHAPE_ARGS) {
  TwoReads(
      YSHAPE_PASS, YSHAPE_LANES(auto x, auto) { return Reversed<L>(x); },
      YSHAPE_LANES(auto y, auto b, auto p) { return L::NegMulAdd(p, L::NegMulAdd(b, y, y), y); });
}

void ShapeSelfLookup(YSHAPE_ARGS) { SelfReadCrossfade<1>(YSHAPE_PASS); }

void ShapeSelfLookupTwice(YSHAPE_ARGS) { SelfReadCrossfade<2>(YSHAPE_PASS); }

void ShapeSelfModulate(YSHAPE_ARGS) { SelfDrive<1>(YSHAPE_PASS, 8.0f); }

void ShapeSelfModulateTwice(YSHAPE_ARGS) { SelfDrive<2>(YSHAPE_PASS, 2.0f); }

#undef YSHAPE_ARGS
#undef YSHAPE_PASS
#undef YSHAPE_LANES
