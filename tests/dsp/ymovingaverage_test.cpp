#include "dsp/ymovingaverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/kernels/ysignal_kernels_test_util.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Unit roundoff of single precision.
constexpr double kUnit = 5.9604644775390625e-08;

TEST(YMovingAverageTest, MatchesConvolutionAcrossBlockSplitsPushesAndInPlaceBlocks) {
  constexpr int32_t kLength = 6000;
  // Signed values, so that the clamp at 0 acts, then a stretch of squares (power input).
  std::vector<float> input = kerneltest::Uniform(kLength, 11);
  for (int32_t i = kLength / 2; i < kLength; ++i) input[i] *= input[i];
  const int32_t lengths[] = {1, 2, 3, 7, 8, 9, 16, 17, 100, 1000, 4096};
  std::string lengthText;
  for (const int32_t n : lengths) lengthText += (lengthText.empty() ? "" : ",") + std::to_string(n);
  const std::vector<double> expected =
      kerneltest::RunReference("moving_average.py", {input}, {lengthText});
  ASSERT_EQ(expected.size(), std::size(lengths) * 2 * kLength);

  for (size_t c = 0; c < std::size(lengths); ++c) {
    const int32_t n = lengths[c];
    SCOPED_TRACE(testing::Message() << "N " << n);
    const double* mean = expected.data() + 2 * c * kLength;
    const double* scale = mean + kLength;
    YMovingAverage average;
    average.SetLength(n);
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::vector<float> output(kLength), work = input;
    std::vector<bool> produced(kLength, false);
    std::vector<double> pushScale(kLength, 0.0);
    double lastPushScale = 0;
    for (int32_t at = 0; at < kLength;) {
      int32_t size = rng() % 3 == 0 ? 1 + static_cast<int32_t>(rng() % 8)
                                    : 1 + static_cast<int32_t>(rng() % (2 * n + 300));
      size = std::min(size, kLength - at);
      switch (rng() % 4) {
        case 0:  // no output: the window only moves on
          average.Push(input.data() + at, size);
          if (size >= n) {
            lastPushScale = 0;
            for (int32_t i = at + size - n; i < at + size; ++i) lastPushScale += std::fabs(input[i]);
            lastPushScale /= n;
          }
          break;
        case 1:
          average.Process(work.data() + at, work.data() + at, size);
          std::copy(work.begin() + at, work.begin() + at + size, output.begin() + at);
          std::fill(produced.begin() + at, produced.begin() + at + size, true);
          break;
        default:
          average.Process(input.data() + at, output.data() + at, size);
          std::fill(produced.begin() + at, produced.begin() + at + size, true);
          break;
      }
      std::fill(pushScale.begin() + at, pushScale.begin() + at + size, lastPushScale);
      at += size;
    }
    // The running sum in double adds nothing visible in 6000 steps. What remains: the
    // rounding of the sum to float, of 1 / N to float and of their product (three units of
    // the window's magnitude mean, with a fourth to spare), and the float rounding of the
    // fresh sum that the last whole-window Push started from, which the running sum carries
    // on (one unit of that window's magnitude mean).
    int32_t bad = 0;
    for (int32_t i = 0; i < kLength; ++i) {
      if (!produced[i]) continue;
      const double tolerance = 4 * kUnit * scale[i] + kUnit * pushScale[i] + 1e-12;
      if (!(std::fabs(output[i] - mean[i]) <= tolerance) && bad++ < 3) {
        ADD_FAILURE() << "sample " << i << ": " << output[i] << " instead of " << mean[i];
      }
      if (output[i] < 0) ADD_FAILURE() << "negative mean at " << i;
    }
    EXPECT_EQ(bad, 0);
  }
}

TEST(YMovingAverageTest, LengthsBelowTwoCopyTheInputWithoutNegatives) {
  for (const double length : {0.9, 1.99, -3.0, 0.0, std::nan("")}) {
    SCOPED_TRACE(length);
    YMovingAverage average;
    average.SetLength(length);
    EXPECT_EQ(average.length, 1);
    const float in[4] = {0.5f, -2.0f, 3.0f, -0.0f};
    float out[4];
    average.Process(in, out, 4);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0.5f, 0, 3, 0}));
  }
  YMovingAverage truncated;
  truncated.SetLength(7.9);
  EXPECT_EQ(truncated.length, 7);
  EXPECT_DOUBLE_EQ(truncated.inverseLength, 1.0 / 7);
}

