// The crossover module: its types' latency and tail, band sums against scipy, the level and
// stereo splits, mute flags and rates from 8 kHz to 192 kHz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "module_rig.h"
#include "modules/ycrossover.h"
#include "modular/ylevelsharesmemo.h"
#include "reference_script.h"
#include "audio_plugin_probe.h"

using moduletest::ModuleRig;
using moduletest::SetValue;

namespace {

struct CrossoverRig : ModuleRig {
  explicit CrossoverRig(int32_t newBands = 6, double rate = 48000, int32_t channels = 2)
      : ModuleRig("Crossover", rate, channels, 1, newBands), bands(newBands) {}
  YCrossover& X() { return As<YCrossover>(); }
  void Type(int32_t type, int32_t slope = 3) {
    X().Crossover.value.SetStep(type);
    X().Slope.value.SetStep(slope);
    X().UpdateParameters();
  }
  // The sum over the bands of the left channel's response to a unit impulse.
  std::vector<float> ImpulseSum(int32_t length) {
    std::vector<float> sum;
    const int32_t n = 512;
    for (int32_t done = 0; done < length; done += n) {
      Buses in(1, n), out(bands, n);
      if (done == 0) in[0][0] = in[1][0] = 1.0f;
      Process(in.Get(), out.Get(), n);
      for (int32_t i = 0; i < n; ++i) {
        float s = 0;
        for (int32_t b = 0; b < bands; ++b) s += out[static_cast<size_t>(b) * 2][i];
        sum.push_back(s);
      }
    }
    return sum;
  }
  int32_t bands;
};

}  // namespace

TEST(YCrossover, ParametersAndDefaultSplits) {
  CrossoverRig rig;
  YCrossover& x = rig.X();
  EXPECT_TRUE(x.nameTexts[0] == YString("YCrossover"));
  EXPECT_TRUE(YAudioPluginProbe::secondaryName(x) == YString("Filter"));
  EXPECT_EQ(x.GetBandCount(), 6);
  EXPECT_EQ(x.Crossover.value.count, 13);
  EXPECT_EQ(x.Slope.value.Get(), 3);
  EXPECT_TRUE(x.Slope.value.GetItemText(3) == YString("24dB/oct"));
  const double splits[5] = {63.2456, 200, 632.456, 2000, 6324.56};
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(std::pow(10.0, x.BandLimits[k].value.Get()), splits[k], 1e-3 * splits[k]);
  EXPECT_DOUBLE_EQ(x.BandLimits[0].value.inc, 0.00075);
  EXPECT_TRUE(YString(x.BandGains[5].shortName) == YString("BandGain6"));
  EXPECT_TRUE(YString(x.BandLimits[4].shortName) == YString("BandLimit5"));
}

TEST(YCrossover, LatencyAndTailOfTheTypesAt48kHz) {
  struct Case {
    int32_t type;
    int32_t slope;
    int32_t latency;
    int32_t tail;
  } cases[] = {{0, 3, 0, 4096},     {1, 0, 0, 4096},     {1, 3, 3072, 6144},  {1, 4, 3072, 6144},
               {1, 5, 6144, 12288}, {1, 6, 6144, 12288}, {1, 7, 12288, 24576}, {2, 3, 3072, 6144},
               {3, 3, 3072, 6144},  {4, 3, 0, 0},        {5, 3, 0, 0},        {6, 3, 0, 0}};
  for (const Case& c : cases) {
    CrossoverRig rig(3);
    rig.Type(c.type, c.slope);
    EXPECT_EQ(rig.X().GetLatency(), c.latency) << c.type << " " << c.slope;
    EXPECT_EQ(rig.X().GetTailLength(), c.tail) << c.type << " " << c.slope;
  }
  for (int32_t type : {7, 8, 11}) {
    CrossoverRig rig(3);
    rig.Type(type);
    EXPECT_EQ(rig.X().GetMode(), type == 7 ? 7 : 8);
    EXPECT_EQ(rig.X().GetLatency(), 2048) << type;
    EXPECT_EQ(rig.X().GetTailLength(), 4096) << type;
  }
}

