#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/ysystem.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ysignal_kernels_test_util.h"
#include "dsp/yblockmath.h"

namespace {

template <typename Fn>
std::vector<std::pair<std::string, Fn*>> BuildsOf(Fn* baseline, Fn* avx2, Fn* avx512 = nullptr) {
  std::vector<std::pair<std::string, Fn*>> builds = {{"baseline", baseline}};
  if (GetProcessorLevel() >= 8) builds.emplace_back("avx2", avx2);
  if (avx512 != nullptr && GetProcessorLevel() >= 9) builds.emplace_back("avx512", avx512);
  return builds;
}

std::vector<std::pair<std::string, ykernels::RoughLagSumsFn*>> Builds() {
  return BuildsOf(&ykernels::baseline::RoughLagSums, &ykernels::avx2::RoughLagSums);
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
      if (c.click) {
        EXPECT_GT(std::hypot(got[1], got[2]) / got[0], 0.99);
      }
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

// Every build widens each phase exactly and clears every output magnitude, and calls the
// magnitudes plain only when each is 0 or lies within 1e-20 .. 1e20 (both ends included),
// wherever the one that is not lies: in the vector steps or after them.
TEST(WidenClearingPlainTest, WidensClearsAndTestsTheRange) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    int32_t n;
    int32_t at;  // the magnitude replaced, or -1
    float value;
    bool plain;
  } cases[] = {
      {"no bins", 0, -1, 0, true},
      {"all plain, a few after the steps", 13, -1, 0, true},
      {"a zero", 16, 4, 0.0f, true},
      {"both ends", 16, 15, 1e20f, true},
      {"the lower end", 5, 4, 1e-20f, true},
      {"below the range in the steps", 16, 2, 1e-21f, false},
      {"above the range after the steps", 13, 12, 2e20f, false},
      {"a negative value", 8, 7, -1.0f, false},
      {"a NaN in the steps", 16, 9, kNaN, false},
      {"an infinity after the steps", 11, 10, std::numeric_limits<float>::infinity(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> x = kerneltest::Uniform(static_cast<size_t>(c.n), 7, -3.2f, 3.2f);
    std::vector<float> m = kerneltest::Uniform(static_cast<size_t>(c.n), 9, 1e-3f, 10.0f);
    if (c.at >= 0) m[static_cast<size_t>(c.at)] = c.value;
    for (const auto& [name, widen] :
         BuildsOf(&ykernels::baseline::WidenClearingPlain, &ykernels::avx2::WidenClearingPlain,
                  &ykernels::avx512::WidenClearingPlain)) {
      SCOPED_TRACE(name);
      std::vector<double> out(static_cast<size_t>(c.n) + 1, -7.0);
      std::vector<double> cleared(static_cast<size_t>(c.n) + 1, -7.0);
      EXPECT_EQ(widen(out.data(), cleared.data(), x.data(), m.data(), c.n), c.plain);
      for (int32_t i = 0; i < c.n; ++i) {
        EXPECT_EQ(out[i], static_cast<double>(x[i])) << i;
        EXPECT_EQ(cleared[i], 0.0) << i;
      }
      EXPECT_EQ(out[c.n], -7.0);
      EXPECT_EQ(cleared[c.n], -7.0);
    }
  }
}

// Every build gives each peak's frequency to the bit as BinFrequencies gives it for every bin,
// also where a step lies beyond the vector steps' bound (a previous phase far away, a NaN, a
// step beyond 1e15) in one lane of a group, and writes nothing but the peaks' frequencies, at
// their bins and in their order, and their phases in their order.
TEST(PeakFrequenciesTest, EachPeakTakesTheFrequencyOfItsBin) {
  constexpr int32_t kBins = 64;
  const struct {
    const char* what;
    std::vector<int32_t> peaks;
    int32_t changed;  // the bin whose previous phase is replaced, or -1
    double previous;
  } cases[] = {
      {"no peaks", {}, -1, 0},
      {"one peak", {5}, -1, 0},
      {"groups and a rest", {1, 4, 9, 13, 20, 26, 31, 40, 47, 55, 63}, -1, 0},
      {"a step of many turns", {1, 4, 9, 13, 20, 26, 31, 40}, 13, 4e9},
      {"a NaN", {2, 6, 10, 14, 18}, 10, std::numeric_limits<double>::quiet_NaN()},
      {"a step beyond 1e15", {3, 7, 11, 15, 19, 23, 27}, 23, -2e15},
  };
  const double advance = 2 * 3.14159265358979323846 / 4;
  const double binWidth = 48000.0 / 128;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> phase = kerneltest::Uniform(kBins, 21, -3.14f, 3.14f);
    const std::vector<float> before = kerneltest::Uniform(kBins, 22, -3.14f, 3.14f);
    std::vector<double> previous(before.begin(), before.end());
    if (c.changed >= 0) previous[static_cast<size_t>(c.changed)] = c.previous;
    std::vector<double> expected(kBins);
    std::vector<double> stepped = previous;
    ykernels::baseline::BinFrequencies(expected.data(), stepped.data(), phase.data(), kBins, 0, advance, binWidth);
    for (const auto& [name, frequencies] :
         BuildsOf(&ykernels::baseline::PeakFrequencies, &ykernels::avx2::PeakFrequencies)) {
      SCOPED_TRACE(name);
      std::vector<double> got(kBins, -1.0);
      std::vector<double> listed(c.peaks.size() + 1, -1.0);
      std::vector<float> phases(c.peaks.size() + 1, -7.0f);
      frequencies(got.data(), listed.data(), phases.data(), previous.data(), phase.data(), c.peaks.data(),
                  static_cast<int32_t>(c.peaks.size()), advance, binWidth);
      for (size_t i = 0; i < c.peaks.size(); ++i) {
        const size_t k = static_cast<size_t>(c.peaks[i]);
        EXPECT_EQ(std::memcmp(&listed[i], &got[k], sizeof(double)), 0) << i;
        EXPECT_EQ(phases[i], phase[k]) << i;
      }
      EXPECT_EQ(listed.back(), -1.0);
      EXPECT_EQ(phases.back(), -7.0f);
      std::vector<bool> isPeak(kBins, false);
      for (const int32_t k : c.peaks) isPeak[static_cast<size_t>(k)] = true;
      for (int32_t k = 0; k < kBins; ++k) {
        if (!isPeak[static_cast<size_t>(k)]) {
          EXPECT_EQ(got[k], -1.0) << k;
        } else if (std::isnan(expected[k])) {
          EXPECT_TRUE(std::isnan(got[k])) << k;
        } else {
          EXPECT_EQ(std::memcmp(&got[k], &expected[k], sizeof(double)), 0) << k << " " << got[k] << " " << expected[k];
        }
      }
    }
  }
}

}  // namespace
