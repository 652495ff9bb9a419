// The volume and panorama module: gains, pan with its law, widening, channel counts and the
// glide of a moving width.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "module_rig.h"
#include "modules/yeffectmodules.h"
#include "modules/yvolumepanorama.h"
#include "text_util.h"
#include "audio_plugin_probe.h"

using moduletest::ModuleRig;
using moduletest::SetValue;

namespace {

struct VolPanRig : ModuleRig {
  explicit VolPanRig(int32_t channels = 2) : ModuleRig("VolPan", 48000, channels) {}
  YSFVolumePanorama& V() { return As<YSFVolumePanorama>(); }
  // Two blocks of constant L and R, so that every ramp has settled; the second block.
  std::vector<std::vector<float>> Run(float l, float r, int32_t n = 16) {
    Buses in(1, n), out(1, n);
    std::fill(in[0].begin(), in[0].end(), l);
    std::fill(in[1].begin(), in[1].end(), r);
    Process(in.Get(), out.Get(), n);
    Process(in.Get(), out.Get(), n);
    return out.data;
  }
};

}  // namespace

TEST(YSFVolumePanorama, ParametersAndStoredKeys) {
  VolPanRig rig;
  const char* keys[] = {"Volume", "Gain", "Panorama", "PanoramaLaw", "GainLeft", "GainRight", "Widening"};
  ASSERT_EQ(rig.V().ownParameters.count, 7);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(YString(rig.V().ownParameters[i]->shortName) == YString::ConstructFromAscii(keys[i])) << keys[i];
  EXPECT_TRUE(rig.V().nameTexts[0] == YString("YSFVolumePanorama"));
  EXPECT_TRUE(YAudioPluginProbe::secondaryName(rig.V()) == YString("Filter"));
  EXPECT_DOUBLE_EQ(rig.V().PanoramaLaw.value.Get(), 6);
  EXPECT_TRUE(rig.V().Widening.GetValueText() == YString("0.00%"));
  // Hosts read the panorama as a side and a percent.
  for (const auto& [position, text] : {std::pair<double, const char*>{0, "center"}, {-0.5, "50% left"}, {1, "100% right"}}) {
    EXPECT_EQ(testutil::S(rig.V().Panorama.FormatValue(rig.V().Panorama.value.ToNormalized(position))), text);
  }
  for (YParameter* p : rig.V().ownParameters) EXPECT_EQ(p->optionsA & YValueEvent::kMarksOwner, 0);
}

TEST(YSFVolumePanorama, PanAndLawValues) {
  struct Case {
    double pan;
    double law;
    float l;
    float r;
    float outL;
    float outR;
  } cases[] = {{1, 6, 0.3f, 0.5f, 0.0f, 0.8f},
               {1, 0, 0.3f, 0.5f, 0.0f, static_cast<float>(0.8 * std::pow(10.0, -6.0 / 20))},
               {-0.5, 6, 0.3f, 0.5f, 0.55f, 0.25f},
               {0.5, 0, 1.0f, 0.0f, static_cast<float>(0.5 * (1 + (std::pow(10.0, -0.3) - 1) * 0.5)),
                static_cast<float>(0.5 * (1 + (std::pow(10.0, -0.3) - 1) * 0.5))}};
  for (const Case& c : cases) {
    VolPanRig rig;
    SetValue(rig.V().Panorama, c.pan);
    SetValue(rig.V().PanoramaLaw, c.law);
    const auto out = rig.Run(c.l, c.r);
    EXPECT_NEAR(out[0][5], c.outL, 1e-6) << c.pan << " " << c.law;
    EXPECT_NEAR(out[1][5], c.outR, 1e-6) << c.pan << " " << c.law;
  }
  // Law 0 dB at the right extreme: 0.501 (L + R).
  EXPECT_NEAR(std::pow(10.0, -6.0 / 20), 0.501, 5e-4);
}

TEST(YSFVolumePanorama, WideningNormalisedInTheBasicRoad) {
  struct Case {
    double w;
    double outL;
    double outR;
  } cases[] = {{-1, (0.3 + 0.5) / std::sqrt(2.0), (0.3 + 0.5) / std::sqrt(2.0)},
               {2, (4 * 0.3 - 2 * 0.5) * 0.5 / std::sqrt(5.0), (4 * 0.5 - 2 * 0.3) * 0.5 / std::sqrt(5.0)},
               {0, 0.3, 0.5}};
  for (const Case& c : cases) {
    VolPanRig rig;
    SetValue(rig.V().Widening, c.w);
    const auto out = rig.Run(0.3f, 0.5f);
    EXPECT_NEAR(out[0][3], c.outL, 1e-6) << c.w;
    EXPECT_NEAR(out[1][3], c.outR, 1e-6) << c.w;
  }
  VolPanRig rig;
  SetValue(rig.V().Widening, -1);
  EXPECT_TRUE(rig.V().Widening.GetValueText() == YString("Mono"));
}

