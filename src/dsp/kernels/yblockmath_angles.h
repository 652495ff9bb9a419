// The angle, sine and cosine and the double logarithm of the block maths (dsp/yblockmath.h),
// lane for lane over a vector-width policy: the baseline's SSE2 lanes and the wide builds' wider
// ones take these same steps (no fused multiply-adds), so every width gives the same bits.
// Included inside the namespace whose policies the kernel passes.
//
// The angle runs in single precision over a float policy, the runtime's own steps in vectors;
// the sine and cosine and the logarithm in double precision with the classic Cephes range
// reductions and polynomial or rational forms (within 2 ulp). Elements the lanes do not take
// (see each) get the runtime's function, element by element, so where an element lies in a
// block never changes its result.
#pragma once

namespace {

// The whole number nearest v, ties to even, for |v| < 2^51: 1.5 * 2^52 added leaves no
// fraction bits, and taking it away again is exact.
template <typename D>
inline __attribute__((always_inline)) typename D::V AngleRound(typename D::V v) {
  const typename D::V shift = D::Set(6755399441055744.0);
  return D::Sub(D::Add(v, shift), shift);
}

// a where the mask (a comparison's, all bits or none per lane, or the mask register of a
// policy whose comparisons give those) is set, else b: a blend where the width has one, which
// for such masks gives the same bits as the three logic steps.
template <typename D, typename Mask>
inline __attribute__((always_inline)) typename D::V AngleSelect(Mask mask, typename D::V a, typename D::V b) {
  return D::Select(mask, a, b);
}

// Whether a lanes policy looks a value up in an eight-entry table by the low three bits of
// lane indices (its integer lanes F::I): a concept of its own, as some compilers reject a
// requires-expression whose parameter names a type the policy lacks instead of finding it
// unsatisfied.
template <typename F>
concept HasLookup8 = requires(const float* table, typename F::I index) { F::Lookup8(table, index); };

// The policy whose lanes the angles take: a width whose comparisons can stay in mask
// registers names that form of its lanes (F::MaskLanes, the same vectors), which the selections
// and the tests read as they are: turned into vectors of lanes and back, the masks took an
// eighth of the angle's instructions. The steps on the values are the same either way.
template <typename F>
struct AngleLanesOf {
  using type = F;
};
template <typename F>
  requires requires { typename F::MaskLanes; }
struct AngleLanesOf<F> {
  using type = typename F::MaskLanes;
};

// atan2(y, x) for normal y and x (neither zero, subnormal, infinite or NaN), x not 1 and
// |y / x| between 2^-58 and 2^58, in single precision as the runtime's function works it
// out, step for step: atan of t = |y / x| by its five ranges (t itself below 0.4375, else t
// moved by the nearest of atan 1/2, 1, 3/2 and infinity) and its odd and even polynomials, then
// placed in the quadrant of (x, y). The rest of the plane takes the runtime's function itself.
template <typename F>
inline __attribute__((always_inline)) typename F::V AngleLanes(typename F::V y, typename F::V x) {
  using V = typename F::V;
  const V sign = F::SignBit();
  const V one = F::Set(1.0f);
  const V t = F::Abs(F::Div(y, x));
  const auto range0 = F::Less(t, F::Set(0.4375f));
  const auto range1 = F::Less(t, F::Set(0.6875f));
  const auto range2 = F::Less(t, F::Set(1.1875f));
  const auto range3 = F::Less(t, F::Set(2.4375f));
  // The four ranges above the first: a policy with a lookup takes each range's constants from
  // a table by the range's number, else the selects choose them. The table's forms give the
  // same bits: the numerator s t - o and the denominator s + o t (s 2, 1, 1, 0 and o 1, 1,
  // 3/2, 1), as 1 t and 0 t are exact (t is finite wherever the lanes' result is kept) and
  // each sum's order does not change it.
  V numerator;
  V denominator;
  V high;
  V low;
  if constexpr (HasLookup8<F>) {
    // The first range is a table entry too: s 1 and o 0 give u = t / 1 = t, and with high and
    // low 0 the other ranges' form 0 - ((u sum - 0) - u) is u - u sum to the bit (a difference
    // and its reverse are exact negatives, and equal terms give +0 both ways), so no select
    // is left. The sum of the four masks (each all bits, -1, or none) is 0 from 2.4375 on (or
    // for NaN), -1 from 1.1875, -2 from 0.6875, -3 from 0.4375 and -4 below it, whose low
    // three bits are the entries 0, 7, 6, 5 and 4: the tables read the sum as it is, whole
    // tables straight from memory. Entries 1 to 3 are never read.
    const auto index =
        F::IntAdd(F::IntAdd(F::Bits(range0), F::Bits(range1)), F::IntAdd(F::Bits(range2), F::Bits(range3)));
    alignas(32) static constexpr float kScale[8] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 1.0f, 1.0f};
    alignas(32) static constexpr float kOffset[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.5f};
    alignas(32) static constexpr float kHigh[8] = {1.5707962513e+00f, 1.5707962513e+00f, 1.5707962513e+00f,
                                                   1.5707962513e+00f, 0.0f,              4.6364760399e-01f,
                                                   7.8539812565e-01f, 9.8279368877e-01f};
    alignas(32) static constexpr float kLow[8] = {7.5497894159e-08f, 7.5497894159e-08f, 7.5497894159e-08f,
                                                  7.5497894159e-08f, 0.0f,              5.0121582440e-09f,
                                                  3.7748947079e-08f, 3.4473217170e-08f};
    const V scale = F::Lookup8(kScale, index);
    const V offset = F::Lookup8(kOffset, index);
    numerator = F::Sub(F::Mul(scale, t), offset);
    denominator = F::Add(scale, F::Mul(offset, t));
    high = F::Lookup8(kHigh, index);
    low = F::Lookup8(kLow, index);
  } else {
    const V two = F::Set(2.0f);
    const V threeHalves = F::Set(1.5f);
    numerator = AngleSelect<F>(range1, F::Sub(F::Mul(two, t), one),
                               AngleSelect<F>(range2, F::Sub(t, one), AngleSelect<F>(range3, F::Sub(t, threeHalves), F::Set(-1.0f))));
    denominator = AngleSelect<F>(range1, F::Add(two, t),
                                 AngleSelect<F>(range2, F::Add(t, one), AngleSelect<F>(range3, F::Add(one, F::Mul(threeHalves, t)), t)));
    high = AngleSelect<F>(range1, F::Set(4.6364760399e-01f),
                          AngleSelect<F>(range2, F::Set(7.8539812565e-01f), AngleSelect<F>(range3, F::Set(9.8279368877e-01f), F::Set(1.5707962513e+00f))));
    low = AngleSelect<F>(range1, F::Set(5.0121582440e-09f),
                         AngleSelect<F>(range2, F::Set(3.7748947079e-08f), AngleSelect<F>(range3, F::Set(3.4473217170e-08f), F::Set(7.5497894159e-08f))));
  }
  const V quotient = F::Div(numerator, denominator);
  const V u = HasLookup8<F> ? quotient : AngleSelect<F>(range0, t, quotient);
  const V z = F::Mul(u, u);
  const V w = F::Mul(z, z);
  const auto term = [&](float c, V rest) { return F::Add(F::Set(c), F::Mul(w, rest)); };
  const V s1 = F::Mul(z, term(3.3333334327e-01f, term(1.4285714924e-01f, term(9.0908870101e-02f,
                          term(6.6610731184e-02f, term(4.9768779427e-02f, F::Set(1.6285819933e-02f)))))));
  const V s2 = F::Mul(w, term(-2.0000000298e-01f, term(-1.1111110449e-01f, term(-7.6918758452e-02f,
                          term(-5.8335702866e-02f, F::Set(-3.6531571299e-02f))))));
  const V sum = F::Add(s1, s2);
  const V far = F::Sub(high, F::Sub(F::Sub(F::Mul(u, sum), low), u));
  V r = HasLookup8<F> ? far : AngleSelect<F>(range0, F::Sub(u, F::Mul(u, sum)), far);
  // Below 2^-29 atan t is t; from 2^25 on it is pi/2 in two parts.
  r = AngleSelect<F>(F::Less(t, F::Set(1.8626451492e-09f)), t, r);
  r = AngleSelect<F>(F::Less(t, F::Set(33554432.0f)), r, F::Add(F::Set(1.5707962513e+00f), F::Set(7.5497894159e-08f)));
  // The quadrant: x negative gives pi - (r - pi_lo) above the axis and (r - pi_lo) - pi below
  // it; x positive gives r with the sign of y.
  const V pi = F::Set(3.1415927410e+00f);
  const V piLow = F::Set(-8.7422776573e-08f);
  const auto yNegative = F::Less(y, F::Zero());
  const V left = AngleSelect<F>(yNegative, F::Sub(F::Sub(r, piLow), pi), F::Sub(pi, F::Sub(r, piLow)));
  const V right = F::Xor(r, F::And(yNegative, sign));
  return AngleSelect<F>(F::Less(x, F::Zero()), left, right);
}

