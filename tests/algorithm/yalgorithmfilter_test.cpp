/*
 * Tests the filters and the frequency shifter through short definition texts, which an Owner turns
 * into a configured processor. Responses and shifted sines go to reference scripts, whose returned
 * figures are held to limits. Other tests read the parsed fields directly, or compare generator
 * states to count random draws. The texts write decimals with a comma, so "0,5" is 0.5.
 */
#include "algorithm/yalgorithmfilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "noise.h"
#include "reference_script.h"

namespace {

YAlgorithmSettings AtRate(double rate) {
  YAlgorithmSettings s;
  s.SampleRate = rate;
  return s;
}

// An impulse response describes a linear filter fully, so one run per case is enough for both
// references. With seven kinds at 48 kHz and two at each of the other rates, eleven filters are
// compared.
TEST(AlgorithmFilter, KindsMatchSoxAndTheCookbookInScipy) {
  const struct {
    const char* text;
    const char* effect;
    double frequency, q, gain;
  } cases[] = {
      {"f(1000;LowPass;0,5)", "lowpass", 1000, 0.5, 0},
      {"f(3000;highpass;0,9)", "highpass", 3000, 0.9, 0},
      {"f(2000;BandPass;2)", "bandpass", 2000, 2, 0},
      {"f(5000;Notch;1)", "bandreject", 5000, 1, 0},
      {"f(1500;Peak;1,5;6)", "equalizer", 1500, 1.5, 6},
      {"f(300;LowShelf;0,7;-8)", "bass", 300, 0.7, -8},
      {"f(6000;HighShelf;0,7;5)", "treble", 6000, 0.7, 5},
  };
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    for (const auto& c : cases) {
      // Every type at 48 kHz; the other rates for the low-pass and the high shelf.
      if (rate != 48000 && c.effect != std::string("lowpass") && c.effect != std::string("treble")) {
        continue;
      }
      testutil::Owner owner(c.text, AtRate(rate));
      const std::vector<float> h = owner.Run(testutil::Impulse(1 << 15), 4096);
      const std::vector<double> worst = testutil::RunReferenceOnArrays<float>(
          "algorithm_filter_kinds.py", {h},
          {testutil::Number(rate), c.effect, testutil::Number(c.frequency), testutil::Number(c.q),
           testutil::Number(c.gain)});
      // Stops before the indexing below if the script returned fewer values than expected.
      ASSERT_EQ(worst.size(), 2u);
      EXPECT_LT(worst[0], 0.1) << c.text << " against sox at " << rate;
      EXPECT_LT(worst[1], 0.1) << c.text << " against scipy at " << rate;
    }
  }
}

TEST(AlgorithmFilter, ParametersAreClampedAndNamesDefaultToPeak) {
  testutil::Owner peak("f(500;Unknown;0,001)", AtRate(48000));
  auto* f = dynamic_cast<YAlgorithmFilter*>(peak.root.get());
  ASSERT_NE(f, nullptr);
  // An unknown name falls back to type 0, the Q of 0.001 is raised to 0.01, and the missing gain
  // becomes -6.
  EXPECT_EQ(f->FilterType, 0);
  EXPECT_EQ(f->Q, 0.01);
  EXPECT_EQ(f->Gain, -6.0);
  testutil::Owner high("f(30000)", AtRate(48000));
  f = dynamic_cast<YAlgorithmFilter*>(high.root.get());
  // Leaving the type out is not the same as an unknown name: here it gives type 6.
  EXPECT_EQ(f->FilterType, 6);
  // The frequency is limited to 0.499 of the rate: 0.499 * 48000 = 23952, just below Nyquist.
  EXPECT_NEAR(f->Biquads.Get(0)->frequency, 23952.0, 1e-9);
}

