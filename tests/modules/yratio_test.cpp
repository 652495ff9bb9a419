// The ratio module: its curves against an independent evaluation, the merge at the ends and
// the middle, the missing side-chain, volume and ramps.
#include <gtest/gtest.h>

#include <cmath>

#include "module_rig.h"
#include "modules/yratio.h"
#include "reference_script.h"
#include "audio_plugin_probe.h"

using moduletest::ModuleRig;
using moduletest::SetValue;

namespace {

struct RatioRig : ModuleRig {
  RatioRig() : ModuleRig("Ratio") {}
  YRatio& R() { return As<YRatio>(); }
  // Main input 1 on the left and 2 on the right, side-chain 10 and 20; returns the outputs.
  std::vector<std::vector<float>> Run(int32_t n) {
    Buses in(2, n), out(1, n);
    std::fill(in[0].begin(), in[0].end(), 1.0f);
    std::fill(in[1].begin(), in[1].end(), 2.0f);
    std::fill(in[2].begin(), in[2].end(), 10.0f);
    std::fill(in[3].begin(), in[3].end(), 20.0f);
    Process(in.Get(), out.Get(), n);
    return out.data;
  }
};

}  // namespace

TEST(YRatio, ParametersAndLayout) {
  RatioRig rig;
  YRatio& r = rig.R();
  EXPECT_TRUE(r.nameTexts[0] == YString("YRatio"));
  EXPECT_TRUE(YAudioPluginProbe::secondaryName(r) == YString("Tools"));
  EXPECT_EQ(r.InputBusCount, 2);
  EXPECT_EQ(r.Mode.value.Get(), 2);
  EXPECT_EQ(r.Mode.value.count, 8);
  EXPECT_TRUE(r.Mode.value.GetItemText(2) == YString("Constant power"));
  EXPECT_TRUE(YString(r.Panorama.shortName) == YString("panorama"));
  EXPECT_DOUBLE_EQ(r.Ratio.value.Get(), 0.5);
  EXPECT_DOUBLE_EQ(r.Ratio.value.inc, 0.00025);
  EXPECT_DOUBLE_EQ(r.Panorama.value.maxinc, 0.005);
  EXPECT_EQ(r.GetLatency(), 0);
  EXPECT_EQ(r.GetTailLength(), 0);
  EXPECT_TRUE(r.Volume.GetValueText() == FormatDecibels(1));
}

TEST(YRatio, MergeGainsMatchAnIndependentEvaluation) {
  std::vector<float> x;
  for (int i = 0; i <= 40; ++i) x.push_back(static_cast<float>(i) / 40.0f);
  const auto reference = testutil::ReferenceLines("crossfade_gains.py", {testutil::Join(x, " ", 9)});
  for (int32_t mode = 0; mode < 8; ++mode) {
    std::vector<float> side(x.size()), main(x.size());
    YRatio::FillMergeGains(mode, x.data(), side.data(), main.data(), static_cast<int32_t>(x.size()));
    for (size_t i = 0; i < x.size(); ++i) {
      const auto& row = reference[i * 8 + static_cast<size_t>(mode)];
      ASSERT_NEAR(side[i], row[0], 2e-6) << mode << " " << x[i];
      ASSERT_NEAR(main[i], row[1], 2e-6) << mode << " " << x[i];
    }
  }
}

TEST(YRatio, EndsPassOneInputAndCurvesMeetInTheMiddle) {
  const int32_t n = 32;
  for (int32_t mode = 0; mode < 8; ++mode) {
    for (double ratio : {0.0, 1.0}) {
      RatioRig rig;
      rig.R().Mode.value.SetStep(mode);
      SetValue(rig.R().Ratio, ratio);
      rig.Run(n);
      const auto out = rig.Run(n);
      ASSERT_NEAR(out[0][n - 1], ratio == 0 ? 1.0f : 10.0f, 1e-6) << mode;
      ASSERT_NEAR(out[1][n - 1], ratio == 0 ? 2.0f : 20.0f, 1e-5) << mode;
      // At either end the far input's gain is exactly 0 in every curve (the constant-power
      // cosine included), so the path feeding it is left out of the block.
      EXPECT_TRUE(rig.R().IsInputUnheard(ratio == 0 ? 1 : 0)) << mode << " at " << ratio;
      EXPECT_FALSE(rig.R().IsInputUnheard(ratio == 0 ? 0 : 1)) << mode << " at " << ratio;
    }
  }
  struct Case {
    int32_t mode;
    double ratio;
    double gainMain;
    double gainSide;
  } cases[] = {{2, 0.5, std::sqrt(0.5), std::sqrt(0.5)}, {1, 0.5, 0.5, 0.5}, {0, 0.5, 0.25, 0.25},
               {6, 0.25, 1, 1},  {6, 0.6, 1, 1},  {6, 0.75, 1, 1}, {4, 0.5, 1, 1}, {7, 0.3, 1, 1}};
  for (const Case& c : cases) {
    RatioRig rig;
    rig.R().Mode.value.SetStep(c.mode);
    SetValue(rig.R().Ratio, c.ratio);
    rig.Run(n);
    const auto out = rig.Run(n);
    EXPECT_NEAR(out[0][0], c.gainMain + 10 * c.gainSide, 1e-5) << c.mode << " " << c.ratio;
  }
}

