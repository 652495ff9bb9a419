// Periodic FIR smoothing against scipy.ndimage.convolve1d(mode='wrap') on the direct and the
// FFT path, and the edge-holding form and the kernels of the curve smoother.
#include <gtest/gtest.h>

#include "dsp/analysis/analysis_test_util.h"

#include <cmath>
#include <numeric>
#include <vector>

#include "dsp/analysis/ycurvesmoother.h"
#include "dsp/analysis/ysymmetricfilter.h"
#include "reference_script.h"

namespace {

using analysistest::Noise;

// A symmetric kernel of 2n + 1 taps.
std::vector<float> Taps(int32_t n) {
  std::vector<float> h(static_cast<size_t>(2 * n + 1));
  // A Gaussian that falls to exp(-2), about 0.135 of its centre, at both ends. Dividing by n
  // leaves the sum near 1.2, not 1, so expected levels must be scaled by it; n must not be 0.
  for (int32_t k = -n; k <= n; ++k) h[k + n] = std::exp(-0.5f * (2.0f * k / n) * (2.0f * k / n)) / n;
  return h;
}

struct Case {
  int32_t halfWidth;
  int32_t count;
};

class PeriodicSmoothing : public ::testing::TestWithParam<Case> {};

TEST_P(PeriodicSmoothing, EqualsScipyWrapConvolution) {
  const int32_t n = GetParam().halfWidth;
  const std::vector<float> x = Noise(GetParam().count, 17u + n);
  const std::vector<float> h = Taps(n);
  const std::vector<double> reference = testutil::RunReferenceOnArrays<float>("periodic_smoothing.py", {x, h});
  ASSERT_EQ(reference.size(), x.size());
  for (bool allowFFT : {false, true}) {
    YSymmetricFilter filter;
    filter.SetTaps(h.data(), n);
    std::vector<float> out(x.size());
    filter.ProcessPeriodic(out.data(), x.data(), GetParam().count, allowFFT);
    for (size_t i = 0; i < x.size(); ++i) {
      ASSERT_NEAR(out[i], reference[i], 2e-6) << "sample " << i << (allowFFT ? " (FFT allowed)" : "");
    }
    // In place gives the same.
    std::vector<float> inPlace = x;
    // Source and destination are one buffer, so a result written too early would feed into later
    // sums.
    filter.ProcessPeriodic(inPlace.data(), inPlace.data(), GetParam().count, allowFFT);
    EXPECT_EQ(inPlace, out);
  }
}

// The last two kernels are longer than their signals, 129 taps over 100 samples and 63 over 37, so
// one output takes in some samples twice through the wrap.
INSTANTIATE_TEST_SUITE_P(HalfWidths, PeriodicSmoothing,
                         ::testing::Values(Case{2, 2048}, Case{5, 2048}, Case{30, 2048},
                                           Case{31, 2048}, Case{64, 2048}, Case{64, 100},
                                           Case{31, 37}));

TEST(PeriodicSmoothing, HalfWidthOneCopiesAndAConstantStaysConstant) {
  YSymmetricFilter filter;
  const float three[3] = {0.25f, 0.5f, 0.25f};
  filter.SetTaps(three, 1);
  const std::vector<float> x = Noise(64, 3);
  std::vector<float> out(64);
  filter.ProcessPeriodic(out.data(), x.data(), 64, true);
  // Applying 0.25, 0.5, 0.25 would change the noise, so exact equality shows that a half width of
  // 1 bypasses the taps.
  EXPECT_EQ(out, x);
  const std::vector<float> h = Taps(40);
  const float sum = std::accumulate(h.begin(), h.end(), 0.0f);
  filter.SetTaps(h.data(), 40);
  std::vector<float> constant(256, 2.0f), smoothed(256);
  filter.ProcessPeriodic(smoothed.data(), constant.data(), 256, true);
  for (float v : smoothed) EXPECT_NEAR(v, 2.0f * sum, 1e-5);
}

// ---- the curve smoother's kernels ----

TEST(SmoothingKernel, ShapesFromWidthAndFlatness) {
  SmoothingKernel k(3);
  ASSERT_EQ(k.GetHalfLength(), 3);
  const float* t = k.GetTaps();
  // The taps follow exp(-4 (k / 3)^2) for k = 3, 2, 1. The centre is 1 before scaling, hence the +
  // 1 in the total, which brings the sum of all seven to one.
  const double raw[3] = {std::exp(-4.0), std::exp(-16.0 / 9), std::exp(-4.0 / 9)};
  const double total = 2 * (raw[0] + raw[1] + raw[2]) + 1;
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(t[i], raw[i] / total, 1e-6);
    EXPECT_EQ(t[6 - i], t[i]);
  }
  SmoothingKernel box(4);
  // With a second argument of 1 the bell becomes a box: 2 * 4 + 1 = 9 equal taps that still sum to
  // one.
  box.SetShape(4, 1);
  for (int32_t i = 0; i < 9; ++i) EXPECT_NEAR(box.GetTaps()[i], 1.0f / 9, 1e-6);
  SmoothingKernel none(0);
  EXPECT_EQ(none.GetHalfLength(), 0);
}

