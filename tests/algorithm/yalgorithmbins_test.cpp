/*
 * Runs the spectral decay and the transient processor through testutil::Owner and checks their
 * derived values first, their sound second. Frame sizes, decay factors and the gain exponent are
 * compared with formulas, while the output is judged by level or by the ratio of output to input.
 * Reset followed by a forced Configure must precede a second signal on the same owner, as in its
 * constructor.
 */
#include "algorithm/yalgorithmbins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "noise.h"

namespace {

// A requested 100 becomes the power of two above it, 128; 1024 at 96 kHz becomes 2048, twice the
// samples at twice the rate; an absurdly large number ends at 16384 instead of overflowing.
TEST(AlgorithmSpectral, FramesHopAndDecayTable) {
  const struct {
    const char* text;
    double rate;
    int32_t frame;
  } cases[] = {{"spectral", 48000, 1024}, {"spectral(100)", 48000, 128},
               {"spectral(1024)", 96000, 2048}, {"spectral(99999999999)", 48000, 16384}};
  for (const auto& c : cases) {
    YAlgorithmSettings s;
    s.SampleRate = c.rate;
    s.Length = 1.5;
    testutil::Owner owner(c.text, s);
    auto* spectral = dynamic_cast<YAlgorithmSpectral*>(owner.root.get());
    const YSpectralDecayFilter& f = *spectral->Filters.Get(0);
    EXPECT_EQ(f.frameSize, c.frame) << c.text;
    EXPECT_EQ(f.GetHop(), c.frame / 4) << c.text;
    ASSERT_EQ(spectral->DecayTable.count, c.frame / 2);
    // Decay factors apply once per hop: 48000 / (1024 / 4) = 187.5 frames a second. With Length
    // 1.5 the release is 0.001^(1 / 281.25), about 0.9757, so 281.25 frames bring the level down
    // by 60 dB. The attack uses 0.1 s in place of Length.
    const double framesPerSecond = c.rate / (c.frame / 4);
    EXPECT_NEAR(spectral->DecayTable[3].Release, std::pow(0.001, 1 / (1.5 * framesPerSecond)), 1e-12);
    EXPECT_NEAR(spectral->DecayTable[3].Attack, std::pow(0.001, 1 / (0.1 * framesPerSecond)), 1e-12);
    EXPECT_EQ(spectral->DecayTable[3].Hold, 0.0);
  }
}

TEST(AlgorithmSpectral, TailFollowsTheDecayTime) {
  // A burst of noise, then silence: the output's level falls by 60 dB in about Length.
  YAlgorithmSettings s;
  s.SampleRate = 48000;
  s.Length = 0.5;
  testutil::Owner owner("spectral", s);
  std::vector<float> x = testutil::Noise<float>(48000 * 2, 3);
  std::fill(x.begin() + 24000, x.end(), 0.0f);
  const std::vector<float> y = owner.Run(x, 512);
  // Level over a window of 2400 samples, 50 ms at 48 kHz. The caller keeps from + 2400 within the
  // signal.
  const auto rms = [&](size_t from) {
    double e = 0;
    for (size_t i = from; i < from + 2400; ++i) e += double{y[i]} * y[i];
    return std::sqrt(e / 2400);
  };
  // 0.25 s after the end of the burst (and the frame's delay) the level is down by about
  // 30 dB, 0.5 s after by about 60 dB.
  const double start = rms(24000 + 1024);
  // 12000 samples are 0.25 s, half of Length, hence half of the 60 dB. The wide tolerance allows
  // for the random noise in both windows.
  const double quarter = rms(24000 + 1024 + 12000);
  const double fall = 20 * std::log10(start / quarter);
  EXPECT_NEAR(fall, 30.0, 6.0);
  for (float v : y) ASSERT_TRUE(std::isfinite(v));
}

TEST(AlgorithmTransient, ReferenceAndGainAtTheReference) {
  EXPECT_NEAR(YAlgorithmTransient::ReferenceFor(0.05), 0.003914884068869557, 1e-12);
  YAlgorithmSettings s;
  testutil::Owner owner("transient", s);
  auto* t = dynamic_cast<YAlgorithmTransient*>(owner.root.get());
  // The factor ln(10) / 20 turns decibels into a natural logarithm; dividing by ln(Reference + 1)
  // gives the exponent e for which (Reference + 1)^e is the full gain. With -6 dB that is -0.6908
  // / 0.0039072, about -176.79.
  const double e = t->GainDb * 0.11512925464970228 / std::log(t->Detectors.Get(0)->Reference + 1);
  EXPECT_NEAR(e, -176.79, 0.01);
  // A steady tone after the averages have filled gives gain 1.
  std::vector<float> x(48000);
  for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<float>(0.5 * std::sin(0.05 * i));
  const std::vector<float> y = owner.Run(x, 480);
  // The first 40000 samples are left out because the averages are still filling there. The small
  // absolute term keeps the bound usable where the sine crosses zero.
  for (size_t i = 40000; i < x.size(); ++i) ASSERT_NEAR(y[i], x[i], 1e-3 * std::fabs(x[i]) + 1e-6);
  // An onset is attenuated by at most the gain.
  std::vector<float> burst(9600, 0.0f);
  for (size_t i = 4800; i < burst.size(); ++i) burst[i] = 0.5f;
  // Without this the averages left by the tone would meet the burst, and the onset would not start
  // from silence.
  owner.root->Reset();
  owner.Configure(true);
  const std::vector<float> z = owner.Run(burst, 480);
  float least = 1;
  // Starts at the step, since the samples before it are zero and cannot be divided by.
  for (size_t i = 4800; i < burst.size(); ++i) least = std::min(least, z[i] / burst[i]);
  EXPECT_LT(least, 0.9f);
  // 0.5011872 is 10^(-6 / 20), the full attenuation of 6 dB; the margin covers float rounding.
  EXPECT_GE(least, 0.5011872f - 1e-4f);
}

TEST(AlgorithmTransient, LinkedChannelsFollowChannelZero) {
  YAlgorithmSettings s;
  // Onsets on channel 0 only.
  std::vector<std::vector<float>> x = {testutil::Noise<float>(5000, 1),
                                       testutil::Noise<float>(5000, 2, 0.1)};
  // Blocks of 1000 samples alternate between a hundredth and full level, so channel 0 has onsets
  // at 1000 and 3000 while channel 1 stays even.
  for (size_t i = 0; i < 5000; ++i) x[0][i] *= (i / 1000) % 2 == 0 ? 0.01f : 1.0f;
  // Three values leave the channels linked; a fourth value of 0 separates them, which AllChannels
  // shows.
  testutil::Owner linked("transient(0,3;0,1;0,01)", s, 2);
  ASSERT_TRUE(linked.root->AllChannels);
  testutil::Owner separate("transient(0,3;0,1;0,01;0)", s, 2);
  ASSERT_FALSE(separate.root->AllChannels);
  const auto a = linked.RunAll(x, 5000);
  const auto b = separate.RunAll(x, 5000);
  // Channel 0 is the same; channel 1 takes channel 0's gains when linked.
  EXPECT_EQ(a[0], b[0]);
  // With a shared gain g, a[1] = g x[1] and a[0] = g x[0], so the cross products agree.
  // Multiplying avoids dividing by input samples near zero.
  for (size_t i = 0; i < 5000; ++i) {
    ASSERT_NEAR(a[1][i] * x[0][i], a[0][i] * x[1][i], 1e-5) << i;
  }
  EXPECT_NE(a[1], b[1]);
}

}  // namespace
