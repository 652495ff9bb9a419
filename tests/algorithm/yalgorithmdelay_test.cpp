/*
 * Builds delay and level processors from short texts such as "d(30)" and "l(out)" and compares
 * their latency, gains and output with worked numbers. The processor tests read per-channel
 * results from the owner's states, where delays and gains drawn from lists also appear. The ring
 * test drives YDelayRing directly, and each of its resizes works on the signal the earlier calls
 * left behind.
 */
#include "algorithm/yalgorithmdelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "algorithm/algorithm_test_util.h"

namespace {

TEST(AlgorithmDelay, LengthFromTimeOrFromTheList) {
  const struct {
    const char* text;
    double rate;
    // When set, the length is worked out at 48 kHz whatever the rate: 30 ms gives 1440 samples at
    // 96000.
    bool fixed48k;
    int32_t length;
    // Stays 0 when the text gives a usable time, as no delay is then taken from the list.
    int32_t countedDelays;
  } cases[] = {
      {"d(30)", 44100, false, 1323, 0},  {"d(30)", 96000, true, 1440, 0},
      {"d(70000)", 1000, false, 60000, 0}, {"d(30;99)", 1000, false, 30, 0},
  };
  for (const auto& c : cases) {
    YAlgorithmSettings s;
    s.SampleRate = c.rate;
    s.Fixed48k = c.fixed48k;
    testutil::Owner owner(c.text, s);
    EXPECT_EQ(owner.root->GetLatency(0), c.length) << c.text;
    EXPECT_EQ(owner.states[0].counts[2], c.countedDelays) << c.text;
  }
  // Without a usable time the length is the list's next delay.
  for (const char* text : {"d", "d(0)", "d(-5)", "d(x)"}) {
    YAlgorithmSettings s;
    testutil::Owner owner(text, s);
    EXPECT_EQ(owner.states[0].counts[2], 1) << text;
    EXPECT_EQ(owner.root->GetLatency(0), owner.states[0].DelayLengths[0]) << text;
  }
}

TEST(AlgorithmDelay, DelaysTheBlockAndStartsSilentAfterReset) {
  YAlgorithmSettings s;
  s.SampleRate = 1000;
  testutil::Owner owner("d(3)", s);
  EXPECT_EQ(owner.Run({1, 2, 3, 4, 5}, 2), (std::vector<float>{0, 0, 0, 1, 2}));
  owner.root->Reset();
  owner.Configure(true);
  // The first run left 3, 4, 5 in the delay; they would come out here if the reset kept them.
  EXPECT_EQ(owner.Run({7, 8, 9, 10}, 4, 0, true), (std::vector<float>{0, 0, 0, 7}));
}

TEST(AlgorithmLevel, GainsFromTextOrLists) {
  const struct {
    const char* text;
    int32_t source;
    float gain;  // when fixed
  } cases[] = {{"l(in)", 1, 0}, {"l(IN)", 1, 0}, {"l(In)", 1, 0}, {"l(out)", 2, 0},
               {"l(input)", 0, 1.0f}, {"l(-200)", 0, 1e-5f}, {"l(6,0206)", 0, 2.0f},
               {"l(nan)", 0, 1.0f},  {"lc(2)", 0, 1.0f},    {"lc(-0.5)", 0, -0.5f}};
  for (const auto& c : cases) {
    std::unique_ptr<YAlgorithmProcessor> p(YAlgorithm::Parse(YString::ConstructFromAscii(c.text), 1));
    auto* level = dynamic_cast<YAlgorithmLevel*>(p.get());
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Source, c.source) << c.text;
    if (c.source == 0) {
      // The tolerance scales with the gain, so the -200 case, held at 1e-5 (-100 dB), is still
      // checked closely.
      EXPECT_NEAR(level->Gain, c.gain, 1e-5 * std::fabs(c.gain)) << c.text;
    }
  }
  // One gain for all channels: the channel updated last decides.
  YAlgorithmSettings s;
  s.OutputGainWidth = 1;
  testutil::Owner owner("l(out)", s, 2);
  const float last = owner.states[1].OutputGains[0];
  // The two gains must differ, or the checks below could not tell which channel decided.
  ASSERT_NE(last, owner.states[0].OutputGains[0]);
  EXPECT_EQ(owner.Run({1.0f}, 1, 0)[0], last);
  EXPECT_EQ(owner.Run({1.0f}, 1, 1)[0], last);
}

TEST(DelayRing, StretchesItsSignalToANewLength) {
  YDelayRing ring;
  EXPECT_TRUE(ring.SetLength(0));
  EXPECT_EQ(ring.Length, 1);
  EXPECT_FALSE(ring.SetLength(1));
  ring.SetLength(4);
  const float values[4] = {1, 2, 3, 4};
  ring.WriteBlock(values, 4);
  EXPECT_FALSE(ring.SetLength(4));
  EXPECT_TRUE(ring.SetLength(7));
  float read[7];
  ring.ReadBlock(read, 7);
  // Both end values stay in place, so the step is (4 - 1) / (7 - 1) = 0.5 old samples.
  EXPECT_EQ(std::vector<float>(read, read + 7), (std::vector<float>{1, 1.5, 2, 2.5, 3, 3.5, 4}));
  // With the write position inside the ring, the oldest value still comes first.
  ring.SetLength(4);
  const float more[2] = {5, 6};
  ring.ReadBlock(read, 2);
  // Overwrites the oldest two values, 1 and 2, leaving 3, 4, 5, 6 in time order; five points over
  // them step by 0.75.
  ring.WriteBlock(more, 2);
  ring.SetLength(5);
  ring.ReadBlock(read, 5);
  EXPECT_EQ(std::vector<float>(read, read + 5), (std::vector<float>{3, 3.75, 4.5, 5.25, 6}));
}

}  // namespace
