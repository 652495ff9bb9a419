#include "dsp/ystft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "noise.h"
#include "reference_script.h"

namespace {

// Round-trip error of an identity process on noise in -1..1: the forward and inverse float
// FFTs of up to 4096 points and the overlap-add of N/H frames. The errors measured here stay
// at or below 3e-7 (a few float steps at 1); the bound leaves room for other FFT builds.
constexpr float kIdentityTolerance = 1e-6f;

// Copies input group (g mod input groups) to output group g, scaled by g + 1.
class CopyProcessor : public YSTFTProcessor {
 public:
  void OnFrame(float* const* in, float* const* out, int32_t n) override {
    ++frames;
    for (int32_t g = 0; g < outputGroups; ++g) {
      for (int32_t c = 0; c < channels; ++c) {
        const float* source = in[(g % inputGroups) * stride + c];
        float* target = out[g * stride + c];
        const float gain = static_cast<float>(g + 1);
        for (int32_t i = 0; i < n; ++i) target[i] = source[i] * gain;
      }
    }
  }
  void Reset() override {
    ++resets;
    YSTFTProcessor::Reset();
  }
  int32_t frames = 0;
  int32_t resets = 0;
};

std::vector<int32_t> FixedBlocks(int32_t total, int32_t block) {
  std::vector<int32_t> blocks;
  for (int32_t done = 0; done < total; done += block)
    blocks.push_back(std::min(block, total - done));
  return blocks;
}

std::vector<int32_t> RandomBlocks(int32_t total, uint32_t seed, int32_t largest) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int32_t> size(1, largest);
  std::vector<int32_t> blocks;
  for (int32_t done = 0; done < total;) {
    const int32_t n = std::min(size(random), total - done);
    blocks.push_back(n);
    done += n;
  }
  return blocks;
}

// One channel through a processor, block by block; inPlace processes a copy of the input in
// its own array.
std::vector<float> RunOne(YSTFTProcessor& p, const std::vector<float>& input,
                          const std::vector<int32_t>& blocks, bool inPlace) {
  std::vector<float> output(input.size(), -7.0f);
  if (inPlace) output = input;
  size_t at = 0;
  for (int32_t n : blocks) {
    const float* in = inPlace ? output.data() + at : input.data() + at;
    float* out = output.data() + at;
    p.Process(&in, &out, n);
    at += static_cast<size_t>(n);
  }
  return output;
}

void Configure(YSTFTProcessor& p, int32_t n, double overlap) {
  p.frameSize = n;
  p.overlap = overlap;
  p.Recalculate();
}

void ExpectDelayedCopy(const std::vector<float>& output, const std::vector<float>& input,
                       int32_t delay, float gain, float tolerance) {
  for (size_t t = 0; t < output.size(); ++t) {
    const float expected = t < static_cast<size_t>(delay) ? 0.0f : input[t - delay] * gain;
    ASSERT_NEAR(output[t], expected, tolerance * gain) << "sample " << t;
  }
}

