// The transformer: its frame set-up and latency, pitch and frequency shifts measured on the
// output, formant preservation, the switches and graphs, its stored settings, blocks of any
// size, and a chain of the modular host that holds it.
#include "modules/ytransformer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "../gui/graph/graph_test_util.h"
#include "core/yevent.h"
#include "core/ysystem.h"
#include "core/yvalueformat.h"
#include "dsp/analysis/ytuner.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yblockmath.h"
#include "gui/analysis/yanalyzergraphs.h"
#include "module_rig.h"
#include "noise.h"
#include "stft_measure.h"

using moduletest::ModuleRig;
using moduletest::SetValue;
using namespace spectraltest;

namespace {

struct TransformerRig : ModuleRig {
  explicit TransformerRig(double rate = 48000, int32_t channels = 2) : ModuleRig("Transformer", rate, channels) {}
  YTransformerSTFT& T() { return As<YTransformerSTFT>(); }
};

// Generator values for the smearing picks at an exponent and frame count: count drawn ones,
// the two ends and their neighbours, and for each slot edge the values the steps take it to
// and the ends of the run of 2^22 values around it and of the runs beside it, where a pick by
// the value's top bits meets the edges.
std::vector<uint32_t> ValuesAtSlotEdges(double exponent, int32_t frames, uint32_t seed, int32_t count,
                                        std::initializer_list<double> steps) {
  const double top = frames - 1;
  std::vector<uint32_t> values;
  testutil::Lcg random(seed);
  for (int32_t i = 0; i < count; ++i) values.push_back(random.Next());
  for (uint32_t end : {0u, 1u, 4294967294u, 4294967295u}) values.push_back(end);
  for (int32_t j = 0; j < frames - 1; ++j) {
    const double edge = std::floor(std::pow((j + 0.5) / top, 1.0 / exponent) * 4294967296.0);
    for (double step : steps) values.push_back(static_cast<uint32_t>(std::clamp(edge + step, 0.0, 4294967295.0)));
    const double run = std::floor(edge / 4194304.0) * 4194304.0;
    for (double at : {run - 1.0, run, run + 4194303.0, run + 4194304.0}) {
      values.push_back(static_cast<uint32_t>(std::clamp(at, 0.0, 4294967295.0)));
    }
  }
  return values;
}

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
      // too fast for that and is measured in 85 ms segments, whose errors are averaged.
      const size_t segment = s.f0 > 0 ? 16384 : 8192;
      const size_t step = s.f0 > 0 ? 36000 : 4096;
      double error = 0;
      int32_t segments = 0;
      for (size_t b = 12000; b + segment <= length; b += step, ++segments) {
        const size_t a = b - latency;
        const double expected = s.f0 > 0 ? s.f0 : ChirpFrequency((a + segment / 2.0) / rate);
        const double in = PeakFrequency(s.x, a, segment, expected * 0.95, expected * 1.05, rate);
        const double target = in * ratio;
        const double f = PeakFrequency(out, b, segment, target * 0.97, target * 1.03, rate);
        error += Cents(f, target);
      }
      EXPECT_LT(std::fabs(error / segments), 1.0) << s.name << " " << semitones;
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

TEST(YTransformer, FrequencyShiftAddsTheOffsetToEveryPartial) {
  const double rate = 48000;
  struct Case {
    double input;
    double x;  // the stored shift: 1000 x^3 Hz
    double target;
  } cases[] = {{100, 1, 1100}, {300, 0.5, 425}, {1000, -0.5, 875}, {2000, -1, 1000}};
  for (const Case& c : cases) {
    TransformerRig rig(rate);
    SetValue(rig.T().FrequencyShift, c.x);
    const std::vector<float> in = Sine(c.input, 0.5, 72000, rate);
    const std::vector<float> out = RunModule(rig, in, 1024);
    const double f = PeakFrequency(out, 16000, 32768, c.target - 200, c.target + 200, rate);
    EXPECT_NEAR(f, c.target, 0.05) << c.input << " + " << c.x;
    // The partial moved whole (within the level ripple of a shift by whole bins), and
    // nothing of it is left where it was.
    EXPECT_NEAR(20 * std::log10(AmplitudeAt(out, 16000, 32768, c.target, rate) / 0.5), 0.0, 2.0) << c.input;
    EXPECT_LT(AmplitudeAt(out, 16000, 32768, c.input, rate), 0.005) << c.input;
  }
  // Below 1 Hz a partial is dropped.
  TransformerRig rig(rate);
  SetValue(rig.T().FrequencyShift, -1.0);
  const std::vector<float> out = RunModule(rig, Sine(500, 0.5, 48000, rate), 1024);
  double peak = 0;
  for (size_t i = 8000; i < out.size(); ++i) peak = std::max(peak, std::fabs(static_cast<double>(out[i])));
  EXPECT_LT(peak, 1e-3);
}

// A drawn frequency map moves each partial to 10^graph(log10 f), by "Transform" squared of
// the way there: here a line that lifts the bottom of the range by an octave and leaves the
// top where it is.
TEST(YTransformer, TheTransformGraphMovesEveryPartialToItsTarget) {
  const double rate = 48000;
  const double a = YTransformer::kLogMin + std::log10(2.0);
  const auto target = [&](double f, double transform) {
    const double x = std::log10(f);
    const double y = a + (x - YTransformer::kLogMin) * (YTransformer::kLogMax - a) / (YTransformer::kLogMax - YTransformer::kLogMin);
    return f + (std::pow(10.0, y) - f) * transform * transform;
  };
  struct Case {
    double input;
    double transform;
  } cases[] = {{1000, 1}, {1000, 0.5}, {440, 1}, {5000, 0.7}};
  for (const Case& c : cases) {
    TransformerRig rig(rate);
    ResetGraphToLine(rig.T().TransformGraph, YTransformer::kLogMin, YTransformer::kLogMax, YTransformer::kLogMin,
                     YTransformer::kLogMax, a, YTransformer::kLogMax);
    SetValue(rig.T().Transform, c.transform);
    const std::vector<float> out = RunModule(rig, Sine(c.input, 0.5, 72000, rate), 1024);
    const double expected = target(c.input, c.transform);
    EXPECT_NEAR(PeakFrequency(out, 16000, 32768, expected - 200, expected + 200, rate), expected, 0.1)
        << c.input << " at " << c.transform;
    EXPECT_NEAR(20 * std::log10(AmplitudeAt(out, 16000, 32768, expected, rate) / 0.5), 0.0, 2.0) << c.input;
  }
}

// A map drawn as a line with a point in its middle is evaluated segment by segment for each
// partial, the two-point line in one pass over the frame: the moves must agree (the same bins
// for the same partials, the same draws of the variation), so the outputs differ only by the
// rounding of the targets' phases. Shifts up and down (where a region narrows), an offset
// that drops the lowest partials, variation, content above 20 kHz kept, a lifted line, and a
// level graph that gives each partial a level of its own.
TEST(YTransformer, ALineWithAMiddlePointMovesThePartialsAsTheTwoPointLine) {
  const double rate = 48000;
  const double lo = YTransformer::kLogMin;
  const double hi = YTransformer::kLogMax;
  const double lifted = lo + std::log10(2.0);
  std::vector<float> in = Sawtooth(180, 0.3, 24000, rate);
  const std::vector<float> noise = Noise(0.05, in.size());
  for (size_t i = 0; i < in.size(); ++i) in[i] += noise[i];
  struct Case {
    double semitones;
    double shift;  // the stored frequency shift
    double variate;
    bool keepAbove;
    double start;  // the line's value at the bottom of the range
    double transform;
    double quietest;  // the level graph's value at the bottom
  } cases[] = {{5, 0, 0, false, lo, 1, 0},         {-7, 0, 0, false, lo, 1, 0},
               {0, -0.5, 0, false, lo, 1, 0},      {3, 0, 0.4, false, lo, 1, 0},
               {-3, 0.2, 0, true, lo, 1, 0},       {0, 0, 0, false, lifted, 0.7, 0},
               {-12, 0, 0.2, true, lifted, 1, 0},  {4, 0, 0, false, lo, 1, 0.6},
               {-5, 0, 0.3, false, lifted, 1, 0.4}};
  for (const Case& c : cases) {
    std::vector<float> outs[2];
    for (int32_t pointed = 0; pointed < 2; ++pointed) {
      TransformerRig rig(rate);
      YTransformerSTFT& t = rig.T();
      SetValue(t.PitchShift, c.semitones);
      SetValue(t.FrequencyShift, c.shift);
      SetValue(t.Variate, c.variate);
      SetValue(t.Transform, c.transform);
      t.KeepAbove20k.SetOn(c.keepAbove);
      ResetGraphToLine(t.LevelGraph, 0, 1, 0, 1, c.quietest, 1);
      ResetGraphToLine(t.TransformGraph, lo, hi, lo, hi, c.start, hi);
      if (pointed == 1) {
        YEnvelopePoint middle;
        middle.x = (lo + hi) / 2;
        middle.y = (c.start + hi) / 2;
        t.TransformGraph.AddPoint(middle);
        t.TransformGraph.Sort();
      }
      outs[pointed] = RunModule(rig, in, 512);
    }
    double peak = 0;
    double difference = 0;
    for (size_t i = 0; i < outs[0].size(); ++i) {
      peak = std::max(peak, std::fabs(static_cast<double>(outs[0][i])));
      difference = std::max(difference, std::fabs(static_cast<double>(outs[0][i]) - outs[1][i]));
    }
    const std::string name = std::to_string(c.semitones) + " st, shift " + std::to_string(c.shift) +
                             ", variate " + std::to_string(c.variate) +
                             (c.keepAbove ? ", kept above" : "") + ", from " +
                             std::to_string(c.start) + ", level from " + std::to_string(c.quietest);
    EXPECT_GT(peak, 0.05) << name;
    EXPECT_LT(difference, 1e-5 * peak) << name;
  }
}

// "Variate" moves each frame's partials by factors drawn evenly from 1 -+ variate^3, one for
// each partial: the power of each of three sines spreads about its place as evenly drawn
// targets spread (a deviation of f x variate^3 / sqrt 3), centred on it, and stays where it
// was without variation.
TEST(YTransformer, VariationSpreadsEachPartialEvenlyAboutItsPlace) {
  const double rate = 48000;
  const double partials[] = {1000, 3000, 5000};
  std::vector<float> in(150000, 0.0f);
  for (double f : partials) {
    const std::vector<float> sine = Sine(f, 0.2, in.size(), rate);
    for (size_t i = 0; i < in.size(); ++i) in[i] += sine[i];
  }
  for (double variate : {0.0, 0.5}) {
    TransformerRig rig(rate);
    SetValue(rig.T().Variate, variate);
    const std::vector<float> out = RunModule(rig, in, 512);
    for (double f : partials) {
      const double reach = f * variate * variate * variate;
      double power = 0;
      double moment = 0;
      double second = 0;
      for (double g = f - reach - 250; g <= f + reach + 250; g += 8) {
        const double a = AmplitudeAt(out, 24000, 98304, g, rate);
        power += a * a;
        moment += a * a * g;
        second += a * a * g * g;
      }
      const double mean = moment / power;
      const double deviation = std::sqrt(std::max(second / power - mean * mean, 0.0));
      const double expected = reach / std::sqrt(3.0);
      EXPECT_NEAR(mean, f, 10 + 0.25 * expected) << f << " at " << variate;
      EXPECT_NEAR(deviation, expected, 10 + 0.25 * expected) << f << " at " << variate;
    }
  }
}

// Through a straight map the partials go to the move list four at a time in the kernel's
// lanes: its baseline and AVX2 builds must give the same output to the bit, over shifts up
// and down (where regions narrow), offsets that drop the lowest partials, variation, content
// above 20 kHz kept, a lifted line and a level graph of its own.
TEST(YTransformer, TheMoveListsGroupsGiveTheSameOutputAtEveryKernelLevel) {
  if (GetProcessorLevel() < 8) GTEST_SKIP() << "this processor cannot run the AVX2 builds";
  const double rate = 48000;
  const double lo = YTransformer::kLogMin;
  const double hi = YTransformer::kLogMax;
  std::vector<float> in = Sawtooth(140, 0.3, 24000, rate);
  const std::vector<float> noise = Noise(0.05, in.size());
  for (size_t i = 0; i < in.size(); ++i) in[i] += noise[i];
  struct Case {
    double semitones;
    double shift;  // the stored frequency shift
    double variate;
    bool keepAbove;
    double start;  // the line's value at the bottom of the range
    double transform;
    double quietest;  // the level graph's value at the bottom
  } cases[] = {{5, 0, 0, false, lo, 1, 0},        {-7, 0, 0, false, lo, 1, 0},         {0, -0.5, 0, false, lo, 1, 0},
               {3, 0, 0.4, false, lo, 1, 0},      {-3, 0.2, 0, true, lo, 1, 0},        {0, 0, 0, false, lo + 0.3, 0.7, 0},
               {-12, 0, 0.2, true, lo + 0.3, 1, 0}, {4, 0, 0, false, lo, 1, 0.6},      {-5, 0, 0.3, false, lo + 0.3, 1, 0.4}};
  const int32_t before = ykernels::testing::BindingLevel();
  for (const Case& c : cases) {
    std::vector<float> outs[2];
    for (int32_t wide = 0; wide < 2; ++wide) {
      ykernels::testing::ForceLevel(wide == 1 ? 8 : 2);
      TransformerRig rig(rate);
      YTransformerSTFT& t = rig.T();
      SetValue(t.PitchShift, c.semitones);
      SetValue(t.FrequencyShift, c.shift);
      SetValue(t.Variate, c.variate);
      SetValue(t.Transform, c.transform);
      t.KeepAbove20k.SetOn(c.keepAbove);
      ResetGraphToLine(t.LevelGraph, 0, 1, 0, 1, c.quietest, 1);
      ResetGraphToLine(t.TransformGraph, lo, hi, lo, hi, c.start, hi);
      outs[wide] = RunModule(rig, in, 512);
    }
    const std::string name = std::to_string(c.semitones) + " st, shift " + std::to_string(c.shift) + ", variate " +
                             std::to_string(c.variate) + (c.keepAbove ? ", kept above" : "") + ", from " +
                             std::to_string(c.start) + ", level from " + std::to_string(c.quietest);
    ASSERT_EQ(outs[0].size(), outs[1].size()) << name;
    double peak = 0;
    size_t differing = 0;
    for (size_t i = 0; i < outs[0].size(); ++i) {
      peak = std::max(peak, std::fabs(static_cast<double>(outs[0][i])));
      differing += std::bit_cast<uint32_t>(outs[0][i]) != std::bit_cast<uint32_t>(outs[1][i]);
    }
    EXPECT_GT(peak, 0.05) << name;
    EXPECT_EQ(differing, 0u) << name;
  }
  ykernels::testing::ForceLevel(before < GetProcessorLevel() ? before : -1);
}

TEST(YTransformer, AMovedPartialHasNoSidebandsAtTheFrameRate) {
  // The region moves by the whole bins nearest the partial's own move, so it sounds where its
  // phase advances: 93.75 Hz (the frame rate at 48 kHz) either side of it, nothing comes
  // within 58 dB (a move to the bin nearest the target left the partial up to a bin off it,
  // and the overlapping frames beat: 45 dB for 100 Hz up an octave).
  const double rate = 48000;
  struct Case {
    double input, semitones, target;
  } cases[] = {{100, 12, 200}, {330, 7, 330 * std::exp2(7 / 12.0)}};
  for (const Case& c : cases) {
    TransformerRig rig(rate);
    SetValue(rig.T().PitchShift, c.semitones);
    const std::vector<float> out = RunModule(rig, Sine(c.input, 0.5, 72000, rate), 1024);
    const double partial = AmplitudeAt(out, 16000, 32768, c.target, rate);
    for (double side : {-93.75, 93.75}) {
      EXPECT_LT(20 * std::log10(AmplitudeAt(out, 16000, 32768, c.target + side, rate) / partial), -58)
          << c.input << " " << side;
    }
  }
}

// The partials' peak search against the whole frame's: every peak below the cut and four from
// it on (or all there are) at their places, and the valleys up to the first of those, in
// spectra whose peaks past the cut are dense, sparse, fewer than four, none, or only there,
// for cuts near the frame's start, its middle and its end.
TEST(YTransformer, ThePartialsPeaksAreTheWholeSearchsUpToFourPastTheCut) {
  constexpr int32_t kHalf = 2048;
  struct Case {
    const char* name;
    int32_t quietFrom;  // bins from here on hold only the lone peaks below
    std::vector<int32_t> lone;
  };
  const std::vector<Case> cases = {
      {"noise", kHalf, {}},
      {"silence past 1700", 1700, {}},
      {"three lone peaks past 1700", 1700, {1760, 1900, 2040}},
      {"five lone peaks past 1700", 1700, {1750, 1800, 1850, 1900, 1950}},
      {"peaks only far up", 0, {1800, 1990}},
      {"silence", 0, {}},
  };
  testutil::Lcg random(23);
  for (const Case& c : cases) {
    std::vector<float> m(kHalf, 0.0f);
    for (int32_t k = 0; k < c.quietFrom; ++k) m[size_t(k)] = static_cast<float>(random.Next() >> 8) * 0x1p-24f;
    for (int32_t k : c.lone) m[size_t(k)] = 2.0f;
    std::vector<int32_t> allPeaks(kHalf, -1);
    std::vector<int32_t> allBounds(kHalf + 1, -1);
    const int32_t total = FindSpectralPeaks(m.data(), kHalf, allPeaks.data(), allBounds.data(), kHalf);
    for (int32_t top : {0, 40, 1000, 1712, 1760, 1983, 1984, 2000, kHalf}) {
      std::vector<int32_t> peaks(kHalf, -1);
      std::vector<int32_t> bounds(kHalf + 1, -1);
      const int32_t found = YTransformer::PartialPeaks(m.data(), kHalf, peaks.data(), bounds.data(), top);
      const int32_t below = static_cast<int32_t>(std::lower_bound(allPeaks.begin(), allPeaks.begin() + total, top) -
                                                 allPeaks.begin());
      ASSERT_GE(found, std::min(total, below + 4)) << c.name << " " << top;
      ASSERT_LE(found, total) << c.name << " " << top;
      for (int32_t i = 0; i < found; ++i) EXPECT_EQ(peaks[size_t(i)], allPeaks[size_t(i)]) << c.name << " " << top;
      for (int32_t i = 0; i <= std::min(below, total); ++i) {
        EXPECT_EQ(bounds[size_t(i)], allBounds[size_t(i)]) << c.name << " " << top << " " << i;
      }
    }
  }
}

// Without "Keep above 20kHz" a frame forms the angles of the bins past the reach of every
// target only as far as it reads them, and a later frame forms the previous phases it reads
// there from the pairs kept. Against a transformer that forms every angle, to the bit: each
// block of 256 takes settings drawn anew (the switch, the pitch gate of either kind, the
// pitch, frequency and formant shifts, the formants kept), so that a frame forming only some
// angles comes before and after frames that read every one, frames of the pitch gate, clicks
// (each in silence, the sound back as the last frame holding it ends), the resets after a
// transform that overflows, an infinity and NaNs.
TEST(YTransformer, FramesFormingOnlyTheAnglesTheyReadGiveTheWholeFormingsBits) {
  const double rate = 48000;
  constexpr int32_t kClicks = 20;
  constexpr int32_t kSpikes = 30;
  constexpr size_t kClickRoom = 6000;
  constexpr size_t kSpikeRoom = 6000;
  const size_t clicksFrom = 20000;
  const size_t spikesFrom = clicksFrom + kClicks * kClickRoom;
  const size_t length = spikesFrom + kSpikes * kSpikeRoom + 10000;
  // Left: noise under tones about the bins past every target's reach and above 20 kHz. Right:
  // a sawtooth for the pitch gate, over noise.
  std::vector<float> left = Noise(0.05, length, 5);
  std::vector<float> right = Sawtooth(180, 0.3, length, rate);
  const std::vector<float> hiss = Noise(0.01, length, 6);
  for (double f : {19800.0, 20200.0, 20600.0, 21000.0, 21500.0, 22300.0, 23100.0}) {
    const std::vector<float> tone = Sine(f, 0.1, length, rate);
    for (size_t i = 0; i < length; ++i) left[i] += tone[i];
  }
  for (size_t i = 0; i < length; ++i) right[i] += hiss[i];
  // A click 2,600 samples into silence, the sound back one frame (2,048) after it.
  for (int32_t e = 0; e < kClicks; ++e) {
    const size_t from = clicksFrom + static_cast<size_t>(e) * kClickRoom;
    const size_t click = from + 2600;
    std::fill(left.begin() + from, left.begin() + click + 2048, 0.0f);
    std::fill(right.begin() + from, right.begin() + click + 2048, 0.0f);
    left[click] = right[click] = e % 2 == 0 ? 0.8f : -0.5f;
  }
  // Bursts whose transform overflows (when the four frames holding one take it at weights
  // large enough, those are reset and the next frame is clear of it), an infinity or a NaN,
  // in one channel or both.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<size_t> bursts;
  for (int32_t e = 0; e < kSpikes; ++e) {
    const size_t at = spikesFrom + static_cast<size_t>(e) * kSpikeRoom + 600 + static_cast<size_t>(e) * 53;
    std::vector<float>& x = e % 2 == 0 ? left : right;
    std::vector<float>& other = e % 2 == 0 ? right : left;
    if (e % 9 == 4) {
      x[at] = std::numeric_limits<float>::infinity();
    } else if (e % 9 == 8) {
      x[at] = nan;
      if (e % 4 == 0) other[at] = nan;
    } else {
      std::fill_n(x.begin() + static_cast<std::ptrdiff_t>(at), 64, e % 4 < 2 ? 3e38f : -3e38f);
      bursts.push_back(at);
      if (e % 5 == 0) std::fill_n(other.begin() + static_cast<std::ptrdiff_t>(at), 64, 3e38f);
    }
  }

  std::vector<float> outputs[2][2];
  for (bool every : {false, true}) {
    TransformerRig rig(rate);
    YTransformerSTFT& t = rig.T();
    t.formEveryAngle = every;
    std::vector<float>* out = outputs[every ? 1 : 0];
    out[0].assign(length, 0.0f);
    out[1].assign(length, 0.0f);
    testutil::Lcg random(41);
    constexpr int32_t kBlock = 256;
    for (size_t done = 0; done < length;) {
      const uint32_t r = random.Next();
      const double semitones[] = {5, -7, -3, 0.5, 2};
      const double shifts[] = {0, 0.2, -0.3};
      SetValue(t.PitchShift, semitones[(r >> 8) % 5]);
      SetValue(t.FrequencyShift, shifts[(r >> 16) % 3]);
      // The formants kept or moved in some blocks: their moves take each bin's own phase.
      const uint32_t formants = (r >> 28) & 3;
      SetValue(t.KeepFormants, formants == 0 ? 1.0 : 0.0);
      SetValue(t.FormantShift, formants == 1 ? 3.0 : 0.0);
      bool keepAbove = ((r >> 24) & 1) != 0;
      // The gate in a quarter of the blocks, either kind.
      uint32_t gate = (r >> 25) & 7;
      // About each burst: frames forming only some angles before it, and frames reading every
      // angle (in every third with the gate) as its last reset frame ends, so that the first
      // frame after the resets reads past the angles of the frame before them.
      for (size_t b = 0; b < bursts.size(); ++b) {
        if (done + kBlock > bursts[b] - 1000 && done < bursts[b] + 1600) {
          keepAbove = false;
          gate = 7;
        } else if (done >= bursts[b] + 1600 && done < bursts[b] + 2700) {
          keepAbove = true;
          gate = b % 3 == 0 ? static_cast<uint32_t>(b % 2) : 7;
        }
      }
      t.KeepAbove20k.SetOn(keepAbove);
      t.KeepBelowPitch.SetOn(gate == 0);
      t.KillBelowPitch.SetOn(gate == 1);
      const int32_t n = static_cast<int32_t>(std::min<size_t>(kBlock, length - done));
      ModuleRig::Buses in(1, n), o(1, n);
      std::copy_n(left.begin() + static_cast<std::ptrdiff_t>(done), n, in[0].begin());
      std::copy_n(right.begin() + static_cast<std::ptrdiff_t>(done), n, in[1].begin());
      rig.Process(in.Get(), o.Get(), n);
      std::copy_n(o[0].begin(), n, out[0].begin() + static_cast<std::ptrdiff_t>(done));
      std::copy_n(o[1].begin(), n, out[1].begin() + static_cast<std::ptrdiff_t>(done));
      done += static_cast<size_t>(n);
    }
  }
  for (int32_t c = 0; c < 2; ++c) {
    const std::vector<float>& a = outputs[0][c];
    const std::vector<float>& b = outputs[1][c];
    size_t i = 0;
    while (i < length && std::bit_cast<uint32_t>(a[i]) == std::bit_cast<uint32_t>(b[i])) ++i;
    EXPECT_EQ(i, length) << "channel " << c;
  }
  // The frames were not silent: the sawtooth's partials moved.
  float loudest = 0;
  for (size_t i = 4000; i < clicksFrom; ++i) loudest = std::max(loudest, std::fabs(outputs[0][1][i]));
  EXPECT_GT(loudest, 0.1f);
}

TEST(YTransformer, AFrameWithoutAPeakMovesAsOneRegion) {
  // A lone click has a flat spectrum and no peak: it still comes out, moved, instead of as
  // silence, at about its energy.
  TransformerRig rig(48000);
  SetValue(rig.T().PitchShift, 12.0);
  std::vector<float> in(24000, 0.0f);
  in[6000] = 0.5f;
  const std::vector<float> out = RunModule(rig, in, 512);
  double energy = 0;
  for (float v : out) energy += static_cast<double>(v) * v;
  EXPECT_GT(10 * std::log10(energy / 0.25), -10);
}

TEST(YTransformer, ASoundThatStopsLeavesNothingInTheFramesAfterIt) {
  // Each frame's moves keep the louder of what a bin holds and their own, so every bin must
  // start the frame empty: a magnitude left from an earlier frame would hold back the bins of
  // the quieter sound after it and add that frame's bins again. The pitch gate forms the
  // frequencies of every bin and the frame takes another way to its moves.
  const double rate = 48000;
  std::vector<float> in = Sawtooth(220, 0.4, 24000, rate);
  const std::vector<float> quiet = Sine(3000, 0.001, 24000, rate);
  in.insert(in.end(), quiet.begin(), quiet.end());
  in.resize(72000, 0.0f);
  for (bool gate : {false, true}) {
    TransformerRig rig(rate);
    SetValue(rig.T().PitchShift, 7.0);
    rig.T().KeepBelowPitch.SetOn(gate);
    const std::vector<float> out = RunModule(rig, in, 512);
    // Well after the loud sound's last frame: only the quiet sine, moved, and then silence.
    EXPECT_LT(AmplitudeAt(out, 36000, 8192, 220 * 1.4983070768766815, rate), 2e-4) << gate;
    EXPECT_GT(AmplitudeAt(out, 36000, 8192, 3000 * 1.4983070768766815, rate), 5e-4) << gate;
    float loudest = 0;
    for (size_t i = 64000; i < out.size(); ++i) loudest = std::max(loudest, std::fabs(out[i]));
    EXPECT_EQ(loudest, 0.0f) << gate;
  }
}

TEST(YTransformer, ALoneClickKeepsItsPlaceAndItsEnergyWhereverItFallsInAFrame) {
  // At every position within a hop the click comes out where it went in (after the latency),
  // with the same energy: each frame holding it keeps its bins, and their overlap-add gives
  // the click back rather than copies rotated by a phase that hung on the position.
  std::vector<double> energies;
  for (size_t at : {6000u, 6001u, 6100u, 6255u, 6256u, 6400u, 6511u}) {
    TransformerRig rig(48000);
    SetValue(rig.T().PitchShift, 12.0);
    std::vector<float> in(24000, 0.0f);
    in[at] = 0.5f;
    const std::vector<float> out = RunModule(rig, in, 512);
    size_t loudest = 0;
    double energy = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      energy += static_cast<double>(out[i]) * out[i];
      if (std::fabs(out[i]) > std::fabs(out[loudest])) loudest = i;
    }
    EXPECT_EQ(loudest, at + static_cast<size_t>(rig.T().GetLatency())) << at;
    EXPECT_GT(out[loudest], 0.35f) << at;
    energies.push_back(10 * std::log10(energy / 0.25));
  }
  for (double e : energies) EXPECT_NEAR(e, energies[0], 0.1);
  EXPECT_GT(energies[0], -3);
}