TEST(YCrossover, BandsSumFlatOrToADelayedImpulse) {
  struct Case {
    int32_t type;
    int32_t slope;
    double rate;
    int32_t bands;
    double flatDb;    // largest deviation of the sum's magnitude from 0 dB
    double impulse;   // largest difference from the delayed impulse; negative: not checked
  } cases[] = {
      {0, 3, 48000, 6, 0.01, -1},  {0, 4, 44100, 3, 0.01, -1},  {0, 7, 96000, 4, 0.01, -1},
      {0, 2, 48000, 3, 0.01, -1},  {0, 3, 8000, 6, 0.01, -1},   {0, 5, 192000, 6, 0.01, -1},
      // The windowed-sinc bands sum to the delayed impulse within 1e-4; the wide transitions of
      // the Kaiser-windowed 1025-tap kernels at the 63 and 200 Hz splits overlap and leave up
      // to 0.17 dB of ripple in the magnitude.
      {1, 3, 48000, 3, 0.01, -1},  {2, 3, 48000, 6, 0.2, 1e-4}, {3, 3, 48000, 3, 0.2, 1e-4},
  };
  std::vector<std::vector<float>> sums;
  for (const Case& c : cases) {
    CrossoverRig rig(c.bands, c.rate);
    rig.Type(c.type, c.slope);
    const int32_t latency = rig.X().GetLatency();
    auto sum = rig.ImpulseSum(c.rate > 96000 ? 65536 : 16384);
    for (float v : sum) ASSERT_TRUE(std::isfinite(v)) << c.type << " " << c.rate;
    const auto r = testutil::RunReferenceOnArrays<float>(
        "band_sum_response.py", {sum}, {testutil::Number(c.rate), std::to_string(latency)});
    EXPECT_LT(r[0], c.flatDb) << c.type << " " << c.slope << " " << c.rate;
    if (c.impulse > 0) {
      EXPECT_LT(r[1], c.impulse) << c.type << " " << c.rate;
    }
  }
}

// The level type's two split levels, -40 and -12 dB, as band limits.
static void SplitLevelsAtMinus40AndMinus12(YCrossover& x) {
  SetValue(x.BandLimits[0], 1.3010299956639813 + 3 * std::pow(10.0, -40.0 / 40));
  SetValue(x.BandLimits[1], 1.3010299956639813 + 3 * std::pow(10.0, -12.0 / 40));
}

TEST(YCrossover, LevelTypeRoutesByTheLevelValue) {
  const int32_t n = 64;
  CrossoverRig rig(3);
  YCrossover& x = rig.X();
  // Split levels at -40 and -12 dB; the level value exactly at -12 dB.
  SplitLevelsAtMinus40AndMinus12(x);
  SetValue(x.LevelValue, std::pow(10.0, -12.0 / 40));
  rig.Type(4);
  ModuleRig::Buses in(1, n), out(3, n);
  std::fill(in[0].begin(), in[0].end(), 1.0f);
  std::fill(in[1].begin(), in[1].end(), 1.0f);
  rig.Process(in.Get(), out.Get(), n);
  rig.Process(in.Get(), out.Get(), n);
  // Both neighbours of the threshold at -6 dB and band 0 further down by the slope (m = 1.35
  // dB per dB at the default 50 %) over its distance to the lower split, then all three
  // scaled to add up to the input.
  const double m = 10 * 0.125 + 0.1;
  const double raw[3] = {std::pow(10.0, ((-40 - 6 / m + 12) * m - 6) / 20), std::pow(10.0, -6.0 / 20),
                         std::pow(10.0, -6.0 / 20)};
  const double sum = raw[0] + raw[1] + raw[2];
  EXPECT_NEAR(out[0][5], raw[0] / sum, 1e-6);
  EXPECT_NEAR(out[2][5], raw[1] / sum, 1e-6);
  EXPECT_NEAR(out[4][5], raw[2] / sum, 1e-6);
  // A level of 0 is -80 dB: band 0 takes all but what the slope leaves band 1, 60 dB down.
  SetValue(x.LevelValue, 0);
  rig.Process(in.Get(), out.Get(), n);
  rig.Process(in.Get(), out.Get(), n);
  EXPECT_NEAR(out[0][5], 1 / (1 + std::pow(10.0, (-80 - (-40 + 6 / m)) * m / 20)), 1e-6);
  EXPECT_LT(out[4][5], 1e-6);
}

// Wherever the level stands, held or moving through a block, the bands add up to the input:
// the soft thresholds alone made them up to 1.9 dB hot a threshold's edge away from it.
// Blocks of odd lengths glide over stretches whose last vector of two samples is half used,
// and over lengths that are no power of two.
TEST(YCrossover, LevelTypeBandsAddUpToTheInput) {
  for (const int32_t n : {96, 37, 1, 65}) {
    CrossoverRig rig(3);
    YCrossover& x = rig.X();
    SplitLevelsAtMinus40AndMinus12(x);
    rig.Type(4);
    ModuleRig::Buses in(1, n), out(3, n);
    for (int32_t i = 0; i < n; ++i) in[0][i] = in[1][i] = std::sin(0.05f * i + 0.3f);
    for (double db : {-80.0, -44.4, -40.0, -35.6, -24.0, -16.4, -12.0, -7.6, 0.0, -30.0}) {
      SetValue(x.LevelValue, std::pow(10.0, db / 40));
      rig.Process(in.Get(), out.Get(), n);
      for (int32_t c = 0; c < 2; ++c) {
        for (int32_t i = 0; i < n; ++i) {
          const float total =
              out[static_cast<size_t>(c)][i] + out[2 + static_cast<size_t>(c)][i] + out[4 + static_cast<size_t>(c)][i];
          ASSERT_NEAR(total, in[static_cast<size_t>(c)][i], 1e-6)
              << n << " samples, " << db << " dB, channel " << c << ", sample " << i;
        }
      }
    }
  }
}