TEST(YMovingAverageTest, RingMovesBetweenInlineStorageAndHeapByTheCapacityRule) {
  struct Step {
    double length;
    int32_t capacity;
    bool inlineRing;
  };
  const Step steps[] = {{8, 8, true},     {9, 16, false},  {4, 4, true},  {1, 1, true},
                        {16, 16, false},  {10, 16, false}, {17, 32, false}, {300, 512, false},
                        {20, 32, false},  {8, 8, true}};
  YMovingAverage average;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.length);
    const float* before = average.ring;
    const int32_t capacityBefore = average.capacity;
    average.SetLength(s.length);
    EXPECT_EQ(average.capacity, s.capacity);
    EXPECT_EQ(average.ring == average.inlineStorage, s.inlineRing);
    if (!s.inlineRing) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(average.ring) % 32, 0u);
      if (capacityBefore == s.capacity) {
        EXPECT_EQ(average.ring, before);  // kept
      }
    }
    // A fresh window of zeros.
    for (int32_t i = 0; i < average.length; ++i) EXPECT_EQ(average.ring[i], 0.0f);
    EXPECT_EQ(average.position, 0);
    EXPECT_EQ(average.sum, 0.0);
    const float ones[3] = {1, 1, 1};
    average.Push(ones, 3);
  }
  average.Free();
  EXPECT_EQ(average.ring, nullptr);
  EXPECT_EQ(average.capacity, 0);
  EXPECT_EQ(average.length, 0);
  float out[2] = {5, 5};
  average.Process(out, out, 2);  // without storage: nothing happens
  average.Push(out, 2);
  EXPECT_EQ(out[0], 5.0f);
  average.SetLength(12);
  EXPECT_EQ(average.capacity, 16);
}

TEST(YMovingAverageTest, SameLengthKeepsTheWindowAndConstantInputRampsUp) {
  YMovingAverage average;
  average.SetLength(4);
  const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  float out[8];
  average.Process(ones, out, 2);
  average.Reset();
  average.Process(ones, out, 6);
  EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 1, 1}));

  average.Process(ones, out, 1);
  const int32_t position = average.position;
  const double sum = average.sum;
  average.SetLength(4.5);  // N stays 4
  EXPECT_EQ(average.position, position);
  EXPECT_EQ(average.sum, sum);
  average.Process(ones, out, 1);
  EXPECT_EQ(out[0], 1.0f);
}

TEST(YMovingAverageTest, PushOfAWholeWindowForgetsEverythingBefore) {
  constexpr int32_t kN = 37;
  const std::vector<float> noise = kerneltest::Uniform(500, 3, 0.0f, 1.0f);
  const std::vector<float> window = kerneltest::Uniform(kN + 5, 4, 0.0f, 1.0f);
  YMovingAverage a, b;
  a.SetLength(kN);
  b.SetLength(kN);
  std::vector<float> scratch(500);
  a.Process(noise.data(), scratch.data(), 500);  // a has a long history, b none
  b.Push(noise.data(), 13);
  a.Push(window.data(), kN + 5);
  b.Push(window.data(), kN + 5);
  EXPECT_EQ(a.position, 0);
  EXPECT_EQ(a.sum, b.sum);
  double exact = 0;
  for (int32_t i = 5; i < kN + 5; ++i) exact += window[i];
  EXPECT_NEAR(a.sum, exact, 1e-6);
  std::vector<float> outA(200), outB(200);
  a.Process(noise.data(), outA.data(), 200);
  b.Process(noise.data(), outB.data(), 200);
  EXPECT_EQ(outA, outB);
}

TEST(YMovingAverageTest, RecoversFromNonFiniteInput) {
  for (const float bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    constexpr int32_t kN = 16;
    YMovingAverage average;
    average.SetLength(kN);
    std::vector<float> signal(200, 0.5f);
    signal[50] = bad;
    std::vector<float> out(200);
    // Single samples and a block, so that both the sample loop and the wrap see the value.
    for (int32_t i = 0; i < 100; ++i) average.Process(signal.data() + i, out.data() + i, 1);
    average.Process(signal.data() + 100, out.data() + 100, 100);
    if (!(bad < 0)) {
      EXPECT_FALSE(std::isfinite(out[50]));
    } else {
      EXPECT_EQ(out[50], 0.0f);  // a negative mean, set to 0
    }
    // Once the value has left the window, the next wrap of the ring restores the sum.
    for (int32_t i = 50 + 2 * kN; i < 200; ++i) EXPECT_FLOAT_EQ(out[i], 0.5f) << i;
  }
}

}  // namespace