TEST(YSTFTProcessorTest, IdentityReconstructsTheInputDelayedByNWhateverTheBlocks) {
  struct Case {
    int32_t n;
    double overlap;
  };
  const Case cases[] = {{64, 0.5}, {256, 0.75}, {1024, 0.875}, {4096, 0.875}, {512, 0.96875}};
  const int32_t blockSizes[] = {1,   2,   3,   5,    7,    31,   64,   127,  128,  129,
                                255, 257, 511, 1000, 1023, 1025, 2047, 2049, 4095, 4096};
  for (const Case& c : cases) {
    SCOPED_TRACE("N " + std::to_string(c.n) + ", overlap " + std::to_string(c.overlap));
    const int32_t total = 3 * c.n + 9000;
    const std::vector<float> input = testutil::Noise<float>(static_cast<size_t>(total), 11u);
    CopyProcessor p;
    Configure(p, c.n, c.overlap);
    const std::vector<float> whole = RunOne(p, input, {total}, false);
    // The complementary Hann window sums to N/2, so the gain is the hop fraction over N/2.
    EXPECT_FLOAT_EQ(p.fft.scale, static_cast<float>((1.0 - c.overlap) / (c.n / 2)));
    EXPECT_EQ(p.window.sum, static_cast<float>(c.n / 2));
    EXPECT_EQ(p.GetLatency(), c.n);
    ExpectDelayedCopy(whole, input, c.n, 1.0f, kIdentityTolerance);
    // Nothing before the first frame's output reaches the stream.
    for (int32_t t = 0; t < p.GetHop(); ++t) ASSERT_EQ(whole[t], 0.0f) << t;

    // Every partition of the stream gives the very same samples, in place or not.
    std::vector<std::vector<int32_t>> partitions;
    for (int32_t b : blockSizes) partitions.push_back(FixedBlocks(total, b));
    for (uint32_t seed = 1; seed <= 4; ++seed)
      partitions.push_back(RandomBlocks(total, seed, 4096));
    partitions.push_back(RandomBlocks(total, 9u, 40));
    for (size_t i = 0; i < partitions.size(); ++i) {
      for (bool inPlace : {false, true}) {
        p.Reset();
        ASSERT_EQ(RunOne(p, input, partitions[i], inPlace), whole)
            << "partition " << i << (inPlace ? " in place" : "");
      }
    }
  }
}

TEST(YSTFTProcessorTest, GroupsAndStrideAddressEveryBuffer) {
  // Two input groups and three output groups of two channels with a stride of 3: entry
  // g x 3 + 2 of each pointer array stays null, and output group g carries input group g mod
  // 2 scaled by g + 1.
  CopyProcessor p;
  p.channels = 2;
  p.stride = 3;
  p.inputGroups = 2;
  p.outputGroups = 3;
  const int32_t n = 128;
  Configure(p, n, 0.75);
  ASSERT_EQ(p.inputFrames.count, 6);
  ASSERT_EQ(p.outputAccumulators.count, 9);
  for (int32_t g = 0; g < 3; ++g) {
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t index = g * 3 + c;
      if (c == 2) {
        EXPECT_EQ(p.outputAccumulators[index], nullptr);
        EXPECT_EQ(p.outputSpectra[index], nullptr);
        if (g < 2) {
          EXPECT_EQ(p.inputFrames[index], nullptr);
        }
        continue;
      }
      EXPECT_EQ(p.outputAccumulators[index], p.outputAccumulatorStorage.data + (g * 2 + c) * 2 * n);
      EXPECT_EQ(p.outputSpectra[index], p.outputSpectrumStorage.data + (g * 2 + c) * n);
      if (g < 2) {
        EXPECT_EQ(p.inputFrames[index], p.inputFrameStorage.data + (g * 2 + c) * n);
        EXPECT_EQ(p.inputSpectra[index], p.inputSpectrumStorage.data + (g * 2 + c) * n);
      }
    }
  }
  EXPECT_EQ(p.inputFrameStorage.count, 4 * n);
  EXPECT_EQ(p.outputAccumulatorStorage.count, 12 * n);

  const int32_t total = 5000;
  std::vector<std::vector<float>> inputs(6), outputs(9, std::vector<float>(total, -1.0f));
  for (int32_t i = 0; i < 6; ++i) inputs[i] = testutil::Noise<float>(total, 100u + i);
  std::vector<const float*> in(6, nullptr);
  std::vector<float*> out(9, nullptr);
  size_t at = 0;
  for (int32_t block : RandomBlocks(total, 5u, 300)) {
    for (int32_t i = 0; i < 6; ++i) in[i] = i % 3 == 2 ? nullptr : inputs[i].data() + at;
    for (int32_t i = 0; i < 9; ++i) out[i] = i % 3 == 2 ? nullptr : outputs[i].data() + at;
    p.Process(in.data(), out.data(), block);
    at += static_cast<size_t>(block);
  }
  for (int32_t g = 0; g < 3; ++g) {
    for (int32_t c = 0; c < 2; ++c) {
      SCOPED_TRACE("group " + std::to_string(g) + ", channel " + std::to_string(c));
      ExpectDelayedCopy(outputs[g * 3 + c], inputs[(g % 2) * 3 + c], n, g + 1.0f,
                        kIdentityTolerance);
    }
  }
  for (int32_t g = 0; g < 3; ++g) EXPECT_EQ(outputs[g * 3 + 2][0], -1.0f);  // untouched
}

