// The width-generic builds of the operators' inner routines (yshape_warps.h), written over
// the float vector-width policies (FloatLanes, HalfFloatLanes), the vector approximations
// (ywide_math.h) and the width's Reciprocal, included inside a wide build's namespace after
// them. Each mapping is one functor: its lanes (every branch computed, the lane's condition
// selecting) and its one-sample formula over the runtime's functions.
#pragma once

namespace {

// Lane<L> is a non-deduced context, so the compiler can't infer L from vector arguments. Each call
// of a function taking Lane<L> alone must name L, as in PowerLanes<L>(x, e).
template <typename L>
using Lane = typename L::V;

// s / t: q0 = s r from the reciprocal estimate r, then q0 - r (q0 t - s).
template <typename L>
inline __attribute__((always_inline)) Lane<L> DivideRefined(Lane<L> s, Lane<L> t) {
  // One correction step removes most of the estimate's error. With s = 1, t = 4 and r = 0.2501, q
  // is 0.2501, the residual q t - s is 0.0004, and the result is 0.2501 - 0.2501 * 0.0004 =
  // 0.24999996.
  const Lane<L> r = Reciprocal(t);
  const Lane<L> q = L::Mul(s, r);
  return L::NegMulAdd(r, L::MulSub(q, t, s), q);
}

// x^e as exp(e ln x): a zero base gives 0.
template <typename L>
inline __attribute__((always_inline)) Lane<L> PowerLanes(Lane<L> x, Lane<L> e) {
  // The logarithm needs a base that isn't negative, so callers clear the sign or pass a distance
  // such as 1 - x with x in 0..1.
  return VectorExp<L>(L::Mul(e, VectorLog<L>(x)));
}

// The bend exponent 2^(3 |2m - 1|) as exp(3 ln 2 |2m - 1|).
template <typename L>
inline __attribute__((always_inline)) Lane<L> BendExponent(Lane<L> m) {
  // Clearing the sign bit takes the absolute value, so m = 0.25 and m = 0.75 both give c = 0.5 and
  // the exponent 2^1.5, about 2.83. At m = 0.5 the exponent is 1, and at m = 0 or 1 it is 8.
  const Lane<L> c = L::AndNot(L::SignBit(), L::MulSub(L::Set(2.0f), m, L::Set(1.0f)));
  return VectorExp<L>(L::Mul(L::Set(2.0794415f), c));
}

// The branch replaces the absolute value: m = 0.75 gives exp2f(1.5), and m = 0.25 gives exp2f(1.5)
// from the other expression.
inline float BendExponentOne(float m) {
  return m >= 0.5f ? ::exp2f(6.0f * m - 3.0f) : ::exp2f(3.0f - 6.0f * m);
}

// The bend of x by m; kLimitRising holds the rising branch at 1 (the mirrored form).
template <bool kLimitRising, typename L>
inline __attribute__((always_inline)) Lane<L> BendLanes(Lane<L> x, Lane<L> m) {
  // With x = 0.25, m = 1 gives 0.25^8, about 0.000015, while m = 0 gives 1 - 0.75^8, about 0.9. At
  // m = 0.5 both branches return x, so the curve doesn't jump where they meet.
  const Lane<L> one = L::Set(1.0f);
  const Lane<L> upper = L::GreaterEqual(m, L::Set(0.5f));
  // The base is selected before the power is taken, so both branches share one logarithm and one
  // pair of exponentials instead of computing two powers.
  const Lane<L> power = PowerLanes<L>(L::Select(upper, x, L::Sub(one, x)), BendExponent<L>(m));
  const Lane<L> rising = kLimitRising ? L::Min(power, one) : power;
  // At x = 0 the falling branch is 1 - 1^e, and an approximated power slightly above 1 would make
  // it negative; the lower limit holds it at 0.
  return L::Select(upper, rising, L::Max(L::Sub(one, power), L::Zero()));
}

// One-sample counterpart of BendLanes: it branches instead of selecting but must keep the same
// threshold and limits, because a block's last samples come from here.
template <bool kLimitRising>
inline float BendOne(float x, float m) {
  const float e = BendExponentOne(m);
  if (m >= 0.5f) {
    const float power = ::powf(x, e);
    return kLimitRising ? Scalar::Min(power, 1.0f) : power;
  }
  return Scalar::Max(1.0f - ::powf(1.0f - x, e), 0.0f);
}

// Folds the period about its middle: p = 0.25 and p = 0.75 both give 0.5, p = 0.5 gives 0, and
// both ends give 1.
template <typename L>
inline __attribute__((always_inline)) Lane<L> MirrorLanes(Lane<L> p) {
  return L::AndNot(L::SignBit(), L::MulSub(L::Set(2.0f), p, L::Set(1.0f)));
}

inline float MirrorOne(float p) { return Scalar::Abs(Scalar::MulSub(2.0f, p, 1.0f)); }

// Functor contract: Lanes and One take the phase, the parameter and the current out value, in that
// order. MapWholeBlock needs One for its last samples; a map without it can only go through
// MapGroups.
struct BendMap {
  // False makes MapGroup pass zeros instead of loading out, so Lanes must not use its third
  // argument.
  static constexpr bool kReadsOut = false;
  template <typename L>
  static Lane<L> Lanes(Lane<L> p, Lane<L> m, Lane<L>) {
    return BendLanes<false, L>(p, m);
  }
  static float One(float p, float m, float) { return BendOne<false>(p, m); }
};

// The folded phase reaches 1 at both ends of the period, where an approximated power could round
// above 1; hence the limited form of the bend.
struct MirrorBendMap {
  static constexpr bool kReadsOut = false;
  template <typename L>
  static Lane<L> Lanes(Lane<L> p, Lane<L> m, Lane<L>) {
    return BendLanes<true, L>(MirrorLanes<L>(p), m);
  }
  static float One(float p, float m, float) { return BendOne<true>(MirrorOne(p), m); }
};

struct SCurveMap {
  static constexpr bool kReadsOut = false;
  template <typename L>
  static Lane<L> Lanes(Lane<L> p, Lane<L> m, Lane<L>) {
    const Lane<L> half = L::Set(0.5f), one = L::Set(1.0f), two = L::Set(2.0f);
    // m = 0.5 gives e = 1 and leaves the phase unchanged. With e = 2, p = 0.25 maps to 0.5 * 0.5^2
    // = 0.125 and p = 0.75 to 1 - 0.125 = 0.875.
    const Lane<L> e = VectorExp<L>(L::MulSub(L::Set(8.0f), m, L::Set(4.0f)));
    const Lane<L> lower = L::GreaterEqual(half, p);
    // Both bases, 2p and 2 - 2p, stay in 0..1 for a phase in 0..1 and equal 1 at p = 0.5, so the
    // halves join at 0.5.
    const Lane<L> power = PowerLanes<L>(L::Select(lower, L::Mul(two, p), L::NegMulAdd(two, p, two)), e);
    return L::Select(lower, L::Mul(half, power), L::Min(L::NegMulAdd(half, power, one), one));
  }
  static float One(float p, float m, float) {
    const float e = ::expf(Scalar::MulSub(8.0f, m, 4.0f));
    if (p <= 0.5f) return 0.5f * ::powf(2.0f * p, e);
    return Scalar::Min(1.0f - 0.5f * ::powf(2.0f - 2.0f * p, e), 1.0f);
  }
};

struct MirrorSkewMap {
  static constexpr bool kReadsOut = false;
  template <typename L>
  static Lane<L> Lanes(Lane<L> p, Lane<L> m, Lane<L>) {
    const Lane<L> half = L::Set(0.5f);
    const Lane<L> a = MirrorLanes<L>(p);
    // For m in 0..1, k stays in 0.01..0.99, which keeps both divisors, k and 1 - k, away from
    // zero.
    const Lane<L> k = L::MulAdd(L::Set(0.98f), m, L::Set(0.01f));
    const Lane<L> below = DivideRefined<L>(L::Mul(half, a), k);
    // With m = 0.25, k is 0.255: a = 0.1275 takes the lower line to 0.25, and a = 0.6275 gives 0.5
    // + 0.5 * 0.3725 / 0.745 = 0.75. At a = k both lines give 0.5.
    const Lane<L> above = L::Add(half, DivideRefined<L>(L::Mul(half, L::Sub(a, k)), L::Sub(L::Set(1.0f), k)));
    return L::Select(L::GreaterEqual(k, a), below, above);
  }
};

struct SineRingMap {
  static constexpr bool kReadsOut = true;
  template <typename L>
  static Lane<L> Lanes(Lane<L> p, Lane<L> m, Lane<L> v) {
    // The angle is a (1 + 15m), so the sine runs once per period at m = 0 and sixteen times at m =
    // 1.
    const Lane<L> a = L::Mul(L::Set(6.2831855f), p);
    return L::Mul(v, VectorSin<L>(L::MulAdd(a, L::Mul(L::Set(15.0f), m), a)));
  }
};

struct AmplitudeBendMapping {
  static constexpr bool kReadsOut = true;
  template <typename L>
  static Lane<L> Lanes(Lane<L>, Lane<L> m, Lane<L> v) {
    const Lane<L> d = L::MulSub(L::Set(2.0f), m, L::Set(1.0f));
    // The exponent runs from 0.05 at m = 0 through 1 at m = 0.5, which keeps the value, to 20 at m
    // = 1.
    const Lane<L> k = VectorExp<L>(L::Mul(L::Set(2.9957323f), d));
    // The power is taken of the magnitude because the logarithm can't take a negative value; the
    // next line puts the sign back.
    const Lane<L> power = PowerLanes<L>(L::AndNot(L::SignBit(), v), k);
    return L::Select(L::Less(v, L::Zero()), L::Xor(power, L::SignBit()), power);
  }
  static float One(float, float m, float v) {
    // The same exponent in base 2: 4.321928 is log2 of 20, and 8.643856 is twice that.
    const float k = ::exp2f(Scalar::MulSub(8.643856f, m, 4.321928f));
    return v >= 0.0f ? ::powf(v, k) : -::powf(-v, k);
  }
};

// One group of L::kLanes samples from i with the parameters m.
template <class Map, typename L>
inline __attribute__((always_inline)) void MapGroup(float* out, const float* phases, Lane<L> m, int32_t i) {
  // A null pointer marks a map that doesn't use phases. Both loads come before the store, so a
  // group may overwrite its own input.
  const Lane<L> p = phases != nullptr ? L::Load(phases + i) : L::Zero();
  const Lane<L> v = Map::kReadsOut ? L::Load(out + i) : L::Zero();
  L::Store(out + i, Map::template Lanes<L>(p, m, v));
}

template <class Map, bool kReadsPhases>
void MapWholeBlock(float* out, const float* phases, const float* params, int32_t count) {
  using F = FloatLanes;
  using H = HalfFloatLanes;
  // With kReadsPhases false the caller's pointer is dropped and never dereferenced, here or in the
  // last loop.
  const float* const p = kReadsPhases ? phases : nullptr;
  int32_t i = 0;
  // A count of 29 runs as 16 + 8 + 5 single samples with sixteen lanes, and as 3 * 8 + 4 + 1 with
  // eight.
  for (; i + F::kLanes <= count; i += F::kLanes) MapGroup<Map, F>(out, p, F::Load(params + i), i);
  for (; i + H::kLanes <= count; i += H::kLanes) MapGroup<Map, H>(out, p, H::Load(params + i), i);
  for (; i < count; ++i) out[i] = Map::One(kReadsPhases ? phases[i] : 0.0f, params[i], out[i]);
}

// Groups of L::kLanes from *done while that many samples remain, the parameters gathered per
// lane through the shifted index.
template <class Map, bool kReadsPhases, typename L>
void MapGroups(float* out, const float* phases, const float* params, int32_t firstIndex, int32_t paramShift,
               int32_t* done, int32_t count) {
  // Masking keeps the shift count in 0..31, so a paramShift of 33 acts as 1.
  const int32_t shift = paramShift & 31;
  const float* const p = kReadsPhases ? phases : nullptr;
  int32_t i = *done;
  for (; i + L::kLanes <= count; i += L::kLanes) {
    alignas(32) float m[L::kLanes];
    // The sum is widened to 64 bits so a large firstIndex can't overflow. One group may span
    // several parameters: firstIndex 6 with shift 2 gives indices 1, 1, 2, 2 for the first four
    // lanes.
    for (int32_t k = 0; k < L::kLanes; ++k) m[k] = params[(int64_t{firstIndex} + i + k) >> shift];
    MapGroup<Map, L>(out, p, L::Load(m), i);
  }
  *done = i;
}

// The groups narrower than the full width, down to four lanes.
template <class Map, bool kReadsPhases>
void NarrowGroups(float* out, const float* phases, const float* params, int32_t firstIndex, int32_t paramShift,
                  int32_t* done, int32_t count) {
  // The wider groups must go first: each call resumes at *done, and the four-lane call then leaves
  // at most three samples. Where the half width is already four, the second call finds nothing to
  // do.
  MapGroups<Map, kReadsPhases, HalfFloatLanes>(out, phases, params, firstIndex, paramShift, done, count);
  MapGroups<Map, kReadsPhases, QuarterFloatLanes>(out, phases, params, firstIndex, paramShift, done, count);
}

}  // namespace

