/*
 * Tests the four-line delay networks alone and the reverb that combines several of them as units.
 * A network is either driven directly, with a hand-filled channel state given to Update, or built
 * by an Owner from text and settings. Most reverb tests compare two runs that must agree exactly,
 * which holds only because the fixed seed gives both the same delays and gains. The decay time is
 * measured by a reference script on the impulse response.
 */
#include "algorithm/yalgorithmreverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "reference_script.h"

namespace {

// A channel state with given lists, for driving a network directly.
void FillState(YAlgorithmChannelState& state, const std::vector<int32_t>& delays,
               const std::vector<float>& inputs, const std::vector<float>& outputs,
               double decayPerSample) {
  // The values are appended, so the state passed in must still have empty lists.
  for (int32_t d : delays) state.DelayLengths.Add(d);
  for (float g : inputs) state.InputGains.Add(g);
  for (float g : outputs) state.OutputGains.Add(g);
  state.DecayPerSample = decayPerSample;
}

TEST(AlgorithmFDN4, LinesLatencyAndOrthogonalMatrices) {
  YAlgorithmFDN4 sparse;
  YAlgorithmFDN4D dense;
  YAlgorithmXFDN4 sparsePeak;
  YAlgorithmXFDN4D densePeak;
  // The base pointer lets one loop cover all four variants, whose matrices differ but must keep
  // the same rules.
  for (YAlgorithmFDN4* fdn : std::vector<YAlgorithmFDN4*>{&sparse, &dense, &sparsePeak, &densePeak}) {
    YAlgorithmChannelState state;
    // A decay of 0 per sample makes every line gain 1, which leaves the bare matrix to be
    // measured.
    FillState(state, {1000, 1200, 1500, 2000}, {0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, 0.0);
    fdn->Update(0, state);
    EXPECT_EQ(fdn->BlockLimit[0], 1000);
    // The mean of the four delays: 5700 / 4 = 1425. The block limit above is the shortest of them.
    EXPECT_EQ(fdn->GetLatency(0), 1425);
    // Columns of the mix (every line gain 1): orthonormal.
    float columns[4][4][1];
    for (int32_t j = 0; j < 4; ++j) {
      float zero[1] = {0};
      for (int32_t k = 0; k < 4; ++k) columns[j][k][0] = k == j ? 1.0f : 0.0f;
      // The matrix works in place on one sample per line. With a zero input and a 1 in line j
      // alone, the four values become column j of the mix.
      fdn->ApplyMatrix(0, zero, columns[j][0], columns[j][1], columns[j][2], columns[j][3], 1);
    }
    for (int32_t a = 0; a < 4; ++a) {
      for (int32_t b = 0; b < 4; ++b) {
        double dot = 0;
        for (int32_t k = 0; k < 4; ++k) dot += columns[a][k][0] * columns[b][k][0];
        EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-6) << a << " " << b;
      }
    }
    // Zero input gains stay unnormalised; the output gains (g = 1) are 0.
    for (int32_t k = 0; k < 4; ++k) {
      // Scaling these gains to unit power would divide by a norm of zero, so they have to stay 0
      // and not turn into NaN.
      EXPECT_EQ(fdn->InputGains[0].v[k], 0.0f);
      EXPECT_EQ(fdn->OutputGains[0].v[k], 0.0f);
    }
  }
}

TEST(AlgorithmFDN4, SameOutputForAnyBlockSizeAndInPlace) {
  for (const char* kind : {"fdn4", "fdn4d", "xfdn4", "xfdn4d"}) {
    YAlgorithmSettings s;
    s.SampleRate = 48000;
    s.Length = 0.5;
    s.DelayMin = 0.5;
    s.DelayMax = 1.0;
    testutil::Owner owner(kind, s);
    const std::vector<float> x = testutil::Impulse(6000);
    const std::vector<float> whole = owner.Run(x, 4096);
    for (int32_t block : {1, 7, 1024}) {
      // Clears the lines and sets the same values up again; otherwise the tail of the previous run
      // would be added to this one.
      owner.root->Reset();
      owner.Configure(true);
      EXPECT_EQ(owner.Run(x, block, 0, block == 7), whole) << kind << " " << block;
    }
  }
}

// T60 of an impulse response by Schroeder's backward integration, fitted from -5 to -35 dB.
double MeasureT60(const std::vector<float>& h, double rate) {
  const testutil::TempFile file;
  // A failed write gives 0, as does script output that is no number, and no caller's tolerance
  // accepts a decay time of 0.
  if (!file.Write(h)) return 0;
  const std::string out =
      testutil::RunReference("schroeder_t60.py", {file.path, testutil::Number(rate)});
  return std::atof(out.c_str());
}

YAlgorithmSettings ReverbSettings(int32_t complexity, double length) {
  YAlgorithmSettings s;
  s.SampleRate = 48000;
  s.Complexity = complexity;
  s.Length = length;
  s.Size = 0.475;
  // Owners built from the same settings draw the same delays and gains only because the seed is
  // fixed.
  s.Seed = 3;
  s.DelayMin = 0.1;
  s.DelayMax = 0.9;
  s.InputGainShape = -4;
  s.OutputGainShape = -4;
  return s;
}

TEST(AlgorithmReverb, DecaysSixtyDecibelsInItsLength) {
  const struct {
    const char* kind;
    int32_t complexity;
    double length;
  } cases[] = {{"r", 1, 1.0}, {"r", 4, 1.5}, {"r", 16, 0.8}, {"rd", 4, 1.0}};
  for (const auto& c : cases) {
    testutil::Owner owner(c.kind, ReverbSettings(c.complexity, c.length));
    // The response lasts two and a half times the Length, a fall of about 150 dB, so the range
    // fitted down to -35 dB lies well inside it.
    const std::vector<float> h = owner.Run(testutil::Impulse(static_cast<size_t>(48000 * 2.5 * c.length)), 480);
    const double t60 = MeasureT60(h, 48000);
    std::printf("%s complexity %d: T60 %.4f s for a Length of %.2f s\n", c.kind, c.complexity,
                t60, c.length);
    EXPECT_NEAR(t60, c.length, 0.15 * c.length) << c.kind << " " << c.complexity;
  }
}

TEST(AlgorithmReverb, SameOutputForAnyBlockSizeAndInPlace) {
  YAlgorithmSettings s = ReverbSettings(8, 0.6);
  s.DelayWidth = 0.5;
  s.DampHigh = true;
  s.DampHighFrequency = 6000;
  s.DampHighQ = 0.7;
  s.DampHighGain = -3;
  s.DampLow = true;
  s.DampLowFrequency = 200;
  s.DampLowQ = 0.7;
  s.DampLowGain = -1;
  std::vector<float> x(30000, 0.0f);
  // A sweep whose phase grows with the square of the index excites a wide band. The 28000 zeros
  // after it bring the decaying tail into the comparison too.
  for (size_t i = 0; i < 2000; ++i) x[i] = std::sin(0.01f * i * i) * 0.5f;
  testutil::Owner owner("r", s, 2);
  std::vector<float> whole[2];
  // The channels run one after the other over the whole signal, so neither may depend on the other
  // having processed the same block.
  for (int32_t c = 0; c < 2; ++c) whole[c] = owner.Run(x, 4096, c);
  for (int32_t block : {1, 7, 480}) {
    for (bool inPlace : {false, true}) {
      owner.root->Reset();
      owner.Configure(true);
      for (int32_t c = 0; c < 2; ++c) {
        EXPECT_EQ(owner.Run(x, block, c, inPlace), whole[c])
            << "block " << block << " in place " << inPlace << " channel " << c;
      }
    }
  }
  // With a delay width the channels have delays of their own.
  EXPECT_NE(whole[0], whole[1]);
}

TEST(AlgorithmReverb, UpdatesFlushPendingBlocksOfEveryChannel) {
  const YAlgorithmSettings s = ReverbSettings(2, 0.5);
  std::vector<float> x(8000, 0.0f);
  x[0] = 1;
  x[10] = -0.5f;
  testutil::Owner plain("r", s, 2);
  testutil::Owner updated("r", s, 2);
  std::vector<float> a[2], b[2];
  // 37 samples do not fill a segment block, so samples are still waiting inside the reverb when
  // the updates arrive.
  const std::vector<float> head(x.begin(), x.begin() + 37);
  const std::vector<float> tail(x.begin() + 37, x.end());
  for (int32_t c = 0; c < 2; ++c) {
    a[c] = plain.Run(head, 37, c);
    b[c] = updated.Run(head, 37, c);
  }
  // Both channels hold half-filled segment blocks. An Update of channel 1 alone (as for a
  // channel whose state changed while channel 0's did not) and a full update with the same
  // settings must lose nothing of them.
  updated.states[1].Update(updated.root.get(), s, 1024, &updated.states[0]);
  updated.root->Update(1, updated.states[1]);
  for (int32_t c = 0; c < 2; ++c) {
    std::vector<float> more = plain.Run(tail, 100, c);
    a[c].insert(a[c].end(), more.begin(), more.end());
  }
  // No Reset comes before this Configure, unlike in the block size tests: the pending samples have
  // to survive it.
  updated.Configure(true);
  for (int32_t c = 0; c < 2; ++c) {
    std::vector<float> more = updated.Run(tail, 100, c);
    b[c].insert(b[c].end(), more.begin(), more.end());
    EXPECT_EQ(a[c], b[c]) << c;
  }
}

TEST(AlgorithmReverb, UnitsLatencyAndCounts) {
  YAlgorithmSettings s = ReverbSettings(8, 1.0);
  testutil::Owner owner("r", s);
  auto* reverb = dynamic_cast<YAlgorithmReverb*>(owner.root.get());
  ASSERT_EQ(reverb->GetUnitCount(), 8);
  // Eight units of four lines each make 32 delays, input gains and output gains.
  EXPECT_EQ(owner.states[0].counts[0], 32);
  EXPECT_EQ(owner.states[0].counts[1], 32);
  EXPECT_EQ(owner.states[0].counts[2], 32);
  int64_t sum = 0;
  int32_t shortest = 1 << 30;
  for (int32_t i = 0; i < 8; ++i) sum += reverb->GetUnit(i)->GetLatency(0);
  for (int32_t length : owner.states[0].DelayLengths) shortest = std::min(shortest, length);
  // The reverb reports the mean of its units' latencies, rounded down.
  EXPECT_EQ(reverb->GetLatency(0), sum / 8);
  EXPECT_EQ(reverb->BlockLen[0], shortest);
  // The shared buffer holds one block for each of the 32 lines, and the block is as long as the
  // shortest delay.
  EXPECT_EQ(reverb->GetChannel(0)->buffer.count, 32 * shortest);
  // The units share the input at constant power.
  double power = 0;
  for (int32_t i = 0; i < 8; ++i) {
    for (float g : reverb->GetUnit(i)->InputGains[0].v) power += g * g;
  }
  // The squares of all 32 input gains add up to 1, so on average a unit takes one eighth of the
  // power and the level does not grow with the complexity.
  EXPECT_NEAR(power, 1.0, 1e-5);
  // "r" and "rd" take the same values; a complexity below 1 runs one unit.
  testutil::Owner dense("rd", s);
  EXPECT_EQ(dense.states[0].DelayLengths[5], owner.states[0].DelayLengths[5]);
  // The owners above already exist, so this change reaches only the next one, where -4 is raised
  // to a single unit.
  s.Complexity = -4;
  testutil::Owner single("r", s);
  EXPECT_EQ(dynamic_cast<YAlgorithmReverb*>(single.root.get())->GetUnitCount(), 1);
}

}  // namespace