// sin v and cos v for |v| <= 2^20: v less the nearest multiple k of pi/2 (pi/2 in three parts
// whose products with k are exact), the two polynomials on the rest, within pi/4 of 0, and
// the quadrant k mod 4 choosing between them and their signs.
template <typename D>
inline __attribute__((always_inline)) void SineCosineLanes(typename D::V v, typename D::V& sine,
                                                           typename D::V& cosine) {
  using V = typename D::V;
  // k as AngleRound forms it; the sum on the way holds k + 2^51 in its low mantissa bits.
  const V shift = D::Set(6755399441055744.0);
  const V shifted = D::Add(D::Mul(v, D::Set(6.36619772367581343076e-1)), shift);
  const V k = D::Sub(shifted, shift);
  V r = D::Sub(v, D::Mul(k, D::Set(1.57079625129699707031e0)));
  r = D::Sub(r, D::Mul(k, D::Set(7.54978941586159635335e-8)));
  r = D::Sub(r, D::Mul(k, D::Set(5.39030285815811905290e-15)));
  const V z = D::Mul(r, r);
  V s = D::Set(1.58962301576546568060e-10);
  s = D::Add(D::Mul(s, z), D::Set(-2.50507477628578072866e-8));
  s = D::Add(D::Mul(s, z), D::Set(2.75573136213857245213e-6));
  s = D::Add(D::Mul(s, z), D::Set(-1.98412698295895385996e-4));
  s = D::Add(D::Mul(s, z), D::Set(8.33333333332211858878e-3));
  s = D::Add(D::Mul(s, z), D::Set(-1.66666666666666307295e-1));
  // sin r has the sign of r, a zero's included (-0 + 0 would give +0).
  s = D::Add(r, D::Mul(D::Mul(r, z), s));
  s = D::Or(D::Abs(s), D::And(r, D::SignBit()));
  V c = D::Set(-1.13585365213876817300e-11);
  c = D::Add(D::Mul(c, z), D::Set(2.08757008419747316778e-9));
  c = D::Add(D::Mul(c, z), D::Set(-2.75573141792967388112e-7));
  c = D::Add(D::Mul(c, z), D::Set(2.48015872888517045348e-5));
  c = D::Add(D::Mul(c, z), D::Set(-1.38888888888730564116e-3));
  c = D::Add(D::Mul(c, z), D::Set(4.16666666666665929218e-2));
  c = D::Add(D::Sub(D::Set(1.0), D::Mul(D::Set(0.5), z)), D::Mul(D::Mul(z, z), c));
  // The quadrant k mod 4 is the two low bits of that sum (2^51 is a multiple of 4), moved to
  // the sign: bit 0 (odd quadrants swap the two), bit 1 (the sine negative in quadrants 2 and
  // 3) and bit 1 of k + 1, which is bit 1 xor bit 0 (the cosine negative in 1 and 2).
  const auto bits = D::Bits(shifted);
  const V odd = D::FromBits(D::template ShiftLeft<63>(bits));
  const V second = D::FromBits(D::template ShiftLeft<62>(bits));
  const V sign = D::SignBit();
  const V sineNegative = D::And(second, sign);
  const V cosineNegative = D::And(D::Xor(second, odd), sign);
  sine = D::Xor(D::SignSelect(odd, c, s), sineNegative);
  cosine = D::Xor(D::SignSelect(odd, s, c), cosineNegative);
}

