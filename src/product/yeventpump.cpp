#include "product/yeventpump.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/yevent.h"
#include "core/yexception.h"
#include "core/ylock.h"
#include "core/ythread.h"
#include "gui/window/ywindows.h"
#include "modular/yaudiopluginmodular.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yautomation.h"

namespace yeventpump {
namespace {

// How soon a pass that found a settings lock taken is tried again.
constexpr int32_t kRetryMilliseconds = 1;
// The rounds of one drain: the pending events, then what their handlers posted, and so on.
constexpr int32_t kPassesPerDrain = 8;

struct Drive {
  Drive() = default;
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;
  // The library goes (unloaded, or the process ends) with instances still registered: a
  // host that quits without closing them. The thread is told to stop and is joined, which
  // takes at most the pass it is in; without the word it would wait for a withdrawal that
  // never comes, and the exit would hang for good. First thing, while the members it uses
  // are still there.
  ~Drive() { Stop(); }

  void Stop() {
    std::unique_ptr<YThread> running;
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      running = std::move(thread);
    }
    wake.notify_all();
    drained.notify_all();
    running.reset();
    std::lock_guard<std::mutex> lock(mutex);
    threadId = std::thread::id();
  }

  // Guards everything below; never held while handlers run.
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable drained;
  std::vector<YAudioPlugin*> instances;
  int32_t guiTimers = 0;
  // Raised by a request, reached by the drive when a drain that began after it has ended.
  uint64_t requested = 0;
  uint64_t completed = 0;
  // Rounds run, and the last round after which no chain was left to prepare.
  uint64_t rounds = 0;
  uint64_t preparedAt = 0;
  // The preparation requests the last pass that found nothing left had seen.
  uint32_t preparationSeen = 0;
  bool preparationLeft = true;
  // Offline instances whose chains were all ready before a block, with the preparation
  // requests seen then: until the count moves, the next block has nothing to make ready.
  std::vector<std::pair<const YAudioPlugin*, uint32_t>> offlineReady;
  bool stopping = false;
  std::thread::id threadId;
  std::unique_ptr<YThread> thread;
  // Serialises starting and stopping, which wait for the thread outside the mutex.
  std::mutex lifecycle;
  // Held for the whole of a drain: an instance leaves only between drains. The queue's own,
  // so that a drain of a user-interface timer or a host's run loop, which holds none of the
  // instances' locks, never runs handlers or settles switches beside the drive's.
  std::recursive_mutex& draining = GlobalEventQueue.DrainLock();
};

Drive& GetDrive() {
  static Drive drive;
  return drive;
}

// A host may end its process with instances still open (a scanner returns from main). What a
// chain's set-up first made on the drive's thread (the process's shared tables and
// registries) was made after the drive, so the process's end takes it away before the drive,
// which may still be setting a chain up through it. The ending thread's own thread_local
// objects go before any static: a watch that the registering thread keeps stops the drive
// there, when that thread is the process's first.
struct ExitWatch {
  ExitWatch() = default;
  ExitWatch(const ExitWatch&) = delete;
  ExitWatch& operator=(const ExitWatch&) = delete;
  ~ExitWatch() {
    if (IsProcessMainThread()) GetDrive().Stop();
  }
};
thread_local ExitWatch t_exitWatch;

// Set while this thread holds the drive's drain. A handler the drain runs may call the host,
// and the host may call straight back into the plug-in (Ardour answers a restart by setting
// the values it read back on the controller), whose settling would take the drain again on
// the same thread and wait on itself for good: the drain in progress runs what that call
// posts in its next round instead.
thread_local int32_t t_drainDepth = 0;

// The offline instance this thread last found with every chain ready, and the preparation
// requests seen then (DrainBeforeOfflineBlock).
thread_local std::pair<const YAudioPlugin*, uint32_t> t_offlineReady{nullptr, 0};

struct DrainScope {
  explicit DrainScope(Drive& drive) : hold(drive.draining) { ++t_drainDepth; }
  ~DrainScope() { --t_drainDepth; }
  DrainScope(const DrainScope&) = delete;
  DrainScope& operator=(const DrainScope&) = delete;
  std::lock_guard<std::recursive_mutex> hold;
};

// How long a host's call waits, at most, for the locks its change needs to be settled.
constexpr int32_t kSettleMilliseconds = 2000;

// One pass over the queue with the settings lock of every instance held. The locks are only
// tried: a thread that holds one of them (a state load, an instance on its way out) never
// waits for the drive, which lets go of all it took and tries again a moment later. False
// when the pass did not run for that reason. Without force nothing runs while an editor's
// timer drains the queue; a host's call that settles its own change forces the pass.
bool DrainOnce(Drive& drive, bool force) {
  if (t_drainDepth > 0) return true;
  const DrainScope hold(drive);
  std::vector<YAudioPlugin*> instances;
  {
    std::lock_guard<std::mutex> lock(drive.mutex);
    if (drive.guiTimers > 0 && !force) return true;
    instances = drive.instances;
  }
  // Nothing posted: the instances' locks stay free for their hosts' threads, which only try
  // them (a VST2 host may read a parameter on its audio thread).
  const bool reports = std::any_of(instances.begin(), instances.end(), [](YAudioPlugin* plugin) {
    return !plugin->audioReports.IsEmpty() && plugin->GetHostInterface() != nullptr &&
           plugin->GetHostInterface()->MayCallHostNow();
  });
  // Most of the audio threads' posts are values that nobody listens to (no editor open): they
  // come to nothing once handed over, which needs none of the instances' locks. Taken only
  // for handlers that will run, those locks seldom meet a host's change on an audio thread,
  // which only tries them and otherwise keeps the change for the next block.
  if (GlobalEventQueue.GetCount() == 0 && !reports && YAudioPostQueue::AnyPending()) GlobalEventQueue.Feed();
  if (GlobalEventQueue.GetCount() == 0 && !YAudioPostQueue::AnyPending() && !reports) return true;
  std::vector<YLockable*> held;
  held.reserve(instances.size());
  bool all = true;
  for (YAudioPlugin* plugin : instances) {
    YLockable* settings = plugin->GetSettingsLock();
    if (!settings->TryLock(true)) {
      all = false;
      break;
    }
    held.push_back(settings);
  }
  // What the handlers post in turn (a set-up after a routing rebuild) belongs to the same
  // change: it runs in the same pass, up to a bound that a handler posting itself forever
  // cannot defeat.
  if (all) {
    GuardedRun("YEventPump::Drain", [&instances] {
      // What the audio threads changed reaches the hosts that take calls from here; the
      // first pass also posts what they asked to post.
      for (YAudioPlugin* plugin : instances) plugin->DeliverAudioThreadReports();
      GlobalEventQueue.ExecutePendingEvents();
      for (int32_t pass = 1; pass < kPassesPerDrain && GlobalEventQueue.GetCount() > 0; ++pass) {
        GlobalEventQueue.ExecutePendingEvents();
      }
    });
  }
  for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->Unlock(true);
  return all;
}

// The latency part of the user-interface timer for one instance: a re-check that a latency
// change asked for (a chain's routing rebuilt by the drain fires it, and the core would
// otherwise wait for the next block to hand it over), then the report. False when the
// re-check could not have the processing lock and must be tried again.
bool NeedsLatencyWork(YAudioPlugin* plugin) {
  const YAudioPluginInterface* host = plugin->GetHostInterface();
  return host != nullptr &&
         (plugin->ChannelCheckCountdown == 0 || host->IsLatencyRecheckRequested() ||
          host->GetLatencyRequest() != YAudioPluginInterface::kNoRequest);
}

bool LatencyWork(YAudioPlugin* plugin) {
  if (!NeedsLatencyWork(plugin)) return true;
  YAudioPluginInterface* host = plugin->GetHostInterface();
  if (plugin->ChannelCheckCountdown == 0) host->RequestLatencyRecheck();
  host->RunLatencyWork();
  return !host->IsLatencyRecheckRequested();
}

// Without a user-interface loop (no editor open, a host that gives none) the drive runs the
// latency work of every instance in the timer's place, with its settings lock held as the
// drain holds it. False when an instance must be tried again.
bool LatencyPass(Drive& drive) {
  const DrainScope hold(drive);
  std::vector<YAudioPlugin*> instances;
  {
    std::lock_guard<std::mutex> lock(drive.mutex);
    if (drive.guiTimers > 0) return true;
    instances = drive.instances;
  }
  bool done = true;
  for (YAudioPlugin* plugin : instances) {
    // The lock stays free for the host's threads while there is nothing to do. An offline
    // render does this work itself before each block, where it lands at a fixed place.
    if ((plugin->ModeFlags & YAudioPlugin::kOffline) != 0 || !NeedsLatencyWork(plugin)) continue;
    YLockable* settings = plugin->GetSettingsLock();
    if (!settings->TryLock(true)) {
      done = false;
      continue;
    }
    GuardedRun("YEventPump::LatencyPass", [&] { done = LatencyWork(plugin) && done; });
    settings->Unlock(true);
  }
  return done;
}

// What the audio threads' switches left to the drive (yroutingahead.cpp): the marks and the
// latency of the switch settled, the outgoing routing deleted. True while an instance's lock
// was busy, so that the next round comes soon.
bool PreparePass(Drive& drive) {
  const uint32_t requests = YAudioPluginModular::preparationRequests.load(std::memory_order_acquire);
  if (!drive.preparationLeft && requests == drive.preparationSeen) return false;
  const DrainScope hold(drive);
  std::vector<YAudioPlugin*> instances;
  {
    std::lock_guard<std::mutex> lock(drive.mutex);
    instances = drive.instances;
  }
  bool left = false;
  for (YAudioPlugin* plugin : instances) {
    auto* modular = dynamic_cast<YAudioPluginModular*>(plugin);
    if (modular == nullptr) continue;
    // The settling with the settings lock, as a drain; the set-up of a chain without it,
    // so that a host's change on the audio thread, which only tries that lock, never meets
    // it and lands at its block: the drain this pass holds keeps the drains of the host's
    // threads out, and the chains' own lock keeps the set-ups and loads out meanwhile.
    YLockable* settings = plugin->GetSettingsLock();
    if (settings->TryLock(true)) {
      GuardedRun("YEventPump::PreparePass", [&] { modular->SettleLandedSwitches(); });
      settings->Unlock(true);
    } else {
      left = true;
    }
    // One chain a round, beside the blocks. An offline render's blocks make their chains
    // ready themselves, before each block (DrainBeforeOfflineBlock), where a change lands at
    // a fixed place.
    if ((plugin->ModeFlags & YAudioPlugin::kOffline) == 0) {
      GuardedRun("YEventPump::PreparePass", [&] { left = modular->PrepareNextMode() || left; });
    }
  }
  drive.preparationLeft = left;
  drive.preparationSeen = requests;
  return left;
}

int Run() {
  Drive& drive = GetDrive();
  {
    std::lock_guard<std::mutex> lock(drive.mutex);
    drive.threadId = std::this_thread::get_id();
  }
  bool retry = false;
  bool preparing = false;
  while (true) {
    uint64_t target;
    {
      std::unique_lock<std::mutex> lock(drive.mutex);
      const auto period = std::chrono::milliseconds(retry || preparing ? kRetryMilliseconds : kTickMilliseconds);
      // A pass that must be tried again waits out its short pause even with a request open.
      drive.wake.wait_for(lock, period,
                          [&] { return drive.stopping || (!retry && drive.requested > drive.completed); });
      if (drive.stopping) break;
      target = drive.requested;
    }
    retry = !DrainOnce(drive, false);
    if (!LatencyPass(drive)) retry = true;
    preparing = PreparePass(drive);
    {
      std::lock_guard<std::mutex> lock(drive.mutex);
      ++drive.rounds;
      if (!preparing) drive.preparedAt = drive.rounds;
      if (!retry) drive.completed = std::max(drive.completed, target);
    }
    drive.drained.notify_all();
  }
  return 0;
}

bool IsRegistered(const Drive& drive, const YAudioPlugin* plugin) {
  return std::find(drive.instances.begin(), drive.instances.end(), plugin) != drive.instances.end();
}

}  // namespace

