// A switch between two modes as a user hears it: the outgoing chain fades out and the
// incoming one in, as the bypass crossfades, once the incoming chain's latency has passed;
// no dropout longer than the crossfade, no click above what the two modes do by themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plugin/ytransportinfo.h"
#include "product_rig.h"

namespace {

const char* const* const kModes = productrig::kModeNames;
constexpr double kRate = 48000;
constexpr int32_t kBlock = 256;
// Where the switch lands, and how much is rendered after it.
constexpr int32_t kSwitchBlock = 188;
constexpr int32_t kBlocks = kSwitchBlock + 94;
constexpr int32_t kWindow = 240;  // 5 ms

struct Switch {
  int from;
  int to;
  // "Dry/Wet": at 0.5 the dry path, delayed as the chain is, must follow the switch too.
  double dryWet = 1.0;
};

class ModeSwitch : public ::testing::TestWithParam<Switch> {
 protected:
  ModeSwitch() : plugin(productrig::MakeProduct(kRate, kBlock)) {}
  // As a host sets "Mode" between two blocks, and as the event drive then takes it up: the
  // posted switch, then the latency re-check it asks for.
  void SetMode(int mode) {
    productrig::SetFromHost(*plugin, 1, mode / 15.0);
    productrig::DrainEvents();
    plugin->RecheckLatency(true, false);
  }
  // A steady chord on A and a steady noise on B; channel 0 of the output.
  std::vector<float> Render(const Switch& s) {
    if (s.dryWet != 1.0) productrig::SetFromHost(*plugin, 2, s.dryWet);
    SetMode(s.from);
    const int32_t S = plugin->ChannelStride;
    std::vector<std::vector<float>> in(static_cast<std::size_t>(2 * S), std::vector<float>(kBlock)),
        o(static_cast<std::size_t>(std::max(plugin->OutputBusCount, 1) * S), std::vector<float>(kBlock));
    std::vector<float*> ip, op;
    for (auto& v : in) ip.push_back(v.data());
    for (auto& v : o) op.push_back(v.data());
    std::vector<float> out;
    uint32_t state = 2463534242u;
    for (int32_t block = 0; block < kBlocks; ++block) {
      if (block == kSwitchBlock) SetMode(s.to);
      for (int32_t i = 0; i < kBlock; ++i) {
        const double a = productrig::SteadyChord(static_cast<double>(block * kBlock + i) / kRate);
        const float b = productrig::SteadyNoise(state);
        in[0][static_cast<std::size_t>(i)] = in[1][static_cast<std::size_t>(i)] = static_cast<float>(a);
        in[static_cast<std::size_t>(S)][static_cast<std::size_t>(i)] = b;
        in[static_cast<std::size_t>(S + 1)][static_cast<std::size_t>(i)] = b;
      }
      YAudioPluginBase::ProcessCore(plugin.get(), ip.data(), op.data(), kBlock, YTransportInfo());
      out.insert(out.end(), o[0].begin(), o[0].end());
    }
    return out;
  }

