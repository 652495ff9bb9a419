#include <gtest/gtest.h>

#include <bit>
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

namespace {

using Gains = ykernels::StraightGainsFn;

std::vector<std::pair<std::string, Gains*>> Builds() {
  std::vector<std::pair<std::string, Gains*>> builds = {{"baseline", &ykernels::baseline::StraightGains}};
  if (GetProcessorLevel() >= 8) builds.emplace_back("avx2", &ykernels::avx2::StraightGains);
  return builds;
}

constexpr double kFloor = 1e-10;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct GainsCase {
  const char* what;
  int32_t m;
  double start, end;
  int32_t at;    // the level replaced, or -1
  double level;  // its value
  bool within;
};

// Every build gives each level's (slope v + offset) / v when all lie in the segment, and leaves
// every level as it was when one does not, wherever that one lies (in the vector steps or the
// ones after them): below the floor, below the start, at the end, a NaN; open ends let any
// finite level above the floor through. On the identity line (slope 1, offset 0) as on any
// other; there a level of 0 above a negative floor still gets its quotient 0 / 0.
TEST(StraightGainsTest, GainsOnlyWhenEveryLevelLiesInTheSegment) {
  const GainsCase cases[] = {
      {"all inside", 64, 0.001, 0.5, -1, 0, true},
      {"all inside, a few after the vectors", 7, 0.001, 0.5, -1, 0, true},
      {"one level", 1, 0.001, 0.5, -1, 0, true},
      {"open ends", 63, -kInf, kInf, 62, 1e30, true},
      {"at the start", 64, 0.001, 0.5, 10, 0.001, true},
      {"at the end", 64, 0.001, 0.5, 10, 0.5, false},
      {"below the start", 64, 0.001, 0.5, 0, 0.000999, false},
      {"below the floor with an open start", 64, -kInf, 0.5, 33, 1e-11, false},
      {"a NaN in the vectors", 64, 0.001, 0.5, 5, kNaN, false},
      {"a NaN first", 64, 0.001, 0.5, 0, kNaN, false},
      {"above the end in the last vector", 64, 0.001, 0.5, 63, 0.7, false},
      {"minus infinity with an open start", 12, -kInf, 0.5, 11, -kInf, false},
      {"a NaN after the vectors", 7, 0.001, 0.5, 6, kNaN, false},
      {"an infinity with an open end", 9, 0.001, kInf, 8, kInf, false},
  };
  const std::pair<double, double> lines[] = {{0.8, 3e-4}, {1.0, 0.0}};
  for (const auto& [slope, offset] : lines) {
    SCOPED_TRACE(slope);
    uint32_t seed = 3;
    for (const GainsCase& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<double> levels(static_cast<size_t>(c.m));
      const std::vector<float> u = kerneltest::Uniform(levels.size(), seed++, 0.0f, 1.0f);
      for (size_t j = 0; j < levels.size(); ++j) levels[j] = 0.002 + 0.49 * static_cast<double>(u[j]);
      if (c.at >= 0) levels[static_cast<size_t>(c.at)] = c.level;
      std::vector<double> expected = levels;
      if (c.within) {
        for (double& x : expected) x = (slope * x + offset) / x;
      }
      for (const auto& [name, gains] : Builds()) {
        SCOPED_TRACE(name);
        std::vector<double> v = levels;
        EXPECT_EQ(gains(v.data(), c.m, kFloor, c.start, c.end, slope, offset), c.within);
        EXPECT_EQ(std::memcmp(v.data(), expected.data(), v.size() * sizeof(double)), 0);
      }
    }
  }
  for (const auto& [name, gains] : Builds()) {
    SCOPED_TRACE(name);
    double v[3] = {0.25, 0.0, 0.125};
    EXPECT_TRUE(gains(v, 3, -1.0, -kInf, kInf, 1.0, 0.0));
    EXPECT_EQ(v[0], 1.0);
    EXPECT_TRUE(std::isnan(v[1]));
    EXPECT_EQ(v[2], 1.0);
  }
}

using Detector = ykernels::GateDetectorFn;

std::vector<std::pair<std::string, Detector*>> DetectorBuilds() {
  std::vector<std::pair<std::string, Detector*>> builds = {
      {"baseline", &ykernels::baseline::GateDetector}};
  if (GetProcessorLevel() >= 8) builds.emplace_back("avx2", &ykernels::avx2::GateDetector);
  return builds;
}

struct DetectorCase {
  const char* what;
  int32_t m;
  double power, level;  // the state before
  int32_t at;           // the left sample replaced, or -1
  float value;          // its value
};

// Every build's levels and state are the one-sample steps', bit for bit (a NaN where those
// give one), from the weighted powers given or from a pair's samples, over counts that leave
// from none to three steps after the four-sample ones, with bursts that make the level rise and
// decays that make it fall.
TEST(GateDetectorTest, StepsAreTheOneSampleSteps) {
  const float kNaNSample = std::numeric_limits<float>::quiet_NaN();
  const float kInfSample = std::numeric_limits<float>::infinity();
  const DetectorCase cases[] = {
      {"a stretch", 64, 0.01, 0.1, -1, 0},
      {"one step", 1, 0.2, 0.01, -1, 0},
      {"three steps", 3, 0.0, 0.0, -1, 0},
      {"five steps", 5, 1e-6, 0.5, -1, 0},
      {"from silence into silence", 7, 0.0, 0.0, 2, 0.0f},
      {"a NaN sample", 13, 0.01, 0.1, 6, kNaNSample},
      {"an infinite sample", 12, 0.01, 0.1, 11, kInfSample},
  };
  const double weight = 0.9990234375;
  const double share = 1 - weight;
  const double rise = 0.9977349953069204;
  const double fall = 0.9997732683378947;
  uint32_t seed = 11;
  for (const DetectorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t count = static_cast<size_t>(c.m);
    std::vector<float> left = kerneltest::Uniform(count, seed++, -1.0f, 1.0f);
    std::vector<float> right = kerneltest::Uniform(count, seed++, -1.0f, 1.0f);
    // Loud and quiet stretches of eight, so that the level crosses its input both ways.
    for (size_t j = 0; j < count; ++j) {
      if ((j / 8) % 2 == 1) left[j] *= 1e-3f, right[j] *= 1e-3f;
    }
    if (c.at >= 0) left[static_cast<size_t>(c.at)] = c.value;
    std::vector<double> powers(count);
    for (size_t j = 0; j < count; ++j) {
      powers[j] = share * (0.5 * static_cast<double>(left[j] * left[j] + right[j] * right[j]));
    }
    std::vector<double> expected = powers;
    double power = c.power;
    double level = c.level;
    for (double& x : expected) {
      power = weight * power + x;
      const double root = std::sqrt(power);
      level = root + (level - root) * (root > level ? rise : fall);
      x = level;
    }
    const auto same = [](double a, double b) {
      return std::isnan(a) ? std::isnan(b) : std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    };
    for (const auto& [name, detect] : DetectorBuilds()) {
      for (const bool pair : {false, true}) {
        SCOPED_TRACE(name + (pair ? " from the pair" : " from the powers"));
        std::vector<double> v = pair ? std::vector<double>(count, -1.0) : powers;
        double state[2] = {c.power, c.level};
        detect(v.data(), pair ? left.data() : nullptr, pair ? right.data() : nullptr, c.m, state, share,
               weight, rise, fall);
        for (size_t j = 0; j < count; ++j) EXPECT_TRUE(same(v[j], expected[j])) << j << ": " << v[j];
        EXPECT_TRUE(same(state[0], power));
        EXPECT_TRUE(same(state[1], level));
      }
    }
  }
}

}  // namespace
