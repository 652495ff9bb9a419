// The morph: its fresh texts and defaults, the compression curves and the box mean against
// numpy, the routing of A and B, the gate, the formant-shifted product, the level match, its
// states and stored curves, and the morph of a main input with a side-chain.
#include "modules/ymorph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "module_rig.h"
#include "stft_measure.h"

using moduletest::ModuleRig;
using moduletest::SetValue;
using namespace spectraltest;

namespace {

struct MorphRig : ModuleRig {
  explicit MorphRig(double rate = 48000, int32_t channels = 2) : ModuleRig("Morph", rate, channels, 2, 1) {}
  YMorphSTFT& Mo() { return As<YMorphSTFT>(); }

  // One frame straight through the frame routine: spectra of the main input and the
  // side-chain per channel, the output per channel.
  std::vector<std::vector<float>> Frame(const std::vector<std::vector<float>>& main,
                                        const std::vector<std::vector<float>>& side) {
    YMorphSTFT& m = Mo();
    const int32_t n = m.FrameSize, stride = m.ChannelStride;
    std::vector<std::vector<float>> in(static_cast<size_t>(2 * stride), std::vector<float>(n, 0.0f));
    std::vector<std::vector<float>> out(main.size(), std::vector<float>(n, 0.0f));
    for (size_t c = 0; c < main.size(); ++c) {
      in[c] = main[c];
      in[static_cast<size_t>(stride) + c] = side[c];
    }
    std::vector<float*> inPointers, outPointers;
    for (auto& v : in) inPointers.push_back(v.data());
    for (auto& v : out) outPointers.push_back(v.data());
    m.UpdateIfParametersChanged();
    m.ProcessSpectrum(inPointers.data(), outPointers.data(), n);
    return out;
  }
};

// A packed spectrum whose bin k has magnitude magnitude(k) and phase 0.3 k.
template <class F>
std::vector<float> Spectrum(int32_t n, F magnitude) {
  std::vector<float> s(static_cast<size_t>(n), 0.0f);
  for (int32_t k = 1; k < n / 2; ++k) {
    s[2 * k] = static_cast<float>(magnitude(k) * std::cos(0.3 * k));
    s[2 * k + 1] = static_cast<float>(magnitude(k) * std::sin(0.3 * k));
  }
  return s;
}

std::vector<double> Magnitudes(const std::vector<float>& s) {
  std::vector<double> m(s.size() / 2);
  for (size_t k = 0; k < m.size(); ++k) m[k] = std::hypot(s[2 * k], s[2 * k + 1]);
  return m;
}

}  // namespace

TEST(YMorph, AFreshModuleShowsItsDefaultsAndRatioTexts) {
  MorphRig rig;
  YMorphSTFT& m = rig.Mo();
  EXPECT_TRUE(m.Ratio.GetValueText() == YString("A 50% , B 50%"));
  struct Case {
    double ratio;
    const char* text;
  } cases[] = {{0.5, "A 50% , B 50%"}, {0.3, "A 70% , B 30%"}, {0, "A 100% , B 0%"}, {1, "A 0% , B 100%"},
               {0.125, "A 88% , B 12%"}, {0.135, "A 86% , B 14%"}};
  for (const Case& c : cases) {
    EXPECT_TRUE(YMorphRatioValue::GetText(c.ratio) == YString::ConstructFromAscii(c.text)) << c.ratio;
  }
  EXPECT_NEAR(m.Ratio.value.FromNormalized(m.Ratio.ParseValue(YString("30"))), 0.3, 1e-12);
  EXPECT_TRUE(m.FollowRatio.IsOn());
  EXPECT_FALSE(m.Frame.MidSide.IsOn());
  EXPECT_DOUBLE_EQ(m.Wet.value.Get(), 1);
  EXPECT_DOUBLE_EQ(m.DryA.value.Get(), 0);
  EXPECT_DOUBLE_EQ(m.DryB.value.Get(), 0);
  EXPECT_DOUBLE_EQ(m.A.compression.value.Get(), 0.25);
  EXPECT_DOUBLE_EQ(m.B.compression.value.Get(), -0.25);
  EXPECT_DOUBLE_EQ(m.A.tone.value.Get(), -6);
  EXPECT_DOUBLE_EQ(m.B.shapingThreshold.value.Get(), -60);
  EXPECT_TRUE(m.FormantShift.FormatValue(m.FormantShift.GetNormalized()) == YString("0"));
  for (YEnvelope* curve : {&m.CurveA, &m.CurveB}) {
    EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(*curve, 0.3), 0.3, 1e-9);
    EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(*curve, 1.0), 1.0, 1e-9);
  }
}

