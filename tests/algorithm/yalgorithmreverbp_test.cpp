/*
 * Renders seeded noise through pairs of reverb definitions and compares the outputs exactly, so no
 * reference audio is stored. Both owners of a pair get equal settings and input, which leaves the
 * definition text as what is tested. The first test holds the forms that must not alter the sound;
 * the second covers a processor's effect on a line and the switch to joint processing.
 */
#include "algorithm/yalgorithmreverbp.h"

#include <gtest/gtest.h>

#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "noise.h"

namespace {

YAlgorithmSettings Room(bool damped) {
  YAlgorithmSettings s;
  s.SampleRate = 48000;
  s.Complexity = 3;
  s.Length = 0.8;
  s.Seed = 5;
  s.DampHigh = damped;
  s.DampHighFrequency = 5000;
  s.DampHighQ = 0.7;
  s.DampHighGain = -3;
  return s;
}

TEST(AlgorithmReverbP, WithoutLineProcessorsEqualsThePlainReverb) {
  const std::vector<std::vector<float>> x = {testutil::Noise<float>(20000, 1),
                                             testutil::Noise<float>(20000, 2)};
  const struct {
    const char* lined;
    const char* plain;
  } pairs[] = {{"rp", "r"}, {"rpd", "rd"}, {"rp[s;s]", "r"}};
  for (bool damped : {false, true}) {
    for (const auto& p : pairs) {
      testutil::Owner lined(p.lined, Room(damped), 2);
      testutil::Owner plain(p.plain, Room(damped), 2);
      EXPECT_EQ(lined.RunAll(x, 480), plain.RunAll(x, 480)) << p.lined << " " << damped;
    }
  }
}

TEST(AlgorithmReverbP, LineProcessorsRunOnTheirLinesAndJointModeMatches) {
  const std::vector<std::vector<float>> x = {testutil::Noise<float>(20000, 3),
                                             testutil::Noise<float>(20000, 4)};
  // Silencing line 0 changes the tail; the surplus processors beyond 4 x 3 lines are silent.
  testutil::Owner plain("rp", Room(true), 2);
  testutil::Owner cut("rp[lc(0)]", Room(true), 2);
  EXPECT_NE(cut.RunAll(x, 480), plain.RunAll(x, 480));
  testutil::Owner surplus("rp[12s;lc(0)]", Room(true), 2);
  testutil::Owner same("rp", Room(true), 2);
  EXPECT_EQ(surplus.RunAll(x, 480), same.RunAll(x, 480));
  // A processor that needs all channels switches to joint mode, with the same sound for
  // channel-independent processors, at any block size and in place.
  testutil::Owner separate("rp[f(3000;LowPass);s;d(3)]", Room(true), 2);
  // One block spans the whole input here, so this run is the reference for the split ones.
  const auto expected = separate.RunAll(x, 20000);
  for (int32_t block : {1, 333, 4096}) {
    // The two swaps cancel out, so the filter between them must sound as it does alone. A block of
    // 333 does not divide the input: 60 x 333 = 19980 leaves 20 samples over.
    testutil::Owner joint("rp[s[swap;f(3000;LowPass);swap];s;d(3)]", Room(true), 2);
    // Without this check the comparison could pass although joint mode was not entered.
    ASSERT_TRUE(joint.root->AllChannels);
    EXPECT_EQ(joint.RunAll(x, block, block == 333), expected) << block;
  }
}

}  // namespace
