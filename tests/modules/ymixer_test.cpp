// The mixer: its inputs, mute and solo, volume and pan, the merge modes with their dry/wet
// weighting, mode changes and stored keys.
#include <gtest/gtest.h>

#include <cmath>

#include "module_rig.h"
#include "modules/ymixer.h"

using moduletest::ModuleRig;
using moduletest::SetValue;

namespace {

constexpr int32_t kN = 64;

struct MixerRig : ModuleRig {
  explicit MixerRig(int32_t inputs = 3, int32_t channels = 2) : ModuleRig("Mixer", 48000, channels, inputs, 1), in(inputs, kN), out(1, kN) {
    for (int32_t b = 0; b < inputs; ++b) {
      for (int32_t i = 0; i < kN; ++i) {
        in[b * 2][i] = 0.1f * (b + 1) * std::sin(0.07f * (b + 1) * i + 0.3f);
        in[b * 2 + 1][i] = 0.05f * (b + 1) * std::cos(0.05f * (b + 2) * i);
      }
    }
  }
  YMixer& M() { return As<YMixer>(); }
  YMixerInput& I(int k) { return *M().Inputs[static_cast<size_t>(k)]; }
  const std::vector<std::vector<float>>& Run() {
    Process(in.Get(), out.Get(), kN);
    return out.data;
  }
  Buses in, out;
};

}  // namespace

TEST(YMixer, ParametersOfEachInput) {
  MixerRig rig;
  ASSERT_EQ(rig.M().Inputs.size(), 6u);
  // Input 1 has seven parameters, inputs 2 to 6 ten each.
  EXPECT_EQ(rig.M().ownParameters.count, 6 + 5 * 9);
  EXPECT_TRUE(YString(rig.I(0).Panel.name) == YString("Input 1"));
  EXPECT_TRUE(YString(rig.I(2).Mute.shortName) == YString("Mute3"));
  EXPECT_TRUE(YString(rig.I(1).DryWet.shortName) == YString("DryWet2"));
  EXPECT_TRUE(rig.I(1).DryWet.GetValueText() == YString("100% wet, 100% dry"));
  EXPECT_TRUE(rig.I(1).Mode.value.GetItemText(4) == YString("Frequency shift"));
  EXPECT_TRUE(rig.M().nameTexts[0] == YString("YMixer"));
  EXPECT_DOUBLE_EQ(rig.I(3).Depth.value.Get(), 0.5);
  for (YParameter* p : rig.M().ownParameters) EXPECT_EQ(p->optionsA & YValueEvent::kMarksOwner, 0);
}

TEST(YMixer, OneInputPassesAndVolumeAndPanApply) {
  MixerRig rig(1);
  auto out = rig.Run();
  EXPECT_EQ(out[0], rig.in[0]);
  EXPECT_EQ(out[1], rig.in[1]);
  SetValue(rig.I(0).Volume, 2);
  rig.Run();
  out = rig.Run();
  for (int32_t i = 0; i < kN; ++i) ASSERT_FLOAT_EQ(out[0][i], 4 * rig.in[0][i]);
  SetValue(rig.I(0).Volume, 1);
  SetValue(rig.I(0).Panorama, 1);
  rig.Run();
  out = rig.Run();
  for (int32_t i = 0; i < kN; ++i) {
    ASSERT_EQ(out[0][i], 0.0f);
    ASSERT_FLOAT_EQ(out[1][i], rig.in[0][i] + rig.in[1][i]);
  }
  // Mono: no pan law, the volume still applies.
  MixerRig mono(1, 1);
  SetValue(mono.I(0).Panorama, 1);
  SetValue(mono.I(0).Volume, 0.5);
  mono.Run();
  const auto m = mono.Run();
  for (int32_t i = 0; i < kN; ++i) ASSERT_FLOAT_EQ(m[0][i], 0.25f * mono.in[0][i]);
}

TEST(YMixer, MuteAndSolo) {
  struct Case {
    int muted;
    int soloed;
    int mode;  // of inputs 2 and 3
    bool silent;
  } cases[] = {{0, -1, 3, true}, {-1, 2, 0, false}, {-1, 2, 3, true}};
  for (const Case& c : cases) {
    MixerRig rig;
    if (c.muted >= 0) rig.I(c.muted).Mute.SetOn(true);
    if (c.soloed >= 0) rig.I(c.soloed).Solo.SetOn(true);
    rig.I(1).Mode.value.SetStep(c.mode);
    rig.I(2).Mode.value.SetStep(c.mode);
    const auto out = rig.Run();
    for (int32_t i = 0; i < kN; ++i) {
      ASSERT_FLOAT_EQ(out[0][i], c.silent ? 0.0f : rig.in[4][i]) << c.muted << " " << c.soloed << " " << i;
    }
  }
  MixerRig sum;
  const auto out = sum.Run();
  for (int32_t i = 0; i < kN; ++i) ASSERT_NEAR(out[1][i], sum.in[1][i] + sum.in[3][i] + sum.in[5][i], 1e-7);
}