TEST(YSFVolumePanorama, GainsVolumeAndChannelCounts) {
  VolPanRig rig;
  SetValue(rig.V().Gain, 6);
  SetValue(rig.V().Volume, 0.5);
  SetValue(rig.V().GainLeft, -6);
  SetValue(rig.V().GainRight, 12);
  const auto out = rig.Run(1, 1);
  const double g = std::pow(10.0, 6.0 / 20) * 0.25;
  EXPECT_NEAR(out[0][0], g * std::pow(10.0, -6.0 / 20), 1e-6);
  EXPECT_NEAR(out[1][0], g * std::pow(10.0, 12.0 / 20), 1e-5);
  // One channel: gain, volume and left gain apply; right gain, pan and width do nothing.
  VolPanRig mono(1);
  SetValue(mono.V().Gain, 6);
  SetValue(mono.V().Volume, 0.5);
  SetValue(mono.V().GainLeft, -6);
  SetValue(mono.V().GainRight, 12);
  SetValue(mono.V().Panorama, 1);
  SetValue(mono.V().Widening, -1);
  const auto m = mono.Run(1, 1);
  EXPECT_NEAR(m[0][0], g * std::pow(10.0, -6.0 / 20), 1e-6);
  VolPanRig silent;
  SetValue(silent.V().Volume, 0);
  EXPECT_EQ(silent.Run(1, 1)[0][3], 0.0f);
  EXPECT_TRUE(silent.V().Volume.GetValueText() == YString("silence"));
}

TEST(YSFVolumePanorama, AWidthChangeGlidesPerSample) {
  const int32_t n = 64;
  VolPanRig rig;
  rig.Run(1, 0, n);
  SetValue(rig.V().Widening, 1);
  ModuleRig::Buses in(1, n), out(1, n);
  std::fill(in[0].begin(), in[0].end(), 1.0f);
  rig.Process(in.Get(), out.Get(), n);
  for (int32_t i = 0; i < n; i += 9) {
    const double k = 1 + static_cast<double>(i) / n;
    const double scale = 0.5 / std::sqrt((1 + k * k) / 2);
    ASSERT_NEAR(out[0][i], scale * (1 + k), 1e-5) << i;
    ASSERT_NEAR(out[1][i], scale * (1 - k), 1e-5) << i;
  }
}

TEST(YSFVolumePanorama, InPlaceEqualsOutOfPlace) {
  const int32_t n = 50;
  VolPanRig a, b;
  for (VolPanRig* rig : {&a, &b}) {
    SetValue(rig->V().Panorama, -0.4);
    SetValue(rig->V().Widening, 0.7);
    SetValue(rig->V().PanoramaLaw, 2);
  }
  ModuleRig::Buses in(1, n), out(1, n);
  for (int c = 0; c < 2; ++c) {
    for (int32_t i = 0; i < n; ++i) in[c][i] = std::cos(0.2f * i * (c + 1));
  }
  ModuleRig::Buses shared = in;
  a.Process(in.Get(), out.Get(), n);
  b.Process(shared.Get(), shared.Get(), n);
  EXPECT_EQ(shared[0], out[0]);
  EXPECT_EQ(shared[1], out[1]);
}

// The stages at rest are passed by: a change of any one of them after a block at rest must
// still ramp over the next block and hold the new value after it, and a return to rest must
// ramp back and then give the input's own bits.
TEST(YSFVolumePanorama, AChangeFromRestRampsAndAReturnToRestPassesTheInput) {
  const int32_t n = 64;
  const float l = 0.3f;
  const float r = 0.5f;
  const double up = std::pow(10.0, 6.0 / 20);
  struct Case {
    const char* name;
    void (*set)(YSFVolumePanorama&, bool moved);
    double outL;
    double outR;
  } cases[] = {
      {"gain", [](YSFVolumePanorama& v, bool moved) { SetValue(v.Gain, moved ? 6 : 0); }, l * up, r * up},
      {"volume", [](YSFVolumePanorama& v, bool moved) { SetValue(v.Volume, moved ? 0.5 : 1); }, l * 0.25, r * 0.25},
      {"gain left", [](YSFVolumePanorama& v, bool moved) { SetValue(v.GainLeft, moved ? 6 : 0); }, l * up, r},
      {"gain right", [](YSFVolumePanorama& v, bool moved) { SetValue(v.GainRight, moved ? 6 : 0); }, l, r * up},
      {"panorama", [](YSFVolumePanorama& v, bool moved) { SetValue(v.Panorama, moved ? 0.5 : 0); }, l * 0.5,
       r + 0.5 * l},
  };
  for (const Case& c : cases) {
    VolPanRig rig;
    rig.Run(l, r, n);
    ModuleRig::Buses in(1, n), out(1, n);
    std::fill(in[0].begin(), in[0].end(), l);
    std::fill(in[1].begin(), in[1].end(), r);
    // Each ramp runs between the rest and the moved outputs, linear in the sample, within
    // one step of the ideal line whichever sample it counts from.
    auto expectRamp = [&](double fromL, double fromR, double toL, double toR) {
      rig.Process(in.Get(), out.Get(), n);
      for (int32_t i = 0; i < n; i += 5) {
        const double x = static_cast<double>(i) / n;
        ASSERT_NEAR(out[0][i], fromL + (toL - fromL) * x, std::fabs(toL - fromL) / n + 1e-6) << c.name << " " << i;
        ASSERT_NEAR(out[1][i], fromR + (toR - fromR) * x, std::fabs(toR - fromR) / n + 1e-6) << c.name << " " << i;
      }
    };
    c.set(rig.V(), true);
    expectRamp(l, r, c.outL, c.outR);
    rig.Process(in.Get(), out.Get(), n);
    EXPECT_NEAR(out[0][n / 2], c.outL, 1e-6) << c.name;
    EXPECT_NEAR(out[1][n / 2], c.outR, 1e-6) << c.name;
    c.set(rig.V(), false);
    expectRamp(c.outL, c.outR, l, r);
    rig.Process(in.Get(), out.Get(), n);
    EXPECT_EQ(out[0], in[0]) << c.name;
    EXPECT_EQ(out[1], in[1]) << c.name;
  }
}

