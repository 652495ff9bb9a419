// Every effect module through the catalogue: registration, creation, a settings round trip,
// and blocks of any size at rates from 8 kHz to 192 kHz.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "module_rig.h"

using moduletest::ModuleRig;

namespace {

struct Row {
  const char* row;
  const char* type;
  int32_t inputs;
  int32_t outputs;
};

const Row kRows[] = {{"LR to MS", "YLR2MS", 1, 2},        {"MS to LR", "YMS2LR", 2, 1},
                     {"LR to L and R", "YLR2LandR", 1, 2}, {"L and R to LR", "YLandR2LR", 2, 1},
                     {"Ratio", "YRatio", 2, 1},            {"VolPan", "YSFVolumePanorama", 1, 1},
                     {"Band-pass", "YBandPass", 1, 1},     {"Mixer", "YMixer", 3, 1},
                     {"Crossover", "YCrossover", 1, 3},    {"EQ split", "YEqSplit", 1, 2}};

}  // namespace

TEST(YEffectModules, RegistrationInstallsEveryFactoryAndMayRepeat) {
  RegisterEffectModules();
  RegisterEffectModules();
  for (const Row& r : kRows) {
    ASSERT_NE(GetModuleFactory(r.row), nullptr) << r.row;
    ModuleRig rig(r.row, 48000, 2, r.inputs, r.outputs);
    EXPECT_TRUE(rig.plugin->nameTexts[0] == YString::ConstructFromAscii(r.type)) << r.row;
    EXPECT_NE(rig.plugin->PluginFlags & YAudioPlugin::kIsModule, 0) << r.row;
    // Every setting moved through a tree and back into a fresh module of the row.
    ModuleRig other(r.row, 48000, 2, r.inputs, r.outputs);
    for (YParameter* p : rig.plugin->ownParameters) {
      if (p->GetStepCount() == 0) p->SetNormalized(0.3);
    }
    moduletest::StoreRoundTrip(*rig.plugin, *other.plugin);
    ASSERT_EQ(rig.plugin->ownParameters.count, other.plugin->ownParameters.count) << r.row;
    for (int32_t i = 0; i < rig.plugin->ownParameters.count; ++i) {
      EXPECT_NEAR(rig.plugin->ownParameters[i]->GetNormalized(), other.plugin->ownParameters[i]->GetNormalized(), 1e-9)
          << r.row << " " << i;
    }
  }
}

// The spectral rows that keep their own controllers have factories too: a chain that names
// them loads them instead of reporting them missing. They build the same modules without the
// nested-module mark, the side-chain transformer with its second input.
TEST(YEffectModules, TheSpectralRowsWithTheirOwnControllersAreBuilt) {
  struct Spectral {
    const char* row;
    const char* type;
    uint8_t nestedMark;
    int32_t inputs;
  };
  for (const Spectral& s : {Spectral{"Morph", "YMorph", 0x01, 2}, Spectral{"Morph extended", "YMorph", 0, 2},
                            Spectral{"Transformer", "YTransformer", 0x01, 1},
                            Spectral{"Transformer SC", "YTransformer", 0, 2}}) {
    RegisterEffectModules();
    ASSERT_NE(GetModuleFactory(s.row), nullptr) << s.row;
    ModuleRig rig(s.row);
    EXPECT_TRUE(rig.plugin->nameTexts[0] == YString::ConstructFromAscii(s.type)) << s.row;
    EXPECT_EQ(rig.plugin->PluginFlags & YAudioPlugin::kIsModule, s.nestedMark) << s.row;
    EXPECT_EQ(rig.plugin->InputBusCount, s.inputs) << s.row;
  }
}

TEST(YEffectModules, EveryRateAndBlockSizeGivesFiniteOutputAndNaNDoesNotCrash) {
  for (double rate : {8000.0, 22050.0, 32000.0, 44100.0, 96000.0, 192000.0}) {
    for (const Row& r : kRows) {
      ModuleRig rig(r.row, rate, 2, r.inputs, r.outputs);
      // Every choice at its last item and every switch on: the steepest filters, the
      // highest split points, the spectral types.
      for (YParameter* p : rig.plugin->ownParameters) {
        if (p->GetStepCount() > 0) p->SetNormalized(p->GetStepCount() > 2 ? 0.6 : 1.0);
      }
      rig.plugin->UpdateIfParametersChanged();
      rig.plugin->UpdateParameters();
      uint32_t seed = 7;
      for (int32_t n : {1, 7, 1024, 3000}) {
        ModuleRig::Buses in(r.inputs, n), out(r.outputs, n);
        for (auto& channel : in.data) {
          for (float& v : channel) {
            seed = seed * 1664525u + 1013904223u;
            v = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / (1 << 23);
          }
        }
        rig.Process(in.Get(), out.Get(), n);
        for (int32_t c = 0; c < 2 * r.outputs; ++c) {
          for (float v : out[static_cast<size_t>(c)]) ASSERT_TRUE(std::isfinite(v)) << r.row << " " << rate << " " << n;
        }
      }
      ModuleRig::Buses bad(r.inputs, 256), out(r.outputs, 256);
      bad[0][3] = std::numeric_limits<float>::quiet_NaN();
      bad[0][9] = std::numeric_limits<float>::infinity();
      rig.Process(bad.Get(), out.Get(), 256);
    }
  }
}
