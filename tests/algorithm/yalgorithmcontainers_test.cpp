/*
 * Checks the containers that route a signal through their children: weighted taps in a chain or in
 * parallel, combs and allpasses with children in the loop, feedback taps and the multiplier. Most
 * expected outputs are sums of delayed inputs or trains of echoes, worked out from the delays in
 * the text. Where a nested kind should equal a simpler tree, both run on the same input and must
 * agree exactly. Gains that depend on the decay are read from the processor and checked on their
 * own.
 */
#include "algorithm/yalgorithmcontainers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "noise.h"

namespace {

// At 1 kHz a millisecond is one sample, so the delays in the texts can be read as sample counts.
// Length 0.2 is 200 samples.
YAlgorithmSettings Rate1000() {
  YAlgorithmSettings s;
  s.SampleRate = 1000;
  s.Length = 0.2;
  return s;
}

// x delayed by d samples.
float Delayed(const std::vector<float>& x, size_t i, size_t d) { return i >= d ? x[i - d] : 0.0f; }

TEST(AlgorithmTapContainer, SumsItsTapsNormalisedByTheirPower) {
  // Delays of 1, 2 and 3 ms at 1 kHz: taps after 1, 3 and 6 samples in the chain, after 1, 2
  // and 3 samples in parallel.
  const struct {
    const char* text;
    // In a chain the delays add up, 1, 1 + 2 and 1 + 2 + 3; in parallel they stay as written.
    size_t d[3];
    // A weight of 0 removes the third term in the rows with two children.
    float w[3];
    // One over the root of the summed squared weights: 2, -1 and 0.5 give 1 / sqrt(5.25), about
    // 0.436.
    float norm;
    // A chain reports its whole delay, 6. The parallel kinds report neither sum nor maximum: 2 for
    // delays of 1, 2 and 3, and 3 for delays of 3 and 4.
    int32_t latency;
  } cases[] = {
      {"st[d(1);d(2);d(3)]", {1, 3, 6}, {1, 1, 1}, 0.57735026f, 6},
      {"p[d(1);d(2);d(3)]", {1, 2, 3}, {1, 1, 1}, 0.57735026f, 2},
      {"stw(2;-1;0,5)[d(1);d(2);d(3)]", {1, 3, 6}, {2, -1, 0.5f}, 0.43643578f, 6},
      {"pw(1;-1)[d(3);d(4)]", {3, 4, 0}, {1, -1, 0}, 0.70710677f, 3},
      {"pw(1;-1)[d(3);d(3)]", {3, 3, 0}, {1, -1, 0}, 0.70710677f, 3},
  };
  const std::vector<float> x = testutil::Noise<float>(200, 5);
  for (const auto& c : cases) {
    testutil::Owner owner(c.text, Rate1000());
    auto* taps = dynamic_cast<YAlgorithmTapContainer*>(owner.root.get());
    ASSERT_NE(taps, nullptr) << c.text;
    EXPECT_FLOAT_EQ(taps->taps.Norm[0], c.norm) << c.text;
    EXPECT_EQ(taps->GetLatency(0), c.latency) << c.text;
    for (int32_t block : {1, 7, 200}) {
      owner.root->Reset();
      owner.Configure(true);
      const std::vector<float> y = owner.Run(x, block, 0, block == 7);
      for (size_t i = 0; i < x.size(); ++i) {
        const float sum = c.w[0] * Delayed(x, i, c.d[0]) + c.w[1] * Delayed(x, i, c.d[1]) +
                          c.w[2] * Delayed(x, i, c.d[2]);
        ASSERT_NEAR(y[i], sum * c.norm, 1e-5) << c.text << " block " << block << " at " << i;
      }
    }
  }
}

TEST(AlgorithmTapContainer, EqualParallelDelaysGiveRootTwoAndMultipliedItemsBuild) {
  // p[d;d] with the two delays drawn equal (a single prime in the list).
  YAlgorithmSettings s = Rate1000();
  // Equal bounds leave the draw no choice, so both children get the same delay.
  s.DelayMin = s.DelayMax = 0.5;
  testutil::Owner owner("p[d;d]", s);
  const std::vector<float> y = owner.Run(testutil::Impulse(4000), 4000);
  const int32_t d = owner.root->GetLatency(0);
  // The delay must be real, or the peak checked next would sit at sample 0.
  ASSERT_GT(d, 0);
  // Both taps arrive together, each scaled by 1 / sqrt(2), and add up to sqrt(2): the norm assumes
  // taps that do not coincide.
  EXPECT_NEAR(y[d], std::sqrt(2.0f), 1e-6);
  // A multiplied item copies its sub-list into every copy; a parallel of combs is stable.
  // (At 48 kHz the drawn delays differ, so that no two combs cancel.)
  for (const char* text : {"p[c;c]", "2p[c]", "3p[2c;d]"}) {
    testutil::Owner made(text, YAlgorithmSettings{});
    const std::vector<float> out = made.Run(testutil::Noise<float>(3000, 2), 256);
    double energy = 0;
    for (float v : out) energy += double{v} * v;
    // The drawn values are not predicted here; the output only has to be finite and not silent.
    EXPECT_TRUE(std::isfinite(energy) && energy > 0) << text;
  }
}

TEST(AlgorithmTapContainer, FlagTakesInputGainsOnlyInTheWeightedKinds) {
  YAlgorithmSettings s = Rate1000();
  for (const char* text : {"pw(c)[d(1);d(2)]", "p(c)[d(1);d(2)]"}) {
    testutil::Owner owner(text, s);
    const bool weighted = text[1] == 'w';
    EXPECT_EQ(owner.states[0].counts[0], 2) << text;
    // Both kinds are allotted two input gains, one per child, but only pw advances through them; p
    // leaves them untouched.
    EXPECT_EQ(owner.states[0].nextInputGain, weighted ? 2 : 0) << text;
  }
  // Random weights s^0.3: given for the first child, drawn for the others.
  testutil::Owner owner("pw(2)[d(1);d(2);d(3)]", s);
  auto* taps = dynamic_cast<YAlgorithmTapContainer*>(owner.root.get());
  // The single value in the text weights the first child; the other two weights are drawn, with
  // magnitudes from 0 to 1.
  EXPECT_EQ(taps->taps.Weight(0, 0), 2.0f);
  for (int32_t i = 1; i < 3; ++i) {
    EXPECT_GE(std::fabs(taps->taps.Weight(0, i)), 0.0f);
    EXPECT_LE(std::fabs(taps->taps.Weight(0, i)), 1.0f);
  }
}

// Exact equality also covers "cn" and "an", which have no parameter text: the nested kinds must
// draw the same values in the same order as the plain ones.
TEST(AlgorithmNestedComb, WithoutChildrenEqualsThePlainKind) {
  const struct {
    const char* nested;
    const char* plain;
  } pairs[] = {{"cn(0.9;7)", "c(0.9;7)"},   {"cni(0.9;7)", "c(0.9;7)"}, {"cnb(0.9;7)", "cb(0.9;7)"},
               {"xn(-0.8;7)", "x(-0.8;7)"}, {"xnb(0.8;7)", "xb(0.8;7)"}, {"xni(0.8;7)", "x(0.8;7)"},
               {"an(0.6;7)", "a(0.6;7)"},   {"cn", "c"},                {"an", "a"}};
  const std::vector<float> x = testutil::Noise<float>(400, 9);
  for (const auto& p : pairs) {
    testutil::Owner nested(p.nested, Rate1000());
    testutil::Owner plain(p.plain, Rate1000());
    EXPECT_EQ(nested.root->GetLatency(0), plain.root->GetLatency(0)) << p.nested;
    const std::vector<float> expected = plain.Run(x, 400);
    for (int32_t block : {1, 5, 400}) {
      nested.root->Reset();
      nested.Configure(true);
      EXPECT_EQ(nested.Run(x, block, 0, block == 5), expected) << p.nested << " block " << block;
    }
  }
}

// The tap place differs by kind: cn reads after the ring (7), cnb before it (0), cni after the
// first child. With d(3) that is sample 10; with d(1) and d(2) it is 7 + 1 = 8, though the loop
// stays 10 long.
TEST(AlgorithmNestedComb, ChildrenSitInTheLoopByKind) {
  // Ring of 7 samples with a child delay of 3: the loop is 10 samples long.
  YAlgorithmSettings s = Rate1000();
  const std::vector<float> x = testutil::Impulse(64);
  const struct {
    const char* text;
    // v[n] = x[n] + g C(v[n - L]); output after first tap and after the loop.
    int32_t first;
    // Samples between echoes: the ring plus all children.
    int32_t loop;
  } cases[] = {{"cn(0.5;7)[d(3)]", 7, 10}, {"cnb(0.5;7)[d(3)]", 0, 10},
               {"cni(0.5;7)[d(3)]", 10, 10}, {"cni(0.5;7)[d(1);d(2)]", 8, 10}};
  for (const auto& c : cases) {
    testutil::Owner owner(c.text, s);
    auto* comb = dynamic_cast<YAlgorithmNestedComb*>(owner.root.get());
    ASSERT_NE(comb, nullptr);
    // The latency is the full loop, even for cnb, whose first output comes at sample 0.
    EXPECT_EQ(comb->GetLatency(0), 10) << c.text;
    const float g = comb->Feedback[0];
    const float o = comb->OutputGain[0];
    // The decay counts the whole loop and not just the ring: 0.5 * 0.001^(10 / 200), about 0.354.
    EXPECT_NEAR(std::fabs(g), 0.5 * std::pow(0.001, comb->GetLatency(0) / 200.0), 1e-6) << c.text;
    const std::vector<float> y = owner.Run(x, 3);
    for (int32_t i = 0; i < 40; ++i) {
      float expected = 0.0f;
      if (i >= c.first && (i - c.first) % c.loop == 0) {
        // For cn at i = 17 the exponent is (17 - 7) / 10 = 1, one round of feedback.
        expected = o * std::pow(g, static_cast<float>((i - c.first) / c.loop));
      }
      ASSERT_NEAR(y[i], expected, 1e-6) << c.text << " at " << i;
    }
  }
}

TEST(AlgorithmNestedComb, JointPathEqualsTheChannelPathAndKeepsChunksShort) {
  YAlgorithmSettings s = Rate1000();
  const std::vector<std::vector<float>> x = {testutil::Noise<float>(3000, 1),
                                             testutil::Noise<float>(3000, 2)};
  // "swap" makes the children see both channels at once; swapped twice it changes nothing.
  testutil::Owner joint("cn(0.7;5)[swap;d(2);swap]", s, 2);
  testutil::Owner plain("cn(0.7;5)[d(2)]", s, 2);
  ASSERT_TRUE(joint.root->AllChannels);
  const auto expected = plain.RunAll(x, 3000);
  // The ring holds only 5 samples, so a block of 7 or 3000 has to be cut into shorter chunks;
  // otherwise the children would need feedback not yet computed.
  for (int32_t block : {1, 7, 3000}) {
    joint.root->Reset();
    joint.Configure(true);
    EXPECT_EQ(joint.RunAll(x, block, block == 7), expected) << block;
  }
}

TEST(AlgorithmFeedbackTaps, TapsAllButTheLastChild) {
  YAlgorithmSettings s = Rate1000();
  testutil::Owner silent("stfb(0.5;30)", s);
  // Without children there is nothing to tap, so the output is silence and not the input.
  EXPECT_EQ(silent.Run({1, 2, 3}, 3), (std::vector<float>{0, 0, 0}));

  testutil::Owner owner("stfb(0.5;5;1;2)[d(1);d(2)]", s);
  auto* fb = dynamic_cast<YAlgorithmFeedbackTaps*>(owner.root.get());
  ASSERT_NE(fb, nullptr);
  EXPECT_FLOAT_EQ(fb->Gain, 0.5f);
  EXPECT_EQ(fb->RingLength(0), 5);
  // Ring and children together: 5 + 1 + 2. The second child is not tapped but still lengthens the
  // loop.
  EXPECT_EQ(fb->GetLatency(0), 8);
  // Weights 0.5 and 5 from the list's head; only the first child is tapped.
  ASSERT_EQ(fb->taps.Weights.count, 4);
  EXPECT_FLOAT_EQ(fb->taps.Weight(0, 0), 0.5f);
  // Level of the first echo: the norm, the output gain and the first weight multiplied together.
  const float gain = fb->taps.Norm[0] * fb->OutputGain[0] * 0.5f;
  const float g = fb->Feedback[0];
  const std::vector<float> y = owner.Run(testutil::Impulse(40), 4);
  // The impulse reaches the tap after the ring (5) and the first child (1), every 8 samples.
  for (int32_t i = 0; i < 40; ++i) {
    // The first echo is at sample 6, the next at 14 with one factor of g. An output from the
    // second child would show at sample 8 and break the zeros expected there.
    const float expected = i >= 6 && (i - 6) % 8 == 0 ? gain * std::pow(g, (i - 6) / 8.0f) : 0.0f;
    ASSERT_NEAR(y[i], expected, 1e-6) << i;
  }
}

// The first value blends the chain with a constant 1: at 0.5 and without children an input of -2
// is multiplied by 0.5 * -2 + 0.5 = -0.5 and gives 1.
TEST(AlgorithmMul, MultipliesTheInputByTheChain) {
  YAlgorithmSettings s = Rate1000();
  testutil::Owner owner("mul(0,5)", s);
  const std::vector<float> x = {1, -2, 0.5f, 3};
  // In place, the chain's result must not overwrite the input before the multiplication has read
  // it.
  std::vector<float> y = owner.Run(x, 3, 0, true);
  for (size_t i = 0; i < x.size(); ++i) EXPECT_FLOAT_EQ(y[i], x[i] * (0.5f * x[i] + 0.5f));
  testutil::Owner ring("mul(1)[d(1)]", s);
  y = ring.Run(x, 2);
  // With the value 1 only the chain remains, so each sample is multiplied by the one before it: 0,
  // -2, -1, 1.5. Blocks of 2 make the delayed sample cross a block border.
  for (size_t i = 0; i < x.size(); ++i) EXPECT_FLOAT_EQ(y[i], x[i] * Delayed(x, i, 1));
}

}  // namespace
