// A "Mode" change that a host delivers inside a block lands at that block in a real-time
// render as in an offline one, however fast the blocks come: the event drive has made the
// other modes' chains ready beside the blocks, and the audio thread swaps the new one in. The
// real library through its adapters, with its own event drive; the real-time blocks run back
// to back, far faster than real time, and nothing in between sleeps (where the drive's work is
// awaited, it is awaited through the drive's own rounds). Another thread may hold the
// plug-in's settings lock through the block of a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/ylock.h"
#include "core/yrealtime.h"
#include "hosts/host_signal.h"
#include "hosts/lock_held_elsewhere.h"
#include "hosts/product_rows.h"
#include "hosts/vst2/vst2_fake_host.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "hosts/vst3/vst3_test_host.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/yentrypoint.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "plugin/yaudioplugin.h"
#include "product/yeventpump.h"

namespace {

namespace vst = platform::vst3;
namespace vst2 = platform::vst2;

constexpr double kRate = 48000;
constexpr int32_t kBlock = 256;
constexpr int32_t kBlocks = 128;
// The block and the sample inside it where the change comes.
constexpr int32_t kChangeBlock = 40;
// The block where a render that changes back returns to the first mode, after the switch's
// crossfade has ended; a real-time render awaits the drive before it.
constexpr int32_t kBackBlock = 72;
constexpr int32_t kOffset = 100;
// A bound for the drive, so that a dead one fails the test rather than hanging it.
constexpr int32_t kDriveBound = 60000;

struct Change {
  const char* name;
  double from;
  double to;
  // The incoming chain's latency, which the outgoing one plays alone before the crossfade,
  // and the plug-in's after the switch; then the first mode's, for a change back.
  size_t hold;
  size_t back;
};

// Switches between modes without latency, in the order of the "Mode" banks.
const Change kChanges[] = {{"FilterToStereo", 0.0, 3 / 15.0, 0, 0},
                           {"PanToRedux", 4 / 15.0, 1.0, 0, 0},
                           {"DynamicsToWash", 6 / 15.0, 11 / 15.0, 0, 0}};

// Switches that change the latency (48 kHz): the row delays and the plug-in's latency lines
// change at the switch's block too, up and down, and the host is told the new latency.
const Change kLatencyChanges[] = {{"FilterToSpectrum", 0.0, 1 / 15.0, 2048, 0},
                                  {"LiquidToRedux", 8 / 15.0, 1.0, 0, 8192},
                                  {"SpectrumToFilter", 1 / 15.0, 0.0, 0, 2048},
                                  {"ReduxToLiquid", 1.0, 8 / 15.0, 8192, 0}};

// What a render gave and what its host was told after the blocks.
struct Rendered {
  std::vector<float> out;
  int32_t latency = -1;
  bool told = false;
  // "Mode" as hosts and controls see it after the blocks, and whether a change still waited.
  double mode = -1;
  bool kept = true;
  // Whether every change's switch was still the block's to take once the drive had drained
  // what the change posted (the incoming mode's chain still ready in its slot).
  bool leftToBlock = true;
};

using hosttest::MultiRow;

int32_t ModeRow(YAudioPlugin* plugin) { return MultiRow(plugin, "Mode"); }

const hosttest::Signal& Input() {
  static const hosttest::Signal signal(kBlocks * kBlock);
  return signal;
}

// The starting mode as a host sets it from its own thread before the blocks, settled at once,
// and in real time a round of the drive after it, awaited without sleeping.
void Start(YAudioPlugin* plugin, int32_t row, double mode, bool offline) {
  plugin->SetParameterFromHost(0, row, mode);
  yeventpump::SettleAfterHostChange(plugin);
  if (!offline) {
    ASSERT_TRUE(yeventpump::AwaitPrepared(kDriveBound));
  }
}

// The blocks another thread holds the settings lock for, from the block of a change on: the
// rest of the change (the value hosts see, its posts) waits for the lock meanwhile.
constexpr int32_t kHeldBlocks = 3;

// What "Mode" shows after the blocks, with the lock, and whether a change of the host's waits.
void ReadMode(YAudioPlugin* plugin, int32_t row, Rendered& rendered) {
  YLock settings(plugin->GetSettingsLock(), true, true);
  rendered.mode = plugin->GetTable()[row].parameter->GetNormalized();
  rendered.kept = !plugin->pendingHostChanges.IsEmpty();
}

// What a render changes: nothing, the mode at kChangeBlock, or that and back at kBackBlock.
enum class Plan { kNone, kOnce, kBack };

// Rounds of the drive until the host has been told (a bound, never a pause of its own).
template <typename Told>
void AwaitReport(Told told) {
  for (int32_t round = 0; round < 64 && !told(); ++round) {
    if (!yeventpump::AwaitRound(kDriveBound)) return;
  }
}

// One block through process(): the main input and the side-chain in pointers 0-3, the output
// in 4-5.
void ProcessBlock(vst3test::AdapterHolder& holder, float** pointers, vst::IParameterChanges* changes, bool offline) {
  vst3test::ProcessMainSideOut(holder.adapter, pointers, kBlock, offline ? vst::kOffline : vst::kRealtime, changes);
}

// Whether the host has a new latency to be told of after a render of the change c with the
// plan: a render whose latency stays has none, and waiting for it would run out the rounds.
bool Reports(const Change& c, Plan plan) { return plan != Plan::kNone && c.hold != c.back; }

// An adapter made for plugin, set up at the file's rate and block and processing, in real
// time or offline, with the handler when given.
yvst3::YAudioPluginVST3Adapter* StartedAdapter(YAudioPlugin* plugin, bool offline, vst3test::Handler* handler = nullptr) {
  auto* made = new yvst3::YAudioPluginVST3Adapter(plugin);
  made->initialize(nullptr);
  if (handler != nullptr) made->setComponentHandler(handler);
  vst::ProcessSetup setup{offline ? vst::kOffline : vst::kRealtime, vst::kSample32, kBlock, kRate};
  made->setupProcessing(setup);
  made->setActive(1);
  made->setProcessing(1);
  return made;
}

// Held by a render from the plug-in's creation to its first block and from its last block on,
// as a host makes and sets up its instances on one thread: renders on several threads at
// once then meet only in their blocks.
std::mutex g_setUpLock;

// With held, another thread holds the settings lock through the blocks of the changes of a
// real-time render.
Rendered RenderVST3(const Change& c, Plan plan, bool offline, bool held) {
  const double from = c.from;
  const double to = c.to;
  std::unique_lock<std::mutex> setUp(g_setUpLock);
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  if (plugin == nullptr) return {};
  vst3test::Handler handler;
  auto* made = StartedAdapter(plugin, offline, &handler);
  vst3test::AdapterHolder holder(made);
  const int32_t row = ModeRow(plugin);
  EXPECT_GE(row, 0);
  if (row < 0) return {};
  Start(plugin, row, from, offline);
  made->RunUserInterfaceWork();
  handler.ClearRestarts();
  vst3test::Changes changes;
  changes.Add(static_cast<vst::ParamID>(row), kOffset, to);
  vst3test::Changes back;
  back.Add(static_cast<vst::ParamID>(row), kOffset, from);
  vst3test::Changes none;
  std::vector<std::vector<float>> channels(6, std::vector<float>(kBlock));
  float* pointers[6];
  for (int k = 0; k < 6; ++k) pointers[k] = channels[static_cast<size_t>(k)].data();
  Rendered rendered;
  std::vector<float>& out = rendered.out;
  std::unique_ptr<testhost::LockHeldElsewhere> busy;
  setUp.unlock();
  for (int32_t block = 0; block < kBlocks; ++block) {
    const size_t at = static_cast<size_t>(block) * kBlock;
    std::copy_n(Input().left.begin() + static_cast<std::ptrdiff_t>(at), kBlock, channels[0].begin());
    std::copy_n(Input().right.begin() + static_cast<std::ptrdiff_t>(at), kBlock, channels[1].begin());
    std::copy_n(Input().side.begin() + static_cast<std::ptrdiff_t>(at), kBlock, channels[2].begin());
    std::copy_n(Input().side.begin() + static_cast<std::ptrdiff_t>(at), kBlock, channels[3].begin());
    vst::IParameterChanges* given = &none;
    if (plan != Plan::kNone && block == kChangeBlock) given = &changes;
    if (plan == Plan::kBack && block == kBackBlock) {
      // The first mode's chain played until the crossfade ended; the drive makes it ready
      // again once the switch has settled.
      if (!offline) {
        EXPECT_TRUE(yeventpump::AwaitPrepared(kDriveBound));
      }
      given = &back;
    }
    if (held && !offline && given != &none) busy = std::make_unique<testhost::LockHeldElsewhere>(plugin->GetSettingsLock());
    ProcessBlock(holder, pointers, given, offline);
    out.insert(out.end(), channels[4].begin(), channels[4].end());
    if (block == kChangeBlock + kHeldBlocks - 1 || block == kBackBlock + kHeldBlocks - 1) busy.reset();
  }
  setUp.lock();
  ReadMode(plugin, row, rendered);
  // The host hears of a new latency through a restart on its user-interface thread.
  const int32_t latency = plugin->GetTotalLatency();
  const auto told = [&] {
    made->RunUserInterfaceWork();
    for (const auto flags : handler.Restarts()) {
      if ((flags & vst::kLatencyChanged) != 0 && made->GetReportedLatency() == latency) return true;
    }
    return false;
  };
  if (Reports(c, plan)) AwaitReport(told);
  rendered.told = told();
  rendered.latency = made->GetReportedLatency();
  // The drive may still tell the host (a report that changes nothing) while the handler goes.
  yeventpump::Withdraw(plugin);
  made->setComponentHandler(nullptr);
  return rendered;
}

// The process level the VST2 host answers on the rendering thread, switched per render; its
// other threads are the user's. Its ioChanged calls are counted.
std::atomic<int32_t> g_level{vst2::kVstProcessLevelRealtime};
std::atomic<std::thread::id> g_renderThread;
std::atomic<int32_t> g_ioChanged{0};

intptr_t Host(vst2::AEffect*, int32_t opcode, int32_t, intptr_t, void* ptr, float) {
  if (opcode == vst2::audioMasterIOChanged) {
    g_ioChanged.fetch_add(1);
    return 1;
  }
  const intptr_t level =
      std::this_thread::get_id() == g_renderThread.load() ? g_level.load() : vst2::kVstProcessLevelUser;
  intptr_t answer = 0;
  vst2test::AnswerPlayingHost(opcode, ptr, level, answer);
  return answer;
}

// Whether the chain of a "Mode" value is ready in its slot, not yet taken by a switch.
bool IsReady(YAudioPlugin* plugin, double mode) {
  YLock settings(plugin->GetSettingsLock(), true, true);
  auto* root = dynamic_cast<YAudioPluginModular*>(plugin);
  YAudioPluginWithFX::Effect* row = root != nullptr ? root->FindModuleById(YString("Wet A/B")) : nullptr;
  auto* modes = row != nullptr ? dynamic_cast<YAudioPluginModular*>(row->Module) : nullptr;
  const auto index = static_cast<int32_t>(std::lround(mode * 15));
  if (modes == nullptr || index < 0 || index >= modes->Effects.count) return false;
  return modes->IsModePrepared(static_cast<YAudioPluginModular::Processor*>(modes->Effects[index]));
}

// With asHost, a real-time render goes as a host drives it: the set-up and the starting mode
// from the host's own thread (the user level), the blocks at once after them, with no wait
// for the event drive anywhere. With driveBetween, a change goes in on the rendering thread
// as a host sets it there, the thread marked by nothing but the blocks it runs, and a round of
// the drive comes between the change and its block, as it may on a loaded machine.
Rendered RenderVST2Driven(const Change& c, Plan plan, bool offline, bool held, bool asHost, bool driveBetween = false) {
  const double from = c.from;
  const double to = c.to;
  asHost = asHost && !offline;
  g_level.store(offline ? vst2::kVstProcessLevelOffline : vst2::kVstProcessLevelRealtime);
  g_renderThread.store(asHost ? std::thread::id() : std::this_thread::get_id());
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  if (plugin == nullptr) return {};
  // The adapter goes with effClose, as a host closes it.
  auto* adapter = new YAudioPluginVSTAdapter(&Host, std::unique_ptr<YAudioPlugin>(plugin), 0x58424D4F);
  vst2::AEffect* effect = adapter->getAeffect();
  vst2test::StartEffect(effect, static_cast<float>(kRate), kBlock);
  const int32_t row = ModeRow(plugin);
  EXPECT_GE(row, 0);
  Rendered rendered;
  std::vector<float>& out = rendered.out;
  if (row >= 0) {
    if (asHost) {
      effect->setParameter(effect, row, static_cast<float>(from));
      g_renderThread.store(std::this_thread::get_id());
    } else {
      Start(plugin, row, from, offline);
    }
    g_ioChanged.store(0);
    std::vector<std::vector<float>> in(4, std::vector<float>(kBlock)), o(2, std::vector<float>(kBlock));
    float* inputs[4];
    float* outputs[2];
    std::unique_ptr<testhost::LockHeldElsewhere> busy;
    for (int k = 0; k < 4; ++k) inputs[k] = in[static_cast<size_t>(k)].data();
    for (int k = 0; k < 2; ++k) outputs[k] = o[static_cast<size_t>(k)].data();
    for (int32_t block = 0; block < kBlocks; ++block) {
      const size_t at = static_cast<size_t>(block) * kBlock;
      for (int k = 0; k < 4; ++k) {
        const std::vector<float>& feed = Input().Channel(k);
        std::copy_n(feed.begin() + static_cast<std::ptrdiff_t>(at), kBlock, in[static_cast<size_t>(k)].begin());
      }
      if (plan == Plan::kBack && block == kBackBlock && !offline) {
        EXPECT_TRUE(yeventpump::AwaitPrepared(kDriveBound));
      }
      const bool there = plan != Plan::kNone && block == kChangeBlock;
      const bool changes = there || (plan == Plan::kBack && block == kBackBlock);
      if (held && !offline && changes) busy = std::make_unique<testhost::LockHeldElsewhere>(plugin->GetSettingsLock());
      if (changes && driveBetween) {
        const double incoming = there ? to : from;
        effect->setParameter(effect, row, static_cast<float>(incoming));
        EXPECT_TRUE(yeventpump::AwaitRound(kDriveBound));
        if (!offline) rendered.leftToBlock = rendered.leftToBlock && IsReady(plugin, incoming);
      } else if (changes) {
        // As a VST2 host that hands automation over on its audio thread, just before the block.
        const YAudioThreadScope audio;
        effect->setParameter(effect, row, static_cast<float>(there ? to : from));
      }
      effect->processReplacing(effect, inputs, outputs, kBlock);
      out.insert(out.end(), o[0].begin(), o[0].end());
      if (block == kChangeBlock + kHeldBlocks - 1 || block == kBackBlock + kHeldBlocks - 1) busy.reset();
    }
    ReadMode(plugin, row, rendered);
    // The host reads initialDelay when ioChanged tells it to; on its offline rendering thread,
    // where the report comes before a block, the plug-in only sets the field.
    const int32_t latency = plugin->GetTotalLatency();
    const auto told = [&] { return (offline || g_ioChanged.load() > 0) && effect->initialDelay == latency; };
    if (Reports(c, plan)) AwaitReport(told);
    rendered.told = told();
    rendered.latency = effect->initialDelay;
  }
  vst2test::CloseEffect(effect);
  return rendered;
}

Rendered RenderVST2(const Change& c, Plan plan, bool offline, bool held) {
  return RenderVST2Driven(c, plan, offline, held, false);
}

Rendered RenderVST2AsAHost(const Change& c, Plan plan, bool offline, bool held) {
  return RenderVST2Driven(c, plan, offline, held, true);
}

Rendered RenderVST2WithTheDriveBetween(const Change& c, Plan plan, bool offline, bool held) {
  return RenderVST2Driven(c, plan, offline, held, false, true);
}

double LargestDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to) {
  double largest = 0;
  for (size_t i = from; i < to && i < a.size() && i < b.size(); ++i) {
    largest = std::max(largest, std::fabs(static_cast<double>(a[i]) - b[i]));
  }
  return largest;
}

