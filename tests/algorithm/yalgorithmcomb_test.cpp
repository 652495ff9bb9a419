/*
 * Compares the comb and allpass kinds with reference output from scipy's lfilter, run by a script,
 * and the vibrato with a ramp whose delayed value is known. Gains are first checked against the
 * decay formula, then read from the processor to build the reference filter, so a wrong gain and a
 * wrong recursion fail in different places. Runs repeat with several block sizes, partly in place,
 * after Reset and a forced Configure. The remaining tests cover which values come from the text
 * and which are drawn.
 */
#include "algorithm/yalgorithmcomb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "noise.h"
#include "reference_script.h"

namespace {

std::vector<float> Noise(size_t n, uint32_t seed) { return testutil::Noise<float>(n, seed); }

// scipy.signal.lfilter(b, a, x) with b and a given as (index, value) pairs of sparse taps.
std::vector<double> Lfilter(const std::string& b, const std::string& a, int32_t order,
                            const std::vector<float>& x) {
  // The samples travel through a file while the taps are arguments. The named object keeps the
  // file available until the script has returned.
  testutil::TempFile input(testutil::Join(x));
  const std::string out =
      testutil::RunReference("lfilter_sparse.py", {std::to_string(order), b, a, input.path});
  const auto lines = testutil::ParseLines(out);
  // Output without lines gives an empty vector; the callers assert the size before indexing, so a
  // failed script shows as a test failure.
  return lines.empty() ? std::vector<double>{} : lines[0];
}

// The second value of the text is a delay of 7 ms, 7 samples at 1 kHz. Kinds with a b put out the
// summed signal v[n], the others the delayed v[n - 7].
TEST(AlgorithmComb, KindsMatchTheirRecursions) {
  const struct {
    const char* text;
    bool summed;
  } kinds[] = {{"c(0.9;7)", false}, {"cb(0.9;7)", true}, {"x(-0.8;7)", false}, {"xb(0.8;7)", true}};
  YAlgorithmSettings s;
  s.SampleRate = 1000;
  s.Length = 0.05;  // a short decay, so the decay factor matters
  const std::vector<float> x = Noise(300, 3);
  for (const auto& kind : kinds) {
    testutil::Owner owner(kind.text, s);
    auto* comb = dynamic_cast<YAlgorithmComb*>(owner.root.get());
    ASSERT_NE(comb, nullptr);
    ASSERT_EQ(comb->GetLatency(0), 7);
    const double g = comb->Feedback[0];
    const double o = comb->OutputGain[0];
    // Length is 50 samples here, so one round of 7 samples decays by 0.001^(7 / 50), about 0.380.
    // A gain of 0.9 then gives a feedback near 0.342.
    const double decay = std::pow(0.001, 7.0 / 50.0);
    EXPECT_NEAR(std::fabs(g), std::fabs(std::stof(std::string(kind.text).substr(
                                  kind.text[1] == '(' ? 2 : 3))) * decay,
                1e-6)
        << kind.text;
    // With g = 0.342 the c kinds get sqrt(1 - g^2), about 0.940; the x kinds with |g| = 0.304 get
    // about 0.696.
    const double expectedO = kind.text[0] == 'x' ? 1 - std::fabs(g) : std::sqrt(1 - g * g);
    EXPECT_NEAR(std::fabs(o), expectedO, 1e-6) << kind.text;
    // v[n] = x[n] + g v[n - 7]; output o v[n - 7] or o v[n].
    const std::string a = "[(0, 1.0), (7, " + testutil::Number(-g) + ")]";
    // The feedback tap is given to lfilter as -g because lfilter subtracts the taps of a; only the
    // numerator tells the delayed from the summed kinds.
    const std::string b = kind.summed ? "[(0, " + testutil::Number(o) + ")]"
                                      : "[(7, " + testutil::Number(o) + ")]";
    const std::vector<double> reference = Lfilter(b, a, 7, x);
    ASSERT_EQ(reference.size(), x.size());
    // Blocks of 1 and 5 are shorter than the delay of 7, while 300 spans many rounds, so the
    // feedback must also work inside a single block.
    for (int32_t block : {1, 5, 300}) {
      owner.root->Reset();
      owner.Configure(true);
      const std::vector<float> y = owner.Run(x, block, 0, block == 5);
      for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(y[i], reference[i], 1e-5) << kind.text << " block " << block << " at " << i;
      }
    }
  }
}

TEST(AlgorithmComb, FeedbackComesFromDecayGainOrList) {
  YAlgorithmSettings s;
  s.SampleRate = 1000;
  s.Length = 1;
  s.InputGainWidth = 1;
  // No text: pure decay feedback, no input gain taken.
  testutil::Owner plain("c", s);
  auto* comb = dynamic_cast<YAlgorithmComb*>(plain.root.get());
  // The delay is drawn, so the expected feedback follows the length found: 100 samples would give
  // 0.001^(100 / 1000), about 0.501.
  const int32_t length = comb->GetLatency(0);
  EXPECT_EQ(plain.states[0].counts[0], 0);
  EXPECT_NEAR(std::fabs(comb->Feedback[0]), std::pow(0.001, length / 1000.0), 1e-6);
  // A text whose gain reads as 0 scales by an input gain.
  testutil::Owner listed("c(;)", s);
  comb = dynamic_cast<YAlgorithmComb*>(listed.root.get());
  EXPECT_EQ(listed.states[0].counts[0], 1);
  const double gain = listed.states[0].InputGains[0];
  EXPECT_NEAR(std::fabs(comb->Feedback[0]),
              std::fabs(gain) * std::pow(0.001, comb->GetLatency(0) / 1000.0), 1e-6);
  // Signs repeat for the same seed and calling order.
  testutil::Owner again("c(;)", s);
  // Exact equality, as the same settings must draw the same values, signs included.
  EXPECT_EQ(dynamic_cast<YAlgorithmComb*>(again.root.get())->Feedback[0], comb->Feedback[0]);
  EXPECT_EQ(dynamic_cast<YAlgorithmComb*>(again.root.get())->OutputGain[0],
            comb->OutputGain[0]);
}

