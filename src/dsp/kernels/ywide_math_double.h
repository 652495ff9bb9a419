// Vector approximations of the natural logarithm, the exponential and the sine in double
// precision, lane by lane, written over the double vector-width policies (DoubleLanes,
// HalfDoubleLanes) and included, like them, inside a wide build's namespace after the policies.
//
// The double twins of ywide_math.h: the same reductions with longer polynomials (a rational
// one for the logarithm), and the same special values, put right after the main formula and
// only when some lane of the vector needs it. Every step that adds a product is fused.
#pragma once

namespace {

// ln x: the mantissa m in [0.5, 1) and the exponent k (formed in floating point from the
// exponent bits), f = m - 1 above sqrt(1/2) (k one higher) and 2m - 1 below, then
// f - f^2/2 + f^3 P(f) / Q(f) + k ln 2, ln 2 split in two. ±0 and denormals give -inf,
// negative numbers and -inf NaN, +inf +inf, NaN stays NaN.
template <typename L>
inline __attribute__((always_inline)) typename L::V VectorLogDouble(typename L::V x) {
  using V = typename L::V;
  using I = typename L::I;
  const I bits = L::Bits(x);
  const V m = L::FromBits(L::IntOr(L::IntAnd(bits, L::IntSet(0x000FFFFFFFFFFFFFLL)),
                                   L::IntSet(0x3FE0000000000000LL)));
  // The exponent bits put under the mantissa of 2^52 make 2^52 + e exactly.
  const V biased = L::FromBits(L::IntOr(L::template ShiftRight<52>(bits), L::Bits(L::Set(4503599627370496.0))));
  V k = L::Add(biased, L::Set(-4503599627371519.0));
  const V upper = L::Greater(m, L::Set(0.7071067811865476));
  const V one = L::Set(1.0);
  k = L::Add(k, L::And(upper, one));
  const V scaled = L::Select(upper, m, L::Add(m, m));
  const V f = L::Sub(scaled, one);
  const V z = L::Mul(f, f);

  V p = L::MulAdd(L::Set(1.0187566380458093e-4), f, L::Set(0.497494994976747));
  p = L::MulAdd(p, f, L::Set(4.705791198788817));
  p = L::MulAdd(p, f, L::Set(14.498922534161093));
  p = L::MulAdd(p, f, L::Set(17.936867850781983));
  p = L::MulAdd(p, f, L::Set(7.708387337558854));
  V q = L::Add(scaled, L::Set(10.287358718916746));
  q = L::MulAdd(q, f, L::Set(45.227914583753225));
  q = L::MulAdd(q, f, L::Set(82.98752669127767));
  q = L::MulAdd(q, f, L::Set(71.15447506185639));
  q = L::MulAdd(q, f, L::Set(23.125162012676533));
  const V r = L::Div(L::Mul(L::Mul(z, f), p), q);

  const V g = L::MulSub(k, L::Set(0.00021219444005469057), r);
  const V h = L::MulSub(L::Set(0.5), z, f);
  V result = L::MulSub(k, L::Set(0.693359375), L::Add(h, g));

  const V smallest = L::Set(2.2250738585072014e-308);
  const V infinity = L::Set(__builtin_inf());
  const V regular = L::And(L::GreaterEqual(x, smallest), L::Less(x, infinity));
  if (!L::All(regular)) {
    const V nan = L::Set(__builtin_nan(""));
    result = L::Select(L::Less(x, smallest), nan, result);
    const V magnitude = L::Abs(x);
    result = L::Select(L::Less(magnitude, smallest), L::Set(-__builtin_inf()), result);
    const V notFinite = L::Or(L::Unordered(x, x), L::GreaterEqual(magnitude, infinity));
    result = L::Select(notFinite, x, result);
    result = L::Select(L::Less(x, L::Set(-1.7976931348623157e308)), nan, result);
  }
  return result;
}

// e^y: y = n ln 2 + r with n the nearest integer to y log2 e (ties to even), ln 2 in two
// parts, e^r - 1 as its Taylor polynomial to degree 13, and 2^n put straight into the
// exponent field. |y| >= 708.39 gives +inf above zero and +0 below, NaN stays NaN.
template <typename L>
inline __attribute__((always_inline)) typename L::V VectorExpDouble(typename L::V y) {
  using V = typename L::V;
  const V n = L::RoundEven(L::Mul(y, L::Set(1.4426950408889634)));
  const V q = L::NegMulAdd(n, L::Set(0.693145751953125), y);
  const V r = L::NegMulAdd(n, L::Set(1.4286068203094173e-6), q);
  const V r2 = L::Mul(r, r);
  const V r4 = L::Mul(r2, r2);
  const V r8 = L::Mul(r4, r4);
  // The reciprocal factorials 1/2! .. 1/13! in pairs (c_k + c_k+1 r).
  const V a0 = L::MulAdd(r, L::Set(0.16666666666666666), L::Set(0.5));
  const V a1 = L::MulAdd(r, L::Set(0.008333333333333333), L::Set(0.041666666666666664));
  const V a2 = L::MulAdd(r, L::Set(0.0001984126984126984), L::Set(0.001388888888888889));
  const V a3 = L::MulAdd(r, L::Set(2.7557319223985893e-06), L::Set(2.48015873015873e-05));
  const V a4 = L::MulAdd(r, L::Set(2.505210838544172e-08), L::Set(2.755731922398589e-07));
  const V a5 = L::MulAdd(r, L::Set(1.6059043836821613e-10), L::Set(2.08767569878681e-09));
  const V low = L::MulAdd(a1, r2, a0);
  const V middle = L::MulAdd(a3, r2, a2);
  const V high = L::MulAdd(a5, r2, a4);
  V poly = L::MulAdd(middle, r4, low);
  poly = L::MulAdd(high, r8, poly);
  const V p = L::MulAdd(poly, r2, r);
  const V scale =
      L::FromBits(L::template ShiftLeft<52>(L::Bits(L::Add(n, L::Set(4503599627371519.0)))));
  V result = L::MulAdd(scale, p, scale);

  const V magnitude = L::Abs(y);
  const V limit = L::Set(708.39);
  if (!L::All(L::Less(magnitude, limit))) {
    const V beyond = L::GreaterEqual(magnitude, limit);
    const V big = L::Select(L::Greater(y, L::Zero()), L::Set(__builtin_inf()), L::Zero());
    result = L::Select(beyond, big, result);
    result = L::Select(L::Unordered(y, y), y, result);
  }
  return result;
}

// sin v: |v| reduced by the even multiple j of pi/4 nearest above (pi/4 in three parts, j a
// 32-bit integer), the sine or cosine polynomial of the remainder by bit 1 of j, the sign by
// bit 2 of j and the sign of v. A phase too large for the 32-bit multiple gives ±0; infinity
// and NaN give NaN.
template <typename L>
inline __attribute__((always_inline)) typename L::V VectorSinDouble(typename L::V v) {
  using V = typename L::V;
  using N = typename L::N;
  const V a = L::Abs(v);
  N j = L::Truncate(L::Mul(a, L::Set(1.2732395447351628)));
  j = L::NarrowAnd(L::NarrowAdd(j, L::NarrowSet(1)), L::NarrowSet(~1));
  const V y = L::IntToFloat(j);
  const V q1 = L::MulSub(y, L::Set(0.7853981554508209), a);
  const V q2 = L::MulAdd(y, L::Set(7.946627356147928e-9), q1);
  const V r = L::MulSub(y, L::Set(-3.061616997868383e-17), q2);
  const V z = L::Mul(r, r);

  V sinPoly = L::MulAdd(L::Set(1.5896230157654656e-10), z, L::Set(-2.5050747762857807e-8));
  sinPoly = L::MulAdd(sinPoly, z, L::Set(2.7557313621385722e-6));
  sinPoly = L::MulAdd(sinPoly, z, L::Set(-0.0001984126982958954));
  sinPoly = L::MulAdd(sinPoly, z, L::Set(0.008333333333322118));
  sinPoly = L::MulAdd(sinPoly, z, L::Set(-0.1666666666666663));
  V s = L::MulAdd(L::Mul(z, r), sinPoly, r);
  V cosPoly = L::MulAdd(L::Set(-1.1358536521387682e-11), z, L::Set(2.087570084197473e-9));
  cosPoly = L::MulAdd(cosPoly, z, L::Set(-2.755731417929674e-7));
  cosPoly = L::MulAdd(cosPoly, z, L::Set(2.4801587288851704e-5));
  cosPoly = L::MulAdd(cosPoly, z, L::Set(-0.0013888888888873056));
  cosPoly = L::MulAdd(cosPoly, z, L::Set(0.041666666666666595));
  V c = L::MulAdd(L::Mul(z, z), cosPoly, L::NegMulAdd(L::Set(0.5), z, L::Set(1.0)));

  const V overflow = L::NarrowNegative(j);
  const bool special = L::Any(overflow);
  if (special) {
    s = L::Select(overflow, L::Zero(), s);
    c = L::Select(overflow, L::Set(1.0), c);
  }
  V result = L::Select(L::NarrowHas(j, 2), c, s);
  const V sign = L::SignBit();
  const V flip = L::Xor(L::And(v, sign), L::And(L::NarrowHas(j, 4), sign));
  result = L::Xor(result, flip);
  if (special) {
    const V notFinite = L::Or(L::Unordered(v, v), L::GreaterEqual(a, L::Set(__builtin_inf())));
    result = L::Select(notFinite, L::Set(__builtin_nan("")), result);
  }
  return result;
}

}  // namespace
