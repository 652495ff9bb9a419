// A module's restart from silence (a path nobody hears comes back fresh) takes no memory and
// waits for no lock once the module is set up, in every mode whose modules say so: the blocks
// restart such a path themselves (the host block after the one that left it out). Each mode is set up through VST2 as a host
// drives it and plays a few blocks; then every module of its playing chain restarts as the
// drive restarts one (under the module's processing and data locks), on a thread marked as
// the audio thread, where the assertion build counts the waits and the sanitizer build's hook
// the allocations.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ylock.h"
#include "core/yrealtime.h"
#include "hosts/drive_held.h"
#include "hosts/host_signal.h"
#include "hosts/lock_held_elsewhere.h"
#include "hosts/product_rows.h"
#include "hosts/vst2/vst2_fake_host.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "hosts/yentrypoint.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "plugin/yaudioplugin.h"
#include "realtime_watch.h"
#include "text_util.h"

namespace {

namespace vst2 = platform::vst2;

constexpr int32_t kBlock = 256;
constexpr int32_t kBlocks = 6;

// What the host answers on every thread but the one that renders a real-time PlayedMode's
// blocks, which hears the real-time level: offline, or the user level while a real-time one is
// set up.
std::atomic<intptr_t> g_level{vst2::kVstProcessLevelOffline};
std::atomic<std::thread::id> g_renderThread;

intptr_t Host(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  const intptr_t level =
      std::this_thread::get_id() == g_renderThread.load() ? vst2::kVstProcessLevelRealtime : g_level.load();
  intptr_t answer = 0;
  vst2test::AnswerPlayingHost(opcode, ptr, level, answer);
  return answer;
}

struct Counts {
  int64_t allocations = 0;
  int64_t waits = 0;
};

// One module's restart as the drive runs it: its processing lock, then its data lock, tried
// off the mark; the restart itself under the mark.
Counts RestartAsTheDriveDoes(YAudioPlugin* module, std::string& why) {
  Counts counts;
  YTryLock processing(module->GetProcessingLock());
  YTryLock data(module->GetDataLock());
  if (!processing.IsHeld() || !data.IsHeld()) {
    why += " (locks not had)";
    counts.waits = -1;
    return counts;
  }
  testutil::RealtimeWatch watch;
  {
    const YAudioThreadScope audio;
    module->RestartFromSilence();
  }
  counts.allocations = watch.AllocationCount();
  counts.waits = watch.Waits();
  if (counts.allocations != 0 || counts.waits != 0) why += " [" + watch.Describe() + "]";
  return counts;
}

// Every module that the routing of a host reaches, through the nested hosts to their own
// modules, with its caption and whether its node is stateless (the host never restarts it).
template <typename Visit>
void ForEachRoutedModule(YAudioPluginModular* host, const std::string& path, const Visit& visit) {
  for (YRoutingNode* node : host->RoutingNodes) {
    auto* p = static_cast<YAudioPluginModular::Processor*>(node->Processor);
    if (p == nullptr || p->Module == nullptr) continue;
    const std::string name = path + "/" + testutil::S(p->FullName);
    if (auto* nested = dynamic_cast<YAudioPluginModular*>(p->Module)) {
      ForEachRoutedModule(nested, name, visit);
    } else {
      visit(p->Module, name, node->Stateless);
    }
  }
}

// The modules of a host that a restart reaches that are not clean: for the message that tells
// which module of a mode it is.
void Breakdown(YAudioPluginModular* host, std::string& text) {
  ForEachRoutedModule(host, "", [&](YAudioPlugin* module, const std::string& name, bool stateless) {
    if (stateless) return;
    std::string why;
    const Counts c = RestartAsTheDriveDoes(module, why);
    if (c.allocations != 0 || c.waits != 0) text += "\n  " + name + why;
  });
}

// The product through VST2 at a mode (chosen as the host automates "Mode"), its chain set up
// and played for a few blocks at A/B 0.5, offline or in real time; closed with the object.
class PlayedMode {
 public:
  explicit PlayedMode(int32_t mode, bool realtime = false) : plugin(CreatePluginForEntryPoint()) {
    g_level.store(realtime ? vst2::kVstProcessLevelUser : vst2::kVstProcessLevelOffline);
    g_renderThread.store(std::thread::id());
    if (plugin == nullptr) return;
    auto* adapter = new YAudioPluginVSTAdapter(&Host, std::unique_ptr<YAudioPlugin>(plugin), 0x58424D4F);
    effect = adapter->getAeffect();
    vst2test::StartEffect(effect, 48000.0f, kBlock);
    const int32_t modeRow = hosttest::MultiRow(plugin, "Mode");
    abRow = hosttest::MultiRow(plugin, "A/B");
    root = dynamic_cast<YAudioPluginModular*>(plugin);
    if (modeRow < 0 || abRow < 0) root = nullptr;
    if (root == nullptr) return;
    effect->setParameter(effect, modeRow, static_cast<float>(mode / 15.0));
    effect->setParameter(effect, abRow, 0.5f);
    if (realtime) g_renderThread.store(std::this_thread::get_id());
    Play(kBlocks, -1.0f);
  }
  ~PlayedMode() {
    if (effect != nullptr) vst2test::CloseEffect(effect);
    g_renderThread.store(std::thread::id());
  }
  PlayedMode(const PlayedMode&) = delete;
  PlayedMode& operator=(const PlayedMode&) = delete;