// A vowel: harmonics of 150 Hz under three formants of known shape.
double VowelEnvelope(double f) {
  const double formants[3][3] = {{700, 250, 1.0}, {1200, 300, 0.6}, {2600, 400, 0.3}};
  double e = 0.02;
  for (const auto& p : formants) e += p[2] / (1 + std::pow((f - p[0]) / p[1], 2));
  return e;
}

TEST(YTransformer, KeepFormantsHoldsTheSpectralEnvelopeWhileThePitchMoves) {
  const double rate = 48000, f0 = 150;
  const size_t length = 96000;
  std::vector<float> vowel(length, 0.0f);
  for (int32_t h = 1; h * f0 < 6000; ++h) {
    const double a = 0.4 * VowelEnvelope(h * f0);
    for (size_t i = 0; i < length; ++i) vowel[i] += static_cast<float>(a * std::sin(2 * kPi * h * f0 * i / rate + h * h));
  }
  for (double semitones : {5.0, -4.0}) {
    double worstKept = 0, worstMoved = 0;
    for (bool keep : {true, false}) {
      TransformerRig rig(rate);
      SetValue(rig.T().PitchShift, semitones);
      SetValue(rig.T().KeepFormants, keep ? 1.0 : 0.0);
      const std::vector<float> out = RunModule(rig, vowel, 1000);
      const double ratio = std::exp2(semitones / 12);
      double& worst = keep ? worstKept : worstMoved;
      for (int32_t h = 1; h * f0 * ratio < 4000; ++h) {
        const double f = h * f0 * ratio;
        if (f < 300) continue;
        const double measured = AmplitudeAt(out, 24000, 65536, f, rate);
        const double error = 20 * std::log10(measured / (0.4 * VowelEnvelope(f)));
        worst = std::max(worst, std::fabs(error));
      }
    }
    EXPECT_LT(worstKept, 3.0) << semitones;
    // Without the preservation the envelope moves with the partials, well beyond that.
    EXPECT_GT(worstMoved, 6.0) << semitones;
  }
}

