// The transformer: its frame set-up and latency, pitch and frequency shifts measured on the
// output, formant preservation, the switches and graphs, its stored settings, blocks of any
// size, and a chain of the modular host that holds it.
#include "modules/ytransformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "module_rig.h"
#include "spectral_measure.h"

using moduletest::ModuleRig;
using moduletest::SetValue;
using namespace spectraltest;

namespace {

struct TransformerRig : ModuleRig {
  explicit TransformerRig(double rate = 48000, int32_t channels = 2) : ModuleRig("Transformer", rate, channels) {}
  YTransformerSTFT& T() { return As<YTransformerSTFT>(); }
};

}  // namespace

// A chirp from 300 Hz up by a quarter octave per second, with noise 30 dB below it: the
// fundamental moves all the time, as in a recording.
std::vector<float> ChirpWithNoise(size_t length, double rate) {
  std::vector<float> x = Noise(0.0158, length);
  const double k = std::log(2.0) / 4;
  for (size_t i = 0; i < length; ++i) {
    const double t = i / rate;
    x[i] += static_cast<float>(0.5 * std::sin(2 * kPi * 300 * (std::exp(k * t) - 1) / k));
  }
  return x;
}

double ChirpFrequency(double t) { return 300 * std::exp2(t / 4); }

TEST(YTransformer, PitchShiftMovesTheFundamentalByTheRatio) {
  const double rate = 48000;
  const size_t length = 2 * 48000;
  struct Signal {
    const char* name;
    std::vector<float> x;
    double f0;  // 0: the chirp
  } signals[] = {{"sine", Sine(440, 0.5, length, rate), 440},
                 {"sawtooth", Sawtooth(220, 0.3, length, rate), 220},
                 {"chirp and noise", ChirpWithNoise(length, rate), 0}};
  for (const Signal& s : signals) {
    for (double semitones : {12.0, 7.0, -5.0, -12.0}) {
      TransformerRig rig(rate);
      SetValue(rig.T().PitchShift, semitones);
      const std::vector<float> out = RunModule(rig, s.x, 1000);
      const double ratio = std::exp2(semitones / 12);
      const size_t latency = static_cast<size_t>(rig.T().GetLatency());
      // The output at b is the input at b - N moved: the input's own fundamental there is
      // the reference. A steady tone is measured over a third of a second; the chirp moves
      // too fast for that and is measured in 85 ms pieces, whose errors are averaged.
      const size_t segment = s.f0 > 0 ? 16384 : 8192;
      const size_t step = s.f0 > 0 ? 36000 : 4096;
      double error = 0;
      int32_t pieces = 0;
      for (size_t b = 12000; b + segment <= length; b += step, ++pieces) {
        const size_t a = b - latency;
        const double expected = s.f0 > 0 ? s.f0 : ChirpFrequency((a + segment / 2.0) / rate);
        const double in = PeakFrequency(s.x, a, segment, expected * 0.95, expected * 1.05, rate);
        const double target = in * ratio;
        const double f = PeakFrequency(out, b, segment, target * 0.97, target * 1.03, rate);
        error += Cents(f, target);
      }
      EXPECT_LT(std::fabs(error / pieces), 1.0) << s.name << " " << semitones;
    }
  }
}

TEST(YTransformer, FrameSizeOverlapAndLatencyFollowRateBufferSizeAndResolution) {
  // Expected figures from an independent rewrite of the mapping in numpy.
  struct Case {
    double rate;
    int32_t exponent;
    double resolution;
    int32_t size;
    double overlap;
    int32_t hop;
    double fps;
  } cases[] = {{44100, 8, 0.025, 256, 0.75, 64, 689},       {44100, 11, 0.025, 2048, 0.75, 512, 86},
               {48000, 11, 0.025, 2048, 0.75, 512, 94},      {96000, 11, 0.025, 4096, 0.75, 1024, 94},
               {32000, 11, 0.025, 1024, 0.75, 256, 125},     {36000, 11, 0.025, 1024, 0.75, 256, 141},
               {48000, 14, 0.025, 16384, 0.9267578125, 1200, 40}, {22050, 11, 0.025, 1024, 0.75, 256, 86},
               {192000, 11, 0.025, 8192, 0.75, 2048, 94},    {48000, 11, 0.001, 2048, 0.9765625, 48, 1000},
               {48000, 14, 0.1, 16384, 0.75, 4096, 12},      {8000, 8, 0.025, 32, 0.75, 8, 1000}};
  for (const Case& c : cases) {
    TransformerRig rig(c.rate);
    YTransformerSTFT& t = rig.T();
    t.Frame.BufferSize.value.Set(c.exponent);
    t.Frame.Resolution.value.Set(c.resolution);
    t.Setup();
    EXPECT_EQ(YSpectralFrame::FrameSizeFor(c.rate, c.exponent), c.size);
    EXPECT_EQ(t.FrameSize, c.size) << c.rate << " " << c.exponent;
    EXPECT_EQ(t.GetLatency(), c.size);
    EXPECT_NEAR(t.FrameOverlap, c.overlap, 1e-12);
    EXPECT_EQ(t.FrameHop, c.hop) << c.rate << " " << c.exponent << " " << c.resolution;
    EXPECT_EQ(t.FramesPerSecond, c.fps);
    // Measured: the dry path (Dry/Wet 0) is the input delayed by the latency.
    SetValue(t.DryWet, 0.0);
    const size_t length = static_cast<size_t>(4 * c.size + 3000);
    const std::vector<float> in = Noise(0.5, length);
    const std::vector<float> out = RunModule(rig, in, 333);
    // White noise correlates with itself at one lag only: the output matches the input at
    // the latency and at no lag next to it.
    auto correlation = [&](size_t lag) {
      double xy = 0, xx = 0, yy = 0;
      for (size_t i = static_cast<size_t>(2 * c.size); i < length; ++i) {
        xy += out[i] * in[i - lag];
        xx += in[i - lag] * in[i - lag];
        yy += out[i] * out[i];
      }
      return xy / std::sqrt(xx * yy + 1e-30);
    };
    const size_t n = static_cast<size_t>(c.size);
    EXPECT_GT(correlation(n), 0.99) << c.rate << " " << c.exponent << " " << c.resolution;
    for (size_t lag : {size_t{0}, n - 1, n + 1, n - static_cast<size_t>(c.hop)}) {
      EXPECT_LT(std::fabs(correlation(lag)), 0.1) << c.rate << " " << c.exponent << " lag " << lag;
    }
  }
}