  std::unique_ptr<CustomPlugin> plugin;
};

double WindowRms(const std::vector<float>& x, std::size_t from) { return productrig::WindowRms(x, from, kWindow); }
using productrig::LargestStep;

TEST_P(ModeSwitch, TheChainsCrossfadeWithoutDropoutOrClick) {
  const Switch s = GetParam();
  const std::vector<float> out = Render(s);
  const std::size_t at = static_cast<std::size_t>(kSwitchBlock) * kBlock;
  const std::size_t end = out.size();
  // The steady state of each mode: a window well before the switch, and the last one.
  const std::size_t before = at - 19200, after = end - 9600;
  double quietest = 1e9;
  for (std::size_t w = before; w + kWindow <= before + 9600; w += kWindow) quietest = std::min(quietest, WindowRms(out, w));
  for (std::size_t w = after; w + kWindow <= end; w += kWindow) quietest = std::min(quietest, WindowRms(out, w));
  ASSERT_GT(quietest, 1e-3) << kModes[s.from] << " to " << kModes[s.to];
  // No stretch of windows more than 20 dB below the quieter mode longer than the crossfade.
  const double floor = 0.1 * quietest;
  int32_t longest = 0, run = 0;
  for (std::size_t w = at - kWindow * 4; w + kWindow <= end; w += kWindow) {
    run = WindowRms(out, w) < floor ? run + kWindow : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LE(longest, static_cast<int32_t>(kRate / 20)) << kModes[s.from] << " to " << kModes[s.to];
  // No step larger than the largest the two modes make by themselves.
  const double own = std::max(LargestStep(out, before, before + 9600), LargestStep(out, after, end));
  EXPECT_LE(LargestStep(out, at - kBlock, after), 1.5 * own) << kModes[s.from] << " to " << kModes[s.to];
}

// Every ordered pair of different modes, at half dry and wet.
std::vector<Switch> AllPairs() {
  std::vector<Switch> pairs;
  for (int from = 0; from < 16; ++from) {
    for (int to = 0; to < 16; ++to) {
      if (from != to) pairs.push_back(Switch{from, to, 0.5});
    }
  }
  return pairs;
}

std::string PairName(const ::testing::TestParamInfo<Switch>& param) {
  return std::string(kModes[param.param.from]) + "To" + kModes[param.param.to];
}

TEST(ModeSwitchDryPath, ASwitchOutOfLatencyRepeatsNoSample) {
  // Dry/Wet at 0 and a ramp of distinct values on A: switched from a mode with latency into
  // one without, the dry path crossfades from its old delay to none and never gives the same
  // sample twice running (the glide into the new routing began on the old one's last sample).
  const struct {
    int from, to;
  } cases[] = {{1, 0}, {9, 0}, {13, 6}, {8, 3}, {14, 15}};
  for (const auto& c : cases) {
    auto plugin = productrig::MakeProduct(kRate, kBlock);
    productrig::SetFromHost(*plugin, 2, 0.0);
    auto setMode = [&](int mode) {
      productrig::SetFromHost(*plugin, 1, mode / 15.0);
      productrig::DrainEvents();
      plugin->RecheckLatency(true, false);
    };
    setMode(c.from);
    const int32_t S = plugin->ChannelStride;
    std::vector<std::vector<float>> in(static_cast<std::size_t>(2 * S), std::vector<float>(kBlock, 0.0f)),
        o(static_cast<std::size_t>(std::max(plugin->OutputBusCount, 1) * S), std::vector<float>(kBlock));
    std::vector<float*> ip, op;
    for (auto& v : in) ip.push_back(v.data());
    for (auto& v : o) op.push_back(v.data());
    std::vector<float> out;
    for (int32_t block = 0; block < kBlocks; ++block) {
      if (block == kSwitchBlock) setMode(c.to);
      for (int32_t i = 0; i < kBlock; ++i) {
        const int32_t k = block * kBlock + i;
        in[0][static_cast<std::size_t>(i)] = in[1][static_cast<std::size_t>(i)] = 0.01f + 0.5f * static_cast<float>(k % 4000) / 4000.0f;
      }
      YAudioPluginBase::ProcessCore(plugin.get(), ip.data(), op.data(), kBlock, YTransportInfo());
      out.insert(out.end(), o[0].begin(), o[0].end());
    }
    int32_t repeats = 0;
    for (std::size_t i = static_cast<std::size_t>(kSwitchBlock - 1) * kBlock; i < out.size(); ++i) {
      if (out[i] == out[i - 1]) ++repeats;
    }
    EXPECT_EQ(repeats, 0) << kModes[c.from] << " to " << kModes[c.to];
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ModeSwitch,
                         ::testing::Values(Switch{4, 5}, Switch{7, 8}, Switch{0, 1}, Switch{1, 0}, Switch{8, 3},
                                           Switch{2, 13}, Switch{12, 14}, Switch{3, 15}),
                         PairName);
INSTANTIATE_TEST_SUITE_P(HalfDryPairs, ModeSwitch, ::testing::ValuesIn(AllPairs()), PairName);

}  // namespace