// In a chain the stage at rest behind another module keeps that module's clip in its copies
// and takes its measured peak instead of clipping again: whatever the stages and meters, the
// outputs and the peak the host reads are those of a clip of the last stage's own outputs.
TEST(YSFVolumePanorama, InAChainItsOutputsAndPeakAreTheClipsOfWhatItWrites) {
  struct Case {
    const char* name;
    bool first;          // a stage before it, 20 dB up, whose clip takes the spike and the NaN
    double gain;         // of the stage under test, dB
    bool inputMetered;   // its input meters read, so that the stage before measures its clip
    bool hostMeasures;   // the host's own peak asked for
    float spike;         // the output where the input holds 1e9
    float peak;          // the host's measured peak, NaN when not measured
  };
  const float clip = YAudioPlugin::kOutputClip;
  const float none = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"at rest behind a measured clip", true, 0, true, true, clip, clip},
      {"at rest behind a clip nobody measured", true, 0, false, true, clip, clip},
      {"at rest behind a clip, nothing measured", true, 0, true, false, clip, none},
      {"with a cut behind a clip", true, -6, true, true, 50118.723f, 50118.723f},
      {"at rest on the host's input", false, 0, true, true, clip, clip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterEffectModules();
    auto host = std::make_unique<YAudioPluginModular>(moduletest::Context(), false);
    host->RowCount = 2;
    host->Initialize();
    host->SampleRate = 48000;
    host->Setup();
    auto place = [&](int32_t column, double gain) {
      auto* slot = host->CreateProcessor(0, column, host->FindCatalogEntry(YString::ConstructFromAscii("VolPan")));
      EXPECT_NE(slot, nullptr);
      auto* module = slot != nullptr ? dynamic_cast<YSFVolumePanorama*>(slot->Module) : nullptr;
      EXPECT_NE(module, nullptr);
      if (module != nullptr) SetValue(module->Gain, gain);
      return slot;
    };
    if (c.first) place(0, 20);
    auto* stage = place(1, c.gain);
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(dynamic_cast<YSFVolumePanorama*>(stage->Module), nullptr);
    host->Setup();
    host->EffectOptions |= YAudioPluginWithFX::MetersEnabled;
    host->measureClipPeak = c.hostMeasures;
    const int32_t n = 64;
    const int32_t S = host->ChannelStride;
    std::vector<std::vector<float>> in(static_cast<size_t>(host->InputBusCount * S), std::vector<float>(n, 0.25f));
    std::vector<std::vector<float>> out(static_cast<size_t>(host->OutputBusCount * S), std::vector<float>(n, 7.0f));
    std::vector<float*> ip;
    std::vector<float*> op;
    for (auto& v : in) ip.push_back(v.data());
    for (auto& v : out) op.push_back(v.data());
    in[0][3] = 1e9f;
    in[1][5] = std::nanf("");
    // The gains settle over the first blocks; the last one is the one looked at.
    for (int32_t block = 0; block < 6; ++block) {
      if (c.inputMetered) stage->MetersIn.NoteRead();
      YAudioPluginBase::ProcessCore(host.get(), ip.data(), op.data(), n, YTransportInfo());
    }
    const float level = static_cast<float>(0.25 * (c.first ? std::pow(10.0, 20.0 / 20) : 1.0));
    const float scale = static_cast<float>(std::pow(10.0, c.gain / 20));
    EXPECT_NEAR(out[0][3], c.spike, c.spike * 1e-6f);
    EXPECT_EQ(out[1][5], 0.0f);
    EXPECT_NEAR(out[0][4], level * scale, 1e-5f);
    EXPECT_NEAR(out[1][4], level * scale, 1e-5f);
    for (const auto& channel : out) {
      for (float x : channel) ASSERT_TRUE(std::fabs(x) <= clip);
    }
    const YAudioPlugin* module = stage->Module;
    EXPECT_EQ(module->clippedPeakChannels, 2);
    if (std::isnan(c.peak)) {
      EXPECT_TRUE(std::isnan(host->clippedOutputPeak));
    } else {
      EXPECT_NEAR(host->clippedOutputPeak, c.peak, c.peak * 1e-6f);
      EXPECT_EQ(module->clippedOutputPeak, host->clippedOutputPeak);
    }
  }
}