void Register(YAudioPlugin* plugin) {
  if (plugin == nullptr) return;
  Drive& drive = GetDrive();
  static_cast<void>(&t_exitWatch);
  std::lock_guard<std::mutex> life(drive.lifecycle);
  {
    std::lock_guard<std::mutex> lock(drive.mutex);
    if (IsRegistered(drive, plugin)) return;
    drive.instances.push_back(plugin);
    if (drive.thread != nullptr) return;
    drive.stopping = false;
  }
  SetOfflineBlockHook(&DrainBeforeOfflineBlock);
  SetHostChangeHook(&SettleAfterHostChange);
  SetGuiTimerReports(&GuiTimerStarted, &GuiTimerStopped);
  auto thread = std::make_unique<YThread>(&Run);
  try {
    thread->Start();
  } catch (...) {
    std::lock_guard<std::mutex> lock(drive.mutex);
    drive.instances.erase(std::find(drive.instances.begin(), drive.instances.end(), plugin));
    throw;
  }
  std::lock_guard<std::mutex> lock(drive.mutex);
  drive.thread = std::move(thread);
}

void Withdraw(YAudioPlugin* plugin) {
  if (plugin == nullptr) return;
  Drive& drive = GetDrive();
  {
    // An instance withdrawn already needs none of the locks below: its teardown comes back
    // here holding the drain (see ~YAudioPluginInterface).
    std::lock_guard<std::mutex> lock(drive.mutex);
    if (!IsRegistered(drive, plugin)) return;
  }
  // Waits for a drain in progress, which may hold this instance's settings lock. The drain
  // first: an instance's teardown holds it while it takes the instance's locks, and a
  // thread that holds those may be registering an instance, which takes the lifecycle lock.
  std::unique_lock<std::recursive_mutex> hold(drive.draining);
  std::lock_guard<std::mutex> life(drive.lifecycle);
  std::unique_ptr<YThread> stopped;
  {
    std::lock_guard<std::mutex> lock(drive.mutex);
    auto it = std::find(drive.instances.begin(), drive.instances.end(), plugin);
    if (it == drive.instances.end()) return;
    drive.instances.erase(it);
    std::erase_if(drive.offlineReady, [plugin](const auto& entry) { return entry.first == plugin; });
    if (!drive.instances.empty()) return;
    drive.stopping = true;
    stopped = std::move(drive.thread);
  }
  // The drive's last round may need the drain to end.
  hold.unlock();
  drive.wake.notify_all();
  // Waiters of a drain that will not come give up now rather than at their time limit.
  drive.drained.notify_all();
  stopped.reset();
  std::lock_guard<std::mutex> lock(drive.mutex);
  drive.threadId = std::thread::id();
}