TEST(YCrossover, StereoTypesSumToTheInputAndPassMono) {
  const int32_t n = 128;
  for (int32_t type : {5, 6}) {
    CrossoverRig rig(4);
    rig.Type(type);
    ModuleRig::Buses in(1, n), out(4, n);
    for (int32_t i = 0; i < n; ++i) {
      in[0][i] = std::sin(0.1f * i);
      in[1][i] = 0.5f * std::cos(0.03f * i);
    }
    rig.Process(in.Get(), out.Get(), n);
    for (int32_t i = 0; i < n; ++i) {
      float l = 0, r = 0;
      for (int b = 0; b < 4; ++b) {
        l += out[static_cast<size_t>(b) * 2][i];
        r += out[static_cast<size_t>(b) * 2 + 1][i];
      }
      ASSERT_NEAR(l, in[0][i], 1e-6) << type << " " << i;
      ASSERT_NEAR(r, in[1][i], 1e-6) << type << " " << i;
    }
    CrossoverRig mono(4, 48000, 1);
    mono.Type(type);
    ModuleRig::Buses monoOut(4, n);
    mono.Process(in.Get(), monoOut.Get(), n);
    EXPECT_EQ(monoOut[0], in[0]);
  }
}

TEST(YCrossover, MuteGainAndStoredFlags) {
  const int32_t n = 32;
  CrossoverRig rig(3);
  rig.Type(4);
  rig.X().Mute[1] = 1;
  SetValue(rig.X().LevelValue, 0);
  ModuleRig::Buses in(1, n), out(3, n);
  std::fill(in[0].begin(), in[0].end(), 1.0f);
  rig.Process(in.Get(), out.Get(), n);
  rig.Process(in.Get(), out.Get(), n);
  const float share = out[0][3];
  SetValue(rig.X().BandGains[0], 6);
  std::fill(out[2].begin(), out[2].end(), 9.0f);
  rig.Process(in.Get(), out.Get(), n);
  rig.Process(in.Get(), out.Get(), n);
  EXPECT_NEAR(out[0][3], share * std::pow(10.0, 6.0 / 20), 1e-5);
  EXPECT_EQ(out[2][3], 0.0f);
  CrossoverRig other(3);
  moduletest::StoreRoundTrip(*rig.plugin, *other.plugin);
  EXPECT_EQ(other.X().Mute[0], 0);
  EXPECT_EQ(other.X().Mute[1], 1);
  EXPECT_EQ(other.X().Solo[0], 0);
  YXmlItem item;
  YArchive save{YArchive::Storing, &item};
  CrossoverRig clean(3);
  clean.plugin->Store(save);
  EXPECT_FALSE(item.HasAttribute(YHashedName(YString("Mute0"))));
  // A "0" text leaves a band unmuted; two muted of three make the third solo.
  YVariant zero, one;
  zero.SetText(YString("0"));
  one.SetText(YString("1"));
  item.SetAttribute(YHashedName(YString("Mute2")), zero);
  item.SetAttribute(YHashedName(YString("Mute0")), one);
  item.SetAttribute(YHashedName(YString("Mute1")), one);
  YArchive load{YArchive::HashKeys, &item};
  clean.plugin->Store(load);
  EXPECT_EQ(clean.X().Mute[2], 0);
  EXPECT_EQ(clean.X().Solo[2], 1);
}

TEST(YCrossover, InPlaceEqualsOutOfPlace) {
  const int32_t n = 300;
  // The spectral types (level and transient) see ten blocks, enough for their frame of latency
  // to pass.
  for (int32_t type : {0, 2, 4, 6, 7, 8}) {
    CrossoverRig a(3), b(3);
    a.Type(type);
    b.Type(type);
    ModuleRig::Buses in(1, n), out(3, n), shared(3, n);
    for (int32_t i = 0; i < n; ++i) {
      in[0][i] = std::sin(0.3f * i);
      in[1][i] = std::sin(0.01f * i);
    }
    const int32_t blocks = type >= 7 ? 10 : 1;
    for (int32_t block = 0; block < blocks; ++block) {
      shared[0] = in[0];
      shared[1] = in[1];
      a.Process(in.Get(), out.Get(), n);
      b.Process(shared.Get(), shared.Get(), n);
    }
    if (type >= 7) {
      EXPECT_TRUE(std::any_of(out[2].begin(), out[2].end(), [](float v) { return v != 0.0f; })) << type;
    }
    for (int c = 0; c < 6; ++c) EXPECT_EQ(shared[c], out[c]) << type << " " << c;
  }
}

