// A mode's path that nobody hears (B's at A/B 0) is left out of the blocks and restarted from
// silence: by the host block after the one that left it out when every module on it restarts
// cleanly (where an offline render's drain restarts it), else by the event drive. When A/B brings it back, a real-time render comes back as the offline one
// does, bit for bit. Through VST2 as a host drives it, the blocks far faster than real time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/ylock.h"
#include "core/yrealtime.h"
#include "hosts/drive_held.h"
#include "hosts/host_signal.h"
#include "hosts/product_rows.h"
#include "hosts/vst2/vst2_fake_host.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "hosts/yentrypoint.h"
#include "plugin/yaudioplugin.h"

namespace {

namespace vst2 = platform::vst2;

constexpr int32_t kBlock = 256;
constexpr int32_t kBlocks = 48;

// The level the host answers on the thread that renders, from its first block on; its set-up
// calls before that come at the user level, as from a host's own thread.
std::atomic<int32_t> g_level{vst2::kVstProcessLevelRealtime};
std::atomic<std::thread::id> g_renderThread;

intptr_t Host(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  const intptr_t level =
      std::this_thread::get_id() == g_renderThread.load() ? g_level.load() : vst2::kVstProcessLevelUser;
  intptr_t answer = 0;
  vst2test::AnswerPlayingHost(opcode, ptr, level, answer);
  return answer;
}

const hosttest::Signal& Input() {
  static const hosttest::Signal signal(kBlocks * kBlock);
  return signal;
}

// Where A/B goes: to 0 before block `away` (at the start when it is negative: the path has
// never played) and back to 0.5 before block `back`.
struct Plan {
  int32_t away;
  int32_t back;
};

struct Rendered {
  std::vector<float> samples;
  // Whether the chain said that its restart is clean (every module restarts in the block).
  bool clean = false;
};

// With holdDrive the event drive stays away for the whole real-time render.
Rendered Render(double mode, bool offline, const Plan& plan, bool holdDrive) {
  g_level.store(offline ? vst2::kVstProcessLevelOffline : vst2::kVstProcessLevelRealtime);
  g_renderThread.store(offline ? std::this_thread::get_id() : std::thread::id());
  Rendered rendered;
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  if (plugin == nullptr) return rendered;
  auto* adapter = new YAudioPluginVSTAdapter(&Host, std::unique_ptr<YAudioPlugin>(plugin), 0x58424D4F);
  vst2::AEffect* effect = adapter->getAeffect();
  vst2test::StartEffect(effect, 48000.0f, kBlock);
  const int32_t modeRow = hosttest::MultiRow(plugin, "Mode");
  const int32_t abRow = hosttest::MultiRow(plugin, "A/B");
  if (modeRow >= 0 && abRow >= 0) {
    effect->setParameter(effect, modeRow, static_cast<float>(mode));
    effect->setParameter(effect, abRow, plan.away < 0 ? 0.0f : 0.5f);
    g_renderThread.store(std::this_thread::get_id());
    std::vector<std::vector<float>> in(4, std::vector<float>(kBlock)), o(2, std::vector<float>(kBlock));
    float* inputs[4];
    float* outputs[2];
    for (int k = 0; k < 4; ++k) inputs[k] = in[static_cast<size_t>(k)].data();
    for (int k = 0; k < 2; ++k) outputs[k] = o[static_cast<size_t>(k)].data();
    std::optional<testhost::DriveHeld> held;
    if (holdDrive && !offline) held.emplace();
    std::vector<float>& out = rendered.samples;
    for (int32_t block = 0; block < kBlocks; ++block) {
      const size_t at = static_cast<size_t>(block) * kBlock;
      for (int k = 0; k < 4; ++k) {
        std::copy_n(Input().Channel(k).begin() + static_cast<std::ptrdiff_t>(at), kBlock, in[static_cast<size_t>(k)].begin());
      }
      const YAudioThreadScope audio;
      if (block == plan.away) effect->setParameter(effect, abRow, 0.0f);
      if (block == plan.back) effect->setParameter(effect, abRow, 0.5f);
      effect->processReplacing(effect, inputs, outputs, kBlock);
      out.insert(out.end(), o[0].begin(), o[0].end());
      out.insert(out.end(), o[1].begin(), o[1].end());
    }
    held.reset();
    // The routing the answer reads is the blocks'.
    YLock processing(plugin->GetProcessingLock(), true, true);
    rendered.clean = plugin->RestartIsRealTimeSafe();
  }
  vst2test::CloseEffect(effect);
  return rendered;
}

// The first sample at which two renders differ (their size when they do not).
size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  size_t first = 0;
  while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
  return first;
}

// The path played, went unheard for a few blocks and comes back, while the drive never comes:
// its restart has to happen in the blocks. A path that resumed where it paused would differ
// from the return's block on.
constexpr Plan kPlayedAndBack{8, 13};
// The path has not played before it is wanted back, which a module restarted by the drive meets
// as the offline render does whether the drive has come or not. A return that meets the drive in
// the middle of its restart keeps the path out for that block (the gap README.md names; on a
// loaded machine about one render in ten): such a render is made again, at most this many
// times in all. A return that differs for any other reason differs in every render.
constexpr Plan kNeverPlayed{-1, 3};
constexpr int32_t kRenders = 4;

TEST(UnheardPathReturn, ComesBackInRealTimeAsOfflineInEveryMode) {
  for (int32_t m = 0; m < 16; ++m) {
    const double mode = m / 15.0;
    const Rendered offline = Render(mode, true, kPlayedAndBack, false);
    ASSERT_EQ(offline.samples.size(), static_cast<size_t>(2 * kBlocks * kBlock)) << "mode " << m;
    if (offline.clean) {
      const Rendered realtime = Render(mode, false, kPlayedAndBack, true);
      const size_t first = FirstDifference(realtime.samples, offline.samples);
      EXPECT_EQ(first, offline.samples.size()) << "mode " << m << " differs from block " << first / (2 * kBlock);
      continue;
    }
    // Left to the drive.
    const Rendered before = Render(mode, true, kNeverPlayed, false);
    size_t first = 0;
    for (int32_t r = 0; r < kRenders; ++r) {
      const Rendered realtime = Render(mode, false, kNeverPlayed, false);
      ASSERT_EQ(realtime.samples.size(), before.samples.size()) << "mode " << m;
      first = FirstDifference(realtime.samples, before.samples);
      if (first == realtime.samples.size()) break;
      // Only the return's own block shows the race.
      if (first / (2 * kBlock) != static_cast<size_t>(kNeverPlayed.back)) break;
    }
    EXPECT_EQ(first, before.samples.size()) << "mode " << m << " differs from block " << first / (2 * kBlock);
  }
}

}  // namespace