void BendPhaseMap(float* out, const float* phases, const float* params, int32_t count) {
  MapWholeBlock<BendMap, true>(out, phases, params, count);
}

// Starting at *done = 1 with count = 30, sixteen lanes advance it to 17, then eight to 25 and four
// to 29, leaving one sample for the caller.
void BendPhaseMapVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                            int32_t paramShift, int32_t* done, int32_t count) {
  MapGroups<BendMap, true, FloatLanes>(out, phases, params, firstIndex, paramShift, done, count);
  BendPhaseMapVectorPart4(out, phases, params, firstIndex, paramShift, done, count);
}

// Also works as an entry point of its own: with many samples left, the half-width loop simply
// repeats.
void BendPhaseMapVectorPart4(float* out, const float* phases, const float* params, int32_t firstIndex,
                             int32_t paramShift, int32_t* done, int32_t count) {
  NarrowGroups<BendMap, true>(out, phases, params, firstIndex, paramShift, done, count);
}

// out must already hold the samples to be multiplied, and the caller must finish those from *done
// on, as SineRingMap has no one-sample form.
void SineRingMultiplyVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                                int32_t paramShift, int32_t* done, int32_t count) {
  MapGroups<SineRingMap, true, FloatLanes>(out, phases, params, firstIndex, paramShift, done, count);
  NarrowGroups<SineRingMap, true>(out, phases, params, firstIndex, paramShift, done, count);
}

