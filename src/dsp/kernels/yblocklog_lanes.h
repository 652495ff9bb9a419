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

// BlockLogLanes' constants in the order it takes them: the polynomial's, then the other floats,
// then the integers' bits.
enum BlockLogConstant : int32_t {
  kBlockLogPolynomial = 0,
  kBlockLogSqrtHalf = 9,
  kBlockLogOne,
  kBlockLogLn2Low,
  kBlockLogHalf,
  kBlockLogLn2High,
  kBlockLogBias,
  kBlockLogMantissa,
  kBlockLogHalfExponent,
  kBlockLogConstantCount
};

inline constexpr float kBlockLogValues[kBlockLogConstantCount] = {
    7.0376836292e-2f,  -1.1514610310e-1f, 1.1676998740e-1f, -1.2420140846e-1f,
    1.4249322787e-1f,  -1.6668057665e-1f, 2.0000714765e-1f, -2.4999993993e-1f,
    3.3333331174e-1f,  0.707106781186547524f, 1.0f, kBlockLn2Low, 0.5f, kBlockLn2High,
    __builtin_bit_cast(float, 126), __builtin_bit_cast(float, 0x007fffff),
    __builtin_bit_cast(float, 0x3f000000)};

// The constants as registers of their own (which the compiler keeps where it has the room).
template <typename L>
struct BlockLogSetConstants {
  inline __attribute__((always_inline)) typename L::V operator()(int32_t k) const {
    return L::Set(kBlockLogValues[k]);
  }
  inline __attribute__((always_inline)) auto Int(int32_t k) const {
    return L::IntSet(__builtin_bit_cast(int32_t, kBlockLogValues[k]));
  }
};

// The constants each in every lane of a row (up to sixteen lanes), read as operands in memory:
// where the registers are taken, a register of its own costs an instruction at every use.
struct alignas(64) BlockLogRows {
  float rows[kBlockLogConstantCount][16];
};

constexpr BlockLogRows BlockLogRowsOf(const float (&values)[kBlockLogConstantCount]) {
  BlockLogRows r{};
  for (int32_t k = 0; k < kBlockLogConstantCount; ++k) {
    for (int32_t j = 0; j < 16; ++j) r.rows[k][j] = values[k];
  }
  return r;
}

inline constexpr BlockLogRows kBlockLogRows = BlockLogRowsOf(kBlockLogValues);

template <typename L>
struct BlockLogRowConstants {
  const BlockLogRows* rows;
  inline __attribute__((always_inline)) typename L::V operator()(int32_t k) const {
    return L::Load(rows->rows[k]);
  }
  inline __attribute__((always_inline)) auto Int(int32_t k) const { return L::Bits((*this)(k)); }
};

template <typename L, typename K = BlockLogSetConstants<L>>
inline __attribute__((always_inline)) typename L::V BlockLogLanes(typename L::V x, K c = K{}) {
  using V = typename L::V;
  const auto bits = L::Bits(x);
  V e = L::IntToFloat(
      L::IntSub(L::template ShiftRight<23>(bits), c.Int(kBlockLogBias)));
  const V m = L::FromBits(L::IntOr(L::IntAnd(bits, c.Int(kBlockLogMantissa)),
                                   c.Int(kBlockLogHalfExponent)));
  const V low = L::Less(m, c(kBlockLogSqrtHalf));
  e = L::Sub(e, L::And(low, c(kBlockLogOne)));
  const V f = L::Sub(L::Add(m, L::And(low, m)), c(kBlockLogOne));
  const V z = L::Mul(f, f);
  V p = c(kBlockLogPolynomial);
#pragma GCC unroll 16
  for (int32_t k = 1; k < 9; ++k) p = L::Add(L::Mul(p, f), c(kBlockLogPolynomial + k));
  V y = L::Mul(L::Mul(p, z), f);
  y = L::Add(y, L::Mul(e, c(kBlockLogLn2Low)));
  y = L::Sub(y, L::Mul(z, c(kBlockLogHalf)));
  return L::Add(L::Add(f, y), L::Mul(e, c(kBlockLogLn2High)));
}

}  // namespace
