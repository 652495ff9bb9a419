// The wide builds of the signal generator's shape transforms against their baseline builds
// (harness: ywide_kernel_harness.h), linear and cubic, with one parameter per sample and with
// one parameter for the block (shift 30), over a smooth table with its guard entries.
//
// The wide lanes fuse their multiply-adds, divide through the refined reciprocal and take
// powers, sines and cosines from the vector approximations, where the baseline rounds every
// step and calls the runtime; a warped phase that differs in its last bits reads the table a
// little elsewhere, so the tolerances are in units of the wave's size and grow with how far a
// transform stretches the phase (up to 17 periods in the self-drive).
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/kernels/ywavetable_kernels.h"
#include "dsp/kernels/ywide_kernel_harness.h"

namespace {

using widetest::Arena;
using widetest::Call;
using widetest::Fill;
using widetest::Ulps;

// Two partials, so that the slope of the wave between entries stays small; t[-1], t[8192] and
// t[8193] repeat the cycle.
const float* SmoothTable(Arena& m) {
  float* const t = m.Floats(kWavetableSize + 3) + 1;
  for (int32_t k = -1; k < kWavetableSize + 2; ++k) {
    const double x = 6.283185307179586 * k / kWavetableSize;
    t[k] = static_cast<float>(0.6 * std::sin(x) + 0.3 * std::sin(3.0 * x + 1.0));
  }
  return t;
}

// Variants: bit 0 the cubic read, bit 1 one parameter for the block.
const std::vector<int32_t> kShapeVariants = {0, 1, 2, 3};

template <typename Kernel>
void RunShape(Kernel kernel, Arena& m, const Call& c) {
  const float* t = SmoothTable(m);
  const bool single = (c.variant & 2) != 0;
  const float* const phase = m.Floats(c.n, Fill::Noise, 0.0, 1.0);
  const float* const param = m.Floats(single ? 1 : c.n, Fill::Noise, 0.0, 1.0);
  kernel(&t, m.Floats(c.n), phase, param, single ? 30 : 0, c.n, static_cast<uint8_t>(c.variant & 1));
}

// Counts across the 256-sample blocks of the two-read transforms as well.
#define YSHAPE_CASE(name, tolerance)                                                      \
  YWIDE_CASE(name, tolerance,                                                             \
             ({.variants = kShapeVariants,                                                \
               .counts = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 255, 257, 600, 1023}}),   \
             [](auto kernel, Arena& m, const Call& c) { RunShape(kernel, m, c); })

// Most transforms: a few units of the warped phase (within one or two periods) times the
// wave's slope, or the vector approximations' error. The sync and chirp warps stretch the
// phase up to 16 periods, where a unit of the phase is 2^-19; the self-drives spread the
// value over up to 17 periods, and the second drive also carries the first one's error.
const widetest::Tolerance kStretched = Ulps(512, 1);
const widetest::Tolerance kDriven = Ulps(1024, 1);
const widetest::Tolerance kDrivenTwice = Ulps(4096, 1);

const widetest::WideCase kCases[] = {
    YSHAPE_CASE(ShapeSkew, Ulps(64, 1)),
    YSHAPE_CASE(ShapeBend, Ulps(64, 1)),
    YSHAPE_CASE(ShapeSqueeze, Ulps(64, 1)),
    YSHAPE_CASE(ShapeMultiply, kStretched),
    YSHAPE_CASE(ShapeMultiplyEdgeFade, kStretched),
    YSHAPE_CASE(ShapeMultiplyHann, kStretched),
    YSHAPE_CASE(ShapeSineRing, Ulps(64, 1)),
    YSHAPE_CASE(ShapeChirp, kStretched),
    YSHAPE_CASE(ShapeChirpEdgeFade, kStretched),
    YSHAPE_CASE(ShapeChirpHann, kStretched),
    YSHAPE_CASE(ShapeSymmetricBend, Ulps(64, 1)),
    YSHAPE_CASE(ShapePhaseOffset, Ulps(64, 1)),
    YSHAPE_CASE(ShapeDoubleSkew, Ulps(64, 1)),
    YSHAPE_CASE(ShapeMirrorSkew, Ulps(64, 1)),
    YSHAPE_CASE(ShapeMirrorBend, Ulps(64, 1)),
    YSHAPE_CASE(ShapeReverseAfter, Ulps(64, 1)),
    YSHAPE_CASE(ShapeReverseBlend, Ulps(64, 1)),
    YSHAPE_CASE(ShapeInvertAfter, Ulps(64, 1)),
    YSHAPE_CASE(ShapeFlipAbove, Ulps(64, 1)),
    YSHAPE_CASE(ShapeFloor, Ulps(64, 1)),
    YSHAPE_CASE(ShapeGate, Ulps(64, 1)),
    YSHAPE_CASE(ShapePower, Ulps(64, 1)),
    YSHAPE_CASE(ShapeQuantizePhase, Ulps(64, 1)),
    YSHAPE_CASE(ShapeRingOffset, Ulps(64, 1)),
    YSHAPE_CASE(ShapeRingReverse, Ulps(64, 1)),
    YSHAPE_CASE(ShapeSelfLookup, Ulps(64, 1)),
    YSHAPE_CASE(ShapeSelfLookupTwice, Ulps(64, 1)),
    YSHAPE_CASE(ShapeSelfModulate, kDriven),
    YSHAPE_CASE(ShapeSelfModulateTwice, kDrivenTwice),
};

