#include "dsp/ygainmatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// |H(f)| of the K-weighting as published for 48 kHz (ITU-R BS.1770).
double PublishedWeighting48k(double f) {
  const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * f / 48000.0);
  const std::complex<double> z2 = z1 * z1;
  const auto section = [&](double b0, double b1, double b2, double a1, double a2) {
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
  };
  return std::abs(section(1.53512485958697, -2.69169618940638, 1.19839281085285,
                          -1.69065929318241, 0.73248077421585) *
                  section(1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621));
}

// Drives a matcher as the plug-in's block driver does: each block of `block` samples per
// channel, the input from input(channel, sample index), the processed output from
// output(channel, sample index, input sample); MeasureInput, the processing, MatchOutput.
// Calls observe(first sample index, output channels) after every block.
class Driver {
 public:
  using Signal = std::function<float(int32_t, int64_t)>;
  using Process = std::function<float(int32_t, int64_t, float)>;

  Driver(YGainMatcher& newMatcher, int32_t newChannels, int32_t newBlock)
      : matcher(newMatcher), channels(newChannels), block(newBlock), in(newChannels),
        out(newChannels) {
    for (int32_t c = 0; c < newChannels; ++c) {
      in[c].resize(newBlock);
      out[c].resize(newBlock);
    }
  }

  void Run(int64_t samples, const Signal& input, const Process& output,
           const std::function<void(int64_t, const std::vector<std::vector<float>>&)>& observe =
               nullptr) {
    std::vector<const float*> inPointers(channels);
    std::vector<float*> outPointers(channels);
    for (int64_t done = 0; done < samples; done += block) {
      for (int32_t c = 0; c < channels; ++c) {
        for (int32_t i = 0; i < block; ++i) {
          in[c][i] = input(c, position + i);
          out[c][i] = output(c, position + i, in[c][i]);
        }
        inPointers[c] = in[c].data();
        outPointers[c] = out[c].data();
      }
      matcher.MeasureInput(inPointers.data(), block, channels);
      matcher.MatchOutput(outPointers.data(), block, channels);
      if (observe) observe(position, out);
      position += block;
    }
  }

  int64_t position = 0;

 private:
  YGainMatcher& matcher;
  int32_t channels;
  int32_t block;
  std::vector<std::vector<float>> in;
  std::vector<std::vector<float>> out;
};

Driver::Signal Sine(double frequency, double amplitude, double rate) {
  return [=](int32_t c, int64_t n) {
    return static_cast<float>(amplitude *
                              std::sin(2 * std::numbers::pi * frequency * n / rate + c));
  };
}

Driver::Process Scaled(double k) {
  return [=](int32_t, int64_t, float x) { return static_cast<float>(k * x); };
}

double Db(double x) { return 20 * std::log10(x); }

TEST(GainMatcher, ConstructionAndSetup) {
  YGainMatcher m;
  EXPECT_EQ(m.inputAverage.GetLength(), 1);
  EXPECT_EQ(m.outputAverage.GetLength(), 1);
  EXPECT_EQ(m.stageCount, 2);
  EXPECT_EQ(m.kWeighting[0].b0, 0.0);
  EXPECT_EQ(m.inputStates.GetCount(), 0);
  EXPECT_EQ(m.gain, 0.0);
  EXPECT_EQ(m.delay, 0);
  EXPECT_EQ(m.window, 0.4);
  EXPECT_TRUE(m.kWeighted);

  m.Setup(2, 48000);
  EXPECT_EQ(m.inputAverage.GetLength(), 19200);
  EXPECT_EQ(m.outputAverage.GetLength(), 19200);
  EXPECT_EQ(m.inputStates.GetCount(), 2);
  EXPECT_EQ(m.outputStates.GetCount(), 2);
  EXPECT_EQ(m.inputDelays.GetCount(), 0);  // no delay, no buffers
  EXPECT_EQ(m.warmup, 96000);
  EXPECT_EQ(m.kWeighting[0].type, YBiquadType::HighShelf);
  EXPECT_EQ(m.kWeighting[1].type, YBiquadType::HighPass);

  m.delay = 512;
  m.Setup(3, 44100);
  ASSERT_EQ(m.inputDelays.GetCount(), 3);
  for (const YDelayBuffer& d : m.inputDelays) EXPECT_EQ(d.GetLength(), 512);
  m.Setup(1, 44100);
  EXPECT_EQ(m.inputDelays.GetCount(), 1);
  EXPECT_EQ(m.inputStates.GetCount(), 1);
}

