/*
 * Tests the building blocks that hold other processors: the serial chain, the random bypass and
 * the storage per channel. Delays inside the chains make order, latency and leftover state visible
 * as shifted samples.
 */
#include "algorithm/yalgorithmprocessor.h"

#include <gtest/gtest.h>

#include <vector>

#include "algorithm/algorithm_test_util.h"

namespace {

TEST(AlgorithmSerial, EmptyChainPassesItsInput) {
  // Parse hands over ownership of the tree. The chain runs here without any update, so an empty
  // one must not depend on it.
  std::unique_ptr<YAlgorithmProcessor> root(YAlgorithm::Parse("s", 1));
  std::vector<float> in = {1, -2, 3}, out(3, 0.0f);
  root->ProcessChannel(0, in.data(), out.data(), 3);
  EXPECT_EQ(out, in);
  root->ProcessChannel(0, in.data(), in.data(), 3);
  EXPECT_EQ(in, (std::vector<float>{1, -2, 3}));
  EXPECT_EQ(root->GetLatency(0), 0);
}

TEST(AlgorithmSerial, ChainsItsChildrenInOrder) {
  YAlgorithmSettings s;
  // This rate makes d(5) exactly 5 samples long. The impulse comes out at 5 + 3 = 8, in the second
  // block of 7, so the delays must also carry over from block to block.
  s.SampleRate = 1000;
  // A delay of 5 samples, then a level of -6.0206 dB (one half), then 3 samples more.
  testutil::Owner owner("s[d(5);l(-6.0205999);d(3)]", s);
  EXPECT_EQ(owner.root->GetLatency(0), 8);
  const std::vector<float> out = owner.Run(testutil::Impulse(20), 7);
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], i == 8 ? 0.5f : 0.0f, 1e-6) << i;
}

TEST(AlgorithmBypass, ChoosesAtEveryChannelZeroUpdate) {
  const struct {
    const char* text;
    float probability;
  } cases[] = {{"b(1)[d(1)]", 1.0f}, {"b(7)[d(1)]", 1.0f}, {"b(0)[d(1)]", 0.0f},
               {"b(-3)[d(1)]", 0.0f}, {"b(nan)[d(1)]", 0.0f}, {"b(0,25)[d(1)]", 0.25f}};
  YAlgorithmSettings s;
  s.SampleRate = 1000;
  for (const auto& c : cases) {
    testutil::Owner owner(c.text, s);
    auto* bypass = dynamic_cast<YAlgorithmBypass*>(owner.root.get());
    ASSERT_NE(bypass, nullptr);
    EXPECT_FLOAT_EQ(bypass->Probability, c.probability) << c.text;
    // At 0.25 either choice is right; the last check then follows the one that was drawn.
    if (c.probability == 1.0f || c.probability == 0.0f) {
      EXPECT_EQ(bypass->Bypassed, c.probability == 1.0f) << c.text;
    }
    // Bypassed, the block passes unchanged; otherwise it is delayed.
    const std::vector<float> out = owner.Run({1, 2, 3}, 3);
    EXPECT_EQ(out[0], bypass->Bypassed ? 1.0f : 0.0f) << c.text;
  }
}

TEST(AlgorithmBypass, ChainStartsFromSilenceAfterABypass) {
  YAlgorithmSettings s;
  s.SampleRate = 1000;
  testutil::Owner owner("b(0)[d(4)]", s);
  auto* bypass = dynamic_cast<YAlgorithmBypass*>(owner.root.get());
  owner.Run({1, 1, 1, 1}, 4);  // the delay now holds four ones
  // A probability of 1 or 0 makes the choice certain, and Configure is what draws it. If the
  // bypass left the delay as it was, the last run would return the four old ones.
  bypass->Probability = 1.0f;
  owner.Configure(true);
  ASSERT_TRUE(bypass->Bypassed);
  bypass->Probability = 0.0f;
  owner.Configure(true);
  ASSERT_FALSE(bypass->Bypassed);
  EXPECT_EQ(owner.Run({0, 0, 0, 0}, 4), (std::vector<float>{0, 0, 0, 0}));
}

TEST(AlgorithmChannelStorage, GrowsToThePowerOfTwoAboveTheChannel) {
  const struct {
    int32_t channel, capacity;
  } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 4}, {4, 8}, {5, 8}, {8, 16}};
  for (const auto& c : cases) {
    YChannelArray<float> values;
    values.Ensure(c.channel);
    EXPECT_EQ(values.GetCapacity(), c.capacity) << c.channel;
    EXPECT_EQ(values.GetCount(), c.channel + 1) << c.channel;
  }
}

}  // namespace