TEST(YTransformer, ContentAbove20kHzAndBelowThePitchFollowsItsSwitches) {
  const double rate = 48000;
  // Above 20 kHz: dropped, or kept untransformed; a partial moved above it drops too.
  struct Case {
    double input;
    double semitones;
    bool keep;
    double measured;
    bool present;
  } cases[] = {{21000, 0, false, 21000, false}, {21000, 0, true, 21000, true},
               {19000, 2, false, 19000 * 1.122462048309373, false}, {19000, 2, true, 19000 * 1.122462048309373, true}};
  for (const Case& c : cases) {
    TransformerRig rig(rate);
    SetValue(rig.T().PitchShift, c.semitones);
    rig.T().KeepAbove20k.SetOn(c.keep);
    const std::vector<float> out = RunModule(rig, Sine(c.input, 0.5, 48000, rate), 1000);
    const double a = AmplitudeAt(out, 12000, 32768, c.measured, rate);
    if (c.present) {
      EXPECT_GT(a, 0.3) << c.input << " " << c.keep << " " << c.semitones;
    } else {
      EXPECT_LT(a, 0.005) << c.input << " " << c.keep;
    }
  }
  // A 200 Hz harmonic tone over a 90 Hz hum, an octave up: Kill below pitch removes the hum,
  // Keep below pitch leaves it where it was.
  std::vector<float> tone = Sawtooth(200, 0.3, 96000, rate);
  const std::vector<float> hum = Sine(90, 0.05, 96000, rate);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] += hum[i];
  for (bool kill : {true, false}) {
    TransformerRig rig(rate);
    SetValue(rig.T().PitchShift, 12.0);
    (kill ? rig.T().KillBelowPitch : rig.T().KeepBelowPitch).SetOn(true);
    const std::vector<float> out = RunModule(rig, tone, 1000);
    EXPECT_GT(AmplitudeAt(out, 48000, 32768, 400, rate), 0.15) << kill;
    EXPECT_LT(AmplitudeAt(out, 48000, 32768, 180, rate), 0.01) << kill;
    const double at90 = AmplitudeAt(out, 48000, 32768, 90, rate);
    if (kill) {
      EXPECT_LT(at90, 0.01);
    } else {
      EXPECT_GT(at90, 0.03);
    }
  }
}