TEST(YSTFTProcessorTest, WithoutOutputsTheHookStillRunsOncePerHop) {
  CopyProcessor p;
  Configure(p, 256, 0.75);  // H = 64
  const std::vector<float> input = testutil::Noise<float>(1000, 3u);
  size_t at = 0;
  for (int32_t block : {1, 62, 1, 300, 636}) {
    const float* in = input.data() + at;
    p.Process(&in, nullptr, block);
    at += static_cast<size_t>(block);
  }
  // The first frame takes H samples after Reset (K are kept as silence), every later one H.
  EXPECT_EQ(p.frames, 1000 / 64);
  EXPECT_EQ(p.fill, p.keptSamples + 1000 % 64);
  EXPECT_EQ(p.outputPosition, 1000 % 64);
}

TEST(YSTFTProcessorTest, RecalculateResetsOnlyWhenTheFrameChanges) {
  CopyProcessor p;
  Configure(p, 256, 0.75);
  EXPECT_EQ(p.resets, 1);
  EXPECT_EQ(p.keptSamples, 192);
  EXPECT_EQ(p.window.length, 256);
  const std::vector<float> input = testutil::Noise<float>(100, 4u);
  const float* in = input.data();
  std::vector<float> output(100);
  float* out = output.data();
  p.Process(&in, &out, 100);
  ASSERT_EQ(p.fill, 192 + 100 - 64);

  p.Recalculate();  // nothing changed: the stream goes on
  EXPECT_EQ(p.resets, 1);
  EXPECT_EQ(p.fill, 192 + 36);

  p.overlap = 0.5;  // only K changes: reset, buffers cleared
  p.Recalculate();
  EXPECT_EQ(p.resets, 2);
  EXPECT_EQ(p.keptSamples, 128);
  EXPECT_EQ(p.fill, 128);
  EXPECT_EQ(p.outputPosition, 0);
  EXPECT_TRUE(std::all_of(p.inputFrameStorage.begin(), p.inputFrameStorage.end(),
                          [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(std::all_of(p.outputAccumulatorStorage.begin(), p.outputAccumulatorStorage.end(),
                          [](float v) { return v == 0.0f; }));

  p.Process(&in, &out, 100);
  p.frameSize = 512;  // a new N rebuilds the window and resets
  p.Recalculate();
  EXPECT_EQ(p.resets, 3);
  EXPECT_EQ(p.window.length, 512);
  EXPECT_EQ(p.keptSamples, 256);
  EXPECT_EQ(p.inputFrameStorage.count, 512);
  EXPECT_EQ(p.outputAccumulatorStorage.count, 1024);
  EXPECT_EQ(p.inputFrames[0], p.inputFrameStorage.data);
  // Grown from storage that blocks had written, the frames start from silence all the same.
  EXPECT_TRUE(std::all_of(p.inputFrameStorage.begin(), p.inputFrameStorage.end(),
                          [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(std::all_of(p.outputAccumulatorStorage.begin(), p.outputAccumulatorStorage.end(),
                          [](float v) { return v == 0.0f; }));

  // Back to N = 512 from a fresh stream: the identity still holds after the changes.
  const std::vector<float> longer = testutil::Noise<float>(4000, 5u);
  p.Reset();
  ExpectDelayedCopy(RunOne(p, longer, RandomBlocks(4000, 2u, 700), false), longer, 512, 1.0f,
                    kIdentityTolerance);
}

class HalfLowPass : public YSTFTProcessor {
 public:
  void OnFrame(float* const* in, float* const* out, int32_t n) override {
    for (int32_t i = 0; i < n; ++i) out[0][i] = in[0][i] * 0.5f;
    out[0][1] = 0.0f;  // Nyquist
    for (int32_t k = n / 8 + 1; k < n / 2; ++k) out[0][2 * k] = out[0][2 * k + 1] = 0.0f;
  }
};

TEST(YSTFTProcessorTest, AModifyingHookMatchesAFloat64OverlapAdd) {
  // Against numpy within 2e-6 absolute (noise in -1..1): with and without the synthesis
  // window, whose gain uses the sum of squared coefficients.
  const int32_t n = 512, total = 6000;
  const std::vector<float> input = testutil::Noise<float>(total, 21u);
  for (bool synth : {false, true}) {
    SCOPED_TRACE(synth ? "synthesis window" : "analysis window only");
    const std::vector<double> expected = testutil::RunReferenceOnArrays<float>(
        "stft_overlap_add.py", {input}, {std::to_string(n), "0.875", synth ? "1" : "0"});
    ASSERT_EQ(expected.size(), input.size());
    HalfLowPass p;
    p.synthesisWindow = synth;
    Configure(p, n, 0.875);
    const std::vector<float> output = RunOne(p, input, RandomBlocks(total, 8u, 1500), false);
    for (int32_t t = 0; t < total; ++t) ASSERT_NEAR(output[t], expected[t], 2e-6) << t;
  }
}

// Per output group g and channel c, the gain of bin k is a function of g, c and k (0 for some
// bins, 1 for others); the hook either scales the pairs itself or leaves the gains for the
// weighted inverse.
class BinGains : public YSTFTProcessor {
 public:
  explicit BinGains(bool weighted) : weighted_(weighted) {}
  static float Gain(int32_t g, int32_t c, int32_t k) {
    if (k % 7 == 3) return 0.0f;
    if (k % 5 == 1) return 1.0f;
    return 0.25f + 0.5f * static_cast<float>((k * (g + 2) + 3 * c) % 11) / 11.0f;
  }
  void OnFrame(float* const* in, float* const* out, int32_t n) override {
    EXPECT_TRUE(weightsAccepted);
    weightedOutputs = weighted_;
    for (int32_t g = 0; g < outputGroups; ++g) {
      for (int32_t c = 0; c < channels; ++c) {
        const float* pairs = in[c];
        float* target = out[g * stride + c];
        for (int32_t k = 0; k < n / 2; ++k) {
          const float gain = Gain(g, c, k);
          if (weighted_) {
            target[n / 2 + k] = gain;
          } else {
            target[2 * k] = pairs[2 * k] * gain;
            target[2 * k + 1] = pairs[2 * k + 1] * gain;
          }
        }
      }
    }
  }

 private:
  bool weighted_;
};

TEST(YSTFTProcessorTest, WeightedOutputsGiveTheScaledSpectrumsStreamBitForBit) {
  // Two channels into three groups, with and without the synthesis window, one group left
  // out of the synthesis for a stretch: every output sample as the hook's own scaling gives it.
  const int32_t total = 6000;
  std::vector<std::vector<float>> inputs = {testutil::Noise<float>(total, 41u), testutil::Noise<float>(total, 42u)};
  for (const bool synth : {false, true}) {
    for (const int32_t n : {64, 512}) {
      SCOPED_TRACE(std::string(synth ? "synthesis window" : "analysis window only") + ", N = " + std::to_string(n));
      std::vector<std::vector<float>> results[2];
      for (const bool weighted : {false, true}) {
        BinGains p(weighted);
        p.channels = 2;
        p.outputGroups = 3;
        p.stride = 2;
        p.synthesisWindow = synth;
        Configure(p, n, 0.75);
        std::vector<std::vector<float>> outputs(6, std::vector<float>(total, -1.0f));
        size_t at = 0;
        for (int32_t block : RandomBlocks(total, 9u, 700)) {
          const float* in[2] = {inputs[0].data() + at, inputs[1].data() + at};
          float* out[6];
          for (int32_t i = 0; i < 6; ++i) out[i] = outputs[i].data() + at;
          p.silentGroups = at > 2000 && at < 3000 ? 2u : 0u;
          p.Process(in, out, block);
          at += static_cast<size_t>(block);
        }
        results[weighted ? 1 : 0] = outputs;
      }
      for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(std::memcmp(results[0][i].data(), results[1][i].data(), sizeof(float) * total), 0) << "output " << i;
      }
    }
  }
}

TEST(YSTFTProcessorTest, UnsetOrBrokenInputGivesSilenceAndRecovers) {
  std::vector<float> output(300, 5.0f);
  float* out = output.data();
  const std::vector<float> input = testutil::Noise<float>(300, 6u);
  const float* in = input.data();

  CopyProcessor unset;  // N = 0
  unset.Recalculate();
  unset.Process(&in, &out, 300);
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float v) { return v == 0.0f; }));

  CopyProcessor stale;  // the channel count changed after the layout was made
  Configure(stale, 64, 0.75);
  stale.channels = 2;
  std::fill(output.begin(), output.end(), 5.0f);
  const float* ins[2] = {in, in};
  float* outs[2] = {out, nullptr};
  stale.Process(ins, outs, 300);
  EXPECT_EQ(output[299], 0.0f);
  EXPECT_EQ(stale.frames, 0);

  // A count below 1 does nothing; null inputs are silence.
  CopyProcessor p;
  Configure(p, 64, 0.75);
  p.Process(&in, &out, 0);
  p.Process(&in, &out, -5);
  EXPECT_EQ(p.fill, p.keptSamples);
  p.Process(nullptr, &out, 300);
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float v) { return v == 0.0f; }));

  // A NaN and an infinity pass out of the frames within 2N samples.
  std::vector<float> burst = testutil::Noise<float>(2000, 7u);
  burst[100] = std::numeric_limits<float>::quiet_NaN();
  burst[101] = std::numeric_limits<float>::infinity();
  p.Reset();
  const std::vector<float> result = RunOne(p, burst, FixedBlocks(2000, 33), false);
  for (int32_t t = 101 + 2 * 64; t < 2000; ++t) {
    ASSERT_NEAR(result[t], burst[t - 64], kIdentityTolerance) << t;
  }
}

