// Host automation that meets the plug-in's settings lock held by another thread (the event
// drive's drain running handlers, an editor's control, a state save) goes to processing at its
// sample without that lock, and the rest of it follows once the lock is free. A host that then
// repeats the value it set (a VST3 host tells its controller after the block that played it; a
// VST2 host sends its lane's value again before the next block) changes nothing, as it changes
// nothing with the lock free: a real-time render with the lock held through the changes is
// bit-identical to one with the lock free. The drive is kept out of both, so that only the
// test's thread holds the lock, and only where the render says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/yrealtime.h"
#include "hosts/host_signal.h"
#include "hosts/lock_held_elsewhere.h"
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

constexpr double kRate = 48000;
constexpr int32_t kBlock = 256;
constexpr int32_t kBlocks = 40;

// The blocks where "A/B" moves, the offset of the change inside them (VST3) and the value.
struct Move {
  int32_t block;
  int32_t offset;
  double value;
};
constexpr Move kMoves[] = {{8, 100, 0.2}, {16, 37, 0.7}, {17, 200, 0.4}, {28, 0, 0.9}};

const hosttest::Signal& Input() {
  static const hosttest::Signal signal(kBlocks * kBlock);
  return signal;
}

// The inputs of block: the main input and the side-chain into the first four channels.
void FillInputs(int32_t block, std::vector<std::vector<float>>& channels) {
  for (int k = 0; k < 4; ++k) {
    std::copy_n(Input().Channel(k).begin() + static_cast<std::ptrdiff_t>(block) * kBlock, kBlock,
                channels[static_cast<size_t>(k)].begin());
  }
}

const Move* MoveAt(int32_t block) {
  for (const Move& move : kMoves) {
    if (move.block == block) return &move;
  }
  return nullptr;
}

// Whether another thread holds the settings lock through block: from each move's block to
// the block after it, the repeat included.
bool HeldAt(int32_t block) { return MoveAt(block) != nullptr || MoveAt(block - 1) != nullptr; }

std::vector<float> RenderVST3(bool held) {
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  if (plugin == nullptr) return {};
  auto* made = new yvst3::YAudioPluginVST3Adapter(plugin);
  vst3test::AdapterHolder holder(made);
  made->initialize(nullptr);
  vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, kBlock, kRate};
  made->setupProcessing(setup);
  made->setActive(1);
  made->setProcessing(1);
  const int32_t row = hosttest::MultiRow(plugin, "A/B");
  EXPECT_GE(row, 0);
  if (row < 0) return {};
  yeventpump::Withdraw(plugin);
  std::vector<std::vector<float>> channels(6, std::vector<float>(kBlock));
  float* pointers[6];
  for (int k = 0; k < 6; ++k) pointers[k] = channels[static_cast<size_t>(k)].data();
  std::vector<float> out;
  std::unique_ptr<testhost::LockHeldElsewhere> busy;
  for (int32_t block = 0; block < kBlocks; ++block) {
    FillInputs(block, channels);
    if (held && HeldAt(block) && busy == nullptr) busy = std::make_unique<testhost::LockHeldElsewhere>(plugin->GetSettingsLock());
    vst3test::Changes changes;
    const Move* move = MoveAt(block);
    if (move != nullptr) changes.Add(static_cast<vst::ParamID>(row), move->offset, move->value);
    vst3test::ProcessMainSideOut(made, pointers, kBlock, vst::kRealtime, &changes);
    // The controller hears the value once the block has played it, as a host's user
    // interface follows the audio.
    if (move != nullptr) made->setParamNormalized(static_cast<vst::ParamID>(row), move->value);
    if (!HeldAt(block + 1)) busy.reset();
    for (int k = 4; k < 6; ++k) out.insert(out.end(), channels[static_cast<size_t>(k)].begin(), channels[static_cast<size_t>(k)].end());
  }
  return out;
}

intptr_t Host(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  intptr_t answer = 0;
  vst2test::AnswerPlayingHost(opcode, ptr, vst2::kVstProcessLevelRealtime, answer);
  return answer;
}

std::vector<float> RenderVST2(bool held) {
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  if (plugin == nullptr) return {};
  // The adapter goes with effClose, as a host closes it.
  auto* adapter = new YAudioPluginVSTAdapter(&Host, std::unique_ptr<YAudioPlugin>(plugin), 0x58424D4F);
  vst2::AEffect* effect = adapter->getAeffect();
  vst2test::StartEffect(effect, static_cast<float>(kRate), kBlock);
  const int32_t row = hosttest::MultiRow(plugin, "A/B");
  EXPECT_GE(row, 0);
  std::vector<float> out;
  if (row >= 0) {
    yeventpump::Withdraw(plugin);
    std::vector<std::vector<float>> in(4, std::vector<float>(kBlock)), o(2, std::vector<float>(kBlock));
    float* inputs[4];
    float* outputs[2];
    for (int k = 0; k < 4; ++k) inputs[k] = in[static_cast<size_t>(k)].data();
    for (int k = 0; k < 2; ++k) outputs[k] = o[static_cast<size_t>(k)].data();
    std::unique_ptr<testhost::LockHeldElsewhere> busy;
    for (int32_t block = 0; block < kBlocks; ++block) {
      FillInputs(block, in);
      if (held && HeldAt(block) && busy == nullptr) busy = std::make_unique<testhost::LockHeldElsewhere>(plugin->GetSettingsLock());
      {
        // As a VST2 host that hands its lane's value over on its audio thread before each
        // block: the new value, and the same again before the block after it.
        const YAudioThreadScope audio;
        const Move* move = MoveAt(block);
        if (move == nullptr) move = MoveAt(block - 1);
        if (move != nullptr) effect->setParameter(effect, row, static_cast<float>(move->value));
      }
      effect->processReplacing(effect, inputs, outputs, kBlock);
      if (!HeldAt(block + 1)) busy.reset();
      for (int k = 0; k < 2; ++k) out.insert(out.end(), o[static_cast<size_t>(k)].begin(), o[static_cast<size_t>(k)].end());
    }
  }
  vst2test::CloseEffect(effect);
  return out;
}

size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

void ExpectAlike(const std::vector<float>& free, const std::vector<float>& held) {
  ASSERT_EQ(free.size(), static_cast<size_t>(2 * kBlocks * kBlock));
  ASSERT_EQ(held.size(), free.size());
  const size_t first = FirstDifference(free, held);
  EXPECT_EQ(first, free.size()) << "differs from block " << first / (2 * kBlock);
}

TEST(HeldSettingsLock, HostAutomationAndItsRepeatLandAsWithTheLockFreeThroughVST3) {
  const std::vector<float> free = RenderVST3(false);
  ExpectAlike(free, RenderVST3(true));
}

TEST(HeldSettingsLock, HostAutomationAndItsRepeatLandAsWithTheLockFreeThroughVST2) {
  const std::vector<float> free = RenderVST2(false);
  ExpectAlike(free, RenderVST2(true));
}

}  // namespace
