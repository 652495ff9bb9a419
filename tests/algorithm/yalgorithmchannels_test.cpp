/*
 * Compares processors that combine channels or modulate a single one with formulas evaluated on
 * the same input. The mixers and the stereo autopan run through Owner::RunAll, which hands all
 * channels to the root together; tremolo, one-channel autopan and the dry saturation run through
 * Owner::Run. The saturation test also calls the channel states and Update by hand, to reach an
 * order of calls that Owner does not produce.
 */
#include "algorithm/yalgorithmchannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "noise.h"

namespace {

using Channels = std::vector<std::vector<float>>;

// Each channel has its own seed, because equal channels would hide a swap or a wrong source.
Channels NoiseChannels(int32_t channels, size_t n) {
  Channels x;
  for (int32_t c = 0; c < channels; ++c) x.push_back(testutil::Noise<float>(n, 11 + c));
  return x;
}

// The pair mixers act on channels 0 and 1: swap with three channels leaves channel 2 alone, and
// with one channel it passes the input. lrtoms followed by mstolr must restore the input, as half
// sum plus half difference is the left signal. widening(-1) puts the sum, scaled by 0.5 /
// sqrt(0.5) = 0.7071, on both channels.
TEST(AlgorithmChannels, MixersMatchTheirClosedForms) {
  YAlgorithmSettings s;
  const size_t n = 100;
  const struct {
    const char* text;
    int32_t channels;
    // Output channel c at sample i from the inputs.
    float (*expected)(const Channels& x, int32_t c, size_t i);
  } cases[] = {
      {"swap", 3, [](const Channels& x, int32_t c, size_t i) { return x[c == 2 ? 2 : 1 - c][i]; }},
      {"swap", 1, [](const Channels& x, int32_t, size_t i) { return x[0][i]; }},
      {"mono", 4,
       [](const Channels& x, int32_t, size_t i) {
         return (x[0][i] + x[1][i] + x[2][i] + x[3][i]) * 0.25f;
       }},
      {"lrtoms", 3,
       [](const Channels& x, int32_t c, size_t i) {
         return c == 2 ? x[2][i] : c == 0 ? (x[0][i] + x[1][i]) * 0.5f : (x[0][i] - x[1][i]) * 0.5f;
       }},
      {"s[lrtoms;mstolr]", 2, [](const Channels& x, int32_t c, size_t i) { return x[c][i]; }},
      {"widening(0)", 2, [](const Channels& x, int32_t c, size_t i) { return x[c][i]; }},
      {"widening(-1)", 2,
       [](const Channels& x, int32_t, size_t i) { return 0.5f / std::sqrt(0.5f) * (x[0][i] + x[1][i]); }},
  };
  for (const auto& k : cases) {
    testutil::Owner owner(k.text, s, k.channels);
    // Joint processing is asked for only when there is a pair to mix; with one channel the flag
    // stays off.
    EXPECT_EQ(owner.root->AllChannels, k.channels >= 2) << k.text;
    const Channels x = NoiseChannels(k.channels, n);
    for (bool inPlace : {false, true}) {
      // Blocks of 7 leave a last block of 2 out of 100 samples. In place, a mixer that wrote one
      // channel before reading both would mix its own output.
      const Channels y = owner.RunAll(x, 7, inPlace);
      for (int32_t c = 0; c < k.channels; ++c) {
        for (size_t i = 0; i < n; ++i) {
          ASSERT_NEAR(y[c][i], k.expected(x, c, i), 2e-6) << k.text << " channel " << c << " at " << i;
        }
      }
    }
  }
}

TEST(AlgorithmTremolo, GainFollowsTheSineBetweenOneMinusDepthAndOne) {
  YAlgorithmSettings s;
  s.SampleRate = 48000;
  testutil::Owner owner("tremolo(1;5)", s);
  const std::vector<float> ones(48000, 1.0f);
  const std::vector<float> y = owner.Run(ones, 480);
  // At 5 Hz a period is 9600 samples. The step of 97 shares no factor with it, so the checked
  // points fall on different phases of the sine.
  for (size_t i = 0; i < y.size(); i += 97) {
    // Depth 1 lets the gain run over the whole range from 0 to 1: 0.5 at i = 0, 1 at i = 2400, 0
    // at i = 7200.
    const double expected = (std::sin(2 * M_PI * 5 * i / 48000.0) + 1) * 0.5;
    ASSERT_NEAR(y[i], expected, 1e-4) << i;
  }
  testutil::Owner flat("tremolo(0;3)", s);
  // Depth 0 must leave a gain of exactly 1, so the comparison has no tolerance.
  EXPECT_EQ(flat.Run(ones, 100), ones);
}

// At 1000 Hz and a rate of 1 Hz the 1000 samples span one whole period, with the positive peak at
// sample 250.
TEST(AlgorithmAutopan, MovesLeftIntoRightKeepingTheSum) {
  YAlgorithmSettings s;
  s.SampleRate = 1000;
  testutil::Owner owner("autopan(1;1)", s, 2);
  const Channels x = NoiseChannels(2, 1000);
  const Channels y = owner.RunAll(x, 64);
  for (size_t i = 0; i < 1000; ++i) ASSERT_NEAR(y[0][i] + y[1][i], x[0][i] + x[1][i], 1e-5) << i;
  // At the positive peak (a quarter period) the left signal has moved right entirely.
  EXPECT_NEAR(y[0][250], 0.0f, 1e-5);
  EXPECT_NEAR(y[1][250], x[0][250] + x[1][250], 1e-5);
  // A single channel has no partner to move into, so the input must come back unchanged.
  testutil::Owner mono("autopan(1;1)", s, 1);
  EXPECT_FALSE(mono.root->AllChannels);
  EXPECT_EQ(mono.Run(x[0], 100), x[0]);
}

TEST(AlgorithmSaturation, MixAndShapeFromTheTextAndStatesPerChannel) {
  const struct {
    const char* text;
    float mix;
    int32_t shape;
  } cases[] = {{"sat(0,5;12)", 0.5f, 8}, {"sat(0,5;-3)", 0.5f, 0}, {"sat(0;4)", 0.0f, 4}};
  YAlgorithmSettings s;
  for (const auto& c : cases) {
    testutil::Owner owner(c.text, s, 2);
    auto* sat = dynamic_cast<YAlgorithmSaturation*>(owner.root.get());
    ASSERT_NE(sat, nullptr);
    // "0,5" reads as 0.5. The shape is held between 0 and 8: 12 gives 8, -3 gives 0, and 4 stays.
    EXPECT_EQ(sat->Shaper.mix, c.mix) << c.text;
    EXPECT_EQ(sat->ShapeIndex, c.shape) << c.text;
    EXPECT_EQ(sat->ShaperStates.GetCount(), 2) << c.text;
  }
  testutil::Owner dry("sat(0)", s);
  const std::vector<float> x = testutil::Noise<float>(50, 1);
  const std::vector<float> y = dry.Run(x, 50);
  for (size_t i = 0; i < x.size(); ++i) EXPECT_FLOAT_EQ(y[i], x[i] * YAlgorithmSaturation::kOutputGain);
  // A channel whose state learnt of a larger channel count than channel 0's last update
  // still finds its state.
  YAlgorithmSaturation grown;
  YAlgorithmSettings one = s;
  YAlgorithmChannelState first, third;
  first.Update(&grown, one, 0, nullptr);
  grown.Update(0, first);
  // The count rises after channel 0 was updated, and channel 0 is not updated again, so the
  // processor can learn of three channels only through the Update of channel 2. The states must
  // grow there.
  one.ChannelCount = 3;
  third.Update(&grown, one, 2048, &first);
  grown.Update(2, third);
  ASSERT_GE(grown.ShaperStates.GetCount(), 3);
  std::vector<float> block(8, 0.5f);
  // Nothing is asserted on the output; the call has to find a state at index 2, which the
  // assertion before it guarantees.
  grown.ProcessChannel(2, block.data(), block.data(), 8);
}

}  // namespace