  // The next blocks of the signal, with A/B set before the first of them when ab is not negative.
  void Play(int32_t blocks, float ab) {
    std::vector<std::vector<float>> in(4, std::vector<float>(kBlock)), out(2, std::vector<float>(kBlock));
    float* inputs[4];
    float* outputs[2];
    for (int k = 0; k < 4; ++k) inputs[k] = in[static_cast<size_t>(k)].data();
    for (int k = 0; k < 2; ++k) outputs[k] = out[static_cast<size_t>(k)].data();
    for (int32_t block = 0; block < blocks; ++block, ++played) {
      for (int k = 0; k < 4; ++k) {
        const auto& channel = signal.Channel(k);
        const size_t at = static_cast<size_t>(played % kSignalBlocks) * kBlock;
        std::copy_n(channel.begin() + static_cast<std::ptrdiff_t>(at), kBlock, in[static_cast<size_t>(k)].begin());
      }
      const YAudioThreadScope audio;
      if (block == 0 && ab >= 0.0f) effect->setParameter(effect, abRow, ab);
      effect->processReplacing(effect, inputs, outputs, kBlock);
    }
  }

  YAudioPlugin* plugin;
  vst2::AEffect* effect = nullptr;
  // Null when the product has no modular root with "Mode" and "A/B".
  YAudioPluginModular* root = nullptr;