// Steady sines of known level: after the warm-up the output ends at the input's level, and
// the gain is the ratio of the levels, bounded to +-40 dB. During the warm-up a quiet output
// is left alone (gain 1) while a loud one is cut at once.
TEST(GainMatcher, SteadySignalsOfKnownLevel) {
  struct Case {
    double outputScale;
    double warmupGain;  // expected gain at the end of the first second
    double finalGain;   // after three seconds
  };
  const Case cases[] = {
      {0.5, 1.0, 2.0},
      {2.0, 0.5, 0.5},
      {1.0, 1.0, 1.0},
      {std::pow(10.0, -50 / 20.0), 1.0, 100.0},  // 50 dB quieter: boosted by 40 dB only
      {std::pow(10.0, 50 / 20.0), 0.01, 0.01},   // 50 dB louder: cut by 40 dB only
  };
  const double rate = 48000;
  for (const Case& c : cases) {
    YGainMatcher m;
    m.Setup(2, rate);
    Driver driver(m, 2, 480);
    driver.Run(48000, Sine(1000, 0.3, rate), Scaled(c.outputScale));
    EXPECT_NEAR(m.GetGain(), c.warmupGain, 1e-3 * c.warmupGain) << c.outputScale;
    double peak = 0;
    driver.Run(2 * 48000, Sine(1000, 0.3, rate), Scaled(c.outputScale),
               [&](int64_t, const std::vector<std::vector<float>>& out) {
                 peak = 0;
                 for (const auto& ch : out)
                   for (float v : ch) peak = std::max(peak, std::fabs(static_cast<double>(v)));
               });
    EXPECT_NEAR(m.GetGain(), c.finalGain, 1e-3 * c.finalGain) << c.outputScale;
    // The last block's level: the input's when the ratio is within the bounds.
    EXPECT_NEAR(peak, 0.3 * c.outputScale * c.finalGain, 2e-3 * peak) << c.outputScale;
  }
}

// The measurement is K-weighted: equal sines at 1 kHz in and 8 kHz out are matched by the
// ratio of the published weighting's gains at the two frequencies (about 3.1 dB).
TEST(GainMatcher, MeasuresThroughTheLoudnessWeighting) {
  const double rate = 48000;
  YGainMatcher m;
  m.Setup(1, rate);
  Driver driver(m, 1, 256);
  const Driver::Signal high = Sine(8000, 0.2, rate);
  driver.Run(3 * 48000, Sine(1000, 0.2, rate),
             [&](int32_t c, int64_t n, float) { return high(c, n); });
  const double expected = PublishedWeighting48k(1000) / PublishedWeighting48k(8000);
  EXPECT_NEAR(Db(m.GetGain()), Db(expected), 0.05);

  // Without the weighting the same pair has equal power.
  YGainMatcher plain;
  plain.kWeighted = false;
  plain.Setup(1, rate);
  Driver plainDriver(plain, 1, 256);
  plainDriver.Run(3 * 48000, Sine(1000, 0.2, rate),
                  [&](int32_t c, int64_t n, float) { return high(c, n); });
  EXPECT_NEAR(plain.GetGain(), 1.0, 1e-3);
}

// The averaging time: 0.4 s after a step in the output level the gain has fully moved; half
// way through, the output average holds half old and half new power.
TEST(GainMatcher, FollowsALevelStepOverTheWindow) {
  const double rate = 48000;
  YGainMatcher m;
  m.Setup(1, rate);
  Driver driver(m, 1, 480);
  const int64_t step = 3 * 48000;
  const Driver::Process output = [&](int32_t, int64_t n, float x) {
    return static_cast<float>(x * (n < step ? 0.5 : 0.25));
  };
  std::vector<double> gains;
  driver.Run(step + 48000, Sine(1000, 0.3, rate), output,
             [&](int64_t, const std::vector<std::vector<float>>&) {
               gains.push_back(m.GetGain());
             });
  const auto gainAfter = [&](double seconds) {
    return gains[static_cast<size_t>((step + seconds * rate) / 480) - 1];
  };
  EXPECT_NEAR(gainAfter(0), 2.0, 2e-3);
  EXPECT_NEAR(gainAfter(0.2), 1.0 / std::sqrt(0.5 * 0.0625 + 0.5 * 0.25), 5e-3);
  EXPECT_LT(gainAfter(0.39), 3.95);
  EXPECT_NEAR(gainAfter(0.45), 4.0, 4e-3);
  EXPECT_NEAR(gainAfter(1.0), 4.0, 4e-3);
  // It rises steadily across the window.
  const size_t rising = static_cast<size_t>((step + 0.38 * rate) / 480);
  for (size_t i = static_cast<size_t>(step / 480) + 1; i < rising; ++i) {
    EXPECT_GT(gains[i], gains[i - 1]) << i;
  }

  // Another window: 0.1 s.
  YGainMatcher shortWindow;
  shortWindow.window = 0.1;
  shortWindow.Setup(1, rate);
  EXPECT_EQ(shortWindow.inputAverage.GetLength(), 4800);
}

// Each block glides linearly from the last gain to the new one; the first block after Setup
// starts from silence.
TEST(GainMatcher, RampsFromTheLastGain) {
  YGainMatcher m;
  m.kWeighted = false;
  m.Setup(2, 48000);
  const int32_t count = 100;
  std::vector<float> in0(count, 0.5f), in1(count, -0.5f), out0(count, 1.0f), out1(count, -1.0f);
  const float* inputs[2] = {in0.data(), in1.data()};
  float* outputs[2] = {out0.data(), out1.data()};
  m.MeasureInput(inputs, count, 2);
  m.MatchOutput(outputs, count, 2);
  // The output is louder: the new gain is 0.5, reached over the block from 0.
  EXPECT_NEAR(m.GetGain(), 0.5, 1e-6);
  const float step = static_cast<float>(0.5 / count);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_NEAR(out0[i], i * step, 1e-6) << i;
    EXPECT_NEAR(out1[i], -i * step, 1e-6) << i;
  }
  // Steady: the whole next block at the gain.
  std::fill(out0.begin(), out0.end(), 1.0f);
  std::fill(out1.begin(), out1.end(), -1.0f);
  m.MeasureInput(inputs, count, 2);
  m.MatchOutput(outputs, count, 2);
  for (int32_t i = 0; i < count; ++i) EXPECT_NEAR(out0[i], 0.5f, 1e-6);
}