TEST(YRatio, WithoutADistinctSideChainTheMainInputIsProcessedOnly) {
  const int32_t n = 16;
  RatioRig rig;
  SetValue(rig.R().Ratio, 1);
  SetValue(rig.R().Volume, 0.5);
  SetValue(rig.R().Gain, 6);
  ModuleRig::Buses in(1, n), out(1, n);
  std::fill(in[0].begin(), in[0].end(), 1.0f);
  std::vector<float*> pointers = {in[0].data(), in[1].data(), in[0].data(), in[1].data()};
  rig.Process(pointers.data(), out.Get(), n);
  rig.Process(pointers.data(), out.Get(), n);
  EXPECT_NEAR(out[0][n - 1], 0.25 * std::pow(10.0, 6.0 / 20), 1e-6);
}

TEST(YRatio, VolumeZeroSilencesTheMainInputOnly) {
  const int32_t n = 16;
  RatioRig rig;
  SetValue(rig.R().Volume, 0);
  rig.R().Mode.value.SetStep(1);
  SetValue(rig.R().Ratio, 0.5);
  rig.Run(n);
  const auto out = rig.Run(n);
  EXPECT_NEAR(out[0][n - 1], 5.0f, 1e-6);
  EXPECT_TRUE(rig.R().Volume.GetValueText() == YString("silence"));
}

TEST(YRatio, AMovingRatioRampsAcrossTheBlock) {
  for (int32_t n : {64, 1500}) {
    RatioRig rig;
    rig.R().Mode.value.SetStep(1);
    SetValue(rig.R().Ratio, 0);
    rig.Run(n);
    SetValue(rig.R().Ratio, 1);
    const auto out = rig.Run(n);
    for (int32_t i = 0; i < n; i += 7) {
      const double x = static_cast<double>(i) / n;
      ASSERT_NEAR(out[0][i], (1 - x) * 1 + x * 10, 2e-5) << n << " " << i;
    }
    const auto steady = rig.Run(n);
    EXPECT_NEAR(steady[0][0], 10.0f, 1e-6);
  }
}

TEST(YRatio, InPlaceEqualsOutOfPlace) {
  const int32_t n = 100;
  RatioRig a, b;
  for (RatioRig* rig : {&a, &b}) {
    rig->R().Mode.value.SetStep(4);
    SetValue(rig->R().Panorama, 0.3);
    SetValue(rig->R().Ratio, 0.7);
  }
  ModuleRig::Buses in(2, n), out(1, n);
  for (int c = 0; c < 4; ++c) {
    for (int32_t i = 0; i < n; ++i) in[c][i] = std::sin(0.1f * i * (c + 1));
  }
  ModuleRig::Buses shared = in;
  a.Process(in.Get(), out.Get(), n);
  b.Process(shared.Get(), shared.Get(), n);
  EXPECT_EQ(shared[0], out[0]);
  EXPECT_EQ(shared[1], out[1]);
}