// ln v for positive normal v: v = m 2^e with m in [sqrt(1/2), sqrt(2)), ln(1 + f) for
// f = m - 1 as f - f^2/2 + f^3 P(f)/Q(f), and e ln 2 in two parts.
template <typename D>
inline __attribute__((always_inline)) typename D::V LogDoubleLanes(typename D::V v) {
  using V = typename D::V;
  const auto bits = D::Bits(v);
  // The biased exponent as a double: its bits under those of 2^52, less 2^52.
  const V two52 = D::Set(4503599627370496.0);
  V e = D::Sub(D::FromBits(D::IntOr(D::template ShiftRight<52>(bits), D::Bits(two52))), two52);
  e = D::Sub(e, D::Set(1022.0));
  // The mantissa in [0.5, 1).
  V m = D::FromBits(D::IntOr(D::IntAnd(bits, D::IntSet(0x000FFFFFFFFFFFFFll)), D::IntSet(0x3FE0000000000000ll)));
  const V one = D::Set(1.0);
  const V low = D::Less(m, D::Set(7.07106781186547524401e-1));
  e = D::Sub(e, D::And(low, one));
  const V f = D::Sub(D::Add(m, D::And(low, m)), one);
  const V z = D::Mul(f, f);
  V p = D::Set(1.01875663804580931796e-4);
  p = D::Add(D::Mul(p, f), D::Set(4.97494994976747001425e-1));
  p = D::Add(D::Mul(p, f), D::Set(4.70579119878881725854e0));
  p = D::Add(D::Mul(p, f), D::Set(1.44989225341610930846e1));
  p = D::Add(D::Mul(p, f), D::Set(1.79368678507819816313e1));
  p = D::Add(D::Mul(p, f), D::Set(7.70838733755885391666e0));
  V q = D::Add(f, D::Set(1.12873587189167450590e1));
  q = D::Add(D::Mul(q, f), D::Set(4.52279145837532221105e1));
  q = D::Add(D::Mul(q, f), D::Set(8.29875266912776603211e1));
  q = D::Add(D::Mul(q, f), D::Set(7.11544750618563894466e1));
  q = D::Add(D::Mul(q, f), D::Set(2.31251620126765340583e1));
  V y = D::Mul(f, D::Div(D::Mul(z, p), q));
  y = D::Sub(y, D::Mul(e, D::Set(2.121944400546905827679e-4)));
  y = D::Sub(y, D::Mul(D::Set(0.5), z));
  return D::Add(D::Add(f, y), D::Mul(e, D::Set(0.693359375)));
}

