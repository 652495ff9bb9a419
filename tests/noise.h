#pragma once
// Deterministic test signals shared by the tests and the benchmarks: one linear
// congruential generator (Numerical Recipes' constants), so that a seed means the same
// values everywhere.
#include <cstdint>
#include <vector>

namespace testutil {

class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}

  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
  }
  // The top 24 bits of the next state, which floats and doubles hold exactly.
  uint32_t Next24() { return Next() >> 8; }
  // Uniform in [0, 1) and in [-1, 1), on a grid of 2^-24 and 2^-23.
  double Unit() { return static_cast<double>(Next24()) / 16777216.0; }
  double Signed() { return static_cast<double>(Next24()) / 8388608.0 - 1.0; }

 private:
  uint32_t state_;
};

// `count` values uniform in [-amplitude, amplitude). The products are formed in double,
// where they are exact for a float amplitude, so a float result is the float product.
template <typename T>
std::vector<T> Noise(size_t count, uint32_t seed, double amplitude = 1.0) {
  Lcg lcg(seed);
  std::vector<T> values(count);
  for (T& v : values) v = static_cast<T>(amplitude * lcg.Signed());
  return values;
}

// `count` values uniform in [lo, hi), computed in T.
template <typename T>
std::vector<T> Uniform(size_t count, uint32_t seed, T lo, T hi) {
  Lcg lcg(seed);
  std::vector<T> values(count);
  for (T& v : values) v = lo + (hi - lo) * static_cast<T>(lcg.Unit());
  return values;
}

}  // namespace testutil