// At rest (volume, pan and gain at unity and steady) a steady merge forms its mix from the main
// input itself; the bits are those of the main input copied to the outputs and merged there,
// for every layout of the buffers: apart, in place, both outputs in one buffer (each merge then
// works on what the one before left there), and the left output in the right input's buffer
// (whose copy then carries the left input).
TEST(YRatio, AMergeAtRestGivesTheBitsOfTheCopyAndTheMergeInEveryLayout) {
  const int32_t n = 45;
  enum Layout { kApart, kInPlace, kSharedOutput, kLeftOverRightInput };
  for (const Layout layout : {kApart, kInPlace, kSharedOutput, kLeftOverRightInput}) {
    RatioRig rig;
    rig.R().Mode.value.SetStep(1);
    SetValue(rig.R().Ratio, 0.5);
    rig.Run(n);
    ModuleRig::Buses in(2, n), out(1, n);
    for (int c = 0; c < 4; ++c) {
      for (int32_t i = 0; i < n; ++i) in[c][i] = std::sin(0.37f * static_cast<float>(i) * static_cast<float>(c + 1)) * 0.8f;
    }
    const auto original = in.data;
    float* main[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    if (layout == kInPlace) outputs[0] = main[0], outputs[1] = main[1];
    if (layout == kSharedOutput) outputs[1] = outputs[0];
    if (layout == kLeftOverRightInput) outputs[0] = main[1];
    float* inputs[4] = {main[0], main[1], in[2].data(), in[3].data()};
    rig.Process(inputs, outputs, n);
    // The linear curve halfway: both gains exactly 0.5.
    auto merge = [](float y, float side) { return 0.5f * side + 0.5f * y; };
    std::vector<float> left(n), right(n);
    for (int32_t i = 0; i < n; ++i) {
      const float l = original[0][i];
      const float r = original[1][i];
      const float sl = original[2][i];
      const float sr = original[3][i];
      switch (layout) {
        case kApart:
        case kInPlace:
          left[i] = merge(l, sl);
          right[i] = merge(r, sr);
          break;
        case kSharedOutput:
          left[i] = right[i] = merge(merge(r, sl), sr);
          break;
        case kLeftOverRightInput:
          left[i] = merge(l, sl);
          right[i] = merge(l, sr);
          break;
      }
    }
    const std::vector<float> gotLeft(outputs[0], outputs[0] + n);
    const std::vector<float> gotRight(outputs[1], outputs[1] + n);
    EXPECT_EQ(gotLeft, left) << "layout " << layout;
    EXPECT_EQ(gotRight, right) << "layout " << layout;
  }
}

// Volume, pan and gain at rest are passed by: a change of any one after a block at rest must
// still ramp the main input over the next block and hold after it, and a return to rest must
// ramp back to the plain merge.
TEST(YRatio, AnInputControlChangeFromRestRampsAndReturns) {
  const int32_t n = 64;
  const double up = std::pow(10.0, 6.0 / 20);
  // The linear curve halfway: half of each input, side-chains 10 and 20, main inputs 1 and 2.
  auto merged = [](double main, double side) { return 0.5 * side + 0.5 * main; };
  struct Case {
    const char* name;
    void (*set)(YRatio&, bool moved);
    double mainL;
    double mainR;
  } cases[] = {
      {"gain", [](YRatio& r, bool moved) { SetValue(r.Gain, moved ? 6 : 0); }, up, 2 * up},
      {"volume", [](YRatio& r, bool moved) { SetValue(r.Volume, moved ? 0.5 : 1); }, 0.25, 0.5},
      {"panorama", [](YRatio& r, bool moved) { SetValue(r.Panorama, moved ? 0.5 : 0); }, 0.5, 2.5},
  };
  for (const Case& c : cases) {
    RatioRig rig;
    rig.R().Mode.value.SetStep(1);
    SetValue(rig.R().Ratio, 0.5);
    rig.Run(n);
    const auto rest = rig.Run(n);
    const double restL = merged(1, 10);
    const double restR = merged(2, 20);
    const double movedL = merged(c.mainL, 10);
    const double movedR = merged(c.mainR, 20);
    auto expectRamp = [&](double fromL, double fromR, double toL, double toR) {
      const auto out = rig.Run(n);
      for (int32_t i = 0; i < n; i += 5) {
        const double x = static_cast<double>(i) / n;
        ASSERT_NEAR(out[0][i], fromL + (toL - fromL) * x, std::fabs(toL - fromL) / n + 1e-5) << c.name << " " << i;
        ASSERT_NEAR(out[1][i], fromR + (toR - fromR) * x, std::fabs(toR - fromR) / n + 1e-5) << c.name << " " << i;
      }
    };
    c.set(rig.R(), true);
    expectRamp(restL, restR, movedL, movedR);
    const auto held = rig.Run(n);
    EXPECT_NEAR(held[0][n / 2], movedL, 1e-5) << c.name;
    EXPECT_NEAR(held[1][n / 2], movedR, 1e-5) << c.name;
    c.set(rig.R(), false);
    expectRamp(movedL, movedR, restL, restR);
    EXPECT_EQ(rig.Run(n), rest) << c.name;
  }
}

// The merge gains are kept from block to block: on one module every change of curve or ratio
// must reach the merge and the unheard marks, and a ratio that is still to glide marks neither
// input unheard.
TEST(YRatio, KeptGainsFollowEveryCurveAndRatioChange) {
  const int32_t n = 32;
  struct Step {
    int32_t mode;
    double ratio;
    double gainMain;
    double gainSide;
  } steps[] = {{1, 0.0, 1, 0},   {1, 0.5, 0.5, 0.5}, {0, 0.5, 0.25, 0.25}, {2, 0.5, std::sqrt(0.5), std::sqrt(0.5)},
               {2, 1.0, 0, 1},   {0, 1.0, 0, 1},     {6, 0.25, 1, 1},      {1, 0.25, 0.75, 0.25},
               {1, 0.0, 1, 0},   {4, 0.5, 1, 1}};
  RatioRig rig;
  for (const Step& s : steps) {
    const bool glides = !(s.ratio == rig.R().Ratio.value.Get());
    rig.R().Mode.value.SetStep(s.mode);
    SetValue(rig.R().Ratio, s.ratio);
    if (glides) {
      EXPECT_FALSE(rig.R().IsInputUnheard(0)) << s.mode << " " << s.ratio;
      EXPECT_FALSE(rig.R().IsInputUnheard(1)) << s.mode << " " << s.ratio;
    }
    rig.Run(n);
    const auto out = rig.Run(n);
    EXPECT_NEAR(out[0][0], s.gainMain + 10 * s.gainSide, 1e-5) << s.mode << " " << s.ratio;
    EXPECT_EQ(rig.R().IsInputUnheard(1), s.gainSide == 0) << s.mode << " " << s.ratio;
    EXPECT_EQ(rig.R().IsInputUnheard(0), s.gainMain == 0) << s.mode << " " << s.ratio;
  }
}

// An input back from silence arrives late by its path's latency: the merge holds its ratio
// until then and plays the ratio's course from there as it came, delayed by that hold, the
// same at every block size; afterwards the merge takes the ratio as it stands again.
TEST(YRatio, AReturningInputHoldsTheMixThenPlaysTheRatiosCourseDelayed) {
  constexpr int32_t kWait = 448;
  constexpr int32_t kLength = 1344;
  // Still, a step, a ramp over several blocks, still for as long as the hold at the end.
  const auto course = [](int32_t t) { return t < 100 ? 1.0 : t < 160 ? 0.75 : t < 700 ? 0.75 - (t - 160) / 720.0 : 0.0; };
  for (const int32_t block : {1, 7, 64}) {
    RatioRig waited;
    RatioRig plain;
    for (RatioRig* rig : {&waited, &plain}) {
      SetValue(rig->R().Ratio, 1);
      rig->Run(64);
    }
    waited.R().WaitForInput(1, kWait);
    EXPECT_FALSE(waited.R().IsInputUnheard(0)) << block;
    std::vector<std::vector<float>> a(2), b(2);
    for (int32_t t = 0; t < kLength; t += block) {
      SetValue(waited.R().Ratio, course(t + block));
      SetValue(plain.R().Ratio, course(t + block - kWait));
      const auto x = waited.Run(block);
      const auto y = plain.Run(block);
      for (size_t c = 0; c < 2; ++c) {
        a[c].insert(a[c].end(), x[c].begin(), x[c].end());
        b[c].insert(b[c].end(), y[c].begin(), y[c].end());
      }
    }
    for (size_t c = 0; c < 2; ++c) {
      int32_t wrong = 0;
      for (size_t i = 0; i < a[c].size(); ++i) wrong += a[c][i] != b[c][i] ? 1 : 0;
      EXPECT_EQ(wrong, 0) << "blocks of " << block << ", channel " << c;
    }
    // The course stood still for as long as the hold: the merge takes a change at once again.
    EXPECT_TRUE(waited.R().IsInputUnheard(1)) << block;
    for (const double ratio : {0.25, 0.0}) {
      SetValue(waited.R().Ratio, ratio);
      SetValue(plain.R().Ratio, ratio);
      EXPECT_EQ(waited.Run(64), plain.Run(64)) << block << " " << ratio;
    }
  }
}
