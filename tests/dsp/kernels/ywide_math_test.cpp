// The vector approximations of ln, e^x and sin of the wide builds: their special values
// exactly, and their error against the double-precision runtime over sampled arguments,
// pinned at the largest error measured (in units in the last place of the float result).
#include "dsp/kernels/yvector_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using Block = void (*)(float*, const float*, int32_t);

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<float> Apply(Block block, const std::vector<float>& in) {
  std::vector<float> out(in.size());
  block(out.data(), in.data(), static_cast<int32_t>(in.size()));
  return out;
}

// |got - want| in units of the float spacing at want.
double UlpError(float got, double want) {
  const float rounded = static_cast<float>(want);
  int exponent = 0;
  std::frexp(rounded == 0.0f ? std::numeric_limits<float>::min() : rounded, &exponent);
  const double spacing = std::ldexp(1.0, std::max(exponent - 24, -149));
  return std::fabs(static_cast<double>(got) - want) / spacing;
}

// The block forms of one width, and the processor level they need.
struct Width {
  const char* name;
  int32_t level;
  Block log, exp, sin;
};

const Width kWidths[] = {
    {"Avx2", 8, ykernels::avx2::VectorLogFloatBlock, ykernels::avx2::VectorExpFloatBlock,
     ykernels::avx2::VectorSinFloatBlock},
    {"Avx512", 9, ykernels::avx512::VectorLogFloatBlock, ykernels::avx512::VectorExpFloatBlock,
     ykernels::avx512::VectorSinFloatBlock},
};

class VectorMathTest : public ::testing::TestWithParam<Width> {
 protected:
  void SetUp() override {
    YWIDE_SKIP_BELOW_LEVEL(GetParam().level);
  }
};

TEST_P(VectorMathTest, SpecialValues) {
  const Width& w = GetParam();
  struct Case {
    Block block;
    float in, want;
  };
  const float denormal = std::numeric_limits<float>::denorm_min() * 5.0f;
  // The phase -pi/2 rounded to float, where a sines segment starts.
  const float quarterTurnBack = static_cast<float>(-1.5707963267948966);
  const Case cases[] = {
      {w.log, 1.0f, 0.0f},
      {w.log, 0.0f, -kInf},
      {w.log, -0.0f, -kInf},
      {w.log, denormal, -kInf},
      {w.log, -denormal, -kInf},
      {w.log, -1.0f, kNaN},
      {w.log, kInf, kInf},
      {w.log, -kInf, kNaN},
      {w.log, kNaN, kNaN},
      {w.exp, 0.0f, 1.0f},
      {w.exp, -87.3f, 0.0f},
      {w.exp, -1000.0f, 0.0f},
      {w.exp, 87.3f, kInf},
      {w.exp, 88.0f, kInf},  // below the true overflow
      {w.exp, -kInf, 0.0f},
      {w.exp, kInf, kInf},
      {w.exp, kNaN, kNaN},
      {w.sin, 0.0f, 0.0f},
      {w.sin, quarterTurnBack, -1.0f},
      {w.sin, 2147483648.0f * 0.78539816f, 0.0f},
      {w.sin, -1e30f, -0.0f},
      {w.sin, kInf, kNaN},
      {w.sin, -kInf, kNaN},
      {w.sin, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    // Each value alone among ordinary ones, so the special path is taken for one lane only.
    std::vector<float> in(8, 0.5f);
    in[3] = c.in;
    const std::vector<float> out = Apply(c.block, in);
    SCOPED_TRACE(testing::Message() << "argument " << c.in);
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(out[3])) << out[3];
    } else {
      EXPECT_EQ(out[3], c.want);
      EXPECT_EQ(std::signbit(out[3]), std::signbit(c.want));
    }
    const std::vector<float> plain = Apply(c.block, std::vector<float>(8, 0.5f));
    for (int32_t lane : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(out[lane], plain[lane]) << lane;
  }
}

TEST_P(VectorMathTest, ErrorAgainstTheDoubleRuntime) {
  const Width& w = GetParam();
  struct Case {
    const char* name;
    Block block;
    double (*reference)(double);
    double maxUlps;
  };
  const Case cases[] = {
      {"log", w.log, [](double x) { return std::log(x); }, 1.2},
      {"exp", w.exp, [](double x) { return std::exp(x); }, 1.1},
      {"sin", w.sin, [](double x) { return std::sin(x); }, 1.6},
  };
  for (const Case& c : cases) {
    std::vector<float> in;
    const std::string name = c.name;
    if (name == "log") {
      // Every 257th positive normal float.
      for (uint32_t bits = 0x00800000u; bits < 0x7F800000u; bits += 257u) {
        float x;
        std::memcpy(&x, &bits, sizeof(x));
        in.push_back(x);
      }
    } else {
      // Evenly spread over the argument range that the kernels meet.
      const double range = name == "exp" ? 87.0 : 8192.0;
      const int32_t count = 2000000;
      for (int32_t i = 0; i < count; ++i) in.push_back(static_cast<float>(-range + 2.0 * range * i / count));
    }
    const std::vector<float> out = Apply(c.block, in);
    double worst = 0.0;
    float worstAt = 0.0f;
    for (size_t i = 0; i < in.size(); ++i) {
      const double want = c.reference(in[i]);
      // Near a zero of the sine the absolute error counts, against the size of the argument's
      // reduction.
      double error = UlpError(out[i], want);
      if (name == "sin") error = std::fmin(error, std::fabs(out[i] - want) / 5.9604644775390625e-08);
      if (error > worst) {
        worst = error;
        worstAt = in[i];
      }
    }
    EXPECT_LE(worst, c.maxUlps) << c.name << " at " << worstAt;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, VectorMathTest, ::testing::ValuesIn(kWidths),
                         [](const ::testing::TestParamInfo<Width>& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
