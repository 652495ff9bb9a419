#include "dsp/yloudnessgain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/ybiquad.h"
#include "noise.h"
#include "reference_script.h"

namespace {

using testutil::Number;
using testutil::ParseLines;

TEST(KWeighting, AgreesWithPublishedWeightingAtEveryRate) {
  const double rates[] = {8000,  11025, 16000,  22050,  32000, 44100,
                          48000, 88200, 96000, 192000, 384000};
  std::string input;
  for (double rate : rates) {
    YBiquad k[2];
    DesignKWeighting(k, rate);
    input += Number(rate);
    for (const YBiquad& s : k) {
      for (double c : {s.b0, s.b1, s.b2, s.fa1, s.fa2}) input += " " + Number(c);
    }
    input += "\n";
  }
  const std::string output = testutil::RunReference("k_weighting.py", {}, input);
  const auto lines = ParseLines(output);
  ASSERT_EQ(lines.size(), std::size(rates));
  for (const auto& line : lines) {
    ASSERT_EQ(line.size(), 3u);
    EXPECT_LT(line[1], 0.05) << "rate " << line[0] << " Hz, at " << line[2] << " Hz";
  }
}

TEST(ImpulseLoudnessGain, Sizes) {
  struct Case {
    double rate;
    int32_t length;
    int32_t fftSize;
    int32_t span;
  };
  const Case cases[] = {
      {48000, 10000, 262144, 48000},    // from 154000
      {48000, 0, 262144, 48000},        // 144000
      {44100, 100000, 262144, 100000},  // 232300: the whole response is measured
      {8000, 1000, 32768, 8000},        // 25000
      {1, 0, 4, 1},                     // 3 is raised too
      {48000, -5, 262144, 48000},       // a negative length counts as none
      // Beyond the largest transform only the head of the response is measured.
      {48000, std::numeric_limits<int32_t>::max(), kMaximumImpulseLoudnessFft,
       kMaximumImpulseLoudnessFft - 144000},
      // Rates that cannot be measured.
      {0.5, 100, 0, 0},
      {0, 100, 0, 0},
      {-48000, 100, 0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 100, 0, 0},
      {std::numeric_limits<double>::infinity(), 100, 0, 0},
      {1e9, 100, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t n = -1, m = -1;
    GetImpulseLoudnessSizes(c.rate, c.length, n, m);
    EXPECT_EQ(n, c.fftSize) << c.rate << " " << c.length;
    EXPECT_EQ(m, c.span) << c.rate << " " << c.length;
  }
}

TEST(ImpulseLoudnessGain, SimpleResponses) {
  struct Case {
    const char* name;
    std::vector<float> response;
    double gain;
    double tolerance;
  };
  const Case cases[] = {
      {"unit impulse", {1.0f}, 1.0, 1e-4},
      {"twice the impulse", {2.0f}, 0.5, 1e-4},
      {"delayed unit impulse", {0.0f, 0.0f, 0.0f, 1.0f}, 1.0, 1e-4},
      {"negated impulse", {-0.25f}, 4.0, 1e-3},
      {"all zeros", std::vector<float>(3000, 0.0f), 1.0, 0.0},
      {"NaN", {std::numeric_limits<float>::quiet_NaN()}, 1.0, 0.0},
      {"infinity", {1.0f, std::numeric_limits<float>::infinity()}, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    const double g =
        MeasureImpulseLoudnessGain(48000, c.response.data(),
                                   static_cast<int32_t>(c.response.size()));
    EXPECT_NEAR(g, c.gain, c.tolerance) << c.name;
  }
  const float one = 1.0f;
  EXPECT_EQ(MeasureImpulseLoudnessGain(48000, nullptr, 100), 1.0);
  EXPECT_EQ(MeasureImpulseLoudnessGain(48000, &one, 0), 1.0);
  EXPECT_EQ(MeasureImpulseLoudnessGain(0, &one, 1), 1.0);
  EXPECT_EQ(MeasureImpulseLoudnessGain(std::numeric_limits<double>::quiet_NaN(), &one, 1), 1.0);
  // The stack path of a tiny transform still reproduces the noise.
  EXPECT_NEAR(MeasureImpulseLoudnessGain(100, &one, 1), 1.0, 1e-4);
}

TEST(ImpulseLoudnessGain, AgreesWithFloat64Measurement) {
  // A decaying, bright response longer than a second at 16 kHz: the span is the response.
  const double rate = 16000;
  std::vector<float> response(20000);
  testutil::Lcg lcg(12345);
  for (size_t i = 0; i < response.size(); ++i) {
    const double r = lcg.Unit() - 0.5;
    response[i] = static_cast<float>(0.3 * r * std::exp(-static_cast<double>(i) / 3000.0));
  }
  response[0] = 0.8f;
  response[1] = -0.7f;  // a high-frequency emphasis
  const testutil::TempFile list(testutil::Join(response, ",", 9));
  ASSERT_TRUE(list.ok);
  const std::string output = testutil::RunReference("loudness_gain.py", {Number(rate), list.path});
  const double expected = std::stod(output);
  const int32_t length = static_cast<int32_t>(response.size());
  const double g = MeasureImpulseLoudnessGain(rate, response.data(), length);
  // The weighting differs from the published one by well under 0.05 dB, and over broadband
  // noise much less; float rounding adds less still.
  EXPECT_NEAR(20 * std::log10(g / expected), 0.0, 0.005) << g << " " << expected;
  // Nothing but the arguments matters: a second measurement is the same to the bit.
  EXPECT_EQ(MeasureImpulseLoudnessGain(rate, response.data(), length), g);
}

}  // namespace
