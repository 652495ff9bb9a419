/*
 * Tests the plain noise source by its statistics and the noise convolution by its impulse. The
 * convolution's parameters are read from the engine of channel 0 and rendered with MakeImpulse,
 * which gives the taps that the output is then checked against.
 */
#include "algorithm/yalgorithmnoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "noise.h"
#include "reference_script.h"

namespace {

TEST(AlgorithmNoise, IsUniformBetweenZeroAndOneWhateverTheInput) {
  YAlgorithmSettings s;
  testutil::Owner owner("noise", s);
  // A fixed state makes the samples the same in every run, so the statistical limits below cannot
  // fail by chance.
  dynamic_cast<YAlgorithmNoise*>(owner.root.get())->NoiseState = 12345;
  const std::vector<float> y = owner.Run(std::vector<float>(100000, 7.0f), 4096);
  for (float v : y) ASSERT_TRUE(v >= 0.0f && v < 1.0f) << v;
  const std::vector<double> r = testutil::RunReferenceOnArrays<float>("uniform_ks.py", {y});
  ASSERT_EQ(r.size(), 3u);
  // For 100000 uniform samples the mean has a standard error of about 0.0009, so 0.005 leaves more
  // than five of them. 1/12 is the variance of a uniform value between 0 and 1.
  EXPECT_NEAR(r[0], 0.5, 0.005);
  EXPECT_NEAR(r[1], 1.0 / 12, 0.001);
  EXPECT_GT(r[2], 0.01);
}

TEST(AlgorithmConvoNoise, ImpulseDecaysInTheLengthAndTheOutputIsItsConvolution) {
  YAlgorithmSettings s;
  s.SampleRate = 48000;
  s.Length = 2;
  testutil::Owner owner("convonoise", s);
  auto* kind = dynamic_cast<YAlgorithmConvoNoise*>(owner.root.get());
  const YNoiseImpulse p = kind->Engines.Get(0)->GetImpulse();
  EXPECT_EQ(p.LengthSamples, 96000);
  YFloatArray h;
  YNoiseConvolution::MakeImpulse(p, h);
  ASSERT_EQ(h.count, 96000);
  const testutil::TempFile file;
  ASSERT_TRUE(file.Write(std::vector<float>(h.data, h.data + h.count)));
  const double t60 =
      std::atof(testutil::RunReference("schroeder_t60.py", {file.path, "48000"}).c_str());
  EXPECT_NEAR(t60, 2.0, 0.1);

  // A short impulse, with the sweeps of both damping filters on.
  s.DampHigh = s.DampLow = true;
  s.DampHighFrequency = 3000;
  s.DampHighQ = 0.7;
  s.DampLowFrequency = 300;
  s.DampLowQ = 0.7;
  testutil::Owner shortOne("convonoise(1;0,05)", s);
  kind = dynamic_cast<YAlgorithmConvoNoise*>(shortOne.root.get());
  YNoiseConvolution::MakeImpulse(kind->Engines.Get(0)->GetImpulse(), h);
  // The text's 0.05 s at 48 kHz gives 2400 taps, so it takes precedence over the Length of 2 s.
  ASSERT_EQ(h.count, 2400);
  const std::vector<float> x = testutil::Noise<float>(12000, 5);
  const std::vector<double> reference = testutil::RunReferenceOnArrays<float>(
      "convolve.py", {x, std::vector<float>(h.data, h.data + h.count)});
  const std::vector<float> y = shortOne.Run(x, 480, 0, true);
  // Both sides use the same index, so the convolution must add no delay, although its impulse
  // spans five blocks of 480.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], reference[i], 1e-4) << i;
}

TEST(AlgorithmConvoNoise, NoDecayGivesNoImpulseAndNoFault) {
  YAlgorithmSettings s;
  s.Length = 0;
  // The texts cover a decay of zero, one far shorter than a sample, and values large enough to
  // overflow.
  for (const char* text : {"convonoise", "convonoise(0;0,000001)", "convonoise(1e300;1;1e300;-1;-1)"}) {
    testutil::Owner owner(text, s);
    const std::vector<float> x = testutil::Noise<float>(2000, 6);
    const std::vector<float> y = owner.Run(x, 256);
    for (float v : y) ASSERT_TRUE(std::isfinite(v)) << text;
  }
}

}  // namespace
