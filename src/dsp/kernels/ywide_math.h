// Vector approximations of the natural logarithm, the exponential and the sine, lane by lane,
// written over the float vector-width policies (FloatLanes, HalfFloatLanes) and included,
// like them, inside a wide build's namespace after the policies.
//
// They replace the runtime's logf, expf and sinf in the vector passes of the kernels; each
// kernel still calls the runtime for the elements that no longer fill a vector, so a block's
// tail can differ from its body in the last bits. Every step that adds a product is fused.
// The special arguments (zero, denormals, negatives, infinities, NaN, out-of-range phases)
// are put right after the main formula, and only when some lane of the vector needs it.
#pragma once

namespace {

// ln x. Positive normal numbers: the mantissa m in [0.5, 1) and the exponent k, with f = m - 1
// above sqrt(1/2) (k one higher) and 2m - 1 below, then f - f^2/2 + f^3 P(f) + k ln 2, ln 2
// split in two so that k ln 2 adds no rounding of its own. ±0 and denormals give -inf,
// negative numbers and -inf NaN, +inf +inf, NaN stays NaN.
template <typename L>
inline __attribute__((always_inline)) typename L::V VectorLog(typename L::V x) {
  using V = typename L::V;
  using I = typename L::I;
  const I bits = L::Bits(x);
  const V m = L::FromBits(L::IntOr(L::IntAnd(bits, L::IntSet(0x007FFFFF)), L::IntSet(0x3F000000)));
  const I exponent = L::IntAnd(L::template ShiftRight<23>(bits), L::IntSet(0xFF));
  V k = L::IntToFloat(L::IntSub(exponent, L::IntSet(127)));
  const V upper = L::Greater(m, L::Set(0.70710677f));
  const V one = L::Set(1.0f);
  k = L::Add(k, L::And(upper, one));
  const V f = L::Add(L::Sub(m, one), L::AndNot(upper, m));
  const V z = L::Mul(f, f);

  const V p01 = L::MulAdd(L::Set(-0.24999994f), f, L::Set(0.3333333f));
  const V p23 = L::MulAdd(L::Set(-0.16668057f), f, L::Set(0.20000714f));
  const V p45 = L::MulAdd(L::Set(-0.12420141f), f, L::Set(0.14249323f));
  const V p67 = L::MulAdd(L::Set(-0.1151461f), f, L::Set(0.1167699844f));
  const V z2 = L::Mul(z, z);
  const V z4 = L::Mul(z2, z2);
  V p = L::MulAdd(L::MulAdd(p67, z, p45), z2, L::MulAdd(p23, z, p01));
  p = L::MulAdd(L::Set(0.070376836f), z4, p);

  V g = L::Mul(L::Mul(z, f), p);
  g = L::MulSub(k, L::Set(0.00021219444f), g);
  const V h = L::MulSub(L::Set(0.5f), z, f);
  V result = L::MulSub(k, L::Set(0.693359375f), L::Add(h, g));

  const V smallest = L::Set(1.1754944e-38f);
  const V infinity = L::Set(__builtin_inff());
  const V regular = L::And(L::GreaterEqual(x, smallest), L::Less(x, infinity));
  if (!L::All(regular)) {
    const V nan = L::Set(__builtin_nanf(""));
    result = L::Select(L::Less(x, smallest), nan, result);
    const V magnitude = L::AndNot(L::SignBit(), x);
    result = L::Select(L::Less(magnitude, smallest), L::Set(-__builtin_inff()), result);
    const V notFinite = L::Or(L::Unordered(x, x), L::GreaterEqual(magnitude, infinity));
    result = L::Select(notFinite, x, result);
    result = L::Select(L::Less(x, L::Set(-3.4028235e38f)), nan, result);
  }
  return result;
}

// e^y: y = n ln 2 + r with n the nearest integer to y log2 e (ties to even), e^r - 1 as its
// Taylor polynomial to degree 7, and 2^n put straight into the exponent field. |y| >= 87.3
// gives +inf above zero and +0 below (short of the true overflow at 88.7), NaN stays NaN.
template <typename L>
inline __attribute__((always_inline)) typename L::V VectorExp(typename L::V y) {
  using V = typename L::V;
  const V n = L::RoundEven(L::Mul(y, L::Set(1.442695f)));
  const V q = L::MulSub(n, L::Set(0.693359375f), y);
  const V r = L::MulSub(n, L::Set(0.00021219444f), q);
  const V r2 = L::Mul(r, r);
  const V r4 = L::Mul(r2, r2);
  const V a = L::MulAdd(r, L::Set(0.16666667f), L::Set(0.5f));
  const V b = L::MulAdd(r, L::Set(0.008333334f), L::Set(0.041666668f));
  const V c = L::MulAdd(r, L::Set(0.0001984127f), L::Set(0.0013888889f));
  V poly = L::MulAdd(b, r2, a);
  poly = L::MulAdd(c, r4, poly);
  const V p = L::MulAdd(poly, r2, r);
  const V scale =
      L::FromBits(L::template ShiftLeft<23>(L::Bits(L::Add(n, L::Set(8388735.0f)))));
  V result = L::MulAdd(scale, p, scale);

  const V magnitude = L::AndNot(L::SignBit(), y);
  const V limit = L::Set(87.3f);
  if (!L::All(L::Less(magnitude, limit))) {
    const V beyond = L::GreaterEqual(magnitude, limit);
    const V big = L::Select(L::Greater(y, L::Zero()), L::Set(__builtin_inff()), L::Zero());
    result = L::Select(beyond, big, result);
    result = L::Select(L::Unordered(y, y), y, result);
  }
  return result;
}

// The reduction that the sine and the cosine share: |v| reduced by the even multiple j of
// pi/4 nearest above (pi/4 in three parts), and the sine and cosine polynomials S and C of the
// remainder. A phase too large for the 32-bit multiple takes S = 0 and C = 1 (`overflow`).
template <typename L>
struct SineReduction {
  using V = typename L::V;
  using I = typename L::I;
  V a, s, c, overflow;
  I j;
  bool special;