size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

using Render = Rendered (*)(const Change&, Plan, bool, bool);

// The host of a render that changed the latency was told the latency it ends with.
void ExpectTold(const Rendered& r, const Change& c, size_t latency, bool changed) {
  if (!changed) return;
  EXPECT_TRUE(r.told) << c.name;
  EXPECT_EQ(r.latency, static_cast<int32_t>(latency)) << c.name;
}

// Both renders end with the mode hosts see at the one they were last given, nothing waiting.
void ExpectSettled(const Rendered& realtime, const Rendered& offline, const Change& c, double mode) {
  EXPECT_NEAR(realtime.mode, mode, 1e-9) << c.name;
  EXPECT_NEAR(offline.mode, mode, 1e-9) << c.name;
  EXPECT_FALSE(realtime.kept) << c.name;
  EXPECT_FALSE(offline.kept) << c.name;
}

// With held, another thread holds the settings lock through the real-time render's change.
void ExpectLandsAtItsBlock(Render render, const Change& c, bool held = false) {
  const Rendered realtimeRender = render(c, Plan::kOnce, false, held);
  const Rendered offlineRender = render(c, Plan::kOnce, true, false);
  const std::vector<float>& realtime = realtimeRender.out;
  const std::vector<float>& offline = offlineRender.out;
  const std::vector<float> unchanged = render(c, Plan::kNone, true, false).out;
  const size_t all = static_cast<size_t>(kBlocks) * kBlock;
  ASSERT_EQ(realtime.size(), all);
  ASSERT_EQ(offline.size(), all);
  ASSERT_EQ(unchanged.size(), all);
  const size_t at = static_cast<size_t>(kChangeBlock) * kBlock;
  // The crossfade begins in the block of the change, once the incoming latency has passed.
  const size_t leaves = FirstDifference(offline, unchanged);
  EXPECT_GE(leaves, at + c.hold) << c.name;
  EXPECT_LT(leaves, at + c.hold + kBlock) << c.name;
  EXPECT_GT(LargestDifference(offline, unchanged, at, all), 1e-3) << c.name;
  // Bit for bit: the real-time render took the change at the same block.
  EXPECT_EQ(LargestDifference(realtime, offline, 0, all), 0.0)
      << c.name << " from sample " << FirstDifference(realtime, offline);
  ExpectTold(realtimeRender, c, c.hold, c.hold != c.back);
  ExpectTold(offlineRender, c, c.hold, c.hold != c.back);
  ExpectSettled(realtimeRender, offlineRender, c, c.to);
}

