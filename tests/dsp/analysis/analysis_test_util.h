#pragma once
// Test signals shared by the analysis tests.
#include <cstdint>
#include <vector>

namespace analysistest {

// Uniform noise in -0.5 .. 0.5 from a linear congruential generator: the same for a seed on
// every run.
inline std::vector<float> Noise(int32_t n, uint32_t seed) {
  std::vector<float> x(static_cast<size_t>(n));
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
  }
  return x;
}

}  // namespace analysistest