 private:
  static constexpr int32_t kSignalBlocks = 16;
  const hosttest::Signal signal{kSignalBlocks * kBlock};
  int32_t abRow = -1;
  int32_t played = 0;
};

// The routed processor of a host whose caption is name, or null.
YAudioPluginModular::Processor* RoutedProcessor(YAudioPluginModular* host, const char* name) {
  for (YRoutingNode* node : host->RoutingNodes) {
    auto* p = static_cast<YAudioPluginModular::Processor*>(node->Processor);
    if (p != nullptr && p->Module != nullptr && testutil::S(p->FullName) == name) return p;
  }
  return nullptr;
}

// The chain of the Filter mode (the first), as "Wet A/B" routes it, or null.
YAudioPluginModular* FilterChain(YAudioPluginModular* root) {
  YAudioPluginModular::Processor* wet = RoutedProcessor(root, "Wet A/B");
  auto* modes = wet != nullptr ? dynamic_cast<YAudioPluginModular*>(wet->Module) : nullptr;
  YAudioPluginModular::Processor* filter = modes != nullptr ? RoutedProcessor(modes, "Filter") : nullptr;
  return filter != nullptr ? dynamic_cast<YAudioPluginModular*>(filter->Module) : nullptr;
}

// Every routed module of the root restarted (each nested host restarts its whole chain).
Counts MeasureMode(PlayedMode& played, std::string& message) {
  Counts total;
  YAudioPluginModular* root = played.root;
  int32_t restarted = 0;
  for (YRoutingNode* node : root->RoutingNodes) {
    auto* p = static_cast<YAudioPluginModular::Processor*>(node->Processor);
    if (p == nullptr || p->Module == nullptr || node->Stateless) continue;
    const Counts c = RestartAsTheDriveDoes(p->Module, message);
    total.allocations += c.allocations;
    total.waits = c.waits < 0 || total.waits < 0 ? -1 : total.waits + c.waits;
    ++restarted;
  }
  if (restarted == 0) {
    message += " no module restarted";
    total.waits = -1;
  }
  if (total.allocations != 0 || total.waits != 0) Breakdown(root, message);
  return total;
}

// The modules of the mode that say their restart is clean and are not (stateless ones too,
// which a host never restarts: the answer is the class's).
std::string FalseClaims(PlayedMode& played) {
  std::string text;
  ForEachRoutedModule(played.root, "", [&](YAudioPlugin* module, const std::string& name, bool) {
    if (!module->RestartIsRealTimeSafe()) return;
    std::string why;
    const Counts c = RestartAsTheDriveDoes(module, why);
    if (c.allocations != 0 || c.waits != 0) text += "\n  " + name + why;
  });
  return text;
}

struct ModeCase {
  const char* name;
  // What a mode's restart still takes: 0 for a clean one; for one not clean yet, the counts
  // measured last.
  int64_t allocations;
  int64_t waits;
};

// In the order of "Mode"'s banks. Every mode is clean now; a mode that takes memory or waits
// again is told here with the counts measured, so that the test says what it still takes.
constexpr ModeCase kModes[] = {
    {"Filter", 0, 0},      {"Spectrum", 0, 0}, {"Morph", 0, 0},      {"Stereo", 0, 0},
    {"Pan", 0, 0},         {"Transients", 0, 0}, {"Dynamics", 0, 0}, {"Follower", 0, 0},
    {"Liquid", 0, 0},      {"Multi", 0, 0},    {"Diffuser", 0, 0},   {"Wash", 0, 0},
    {"Blur", 0, 0},        {"Pitch", 0, 0},    {"Shift", 0, 0},      {"Redux", 0, 0},
};

TEST(ModuleRestart, TakesNoMemoryAndWaitsForNoLockInEveryMode) {
  if (!testutil::RealtimeWatch::IsActive()) GTEST_SKIP() << "the watch needs the sanitizer and assertion build";
  for (int32_t m = 0; m < 16; ++m) {
    const ModeCase& c = kModes[m];
    const bool clean = c.allocations == 0 && c.waits == 0;
    PlayedMode played(m);
    ASSERT_NE(played.root, nullptr) << "no modular root with Mode and A/B";
    YLock settings(played.plugin->GetSettingsLock(), true, true);
    {
      // The chain's answer decides whether the blocks restart its unheard paths themselves.
      YLock processing(played.plugin->GetProcessingLock(), true, true);
      EXPECT_EQ(played.root->RestartIsRealTimeSafe(), clean) << c.name;
    }
    EXPECT_EQ(FalseClaims(played), "") << c.name << ": modules that say their restart is clean";
    std::string message;
    const Counts counts = MeasureMode(played, message);
    ASSERT_GE(counts.waits, 0) << c.name << ":" << message;
    if (clean) {
      EXPECT_EQ(counts.allocations, 0) << c.name << ":" << message;
      EXPECT_EQ(counts.waits, 0) << c.name << ":" << message;
      continue;
    }
    // What the modes not clean yet take depends on the machine (Follower's load tried again
    // after a failed one, the worker pool's rebuilds): told, not held to a figure.
    std::printf("%s: %lld allocations, %lld waits (known; last measured %lld and %lld)\n", c.name,
                static_cast<long long>(counts.allocations), static_cast<long long>(counts.waits),
                static_cast<long long>(c.allocations), static_cast<long long>(c.waits));
  }
}

// A block that leaves out a module whose locks another thread holds (a set-up of it) neither
// waits for them nor restarts the module beside that thread: it asks the drive, as for a
// module whose restart is not clean. Once the locks are free, the next pause is restarted by
// the blocks again, with the drive still away.
TEST(ModuleRestart, ABlockLeavesAModuleHeldElsewhereToTheDrive) {
  PlayedMode played(0, true);
  ASSERT_NE(played.root, nullptr);
  YAudioPluginModular::Processor* b = nullptr;
  {
    YLock settings(played.plugin->GetSettingsLock(), true, true);
    YAudioPluginModular* chain = FilterChain(played.root);
    ASSERT_NE(chain, nullptr);
    b = RoutedProcessor(chain, "B");
  }
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->Module->RestartIsRealTimeSafe());
  for (YLockable* held : {b->Module->GetProcessingLock(), b->Module->GetDataLock()}) {
    const testhost::DriveHeld drive;
    {
      const testhost::LockHeldElsewhere elsewhere(held);
      testutil::RealtimeWatch watch;
      // Past the glide of the mix to 0, after which B's path is unheard.
      played.Play(8, 0.0f);
      EXPECT_EQ(watch.Waits(), 0) << watch.Describe();
      EXPECT_TRUE(b->Unheard);
      EXPECT_EQ(b->RestartState.load(), YAudioPluginModular::Processor::kRestartWanted);
    }
    // Back, then away again with the locks free.
    played.Play(2, 0.5f);
    EXPECT_FALSE(b->Unheard);
    played.Play(8, 0.0f);
    EXPECT_TRUE(b->Unheard);
    EXPECT_EQ(b->RestartState.load(), YAudioPluginModular::Processor::kRestarted);
    played.Play(2, 0.5f);
  }
}

// A nested host restarts each module of its chain under that module's own locks, which it
// only tries: a module that another thread holds (a set-up of it) is left to that thread, and
// the rest of the chain restarts without waiting for it; every slot's own state starts over.
TEST(ModuleRestart, ANestedHostLeavesAModuleHeldElsewhereToItsHolder) {
  PlayedMode played(0);
  ASSERT_NE(played.root, nullptr);
  YLock settings(played.plugin->GetSettingsLock(), true, true);
  YAudioPluginModular::Processor* wet = RoutedProcessor(played.root, "Wet A/B");
  ASSERT_NE(wet, nullptr);
  YAudioPluginModular* chain = FilterChain(played.root);
  ASSERT_NE(chain, nullptr);
  YAudioPluginModular::Processor* a = RoutedProcessor(chain, "A");
  YAudioPluginModular::Processor* b = RoutedProcessor(chain, "B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (YLockable* held : {a->Module->GetProcessingLock(), a->Module->GetDataLock()}) {
    a->Unheard = true;
    b->Unheard = true;
    const testhost::LockHeldElsewhere elsewhere(held);
    std::string message;
    const Counts counts = RestartAsTheDriveDoes(wet->Module, message);
    EXPECT_EQ(counts.waits, 0) << message;
    // The slots start over either way, the one whose module was left to its holder too.
    EXPECT_FALSE(a->Unheard);
    EXPECT_FALSE(b->Unheard);
  }
}

}  // namespace
