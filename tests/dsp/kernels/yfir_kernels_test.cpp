#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dsp/kernels/ysignal_kernels_test_util.h"
#include "dsp/kernels/ykernels.h"

namespace {

// Unit roundoff of single precision: a sum of m products carries at most about m * u times
// the sum of the terms' magnitudes, whatever the order of the additions.
constexpr double kUnit = 5.9604644775390625e-08;

std::string Numbers(const std::vector<int>& values) {
  std::string text;
  for (const int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}

// ---- FirAccumulate ----

constexpr int32_t kHistory = 256;  // in front of the block, as the convolution keeps it

struct FirCase {
  int32_t taps, n;
};
const FirCase kFirCases[] = {{16, 1},  {16, 3},   {16, 7},     {16, 8}, {32, 5},
                             {48, 17}, {256, 64}, {256, 1001}, {64, 0}, {16, 1000}};

TEST(FirAccumulateTest, AddsTheConvolutionOfBlockAndHistoryToTheOutput) {
  std::vector<float> x, h, y;
  std::string caseText;
  for (const FirCase& c : kFirCases) {
    const auto xs = kerneltest::Uniform(static_cast<size_t>(kHistory + c.n), 100 + c.n);
    const auto hs = kerneltest::Uniform(static_cast<size_t>(c.taps), 200 + c.taps, -0.2f, 0.2f);
    const auto ys = kerneltest::Uniform(static_cast<size_t>(c.n), 300 + c.n);
    x.insert(x.end(), xs.begin(), xs.end());
    h.insert(h.end(), hs.begin(), hs.end());
    y.insert(y.end(), ys.begin(), ys.end());
    caseText += (caseText.empty() ? "" : ";") + std::to_string(c.taps) + ":" + std::to_string(c.n);
  }
  const std::vector<double> expected = kerneltest::RunReference(
      "fir_accumulate.py", {x, h, y}, {std::to_string(kHistory), caseText});
  size_t xa = 0, ha = 0, ya = 0, at = 0;
  for (const FirCase& c : kFirCases) {
    SCOPED_TRACE(testing::Message() << "taps " << c.taps << " n " << c.n);
    const size_t n = static_cast<size_t>(c.n);
    ASSERT_GE(expected.size(), at + 2 * n);
    // The block one float past alignment in its history buffer, and the output too.
    std::vector<float> buffer(x.begin() + xa, x.begin() + xa + kHistory + n);
    std::vector<float> out(n + 2, 0.0f);
    std::copy(y.begin() + ya, y.begin() + ya + n, out.begin() + 1);
    out.back() = 99.0f;
    EXPECT_EQ(YVectorKernels::FirAccumulate(buffer.data() + kHistory, out.data() + 1, c.n,
                                            h.data() + ha, c.taps),
              c.taps);
    for (size_t j = 0; j < n; ++j) {
      const double bound = (c.taps + 2) * kUnit * expected[at + n + j];
      ASSERT_NEAR(out[j + 1], expected[at + j], bound) << j;
    }
    EXPECT_EQ(out.front(), 0.0f);
    EXPECT_EQ(out.back(), 99.0f);
    xa += kHistory + n;
    ha += static_cast<size_t>(c.taps);
    ya += n;
    at += 2 * n;
  }
  EXPECT_EQ(at, expected.size());
}

TEST(FirAccumulateTest, UnitTapsAddDelayedSamplesExactly) {
  std::vector<float> buffer(kHistory + 40);
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<float>(i) - 100.0f;
  const float* const x = buffer.data() + kHistory;
  for (const int delay : {0, 3, 15}) {
    std::vector<float> h(16, 0.0f);
    h[static_cast<size_t>(delay)] = 1.0f;
    std::vector<float> y(40, 0.5f);
    YVectorKernels::FirAccumulate(x, y.data(), 40, h.data(), 16);
    for (int j = 0; j < 40; ++j) ASSERT_EQ(y[static_cast<size_t>(j)], 0.5f + x[j - delay]) << j;
  }
  // n = 7 (no whole group for the last three) gives the very sums n = 8 gives for its first
  // seven, here with integer data whose sums are exact in any order.
  std::vector<float> h(32);
  for (size_t k = 0; k < h.size(); ++k) h[k] = static_cast<float>(static_cast<int>(k % 5) - 2);
  std::vector<float> seven(7, 1.0f), eight(8, 1.0f);
  YVectorKernels::FirAccumulate(x, seven.data(), 7, h.data(), 32);
  YVectorKernels::FirAccumulate(x, eight.data(), 8, h.data(), 32);
  EXPECT_TRUE(std::equal(seven.begin(), seven.end(), eight.begin()));
  // n = 0 and below change nothing and still return the tap count.
  float untouched[4] = {1, 2, 3, 4};
  EXPECT_EQ(YVectorKernels::FirAccumulate(x, untouched, 0, h.data(), 16), 16);
  EXPECT_EQ(YVectorKernels::FirAccumulate(x, untouched, -5, h.data(), 16), 16);
  EXPECT_EQ(untouched[0], 1);
  EXPECT_EQ(untouched[3], 4);
}

// ---- MatrixMultiply ----

TEST(MatrixMultiplyTest, MatchesTheMatrixProduct) {
  const std::vector<int> sizes = {1, 2, 3, 4, 5, 7, 8, 16, 17, 33};
  std::vector<float> a, b;
  for (const int n : sizes) {
    const auto as = kerneltest::Uniform(static_cast<size_t>(n * n), 40 + n);
    const auto bs = kerneltest::Uniform(static_cast<size_t>(n * n), 80 + n);
    a.insert(a.end(), as.begin(), as.end());
    b.insert(b.end(), bs.begin(), bs.end());
  }
  const std::vector<double> expected =
      kerneltest::RunReference("matrix_multiply.py", {a, b}, {Numbers(sizes)});
  size_t in = 0, at = 0;
  for (const int n : sizes) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    const size_t cells = static_cast<size_t>(n * n);
    ASSERT_GE(expected.size(), at + 2 * cells);
    // All three matrices one float past alignment.
    std::vector<float> A(cells + 1), B(cells + 1), C(cells + 2, 99.0f);
    std::copy(a.begin() + in, a.begin() + in + cells, A.begin() + 1);
    std::copy(b.begin() + in, b.begin() + in + cells, B.begin() + 1);
    EXPECT_EQ(YVectorKernels::MatrixMultiply(C.data() + 1, A.data() + 1, B.data() + 1, n), 0);
    for (size_t i = 0; i < cells; ++i) {
      ASSERT_NEAR(C[i + 1], expected[at + i], (n + 1) * kUnit * expected[at + cells + i]) << i;
    }
    EXPECT_EQ(C.front(), 99.0f);
    EXPECT_EQ(C.back(), 99.0f);
    in += cells;
    at += 2 * cells;
  }
}

TEST(MatrixMultiplyTest, IdentityAndSingleElement) {
  for (const int n : {1, 3, 4, 6, 9}) {
    const size_t cells = static_cast<size_t>(n * n);
    std::vector<float> identity(cells, 0.0f), C(cells);
    for (int i = 0; i < n; ++i) identity[static_cast<size_t>(i * n + i)] = 1.0f;
    const std::vector<float> B = kerneltest::Uniform(cells, 9);
    YVectorKernels::MatrixMultiply(C.data(), identity.data(), B.data(), n);
    EXPECT_EQ(C, B) << n;
    YVectorKernels::MatrixMultiply(C.data(), B.data(), identity.data(), n);
    EXPECT_EQ(C, B) << n;
  }
  const float a = 1.5f, b = -2.25f;
  float c = 0;
  YVectorKernels::MatrixMultiply(&c, &a, &b, 1);
  EXPECT_EQ(c, -3.375f);
  c = 7;
  EXPECT_EQ(YVectorKernels::MatrixMultiply(&c, &a, &b, 0), 0);
  EXPECT_EQ(c, 7);
}

// ---- MovingAverage ----

TEST(MovingAverageTest, MatchesTheCentredBoxcarWithTheFullDivisorAtTheEdges) {
  struct Case {
    int32_t n, w;
  };
  const Case cases[] = {{1, 1},     {3, 2},     {5, 3},    {7, 4},     {17, 5}, {17, 8},
                        {1003, 17}, {1003, 64}, {1003, 1}, {40, 1001}, {3, 5},  {1000, 2}};
  std::vector<float> src;
  std::string caseText;
  for (const Case& c : cases) {
    const auto s = kerneltest::Uniform(static_cast<size_t>(c.n), 60 + c.n + c.w);
    src.insert(src.end(), s.begin(), s.end());
    caseText += (caseText.empty() ? "" : ";") + std::to_string(c.n) + ":" + std::to_string(c.w);
  }
  const std::vector<double> expected =
      kerneltest::RunReference("moving_average_centred.py", {src}, {caseText});
  size_t in = 0, at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " w " << c.w);
    const size_t n = static_cast<size_t>(c.n);
    ASSERT_GE(expected.size(), at + 2 * n);
    std::vector<float> source(src.begin() + in, src.begin() + in + n);
    source.insert(source.begin(), 0.0f);  // one float past alignment
    std::vector<float> dst(n + 2, 99.0f);
    EXPECT_EQ(YVectorKernels::MovingAverage(dst.data() + 1, source.data() + 1, c.n, c.w, false), 0);
    // The running sums carry their error along the block: each step adds at most a unit of
    // roundoff of the samples' magnitudes (at most 1 here), before the division by w.
    const double bound = 2.0 * (c.n + c.w) * kUnit / c.w;
    for (size_t j = 0; j < n; ++j) {
      ASSERT_NEAR(dst[j + 1], expected[at + j], bound + 2 * kUnit * std::fabs(expected[at + j]))
          << j;
    }
    EXPECT_EQ(dst.front(), 99.0f);
    EXPECT_EQ(dst.back(), 99.0f);
    // With clipping nothing is below 0, and the rest is unchanged.
    std::vector<float> clipped(n);
    YVectorKernels::MovingAverage(clipped.data(), source.data() + 1, c.n, c.w, true);
    for (size_t j = 0; j < n; ++j) ASSERT_EQ(clipped[j], std::max(dst[j + 1], 0.0f)) << j;
    in += n;
    at += 2 * n;
  }
}