void GuiTimerStarted() {
  Drive& drive = GetDrive();
  std::lock_guard<std::mutex> lock(drive.mutex);
  ++drive.guiTimers;
}

void GuiTimerStopped() {
  Drive& drive = GetDrive();
  std::lock_guard<std::mutex> lock(drive.mutex);
  if (drive.guiTimers > 0) --drive.guiTimers;
}

void DrainBeforeOfflineBlock(YAudioPlugin* plugin) {
  Drive& drive = GetDrive();
  {
    std::lock_guard<std::mutex> lock(drive.mutex);
    if (drive.thread == nullptr || drive.stopping || drive.guiTimers > 0) return;
    if (std::this_thread::get_id() == drive.threadId || !IsRegistered(drive, plugin)) return;
  }
  // What the blocks posted goes over (posts that nobody listens to come to
  // nothing), and what has handlers runs here, on the rendering thread, as a host's call
  // settles its own change. Handed to the drive's round, every offline block of every instance
  // waited for that one thread, and for the posts of the other instances' blocks that came
  // meanwhile: several renders at once ran one after the other.
  if (YAudioPostQueue::AnyPending()) GlobalEventQueue.Feed();
  if (GlobalEventQueue.GetCount() > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOfflineWaitMilliseconds);
    // Another thread holds an instance's settings lock (a state load): a moment later.
    while (!DrainOnce(drive, true) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMilliseconds));
    }
  }
  // The drive's own round may have taken a posted change off the queue just before the look
  // above found it empty: its drain, under way, ends before the block, as one asked for does.
  if (t_drainDepth == 0) {
    const std::lock_guard<std::recursive_mutex> wait(drive.draining);
  }
  // A change of the chain's latency (a mode whose chain has latency switched on by the drain)
  // is re-checked here, before the block and on the rendering thread, where a real-time block
  // hands it to the host's user-interface loop: an offline render is faster than that loop, and
  // would run uncompensated until it came round.
  YAudioPluginInterface* host = plugin->GetHostInterface();
  if (host != nullptr) {
    if (plugin->ChannelCheckCountdown == 0) host->RequestLatencyRecheck();
    if (host->IsLatencyRecheckRequested()) host->RunLatencyWork();
  }
  // Every chain ready before the block, on this thread: a mode change inside it then lands
  // at the same block as in a real-time render, whatever the drive's rounds.
  auto* modular = dynamic_cast<YAudioPluginModular*>(plugin);
  if (modular == nullptr) return;
  // Walking every nested host for nothing cost more than a light mode's whole block.
  auto seen = [&]() -> std::pair<const YAudioPlugin*, uint32_t>* {
    for (auto& entry : drive.offlineReady) {
      if (entry.first == plugin) return &entry;
    }
    return nullptr;
  };
  uint32_t requests = YAudioPluginModular::preparationRequests.load(std::memory_order_acquire);
  // The rendering thread's own note of the last instance it found ready, so that the blocks of
  // several renders at once do not meet on the drive's mutex for it. Every set-up of an
  // instance (a new one at a freed address among them) moves the count.
  if (t_offlineReady.first == plugin && t_offlineReady.second == requests) return;
  {
    std::lock_guard<std::mutex> lock(drive.mutex);
    if (const auto* entry = seen(); entry != nullptr && entry->second == requests) {
      t_offlineReady = *entry;
      return;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOfflineWaitMilliseconds);
  for (;;) {
    bool left = true;
    bool held = false;
    requests = YAudioPluginModular::preparationRequests.load(std::memory_order_acquire);
    {
      const DrainScope hold(drive);
      YLockable* settings = plugin->GetSettingsLock();
      held = settings->TryLock(true);
      if (held) {
        GuardedRun("YEventPump::PrepareOffline", [&] { modular->SettleLandedSwitches(); });
        settings->Unlock(true);
        GuardedRun("YEventPump::PrepareOffline", [&] { left = modular->PrepareNextMode(); });
      }
    }
    if (held && !left) {
      std::lock_guard<std::mutex> lock(drive.mutex);
      if (!IsRegistered(drive, plugin)) return;
      if (auto* entry = seen()) {
        entry->second = requests;
      } else {
        drive.offlineReady.emplace_back(plugin, requests);
      }
      t_offlineReady = {plugin, requests};
      return;
    }
    if (!left || std::chrono::steady_clock::now() >= deadline) return;
    // Another thread holds the locks (a state load): a moment later.
    if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMilliseconds));
  }
}