TEST(YTransformer, TheTwoBelowPitchSwitchesExcludeEachOther) {
  TransformerRig rig;
  YTransformer& t = rig.T();
  struct Step {
    YSwitchParameter* which;
    double value;
    bool keep;
    bool kill;
  } steps[] = {{&t.KillBelowPitch, 1, false, true}, {&t.KeepBelowPitch, 1, true, false},
               {&t.KillBelowPitch, 1, false, true}, {&t.KillBelowPitch, 0, false, false},
               {&t.KeepBelowPitch, 1, true, false}, {&t.KeepBelowPitch, 0, false, false}};
  for (const Step& s : steps) {
    s.which->SetNormalized(s.value);
    EXPECT_EQ(t.KeepBelowPitch.IsOn(), s.keep);
    EXPECT_EQ(t.KillBelowPitch.IsOn(), s.kill);
  }
}

TEST(YTransformer, FrequencyShiftTextsAreHertzOfTheCube) {
  TransformerRig rig;
  YFrequencyShiftParameter& p = rig.T().FrequencyShift;
  struct Case {
    const char* typed;
    double x;
  } cases[] = {{"-125", -0.5}, {"125", 0.5}, {"8000", 1}, {"0", 0}, {"1000", 1}, {"-8", -0.2}};
  for (const Case& c : cases) {
    EXPECT_NEAR(p.value.FromNormalized(p.ParseValue(YString::ConstructFromAscii(c.typed))), c.x, 1e-12) << c.typed;
  }
  EXPECT_TRUE(p.FormatValue(p.value.ToNormalized(-0.5)) == FormatFrequency(-125.0));
  EXPECT_TRUE(p.FormatValue(p.value.ToNormalized(1.0)) == FormatFrequency(1000.0));
  EXPECT_TRUE(p.value.ParseText(YString("8000")));
  EXPECT_DOUBLE_EQ(p.value.Get(), 1.0);
}