// The set-up makes only the selected mode's chain; the drive makes every other one ready
// after it without a block, and that raises no latency check of the plug-in's (a check
// would hold the processing lock beside the blocks).
TEST(ModeChangeInABlock, TheDriveMakesTheOtherModesReadyAfterTheSetUpWithoutALatencyCheck) {
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  ASSERT_NE(plugin, nullptr);
  auto* made = new yvst3::YAudioPluginVST3Adapter(plugin);
  vst3test::AdapterHolder holder(made);
  made->initialize(nullptr);
  auto* root = dynamic_cast<YAudioPluginModular*>(plugin);
  ASSERT_NE(root, nullptr);
  YAudioPluginModular* modes = nullptr;
  {
    YLock settings(plugin->GetSettingsLock(), true, true);
    modes = dynamic_cast<YAudioPluginModular*>(root->FindModuleById(YString("Wet A/B"))->Module);
  }
  ASSERT_NE(modes, nullptr);
  auto ready = [&] {
    int32_t count = 0;
    for (YAudioPluginWithFX::Effect* effect : modes->Effects) {
      auto* p = static_cast<YAudioPluginModular::Processor*>(effect);
      if (modes->IsModePrepared(p)) {
        EXPECT_FALSE(p->Enabled.IsOn());
        ++count;
      }
    }
    return count;
  };
  // Away from the drive through the set-up, so that only the set-up's own work is seen.
  yeventpump::Withdraw(plugin);
  vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, kBlock, kRate};
  made->setupProcessing(setup);
  made->setActive(1);
  {
    YLock settings(plugin->GetSettingsLock(), true, true);
    EXPECT_EQ(ready(), 0);
  }
  int32_t countdown = 0;
  bool recheck = true;
  {
    // Held as a block in progress holds it: a re-check that the chains' set-ups called for
    // would need it, and a real-time block that met the re-check would pass through dry.
    YLock processing(plugin->GetProcessingLock(), true, true);
    yeventpump::Register(plugin);
    ASSERT_TRUE(yeventpump::AwaitPrepared(kDriveBound));
    countdown = plugin->ChannelCheckCountdown.load();
    recheck = plugin->GetHostInterface()->IsLatencyRecheckRequested();
  }
  YLock settings(plugin->GetSettingsLock(), true, true);
  EXPECT_EQ(ready(), 15);
  EXPECT_LT(countdown, 0);
  EXPECT_FALSE(recheck);
}