void SettleAfterHostChange(YAudioPlugin* plugin) {
  Drive& drive = GetDrive();
  {
    std::lock_guard<std::mutex> lock(drive.mutex);
    if (drive.thread == nullptr || drive.stopping) return;
    if (std::this_thread::get_id() == drive.threadId || !IsRegistered(drive, plugin)) return;
  }
  // Called back from inside a drain on this thread: the change goes in, and the drain and
  // the settling that holds it see to the rest.
  if (t_drainDepth > 0) {
    plugin->ApplyPendingHostChanges();
    return;
  }
  // The host's thread drains in the drive's place: its call returns with the change in
  // effect, whatever the drive's tick. Another thread holding a settings lock (the audio
  // thread never does) is waited for a little, never for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSettleMilliseconds);
  auto pause = [&] {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMilliseconds));
    return true;
  };
  // A change that met a busy lock on its way in waits in the plug-in's ring: it goes in
  // first, or there would be nothing of it to drain.
  for (;;) {
    plugin->ApplyPendingHostChanges();
    if (!plugin->HasKeptHostChanges()) break;
    // Kept until a load on another thread ends, which applies it and settles what follows.
    if (plugin->IsStateLoadUnderWay() || !pause()) return;
  }
  while (!DrainOnce(drive, true)) {
    if (!pause()) return;
  }
  // Every other mode's chain ready before the call returns, as before an offline block: a
  // host that starts its real-time blocks right after (faster than real time, as a render
  // may run) would otherwise meet a change into a mode whose chain the drive had not reached
  // yet, and the change would land when the drive came round, seconds of audio later. What
  // the chains' set-ups post is drained here too.
  if (auto* modular = dynamic_cast<YAudioPluginModular*>(plugin)) {
    // A call makes one chain ready and answers whether more are left, or that a load or a
    // set-up on another thread holds the chains: the pause is for that, not between chains.
    constexpr int32_t kChainsWithoutPause = 64;
    for (int32_t calls = 1;; ++calls) {
      bool left = true;
      {
        const DrainScope hold(drive);
        {
          std::lock_guard<std::mutex> lock(drive.mutex);
          if (!IsRegistered(drive, plugin)) return;
        }
        GuardedRun("YEventPump::Settle", [&] { left = modular->PrepareNextMode(); });
      }
      if (!left || (calls > kChainsWithoutPause && !pause())) break;
    }
    while (!DrainOnce(drive, true)) {
      if (!pause()) return;
    }
  }
  // The re-check tries the processing lock, which a block in progress holds.
  for (;;) {
    bool done = false;
    {
      const DrainScope hold(drive);
      {
        std::lock_guard<std::mutex> lock(drive.mutex);
        if (!IsRegistered(drive, plugin)) return;
      }
      YLockable* settings = plugin->GetSettingsLock();
      if (settings->TryLock(true)) {
        GuardedRun("YEventPump::Settle", [&] { done = LatencyWork(plugin); });
        settings->Unlock(true);
      }
    }
    if (done || !pause()) return;
  }
}