TEST(YTransformer, SettingsGraphsAndEditorStateTravelThroughTheStoredTree) {
  TransformerRig rig;
  YTransformerSTFT& t = rig.T();
  SetValue(t.PitchShift, -7.5);
  SetValue(t.FrequencyShift, 0.25);
  SetValue(t.Length, 0.3);
  t.KeepPhase.SetOn(false);
  t.Frame.BufferSize.value.Set(12);
  YEnvelopePoint point;
  point.x = 3.0;
  point.y = 3.5;
  t.TransformGraph.AddPoint(point);
  t.TransformGraph.Sort();
  t.SpectralEnvelopeEnabled = true;
  t.SelectedTab = 2;
  TransformerRig other;
  moduletest::StoreRoundTrip(t, other.T());
  YTransformerSTFT& u = other.T();
  EXPECT_NEAR(u.PitchShift.value.Get(), -7.5, 1e-12);
  EXPECT_NEAR(u.FrequencyShift.value.Get(), 0.25, 1e-12);
  EXPECT_NEAR(u.Length.value.Get(), 0.3, 1e-12);
  EXPECT_FALSE(u.KeepPhase.IsOn());
  EXPECT_EQ(u.Frame.BufferSize.value.Get(), 12);
  EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(u.TransformGraph, 3.0), 3.5, 1e-9);
  EXPECT_TRUE(u.SpectralEnvelopeEnabled);
  EXPECT_EQ(u.SelectedTab, 2);

  // A tree without the envelope graph and the editor attributes gives the flat envelope, off,
  // on the first tab; a graph of one point gives the default shape.
  YXmlItem item;
  YArchive save{YArchive::Storing, &item};
  t.Store(save);
  item.RemoveSubItems(YString("SpectralEnvelope"));
  item.RemoveAttribute(YHashedName(YString("SpectralEnvelopeEnabled")));
  item.RemoveAttribute(YHashedName(YString("SelectedTab")));
  YXmlItem* graph = item.FindSubItem(YString("Transform"));
  ASSERT_NE(graph, nullptr);
  YXmlItem::DeleteSubItems(graph->subItems);
  YArchive load{YArchive::HashKeys, &item};
  YEnvelopePoint bump;
  bump.x = 2.0;
  bump.y = 0.7;
  u.EnvelopeGraph.AddPoint(bump);
  u.EnvelopeGraph.Sort();
  u.Store(load);
  EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(u.EnvelopeGraph, 2.0), 0.0, 1e-9);
  EXPECT_FALSE(u.SpectralEnvelopeEnabled);
  EXPECT_EQ(u.SelectedTab, 0);
  EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(u.TransformGraph, 3.0), 3.0, 1e-9);
}

TEST(YTransformer, OutputDoesNotDependOnTheBlockSizeAndRepeatsAfterAReset) {
  // Smearing, variation and feedback draw on the generator and carry state across frames.
  const std::vector<float> left = Sawtooth(180, 0.3, 30000, 48000);
  const std::vector<float> right = Noise(0.2, 30000);
  std::vector<float> reference, referenceRight;
  for (int32_t block : {4096, 1, 7, 64, 1000}) {
    TransformerRig rig;
    YTransformerSTFT& t = rig.T();
    SetValue(t.PitchShift, 5.0);
    SetValue(t.Smearing, 0.6);
    SetValue(t.Variate, 0.4);
    SetValue(t.Feedback, 0.3);
    std::vector<float> outRight;
    const std::vector<float> out = RunModule(rig, left, block, &right, nullptr, &outRight);
    if (reference.empty()) {
      reference = out;
      referenceRight = outRight;
      // After a reset the same input gives the same output again.
      t.Setup();
      std::vector<float> againRight;
      EXPECT_EQ(RunModule(rig, left, block, &right, nullptr, &againRight), reference);
      EXPECT_EQ(againRight, referenceRight);
      continue;
    }
    EXPECT_EQ(out, reference) << block;
    EXPECT_EQ(outRight, referenceRight) << block;
  }
}