TEST(YCrossover, MoreBusesThanBandsAreSilentAndOneBandPasses) {
  const int32_t n = 16;
  CrossoverRig wide(8);
  EXPECT_EQ(wide.X().GetBandCount(), 6);
  ModuleRig::Buses in(1, n), out(8, n);
  std::fill(in[0].begin(), in[0].end(), 1.0f);
  std::fill(out[14].begin(), out[14].end(), 5.0f);
  wide.Process(in.Get(), out.Get(), n);
  EXPECT_EQ(out[14][0], 0.0f);
  CrossoverRig single(1);
  ModuleRig::Buses one(1, n);
  single.Process(in.Get(), one.Get(), n);
  EXPECT_EQ(one[0], in[0]);
}

namespace {

// A host that keeps the glide gains its level crossovers share, as the modular host does.
struct MemoHost : YAudioPlugin {
  MemoHost() : YAudioPlugin(moduletest::Context()) {}
  YLevelSharesMemo* GetLevelSharesMemo() override { return &memo; }
  YLevelSharesMemo memo;
};

}  // namespace

// Two level crossovers under one host, the second run after the first on every block, give
// bit for bit what each gives alone, whether or not the second's glide is the first's.
TEST(YCrossover, LevelSiblingsUnderOneHostEqualEachAlone) {
  struct Case {
    const char* name;
    int32_t bands;
    double secondSlope;   // the second's "Level slope"; the first keeps the default
    bool inverted;        // the second's level value is 1 - the first's
    int32_t secondStart;  // the block from which the second runs
    int32_t secondPart;   // the second's blocks in calls of this many samples (0: whole)
  };
  const Case cases[] = {
      {"same", 2, 0.5, false, 0, 0},        {"three bands", 3, 0.5, false, 0, 0},
      {"other slope", 2, 0.8, false, 0, 0}, {"inverted", 2, 0.5, true, 0, 0},
      {"joins late", 2, 0.5, false, 4, 0},  {"sub-blocks", 2, 0.5, false, 0, 8},
  };
  // Blocks of one modulation cell, as the modulated chains call.
  const int32_t n = 32;
  for (const Case& c : cases) {
    std::vector<std::vector<float>> outputs[2];
    for (bool shared : {false, true}) {
      MemoHost host;
      CrossoverRig rigs[2] = {CrossoverRig(c.bands), CrossoverRig(c.bands)};
      for (int32_t r = 0; r < 2; ++r) {
        YCrossover& x = rigs[r].X();
        SplitLevelsAtMinus40AndMinus12(x);
        if (r == 1) SetValue(x.LevelSlope, c.secondSlope);
        rigs[r].Type(4);
        if (shared) x.Parent = &host;
      }
      std::vector<std::vector<float>>& kept = outputs[shared ? 1 : 0];
      for (int32_t block = 0; block < 12; ++block) {
        const double level = 0.2 + 0.06 * block;
        for (int32_t r = 0; r < 2; ++r) {
          if (r == 1 && block < c.secondStart) continue;
          YCrossover& x = rigs[r].X();
          SetValue(x.LevelValue, r == 1 && c.inverted ? 1 - level : level);
          ModuleRig::Buses in(1, n), out(c.bands, n);
          for (int32_t i = 0; i < n; ++i) in[0][i] = in[1][i] = std::sin(0.05f * (i + block * n));
          const int32_t part = r == 1 && c.secondPart > 0 ? c.secondPart : n;
          for (int32_t done = 0; done < n; done += part) {
            std::vector<float*> ins, outs;
            for (auto& v : in.data) ins.push_back(v.data() + done);
            for (auto& v : out.data) outs.push_back(v.data() + done);
            rigs[r].Process(ins.data(), outs.data(), std::min(part, n - done));
          }
          for (auto& v : out.data) kept.push_back(v);
        }
      }
    }
    ASSERT_EQ(outputs[0].size(), outputs[1].size()) << c.name;
    for (size_t k = 0; k < outputs[0].size(); ++k) EXPECT_EQ(outputs[0][k], outputs[1][k]) << c.name << " " << k;
  }
}