void SCurvePhaseMap(float* out, const float* phases, const float* params, int32_t count) {
  MapWholeBlock<SCurveMap, true>(out, phases, params, count);
}

void SCurvePhaseMapVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                              int32_t paramShift, int32_t* done, int32_t count) {
  // Calling the narrow groups first would leave almost nothing for the full width.
  MapGroups<SCurveMap, true, FloatLanes>(out, phases, params, firstIndex, paramShift, done, count);
  SCurvePhaseMapVectorPart4(out, phases, params, firstIndex, paramShift, done, count);
}

void SCurvePhaseMapVectorPart4(float* out, const float* phases, const float* params, int32_t firstIndex,
                               int32_t paramShift, int32_t* done, int32_t count) {
  NarrowGroups<SCurveMap, true>(out, phases, params, firstIndex, paramShift, done, count);
}

// Samples from *done on are left unwritten, and MirrorSkewMap has no one-sample formula here to
// finish them.
void MirrorSkewPhaseMapVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                                  int32_t paramShift, int32_t* done, int32_t count) {
  MapGroups<MirrorSkewMap, true, FloatLanes>(out, phases, params, firstIndex, paramShift, done, count);
  NarrowGroups<MirrorSkewMap, true>(out, phases, params, firstIndex, paramShift, done, count);
}