TEST(YTransformer, MidSideCodingIsUndoneAroundTheFramesAndMonoRunsWithout) {
  const std::vector<float> left = Noise(0.4, 20000, 5), right = Noise(0.4, 20000, 11);
  for (bool midSide : {true, false}) {
    TransformerRig rig;
    YTransformerSTFT& t = rig.T();
    t.Frame.MidSide.SetOn(midSide);
    // Dry/Wet 0: the frame routine copies its input, so the output is the delayed input.
    SetValue(t.DryWet, 0.0);
    std::vector<float> outRight;
    const std::vector<float> out = RunModule(rig, left, 500, &right, nullptr, &outRight);
    const size_t n = static_cast<size_t>(t.GetLatency());
    for (size_t i = 3 * n; i < left.size(); ++i) {
      ASSERT_NEAR(out[i], left[i - n], 2e-4) << midSide << " " << i;
      ASSERT_NEAR(outRight[i], right[i - n], 2e-4) << midSide << " " << i;
    }
  }
  // Identical channels give a zero side: the wet output stays identical on both sides.
  TransformerRig rig;
  SetValue(rig.T().PitchShift, 3.0);
  std::vector<float> outRight;
  const std::vector<float> out = RunModule(rig, left, 500, &left, nullptr, &outRight);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], outRight[i], 1e-6) << i;
  TransformerRig mono(48000, 1);
  SetValue(mono.T().PitchShift, 12.0);
  const std::vector<float> monoOut = RunModule(mono, Sine(500, 0.5, 30000, 48000), 512);
  EXPECT_NEAR(PeakFrequency(monoOut, 8000, 16384, 950, 1050, 48000), 1000, 0.05);
}

// The set-up makes the history the current "Length" needs, not the longest one's (a second of
// frames at every rate, for every transformer of a chain); a longer "Length" grows it from the
// event drive, off the audio thread.
TEST(YTransformer, TheSmearingHistoryFollowsTheLengthAndFreezesTheSpectrumAtFullSmearing) {
  struct Case {
    double rate;
    int32_t exponent;
    double resolution;
    int32_t framesAtSetUp;  // for the default "Length" 0.1 s
    int32_t frames;         // for "Length" 1 s
  } cases[] = {{48000, 11, 0.025, 9, 93}, {96000, 11, 0.025, 9, 93}, {48000, 11, 0.001, 100, 1000},
               // 1000 frames of 2 x 16384 floats would be 125 MiB: the budget holds 512.
               {48000, 14, 0.001, 100, 512}};
  for (const Case& c : cases) {
    TransformerRig rig(c.rate);
    YTransformerSTFT& t = rig.T();
    t.Frame.BufferSize.value.Set(c.exponent);
    t.Frame.Resolution.value.Set(c.resolution);
    t.Setup();
    EXPECT_EQ(t.HistoryCapacity(), c.framesAtSetUp) << c.rate << " " << c.exponent;
    SetValue(t.Length, 1.0);
    GlobalEventQueue.ExecutePendingEvents();
    EXPECT_EQ(t.HistoryCapacity(), c.frames) << c.rate << " " << c.exponent;
    t.Setup();
    EXPECT_EQ(t.HistoryCapacity(), c.frames) << c.rate << " " << c.exponent;
    if (c.exponent > 11) continue;
    SetValue(t.Smearing, 0.5);
    RunModule(rig, Noise(0.3, 4 * static_cast<size_t>(t.FrameSize)), 1024);
    EXPECT_EQ(t.HistoryFrames, c.frames);
    EXPECT_EQ(t.HistoryCapacity(), c.frames);
  }
  // The defaults at 48 kHz hold truncate(4800) / 512 = 9 frames; at 100 % smearing the
  // history is no longer written and a tone goes on after its input stopped.
  TransformerRig rig;
  YTransformerSTFT& t = rig.T();
  EXPECT_EQ(t.HistoryFramesFor(0.1), 9);
  EXPECT_EQ(t.HistoryFramesFor(0.015), 1);
  std::vector<float> in = Sine(1000, 0.5, 48000, 48000);
  std::fill(in.begin() + 24000, in.end(), 0.0f);
  RunModule(rig, std::vector<float>(in.begin(), in.begin() + 24000), 512);
  SetValue(t.Smearing, 1.0);
  const std::vector<float> out = RunModule(rig, std::vector<float>(in.begin() + 24000, in.end()), 512);
  EXPECT_GT(AmplitudeAt(out, 12000, 8192, 1000, 48000), 0.1);
  // A longer "Length" while frozen keeps the frames held so far in their places among the new,
  // silent ones, so the tone goes on from them (lost, they would leave nothing to draw from).
  SetValue(t.Length, 1.0);
  GlobalEventQueue.ExecutePendingEvents();
  ASSERT_EQ(t.HistoryCapacity(), 93);
  const std::vector<float> grown = RunModule(rig, std::vector<float>(24000, 0.0f), 512);
  EXPECT_GT(AmplitudeAt(grown, 12000, 8192, 1000, 48000), 1e-3);
}

TEST(YTransformer, PartialSmearingMixesTheInputIntoEveryFrame) {
  // The history only ever takes the frames as they were mixed, so a frame that left out its
  // input share would leave a tone after silence unheard for good. Each history length and
  // phase setting takes its own way to the mix.
  std::vector<float> in(24000, 0.0f);
  const std::vector<float> tone = Sine(1000, 0.5, 24000, 48000);
  in.insert(in.end(), tone.begin(), tone.end());
  // The last length at the finest resolution keeps 1000 frames, whose reads lie far apart in
  // the history's block.
  const struct {
    double length;
    double resolution;
  } cases[] = {{0.1, 0.025}, {0.015, 0.025}, {1.0, 0.001}};
  for (const auto& c : cases) {
    for (bool keepPhase : {false, true}) {
      TransformerRig rig;
      YTransformerSTFT& t = rig.T();
      t.Frame.Resolution.value.Set(c.resolution);
      t.Setup();
      SetValue(t.Smearing, 0.5);
      SetValue(t.Length, c.length);
      GlobalEventQueue.ExecutePendingEvents();
      t.KeepPhase.SetOn(keepPhase);
      const std::vector<float> out = RunModule(rig, in, 512);
      EXPECT_GT(AmplitudeAt(out, 36000, 8192, 1000, 48000), 0.05) << c.length << " " << keepPhase;
      if (c.length == 1.0) {
        EXPECT_EQ(t.HistoryFrames, 1000);
      }
    }
  }
}

