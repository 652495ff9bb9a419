// The bus split and join modules: their mappings, the mono road, in-place buffers and the
// round trip through mid/side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "module_rig.h"
#include "modules/ystereotools.h"
#include "plugin/ytransportinfo.h"
#include "audio_plugin_probe.h"

using moduletest::ModuleRig;

namespace {

std::vector<float> Noise(int32_t n, uint32_t seed) {
  std::vector<float> v(n);
  uint32_t s = seed;
  for (float& x : v) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<float>(static_cast<int32_t>(s >> 8) - (1 << 23)) / static_cast<float>(1 << 23);
  }
  return v;
}

}  // namespace

TEST(YStereoTools, TheCatalogueMakesEachWithItsNamesAndBuses) {
  struct Case {
    const char* row;
    const char* type;
    int32_t inputs;
    int32_t outputs;
  } cases[] = {{"LR to MS", "YLR2MS", 1, 2},
               {"MS to LR", "YMS2LR", 2, 1},
               {"LR to L and R", "YLR2LandR", 1, 2},
               {"L and R to LR", "YLandR2LR", 2, 1}};
  for (const Case& c : cases) {
    ModuleRig rig(c.row);
    EXPECT_TRUE(rig.plugin->nameTexts[0] == YString::ConstructFromAscii(c.type)) << c.row;
    EXPECT_TRUE(YAudioPluginProbe::secondaryName(*rig.plugin) == YString("Tools")) << c.row;
    EXPECT_EQ(rig.plugin->InputBusCount, c.inputs) << c.row;
    EXPECT_EQ(rig.plugin->OutputBusCount, c.outputs) << c.row;
    EXPECT_EQ(rig.plugin->GetTailLength(), 0) << c.row;
    EXPECT_EQ(rig.plugin->GetLatency(), 0) << c.row;
    EXPECT_NE(rig.plugin->PluginFlags & YAudioPlugin::kIsModule, 0) << c.row;
    EXPECT_EQ(rig.plugin->ProcessBlock(nullptr, nullptr, nullptr, nullptr, 0, false), 0) << c.row;
  }
}

TEST(YStereoTools, MidSideOfOneSidedStereoAndBack) {
  const int32_t n = 37;
  ModuleRig split("LR to MS");
  ModuleRig join("MS to LR");
  ModuleRig::Buses in(1, n), mid(2, n), out(1, n);
  std::fill(in[0].begin(), in[0].end(), 1.0f);
  split.Process(in.Get(), mid.Get(), n);
  for (int32_t i = 0; i < n; ++i) {
    for (int c = 0; c < 4; ++c) ASSERT_EQ(mid[c][i], 0.5f) << c;
  }
  join.Process(mid.Get(), out.Get(), n);
  for (int32_t i = 0; i < n; ++i) {
    ASSERT_EQ(out[0][i], 1.0f);
    ASSERT_EQ(out[1][i], 0.0f);
  }
}

TEST(YStereoTools, MidSideRoundTripAndEqualChannels) {
  const int32_t n = 4096;
  ModuleRig split("LR to MS");
  ModuleRig join("MS to LR");
  ModuleRig::Buses in(1, n), mid(2, n), out(1, n);
  in[0] = Noise(n, 1);
  in[1] = Noise(n, 2);
  split.Process(in.Get(), mid.Get(), n);
  join.Process(mid.Get(), out.Get(), n);
  for (int32_t i = 0; i < n; ++i) {
    // (L + R) / 2 + (L - R) / 2: two roundings of a half each, so within one unit in the
    // last place of the larger input.
    const float scale = std::max(std::fabs(in[0][i]), std::fabs(in[1][i]));
    ASSERT_NEAR(out[0][i], in[0][i], scale * 1.2e-7f) << i;
    ASSERT_NEAR(out[1][i], in[1][i], scale * 1.2e-7f) << i;
  }
  in[1] = in[0];
  split.Process(in.Get(), mid.Get(), n);
  for (int32_t i = 0; i < n; ++i) {
    ASSERT_EQ(mid[2][i], 0.0f);
    ASSERT_EQ(mid[3][i], 0.0f);
  }
}

TEST(YStereoTools, SplitsAndJoinsLeftAndRight) {
  const int32_t n = 16;
  ModuleRig split("LR to L and R");
  ModuleRig join("L and R to LR");
  ModuleRig::Buses in(1, n), buses(2, n), out(1, n);
  in[0] = Noise(n, 3);
  in[1] = Noise(n, 4);
  split.Process(in.Get(), buses.Get(), n);
  EXPECT_EQ(buses[0], in[0]);
  EXPECT_EQ(buses[1], in[0]);
  EXPECT_EQ(buses[2], in[1]);
  EXPECT_EQ(buses[3], in[1]);
  // The right channel of input bus 2 never reaches the output.
  buses[3] = Noise(n, 5);
  join.Process(buses.Get(), out.Get(), n);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1], in[1]);
}