// The kernels of one wide build that the exact points below go through, and the processor
// level they need.
using ShapeKernel = void (*)(const float* const*, float*, const float*, const float*, int32_t,
                             int32_t, uint8_t);
struct ExactPointBuild {
  const char* name;
  int32_t level;
  ykernels::WavetableReadLinearFn* readLinear;
  ykernels::WavetableReadCubicFn* readCubic;
  ShapeKernel multiplyHann, chirpHann, multiplyEdgeFade, squeeze, multiply, chirp, ringReverse,
      selfLookup, selfLookupTwice, invertAfter, power;
};

#define YSHAPE_EXACT_POINT_BUILD(name, ns, level)                                                    \
  ExactPointBuild {                                                                               \
    name, level, ns::WavetableReadLinear, ns::WavetableReadCubic, ns::ShapeMultiplyHann,           \
        ns::ShapeChirpHann, ns::ShapeMultiplyEdgeFade, ns::ShapeSqueeze, ns::ShapeMultiply,       \
        ns::ShapeChirp, ns::ShapeRingReverse, ns::ShapeSelfLookup, ns::ShapeSelfLookupTwice,      \
        ns::ShapeInvertAfter, ns::ShapePower                                                      \
  }
const ExactPointBuild kExactPointBuilds[] = {YSHAPE_EXACT_POINT_BUILD("Avx2", ykernels::avx2, 8),
                                             YSHAPE_EXACT_POINT_BUILD("Avx512", ykernels::avx512, 9)};
#undef YSHAPE_EXACT_POINT_BUILD

void PrintTo(const ExactPointBuild& build, std::ostream* os) { *os << build.name; }

class WideShapeTest : public ::testing::TestWithParam<ExactPointBuild> {};

// The points the transforms keep exactly, taken through the wide build's vector lanes (a
// block of 28 equal samples: three groups of eight and one of four at the AVX2 width, one of
// sixteen, eight and four at the AVX-512 width): the window's zero at the period's start,
// the untouched middle of the edge fades, the held table entry 0 beyond the compressed
// cycle, the sign flip of a zero, and the parameters that leave the wave unchanged.
TEST_P(WideShapeTest, VectorLanesKeepTheTransformsExactPoints) {
  YWIDE_SKIP_BELOW_LEVEL(GetParam().level);
  const ExactPointBuild& a = GetParam();
  constexpr int32_t kCount = 28;
  Arena m(7u, false);
  const float* t = SmoothTable(m);
  const auto run = [&](ShapeKernel kernel, float phase, float p, uint8_t cubic = 0) {
    std::vector<float> phases(kCount, phase), out(kCount);
    kernel(&t, out.data(), phases.data(), &p, 30, kCount, cubic);
    return out;
  };
  const auto plain = [&](float phase, uint8_t cubic = 0) {
    std::vector<float> phases(kCount, phase), out(kCount);
    (cubic != 0 ? a.readCubic : a.readLinear)(&t, out.data(), phases.data(), kCount);
    return out;
  };
  for (const uint8_t cubic : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(cubic != 0 ? "cubic" : "linear");
    EXPECT_EQ(run(a.multiplyHann, 0.0f, 0.3f, cubic), std::vector<float>(kCount, 0.0f));
    EXPECT_EQ(run(a.chirpHann, 0.0f, 0.7f, cubic), std::vector<float>(kCount, 0.0f));
    EXPECT_EQ(run(a.multiplyEdgeFade, 0.0f, 0.3f, cubic), std::vector<float>(kCount, 0.0f));
    for (const float x : {0.25f, 0.5f, 0.75f}) {
      EXPECT_EQ(run(a.multiplyEdgeFade, x, 0.0f, cubic), plain(x, cubic)) << x;
    }
    EXPECT_EQ(run(a.squeeze, 0.6f, 0.5f, cubic), plain(0.0f, cubic));
    EXPECT_EQ(run(a.multiply, 0.3f, 0.0f, cubic), plain(0.3f, cubic));
    EXPECT_EQ(run(a.chirp, 0.3f, 0.0f, cubic), plain(0.3f, cubic));
    EXPECT_EQ(run(a.ringReverse, 0.3f, 0.0f, cubic), plain(0.3f, cubic));
    EXPECT_EQ(run(a.selfLookup, 0.3f, 0.0f, cubic), plain(0.3f, cubic));
    EXPECT_EQ(run(a.selfLookupTwice, 0.3f, 0.0f, cubic), plain(0.3f, cubic));
  }
  // Inversion after p = 0.5 turns the table's +0 at phase 0 into -0 only beyond the middle;
  // the power keeps a zero.
  float* const zero = m.Floats(kWavetableSize + 3, Fill::Zero) + 1;
  const float* z = zero;
  for (const float x : {0.25f, 0.75f}) {
    std::vector<float> phases(kCount, x), out(kCount, 1.0f);
    const float p = 0.5f;
    a.invertAfter(&z, out.data(), phases.data(), &p, 30, kCount, 0);
    for (const float v : out) EXPECT_TRUE(v == 0.0f && std::signbit(v) == (x > 0.5f)) << x;
    a.power(&z, out.data(), phases.data(), &p, 30, kCount, 0);
    for (const float v : out) EXPECT_EQ(v, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, WideShapeTest, ::testing::ValuesIn(kExactPointBuilds),
                         [](const ::testing::TestParamInfo<ExactPointBuild>& testInfo) {
                           return std::string(testInfo.param.name);
                         });

}  // namespace

INSTANTIATE_TEST_SUITE_P(Shape, WideKernelTest, ::testing::ValuesIn(kCases), widetest::CaseName);