  inline __attribute__((always_inline)) explicit SineReduction(V v) {
    a = L::AndNot(L::SignBit(), v);
    j = L::Truncate(L::Mul(a, L::Set(1.2732395f)));
    j = L::IntAnd(L::IntAdd(j, L::IntSet(1)), L::IntSet(~1));
    const V y = L::IntToFloat(j);
    const V q1 = L::MulSub(y, L::Set(0.78515625f), a);
    const V q2 = L::MulAdd(y, L::Set(0.00024187565f), q1);
    const V r = L::MulSub(y, L::Set(-3.774895e-8f), q2);
    const V z = L::Mul(r, r);
    const V sinPoly =
        L::MulAdd(L::MulAdd(L::Set(-0.00019515296f), z, L::Set(0.008332161f)), z, L::Set(-0.16666655f));
    s = L::MulAdd(L::Mul(z, r), sinPoly, r);
    const V cosPoly =
        L::MulAdd(L::MulAdd(L::Set(0.000024433157f), z, L::Set(-0.0013887316f)), z, L::Set(0.041666646f));
    c = L::MulAdd(L::Mul(z, z), cosPoly, L::NegMulAdd(L::Set(0.5f), z, L::Set(1.0f)));
    overflow = L::IntLess(j, L::IntSet(0));
    special = L::Any(overflow);
    if (special) {
      s = L::Select(overflow, L::Zero(), s);
      c = L::Select(overflow, L::Set(1.0f), c);
    }
  }

  // All ones where bit `kBit` of j is set.
  template <int kBit>
  inline __attribute__((always_inline)) V Bit() const {
    return L::FromBits(L::IntSub(L::IntSet(0), L::template ShiftRight<kBit>(L::IntAnd(j, L::IntSet(1 << kBit)))));
  }

  // Infinity and NaN give NaN (they overflow the multiple, so only a special vector has them).
  inline __attribute__((always_inline)) V FinishSpecial(V v, V result) const {
    if (!special) return result;
    const V notFinite = L::Or(L::Unordered(v, v), L::GreaterEqual(a, L::Set(__builtin_inff())));
    return L::Select(notFinite, L::Set(__builtin_nanf("")), result);
  }
};

// sin v: the sine or cosine polynomial of the remainder by bit 1 of j, the sign by bit 2 of j
// and the sign of v. A phase too large for the 32-bit multiple gives ±0; infinity and NaN give
// NaN.
template <typename L>
inline __attribute__((always_inline)) typename L::V VectorSin(typename L::V v) {
  using V = typename L::V;
  const SineReduction<L> k(v);
  V result = L::Select(k.template Bit<1>(), k.c, k.s);
  const V sign = L::SignBit();
  const V flip = L::Xor(L::And(v, sign), L::FromBits(L::template ShiftLeft<29>(L::IntAnd(k.j, L::IntSet(4)))));
  result = L::Xor(result, flip);
  return k.FinishSpecial(v, result);
}

// cos v: C where bit 1 of j is clear and S where it is set, negated where (j / 2) mod 4 is 1
// or 2 (bits 1 and 2 of j differ); the sign of v does not matter. A phase too large for the
// 32-bit multiple gives ±1; infinity and NaN give NaN.
template <typename L>
inline __attribute__((always_inline)) typename L::V VectorCos(typename L::V v) {
  using V = typename L::V;
  const SineReduction<L> k(v);
  const V odd = k.template Bit<1>();
  V result = L::Select(odd, k.s, k.c);
  const V negate = L::Xor(odd, k.template Bit<2>());
  result = L::Xor(result, L::And(negate, L::SignBit()));
  return k.FinishSpecial(v, result);
}

}  // namespace
