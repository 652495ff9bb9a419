/*
 * Checks the feedback delay network on two levels: the random mixing matrices by themselves, and
 * whole processors built from a definition text. The matrix tests feed a generator state to
 * GenerateMixingMatrix and measure how far the result is from orthogonal. The processor tests let
 * an Owner parse, configure and run the text, then look into its lines or compare its output. A
 * mix that keeps energy is what lets the line gains alone set the decay, so the later tests on
 * energy and decay time rest on the matrix tests.
 */
#include "algorithm/yalgorithmfdn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "algorithm/algorithm_test_util.h"
#include "noise.h"
#include "reference_script.h"

namespace {

// The largest deviation of M M^T from the identity; above 32 lines, of M^T M v from v for a
// few random v, which no matrix that is not orthogonal passes either.
double OrthogonalityError(const std::vector<float>& m, int32_t n) {
  double worst = 0;
  // The full check costs n³ multiplications, too slow for 256 lines drawn twice per count; a probe
  // costs 2n². The deviation is divided by the RMS of v, so the result stays comparable with the
  // limit used for small matrices.
  if (n > 32) {
    for (uint32_t probe = 0; probe < 3; ++probe) {
      const std::vector<double> v = testutil::Noise<double>(static_cast<size_t>(n), 77 + probe);
      std::vector<double> mv(n, 0.0), back(n, 0.0);
      for (int32_t i = 0; i < n; ++i) {
        for (int32_t k = 0; k < n; ++k) mv[i] += m[i * n + k] * v[k];
      }
      double norm = 0;
      for (int32_t k = 0; k < n; ++k) {
        // Reading column k of the matrix applies the transpose, so back becomes M^T M v and must
        // equal v.
        for (int32_t i = 0; i < n; ++i) back[k] += m[i * n + k] * mv[i];
        norm += v[k] * v[k];
      }
      for (int32_t k = 0; k < n; ++k) {
        worst = std::max(worst, std::fabs(back[k] - v[k]) / std::sqrt(norm / n));
      }
    }
    return worst;
  }
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      double dot = 0;
      // The sum runs in double so that its own rounding stays far below the 1e-6 the callers
      // allow; what remains is the error of the float entries.
      for (int32_t k = 0; k < n; ++k) dot += double{m[i * n + k]} * m[j * n + k];
      worst = std::max(worst, std::fabs(dot - (i == j ? 1.0 : 0.0)));
    }
  }
  return worst;
}

// One state serves the whole first loop without being seeded again, so the matrices follow one
// another on a single random sequence.
TEST(AlgorithmFDN, MixingMatricesAreOrthogonalForEveryLineCount) {
  YAlgorithmChannelState state;
  state.Random = 12345;
  for (int32_t n = 1; n <= 256; ++n) {
    std::vector<float> m(static_cast<size_t>(n) * n);
    for (int32_t draw = 0; draw < 2; ++draw) {
      YAlgorithmFDN::GenerateMixingMatrix(m.data(), n, state);
      ASSERT_LT(OrthogonalityError(m, n), 1e-6) << n << " draw " << draw;
    }
  }
  // Small counts over many seeds reach the walk steps that equal the counts' prime, which
  // must still give permutations.
  for (int32_t n : {2, 3, 5, 7}) {
    std::vector<float> m(static_cast<size_t>(n) * n);
    for (uint64_t seed = 0; seed < 40000; ++seed) {
      // The multiplication binds before the mask: the product wraps modulo 2^64 and is then cut to
      // the generator's range. This spreads neighbouring seeds over the state space, while seed 0
      // still tests a state of zero.
      state.Random = seed * 0x9E3779B97F4A7C15ULL & YAlgorithmRandom::kMask;
      YAlgorithmFDN::GenerateMixingMatrix(m.data(), n, state);
      ASSERT_LT(OrthogonalityError(m, n), 1e-6) << n << " seed " << seed;
    }
  }
}

