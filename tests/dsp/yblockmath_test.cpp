#include "dsp/yblockmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Distance in units in the last place between two finite floats of the same sign.
int64_t UlpDistance(float a, float b) {
  int32_t ia, ib;
  std::memcpy(&ia, &a, 4);
  std::memcpy(&ib, &b, 4);
  if (ia < 0) ia = INT32_MIN - ia;
  if (ib < 0) ib = INT32_MIN - ib;
  return std::abs(int64_t{ia} - int64_t{ib});
}

// Both results the same special value, or finite and at most 2 ulp apart.
void ExpectClose(float got, float want, float input) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << input;
  } else if (!std::isfinite(want) || want == 0.0f) {
    EXPECT_EQ(got, want) << input;
  } else {
    EXPECT_LE(UlpDistance(got, want), 2) << input << " gives " << got << ", runtime " << want;
  }
}

// Every block length up to a few vectors, so that the lanes, the tail and a special value in
// either are all reached; the block runs in place and out of place.
template <typename Block, typename Reference>
void CheckBlocks(const std::vector<float>& inputs, Block block, Reference reference) {
  for (size_t length : {size_t{1}, size_t{3}, size_t{4}, size_t{7}, inputs.size()}) {
    for (size_t start = 0; start + length <= inputs.size(); start += length) {
      std::vector<float> x(inputs.begin() + long(start), inputs.begin() + long(start + length));
      std::vector<float> out(length);
      block(out.data(), x.data(), int32_t(length));
      block(x.data(), x.data(), int32_t(length));
      for (size_t i = 0; i < length; ++i) {
        const float input = inputs[start + i];
        ExpectClose(out[i], reference(input), input);
        ExpectClose(x[i], reference(input), input);
      }
    }
  }
}

TEST(YBlockMath, LogMatchesTheRuntimeOverTheFloatRange) {
  std::vector<float> inputs;
  for (double e = -38.0; e <= 38.0; e += 0.0137) inputs.push_back(float(std::pow(10.0, e)));
  for (float x = 0.5f; x < 2.0f; x += 0.00091f) inputs.push_back(x);
  const float inf = std::numeric_limits<float>::infinity();
  for (float special : {0.0f, -0.0f, -1.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
                        1e-40f, std::numeric_limits<float>::max(), 1.0f}) {
    inputs.insert(inputs.begin() + long(inputs.size() / 2), special);
    inputs.push_back(special);
  }
  CheckBlocks(inputs, LogFloats, [](float x) { return std::log(x); });
}

TEST(YBlockMath, ExpMatchesTheRuntimeOverTheFloatRange) {
  std::vector<float> inputs;
  for (float x = -104.0f; x <= 90.0f; x += 0.0173f) inputs.push_back(x);
  for (float x = -1.0f; x <= 1.0f; x += 0.00071f) inputs.push_back(x);
  const float inf = std::numeric_limits<float>::infinity();
  for (float special : {0.0f, -0.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 88.0f,
                        -87.0f, 88.5f, -87.5f, 1e-30f}) {
    inputs.insert(inputs.begin() + long(inputs.size() / 2), special);
    inputs.push_back(special);
  }
  CheckBlocks(inputs, ExpFloats, [](float x) { return std::exp(x); });
}

// The double e^x against the runtime's over the range the lanes take and beyond (where the
// runtime's function answers), in place and out of place, every length to a few vectors.
TEST(YBlockMath, ExpDoublesMatchesTheRuntime) {
  std::vector<double> inputs;
  for (double x = -745.0; x <= 710.0; x += 0.731) inputs.push_back(x);
  for (double x = -1.0; x <= 1.0; x += 0.000173) inputs.push_back(x);
  const double inf = std::numeric_limits<double>::infinity();
  for (double special : {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 700.0,
                         -700.0, 700.5, -700.5, 1e-300, 0.34657359027997264, -0.34657359027997264}) {
    inputs.insert(inputs.begin() + long(inputs.size() / 2), special);
    inputs.push_back(special);
  }
  const auto ulps = [](double a, double b) {
    int64_t ia, ib;
    std::memcpy(&ia, &a, 8);
    std::memcpy(&ib, &b, 8);
    return ia > ib ? ia - ib : ib - ia;
  };
  for (size_t length : {size_t{1}, size_t{3}, size_t{4}, size_t{7}, inputs.size()}) {
    for (size_t start = 0; start + length <= inputs.size(); start += length) {
      std::vector<double> x(inputs.begin() + long(start), inputs.begin() + long(start + length));
      std::vector<double> out(length);
      ExpDoubles(out.data(), x.data(), int32_t(length));
      ExpDoubles(x.data(), x.data(), int32_t(length));
      for (size_t i = 0; i < length; ++i) {
        const double input = inputs[start + i];
        const double want = std::exp(input);
        for (const double got : {out[i], x[i]}) {
          if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << input;
          } else if (!std::isfinite(want) || want == 0.0) {
            EXPECT_EQ(got, want) << input;
          } else {
            EXPECT_LE(ulps(got, want), 2) << input << " gives " << got << ", runtime " << want;
          }
        }
      }
    }
  }
}

}  // namespace