TEST(YMixer, MergeModesWithTheirDryWetWeights) {
  struct Case {
    int mode;
    double wet;
    double (*expected)(double a, double x);
  } cases[] = {
      {5, 2, [](double a, double x) { return std::max(a, x); }},
      {5, 0, [](double a, double) { return a; }},
      {3, 1, [](double a, double x) { return a + a * x; }},
      {3, -1, [](double a, double x) { return a - a * x; }},
      {3, -1.5, [](double a, double x) { return 0.5 * a - a * x; }},
      {3, 0.5, [](double a, double x) { return a + 0.5 * a * x; }},
  };
  for (const Case& c : cases) {
    MixerRig rig(2);
    rig.I(1).Mode.value.SetStep(c.mode);
    SetValue(rig.I(1).DryWet, c.wet);
    rig.M().UpdateIfParametersChanged();
    // The dry/wet moved from its default: the first block ramps, the second holds.
    rig.Run();
    const auto out = rig.Run();
    for (int32_t i = 0; i < kN; ++i) {
      ASSERT_NEAR(out[0][i], c.expected(rig.in[0][i], rig.in[2][i]), 1e-6) << c.mode << " " << c.wet << " " << i;
    }
  }
}

TEST(YMixer, DepthZeroDelaysByTheFixedLagAndAModeChangeClearsOnlyItsStage) {
  MixerRig rig(3);
  rig.I(1).Mode.value.SetStep(1);
  SetValue(rig.I(1).DryWet, 2);
  SetValue(rig.I(1).Depth, 0);
  rig.I(2).Mute.SetOn(true);
  rig.Run();
  std::vector<float> before = rig.in[0];
  const auto out = rig.Run();
  // y is the sum so far delayed by two samples; Dry/Wet 2 replaces the sum with it.
  for (int32_t i = 2; i < kN; ++i) ASSERT_NEAR(out[0][i], rig.in[0][i - 2], 1e-6) << i;
  ASSERT_NEAR(out[0][0], before[kN - 2], 1e-6);
  YSignalMerger& second = *rig.M().Stages[1];
  YSignalMerger& third = *rig.M().Stages[2];
  EXPECT_EQ(second.mode, 1);
  rig.I(2).Mute.SetOn(false);
  rig.I(2).Mode.value.SetStep(5);
  rig.Run();
  EXPECT_EQ(third.mode, 5);
  rig.I(1).Mode.value.SetStep(3);
  rig.Run();
  EXPECT_EQ(second.mode, 3);
  EXPECT_EQ(third.mode, 5);
}

TEST(YMixer, InPlaceEqualsOutOfPlaceAndSettingsRoundTrip) {
  MixerRig a(2), b(2);
  for (MixerRig* rig : {&a, &b}) {
    rig->I(1).Mode.value.SetStep(4);
    SetValue(rig->I(1).Gain, -3);
    SetValue(rig->I(0).Panorama, -0.25);
  }
  ModuleRig::Buses shared = b.in;
  a.Run();
  float* outs[2] = {shared[0].data(), shared[1].data()};
  b.Process(shared.Get(), outs, kN);
  EXPECT_EQ(shared[0], a.out[0]);
  EXPECT_EQ(shared[1], a.out[1]);
  MixerRig c(2);
  moduletest::StoreRoundTrip(*a.plugin, *c.plugin);
  EXPECT_EQ(c.I(1).Mode.value.Get(), 4);
  EXPECT_DOUBLE_EQ(c.I(1).Gain.value.Get(), -3);
  EXPECT_DOUBLE_EQ(c.I(0).Panorama.value.Get(), -0.25);
}

TEST(YMixer, NoActiveInputClearsTheOutput) {
  MixerRig rig(0);
  std::fill(rig.out[0].begin(), rig.out[0].end(), 3.0f);
  const auto out = rig.Run();
  for (float v : out[0]) ASSERT_EQ(v, 0.0f);
}

// An input whose volume holds at exactly 0 adds nothing, so a modular host may leave out what
// feeds it: its output is then bit for bit the one with that input silent. A volume still
// ramping to or from 0, or an input combined by another merge mode, counts as heard.
TEST(YMixer, AnInputHeldAtVolumeZeroIsUnheard) {
  struct Case {
    int input;
    int mode;
    bool unheard;
  } cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, true}, {1, 3, false}, {2, 5, false}};
  for (const Case& c : cases) {
    MixerRig rig;
    if (c.input > 0) rig.I(c.input).Mode.value.SetStep(c.mode);
    rig.Run();
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(rig.M().IsInputUnheard(k)) << c.input << " " << k;
    SetValue(rig.I(c.input).Volume, 0);
    // The block that ramps the volume down to 0 still hears the input.
    EXPECT_FALSE(rig.M().IsInputUnheard(c.input)) << c.input;
    rig.Run();
    EXPECT_EQ(rig.M().IsInputUnheard(c.input), c.unheard) << c.input << " mode " << c.mode;
    for (int k = 0; k < 3; ++k) {
      if (k != c.input) {
        EXPECT_FALSE(rig.M().IsInputUnheard(k)) << c.input << " " << k;
      }
    }
    if (c.unheard) {
      const auto heard = rig.Run();
      for (int32_t i = 0; i < kN; ++i) rig.in[c.input * 2][i] = rig.in[c.input * 2 + 1][i] = 0.0f;
      const auto silent = rig.Run();
      EXPECT_EQ(heard, silent) << c.input;
    }
    // Coming back (the processing value set as a link sets it), the volume ramps up from 0:
    // heard from that block on.
    rig.I(c.input).Volume.SetProcessing(0.5);
    EXPECT_FALSE(rig.M().IsInputUnheard(c.input)) << c.input;
    rig.Run();
    EXPECT_FALSE(rig.M().IsInputUnheard(c.input)) << c.input;
  }
  MixerRig rig;
  for (int bus : {-1, 3, 6}) EXPECT_FALSE(rig.M().IsInputUnheard(bus)) << bus;
}
