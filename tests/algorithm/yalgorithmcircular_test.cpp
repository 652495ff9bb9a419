/*
 * Checks the containers cc, xc and ca, whose children make up stages of delay lines with feedback.
 * With two children there is one stage, simple enough to predict sample by sample or by energy;
 * larger rings are checked for finite output and for equality between block sizes and between the
 * joint and the per-channel path. Stage gains and lengths are read from the processor, since the
 * delays are drawn from the settings.
 */
#include "algorithm/yalgorithmcircular.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "noise.h"

namespace {

// The low rate and short times keep the delays short, so that several rounds of feedback fit in
// brief signals.
YAlgorithmSettings Short() {
  YAlgorithmSettings s;
  s.SampleRate = 8000;
  s.Length = 0.3;
  s.Size = 0.05;
  return s;
}

// The third text has a leftover child, l(-6), yet still makes one stage and must give the same
// form of response.
TEST(AlgorithmCircularComb, OneStageIsAFeedbackCombThroughItsChildren) {
  for (const char* text : {"cc[s;s]", "xc[s;s]", "cc[s;s;l(-6)]"}) {
    testutil::Owner owner(text, Short());
    auto* cc = dynamic_cast<YAlgorithmCircularComb*>(owner.root.get());
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(owner.states[0].counts[2], 1) << text;
    const YAlgorithmCircularComb::ChannelStages& st = *cc->Stages.Get(0);
    const int32_t length = st.lines[0]->Length;
    const float a = st.InputGains[0], b = st.OutputGains[0], g = st.FeedbackGains[0];
    EXPECT_FLOAT_EQ(std::fabs(a), 1.0f);
    // For g = 0.6 xc gives 0.4 and cc gives 0.8. The echoes b g^k then sum to 1 in the first and
    // have a total energy of 1 in the second.
    EXPECT_NEAR(std::fabs(b), text[0] == 'x' ? 1 - g : std::sqrt(1 - g * g), 1e-6) << text;
    EXPECT_EQ(cc->GetLatency(0), length);
    const std::vector<float> y = owner.Run(testutil::Impulse(length * 6), 64);
    for (int32_t i = 0; i < length * 6; ++i) {
      // An echo comes at each multiple of the line length: at twice the length it is b a g^2. The
      // integer division counts the rounds.
      const float expected = i % length == 0 ? b * a * std::pow(g, static_cast<float>(i / length)) : 0.0f;
      ASSERT_NEAR(y[i], expected, 1e-6) << text << " at " << i;
    }
  }
}

TEST(AlgorithmCircularComb, FewerThanTwoChildrenPassAndTakeNothing) {
  const struct {
    const char* text;
    bool passes;
  } cases[] = {{"cc", true}, {"cc[d(1)]", true}, {"ca[s]", true}};
  for (const auto& [text, passes] : cases) {
    testutil::Owner owner(text, Short());
    // Below two children there is no stage, so no input gain is taken from the channel state and
    // no latency is reported.
    EXPECT_EQ(owner.states[0].counts[0], 0) << text;
    EXPECT_EQ(owner.root->GetLatency(0), 0) << text;
    const std::vector<float> x = testutil::Noise<float>(50, 1);
    const std::vector<float> y = owner.Run(x, 50);
    // A single child takes its own values but never receives audio: the input passes.
    EXPECT_EQ(y == x, passes) << text;
  }
}

TEST(AlgorithmCircularComb, RingsOfStagesAreBlockSizeInvariantAndJointEqualsPerChannel) {
  const std::vector<float> x = testutil::Noise<float>(6000, 2);
  for (const char* text : {"cc[s;d(1);s;d(2);s;l(-1)]", "xc[6s]", "ca[s;d(1);s;s]"}) {
    testutil::Owner owner(text, Short());
    const std::vector<float> expected = owner.Run(x, 6000);
    double energy = 0;
    for (float v : expected) energy += double{v} * v;
    EXPECT_TRUE(std::isfinite(energy) && energy > 0) << text;
    for (int32_t block : {1, 7, 1500}) {
      // Reset and a forced Configure restore the starting state, without which the tail of the
      // previous run would spoil the exact comparison with the single 6000-sample block.
      owner.root->Reset();
      owner.Configure(true);
      EXPECT_EQ(owner.Run(x, block, 0, block == 7), expected) << text << " block " << block;
    }
  }
  const std::vector<std::vector<float>> stereo = {x, testutil::Noise<float>(6000, 3)};
  // The two swaps cancel, so the sound must equal that of the plain tree, but they force both
  // channels through the joint path.
  testutil::Owner joint("cc[s[swap;swap];s;s;d(1)]", Short(), 2);
  testutil::Owner plain("cc[s;s;s;d(1)]", Short(), 2);
  ASSERT_TRUE(joint.root->AllChannels);
  EXPECT_EQ(joint.RunAll(stereo, 333), plain.RunAll(stereo, 6000));
}

TEST(AlgorithmCircularAllpass, OneStageKeepsTheEnergyOfAnImpulse) {
  YAlgorithmSettings s = Short();
  // The tail has to die out within the run: 80000 samples are 10 s at 8 kHz, many times the decay
  // time of 1 s.
  s.Length = 1.0;
  testutil::Owner owner("ca[s;s]", s);
  const std::vector<float> y = owner.Run(testutil::Impulse(80000), 4096);
  double energy = 0;
  for (float v : y) energy += double{v} * v;
  // An allpass has a flat magnitude, so by Parseval's theorem its impulse response has the energy
  // of the impulse, 1.
  EXPECT_NEAR(energy, 1.0, 1e-4);
}

}  // namespace
