// The wide builds of the waveshaper kernels against their baseline builds (harness:
// ywide_kernel_harness.h): every curve in every mode, with and without the even term, each
// build running the kernel that its own selection hands out. The wide vector steps evaluate
// sine, tanh and arctangent by polynomials and divide by the refined reciprocal, and fuse the
// mix, so values agree to a few units of the last place of the output's terms.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/kernels/ywide_kernel_harness.h"
#include "dsp/ywaveshaper.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Fill;
using widetest::Ulps;

// Variant bits: 0 even term, 1 half mix, 2 knee, 3 fold, 4 and up the shape code; from 256 on
// the input holds NaN, infinities and huge values (in the clipping modes: the fold of a
// magnitude of 2^31 or more is not defined).
std::vector<int32_t> ShaperVariants() {
  std::vector<int32_t> v;
  for (int32_t shape = 0; shape < ywaveshaper::kShapeCount; ++shape) {
    for (int32_t flags = 0; flags < 16; ++flags) v.push_back(shape << 4 | flags);
  }
  for (int32_t shape : {0, 3, 4, 6}) v.push_back(256 | shape << 4 | 1);
  return v;
}

const widetest::WideCase kCases[] = {
    YWIDE_CASE(GetWaveshaperKernel, Ulps(24, 1), ({.inPlace = true, .variants = ShaperVariants()}),
               [](auto select, Arena& m, const Call& c) {
                 const int32_t v = c.variant & 255;
                 const int32_t shape = v >> 4;
                 const bool knee = (v & 4) != 0;
                 YWaveshaper w;
                 w.SetShape(shape, knee ? 0.3 : 0.0, (v & 2) == 0, false);
                 w.mix = (v & 2) != 0 ? 0.5f : 1.0f;
                 w.asymmetry = (v & 1) != 0 ? 0.4f : 0.0f;
                 const YWaveshaperKernel kernel = select(false, knee, (v & 8) != 0, shape);
                 float* const out = m.Floats(c.n);
                 const float* const in =
                     c.inPlace ? out : m.Floats(c.n, c.variant >= 256 ? Fill::Specials : Fill::Noise, -3.0, 3.0);
                 YWaveshaperState state;
                 kernel(&w, &state, in, out, c.n);
               }),
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Waveshaper, WideKernelTest, ::testing::ValuesIn(kCases), widetest::CaseName);

namespace {

// One wide build's selection, and the processor level its kernels need.
struct Selection {
  const char* name;
  int32_t level;
  ykernels::GetWaveshaperKernelFn* select;
};

const Selection kSelections[] = {{"Avx2", 8, ykernels::avx2::GetWaveshaperKernel},
                                 {"Avx512", 9, ykernels::avx512::GetWaveshaperKernel}};

class WideWaveshaperTest : public ::testing::TestWithParam<Selection> {};

// The selection of the wide build: null for codes outside 0 to 8 (negative ones included),
// codes 7 and 8 the folded kernels of 1 and 6, the anti-aliased kernel whatever the knee and
// fold flags say.
TEST_P(WideWaveshaperTest, SelectionFollowsTheShapeCodes) {
  YWIDE_SKIP_BELOW_LEVEL(GetParam().level);
  const auto select = GetParam().select;
  EXPECT_EQ(select(false, false, false, 9), nullptr);
  EXPECT_EQ(select(true, false, false, -1), nullptr);
  EXPECT_EQ(select(false, false, false, 7), select(false, false, false, 1));
  EXPECT_EQ(select(false, false, true, 8), select(false, false, true, 6));
  for (int32_t shape = 0; shape < ywaveshaper::kShapeCount; ++shape) {
    const YWaveshaperKernel antiAliased = select(true, false, false, shape);
    ASSERT_NE(antiAliased, nullptr);
    EXPECT_EQ(select(true, true, true, shape), antiAliased);
    EXPECT_EQ(select(true, true, false, shape), antiAliased);
    EXPECT_NE(select(false, false, false, shape), antiAliased);
  }
}

// Blocks of 13 and 29 samples run full vectors, a half vector, (at the widest build) a
// quarter vector and single samples: each sample gets the value it gets alone, up to the
// approximations' rounding.
TEST_P(WideWaveshaperTest, EverySampleOfABlockGetsItsOwnValue) {
  YWIDE_SKIP_BELOW_LEVEL(GetParam().level);
  for (int32_t shape = 0; shape < ywaveshaper::kShapeCount; ++shape) {
    YWaveshaper w;
    w.SetShape(shape, 0.0, true, false);
    w.asymmetry = 0.25f;
    const YWaveshaperKernel kernel = GetParam().select(false, false, shape >= 7, shape);
    for (const int32_t n : {13, 29}) {
      float in[29], block[29];
      for (int32_t i = 0; i < n; ++i) in[i] = -1.2f + 2.4f * static_cast<float>(i) / static_cast<float>(n - 1);
      YWaveshaperState state;
      kernel(&w, &state, in, block, n);
      for (int32_t i = 0; i < n; ++i) {
        float one = 0;
        kernel(&w, &state, in + i, &one, 1);
        EXPECT_NEAR(block[i], one, 2e-6) << "shape " << shape << ", count " << n << ", sample " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, WideWaveshaperTest, ::testing::ValuesIn(kSelections),
                         [](const ::testing::TestParamInfo<Selection>& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