TEST(YTransformer, ASilentChannelDrawsOnAndComesBackWhenTheSoundDoes) {
  // A channel silent since the set-up (a side-chain left unconnected) mixes no rows, which
  // hold silence: the generator still moves on as the draws would take it (so the other
  // channel's picks, drawn after its own, stay those of a run without the pauses), and its
  // first sound is mixed and heard. After the sound a pause keeps mixing while its rows hold
  // the tail (the frames over rows still holding sound would be heard), which dies away to
  // zeros. Without mid/side coding the left channel keeps sounding, so the module never
  // sleeps.
  constexpr size_t kRate = 48000;
  const size_t firstSound = kRate / 4;
  const size_t pause = firstSound + kRate / 4;
  const size_t secondSound = pause + 3 * kRate / 2;
  const size_t total = secondSound + kRate / 4;
  const std::vector<float> left = Noise(0.3, total, 5);
  // A hundredth of each frame goes to the history, so that a tail falls by a hundred every
  // time its five rows have all been written again, and reaches zero (and the output with
  // it) within the pause's first 1.2 s.
  // Between edges, and in whole slots with the phases kept.
  const struct {
    double blur;
    bool keepPhase;
  } cases[] = {{0.6, false}, {1.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "blur " << c.blur << " keep phase " << c.keepPhase);
    std::vector<float> paused;
    std::vector<uint64_t> states;
    for (bool pauses : {true, false}) {
      TransformerRig rig;
      YTransformerSTFT& t = rig.T();
      SetValue(t.Smearing, 0.0001);
      SetValue(t.Length, 0.06);
      SetValue(t.Blur, c.blur);
      GlobalEventQueue.ExecutePendingEvents();
      t.KeepPhase.SetOn(c.keepPhase);
      t.Frame.MidSide.SetOn(false);
      std::vector<float> right = Noise(0.3, total, 11);
      if (pauses) {
        std::fill(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(firstSound), 0.0f);
        std::fill(right.begin() + static_cast<std::ptrdiff_t>(pause), right.begin() + static_cast<std::ptrdiff_t>(secondSound),
                  0.0f);
      }
      std::vector<float> out;
      RunModule(rig, left, 256, &right, nullptr, &out);
      if (pauses) paused = out;
      states.push_back(t.RandomState);
    }
    EXPECT_EQ(states[0], states[1]);
    const auto at = [&](size_t i) { return paused.begin() + static_cast<std::ptrdiff_t>(i); };
    const auto silent = [&](size_t from, size_t to) {
      return std::find_if(at(from), at(to), [](float v) { return v != 0.0f; }) == at(to);
    };
    EXPECT_TRUE(silent(0, firstSound));
    EXPECT_GT(*std::max_element(at(firstSound + 4096), at(pause)), 0.05f);
    EXPECT_TRUE(silent(secondSound - kRate / 4, secondSound));
    EXPECT_GT(*std::max_element(at(secondSound + 4096), paused.end()), 0.05f);
  }
}

TEST(YTransformer, GeneratorValuesInBlocksFollowTheGeneratorStepByStep) {
  struct Case {
    uint64_t state;
    int32_t count;
  } cases[] = {{0, 0}, {0, 1}, {0, 3}, {0, 4}, {12345, 5}, {(uint64_t{1} << 48) - 1, 8}, {987654321, 255}, {7, 1031}};
  for (const Case& c : cases) {
    TransformerRig rig;
    YTransformerSTFT& t = rig.T();
    t.RandomState = c.state;
    std::vector<uint32_t> block(static_cast<size_t>(c.count) + 1, 17u);
    t.NextRandoms(block.data(), c.count);
    const uint64_t after = t.RandomState;
    t.RandomState = c.state;
    for (int32_t i = 0; i < c.count; ++i) ASSERT_EQ(block[static_cast<size_t>(i)], t.NextRandom()) << c.count << " " << i;
    EXPECT_EQ(block.back(), 17u) << c.count;
    EXPECT_EQ(after, t.RandomState) << c.count;
    // The state those values leave, formed without them, as a frame does for the draws it takes.
    EXPECT_EQ(YTransformer::RandomStateAfter(c.state, c.count), after) << c.count;
  }
}

// The straight form of a two-point graph against the evaluator itself: along the line, at
// and beside its ends, far outside them, at the infinities and at NaN. A graph of another
// shape has none.
TEST(YTransformer, StraightGraphsGiveTheEvaluatorsBits) {
  const double lo = YTransformer::kLogMin;
  const double hi = YTransformer::kLogMax;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double minX, maxX, minY, maxY, a, b;
  } cases[] = {{lo, hi, lo, hi, lo, hi}, {0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 0.8, 0.15}, {-2, 3, -1, 1, -0.3, 0.7}};
  for (const Case& c : cases) {
    YEnvelope graph;
    ResetGraphToLine(graph, c.minX, c.maxX, c.minY, c.maxY, c.a, c.b);
    YEnvelopeEvaluator evaluator;
    evaluator.Update(graph, false, true);
    const YStraightCurve line(evaluator);
    ASSERT_TRUE(line.straight) << c.a << " " << c.b;
    std::vector<double> xs = {-1e300, -1.0, 0.0, 0.5, 1.0, 2.0, 5.0, 1e300, inf, -inf, std::nan("")};
    for (double end : {c.minX, c.maxX}) {
      for (double x : {std::nextafter(end, -inf), end, std::nextafter(end, inf)}) xs.push_back(x);
    }
    for (int32_t i = 0; i < 200; ++i) xs.push_back(c.minX + (c.maxX - c.minX) * i / 199.0);
    for (double x : xs) {
      const double expected = evaluator.GetValue(x);
      const double value = line.At(x);
      EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << x << ": " << value << " " << expected;
    }
  }
  YEnvelope bent;
  ResetGraphToLine(bent, 0, 1, 0, 1, 0, 1);
  bent.AddPoint(YEnvelopePoint(0.5, 0.9, 0.0));
  YEnvelopeEvaluator evaluator;
  evaluator.Update(bent, false, true);
  EXPECT_FALSE(YStraightCurve(evaluator).straight);
}

// The picks against their definition: each stretch of draws raised to the exponent by the
// block logarithm and exponential, times frames - 1, rounded to even. The generator values
// include those at the slot edges and beside them, and the two ends.
TEST(YTransformer, SmearingSlotsAreTheRoundedPowersOfTheDraws) {
  const double diffuser = std::exp2(std::log2(50.0) * 0.4);
  struct Case {
    double exponent;
    int32_t frames;
  } cases[] = {{1.0, 9}, {1.0, 28}, {diffuser, 5}, {50.0, 9}, {3.3, 33}, {7.07, 2}, {diffuser, 34}, {50.0, 94}};
  // One set of slots prepared for every case in turn as well, so that fewer edges follow more.
  YSmearSlots reused;
  for (const Case& c : cases) {
    const double top = c.frames - 1;
    const std::vector<uint32_t> raw =
        ValuesAtSlotEdges(c.exponent, c.frames, 3, 2000, {-300.0, -3.0, -1.0, 0.0, 1.0, 2.0, 300.0});
    YSmearSlots fresh;
    fresh.Prepare(c.exponent, c.frames);
    reused.Prepare(c.exponent, c.frames);
    const int32_t total = static_cast<int32_t>(raw.size());
    for (int32_t start = 0; start < total; start += 256) {
      const int32_t m = std::min(256, total - start);
      std::vector<double> powers;
      for (int32_t j = 0; j < m; ++j) powers.push_back(YSmearSlots::Unit(raw[static_cast<size_t>(start + j)]));
      if (c.exponent != 1.0) {
        LogDoubles(powers.data(), powers.data(), m);
        for (double& p : powers) p *= c.exponent;
        ExpDoubles(powers.data(), powers.data(), m);
      }
      for (const YSmearSlots* slots : {&fresh, &reused}) {
        std::vector<int32_t> picked(static_cast<size_t>(m), -1);
        slots->Pick(raw.data() + start, m, picked.data());
        for (int32_t j = 0; j < m; ++j) {
          const int32_t expected = std::clamp(static_cast<int32_t>(std::nearbyint(powers[j] * top)), 0, c.frames - 1);
          ASSERT_EQ(picked[static_cast<size_t>(j)], expected) << c.exponent << " " << c.frames << " value "
                                                              << raw[static_cast<size_t>(start + j)]
                                                              << (slots == &reused ? " reused" : "");
        }
      }
    }
  }
}