// atan2(y, x) of a pair the lanes leave. A pair of zeros (every bin of a silent input's
// spectrum, a side-chain left unconnected) takes the runtime's rule for it without the call:
// y itself where x is +0, and pi with the sign of y where x is -0, to the bit. The rest goes to
// the runtime's function.
inline float OffLaneAngle(float y, float x) {
  uint32_t bx;
  uint32_t by;
  std::memcpy(&bx, &x, 4);
  std::memcpy(&by, &y, 4);
  if (((bx | by) & 0x7FFFFFFFu) == 0) return (bx >> 31) != 0 ? std::copysign(3.1415927410e+00f, y) : y;
  return std::atan2(y, x);
}

// Whether every bit of a vector is clear, read as integers: a comparison with zero would take
// a denormal for zero where denormals count as zero.
template <typename V>
inline __attribute__((always_inline)) bool AngleBitsClear(V v) {
  if constexpr (sizeof(V) == 64) {
    return _mm512_test_epi32_mask(_mm512_castps_si512(v), _mm512_castps_si512(v)) == 0;
  } else if constexpr (sizeof(V) == 32) {
    return _mm256_testz_si256(_mm256_castps_si256(v), _mm256_castps_si256(v)) != 0;
  } else {
    const __m128i bits = _mm_castps_si128(v);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(bits, _mm_setzero_si128())) == 0xFFFF;
  }
}

