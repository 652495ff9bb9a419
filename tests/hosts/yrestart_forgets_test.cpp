// A host's restart (VST3 deactivate and activate, VST2 suspend and resume; Ardour makes one
// before every export) starts the plug-in over: nothing it heard before comes out after it.
// Two instances, one that played a loud signal and one that played silence, render the same
// after their restarts: a silence first (the plug-in falls asleep in it, as it does in the
// pre-roll of an export), then the signal. Kept in a latency line, the end of what came
// before sounded at the start of the next render, or, frozen while the plug-in slept, at its
// first sound. The real library through its adapters, rendering offline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/host_signal.h"
#include "hosts/product_rows.h"
#include "hosts/vst2/vst2_product_rig.h"
#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"
#include "plugin/yaudioplugin.h"
#include "product/yeventpump.h"

namespace {

namespace vst = platform::vst3;

constexpr double kRate = 48000;
constexpr int32_t kBlock = 512;
// Longer than the longest latency below, so that every line is full of it at the restart.
constexpr int32_t kBeforeBlocks = 12;
// The silence after the restart, long enough for a plug-in that stayed awake to fall asleep.
constexpr int32_t kSilentBlocks = 6;
constexpr int32_t kSoundBlocks = 12;

// One instance of either kind, with its blocks in the channels 0-3 (main input, side-chain)
// and its output in 4-5.
class Instance {
 public:
  virtual ~Instance() = default;
  virtual YAudioPlugin* Plugin() const = 0;
  virtual void Process() = 0;
  virtual void Restart() = 0;
  float* channels[6] = {};
};

class VST3Instance final : public Instance {
 public:
  VST3Instance() : holder(new yvst3::YAudioPluginVST3Adapter(CreatePluginForEntryPoint())) {
    holder->initialize(nullptr);
    vst::ProcessSetup setup{vst::kOffline, vst::kSample32, kBlock, kRate};
    holder->setupProcessing(setup);
    Activate();
  }
  YAudioPlugin* Plugin() const override { return holder->GetPlugin(); }
  void Process() override { vst3test::ProcessMainSideOut(holder.adapter, channels, kBlock, vst::kOffline); }
  void Restart() override {
    holder->setProcessing(0);
    holder->setActive(0);
    Activate();
  }

 private:
  void Activate() {
    holder->setActive(1);
    holder->setProcessing(1);
  }
  vst3test::AdapterHolder holder;
};

class VST2Instance final : public Instance {
 public:
  YAudioPlugin* Plugin() const override { return product.plugin; }
  void Process() override { product.effect->processReplacing(product.effect, channels, channels + 4, kBlock); }
  void Restart() override { product.Restart(); }

 private:
  vst2test::OfflineProduct product{kRate, kBlock};
};

struct Case {
  const char* name;
  double mode;
  double dryWet;
};

// Modes with latency: the dry mix's line alone (Dry/Wet 0), beside the wet chain (0.5), and
// a chain of bands whose rows are delayed to line up (Multi, wet only).
const Case kCases[] = {{"SpectrumDry", 1 / 15.0, 0.0},
                       {"SpectrumHalf", 1 / 15.0, 0.5},
                       {"PitchDry", 13 / 15.0, 0.0},
                       {"MultiWet", 9 / 15.0, 1.0}};

// What the instance renders after its restart, having played the signal (or silence) before.
std::vector<float> RenderAfterRestart(Instance& instance, const Case& c, bool heardBefore) {
  YAudioPlugin* plugin = instance.Plugin();
  if (plugin == nullptr) return {};
  const int32_t mode = hosttest::MultiRow(plugin, "Mode");
  const int32_t dryWet = hosttest::MultiRow(plugin, "Dry/Wet");
  EXPECT_GE(mode, 0);
  EXPECT_GE(dryWet, 0);
  if (mode < 0 || dryWet < 0) return {};
  plugin->SetParameterFromHost(0, mode, c.mode);
  plugin->SetParameterFromHost(0, dryWet, c.dryWet);
  yeventpump::SettleAfterHostChange(plugin);
  std::vector<std::vector<float>> buffers(6, std::vector<float>(kBlock));
  for (int k = 0; k < 6; ++k) instance.channels[k] = buffers[static_cast<size_t>(k)].data();
  static const hosttest::Signal signal(std::max(kBeforeBlocks, kSoundBlocks) * kBlock);
  const auto feed = [&](int32_t block, bool sound) {
    for (int k = 0; k < 4; ++k) {
      const std::vector<float>& from = signal.Channel(k);
      for (int32_t i = 0; i < kBlock; ++i) {
        buffers[static_cast<size_t>(k)][static_cast<size_t>(i)] = sound ? from[static_cast<size_t>(block * kBlock + i)] : 0.0f;
      }
    }
  };
  for (int32_t block = 0; block < kBeforeBlocks; ++block) {
    feed(block, heardBefore);
    instance.Process();
  }
  instance.Restart();
  std::vector<float> out;
  for (int32_t block = 0; block < kSilentBlocks + kSoundBlocks; ++block) {
    feed(block - kSilentBlocks, block >= kSilentBlocks);
    instance.Process();
    for (int k = 4; k < 6; ++k) out.insert(out.end(), buffers[static_cast<size_t>(k)].begin(), buffers[static_cast<size_t>(k)].end());
  }
  return out;
}

template <typename Kind>
void ExpectRestartsForget() {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Kind loud;
    Kind quiet;
    const std::vector<float> afterSound = RenderAfterRestart(loud, c, true);
    const std::vector<float> afterSilence = RenderAfterRestart(quiet, c, false);
    ASSERT_EQ(afterSound.size(), afterSilence.size());
    ASSERT_FALSE(afterSound.empty());
    size_t first = afterSound.size();
    double largest = 0.0;
    for (size_t i = 0; i < afterSound.size(); ++i) {
      const double gap = std::fabs(static_cast<double>(afterSound[i]) - afterSilence[i]);
      if (gap > 0.0 && first == afterSound.size()) first = i;
      largest = std::max(largest, gap);
    }
    const double peak = std::fabs(static_cast<double>(*std::max_element(
        afterSilence.begin(), afterSilence.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); })));
    EXPECT_GT(peak, 1e-3) << "the render after the restart is silent";
    EXPECT_EQ(largest, 0.0) << "differs by up to " << largest << " from block " << first / (2 * kBlock)
                            << " (channel " << first % (2 * kBlock) / kBlock << ", sample " << first % kBlock << ")";
  }
}

TEST(HostRestart, NothingHeardBeforeADeactivateAndActivateComesOutAfterIt) { ExpectRestartsForget<VST3Instance>(); }

TEST(HostRestart, NothingHeardBeforeASuspendAndResumeComesOutAfterIt) { ExpectRestartsForget<VST2Instance>(); }

}  // namespace
