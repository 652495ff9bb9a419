// The AVX2 and AVX-512 inner routines of the generator's operators against the mappings
// computed in double precision: every sample of a block, whichever group width or the single
// sample path computes it, within the vector approximations' error; and the vector parts' protocol (where
// they start, what they leave for the caller, which parameter a sample takes).
#include "dsp/kernels/yshape_warps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

namespace avx2 = ykernels::avx2;

double Bend(double x, double m, bool limitRising) {
  const double e = std::exp2(3.0 * std::fabs(2.0 * m - 1.0));
  if (m >= 0.5) {
    const double power = std::pow(x, e);
    return limitRising ? std::fmin(power, 1.0) : power;
  }
  return std::fmax(1.0 - std::pow(1.0 - x, e), 0.0);
}

double SCurve(double p, double m) {
  const double e = std::exp(8.0 * m - 4.0);
  if (p <= 0.5) return 0.5 * std::pow(2.0 * p, e);
  return std::fmin(1.0 - 0.5 * std::pow(2.0 - 2.0 * p, e), 1.0);
}

double MirrorSkew(double p, double m) {
  const double a = std::fabs(2.0 * p - 1.0);
  const double k = 0.98 * m + 0.01;
  return a <= k ? 0.5 * a / k : 0.5 + 0.5 * (a - k) / (1.0 - k);
}

double AmplitudeBend(double v, double m) {
  const double k = std::pow(20.0, 2.0 * m - 1.0);
  return v >= 0 ? std::pow(v, k) : -std::pow(-v, k);
}

double SineRing(double v, double p, double m) { return v * std::sin(2.0 * M_PI * p * (1.0 + 15.0 * m)); }

struct Block {
  std::vector<float> phases, params, values;
};

Block MakeBlock(int32_t n) {
  Block b;
  uint32_t seed = 77;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int32_t i = 0; i < n; ++i) {
    b.phases.push_back(next());
    b.params.push_back(next());
    b.values.push_back(2.0f * next() - 1.0f);
  }
  // The edges: phase 0, a parameter of exactly 0.5, value 0.
  if (n > 2) {
    b.phases[1] = 0.0f;
    b.params[2] = 0.5f;
    b.values[1] = 0.0f;
  }
  return b;
}

using WholeBlock = void (*)(float*, const float*, const float*, int32_t);
using VectorPart = void (*)(float*, const float*, const float*, int32_t, int32_t, int32_t*, int32_t);

struct Mapping {
  const char* name;
  int32_t level;  // the processor level the routines need
  WholeBlock whole;  // null for the routines that have only a vector part
  VectorPart part;
  bool inPlace;      // transforms out (values) instead of mapping the phases
  double (*expected)(double p, double m, double v);
  double tolerance;  // absolute, on results within -1 to 1
};

// One width's routines, the processor level they need given.
#define YWARP_MAPPINGS(ns, level) \
    {"Bend", level, ns::BendPhaseMap, ns::BendPhaseMapVectorPart, false, \
     [](double p, double m, double) { return Bend(p, m, false); }, 2e-5}, \
    {"SCurve", level, ns::SCurvePhaseMap, ns::SCurvePhaseMapVectorPart, false, \
     [](double p, double m, double) { return SCurve(p, m); }, 2e-5}, \
    {"MirrorBend", level, ns::MirrorBendPhaseMap, ns::MirrorBendPhaseMapVectorPart, false, \
     [](double p, double m, double) { return Bend(std::fabs(2.0 * p - 1.0), m, true); }, 2e-5}, \
    {"AmplitudeBend", level, ns::AmplitudeBendMap, ns::AmplitudeBendMapVectorPart, true, \
     [](double, double m, double v) { return AmplitudeBend(v, m); }, 2e-5}, \
    {"MirrorSkew", level, nullptr, ns::MirrorSkewPhaseMapVectorPart, false, \
     [](double p, double m, double) { return MirrorSkew(p, m); }, 2e-6}, \
    {"SineRing", level, nullptr, ns::SineRingMultiplyVectorPart, true, \
     [](double p, double m, double v) { return SineRing(v, p, m); }, 2e-5},

const Mapping kMappings[] = {YWARP_MAPPINGS(ykernels::avx2, 8)};
const Mapping kAvx512Mappings[] = {YWARP_MAPPINGS(ykernels::avx512, 9)};

class ShapeWarpTest : public ::testing::TestWithParam<Mapping> {
 protected:
  void SetUp() override {
    YWIDE_SKIP_BELOW_LEVEL(GetParam().level);
  }
};

// The routines with a whole-block form: the rows before the first without one.
class WholeBlockWarpTest : public ShapeWarpTest {};

// Whole blocks of every length: every sample its mapping, nothing past the block.
TEST_P(WholeBlockWarpTest, WholeBlocksMapEverySample) {
  const Mapping& m = GetParam();
  for (const int32_t n : {0, 1, 3, 7, 8, 9, 12, 13, 15, 16, 17, 31, 33, 1023}) {
    SCOPED_TRACE(n);
    const Block b = MakeBlock(n + 1);
    std::vector<float> out = m.inPlace ? b.values : std::vector<float>(static_cast<size_t>(n) + 1, -7.0f);
    m.whole(out.data(), b.phases.data(), b.params.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_NEAR(out[i], m.expected(b.phases[i], b.params[i], b.values[i]), m.tolerance) << i;
    }
    EXPECT_EQ(out[n], m.inPlace ? b.values[n] : -7.0f);
  }
}