// Every lane all ones where its sign bit is set, else all zeros.
template <typename V>
inline __attribute__((always_inline)) V AngleSignLanes(V v) {
  if constexpr (sizeof(V) == 64) {
    // 0 less the sign bit moved down: the emulated builds' intrinsics have no arithmetic shift.
    // (Every name here reads v, so that a build without these intrinsics never looks them up.)
    const auto sign = _mm512_srli_epi32(_mm512_castps_si512(v), 31);
    return _mm512_castsi512_ps(_mm512_sub_epi32(_mm512_xor_si512(sign, sign), sign));
  } else if constexpr (sizeof(V) == 32) {
    return _mm256_castsi256_ps(_mm256_srai_epi32(_mm256_castps_si256(v), 31));
  } else {
    return _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(v), 31));
  }
}

// The blocks, a vector of D::kLanes elements at a time and the last elements in a padded one;
// the elements the lanes do not take are put right after each vector. beside(i, m, x, y) is
// called for each vector's m pairs from pair i on, while they are in the cache, with their
// real and imaginary lanes where m is a whole vector: the magnitudes take them there rather
// than in a pass of their own.
template <typename F, typename Beside>
inline void AngleBlock(float* angle, const float* pairs, int32_t n, Beside beside) {
  constexpr int32_t W = F::kLanes;
  alignas(64) float re[W];
  alignas(64) float im[W];
  alignas(64) float out[W];
  // Whether the lanes take the pair (see AngleLanes): both parts normal, x not 1, and their
  // exponents less than 59 apart.
  const auto lanesTake = [](float x, float y) {
    if (!__builtin_isnormal(x) || !__builtin_isnormal(y) || x == 1.0f) return false;
    uint32_t bx;
    uint32_t by;
    std::memcpy(&bx, &x, 4);
    std::memcpy(&by, &y, 4);
    const int32_t apart = static_cast<int32_t>((by >> 23) & 0xFF) - static_cast<int32_t>((bx >> 23) & 0xFF);
    return apart < 59 && apart > -59;
  };
  // The same test in lanes, so that a whole vector the lanes take is stored as it is: x not 1,
  // and the ratio of the two parts' powers of two (their exponent bits alone, divided exactly)
  // within 2^-58 .. 2^58. The ratio's bounds test normality as well: a zero or subnormal part
  // has the power 0 and an infinite or NaN one the power infinity, and either way one of the
  // two comparisons fails (a product that leaves the normal range goes to zero or infinity, or
  // to a subnormal power of two, on the same side of the bound as the quotient would).
  using A = typename AngleLanesOf<F>::type;
  const auto lanesTakeAll = [](typename A::V x, typename A::V y) __attribute__((always_inline)) {
    using V = typename A::V;
    const V infinity = A::Set(__builtin_inff());
    const V one = A::Set(1.0f);
    // Unequal also where x is NaN, which the bounds below turn away.
    const auto notOne = A::NotEqual(x, one);
    // The powers compared by products rather than their quotient, which the dividers that
    // the angle itself keeps busy would wait for.
    const V powerY = A::And(y, infinity);
    const V powerX = A::And(x, infinity);
    const auto within = A::And(A::Less(powerY, A::Mul(powerX, A::Set(576460752303423488.0f))),
                               A::Less(A::Mul(powerX, A::Set(1.73472347597680709e-18f)), powerY));
    return A::All(A::And(notOne, within));
  };
  // A vector the lanes do not take whole, pair by pair, out of line: inside the loop its
  // registers and the runtime's calls made every vector's store a call with a frame of its own
  // (a third of the angles' instructions).
  const auto pairByPair = [&](int32_t at, typename F::V x, typename F::V y, typename F::V a) __attribute__((noinline)) {
    F::Store(re, x);
    F::Store(im, y);
    F::Store(out, a);
    for (int32_t k = 0; k < W; ++k) angle[at + k] = lanesTake(re[k], im[k]) ? out[k] : OffLaneAngle(im[k], re[k]);
  };
  // A whole vector's angles stored, the lanes' where they take all its pairs, else pair by pair.
  const auto store = [&](int32_t at, typename F::V x, typename F::V y, typename F::V a) __attribute__((always_inline)) {
    if (lanesTakeAll(x, y)) {
      F::Store(angle + at, a);
      return;
    }
    // A vector of zero pairs, nearly all of a silent spectrum (whose transform gives -0 as
    // well as +0): atan2 gives y where x is +0 and pi with the sign of y where x is -0, which
    // is y's sign bit on pi's bits.
    if (AngleBitsClear(F::Abs(F::Or(x, y)))) {
      F::Store(angle + at, F::Or(y, F::And(F::Set(3.1415927410e+00f), AngleSignLanes(x))));
      return;
    }
    pairByPair(at, x, y, a);
  };
  // The pairs taken apart in lanes: gathered element by element through memory, the vector
  // loads waited for the stores before them.
  const auto evens = [pairs](int32_t at) { return F::Evens(F::Load(pairs + 2 * at), F::Load(pairs + 2 * at + W)); };
  const auto odds = [pairs](int32_t at) { return F::Odds(F::Load(pairs + 2 * at), F::Load(pairs + 2 * at + W)); };
  int32_t i = 0;
  // Two vectors a step: each angle is one long chain of dependent steps, and two side by side
  // keep the units busy where one alone left them waiting (a twentieth of the time at 16 lanes).
  for (; i + 2 * W <= n; i += 2 * W) {
    const typename F::V x0 = evens(i);
    const typename F::V y0 = odds(i);
    const typename F::V x1 = evens(i + W);
    const typename F::V y1 = odds(i + W);
    const typename F::V a0 = AngleLanes<A>(y0, x0);
    const typename F::V a1 = AngleLanes<A>(y1, x1);
    beside(i, W, x0, y0);
    beside(i + W, W, x1, y1);
    store(i, x0, y0, a0);
    store(i + W, x1, y1, a1);
  }
  if (i + W <= n) {
    const typename F::V x = evens(i);
    const typename F::V y = odds(i);
    const typename F::V a = AngleLanes<A>(y, x);
    beside(i, W, x, y);
    store(i, x, y, a);
    i += W;
  }
  if (i < n) {
    const int32_t m = n - i;
    for (int32_t k = 0; k < W; ++k) {
      re[k] = k < m ? pairs[2 * (i + k)] : 2.0f;
      im[k] = k < m ? pairs[2 * (i + k) + 1] : 1.0f;
    }
    const typename F::V x = F::Load(re);
    const typename F::V y = F::Load(im);
    beside(i, m, x, y);
    F::Store(out, AngleLanes<A>(y, x));
    for (int32_t k = 0; k < m; ++k) angle[i + k] = lanesTake(re[k], im[k]) ? out[k] : OffLaneAngle(im[k], re[k]);
  }
}

