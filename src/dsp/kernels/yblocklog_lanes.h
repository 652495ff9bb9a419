// The block logarithm's lanes (LogFloats' and FlooredLogFloats' vector form, and that of the
// level followers' input logarithms), and the polynomial the block exponential shares, included
// inside a wide build's namespace after its policies.
#pragma once

namespace {

constexpr float kBlockLn2High = 0.693359375f;
constexpr float kBlockLn2Low = -2.12194440e-4f;

template <typename L, size_t kCount>
inline __attribute__((always_inline)) typename L::V BlockPolynomial(typename L::V x,
                                                                    const float (&c)[kCount]) {
  typename L::V y = L::Set(c[0]);
#pragma GCC unroll 16
  for (size_t i = 1; i < kCount; ++i) y = L::Add(L::Mul(y, x), L::Set(c[i]));
  return y;
}

template <typename L>
inline __attribute__((always_inline)) typename L::V BlockLogLanes(typename L::V x) {
  using V = typename L::V;
  static constexpr float kLog[9] = {7.0376836292e-2f,  -1.1514610310e-1f, 1.1676998740e-1f,
                                    -1.2420140846e-1f, 1.4249322787e-1f,  -1.6668057665e-1f,
                                    2.0000714765e-1f,  -2.4999993993e-1f, 3.3333331174e-1f};
  const auto bits = L::Bits(x);
  V e = L::IntToFloat(L::IntSub(L::template ShiftRight<23>(bits), L::IntSet(126)));
  const V m = L::FromBits(L::IntOr(L::IntAnd(bits, L::IntSet(0x007fffff)), L::IntSet(0x3f000000)));
  const V low = L::Less(m, L::Set(0.707106781186547524f));
  const V one = L::Set(1.0f);
  e = L::Sub(e, L::And(low, one));
  const V f = L::Sub(L::Add(m, L::And(low, m)), one);
  const V z = L::Mul(f, f);
  V y = L::Mul(L::Mul(BlockPolynomial<L>(f, kLog), z), f);
  y = L::Add(y, L::Mul(e, L::Set(kBlockLn2Low)));
  y = L::Sub(y, L::Mul(z, L::Set(0.5f)));
  return L::Add(L::Add(f, y), L::Mul(e, L::Set(kBlockLn2High)));
}

}  // namespace
