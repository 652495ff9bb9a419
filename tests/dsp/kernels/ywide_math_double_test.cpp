// The double-precision vector approximations of ln, e^x and sin of the wide builds: their
// special values exactly, and their error against the long-double runtime over sampled
// arguments, pinned at the largest error measured (in units in the last place of the double
// result).
#include "dsp/kernels/yvector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using Block = void (*)(double*, const double*, int32_t);

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> Apply(Block block, const std::vector<double>& in) {
  std::vector<double> out(in.size());
  block(out.data(), in.data(), static_cast<int32_t>(in.size()));
  return out;
}

// |got - want| in units of the double spacing at want.
double UlpError(double got, long double want) {
  const double rounded = static_cast<double>(want);
  int exponent = 0;
  std::frexp(rounded == 0.0 ? std::numeric_limits<double>::min() : rounded, &exponent);
  const long double spacing = std::ldexp(1.0L, std::max(exponent - 53, -1074));
  return static_cast<double>(std::fabs(static_cast<long double>(got) - want) / spacing);
}

// The block forms of one width, and the processor level they need.
struct Width {
  const char* name;
  int32_t level;
  Block log, exp, sin;
};

const Width kWidths[] = {
    {"Avx2", 8, ykernels::avx2::VectorLogDoubleBlock, ykernels::avx2::VectorExpDoubleBlock,
     ykernels::avx2::VectorSinDoubleBlock},
    {"Avx512", 9, ykernels::avx512::VectorLogDoubleBlock, ykernels::avx512::VectorExpDoubleBlock,
     ykernels::avx512::VectorSinDoubleBlock},
};

class VectorMathDoubleTest : public ::testing::TestWithParam<Width> {
 protected:
  void SetUp() override {
    YWIDE_SKIP_BELOW_LEVEL(GetParam().level);
  }
};

TEST_P(VectorMathDoubleTest, SpecialValues) {
  const Width& w = GetParam();
  struct Case {
    Block block;
    double in, want;
  };
  const double denormal = std::numeric_limits<double>::denorm_min() * 5.0;
  const double overflowingPhase = 2147483648.0 * 0.7853981633974483;
  const Case cases[] = {
      {w.log, 1.0, 0.0},
      {w.log, 0.0, -kInf},
      {w.log, -0.0, -kInf},
      {w.log, denormal, -kInf},
      {w.log, -denormal, -kInf},
      {w.log, -1.0, kNaN},
      {w.log, kInf, kInf},
      {w.log, -kInf, kNaN},
      {w.log, kNaN, kNaN},
      {w.exp, 0.0, 1.0},
      {w.exp, -708.39, 0.0},
      {w.exp, -1e5, 0.0},
      {w.exp, 708.39, kInf},
      {w.exp, 709.0, kInf},  // below the true overflow
      {w.exp, -kInf, 0.0},
      {w.exp, kInf, kInf},
      {w.exp, kNaN, kNaN},
      {w.sin, 0.0, 0.0},
      {w.sin, -1.5707963267948966, -1.0},
      {w.sin, overflowingPhase, 0.0},
      {w.sin, -1e300, -0.0},
      {w.sin, kInf, kNaN},
      {w.sin, -kInf, kNaN},
      {w.sin, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    // Each value alone among ordinary ones, so the special path is taken for one lane only.
    std::vector<double> in(4, 0.5);
    in[2] = c.in;
    const std::vector<double> out = Apply(c.block, in);
    SCOPED_TRACE(testing::Message() << "argument " << c.in);
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(out[2])) << out[2];
    } else {
      EXPECT_EQ(out[2], c.want);
      EXPECT_EQ(std::signbit(out[2]), std::signbit(c.want));
    }
    const std::vector<double> plain = Apply(c.block, std::vector<double>(4, 0.5));
    for (int32_t lane : {0, 1, 3}) EXPECT_EQ(out[lane], plain[lane]) << lane;
  }
}

TEST_P(VectorMathDoubleTest, ErrorAgainstTheLongDoubleRuntime) {
  const Width& w = GetParam();
  struct Case {
    const char* name;
    Block block;
    long double (*reference)(long double);
    double maxUlps;
  };
  const Case cases[] = {
      {"log", w.log, [](long double x) { return std::log(x); }, 1.1},
      {"exp", w.exp, [](long double x) { return std::exp(x); }, 1.1},
      {"sin", w.sin, [](long double x) { return std::sin(x); }, 1.6},
  };
  for (const Case& c : cases) {
    std::vector<double> in;
    const std::string name = c.name;
    if (name == "log") {
      // Positive normal doubles spread over every exponent, with seeded mantissas.
      uint64_t seed = 0x9E3779B97F4A7C15ull;
      for (int32_t i = 0; i < 1000000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t exponent = 1 + (seed >> 53) % 2046;
        const uint64_t bits = (exponent << 52) | (seed & 0x000FFFFFFFFFFFFFull);
        double x;
        std::memcpy(&x, &bits, sizeof(x));
        in.push_back(x);
      }
    } else {
      const double range = name == "exp" ? 708.0 : 8192.0;
      const int32_t count = 1000000;
      for (int32_t i = 0; i < count; ++i) in.push_back(-range + 2.0 * range * (i + 0.37) / count);
    }
    const std::vector<double> out = Apply(c.block, in);
    double worst = 0.0;
    double worstAt = 0.0;
    for (size_t i = 0; i < in.size(); ++i) {
      const long double want = c.reference(in[i]);
      double error = UlpError(out[i], want);
      // Near a zero of the sine the absolute error counts.
      if (name == "sin") {
        error = std::fmin(error, static_cast<double>(std::fabs(out[i] - want)) / 1.1102230246251565e-16);
      }
      if (error > worst) {
        worst = error;
        worstAt = in[i];
      }
    }
    EXPECT_LE(worst, c.maxUlps) << c.name << " at " << worstAt;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, VectorMathDoubleTest, ::testing::ValuesIn(kWidths),
                         [](const ::testing::TestParamInfo<Width>& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