// Every point of the two morphing curves is a row of four parameters that controllers can
// drive, and a driven point moves what the frame routine reads; hosts do not list them.
TEST(YMorph, TheMorphingCurvesPointsAreParametersThatMoveTheCurves) {
  MorphRig rig;
  YMorphSTFT& m = rig.Mo();
  m.BuildParameterTable(true);
  for (const char* name : {"Morphing curve A - Point 1 X", "Morphing curve A - Point 32 smoothness",
                           "Morphing curve B - Point 2 Y", "Morphing curve B - Point 7 curvature"}) {
    const int32_t row = m.FindParameterIndexByName(YString::ConstructFromAscii(name));
    ASSERT_GE(row, 0) << name;
    EXPECT_EQ(m.GetTable()[row].parameter->optionsA & YValueEvent::kHostVisible, 0) << name;
  }
  const int32_t row = m.FindParameterIndexByName(YString("Morphing curve B - Point 2 Y"));
  ASSERT_GE(row, 0);
  // The line from (0, 0) to (1, 1) driven to end at (1, 0.5).
  m.GetTable()[row].parameter->SetTargetNormalized(0.5);
  YEnvelopeEvaluator evaluator;
  evaluator.Update(m.CurveB, false, false);
  EXPECT_NEAR(evaluator.GetValue(0.5), 0.25, 1e-9);
  evaluator.Update(m.CurveA, false, false);
  EXPECT_NEAR(evaluator.GetValue(0.5), 0.5, 1e-9);
}

TEST(YMorph, CompressionCurvesAndTheBoxMeanMatchNumpy) {
  // C at 0.1, 0.25, 0.4, 0.6, 0.75, 0.9 for k = -c f, from numpy's evaluation of the two sections.
  struct Curve {
    double compression;
    double values[6];
  } curves[] = {{0.25, {0.1488, 0.304688, 0.4248, 0.5752, 0.695312, 0.8512}},
                {-0.25, {0.0752, 0.195312, 0.3512, 0.6488, 0.804688, 0.9248}},
                {1, {0.2952, 0.46875, 0.4992, 0.5008, 0.53125, 0.7048}},
                {-1, {0.0008, 0.03125, 0.2048, 0.7952, 0.96875, 0.9992}}};
  const double xs[6] = {0.1, 0.25, 0.4, 0.6, 0.75, 0.9};
  for (const Curve& c : curves) {
    YMorphCompressionCurve curve;
    YMorph::PrepareSide(curve, c.compression, 1.0);
    ASSERT_TRUE(curve.active);
    for (int32_t i = 0; i < 6; ++i) EXPECT_NEAR(curve(xs[i]), c.values[i], 1e-6) << c.compression << " " << xs[i];
  }
  YMorphCompressionCurve off;
  YMorph::PrepareSide(off, 0.8, 0.0);
  EXPECT_FALSE(off.active);

  const float src[10] = {3, -1, 4, 1, -5, 9, 2, 6, 5, 3};
  struct Box {
    int32_t w;
    double values[10];
  } boxes[] = {{1, {3, 0, 4, 1, 0, 9, 2, 6, 5, 3}},
               {2, {1.5, 1, 1.5, 2.5, 0, 2, 5.5, 4, 5.5, 4}},
               {3, {0.666667, 2, 1.333333, 0, 1.666667, 2, 5.666667, 4.333333, 4.666667, 2.666667}},
               {4, {0.5, 1.5, 1.75, 0, 2.25, 1.75, 3, 5.5, 4, 3.5}},
               {7, {1, 0.285714, 1.571429, 1.857143, 2.285714, 3.142857, 3, 2.857143, 3.571429, 2.285714}}};
  for (const Box& b : boxes) {
    float dst[10];
    YMorph::BoxMean(dst, src, 10, b.w, true);
    for (int32_t i = 0; i < 10; ++i) EXPECT_NEAR(dst[i], b.values[i], 1e-5) << b.w << " " << i;
  }
}

