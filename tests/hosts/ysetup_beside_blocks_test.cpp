// A host that sets the plug-in up again while its audio thread goes on processing (a new
// rate, a deactivation and activation) keeps the sound in time: a block that meets the set-up
// passes the input delayed by the latency the host was told, never the input as it comes,
// which in Multi (3,072 samples of latency at 48 kHz) would be a jump in time there and back.
// The real library through both adapters, the blocks on a thread of their own at about real
// time and the set-up calls from the host's thread beside them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/ylock.h"
#include "hosts/host_signal.h"
#include "hosts/product_rows.h"
#include "hosts/vst2/vst2_fake_host.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"
#include "plugin/yaudioplugin.h"
#include "product/yeventpump.h"

namespace {

namespace vst = platform::vst3;
namespace vst2 = platform::vst2;

constexpr int32_t kBlock = 256;
constexpr int32_t kBlocks = 640;
constexpr double kMulti = 9 / 15.0;

using hosttest::MultiRow;

// Main input and side-chain; at A/B 0.5 the side-chain's noise is in every processed block.
const hosttest::Signal& Input() {
  static const hosttest::Signal signal(kBlocks * kBlock);
  return signal;
}

// What the blocks gave, counted: blocks that are the input as it came, and blocks that are the
// input as it came a told latency ago.
struct Counts {
  int32_t blocks = 0;
  int32_t undelayed = 0;
  int32_t aligned = 0;
  int32_t setUps = 0;
};

// Whether the block at sample at of both output channels is the input delay samples earlier.
bool IsInput(const std::vector<float>& outLeft, const std::vector<float>& outRight, size_t at, int32_t delay) {
  if (static_cast<size_t>(delay) > at) return false;
  for (size_t i = 0; i < static_cast<size_t>(kBlock); ++i) {
    if (outLeft[i] != Input().left[at + i - static_cast<size_t>(delay)] ||
        outRight[i] != Input().right[at + i - static_cast<size_t>(delay)]) {
      return false;
    }
  }
  return true;
}

// Runs the blocks on this thread and setUp on another every period blocks' worth of time;
// latency reads what the host was told.
Counts Run(const std::function<void(float** in, float** out)>& block, const std::function<void(int32_t)>& setUp,
           const std::function<int32_t()>& latency, int32_t period) {
  std::vector<std::vector<float>> in(4, std::vector<float>(kBlock, 0.0f));
  std::vector<std::vector<float>> out(2, std::vector<float>(kBlock, 0.0f));
  float* inputs[4];
  float* outputs[2];
  for (int k = 0; k < 4; ++k) inputs[k] = in[static_cast<size_t>(k)].data();
  for (int k = 0; k < 2; ++k) outputs[k] = out[static_cast<size_t>(k)].data();
  std::atomic<int32_t> done{0};
  std::atomic<bool> stop{false};
  Counts counts;
  std::thread host([&] {
    int32_t next = period;
    int32_t k = 0;
    while (!stop.load()) {
      if (done.load() >= next) {
        setUp(k++);
        next += period;
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    counts.setUps = k;
  });
  std::set<int32_t> told;
  for (int32_t b = 0; b < kBlocks; ++b) {
    const size_t at = static_cast<size_t>(b) * kBlock;
    for (int k = 0; k < 4; ++k) {
      std::copy_n(Input().Channel(k).begin() + static_cast<std::ptrdiff_t>(at), kBlock, in[static_cast<size_t>(k)].begin());
    }
    told.insert(latency());
    block(inputs, outputs);
    told.insert(latency());
    ++counts.blocks;
    if (IsInput(out[0], out[1], at, 0)) ++counts.undelayed;
    for (const int32_t delay : told) {
      if (delay > 0 && IsInput(out[0], out[1], at, delay)) {
        ++counts.aligned;
        break;
      }
    }
    done.store(b + 1);
    // About real time for blocks of 256 at 48 kHz.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stop.store(true);
  host.join();
  return counts;
}

intptr_t Host(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  intptr_t answer = 0;
  vst2test::AnswerPlayingHost(opcode, ptr, vst2::kVstProcessLevelUser, answer);
  return answer;
}

Counts RenderVST2(bool rate) {
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  if (plugin == nullptr) return {};
  auto* adapter = new YAudioPluginVSTAdapter(&Host, std::unique_ptr<YAudioPlugin>(plugin), 0x58424D4F);
  vst2::AEffect* effect = adapter->getAeffect();
  effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
  effect->dispatcher(effect, vst2::effSetBlockSize, 0, kBlock, nullptr, 0.0f);
  effect->dispatcher(effect, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
  effect->dispatcher(effect, vst2::effStartProcess, 0, 0, nullptr, 0.0f);
  effect->setParameter(effect, MultiRow(plugin, "Mode"), static_cast<float>(kMulti));
  effect->setParameter(effect, MultiRow(plugin, "A/B"), 0.5f);
  const Counts counts = Run(
      [&](float** in, float** out) {
        const YAudioThreadScope audio;
        effect->processReplacing(effect, in, out, kBlock);
      },
      [&](int32_t k) {
        if (rate) {
          effect->dispatcher(effect, vst2::effSetSampleRate, 0, 0, nullptr, k % 2 == 0 ? 44100.0f : 48000.0f);
        } else {
          effect->dispatcher(effect, vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
          effect->dispatcher(effect, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
        }
      },
      [&] { return effect->initialDelay; }, rate ? 19 : 4);
  effect->dispatcher(effect, vst2::effStopProcess, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
  return counts;
}

Counts RenderVST3(bool rate) {
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  if (plugin == nullptr) return {};
  vst3test::Handler handler;
  auto* made = new yvst3::YAudioPluginVST3Adapter(plugin);
  made->initialize(nullptr);
  made->setComponentHandler(&handler);
  vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, kBlock, 48000.0};
  made->setupProcessing(setup);
  made->setActive(1);
  made->setProcessing(1);
  vst3test::AdapterHolder holder(made);
  made->setParamNormalized(static_cast<vst::ParamID>(MultiRow(plugin, "Mode")), kMulti);
  made->setParamNormalized(static_cast<vst::ParamID>(MultiRow(plugin, "A/B")), 0.5);
  const Counts counts = Run(
      [&](float** in, float** out) {
        float* pointers[6] = {in[0], in[1], in[2], in[3], out[0], out[1]};
        const YAudioThreadScope audio;
        vst3test::ProcessMainSideOut(made, pointers, kBlock, vst::kRealtime);
      },
      [&](int32_t k) {
        made->setActive(0);
        if (rate) {
          vst::ProcessSetup next{vst::kRealtime, vst::kSample32, kBlock, k % 2 == 0 ? 44100.0 : 48000.0};
          made->setupProcessing(next);
        }
        made->setActive(1);
      },
      [&] { return made->GetReportedLatency(); }, rate ? 19 : 4);
  yeventpump::Withdraw(plugin);
  made->setComponentHandler(nullptr);
  return counts;
}

TEST(SetUpBesideBlocks, NoBlockPassesTheInputUndelayed) {
  struct Case {
    const char* name;
    Counts (*render)(bool);
    bool rate;
  };
  const Case cases[] = {{"VST3Rate", &RenderVST3, true},
                        {"VST3Activation", &RenderVST3, false},
                        {"VST2Rate", &RenderVST2, true},
                        {"VST2Activation", &RenderVST2, false}};
  for (const Case& c : cases) {
    const Counts counts = c.render(c.rate);
    EXPECT_EQ(counts.undelayed, 0) << c.name << ": " << counts.setUps << " set-ups, " << counts.aligned << " of "
                                   << counts.blocks << " blocks passed aligned";
  }
}

}  // namespace