// A value given in the text saves its draw: "fa" takes two, "fa(300)" one. "fl(2;1)" takes its two
// draws even though it then passes the signal unchanged.
TEST(AlgorithmFilter, RandomKindsDrawAsDocumented) {
  YAlgorithmSettings s = AtRate(48000);
  const struct {
    const char* text;
    bool dampLow;
    int32_t draws;
    bool passes;
  } cases[] = {{"fl", false, 0, true},     {"fl(2;1)", false, 2, true}, {"fl", true, 0, false},
               {"fa", false, 2, false},    {"fa(300)", false, 1, false}, {"fam", false, 3, false},
               {"fam(1;0;2)", false, 2, false}};
  s.DampLowFrequency = 800;
  s.DampLowQ = 0.7;
  s.DampLowGain = -6;
  const std::vector<float> x = testutil::Noise<float>(256, 4);
  for (const auto& c : cases) {
    s.DampLow = c.dampLow;
    testutil::Owner owner(c.text, s);
    // The generator after the tree's draws equals a fresh one stepped as often.
    YAlgorithmChannelState probe;
    probe.Update(owner.root.get(), s, 0, nullptr);
    for (int32_t i = 0; i < c.draws; ++i) probe.RandomUniform();
    // Equal states prove the exact number of draws; one too many or too few would also shift
    // whatever is drawn later from the same generator.
    EXPECT_EQ(owner.states[0].Random, probe.Random) << c.text;
    const std::vector<float> y = owner.Run(x, 70);
    // Passing means equal to the last bit, so a filter that is merely almost flat does not count.
    EXPECT_EQ(y == x, c.passes) << c.text;
    if (std::string(c.text) == "fl" && c.dampLow) {
      auto* damp = dynamic_cast<YAlgorithmDampLowFilter*>(owner.root.get());
      EXPECT_EQ(damp->Biquads.Get(0)->frequency, 800.0);
      EXPECT_EQ(damp->Biquads.Get(0)->q, 0.7);
    }
  }
}

TEST(AlgorithmFreqShift, ShiftsASineAndSuppressesItsImage) {
  const double rate = 48000;
  const size_t n = 1 << 15;
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(2 * M_PI * 1000 * i / rate));
  // The expected shifts equal the second argument plus the first times the third: 0 + 200 * 2 =
  // 400. With the third left out, the first adds nothing.
  const struct {
    const char* text;
    double shift;
  } cases[] = {{"freqshift(1000;100)", 100}, {"freqshift(200;0;2)", 400},
               {"freqshift(1000;-300)", -300}, {"freqshift(1000;-15)", -15}};
  for (const auto& c : cases) {
    testutil::Owner owner(c.text, AtRate(rate));
    for (int32_t block : {512, 4096}) {
      owner.root->Reset();
      owner.Configure(true);
      const std::vector<float> y = owner.Run(x, block);
      const std::vector<double> r = testutil::RunReferenceOnArrays<float>(
          "freqshift_sidebands.py", {y},
          {testutil::Number(rate), "1000", testutil::Number(c.shift)});
      ASSERT_EQ(r.size(), 3u);
      // The tolerance is one and a half bins of an n/2-point spectrum, 1.5 * 48000 / 16384 or
      // about 4.4 Hz, narrow enough to tell the shift of -15 Hz from none.
      EXPECT_NEAR(r[0], 1000 + c.shift, 1.5 * rate / (n / 2)) << c.text;
      EXPECT_GT(r[1], 35.0) << c.text;
      EXPECT_NEAR(r[2], 0.0, 0.5) << c.text;
    }
  }
}

TEST(AlgorithmFreqShift, ShiftsBeyondHalfTheRateStayBoundedAndEnd) {
  // Huge scales and shifts: the shift is limited to half the rate, so the update ends at
  // once, every filter stays stable and a band pushed past the Nyquist frequency is silent.
  const struct {
    const char* text;
    double rate;
    bool silent;
  } cases[] = {{"freqshift(1000;0;1e300)", 48000, true},
               {"freqshift(1000;0;-1e300)", 48000, false},
               {"freqshift(1000;10000)", 16000, true},
               {"freqshift(1000;-10000)", 16000, false},
               {"freqshift(10000;0;1,5)", 16000, true}};
  const std::vector<float> x = testutil::Noise<float>(4096, 8);
  for (const auto& c : cases) {
    testutil::Owner owner(c.text, AtRate(c.rate));
    const std::vector<float> y = owner.Run(x, 1000);
    double energy = 0;
    for (float v : y) energy += double{v} * v;
    // One NaN or infinite sample makes the sum non-finite, so this covers the whole output.
    EXPECT_TRUE(std::isfinite(energy)) << c.text;
    EXPECT_EQ(energy == 0, c.silent) << c.text;
  }
}

}  // namespace
