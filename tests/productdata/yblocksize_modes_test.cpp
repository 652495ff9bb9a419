// Every mode as a host drives the plug-in core, at host block sizes from 1 to 4096: a mode
// sounds the same whatever blocks the host hands it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plugin/yaudioplugin.h"
#include "plugin/ytransportinfo.h"
#include "product_rig.h"

namespace {

const char* const* const kModes = productrig::kModeNames;
constexpr double kRate = 48000;
// Silence first, so that the glides of the values set before the first block run on it.
constexpr std::size_t kSilence = 4800;
constexpr std::size_t kLength = kSilence + 14400;

using Channels = std::vector<std::vector<float>>;

// A: a chord of three sines with a decaying pluck; B: a low-passed noise, both stereo.
Channels Inputs(int input) {
  Channels x(2, std::vector<float>(kLength, 0.0f));
  uint32_t state = 2463534242u;
  float low = 0;
  for (std::size_t i = kSilence; i < kLength; ++i) {
    const double t = static_cast<double>(i - kSilence) / kRate;
    double v = 0;
    if (input == 0) {
      for (double f : {220.0, 277.18, 329.63}) v += 0.15 * std::sin(2 * M_PI * f * t);
      v *= std::exp(-2.0 * std::fmod(t, 0.2));
    } else {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      low += 0.3f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f - low);
      v = low;
    }
    x[0][i] = static_cast<float>(v);
    x[1][i] = static_cast<float>(0.8 * v);
  }
  return x;
}

// One fresh instance with the mode and A/B set as a host sets them, rendered in blocks.
Channels Render(int mode, double ab, int block) {
  auto plugin = productrig::MakeProduct(kRate, block);
  productrig::SetFromHost(*plugin, 1, mode / 15.0);
  productrig::SetFromHost(*plugin, 0, ab);
  productrig::DrainEvents();
  const Channels a = Inputs(0);
  const Channels b = Inputs(1);
  const int32_t S = plugin->ChannelStride;
  Channels out(2, std::vector<float>(kLength, 0.0f));
  Channels in(static_cast<std::size_t>(2 * S), std::vector<float>(static_cast<std::size_t>(block)));
  Channels o(static_cast<std::size_t>(std::max(plugin->OutputBusCount, 1) * S),
             std::vector<float>(static_cast<std::size_t>(block)));
  std::vector<float*> ip, op;
  for (auto& v : in) ip.push_back(v.data());
  for (auto& v : o) op.push_back(v.data());
  for (std::size_t done = 0; done < kLength; done += static_cast<std::size_t>(block)) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(block), kLength - done);
    for (std::size_t c = 0; c < 2; ++c) {
      std::copy_n(a[c].begin() + static_cast<std::ptrdiff_t>(done), n, in[c].begin());
      std::copy_n(b[c].begin() + static_cast<std::ptrdiff_t>(done), n, in[static_cast<std::size_t>(S) + c].begin());
    }
    YAudioPluginBase::ProcessCore(plugin.get(), ip.data(), op.data(), static_cast<int32_t>(n), YTransportInfo());
    for (std::size_t c = 0; c < 2; ++c) {
      std::copy_n(o[c].begin(), n, out[c].begin() + static_cast<std::ptrdiff_t>(done));
    }
  }
  return out;
}

// The largest difference against the reference, in dB of the reference's peak.
double DifferenceDb(const Channels& x, const Channels& reference) {
  double peak = 0;
  double worst = 0;
  for (std::size_t c = 0; c < 2; ++c) {
    for (std::size_t i = 0; i < kLength; ++i) {
      peak = std::max(peak, std::fabs(static_cast<double>(reference[c][i])));
      worst = std::max(worst, std::fabs(static_cast<double>(x[c][i]) - reference[c][i]));
    }
  }
  return worst == 0 ? -1000 : 20 * std::log10(worst / peak);
}

// Bit for bit, or within -120 dB where a module's sub-blocks order the arithmetic otherwise;
// at the middle of A/B, where both inputs take part, and at each end.
void ExpectTheSameAtEveryBlockSize(int mode) {
  for (double ab : {0.0, 0.5, 1.0}) {
    const Channels reference = Render(mode, ab, 512);
    double loudest = 0;
    for (float v : reference[0]) loudest = std::max(loudest, std::fabs(static_cast<double>(v)));
    ASSERT_GT(loudest, 1e-3) << kModes[mode] << " at A/B " << ab;
    for (int block : {1, 7, 64, 4096}) {
      EXPECT_LE(DifferenceDb(Render(mode, ab, block), reference), -120.0)
          << kModes[mode] << " at A/B " << ab << ", blocks of " << block;
    }
  }
}

class EveryBlockSize : public ::testing::TestWithParam<int> {};

TEST_P(EveryBlockSize, TheModeSoundsTheSameAtEveryBlockSize) { ExpectTheSameAtEveryBlockSize(GetParam()); }

// With sleeping on: the plug-in falls asleep on the silence before the sound and wakes at
// its first sample, whatever the host's blocks.
INSTANTIATE_TEST_SUITE_P(Modes, EveryBlockSize, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& param) { return std::string(kModes[param.param]); });

// The modes whose frames, drift or modulation keep a clock, with sleeping switched off:
// their processing itself does not depend on the block size either.
class EveryBlockSizeAwake : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { SetPluginSleepEnabled(false); }
  void TearDown() override { SetPluginSleepEnabled(true); }
};

TEST_P(EveryBlockSizeAwake, TheModeSoundsTheSameAtEveryBlockSize) { ExpectTheSameAtEveryBlockSize(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modes, EveryBlockSizeAwake, ::testing::Values(1, 2, 5, 8, 10, 12, 13, 14, 15),
                         [](const ::testing::TestParamInfo<int>& param) { return std::string(kModes[param.param]); });

}  // namespace