// Vector parts: groups of the full width, then of each narrower one down to four, from *done; the last zero to three samples are
// left to the caller; shift 30 gives every sample params[0].
TEST_P(ShapeWarpTest, VectorPartsComputeWholeGroupsFromDone) {
  const Mapping& m = GetParam();
  struct Case {
    int32_t done, count, shift, expectedDone;
  };
  for (const Case c : {Case{0, 13, 0, 12}, Case{0, 3, 0, 0}, Case{10, 13, 0, 10}, Case{0, 1023, 0, 1020},
                       Case{5, 20, 30, 17}, Case{0, 64, 3, 64}, Case{0, 31, 0, 28}, Case{1, 30, 2, 29}}) {
    SCOPED_TRACE(::testing::Message() << "done " << c.done << ", count " << c.count << ", shift " << c.shift);
    const Block b = MakeBlock(c.count);
    std::vector<float> out = m.inPlace ? b.values : std::vector<float>(static_cast<size_t>(c.count), -7.0f);
    int32_t done = c.done;
    m.part(out.data(), b.phases.data(), b.params.data(), 0, c.shift, &done, c.count);
    ASSERT_EQ(done, c.expectedDone);
    for (int32_t i = 0; i < c.count; ++i) {
      const bool computed = i >= c.done && i < c.expectedDone;
      const float untouched = m.inPlace ? b.values[i] : -7.0f;
      if (!computed) {
        ASSERT_EQ(out[i], untouched) << i;
        continue;
      }
      const double param = b.params[static_cast<size_t>(i >> c.shift)];
      ASSERT_NEAR(out[i], m.expected(b.phases[i], param, b.values[i]), m.tolerance) << i;
    }
  }
}

const auto kMappingName = [](const ::testing::TestParamInfo<Mapping>& info) {
  return std::string(info.param.name);
};
// The rows before the first without a whole-block form.
template <size_t kSize>
auto WholeBlockRows(const Mapping (&rows)[kSize]) {
  return ::testing::ValuesIn(std::begin(rows), std::find_if(std::begin(rows), std::end(rows),
                                                            [](const Mapping& m) { return m.whole == nullptr; }));
}
INSTANTIATE_TEST_SUITE_P(Avx2, ShapeWarpTest, ::testing::ValuesIn(kMappings), kMappingName);
INSTANTIATE_TEST_SUITE_P(Avx2, WholeBlockWarpTest, WholeBlockRows(kMappings), kMappingName);
INSTANTIATE_TEST_SUITE_P(Avx512, ShapeWarpTest, ::testing::ValuesIn(kAvx512Mappings), kMappingName);
INSTANTIATE_TEST_SUITE_P(Avx512, WholeBlockWarpTest, WholeBlockRows(kAvx512Mappings), kMappingName);

// The identities of a parameter of 0.5 (and 0 for the ring): the phase itself, the value
// itself, sin(2 pi p) times the value.
TEST(ShapeWarpIdentityTest, TheNeutralParametersGiveTheirIdentities) {
  YWIDE_SKIP_BELOW_LEVEL(8);
  std::vector<float> phases(13), half(13, 0.5f), zero(13, 0.0f), out(13), values(13);
  for (int32_t i = 0; i < 13; ++i) {
    phases[i] = static_cast<float>(i) / 12.0f;
    values[i] = static_cast<float>(i) / 6.0f - 1.0f;
  }
  avx2::BendPhaseMap(out.data(), phases.data(), half.data(), 13);
  for (int32_t i = 0; i < 13; ++i) EXPECT_NEAR(out[i], phases[i], 2e-6) << i;
  avx2::SCurvePhaseMap(out.data(), phases.data(), half.data(), 13);
  for (int32_t i = 0; i < 13; ++i) EXPECT_NEAR(out[i], phases[i], 2e-6) << i;
  out = values;
  avx2::AmplitudeBendMap(out.data(), nullptr, half.data(), 13);
  for (int32_t i = 0; i < 13; ++i) EXPECT_NEAR(out[i], values[i], 2e-6) << i;
  out = values;
  int32_t done = 0;
  avx2::SineRingMultiplyVectorPart(out.data(), phases.data(), zero.data(), 0, 0, &done, 13);
  EXPECT_EQ(done, 12);
  for (int32_t i = 0; i < 12; ++i) EXPECT_NEAR(out[i], values[i] * std::sin(2.0 * M_PI * phases[i]), 2e-6) << i;
  done = 0;
  avx2::MirrorSkewPhaseMapVectorPart(out.data(), phases.data(), half.data(), 0, 0, &done, 13);
  EXPECT_FLOAT_EQ(out[6], 0.0f);   // p = 0.5
  EXPECT_NEAR(out[0], 1.0f, 1e-6);  // p = 0
}

}  // namespace