// The frame routine's smearing kernel against Pick, with the slots' bounds or cells as the
// routine hands them over: every generator value of the set above (at the edges and beside
// them) drawn first from a state made for it, alone (the kernel's one-by-one tail) and first of
// an eight (its lanes), into rows that each hold their own number, so that a read is its slot.
TEST(YTransformer, SmearingKernelReadsTheRowsThePicksGive) {
  const double diffuser = std::exp2(std::log2(50.0) * 0.4);
  struct Case {
    double exponent;
    int32_t frames;
  } cases[] = {{diffuser, 5}, {50.0, 7}, {7.07, 2}, {3.3, 8}, {diffuser, 33}};
  // The generator's step is one by an odd factor modulo 2^48, so every state has one before
  // it: s = (t - c) / a.
  uint64_t inverse = 25214903917ull;
  for (int32_t k = 0; k < 6; ++k) inverse *= 2 - 25214903917ull * inverse;
  const uint64_t mask = (uint64_t{1} << 48) - 1;
  for (const Case& c : cases) {
    YSmearSlots slots;
    slots.Prepare(c.exponent, c.frames);
    ASSERT_NE(slots.Cells(), nullptr);
    EXPECT_EQ(slots.Bounds() != nullptr, c.frames - 1 <= YSmearSlots::kFewEdges) << c.frames;
    const std::vector<uint32_t> values =
        ValuesAtSlotEdges(c.exponent, c.frames, 9, 200, {-40000.0, -300.0, -3.0, -1.0, 0.0, 1.0, 2.0, 300.0, 40000.0});
    constexpr int32_t kStride = 8;
    std::vector<float> rows(static_cast<size_t>(c.frames * kStride));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<float>(i / kStride);
    const std::vector<float> in(kStride, 0.0f);
    for (uint32_t value : values) {
      const uint64_t after = (uint64_t{value} << 16 | 0x5A5Au) & mask;
      const uint64_t state = ((after - 11u) * inverse) & mask;
      for (int32_t n : {1, 8}) {
        std::vector<uint32_t> draws(static_cast<size_t>(n));
        GeneratorDraws(draws.data(), state, n);
        ASSERT_EQ(draws[0], value);
        std::vector<int32_t> picked(static_cast<size_t>(n));
        slots.Pick(draws.data(), n, picked.data());
        std::vector<float> out(kStride, -1.0f);
        YVectorKernels::MixGeneratedRows(out.data(), in.data(), rows.data(), kStride, state, 0, n, 0.0f, 1.0f,
                                         slots.Bounds(), slots.BoundCount(), slots.Cells(), YSmearSlots::CellShift(),
                                         slots.Top(), &YSmearSlots::EdgeSlot, &slots);
        for (int32_t j = 0; j < n; ++j) {
          ASSERT_EQ(out[static_cast<size_t>(j)], static_cast<float>(picked[static_cast<size_t>(j)]))
              << c.exponent << " " << c.frames << " value " << draws[static_cast<size_t>(j)] << " of " << n;
        }
      }
    }
  }
}

// A partial's target formed over a frame by the block logarithm and exponential, as the frame
// routine forms it for a straight map, against the runtime's log10 and pow: the routine keeps a
// target's whole numbers (its bins, its region) only where they hold everywhere within
// 1e-13 (1 + |slope|) of it, so the two may never lie farther apart than that.
TEST(YTransformer, BlockTargetsStayWithinTheMarginOfTheRuntimesFunctions) {
  const double lo = YTransformer::kLogMin;
  const double hi = YTransformer::kLogMax;
  struct Case {
    double a, b;
  } cases[] = {{lo, hi}, {lo + std::log10(2.0), hi}, {hi, lo}, {lo + 1.5, lo + 1.6}, {lo, lo + 3 * (hi - lo)}};
  for (const Case& c : cases) {
    YEnvelope graph;
    ResetGraphToLine(graph, lo, hi, lo, std::max(hi, c.b), c.a, c.b);
    YEnvelopeEvaluator evaluator;
    evaluator.Update(graph, false, true);
    const YStraightCurve line(evaluator);
    ASSERT_TRUE(line.straight);
    std::vector<double> f;
    testutil::Lcg random(5);
    for (int32_t i = 0; i < 4000; ++i) f.push_back(10 * std::pow(2000.0, (random.Next() >> 8) / 16777216.0));
    for (double x : {10.0, 19.999999999999996, 20.0, 1000.0, 19999.999999999996, 20000.0}) f.push_back(x);
    std::vector<double> g = f;
    LogDoubles(g.data(), g.data(), static_cast<int32_t>(g.size()));
    for (double& y : g) y = line.At(y * 0.43429448190325182) * 2.302585092994046;
    ExpDoubles(g.data(), g.data(), static_cast<int32_t>(g.size()));
    const double margin = 1e-13 * (1 + std::fabs(line.slope));
    double worst = 0;
    for (size_t i = 0; i < f.size(); ++i) {
      const double expected = std::pow(10.0, line.At(std::log10(f[i])));
      worst = std::max(worst, std::fabs(g[i] - expected) / expected);
    }
    // Ten times closer than the margin asks, so the margin is not where the check is decided.
    EXPECT_LT(worst, margin / 10) << c.a << " " << c.b << " slope " << line.slope;
  }
}

// The transformer's own analyzer: with the side-chain selected it shows the main input and
// the side-chain input side by side, fed by the blocks, and its settings travel in its
// "Analyzer" element.
TEST(YTransformer, ItsAnalyzerShowsTheMainAndSideChainInputs) {
  ModuleRig rig("Transformer SC", 48000, 2, 2, 1);
  auto& t = rig.As<YTransformerSTFT>();
  Analyzer& analyzer = t.SpectrumAnalyzer;
  EXPECT_FLOAT_EQ(analyzer.Alpha, 0.75f);
  analyzer.Flags |= Analyzer::kSourceBit1;
  analyzer.Source = 4;
  graphtest::EditorScreen s(400, 300);
  AnalyzerGraphs graphs(analyzer);
  graphs.AttachGraphEditor(*s.editor);
  t.ResetProcessing();
  ASSERT_TRUE(graphs.curves[1].Has(YGraph::GraphVisible));
  for (int32_t done = 0; done < 48000; done += 1024) {
    ModuleRig::Buses in(2, 1024), out(1, 1024);
    for (int32_t i = 0; i < 1024; ++i) {
      in[0][i] = in[1][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000 * (done + i) / 48000.0));
      in[2][i] = in[3][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 3000 * (done + i) / 48000.0));
    }
    rig.Process(in.Get(), out.Get(), 1024);
  }
  s.Paint();
  const auto peak = [](const SpectrumCurve& c) {
    return static_cast<int32_t>(std::max_element(c.values, c.values + SpectrumCurve::kPoints) - c.values);
  };
  // 1 kHz and 3 kHz at display points 1023 log(f / 20) / log(1000): about 579 and 742.
  EXPECT_NEAR(peak(graphs.curves[0]), 579, 8);
  EXPECT_NEAR(peak(graphs.curves[1]), 742, 8);

  analyzer.FFTSizePow = 14;
  analyzer.Decay = 0.5;
  YXmlItem saved, again;
  moduletest::Save(t, saved);
  ModuleRig other("Transformer SC", 48000, 2, 2, 1);
  auto& u = other.As<YTransformerSTFT>();
  moduletest::StoreRoundTrip(t, u);
  EXPECT_EQ(u.SpectrumAnalyzer.FFTSizePow, 14);
  EXPECT_EQ(u.SpectrumAnalyzer.Decay, 0.5);
  EXPECT_EQ(u.SpectrumAnalyzer.Source, 4);
  moduletest::Save(u, again);
  ASSERT_NE(saved.FindSubItem(YString("Analyzer")), nullptr);
  EXPECT_EQ(moduletest::XmlText(*again.FindSubItem(YString("Analyzer"))),
            moduletest::XmlText(*saved.FindSubItem(YString("Analyzer"))));
}