TEST(YStereoTools, InPlaceEqualsOutOfPlace) {
  const int32_t n = 64;
  for (const char* row : {"LR to MS", "LR to L and R", "MS to LR", "L and R to LR"}) {
    ModuleRig a(row);
    ModuleRig b(row);
    const bool split = a.plugin->OutputBusCount == 2;
    ModuleRig::Buses in(2, n), out(2, n), shared(2, n);
    for (int c = 0; c < 4; ++c) in[c] = Noise(n, 10 + c);
    shared.data = in.data;
    a.Process(in.Get(), out.Get(), n);
    // The modular host hands a module the same buffers as input and output.
    b.Process(shared.Get(), shared.Get(), n);
    const int channels = split ? 4 : 2;
    for (int c = 0; c < channels; ++c) EXPECT_EQ(shared[c], out[c]) << row << " " << c;
  }
}

TEST(YStereoTools, MonoPassesUnchangedToBothBusesAndEmptyBlocksWriteNothing) {
  const int32_t n = 8;
  for (const char* row : {"LR to MS", "LR to L and R"}) {
    ModuleRig rig(row, 48000, 1);
    ModuleRig::Buses in(1, n), out(2, n);
    in[0] = Noise(n, 7);
    rig.Process(in.Get(), out.Get(), n);
    EXPECT_EQ(out[0], in[0]) << row;
    EXPECT_EQ(out[2], in[0]) << row;
    std::vector<float> before = out[0];
    in[0] = Noise(n, 8);
    rig.Process(in.Get(), out.Get(), 0);
    EXPECT_EQ(out[0], before) << row;
  }
  for (const char* row : {"MS to LR", "L and R to LR"}) {
    ModuleRig rig(row, 48000, 1);
    ModuleRig::Buses in(2, n), out(1, n);
    in[0] = Noise(n, 9);
    in[2] = Noise(n, 10);
    rig.Process(in.Get(), out.Get(), n);
    EXPECT_EQ(out[0], in[0]) << row;
  }
}

// The modular host may hand a module an output that is another channel's input, or one
// scratch buffer for outputs it discards: each output buffer ends with the value of the last
// output slot (in slot order) that points at it, computed from the inputs as they came in.
TEST(YStereoTools, SharedBuffersGiveEachOutputItsValue) {
  const int32_t n = 100;
  struct Case {
    const char* row;
    int32_t inputs[4];   // buffer of each input slot; the join reads slots 0 and 2
    int32_t outputs[4];  // buffer of each output slot; the join writes slots 0 and 1
  } cases[] = {
      {"LR to MS", {0, 1, 6, 7}, {2, 3, 4, 5}},
      {"LR to MS", {0, 1, 6, 7}, {1, 3, 0, 5}},
      {"LR to MS", {0, 1, 6, 7}, {2, 0, 4, 1}},
      {"LR to MS", {0, 1, 6, 7}, {2, 5, 4, 5}},
      {"LR to MS", {0, 1, 6, 7}, {4, 3, 4, 5}},
      {"LR to L and R", {0, 1, 6, 7}, {2, 3, 4, 5}},
      {"LR to L and R", {0, 1, 6, 7}, {1, 3, 0, 5}},
      {"LR to L and R", {0, 1, 6, 7}, {2, 5, 4, 5}},
      {"MS to LR", {0, 6, 1, 7}, {2, 3, -1, -1}},
      {"MS to LR", {0, 6, 1, 7}, {1, 0, -1, -1}},
      {"MS to LR", {0, 6, 1, 7}, {3, 3, -1, -1}},
      {"L and R to LR", {0, 6, 1, 7}, {2, 3, -1, -1}},
      {"L and R to LR", {0, 6, 1, 7}, {1, 0, -1, -1}},
      {"L and R to LR", {0, 6, 1, 7}, {3, 3, -1, -1}},
  };
  for (const Case& c : cases) {
    ModuleRig rig(c.row);
    const bool split = rig.plugin->OutputBusCount == 2;
    std::vector<std::vector<float>> pool(8);
    for (int32_t b = 0; b < 8; ++b) pool[static_cast<size_t>(b)] = Noise(n, 20 + static_cast<uint32_t>(b));
    const std::vector<std::vector<float>> original = pool;
    float* in[4];
    float* out[4];
    for (int32_t k = 0; k < 4; ++k) {
      in[k] = pool[static_cast<size_t>(c.inputs[k])].data();
      out[k] = c.outputs[k] >= 0 ? pool[static_cast<size_t>(c.outputs[k])].data() : nullptr;
    }
    rig.Process(in, out, n);
    const std::vector<float>& x = original[static_cast<size_t>(c.inputs[0])];
    const std::vector<float>& y = original[static_cast<size_t>(split ? c.inputs[1] : c.inputs[2])];
    const bool midSide = std::string(c.row).find("MS") != std::string::npos;
    std::vector<std::vector<float>> expected = original;
    const int32_t slots = split ? 4 : 2;
    for (int32_t k = 0; k < slots; ++k) {
      std::vector<float>& e = expected[static_cast<size_t>(c.outputs[k])];
      for (int32_t i = 0; i < n; ++i) {
        const float a = x[static_cast<size_t>(i)];
        const float b = y[static_cast<size_t>(i)];
        float v = 0;
        if (split) {
          v = k < 2 ? (midSide ? (a + b) * 0.5f : a) : (midSide ? (a - b) * 0.5f : b);
        } else {
          v = k == 0 ? (midSide ? a + b : a) : (midSide ? a - b : b);
        }
        e[static_cast<size_t>(i)] = v;
      }
    }
    for (int32_t k = 0; k < slots; ++k) {
      const size_t b = static_cast<size_t>(c.outputs[k]);
      EXPECT_EQ(pool[b], expected[b]) << c.row << " output slot " << k << " on buffer " << b;
    }
  }
}

