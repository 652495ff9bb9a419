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
#include <vector>

#include "core/ysystem.h"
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

// The points the transforms keep exactly, taken through the AVX2 build's vector lanes (a
// block of eight equal samples, then one of four): the window's zero at the period's start,
// the untouched middle of the edge fades, the held table entry 0 beyond the compressed
// cycle, the sign flip of a zero, and the parameters that leave the wave unchanged.
TEST(WideShapeTest, VectorLanesKeepTheTransformsExactPoints) {
  if (GetProcessorLevel() < 8) GTEST_SKIP() << "this processor cannot run the AVX2 builds";
  Arena m(7u, false);
  const float* t = SmoothTable(m);
  using Kernel = void (*)(const float* const*, float*, const float*, const float*, int32_t,
                          int32_t, uint8_t);
  const auto run = [&](Kernel kernel, float phase, float p, uint8_t cubic = 0) {
    std::vector<float> phases(12, phase), out(12);
    kernel(&t, out.data(), phases.data(), &p, 30, 12, cubic);
    return out;
  };
  const auto plain = [&](float phase, uint8_t cubic = 0) {
    std::vector<float> phases(12, phase), out(12);
    (cubic != 0 ? ykernels::avx2::WavetableReadCubic : ykernels::avx2::WavetableReadLinear)(
        &t, out.data(), phases.data(), 12);
    return out;
  };
  namespace a = ykernels::avx2;
  for (const uint8_t cubic : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(cubic != 0 ? "cubic" : "linear");
    EXPECT_EQ(run(a::ShapeMultiplyHann, 0.0f, 0.3f, cubic), std::vector<float>(12, 0.0f));
    EXPECT_EQ(run(a::ShapeChirpHann, 0.0f, 0.7f, cubic), std::vector<float>(12, 0.0f));
    EXPECT_EQ(run(a::ShapeMultiplyEdgeFade, 0.0f, 0.3f, cubic), std::vector<float>(12, 0.0f));
    for (const float x : {0.25f, 0.5f, 0.75f}) {
      EXPECT_EQ(run(a::ShapeMultiplyEdgeFade, x, 0.0f, cubic), plain(x, cubic)) << x;
    }
    EXPECT_EQ(run(a::ShapeSqueeze, 0.6f, 0.5f, cubic), plain(0.0f, cubic));
    EXPECT_EQ(run(a::ShapeMultiply, 0.3f, 0.0f, cubic), plain(0.3f, cubic));
    EXPECT_EQ(run(a::ShapeChirp, 0.3f, 0.0f, cubic), plain(0.3f, cubic));
    EXPECT_EQ(run(a::ShapeRingReverse, 0.3f, 0.0f, cubic), plain(0.3f, cubic));
    EXPECT_EQ(run(a::ShapeSelfLookup, 0.3f, 0.0f, cubic), plain(0.3f, cubic));
    EXPECT_EQ(run(a::ShapeSelfLookupTwice, 0.3f, 0.0f, cubic), plain(0.3f, cubic));
  }
  // Inversion after p = 0.5 turns the table's +0 at phase 0 into -0 only beyond the middle;
  // the power keeps a zero.
  float* const zero = m.Floats(kWavetableSize + 3, Fill::Zero) + 1;
  const float* z = zero;
  for (const float x : {0.25f, 0.75f}) {
    std::vector<float> phases(12, x), out(12, 1.0f);
    const float p = 0.5f;
    a::ShapeInvertAfter(&z, out.data(), phases.data(), &p, 30, 12, 0);
    for (const float v : out) EXPECT_TRUE(v == 0.0f && std::signbit(v) == (x > 0.5f)) << x;
    a::ShapePower(&z, out.data(), phases.data(), &p, 30, 12, 0);
    for (const float v : out) EXPECT_EQ(v, 0.0f);
  }
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Shape, WideKernelTest, ::testing::ValuesIn(kCases), widetest::CaseName);