TEST(AlgorithmFDN, OneLineMatricesAreTheIdentityOrItsNegative) {
  YAlgorithmChannelState state;
  bool seen[2] = {false, false};
  for (uint64_t seed = 0; seed < 16; ++seed) {
    state.Random = seed;
    float m = 0;
    YAlgorithmFDN::GenerateMixingMatrix(&m, 1, state);
    ASSERT_NEAR(std::fabs(m), 1.0f, 1e-6f) << m;
    // The comparison is the index: a negative entry marks seen[0], a positive one seen[1]. Sixteen
    // seeds must show both signs.
    seen[m > 0] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

// A number in the text is limited to 1 .. 256, so 300 gives 256 and -5 gives 1, and text that is
// no number gives 1 as well. Without an argument the Complexity of 3 decides. The count must agree
// in the processor, in the rings of channel 0 and in the state's counts.
TEST(AlgorithmFDN, LineCountFromTheTextOrTheComplexity) {
  const struct {
    const char* text;
    int32_t lines;
  } cases[] = {{"fdn(0)", 1}, {"fdn(1)", 1}, {"fdn(-5)", 1}, {"fdn(x)", 1},
               {"fdn(300)", 256}, {"fdn(99999999999)", 256}, {"fdn(6)", 6}, {"fdn", 3}};
  YAlgorithmSettings s;
  s.Complexity = 3;
  for (const auto& c : cases) {
    testutil::Owner owner(c.text, s);
    auto* fdn = dynamic_cast<YAlgorithmFDN*>(owner.root.get());
    ASSERT_NE(fdn, nullptr);
    EXPECT_EQ(fdn->LineCount, c.lines) << c.text;
    EXPECT_EQ(static_cast<int32_t>(fdn->Lines.Get(0)->rings.size()), c.lines) << c.text;
    EXPECT_EQ(owner.states[0].counts[2], c.lines) << c.text;
  }
}

TEST(AlgorithmFDN, NeverRunsAwayAndKeepsEnergyWithoutDecay) {
  YAlgorithmSettings s;
  s.SampleRate = 8000;
  s.Length = 1e9;  // line gains of exactly 1: the mix alone keeps the energy
  s.Size = 0.05;
  for (int32_t n : {1, 2, 3, 4, 7, 16, 64, 256}) {
    // Large networks cost more per sample, so above 16 lines one seed and 3000 samples have to do.
    for (int32_t seed = 1; seed <= (n > 16 ? 1 : 3); ++seed) {
      s.Seed = seed;
      const std::string text = "xfdn(" + std::to_string(n) + ")";
      testutil::Owner owner(text.c_str(), s);
      auto* fdn = dynamic_cast<YAlgorithmFDN*>(owner.root.get());
      // The energy held in the lines stays the input's (the input gains have unit norm): it
      // moves by no more than the float rounding of the mix over thousands of
      // passes (a one-line Householder reflection is -1 to within 3e-7).
      owner.Run(testutil::Impulse(1), 1);
      std::vector<float> silence(n > 16 ? 3000 : 20000, 0.0f);
      owner.Run(silence, 1000);
      double held = 0;
      for (const auto& ring : fdn->Lines.Get(0)->rings) {
        // A ring holds the last Length samples sent into its line, which is the energy still on
        // its way. An impulse of 1 brings in an energy of 1, so the sum over the rings must stay
        // near 1.
        for (int32_t i = 0; i < ring->Length; ++i) held += double{ring->storage[i]} * ring->storage[i];
      }
      EXPECT_LT(held, 1.001) << text << " seed " << seed;
      EXPECT_GT(held, 0.99) << text << " seed " << seed;
    }
  }
}

TEST(AlgorithmFDN, DecaysInTheSettingsLengthAtAnyBlockSize) {
  YAlgorithmSettings s;
  s.SampleRate = 48000;
  s.Length = 0.5;
  s.Seed = 4;
  testutil::Owner owner("fdn(8)", s);
  const std::vector<float> x = testutil::Impulse(48000);
  const std::vector<float> h = owner.Run(x, 4096);
  const testutil::TempFile file;
  ASSERT_TRUE(file.Write(h));
  const double t60 = std::atof(
      testutil::RunReference("schroeder_t60.py", {file.path, testutil::Number(48000)}).c_str());
  // The tolerance is 15 % of the Length. The response lasts 1 s, twice the decay time, so the
  // decay is well inside it.
  EXPECT_NEAR(t60, 0.5, 0.075);
  for (int32_t block : {1, 7, 480}) {
    // Reset and Configure come before each rerun so that it starts without the previous tail; the
    // comparison is exact, and any leftover sample would break it. Blocks of 7 also run in place.
    owner.root->Reset();
    owner.Configure(true);
    EXPECT_EQ(owner.Run(x, block, 0, block == 7), h) << block;
  }
}

TEST(AlgorithmFDN, JointPathEqualsThePerChannelPath) {
  YAlgorithmSettings s;
  s.Seed = 9;
  const std::vector<std::vector<float>> x = {testutil::Noise<float>(5000, 1),
                                             testutil::Noise<float>(5000, 2)};
  // Two swaps in a row cancel out, so both texts describe the same sound, but swap needs the
  // channels together and forces the joint path.
  testutil::Owner joint("fdn(5)[s[swap;swap];d(1)]", s, 2);
  testutil::Owner plain("fdn(5)[s;d(1)]", s, 2);
  // Without these two checks the test could compare one path with itself and still pass.
  ASSERT_TRUE(joint.root->AllChannels);
  ASSERT_FALSE(plain.root->AllChannels);
  const auto expected = plain.RunAll(x, 5000);
  for (int32_t block : {1, 333, 5000}) {
    joint.root->Reset();
    joint.Configure(true);
    EXPECT_EQ(joint.RunAll(x, block, block == 333), expected) << block;
  }
  // A channel count that changes alone still finds a joint sub-block limit.
  joint.settings.ChannelCount = 1;
  joint.Configure(true);
  const auto once = joint.RunAll(x, 5000);
  EXPECT_EQ(once.size(), 2u);
}

TEST(AlgorithmFDN, GainsAndLatencyFollowTheLines) {
  YAlgorithmSettings s;
  testutil::Owner owner("fdn(6)", s);
  auto* fdn = dynamic_cast<YAlgorithmFDN*>(owner.root.get());
  const YAlgorithmFDN::ChannelLines& lines = *fdn->Lines.Get(0);
  double in = 0, sum = 0;
  int64_t lengths = 0;
  for (int32_t i = 0; i < 6; ++i) {
    in += double{lines.InputGains[i]} * lines.InputGains[i];
    lengths += lines.rings[i]->Length;
    // A line loses 60 dB over Length seconds, in proportion to its own length: 4800 samples at 48
    // kHz with a Length of 0.5 s would give 0.001^0.2, about 0.251.
    const double expected = std::pow(0.001, lines.rings[i]->Length / (s.SampleRate * s.Length));
    EXPECT_NEAR(lines.LineGains[i], expected, 1e-6);
    sum += lines.OutputGains[i];
  }
  EXPECT_NEAR(in, 1.0, 1e-6);
  // The latency is the mean line length in whole samples, rounded down by the integer division.
  EXPECT_EQ(fdn->GetLatency(0), lengths / 6);
  // A block no longer than the shortest line never has to read a sample that the same block still
  // has to write; 1024 caps it for long lines.
  EXPECT_EQ(fdn->BlockLimit[0], std::min<int32_t>(1024, [&] {
              int32_t m = 1 << 30;
              for (const auto& r : lines.rings) m = std::min(m, r->Length);
              return m;
            }()));
}

}  // namespace
