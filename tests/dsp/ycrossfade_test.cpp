/*
 * Checks the crossfade gain curves against a name list, hand-picked values and a Python reference
 * script. The gain tests all call GetCrossfadeGains through Gains, which returns the pair as (in,
 * out).
 */
#include "dsp/ycrossfade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "reference_script.h"

namespace {

std::pair<float, float> Gains(uint32_t type, double x) {
  // Both gains start at -7 so that a call which writes nothing shows up as -7 in the result.
  float in = -7;
  float out = -7;
  GetCrossfadeGains(type, x, in, out);
  return {in, out};
}

TEST(CrossfadeGains, Names) {
  const char* const expected[] = {"Squared", "Linear", "Constant power", "Transition",
                                  "Fade",    "Fade smooth", "Cut", "Cut smooth"};
  // The loop runs to kCrossfadeCurveCount, so a new curve needs its name added to expected, at the
  // index equal to its type.
  for (uint32_t t = 0; t < kCrossfadeCurveCount; ++t) {
    EXPECT_STREQ(kCrossfadeCurveNames[t], expected[t]);
  }
}

TEST(CrossfadeGains, Examples) {
  const struct {
    uint32_t type;
    double x;
    float in;
    float out;
  } cases[] = {
      {1, 0.25, 0.25f, 0.75f},        {2, 0.5, 0.70710677f, 0.70710677f},
      {3, 0.25, 0.5f, 1.0f},          {3, 0.75, 1.0f, 0.5f},
      {6, 0.125, 0.70710677f, 1.0f},  {7, 0.125, 0.5f, 1.0f},
      {0, 0.0, 0.0f, 1.0f},           {0, 1.0, 1.0f, 0.0f},
      {5, 0.5, 1.0f, 1.0f},           {7, 0.75, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    const auto [in, out] = Gains(c.type, c.x);
    EXPECT_FLOAT_EQ(in, c.in) << c.type << " at " << c.x;
    EXPECT_FLOAT_EQ(out, c.out) << c.type << " at " << c.x;
  }
}

TEST(CrossfadeGains, TypesFromEightLeaveTheGains) {
  for (uint32_t type : {8u, 9u, 0xffffffffu}) {
    const auto [in, out] = Gains(type, 0.3);
    EXPECT_EQ(in, -7) << type;
    EXPECT_EQ(out, -7) << type;
  }
}

// numpy: each formula in double, stored as float32; positions beyond 0..1 too (x is not
// clamped).
TEST(CrossfadeGains, MatchTheFormulasInFloat32) {
  std::vector<double> positions;
  // Sixty-fourths are exact in binary, so the sweep from -0.125 to 1.125 hits 0, 0.25, 0.5 and 1
  // exactly.
  for (int32_t k = -8; k <= 72; ++k) positions.push_back(k / 64.0);
  for (double x : {0.1, 0.3, 1.0 / 3, 0.7, 0.99, -0.37, 1.41}) positions.push_back(x);
  std::ostringstream list;
  // 17 significant digits let the script read back the very same double.
  list.precision(17);
  for (double x : positions) list << x << ' ';
  const std::string out = testutil::RunReference("crossfade_gains.py", {list.str()});
  std::istringstream expected(out);
  // Positions outside, types inside: the script's gain pairs are read in this order.
  for (double x : positions) {
    for (uint32_t type = 0; type < kCrossfadeCurveCount; ++type) {
      double in = 0;
      double outGain = 0;
      ASSERT_TRUE(expected >> in >> outGain);
      const auto [gainIn, gainOut] = Gains(type, x);
      EXPECT_FLOAT_EQ(gainIn, static_cast<float>(in)) << type << " at " << x;
      EXPECT_FLOAT_EQ(gainOut, static_cast<float>(outGain)) << type << " at " << x;
    }
  }
}

}  // namespace