void MirrorBendPhaseMap(float* out, const float* phases, const float* params, int32_t count) {
  MapWholeBlock<MirrorBendMap, true>(out, phases, params, count);
}

void MirrorBendPhaseMapVectorPart(float* out, const float* phases, const float* params, int32_t firstIndex,
                                  int32_t paramShift, int32_t* done, int32_t count) {
  MapGroups<MirrorBendMap, true, FloatLanes>(out, phases, params, firstIndex, paramShift, done, count);
  MirrorBendPhaseMapVectorPart4(out, phases, params, firstIndex, paramShift, done, count);
}

void MirrorBendPhaseMapVectorPart4(float* out, const float* phases, const float* params, int32_t firstIndex,
                                   int32_t paramShift, int32_t* done, int32_t count) {
  NarrowGroups<MirrorBendMap, true>(out, phases, params, firstIndex, paramShift, done, count);
}

// out is both input and output, so running it twice over a block bends the values twice.
void AmplitudeBendMap(float* out, const float* /*phases*/, const float* params, int32_t count) {
  MapWholeBlock<AmplitudeBendMapping, false>(out, nullptr, params, count);
}

// *done also records which values are already bent; restarting from an earlier index would bend
// them again.
void AmplitudeBendMapVectorPart(float* out, const float* /*phases*/, const float* params, int32_t firstIndex,
                                int32_t paramShift, int32_t* done, int32_t count) {
  MapGroups<AmplitudeBendMapping, false, FloatLanes>(out, nullptr, params, firstIndex, paramShift, done, count);
  AmplitudeBendMapVectorPart4(out, nullptr, params, firstIndex, paramShift, done, count);
}

void AmplitudeBendMapVectorPart4(float* out, const float* /*phases*/, const float* params, int32_t firstIndex,
                                 int32_t paramShift, int32_t* done, int32_t count) {
  NarrowGroups<AmplitudeBendMapping, false>(out, nullptr, params, firstIndex, paramShift, done, count);
}