template <typename D>
inline void SineCosineBlock(double* sine, double* cosine, const double* x, int32_t n) {
  constexpr int32_t W = D::kLanes;
  alignas(64) double in[W];
  alignas(64) double s[W];
  alignas(64) double c[W];
  // A whole vector within 2^20 either way goes straight to the outputs (which may be x: the
  // vector is loaded before either is written).
  const typename D::V most = D::Set(0x1.0000000001p+20);
  int32_t i = 0;
  // Two vectors a step where both lie within: each vector's steps are one long dependent chain,
  // and two side by side keep the units busy.
  for (; i + 2 * W <= n; i += 2 * W) {
    const typename D::V v0 = D::Load(x + i);
    const typename D::V v1 = D::Load(x + i + W);
    if (!D::All(D::Less(D::Abs(v0), most)) || !D::All(D::Less(D::Abs(v1), most))) break;
    typename D::V s0;
    typename D::V c0;
    typename D::V s1;
    typename D::V c1;
    SineCosineLanes<D>(v0, s0, c0);
    SineCosineLanes<D>(v1, s1, c1);
    D::Store(sine + i, s0);
    D::Store(cosine + i, c0);
    D::Store(sine + i + W, s1);
    D::Store(cosine + i + W, c1);
  }
  for (; i < n; i += W) {
    const int32_t m = n - i < W ? n - i : W;
    if (m == W) {
      const typename D::V v = D::Load(x + i);
      if (D::All(D::Less(D::Abs(v), most))) {
        typename D::V vs;
        typename D::V vc;
        SineCosineLanes<D>(v, vs, vc);
        D::Store(sine + i, vs);
        D::Store(cosine + i, vc);
        continue;
      }
    }
    for (int32_t k = 0; k < W; ++k) in[k] = k < m ? x[i + k] : 0.0;
    typename D::V vs;
    typename D::V vc;
    SineCosineLanes<D>(D::Load(in), vs, vc);
    D::Store(s, vs);
    D::Store(c, vc);
    for (int32_t k = 0; k < m; ++k) {
      const double v = in[k];
      const bool inside = v >= -1048576.0 && v <= 1048576.0;
      sine[i + k] = inside ? s[k] : std::sin(v);
      cosine[i + k] = inside ? c[k] : std::cos(v);
    }
  }
}