// Through the core, as the modular host runs them: each bus of a split comes out as the core's
// clip leaves the converted block (held at the clip level beyond it, NaN made silence), both of
// its channels alike, with the first bus's peak where a meter reads it. A state record's block,
// which no clip follows, keeps what the conversion gives.
TEST(YStereoTools, ASplitThroughTheCoreComesOutClippedOnEveryBus) {
  const int32_t n = 37;
  const float level = YAudioPlugin::kOutputClip;
  const auto clip = [level](float x) { return std::isnan(x) ? 0.0f : std::fmin(std::fmax(x, -level), level); };
  const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; };
  for (const char* row : {"LR to MS", "LR to L and R"}) {
    const bool midSide = std::string(row) == "LR to MS";
    for (bool measure : {true, false}) {
      SCOPED_TRACE(testing::Message() << row << (measure ? " measured" : " unmeasured"));
      ModuleRig rig(row);
      ModuleRig::Buses in(1, n), out(2, n), state(2, n);
      in[0] = Noise(n, 31);
      in[1] = Noise(n, 32);
      in[0][3] = 3e5f;
      in[1][3] = 1e5f;
      in[0][9] = -4e5f;
      in[1][20] = std::nanf("");
      in[0][30] = 2.5e5f;
      in[1][30] = -2.5e5f;
      const auto convert = [&](int32_t bus, int32_t i) {
        const float l = in[0][static_cast<size_t>(i)];
        const float r = in[1][static_cast<size_t>(i)];
        if (!midSide) return bus == 0 ? l : r;
        return bus == 0 ? (l + r) * 0.5f : (l - r) * 0.5f;
      };
      rig.plugin->measureClipPeak = measure;
      YAudioPluginBase::ProcessCore(rig.plugin, in.Get(), out.Get(), n, YTransportInfo());
      float peak = 0.0f;
      for (int32_t bus = 0; bus < 2; ++bus) {
        for (int32_t i = 0; i < n; ++i) {
          const float expected = clip(convert(bus, i));
          if (bus == 0) peak = std::fmax(peak, std::fabs(expected));
          for (int32_t c = 0; c < 2; ++c) {
            ASSERT_TRUE(same(out[static_cast<size_t>(bus * 2 + c)][static_cast<size_t>(i)], expected))
                << "bus " << bus << " channel " << c << " sample " << i;
          }
        }
      }
      EXPECT_EQ(rig.plugin->clippedPeakChannels, 2);
      if (measure) {
        EXPECT_EQ(rig.plugin->clippedOutputPeak, peak);
      } else {
        EXPECT_TRUE(std::isnan(rig.plugin->clippedOutputPeak));
      }
      rig.plugin->ProcessBlock(nullptr, nullptr, in.Get(), state.Get(), n, false);
      for (int32_t bus = 0; bus < 2; ++bus) {
        for (int32_t i = 0; i < n; ++i) {
          for (int32_t c = 0; c < 2; ++c) {
            ASSERT_TRUE(same(state[static_cast<size_t>(bus * 2 + c)][static_cast<size_t>(i)], convert(bus, i)))
                << "state block, bus " << bus << " channel " << c << " sample " << i;
          }
        }
      }
    }
  }
}