// There and back: the first mode's chain, consumed by the first switch and played until its
// crossfade ended, is made ready again by the drive, and the change back lands at its block.
void ExpectLandsThereAndBackAtTheirBlocks(Render render, const Change& c, bool held = false) {
  const Rendered realtimeRender = render(c, Plan::kBack, false, held);
  const Rendered offlineRender = render(c, Plan::kBack, true, false);
  const std::vector<float>& realtime = realtimeRender.out;
  const std::vector<float>& offline = offlineRender.out;
  const std::vector<float> once = render(c, Plan::kOnce, true, false).out;
  const size_t all = static_cast<size_t>(kBlocks) * kBlock;
  ASSERT_EQ(realtime.size(), all);
  ASSERT_EQ(offline.size(), all);
  ASSERT_EQ(once.size(), all);
  const size_t at = static_cast<size_t>(kBackBlock) * kBlock;
  const size_t leaves = FirstDifference(offline, once);
  EXPECT_GE(leaves, at + c.back) << c.name;
  EXPECT_LT(leaves, at + c.back + kBlock) << c.name;
  EXPECT_GT(LargestDifference(offline, once, at, all), 1e-3) << c.name;
  EXPECT_EQ(LargestDifference(realtime, offline, 0, all), 0.0)
      << c.name << " from sample " << FirstDifference(realtime, offline);
  ExpectTold(realtimeRender, c, c.back, c.hold != c.back);
  ExpectTold(offlineRender, c, c.back, c.hold != c.back);
  ExpectSettled(realtimeRender, offlineRender, c, c.from);
}