// The phase-vocoder frequency of bin first + i from its phase step since the previous frame,
// beyond the step k x advance its own frequency explains, brought into -pi .. pi by whole
// turns as the pitch detector counts them (the truncated number of half turns, plus one,
// halved), NaN for a step of 1e15 or more or NaN; previous takes the new phases.
inline double BinFrequencyOf(double* previous, float phase, int32_t k, double advance, double binWidth) {
  constexpr double kTurn = 2.0 * 3.14159265358979323846;
  const double d = phase - (*previous + k * advance);
  *previous = phase;
  double wrapped;
  if (!(std::fabs(d) < 1e15)) {
    wrapped = __builtin_nan("");
  } else if (d <= 0.0) {
    wrapped = d + kTurn * static_cast<double>((static_cast<int64_t>(-d / 3.14159265358979323846) + 1) / 2);
  } else {
    wrapped = d - kTurn * static_cast<double>((static_cast<int64_t>(d / 3.14159265358979323846) + 1) / 2);
  }
  return (wrapped / advance + k) * binWidth;
}

// The whole number at or below v for 0 <= v < 2^52.
template <typename D>
inline __attribute__((always_inline)) typename D::V FloorOfNonNegative(typename D::V v) {
  const typename D::V t = AngleRound<D>(v);
  return D::Sub(t, D::And(D::Less(v, t), D::Set(1.0)));
}