TEST(MovingAverageTest, SmallBlocksAndWindowsLongerThanTheBlock) {
  const auto average = [](std::vector<float> src, int32_t w, bool clip = true) {
    std::vector<float> dst(src.size());
    YVectorKernels::MovingAverage(dst.data(), src.data(), static_cast<int32_t>(src.size()), w,
                                  clip);
    return dst;
  };
  EXPECT_EQ(average({3, 3, 3, 3}, 3), (std::vector<float>{2, 3, 3, 2}));
  // w = 4 reaches two samples back and one forward.
  EXPECT_EQ(average({4, 4, 4, 4}, 4), (std::vector<float>{2, 3, 4, 3}));
  EXPECT_EQ(average({5, 5, 5}, 5), (std::vector<float>{3, 3, 3}));
  // The first sample leaves the window at the last output although the window is longer
  // than the block.
  const std::vector<float> ones = average({1, 1, 1, 1}, 5);
  const float expected[] = {0.6f, 0.8f, 0.8f, 0.6f};
  for (size_t j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(ones[j], expected[j]) << j;
  // w = 1 copies, and clips negative values when asked.
  EXPECT_EQ(average({1, -2, 3, -4, 5}, 1, false), (std::vector<float>{1, -2, 3, -4, 5}));
  EXPECT_EQ(average({1, -2, 3, -4, 5}, 1, true), (std::vector<float>{1, 0, 3, 0, 5}));
  // A window below one sample smooths nothing, as w = 1.
  EXPECT_EQ(average({1, -2, 3}, 0, false), (std::vector<float>{1, -2, 3}));
  EXPECT_EQ(average({1, -2, 3}, -7, false), (std::vector<float>{1, -2, 3}));

  // One 1 among zeros: w copies of 1 / w around it (h0 = 3 back, 3 forward for w = 7), and
  // the running sums' leftovers never show as negative values.
  std::vector<float> impulse(40, 0.0f);
  impulse[20] = 1.0f;
  impulse[5] = 0.3f;  // an earlier, inexact value leaves rounding residue in the sums
  impulse[6] = 0.7f;
  const std::vector<float> spread = average(impulse, 7);
  for (int j = 17; j <= 23; ++j) EXPECT_NEAR(spread[static_cast<size_t>(j)], 1.0 / 7, 1e-7) << j;
  EXPECT_TRUE(std::all_of(spread.begin(), spread.end(), [](float v) { return v >= 0.0f; }));
  for (const int j : {13, 14, 15, 16, 24, 25, 39})
    EXPECT_NEAR(spread[static_cast<size_t>(j)], 0.0, 1e-7) << j;

  // n = 0 and below write nothing.
  float dst[2] = {7, 7};
  const float src[2] = {1, 1};
  EXPECT_EQ(YVectorKernels::MovingAverage(dst, src, 0, 3, true), 0);
  EXPECT_EQ(YVectorKernels::MovingAverage(dst, src, -2, 3, true), 0);
  EXPECT_EQ(dst[0], 7);
  EXPECT_EQ(dst[1], 7);
}

TEST(MovingAverageTest, NaNKeepsItsPlaceThroughTheClip) {
  // A NaN poisons the running sums from where it enters (an inherent property of running
  // sums); the clip leaves NaN alone, since NaN is not below 0.
  std::vector<float> src = {1, 2, std::numeric_limits<float>::quiet_NaN(), 4, 5, 6};
  std::vector<float> dst(src.size());
  YVectorKernels::MovingAverage(dst.data(), src.data(), 6, 3, true);
  EXPECT_FLOAT_EQ(dst[0], 1.0f);
  EXPECT_TRUE(std::isnan(dst[1]));
  EXPECT_TRUE(std::isnan(dst[5]));
}

}  // namespace