TEST(YMorph, SoloSwapAndTheInputSwitchesChooseASAndBsSources) {
  MorphRig rig(48000, 2);
  const int32_t n = rig.Mo().FrameSize;
  const std::vector<std::vector<float>> main = {Spectrum(n, [](int32_t k) { return 1.0 + k % 3; }),
                                                Spectrum(n, [](int32_t k) { return 2.0 + k % 5; })};
  const std::vector<std::vector<float>> side = {Spectrum(n, [](int32_t k) { return 0.5 + k % 7; }),
                                                Spectrum(n, [](int32_t k) { return 0.2 + k % 2; })};
  YMorphSTFT& m = rig.Mo();
  // Solo A wins over Solo B and ignores Swap and LR encoding.
  m.SwapAB.SetOn(true);
  m.LREncoding.SetOn(true);
  m.A.solo.SetOn(true);
  m.B.solo.SetOn(true);
  EXPECT_EQ(rig.Frame(main, side), main);
  m.A.solo.SetOn(false);
  EXPECT_EQ(rig.Frame(main, side), side);
  m.B.solo.SetOn(false);
  m.LREncoding.SetOn(false);
  m.SwapAB.SetOn(false);

  // With the wet signal off, Dry A and Dry B show which signals are A and B.
  SetValue(m.Wet, 0.0);
  SetValue(m.DryRange, 0.0);
  struct Case {
    bool swap, mainOnly, lr;
    double dryA, dryB;
    // Expected per channel: weights of main and side of that channel (or of main 0 and 1).
    double mainWeight, sideWeight;
    bool leftRight;
  } cases[] = {{false, false, false, 1, 0, 1, 0, false}, {false, false, false, 0, 1, 0, 1, false},
               {true, false, false, 1, 0, 0, 1, false},  {true, true, false, 1, 1, 0, 2, false},
               {false, true, false, 0, 1, 1, 0, false},  {false, false, true, 1, 1, 1, 1, true}};
  for (const Case& c : cases) {
    m.SwapAB.SetOn(c.swap);
    m.MainInputOnly.SetOn(c.mainOnly);
    m.LREncoding.SetOn(c.lr);
    SetValue(m.DryA, c.dryA);
    SetValue(m.DryB, c.dryB);
    const auto out = rig.Frame(main, side);
    for (size_t ch = 0; ch < 2; ++ch) {
      for (int32_t i = 2; i < n; ++i) {
        const double expected = c.leftRight ? main[0][i] * c.mainWeight + main[1][i] * c.sideWeight
                                            : main[ch][i] * c.mainWeight + side[ch][i] * c.sideWeight;
        ASSERT_NEAR(out[ch][i], expected, 1e-4) << c.swap << c.mainOnly << c.lr << " " << ch << " " << i;
      }
    }
  }
}

TEST(YMorph, TheGateAttenuatesThreeDecibelsPerDecibelBelowItsThreshold) {
  // A frame whose loudest A bin lies 10 dB below -50 dB x M is 30 dB down; the level match
  // brings the output's summed magnitude to the reference, which follows the gated A while B
  // is far below it.
  double sums[2];
  for (int32_t gated = 0; gated < 2; ++gated) {
    MorphRig rig(48000, 1);
    YMorphSTFT& m = rig.Mo();
    const int32_t n = m.FrameSize, M = n / 2;
    const double loudest = std::pow(10.0, -60 / 20.0) * M;
    SetValue(m.A.gate, gated ? -50.0 : -100.0);
    SetValue(m.B.gain, -24.0);
    SetValue(m.AutoLevelLimit, 100.0);
    const auto a = Spectrum(n, [&](int32_t k) { return k == 100 ? loudest : loudest * 0.5; });
    const auto b = Spectrum(n, [&](int32_t k) { return k == 100 ? loudest * 1e-2 : loudest * 5e-3; });
    const auto out = rig.Frame({a}, {b});
    double sum = 0;
    for (double v : Magnitudes(out[0])) sum += v;
    sums[gated] = sum;
  }
  EXPECT_NEAR(20 * std::log10(sums[1] / sums[0]), -30.0, 0.05);
}

TEST(YMorph, FormantShiftReadsBsEnvelopeAtTheScaledBin) {
  struct Case {
    double semitones;
    double factor;
  } cases[] = {{0, 1}, {12, 0.5}, {-12, 2}, {7, 0.6674199270850172}};
  for (const Case& c : cases) {
    MorphRig rig(48000, 1);
    YMorphSTFT& m = rig.Mo();
    const int32_t n = m.FrameSize, M = n / 2;
    // Every conditioning step neutral: ratio at the B end with no dry range (smoothing width
    // 1, flattening width 1), no compression, tone or flattening.
    SetValue(m.Ratio, 0.999);
    SetValue(m.DryRange, 0.0);
    for (YPercentParameter* p : {&m.A.compression, &m.B.compression, &m.CompressionOut, &m.A.shaping, &m.FlatteningOut}) {
      SetValue(*p, 0.0);
    }
    SetValue(m.A.tone, 0.0);
    SetValue(m.FormantShift, c.semitones);
    const auto a = Spectrum(n, [](int32_t) { return 1.0; });
    const auto b = Spectrum(n, [](int32_t k) { return static_cast<double>(k); });
    const std::vector<double> out = Magnitudes(rig.Frame({a}, {b})[0]);
    // B's envelope at i F, linearly interpolated, and B's last bin from the top on.
    auto envelope = [&](int32_t i) { return std::min(i * c.factor, static_cast<double>(M - 1)); };
    const double scale = out[10] / envelope(10);
    for (int32_t i = 1; i < M; ++i) {
      ASSERT_NEAR(out[i], envelope(i) * scale, 2e-3 * out[10] * M / 10) << c.semitones << " " << i;
    }
  }
}