TEST(ModeChangeInABlock, LandsAtItsBlockInRealTimeAsOfflineThroughVST3) {
  for (const Change& c : kChanges) ExpectLandsAtItsBlock(&RenderVST3, c);
}

TEST(ModeChangeInABlock, LandsAtItsBlockInRealTimeAsOfflineThroughVST2) {
  ExpectLandsAtItsBlock(&RenderVST2, kChanges[0]);
}

// A VST2 host sets its changes on its audio thread, between its blocks, where the plug-in
// knows that thread only as the one that runs them: the switch a change brings is still the
// next block's to take when the drive drains its posts first, as on a loaded machine, and the
// drive does not route it beside the blocks.
TEST(ModeChangeInABlock, LandsAtItsBlockWhenTheDriveComesBetweenAVST2HostsChangeAndItsBlock) {
  for (const Change& c : {kChanges[0], kLatencyChanges[0], kLatencyChanges[1]}) {
    ExpectLandsAtItsBlock(&RenderVST2WithTheDriveBetween, c);
    EXPECT_TRUE(RenderVST2WithTheDriveBetween(c, Plan::kBack, false, false).leftToBlock) << c.name;
  }
  ExpectLandsThereAndBackAtTheirBlocks(&RenderVST2WithTheDriveBetween, kLatencyChanges[0]);
}