TEST(SmoothingKernel, DirectAndFftFormsAgree) {
  const std::vector<float> x = Noise(1024, 9);
  for (double width : {30.0, 31.0, 80.0}) {
    SmoothingKernel k(width);
    std::vector<float> direct(1024), fft(1024);
    k.Convolve(x.data(), direct.data(), 1024, false);
    k.Convolve(x.data(), fft.data(), 1024, true);
    for (int32_t i = 0; i < 1024; ++i) ASSERT_NEAR(direct[i], fft[i], 2e-6) << width << " at " << i;
  }
}

TEST(CurveSmoother, WidthsGrowQuadratically) {
  CurveSmoother smoother;
  smoother.SetWidths(8, 64);
  ASSERT_EQ(smoother.GetKernelCount(), 4);
  // Kernel i has width 8 + 56 (i / 3)^2, so the steps widen: 8, about 14.22, about 32.89, 64.
  const double expected[4] = {8, 8 + 56.0 / 9, 8 + 224.0 / 9, 64};
  for (int32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(smoother.GetKernel(i).width, expected[i]);
  // Equal ends collapse to one kernel, and the ends 0.2 and 0.5 below give none.
  smoother.SetWidths(4, 4);
  EXPECT_EQ(smoother.GetKernelCount(), 1);
  smoother.SetWidths(0.2, 0.5);
  EXPECT_EQ(smoother.GetKernelCount(), 0);
  smoother.SetWidths(1e300, 1e300);  // a width from a state is bounded
  EXPECT_LE(smoother.GetKernel(0).GetHalfLength(), 4096);
}

TEST(CurveSmoother, SpikeBecomesABumpOfAreaOneOrOfHeightOne) {
  CurveSmoother smoother;
  smoother.SetWidths(6, 24);
  std::vector<float> spike(1024, 0.0f), out(1024);
  spike[500] = 1.0f;
  smoother.Smooth(spike.data(), out.data(), 1024, true);
  EXPECT_NEAR(std::accumulate(out.begin(), out.end(), 0.0), 1.0, 1e-4);
  // Here the bump keeps the spike's height instead of its area; the call overwrites the earlier
  // result.
  smoother.SmoothMax(spike.data(), out.data(), 1024);
  EXPECT_NEAR(out[500], 1.0f, 1e-6);
  std::vector<float> constant(1024, 3.0f);
  smoother.Smooth(constant.data(), out.data(), 1024, true);
  // The first and last samples count too: zeros assumed past the ends would pull them below 3.
  for (float v : out) ASSERT_NEAR(v, 3.0f, 1e-5);
}

}  // namespace