TEST(YMorph, AHighRatioCarriesTheSideChainsEnvelopeOverTheMainInput) {
  // A = white noise on the main input, B = a vowel on the side-chain, through whole blocks.
  const double rate = 48000;
  const size_t length = 72000;
  const std::vector<float> noise = Noise(0.3, length);
  std::vector<float> vowel(length, 0.0f);
  const double formants[3] = {600, 1500, 3000};
  for (int32_t h = 1; h * 120.0 < 8000; ++h) {
    double e = 0.01;
    for (double f : formants) e += 1 / (1 + std::pow((h * 120.0 - f) / 200, 2));
    for (size_t i = 0; i < length; ++i) vowel[i] += static_cast<float>(0.05 * e * std::sin(2 * kPi * h * 120.0 * i / rate));
  }
  auto bandLevels = [&](const std::vector<float>& x) {
    // Levels of 40 bands of 200 Hz, from 200 Hz up.
    std::vector<double> levels;
    for (int32_t band = 1; band <= 40; ++band) {
      double e = 0;
      for (double f = band * 200.0; f < band * 200.0 + 200; f += 20) e += std::pow(AmplitudeAt(x, 24000, 32768, f, rate), 2);
      levels.push_back(10 * std::log10(e + 1e-20));
    }
    return levels;
  };
  auto correlation = [](const std::vector<double>& x, const std::vector<double>& y) {
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i) mx += x[i] / x.size(), my += y[i] / y.size();
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
      xy += (x[i] - mx) * (y[i] - my);
      xx += (x[i] - mx) * (x[i] - mx);
      yy += (y[i] - my) * (y[i] - my);
    }
    return xy / std::sqrt(xx * yy);
  };
  MorphRig rig(rate, 2);
  SetValue(rig.Mo().Ratio, 0.85);
  const std::vector<float> out = RunModule(rig, noise, 512, nullptr, &vowel);
  const std::vector<double> levels = bandLevels(out);
  EXPECT_GT(correlation(levels, bandLevels(vowel)), 0.9);
  EXPECT_LT(std::fabs(correlation(levels, bandLevels(noise))), 0.5);
}

TEST(YMorph, CurvesTravelAsGraph0AndGraph1AndStatesFollowTheFrameSize) {
  MorphRig rig;
  YMorphSTFT& m = rig.Mo();
  YEnvelopePoint point;
  point.x = 0.5;
  point.y = 0.8;
  m.CurveA.AddPoint(point);
  m.CurveA.Sort();
  SetValue(m.Ratio, 0.3);
  m.SwapAB.SetOn(true);
  MorphRig other;
  moduletest::StoreRoundTrip(m, other.Mo());
  EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(other.Mo().CurveA, 0.5), 0.8, 1e-9);
  EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(other.Mo().CurveB, 0.5), 0.5, 1e-9);
  EXPECT_NEAR(other.Mo().Ratio.value.Get(), 0.3, 1e-12);
  EXPECT_TRUE(other.Mo().SwapAB.IsOn());
  // A damaged curve of one point loads as the straight line.
  YXmlItem item;
  YArchive save{YArchive::Storing, &item};
  m.Store(save);
  YXmlItem* graph = item.FindSubItem(YString("Graph1"));
  ASSERT_NE(graph, nullptr);
  YXmlItem::DeleteSubItems(graph->subItems);
  MorphRig damaged;
  YArchive load{YArchive::HashKeys, &item};
  damaged.Mo().Store(load);
  EXPECT_NEAR(YEnvelopeEvaluator::EvaluateOnce(damaged.Mo().CurveB, 0.25), 0.25, 1e-9);

  // Followers and whitening hold N/2 zeros per channel after a new buffer size.
  SetValue(m.B.release, 1.0);
  SetValue(m.B.shaping, 1.0);
  const int32_t n = m.FrameSize;
  rig.Frame({Spectrum(n, [](int32_t k) { return 1.0 + k; }), Spectrum(n, [](int32_t) { return 1.0; })},
            {Spectrum(n, [](int32_t k) { return 1.0 + k; }), Spectrum(n, [](int32_t) { return 1.0; })});
  m.Frame.BufferSize.value.Set(9);
  m.Setup();
  EXPECT_EQ(m.FrameSize, 512);
  for (YMorphFollowerState* state : {&m.FollowerA, &m.FollowerB, &m.FollowerOut}) {
    ASSERT_EQ(state->smoothed.size(), 2u);
    for (const auto& v : state->smoothed) {
      ASSERT_EQ(v->count, 256);
      for (float x : *v) ASSERT_EQ(x, 0.0f);
    }
  }
  for (const auto& v : m.Whitening.averages) {
    ASSERT_EQ(v->count, 256);
    for (double x : *v) ASSERT_EQ(x, 0.0);
  }
}