TEST(ModeChangeInABlock, ThereAndBackLandAtTheirBlocksInRealTimeAsOfflineThroughVST3) {
  for (const Change& c : kChanges) ExpectLandsThereAndBackAtTheirBlocks(&RenderVST3, c);
}

TEST(ModeChangeInABlock, ThereAndBackLandAtTheirBlocksInRealTimeAsOfflineThroughVST2) {
  ExpectLandsThereAndBackAtTheirBlocks(&RenderVST2, kChanges[0]);
}

TEST(ModeChangeInABlock, ALatencyChangeLandsAtItsBlockInRealTimeAsOfflineThroughVST3) {
  for (const Change& c : kLatencyChanges) ExpectLandsAtItsBlock(&RenderVST3, c);
}

TEST(ModeChangeInABlock, ALatencyChangeLandsAtItsBlockInRealTimeAsOfflineThroughVST2) {
  for (const Change& c : kLatencyChanges) ExpectLandsAtItsBlock(&RenderVST2, c);
}

// There and back across a change of latency, the change back lands at its block too and the
// host is told the first latency again.
TEST(ModeChangeInABlock, ALatencyChangeThereAndBackLandsAtItsBlocksInRealTimeAsOfflineThroughVST3) {
  for (const Change& c : {kLatencyChanges[0], kLatencyChanges[1]}) ExpectLandsThereAndBackAtTheirBlocks(&RenderVST3, c);
}

TEST(ModeChangeInABlock, ALatencyChangeThereAndBackLandsAtItsBlocksInRealTimeAsOfflineThroughVST2) {
  for (const Change& c : {kLatencyChanges[0], kLatencyChanges[1]}) ExpectLandsThereAndBackAtTheirBlocks(&RenderVST2, c);
}

// A change on the audio thread that meets the settings lock held by another thread (a drain
// whose handlers run, an editor's control, a state save) still lands at its block: its
// processing value is scheduled at its sample without that lock, and the value hosts see
// follows once the lock is free, so the render ends as the offline one does.
TEST(ModeChangeInABlock, LandsAtItsBlockWhileAnotherThreadHoldsTheSettingsLockThroughVST3) {
  for (const Change& c : {kChanges[0], kLatencyChanges[0], kLatencyChanges[1]}) ExpectLandsAtItsBlock(&RenderVST3, c, true);
}

