#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/ysystem.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ysignal_kernels_test_util.h"

namespace {

using Sums = ykernels::RoughLagSumsFn;

std::vector<std::pair<std::string, Sums*>> Builds() {
  std::vector<std::pair<std::string, Sums*>> builds = {{"baseline", &ykernels::baseline::RoughLagSums}};
  if (GetProcessorLevel() >= 8) builds.emplace_back("avx2", &ykernels::avx2::RoughLagSums);
  return builds;
}

// The sums in long doubles, bin by bin.
void ExactSums(long double* sums, const std::vector<float>& pairs, int32_t n) {
  sums[0] = sums[1] = sums[2] = 0;
  for (int32_t k = 1; k < n; ++k) {
    const long double a = pairs[2 * k], b = pairs[2 * k + 1];
    sums[0] += a * a + b * b;
    if (k + 1 < n) {
      const long double c = pairs[2 * k + 2], d = pairs[2 * k + 3];
      sums[1] += c * a + d * b;
      sums[2] += d * a - c * b;
    }
  }
}

struct SpectrumCase {
  const char* what;
  int32_t n;
  float scale;
  bool click;  // every bin of one size, turning by the same step
};

// Every build keeps each sum within the bound the click test relies on, for noise and for a
// click, at sizes that end in the vector steps and after them, and at levels near both ends
// of the float range that the squares still reach.
TEST(RoughLagSumsTest, EachSumLiesWithinItsBoundOfTheExactOne) {
  const SpectrumCase cases[] = {
      {"no bins", 0, 1.0f, false},
      {"one bin", 2, 1.0f, false},
      {"two bins", 3, 1.0f, false},
      {"one step and none after it", 9, 1.0f, false},
      {"a step and a few after it", 12, 1.0f, false},
      {"noise", 1024, 1.0f, false},
      {"noise of an odd size", 1027, 1.0f, false},
      {"a click", 1024, 1.0f, true},
      {"a click of an odd size", 517, 1.0f, true},
      {"loud noise", 1024, 1e17f, false},
      {"quiet noise", 1024, 1e-9f, false},
  };
  uint32_t seed = 11;
  for (const SpectrumCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> pairs = kerneltest::Uniform(2 * static_cast<size_t>(c.n) + 2, seed++);
    if (c.click) {
      for (int32_t k = 0; k < c.n; ++k) {
        pairs[2 * k] = static_cast<float>(std::cos(0.3 * k));
        pairs[2 * k + 1] = static_cast<float>(std::sin(0.3 * k));
      }
    }
    for (float& x : pairs) x *= c.scale;
    long double exact[3];
    ExactSums(exact, pairs, c.n);
    const long double bound =
        (2.0L * c.n + 8) * 0x1p-24L * exact[0] + (4.0L * c.n + 16) * 0x1p-126L;
    for (const auto& [name, sums] : Builds()) {
      SCOPED_TRACE(name);
      double got[3] = {-1, -1, -1};
      sums(got, pairs.data(), c.n);
      for (int32_t s = 0; s < 3; ++s) EXPECT_LE(std::fabs(got[s] - exact[s]), bound) << s;
      if (c.click) EXPECT_GT(std::hypot(got[1], got[2]) / got[0], 0.99);
    }
  }
}

// A sum that leaves the float range, and a value that is not finite, show as a sum that is not
// finite, wherever the bin lies, so that the test falls back to the sums in doubles.
TEST(RoughLagSumsTest, OverflowsAndValuesThatAreNotFiniteLeaveASumThatIsNotFinite) {
  const struct {
    const char* what;
    int32_t n;
    int32_t at;
    float value;
  } cases[] = {
      {"a square beyond the range in the steps", 64, 20, 2e19f},
      {"a square beyond the range after them", 64, 63, 2e19f},
      {"a NaN in the steps", 64, 3, std::numeric_limits<float>::quiet_NaN()},
      {"an infinity after the steps", 21, 20, std::numeric_limits<float>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> pairs = kerneltest::Uniform(2 * static_cast<size_t>(c.n) + 2, 5);
    pairs[2 * static_cast<size_t>(c.at)] = c.value;
    for (const auto& [name, sums] : Builds()) {
      SCOPED_TRACE(name);
      double got[3] = {};
      sums(got, pairs.data(), c.n);
      EXPECT_FALSE(std::isfinite(got[0])) << got[0];
    }
  }
}

}  // namespace