// Silent output: gain 1, no division by zero; the output stays silent.
TEST(GainMatcher, SilentOutputGivesUnitGain) {
  for (bool weighted : {true, false}) {
    YGainMatcher m;
    m.kWeighted = weighted;
    m.Setup(2, 44100);
    Driver driver(m, 2, 512);
    bool silent = true;
    driver.Run(3 * 44100, Sine(440, 0.5, 44100), Scaled(0.0),
               [&](int64_t, const std::vector<std::vector<float>>& out) {
                 for (const auto& ch : out)
                   for (float v : ch) silent = silent && v == 0.0f;
               });
    EXPECT_EQ(m.GetGain(), 1.0);
    EXPECT_TRUE(silent);
  }
}

// Without weighting the measurement is the plain mean square over the channels; a delay
// makes the input measurement lag by that many samples.
TEST(GainMatcher, PlainMeanSquareAndInputDelay) {
  struct Case {
    int32_t delay;
    double sumAfterFirst;   // input sum after the first 512-sample block (a burst)
    double sumAfterSecond;  // after a second, silent block
  };
  // Two channels at 1 and 3: mean square 5 per sample.
  const Case cases[] = {
      {0, 5.0 * 512, 5.0 * 512}, {512, 0.0, 5.0 * 512}, {256, 5.0 * 256, 5.0 * 512}};
  for (const Case& c : cases) {
    YGainMatcher m;
    m.kWeighted = false;
    m.delay = c.delay;
    m.Setup(2, 48000);
    EXPECT_EQ(m.inputDelays.GetCount(), c.delay > 0 ? 2 : 0);
    std::vector<float> a(512, 1.0f), b(512, 3.0f), zero(512, 0.0f);
    const float* burst[2] = {a.data(), b.data()};
    const float* silence[2] = {zero.data(), zero.data()};
    m.MeasureInput(burst, 512, 2);
    EXPECT_NEAR(m.inputAverage.GetSum(), c.sumAfterFirst, 1e-3) << c.delay;
    EXPECT_EQ(a[0], 1.0f);  // inputs untouched
    m.MeasureInput(silence, 512, 2);
    EXPECT_NEAR(m.inputAverage.GetSum(), c.sumAfterSecond, 1e-3) << c.delay;
  }
}

// Block sizes from 1 sample to pool-sized blocks, the extreme rates, non-finite input and
// mismatched channel counts neither crash nor leave the gain stuck.
TEST(GainMatcher, HostileInputRecovers) {
  const double rates[] = {8000, 384000};
  const int32_t blocks[] = {1, 7, 1024, 1025, 4096};
  for (double rate : rates) {
    for (int32_t block : blocks) {
      YGainMatcher m;
      m.delay = 100;
      m.Setup(2, rate);
      Driver driver(m, 2, block);
      const int64_t oneSecond = static_cast<int64_t>(rate);
      const Driver::Signal input = Sine(440, 0.3, rate);
      const Driver::Signal hostile = [&](int32_t c, int64_t n) {
        if (n >= oneSecond / 2 && n < oneSecond / 2 + 64) {
          return c == 0 ? std::numeric_limits<float>::quiet_NaN()
                        : std::numeric_limits<float>::infinity();
        }
        return input(c, n);
      };
      const Driver::Process process = [&](int32_t c, int64_t n, float x) {
        if (n >= oneSecond / 2 && n < oneSecond / 2 + 64) return c == 0 ? x : -x;
        return static_cast<float>(0.5 * x);
      };
      driver.Run(3 * oneSecond + 2 * block, hostile, process);
      driver.Run(oneSecond, input, Scaled(0.5));
      EXPECT_NEAR(m.GetGain(), 2.0, 0.02) << rate << " " << block;
      // Fewer states than channels given: only the set-up channels are measured.
      std::vector<float> x(block, 0.1f);
      float* many[4] = {x.data(), x.data(), x.data(), x.data()};
      m.MeasureInput(many, block, 4);
      m.MatchOutput(many, block, 4);
      EXPECT_TRUE(std::isfinite(m.GetGain()));
    }
  }
  // Used before Setup, with empty blocks and no channels.
  YGainMatcher fresh;
  float v = 1.0f;
  float* one[1] = {&v};
  fresh.MeasureInput(one, 1, 1);
  fresh.MatchOutput(one, 0, 1);
  fresh.MatchOutput(one, 1, 0);
  fresh.MatchOutput(one, 1, 1);
  EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
