#pragma once
// The twiddle factors of the pass between a real transform's halves, exp(-2 pi i k / n) for
// k = 0 .. n/4, computed in long double so that both precisions get them correctly rounded.
// Computing them costs a long double sine and cosine each, about 3.4 million instructions for
// the sizes a first instance's set-up makes, so the build computes the largest orders' tables
// once (fft_wisdom_maker) and a set-up takes every smaller order's factors from them: with n
// a power of two, -2 pi / n is the same long double halved once per order, so the angle of
// factor k of order o is the very angle of factor k 2^(m - o) of order m, and so are its sine
// and cosine.
#include <cmath>
#include <cstdint>

namespace platform::ffttwiddles {

// The largest orders whose factors the build's tables hold: those the built wisdom plans.
inline constexpr int32_t kSingleTableOrder = 15;
inline constexpr int32_t kDoubleTableOrder = 14;

// The factors k = 0 .. n/4 of n points, as pairs (real, imaginary) into pairs[0 .. n/2 + 1],
// computed; the quarter turn is exact.
template <typename T>
void ComputePairs(T* pairs, int32_t n) {
  const int32_t count = n / 4 + 1;
  const long double step = -2.0L * 3.14159265358979323846264338327950288L / n;
  for (int32_t k = 0; k < count; ++k) {
    pairs[2 * k] = static_cast<T>(std::cos(step * k));
    pairs[2 * k + 1] = static_cast<T>(std::sin(step * k));
  }
  if (4 * (count - 1) == n) {
    pairs[2 * (count - 1)] = T(0);
    pairs[2 * (count - 1) + 1] = T(-1);
  }
}

// Where factor k of 2^order points stands in the build's tables, which hold the factors by the
// order that first has them: the first two (k = 0 and the quarter turn) those of order 2, then
// those that each order above brings, its odd k in ascending order, 2^(order - 3) of them after
// the 2^(order - 3) + 1 of the orders below. So an order's factors are the tables' first
// 2^(order - 2) + 1, and a set-up reads no page of a table beyond what its order takes.
inline int32_t TablePosition(int32_t k, int32_t order) {
  if (k == 0) return 0;
  // k = odd 2^shift is factor odd of the order that first has it.
  const int32_t shift = __builtin_ctz(static_cast<uint32_t>(k));
  const int32_t odd = k >> shift;
  const int32_t first = order - shift;
  return first == 2 ? 1 : (int32_t{1} << (first - 3)) + 1 + (odd - 1) / 2;
}

// The build's pairs of 2^kSingleTableOrder and 2^kDoubleTableOrder points (fft_wisdom_maker),
// each pair at its TablePosition.
const float* BuiltSinglePairs();
const double* BuiltDoublePairs();

// The same pairs as ComputePairs, taken from the build's table: false (nothing written) for
// an order above the table's.
template <typename T>
bool TakeBuiltPairs(T* pairs, int32_t n) {
  constexpr bool single = sizeof(T) == sizeof(float);
  constexpr int32_t tableOrder = single ? kSingleTableOrder : kDoubleTableOrder;
  if (n < 1 || n > (int32_t{1} << tableOrder) || (n & (n - 1)) != 0) return false;
  const T* built;
  if constexpr (single) {
    built = BuiltSinglePairs();
  } else {
    built = BuiltDoublePairs();
  }
  const int32_t order = __builtin_ctz(static_cast<uint32_t>(n));
  const int32_t count = n / 4 + 1;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t at = TablePosition(k, order);
    pairs[2 * k] = built[2 * at];
    pairs[2 * k + 1] = built[2 * at + 1];
  }
  return true;
}

}  // namespace platform::ffttwiddles