TEST(ModeChangeInABlock, LandsAtItsBlockWhileAnotherThreadHoldsTheSettingsLockThroughVST2) {
  for (const Change& c : {kChanges[0], kLatencyChanges[0], kLatencyChanges[1]}) ExpectLandsAtItsBlock(&RenderVST2, c, true);
}

TEST(ModeChangeInABlock, ThereAndBackLandAtTheirBlocksWhileAnotherThreadHoldsTheSettingsLock) {
  ExpectLandsThereAndBackAtTheirBlocks(&RenderVST3, kChanges[1], true);
  ExpectLandsThereAndBackAtTheirBlocks(&RenderVST2, kLatencyChanges[0], true);
}

// Offline renders of several instances at once, each on a thread of its own as a host's
// export of many tracks runs them: every change lands where it lands in a render alone.
TEST(ModeChangeInABlock, OfflineRendersOnSeveralThreadsAtOnceLandTheirChangesAsAlone) {
  const Change changes[] = {kChanges[0], kChanges[2], kLatencyChanges[0], kLatencyChanges[1]};
  std::vector<Rendered> alone;
  for (const Change& c : changes) alone.push_back(RenderVST3(c, Plan::kBack, true, false));
  std::vector<std::future<Rendered>> renders;
  for (const Change& c : changes) {
    renders.push_back(std::async(std::launch::async, [&c] { return RenderVST3(c, Plan::kBack, true, false); }));
  }
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(changes[i].name);
    const Rendered together = renders[i].get();
    ASSERT_EQ(together.out.size(), alone[i].out.size());
    EXPECT_EQ(LargestDifference(alone[i].out, together.out, 0, alone[i].out.size()), 0.0)
        << "from sample " << FirstDifference(alone[i].out, together.out);
    EXPECT_EQ(together.latency, alone[i].latency);
    EXPECT_NEAR(together.mode, changes[i].from, 1e-9);
    EXPECT_FALSE(together.kept);
  }
}

// A block that meets a set-up passes its input on delayed by the latency the host was told.
// After a host's deactivate and activate (Ardour flushes its inserts between two exports),
// which start the plug-in's own delays over, such a block passes on silence as the processed
// blocks would, never the end of what the blocks before the flush heard: two renders of one
// session then differ in no such block.
TEST(AlignedDryBlock, AfterADeactivateAndActivateCarriesNothingOfTheBlocksBefore) {
  YAudioPlugin* plugin = CreatePluginForEntryPoint();
  ASSERT_NE(plugin, nullptr);
  auto* made = StartedAdapter(plugin, false);
  vst3test::AdapterHolder holder(made);
  const int32_t row = ModeRow(plugin);
  ASSERT_GE(row, 0);
  // Spectrum: a latency of 2048 samples, eight blocks.
  Start(plugin, row, 1 / 15.0, false);
  ASSERT_EQ(made->getLatencySamples(), 2048u);
  std::vector<std::vector<float>> channels(6, std::vector<float>(kBlock));
  float* pointers[6];
  for (int k = 0; k < 6; ++k) pointers[k] = channels[static_cast<size_t>(k)].data();
  vst3test::Changes none;
  const auto input = [&](float level) {
    for (int k = 0; k < 4; ++k) std::fill(channels[static_cast<size_t>(k)].begin(), channels[static_cast<size_t>(k)].end(), level);
  };
  input(0.5f);
  for (int32_t block = 0; block < 8; ++block) ProcessBlock(holder, pointers, &none, false);
  made->setProcessing(0);
  made->setActive(0);
  made->setActive(1);
  made->setProcessing(1);
  input(0.0f);
  {
    testhost::LockHeldElsewhere setUp(plugin->GetProcessingLock());
    ProcessBlock(holder, pointers, &none, false);
  }
  for (int k = 4; k < 6; ++k) {
    const std::vector<float>& out = channels[static_cast<size_t>(k)];
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f) << "output " << k;
  }
  yeventpump::Withdraw(plugin);
}

// A headless host (Ardour's session tool) sets "Mode" as a change queued for the next block
// while its transport stands: the input is silent, so the plug-in sleeps, and at Dry/Wet 0
// nobody hears the wet path, whose blocks are left out. The switch still lands and the host
// hears of its latency through a restart from the plug-in's own threads, with no call on its
// user-interface thread (a session tool makes none).
struct QuietCase {
  const char* name;
  bool silent;
  double dryWet;
};

