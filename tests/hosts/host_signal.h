#pragma once
// What the host-level tests feed the product through its adapters: two sines of their own on
// the main input's channels and a noise on the side-chain, the same in every render (the
// noise comes from a fixed seed).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hosttest {

struct Signal {
  explicit Signal(int32_t length)
      : left(static_cast<size_t>(length)), right(static_cast<size_t>(length)), side(static_cast<size_t>(length)) {
    uint32_t state = 2463534242u;
    for (size_t i = 0; i < left.size(); ++i) {
      left[i] = 0.5f * static_cast<float>(std::sin(0.021 * static_cast<double>(i)));
      right[i] = 0.4f * static_cast<float>(std::sin(0.013 * static_cast<double>(i) + 1.0));
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      side[i] = 0.6f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
    }
  }
  // A channel of the inputs in a host's order: the main pair, then the side-chain's two.
  const std::vector<float>& Channel(int32_t k) const { return k == 0 ? left : k == 1 ? right : side; }
  std::vector<float> left, right, side;
};

}  // namespace hosttest