template <typename D>
inline void BinFrequencyBlock(double* frequency, double* previous, const float* phase, int32_t n, int32_t first,
                              double advance, double binWidth) {
  using V = typename D::V;
  constexpr int32_t W = D::kLanes;
  constexpr double kHalfTurn = 3.14159265358979323846;
  alignas(64) double steps[W];
  for (int32_t k = 0; k < W; ++k) steps[k] = k;
  const V lane = D::Load(steps);
  const V a = D::Set(advance);
  const V width = D::Set(binWidth);
  const V halfTurn = D::Set(kHalfTurn);
  const V turn = D::Set(2.0 * kHalfTurn);
  const V one = D::Set(1.0);
  const V half = D::Set(0.5);
  const V zero = D::Set(0.0);
  const V limit = D::Set(1e15);
  const V nan = D::Set(__builtin_nan(""));
  int32_t i = 0;
  for (; i + W <= n; i += W) {
    const V p = D::LoadFloats(phase + i);
    const V k = D::Add(D::Set(static_cast<double>(first + i)), lane);
    const V d = D::Sub(p, D::Add(D::Load(previous + i), D::Mul(k, a)));
    D::Store(previous + i, p);
    const V size = D::Abs(d);
    // The truncation of a non-negative quotient is its floor; (t + 1) / 2 in whole numbers
    // is the floor of (t + 1) x 0.5.
    const V turns = FloorOfNonNegative<D>(D::Mul(D::Add(FloorOfNonNegative<D>(D::Div(size, halfTurn)), one), half));
    const V step = D::Mul(turn, turns);
    V wrapped = AngleSelect<D>(D::Less(zero, d), D::Sub(d, step), D::Add(d, step));
    wrapped = AngleSelect<D>(D::Less(size, limit), wrapped, nan);
    D::Store(frequency + i, D::Mul(D::Add(D::Div(wrapped, a), k), width));
  }
  for (; i < n; ++i) frequency[i] = BinFrequencyOf(previous + i, phase[i], first + i, advance, binWidth);
}

// The magnitude of each (re, im) pair, the root of re^2 + im^2 formed in double precision and
// rounded to float.
template <typename D>
inline void BinMagnitudeBlock(float* magnitude, const float* pairs, int32_t n) {
  constexpr int32_t W = D::kLanes;
  int32_t i = 0;
  for (; i + W <= n; i += W) {
    // Taken apart and rounded back in lanes: element by element through memory, each vector
    // load waited for the stores before it.
    typename D::V x;
    typename D::V y;
    D::LoadPairs(pairs + 2 * i, x, y);
    D::StoreFloats(magnitude + i, D::Sqrt(D::Add(D::Mul(x, x), D::Mul(y, y))));
  }
  for (; i < n; ++i) {
    const double x = pairs[2 * i];
    const double y = pairs[2 * i + 1];
    magnitude[i] = static_cast<float>(std::sqrt(x * x + y * y));
  }
}

template <typename D>
inline void LogDoubleBlock(double* out, const double* x, int32_t n) {
  constexpr int32_t W = D::kLanes;
  alignas(64) double in[W];
  alignas(64) double y[W];
  // A whole vector of positive normal values goes straight to the outputs (which may be x: the
  // vector is loaded before they are written); NaN fails the second test.
  const typename D::V smallest = D::Set(2.2250738585072014e-308);
  const typename D::V infinity = D::Set(__builtin_inf());
  const auto inside = [&](typename D::V v) { return D::All(D::AndNot(D::Less(v, smallest), D::Less(v, infinity))); };
  int32_t i = 0;
  // Two vectors a step where both are inside, as SineCosineBlock takes them.
  for (; i + 2 * W <= n; i += 2 * W) {
    const typename D::V v0 = D::Load(x + i);
    const typename D::V v1 = D::Load(x + i + W);
    if (!inside(v0) || !inside(v1)) break;
    const typename D::V y0 = LogDoubleLanes<D>(v0);
    const typename D::V y1 = LogDoubleLanes<D>(v1);
    D::Store(out + i, y0);
    D::Store(out + i + W, y1);
  }
  for (; i < n; i += W) {
    const int32_t m = n - i < W ? n - i : W;
    if (m == W) {
      const typename D::V v = D::Load(x + i);
      if (inside(v)) {
        D::Store(out + i, LogDoubleLanes<D>(v));
        continue;
      }
    }
    for (int32_t k = 0; k < W; ++k) in[k] = k < m ? x[i + k] : 1.0;
    D::Store(y, LogDoubleLanes<D>(D::Load(in)));
    for (int32_t k = 0; k < m; ++k) {
      const double v = in[k];
      out[i + k] = v >= 2.2250738585072014e-308 && v <= 1.7976931348623157e308 ? y[k] : std::log(v);
    }
  }
}

}  // namespace