namespace {

// Wakes the drive and waits until reached(drive) holds, for at most milliseconds; false when
// the drive is not running or stops meanwhile.
template <typename Reached>
bool AwaitDrive(int32_t milliseconds, Reached reached) {
  Drive& drive = GetDrive();
  std::unique_lock<std::mutex> lock(drive.mutex);
  if (drive.thread == nullptr || drive.stopping) return false;
  const uint64_t rounds = drive.rounds;
  drive.wake.notify_all();
  return drive.drained.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                [&] { return reached(drive, rounds) || drive.stopping; }) &&
         !drive.stopping;
}

}  // namespace

bool AwaitRound(int32_t milliseconds) {
  // A round that began after this call: the one under way may have passed its work by.
  return AwaitDrive(milliseconds, [](const Drive& drive, uint64_t rounds) { return drive.rounds >= rounds + 2; });
}

bool AwaitPrepared(int32_t milliseconds) {
  return AwaitDrive(milliseconds, [](const Drive& drive, uint64_t rounds) { return drive.preparedAt > rounds + 1; });
}

bool IsRunning() {
  Drive& drive = GetDrive();
  std::lock_guard<std::mutex> lock(drive.mutex);
  return drive.thread != nullptr && drive.guiTimers == 0;
}

}  // namespace yeventpump