TEST(ModeChangeInABlock, ALatencyChangeReachesTheHostWhileThePlugInSleepsOrItsWetPathIsUnheard) {
  const QuietCase cases[] = {{"SilentAtDryWet0", true, 0.0},
                             {"SilentAtDryWet1", true, 1.0},
                             {"SoundAtDryWet0", false, 0.0}};
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.name);
    YAudioPlugin* plugin = CreatePluginForEntryPoint();
    ASSERT_NE(plugin, nullptr);
    vst3test::Handler handler;
    auto* made = StartedAdapter(plugin, false, &handler);
    vst3test::AdapterHolder holder(made);
    const int32_t mode = ModeRow(plugin);
    const int32_t dryWet = MultiRow(plugin, "Dry/Wet");
    ASSERT_GE(mode, 0);
    ASSERT_GE(dryWet, 0);
    Start(plugin, mode, 0.0, false);
    plugin->SetParameterFromHost(0, dryWet, c.dryWet);
    yeventpump::SettleAfterHostChange(plugin);
    vst3test::Changes changes;
    changes.Add(static_cast<vst::ParamID>(mode), 0, kLatencyChanges[0].to);
    vst3test::Changes none;
    std::vector<std::vector<float>> channels(6, std::vector<float>(kBlock, 0.0f));
    float* pointers[6];
    for (int k = 0; k < 6; ++k) pointers[k] = channels[static_cast<size_t>(k)].data();
    for (int32_t block = 0; block < kBlocks; ++block) {
      const size_t at = static_cast<size_t>(block) * kBlock;
      for (int k = 0; k < 4; ++k) {
        const std::vector<float>& feed = Input().Channel(k);
        if (c.silent) {
          std::fill(channels[static_cast<size_t>(k)].begin(), channels[static_cast<size_t>(k)].end(), 0.0f);
        } else {
          std::copy_n(feed.begin() + static_cast<std::ptrdiff_t>(at), kBlock, channels[static_cast<size_t>(k)].begin());
        }
      }
      if (block == kChangeBlock && c.silent) {
        EXPECT_TRUE(plugin->asleep.load()) << "the silent input should have put the plug-in to sleep";
      }
      ProcessBlock(holder, pointers, block == kChangeBlock ? &changes : &none, false);
    }
    const auto told = [&] {
      for (const auto flags : handler.Restarts()) {
        if ((flags & vst::kLatencyChanged) != 0 && made->GetReportedLatency() == 2048) return true;
      }
      return false;
    };
    AwaitReport(told);
    EXPECT_TRUE(told());
    EXPECT_EQ(plugin->GetTotalLatency(), 2048);
    yeventpump::Withdraw(plugin);
    made->setComponentHandler(nullptr);
  }
}

}  // namespace

namespace {

// A change from Filter into every other mode (48 kHz latencies), through a host that starts its
// real-time blocks as soon as its set-up calls return and runs them far faster than real time:
// the change lands at its block as offline, bit for bit, whichever chain the event drive would
// have come to last.
TEST(ModeChangeInABlock, IntoEveryModeLandsAtItsBlockWhenAHostStartsItsBlocksRightAfterItsSetUp) {
  const Change into[] = {{"Spectrum", 0.0, 1 / 15.0, 2048, 0},  {"Morph", 0.0, 2 / 15.0, 2048, 0},
                         {"Stereo", 0.0, 3 / 15.0, 0, 0},       {"Pan", 0.0, 4 / 15.0, 0, 0},
                         {"Transients", 0.0, 5 / 15.0, 2048, 0}, {"Dynamics", 0.0, 6 / 15.0, 0, 0},
                         {"Follower", 0.0, 7 / 15.0, 0, 0},     {"Liquid", 0.0, 8 / 15.0, 8192, 0},
                         {"Multi", 0.0, 9 / 15.0, 3072, 0},     {"Diffuser", 0.0, 10 / 15.0, 2048, 0},
                         {"Wash", 0.0, 11 / 15.0, 0, 0},        {"Blur", 0.0, 12 / 15.0, 2048, 0},
                         {"Pitch", 0.0, 13 / 15.0, 4096, 0},    {"Shift", 0.0, 14 / 15.0, 4096, 0},
                         {"Redux", 0.0, 1.0, 0, 0}};
  for (const Change& c : into) ExpectLandsAtItsBlock(&RenderVST2AsAHost, c);
}

}  // namespace