// ---- YSpectralFilter ----

class RecordingFilter : public YSpectralFilter {
 public:
  void OnFrame(int32_t n, float*) override { calls += 'F', sizes.push_back(n); }
  void OnWindowed(int32_t, float*) override { calls += 'W'; }
  void OnSpectrum(int32_t n, float* bins) override {
    calls += 'S';
    if (silence) std::fill(bins, bins + n, 0.0f);
  }
  std::string calls;
  std::vector<int32_t> sizes;
  bool silence = false;
};

TEST(YSpectralFilterTest, HooksRunInOrderAndTheStreamMatchesTheProcessor) {
  const int32_t n = 256, total = 7000;
  const std::vector<float> input = testutil::Noise<float>(total, 31u);
  RecordingFilter filter;
  filter.frameSize = n;
  filter.overlap = 0.75;
  filter.Recalculate();
  EXPECT_EQ(filter.GetLatency(), n);
  ASSERT_EQ(filter.inputFrame.count, n);
  ASSERT_EQ(filter.outputAccumulator.count, 2 * n);
  ASSERT_EQ(filter.spectrum.count, n);

  CopyProcessor processor;
  Configure(processor, n, 0.75);
  const std::vector<float> reference = RunOne(processor, input, {total}, false);

  for (bool inPlace : {false, true}) {
    filter.Reset();
    filter.calls.clear();
    std::vector<float> output = inPlace ? input : std::vector<float>(total, -3.0f);
    size_t at = 0;
    for (int32_t block : RandomBlocks(total, inPlace ? 3u : 4u, 900)) {
      filter.Process(inPlace ? output.data() + at : input.data() + at, output.data() + at, block);
      at += static_cast<size_t>(block);
    }
    // The one-channel filter does the processor's arithmetic exactly.
    EXPECT_EQ(output, reference);
    std::string expected;
    for (int32_t f = 0; f < total / 64; ++f) expected += "FWS";
    EXPECT_EQ(filter.calls, expected);
  }
  EXPECT_EQ(filter.sizes.front(), n);

  filter.silence = true;
  filter.Reset();
  std::vector<float> output(total);
  filter.Process(input.data(), output.data(), total);
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float v) { return v == 0.0f; }));

  YSpectralFilter unset;
  std::fill(output.begin(), output.end(), 1.0f);
  unset.Process(input.data(), output.data(), total);
  EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float v) { return v == 0.0f; }));
}

}  // namespace