TEST(AlgorithmAllpass, MatchesItsTransferFunctionAndIsFlat) {
  YAlgorithmSettings s;
  s.SampleRate = 1000;
  s.Length = 0.1;
  testutil::Owner owner("a(0.7;5)", s);
  auto* allpass = dynamic_cast<YAlgorithmAllpass*>(owner.root.get());
  ASSERT_NE(allpass, nullptr);
  // Zero although the ring holds 5 samples: part of the input, scaled by the coefficient, reaches
  // the output at once.
  EXPECT_EQ(allpass->GetLatency(0), 0);
  const double c = allpass->Coefficient[0];
  // The decay scales the coefficient as it does a comb's feedback: 0.7 * 0.001^(5 / 100) is about
  // 0.496.
  EXPECT_NEAR(c, 0.7 * std::pow(0.001, 5.0 / 100.0), 1e-6);
  const std::vector<float> x = Noise(200, 9);
  const std::string cs = testutil::Number(c);
  const std::vector<double> reference =
      Lfilter("[(0, " + cs + "), (5, 1.0)]", "[(0, 1.0), (5, " + cs + ")]", 5, x);
  ASSERT_EQ(reference.size(), x.size());
  // Blocks of 3 do not divide the ring of 5, so the wrap falls at changing places within a block.
  const std::vector<float> y = owner.Run(x, 3, 0, true);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(y[i], reference[i], 1e-5) << i;
  // Flat: a long impulse response carries the impulse's energy.
  owner.root->Reset();
  owner.Configure(true);
  // 4000 samples are 800 rounds of the ring; with a coefficient near 0.5 the cut-off tail is far
  // below the tolerance.
  const std::vector<float> h = owner.Run(testutil::Impulse(4000), 4000);
  double energy = 0;
  for (float v : h) energy += static_cast<double>(v) * v;
  EXPECT_NEAR(energy, 1.0, 1e-5);
  // Without text: one input gain (times 2/3) and one delay per channel.
  testutil::Owner drawn("a", s);
  EXPECT_EQ(drawn.states[0].counts[0], 1);
  EXPECT_EQ(drawn.states[0].counts[2], 1);
}

TEST(AlgorithmVibrato, ReadsARampAtTheSwingingDelay) {
  YAlgorithmSettings s;
  s.SampleRate = 8000;
  testutil::Owner owner("v(2;3)", s);  // depth 16 samples, 3 Hz
  auto* vibrato = dynamic_cast<YAlgorithmVibrato*>(owner.root.get());
  ASSERT_NE(vibrato, nullptr);
  EXPECT_EQ(vibrato->GetLatency(0), 16);
  // The longest delay is 3 + 2 * 16 = 35 samples, which a line of 64 holds.
  EXPECT_EQ(vibrato->lines.Get(0)->length, 64);
  std::vector<float> ramp(3000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.001f * i;
  const std::vector<float> y = owner.Run(ramp, 77, 0, true);
  const double delta = 2 * M_PI * 3 / 8000;
  // Skips the start, where the read position would lie before the ramp's first sample.
  for (size_t j = 100; j < ramp.size(); ++j) {
    const double sine = std::sin(static_cast<float>(j * delta));
    // The delay swings from 3 samples at the sine's peak to 35 at its trough. On a ramp the
    // delayed value is 0.001 (j - delay) even between samples, so interpolation adds no error of
    // its own.
    const double delay = 3 + (1 - sine) * 16;
    ASSERT_NEAR(y[j], 0.001 * (j - delay), 2e-5) << j;
  }
  // Depths and rates are clamped; a missing rate is drawn between 0.1 and 1.1 Hz.
  const struct {
    const char* text;
    int32_t depth;
  } cases[] = {{"v(0)", 1}, {"v(50)", 80}, {"v(1;0)", 8}};
  for (const auto& c : cases) {
    testutil::Owner clamped(c.text, s);
    // At 8 kHz a depth of 1 ms is 8 samples. A depth of 0 is raised to 1 sample, and 50 ms, which
    // would be 400, is held at 80.
    EXPECT_EQ(clamped.root->GetLatency(0), c.depth) << c.text;
  }
  testutil::Owner drawn("v", s);
  // Converts the phase step from radians per sample to Hz.
  const double rate = dynamic_cast<YAlgorithmVibrato*>(drawn.root.get())->PhaseIncrement[0] *
                      8000 / (2 * M_PI);
  EXPECT_GE(rate, 0.1);
  EXPECT_LT(rate, 1.1);
}

}  // namespace
