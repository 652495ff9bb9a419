#include "plugin/yautomation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/yevent.h"
#include "core/yexception.h"
#include "core/yrealtime.h"
#include "core/ytimer.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yownposts.h"
#include "plugin/yparameter.h"

namespace {

// While blocks ran this recently, controller values are ramped in by the audio thread.
constexpr uint64_t kControllerWindowMs = 1024;

int64_t ScaleTime(int32_t time, int32_t scale, int32_t offset) {
  return int64_t{time} * (scale > 1 ? scale : 1) + offset;
}

int32_t ClampTime(int64_t t, int32_t low, int32_t high) {
  if (t < low) return low;
  if (t > high) return high;
  return static_cast<int32_t>(t);
}

// The settings lock (unless left out) and the processing lock, each tried once; released in
// reverse order. On the audio thread the data lock is tried as well, in its place after the
// other two: a change scheduled there would otherwise wait for it. The audio thread leaves the
// settings lock out when another thread holds it.
class HostLocks {
 public:
  explicit HostLocks(YAudioPlugin& plugin, bool withSettings = true)
      : settings(withSettings ? plugin.GetSettingsLock() : nullptr), processing(plugin.GetProcessingLock()),
        data(!withSettings || YAudioThreadScope::IsAudioThread() ? plugin.GetDataLock() : nullptr) {
    if (settings != nullptr && !settings->TryLock(true)) return;
    if (processing != nullptr && !processing->TryLock(false)) {
      if (settings != nullptr) settings->Unlock(true);
      return;
    }
    if (data != nullptr && !data->TryLock(true)) {
      if (processing != nullptr) processing->Unlock(false);
      if (settings != nullptr) settings->Unlock(true);
      return;
    }
    held = true;
  }
  ~HostLocks() {
    if (!held) return;
    if (data != nullptr) data->Unlock(true);
    if (processing != nullptr) processing->Unlock(false);
    if (settings != nullptr) settings->Unlock(true);
  }
  HostLocks(const HostLocks&) = delete;
  HostLocks& operator=(const HostLocks&) = delete;

  bool held = false;

 private:
  YLockable* settings;
  YLockable* processing;
  YLockable* data;
};

// The change itself, with both locks held.
void ApplyHostChange(YAudioPlugin& plugin, const YHostParameterChange& change) {
  const int32_t index = change.row;
  const double value = change.value;
  if (plugin.GetHostInterface() != nullptr &&
      (index < 0 || index >= plugin.GetPublicParameterCount())) {
    return;
  }
  // A nested plug-in has no host interface; a stale index still must not leave its table.
  if (index < 0 || index >= plugin.GetTable().GetCount()) return;
  YParameter* parameter = plugin.GetTable()[index].parameter;
  if (parameter->owner != nullptr && parameter->owner != &plugin) {
    // Never applied ahead (ApplyAhead); a table rebuilt meanwhile makes such a change whole.
    if (!change.scheduled) parameter->owner->SetParameterFromHost(change.time, parameter->tableIndex, value);
    return;
  }
  if (!parameter->SetNormalized(value)) return;
  if (change.scheduled) {
    // A continuous parameter's ramp is in its schedule already, which owns the processing
    // value from its sample on.
    if ((parameter->optionsA & YValueEvent::kImmediate) == 0) return;
    // The audio thread gave the processing value already. What has moved it since (a later
    // change of the host's still to come here, a load) gives way to this one, as it would to
    // a change kept whole.
    const double normalized = parameter->GetNormalized();
    if (std::fabs(parameter->GetNormalizedTarget() - normalized) >= 1e-8) parameter->SetTargetNormalized(normalized);
    return;
  }
  const bool immediate = (parameter->optionsA & YValueEvent::kImmediate) != 0;
  if (immediate || plugin.IsBeforeFirstBlock()) {
    parameter->SetTargetNormalized(parameter->GetNormalized());
    parameter->PostChange(parameter->GetNormalized());
    return;
  }
  plugin.SetParameterEditedAtSample(change.time, index, value);
}

// A host's change that met a busy settings lock (a drain whose handlers run, an editor's
// control, a state save) between blocks or on the audio thread. What the block needs of it is
// its processing side, which the audio thread sets under the processing and data locks as a
// scheduled change does within a block: for a parameter that applies a change at once and can
// say what its processing value becomes without being set (its work on the audio thread reads
// that value alone), the processing value; for a continuous one, the ramp of its schedule,
// which starts at the change's sample. That is done now, and the change is kept in the ring for
// the rest (the value that hosts and controls see, and its posts), which the next holder of the
// settings lock applies in order with the other kept changes: the change lands at its sample
// whoever holds the settings lock, in real time as offline. False when the change must wait
// whole (a block holds the data lock, a set-up the processing lock, or it would overtake an
// older change kept whole), as before.
bool ApplyAhead(YAudioPlugin& plugin, int32_t time, int32_t index, double value) {
  if (plugin.GetHostInterface() == nullptr || plugin.IsStateLoadUnderWay()) return false;
  HostLocks locks(plugin, false);
  if (!locks.held) return false;
  if (index < 0 || index >= plugin.GetPublicParameterCount() || index >= plugin.GetTable().GetCount()) return false;
  YParameter* parameter = plugin.GetTable()[index].parameter;
  if (parameter->owner != &plugin || plugin.IsBeforeFirstBlock()) {
    return false;
  }
  const bool immediate = (parameter->optionsA & YValueEvent::kImmediate) != 0;
  double target = 0;
  if (immediate && !parameter->GetImmediateTarget(value, target)) return false;
  // A change that leaves the value as it is does nothing more, as when the settings lock is
  // free (SetNormalized reports no change): a host repeats the value it set (a VST3 host
  // tells its controller after the block that played it, a VST2 host hands its lane's value
  // over before every block), and a new point in the schedule would move the ramp that the
  // first one began. Asked before the change goes in behind the caller's own.
  const bool unchanged =
      !immediate && plugin.pendingHostChanges.LeavesRowAt(index, value, parameter->HoldsNormalized(value));
  if (!plugin.pendingHostChanges.PushBehindOwn({time, index, value, true})) return false;
  if (unchanged) return true;
  if (!immediate) {
    plugin.SetParameterEditedAtSample(time, index, value);
  } else if (std::fabs(parameter->GetNormalizedTarget() - target) >= 1e-8) {
    parameter->SetTargetNormalized(target);
  }
  return true;
}

void ApplyKeptChanges(YAudioPlugin& plugin) {
  const int8_t bypass = plugin.TakeKeptBypass();
  if (bypass >= 0) plugin.SetBypass(bypass != 0);
  // The overflow of a full ring comes last: each row's latest value, after everything older.
  plugin.pendingHostChanges.TakeEach([&](const YHostParameterChange& change) { ApplyHostChange(plugin, change); });
}

}  // namespace

bool IsNoteReleasingMessage(const uint8_t message[4]) {
  const uint8_t kind = message[0] & 0xF0;
  if (kind == 0x80) return true;
  if (kind == 0x90) return message[2] == 0;
  if (kind != 0xB0) return false;
  const uint8_t controller = message[1];
  if (controller == 64 || controller == 66) return message[2] < 64;
  return controller >= 120;
}

// ---- the ring of kept host changes ----

YHostChangeQueue::YHostChangeQueue() = default;

void YHostChangeQueue::Reserve() {
  if (cellStorage != nullptr) return;
  auto made = std::make_unique<Cell[]>(kCapacity);
  // Nothing went through a ring yet: both positions are still 0.
  for (uint32_t i = 0; i < kCapacity; ++i) {
    made[i].sequence.store(i, std::memory_order_relaxed);
    made[i].change = YHostParameterChange{};
    made[i].overtakings = 0;
  }
  cells.store(made.get(), std::memory_order_release);
  cellStorage = std::move(made);
}

YHostChangeQueue::~YHostChangeQueue() = default;

YHostChangeQueue::Slots* YHostChangeQueue::AcquireSlots() {
  for (;;) {
    Slots* s = slots.load(std::memory_order_seq_cst);
    if (s == nullptr) return nullptr;
    s->users.fetch_add(1, std::memory_order_seq_cst);
    // Either SetRowCount sees this adder counted, or the adder sees the new slots and leaves
    // the old ones alone.
    if (slots.load(std::memory_order_seq_cst) == s) return s;
    s->users.fetch_sub(1, std::memory_order_release);
  }
}

void YHostChangeQueue::ReleaseSlots(Slots* s) {
  if (s != nullptr) s->users.fetch_sub(1, std::memory_order_release);
}

void YHostChangeQueue::SetRowCount(int32_t rows) {
  Slots* current = slots.load(std::memory_order_acquire);
  if (current != nullptr && current->count >= rows) return;
  auto grown = std::make_unique<Slots>();
  grown->count = rows;
  grown->values = std::make_unique<std::atomic<uint64_t>[]>(static_cast<size_t>(rows));
  grown->overtakings = std::make_unique<std::atomic<uint32_t>[]>(static_cast<size_t>(rows));
  const int32_t common = current != nullptr ? current->count : 0;
  std::vector<uint32_t> copiedOvertakings(static_cast<size_t>(common));
  for (int32_t i = 0; i < rows; ++i) {
    const bool old = i < common;
    const uint64_t kept =
        old ? current->values[i].exchange(kEmptySlot, std::memory_order_acq_rel) : kEmptySlot;
    grown->values[i].store(kept, std::memory_order_relaxed);
    const uint32_t overtakings = old ? current->overtakings[i].load(std::memory_order_acquire) : 0;
    if (old) copiedOvertakings[static_cast<size_t>(i)] = overtakings;
    grown->overtakings[i].store(overtakings, std::memory_order_relaxed);
  }
  slots.store(grown.get(), std::memory_order_seq_cst);
  if (current != nullptr) {
    // Adders that took the old slots before the switch may have written to them after their
    // row was copied. Once they are done, their values and overtakings move over; a value the
    // new slot holds already came later and stays.
    while (current->users.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    bool moved = false;
    for (int32_t i = 0; i < common; ++i) {
      const uint32_t late = current->overtakings[i].load(std::memory_order_acquire) - copiedOvertakings[static_cast<size_t>(i)];
      if (late != 0) grown->overtakings[i].fetch_add(late, std::memory_order_acq_rel);
      uint64_t bits = current->values[i].exchange(kEmptySlot, std::memory_order_acq_rel);
      if (bits == kEmptySlot) continue;
      uint64_t empty = kEmptySlot;
      if (grown->values[i].compare_exchange_strong(empty, bits, std::memory_order_acq_rel)) moved = true;
    }
    if (moved) latestPending.store(true, std::memory_order_release);
  }
  allSlots.push_back(std::move(grown));
}

bool YHostChangeQueue::Push(const YHostParameterChange& change) {
  Slots* s = AcquireSlots();
  const bool result = PushToSlots(s, change);
  ReleaseSlots(s);
  return result;
}

bool YHostChangeQueue::PushToSlots(Slots* s, const YHostParameterChange& change) {
  const bool hasSlot = s != nullptr && change.row >= 0 && change.row < s->count;
  // Once a row has a value waiting in its slot, its later values follow it there, so that
  // an older value in the ring can never be applied after a newer one.
  if (hasSlot && s->values[change.row].load(std::memory_order_acquire) != kEmptySlot) {
    s->values[change.row].store(std::bit_cast<uint64_t>(change.value), std::memory_order_release);
    latestPending.store(true, std::memory_order_release);
    return true;
  }
  const uint32_t overtakings =
      hasSlot ? s->overtakings[change.row].load(std::memory_order_acquire) : 0;
  if (PushRing(change, overtakings)) return true;
  if (!hasSlot) return false;
  // The values this row has in the ring are older than the slot's from here on.
  s->overtakings[change.row].fetch_add(1, std::memory_order_acq_rel);
  s->values[change.row].store(std::bit_cast<uint64_t>(change.value), std::memory_order_release);
  latestPending.store(true, std::memory_order_release);
  return true;
}

bool YHostChangeQueue::PushBehindOwn(const YHostParameterChange& change) {
  Cell* const ring = cells.load(std::memory_order_acquire);
  if (ring == nullptr || latestPending.load(std::memory_order_acquire)) return false;
  uint32_t position = tail.load(std::memory_order_acquire);
  if (position != ownTail && position != head.load(std::memory_order_acquire)) return false;
  Slots* s = slots.load(std::memory_order_acquire);
  const bool hasSlot = s != nullptr && change.row >= 0 && change.row < s->count;
  const uint32_t overtakings = hasSlot ? s->overtakings[change.row].load(std::memory_order_acquire) : 0;
  Cell& cell = ring[position & (kCapacity - 1)];
  // A full ring, or an adder that came first: the position is no longer right behind.
  if (cell.sequence.load(std::memory_order_acquire) != position) return false;
  if (!tail.compare_exchange_strong(position, position + 1, std::memory_order_relaxed)) return false;
  cell.change = change;
  cell.overtakings = overtakings;
  cell.sequence.store(position + 1, std::memory_order_release);
  ownTail = position + 1;
  ownRow = change.row;
  ownValue = change.value;
  ownOvertakings = overtakings;
  return true;
}

bool YHostChangeQueue::LeavesRowAt(int32_t row, double value, bool holdsNow) const {
  if (latestPending.load(std::memory_order_acquire)) return false;
  const uint32_t position = tail.load(std::memory_order_acquire);
  if (position == head.load(std::memory_order_acquire)) return holdsNow;
  if (position != ownTail || row != ownRow || value != ownValue) return false;
  const Slots* s = slots.load(std::memory_order_acquire);
  const bool hasSlot = s != nullptr && row >= 0 && row < s->count;
  return !hasSlot || s->overtakings[row].load(std::memory_order_acquire) == ownOvertakings;
}

void YHostChangeQueue::Overtake(int32_t row) {
  Slots* s = AcquireSlots();
  if (s != nullptr && row >= 0 && row < s->count) {
    s->overtakings[row].fetch_add(1, std::memory_order_acq_rel);
  }
  ReleaseSlots(s);
}

bool YHostChangeQueue::Pop(YHostParameterChange& change) {
  uint32_t overtakings = 0;
  while (PopRing(change, overtakings)) {
    Slots* s = slots.load(std::memory_order_acquire);
    const bool hasSlot = s != nullptr && change.row >= 0 && change.row < s->count;
    if (!hasSlot || s->overtakings[change.row].load(std::memory_order_acquire) == overtakings) {
      return true;
    }
  }
  return false;
}

bool YHostChangeQueue::TakeLatest(int32_t& row, double& value) {
  Slots* s = slots.load(std::memory_order_acquire);
  if (s == nullptr) return false;
  for (; row < s->count; ++row) {
    const uint64_t bits = s->values[row].exchange(kEmptySlot, std::memory_order_acq_rel);
    if (bits != kEmptySlot) {
      value = std::bit_cast<double>(bits);
      return true;
    }
  }
  return false;
}

void YHostChangeQueue::Clear() {
  YHostParameterChange stale{};
  while (Pop(stale)) {
  }
  latestPending.store(false, std::memory_order_release);
  int32_t row = 0;
  double value = 0;
  while (TakeLatest(row, value)) ++row;
}

void YHostChangeQueue::KeepForRebuiltTable() {
  Cell* const ring = cells.load(std::memory_order_acquire);
  if (ring == nullptr) return;
  const uint32_t end = tail.load(std::memory_order_acquire);
  const uint32_t start = head.load(std::memory_order_acquire);
  for (uint32_t position = start; position != end; ++position) {
    Cell& cell = ring[position & (kCapacity - 1)];
    // A cell another adder is still filling gets a whole change: only PushBehindOwn adds
    // the other kind.
    if (cell.sequence.load(std::memory_order_acquire) == position + 1) cell.change.scheduled = false;
  }
  // While anything is left in the ring the tail stays past this, so PushBehindOwn goes in
  // again only once the ring is empty.
  ownTail = start;
}

bool YHostChangeQueue::PushRing(const YHostParameterChange& change, uint32_t overtakings) {
  Cell* const ring = cells.load(std::memory_order_acquire);
  if (ring == nullptr) return false;
  uint32_t position = tail.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = ring[position & (kCapacity - 1)];
    const uint32_t sequence = cell.sequence.load(std::memory_order_acquire);
    const int32_t distance = static_cast<int32_t>(sequence - position);
    if (distance == 0) {
      if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
        cell.change = change;
        cell.overtakings = overtakings;
        cell.sequence.store(position + 1, std::memory_order_release);
        return true;
      }
    } else if (distance < 0) {
      return false;
    } else {
      position = tail.load(std::memory_order_relaxed);
    }
  }
}

bool YHostChangeQueue::PopRing(YHostParameterChange& change, uint32_t& overtakings) {
  Cell* const ring = cells.load(std::memory_order_acquire);
  if (ring == nullptr) return false;
  uint32_t position = head.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = ring[position & (kCapacity - 1)];
    const uint32_t sequence = cell.sequence.load(std::memory_order_acquire);
    const int32_t distance = static_cast<int32_t>(sequence - (position + 1));
    if (distance == 0) {
      if (head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
        change = cell.change;
        overtakings = cell.overtakings;
        cell.sequence.store(position + kCapacity, std::memory_order_release);
        return true;
      }
    } else if (distance < 0) {
      return false;
    } else {
      position = head.load(std::memory_order_relaxed);
    }
  }
}

// ---- host and controller values ----

int32_t YAudioPluginBase::ToScheduleTime(int32_t time) const {
  return ClampTime(ScaleTime(time, eventTimeScale_, eventTimeOffset_), 1,
                   YParameterSchedule::kEndOfBlock - 1);
}

int32_t YAudioPluginBase::ToScheduleStart(int32_t time) const {
  return ClampTime(ScaleTime(time, eventTimeScale_, eventTimeOffset_), 0, YParameterSchedule::kEndOfBlock - 1);
}

void YAudioPlugin::SetParameterFromHost(int32_t time, int32_t index, double value) {
  // Adapters clamp already; a value that is not a number has no meaning to keep.
  if (!(value >= 0)) {
    if (value != value) return;
    value = 0;
  } else if (value > 1) {
    value = 1;
  }
  GuardedRun("YAudioPlugin::SetParameterFromHost", [&] {
    HostLocks locks(*this);
    if (!locks.held || IsStateLoadUnderWay()) {
      if (locks.held) {
        // Behind what is kept already, so that the order of the host's changes holds.
        pendingHostChanges.Push({time, index, value});
        return;
      }
      if (ApplyAhead(*this, time, index, value)) return;
      // The audio thread holds the processing lock for a whole block, and host threads
      // must never wait: the change is kept and applied by the next caller that gets the
      // locks, at the latest before the next block. Only a full ring drops it.
      pendingHostChanges.Push({time, index, value});
      return;
    }
    // Kept changes are older than this one and go first; any of its row that are still
    // in the ring behind a cell being filled are dropped when they come out.
    ApplyKeptChanges(*this);
    pendingHostChanges.Overtake(index);
    ApplyHostChange(*this, {time, index, value});
  });
}

void YAudioPlugin::SetBypassFromHost(bool on) {
  GuardedRun("YAudioPlugin::SetBypassFromHost", [&] {
    HostLocks locks(*this);
    if (!locks.held || IsStateLoadUnderWay()) {
      keptBypass_.store(on ? 1 : 0, std::memory_order_release);
      return;
    }
    // One kept earlier is older than this one.
    keptBypass_.store(-1, std::memory_order_release);
    SetBypass(on);
  });
}

bool YAudioPlugin::IsBypassedForHost() const {
  const int8_t kept = keptBypass_.load(std::memory_order_acquire);
  return kept >= 0 ? kept != 0 : Bypass.IsOn();
}

void YAudioPlugin::ApplyPendingHostChanges() {
  if (!HasKeptHostChanges() || IsStateLoadUnderWay()) return;
  GuardedRun("YAudioPlugin::SetParameterFromHost", [&] {
    HostLocks locks(*this);
    // A load that began meanwhile holds them back too.
    if (locks.held && !IsStateLoadUnderWay()) ApplyKeptChanges(*this);
  });
}

bool YAudioPlugin::SettlePendingHostChanges(uint64_t milliseconds) {
  ApplyPendingHostChanges();
  if (!HasKeptHostChanges()) return true;
  // A load under way keeps them to its end, however long it takes.
  if (YAudioThreadScope::IsAudioThread() || IsStateLoadUnderWay()) return false;
  const uint64_t start = GetMillisecondTime();
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ApplyPendingHostChanges();
    if (!HasKeptHostChanges()) return true;
    if (IsStateLoadUnderWay() || GetMillisecondTime() - start >= milliseconds) return false;
  }
}

YStateLoadScope::YStateLoadScope(YAudioPlugin* loaded) : plugin(loaded) {
  if (plugin == nullptr) return;
  // Kept changes are applied under the settings lock by a thread that saw no load under way,
  // and it goes on taking what comes meanwhile. Begun while one is at it, the load would put
  // back the values of changes made after its start: it begins once the lock is free, and the
  // state call waits for that lock anyway.
  YLock settings(plugin->GetSettingsLock(), true, true);
  plugin->stateLoads_.fetch_add(1, std::memory_order_acq_rel);
}

YStateLoadScope::~YStateLoadScope() {
  if (plugin == nullptr) return;
  plugin->stateLoads_.fetch_sub(1, std::memory_order_acq_rel);
  plugin->ApplyPendingHostChanges();
}

void YAudioPlugin::SetParameterFromController(int32_t index, double value) {
  const uint64_t now = GetTickMillisecondTime();
  const uint64_t last = lastProcessingTime_;
  const uint64_t distance = now > last ? now - last : last - now;
  if (distance <= kControllerWindowMs) {
    // The ramp length counts processing-rate samples and SetParameterEdited scales host
    // times by the oversampling factor, so it goes in as host-rate samples.
    SetParameterEdited(controllerRampLength_ / (eventTimeScale_ > 1 ? eventTimeScale_ : 1), index,
                       value);
    return;
  }
  CancelScheduledAutomation(index);
  if (index >= 0 && index < table.GetCount()) table[index].parameter->SetTargetNormalized(value);
}

// ---- MIDI ----

void YAudioPluginBase::ScheduleMIDIEvent(int32_t time, const uint8_t message[4]) {
  GuardedRun("ScheduleMIDIEvent", [&] {
    if (message == nullptr) return;
    // The queue and the event timing belong to the set-up while it holds the processing lock
    // (it empties the queue and starts MIDI over), so a message that meets one is dropped.
    YTryLock processing(processingLock);
    if (!processing.IsHeld()) return;
    if (midiThru_ && midiOutput != nullptr) midiOutput->SendMIDIEvent(time, message);
    // Between two blocks the queue takes kMIDIQueueLimit messages; past that a new message
    // is dropped (never the queued ones, whose note-offs would leave notes hanging), except
    // one that releases notes, which may use the rest of the room. The room itself is made
    // by the set-up: the audio thread never grows the queue.
    const int32_t count = midiEventQueue.GetCount();
    if (count >= midiEventQueue.GetCapacity()) return;
    if (count >= kMIDIQueueLimit && !IsNoteReleasingMessage(message)) return;
    YScheduledMIDIEvent event{};
    event.time = ClampTime(ScaleTime(time, eventTimeScale_, eventTimeOffset_),
                           std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max());
    for (int32_t i = 0; i < 4; ++i) event.message[i] = message[i];
    midiEventQueue.Add(event);
  });
}

// ---- the audio thread's posts ----

namespace {

// Every post queue of the process, so that whoever drains the global event queue hands over
// what the audio threads kept.
struct PostQueues {
  std::mutex mutex;
  std::vector<YAudioPostQueue*> queues;
  // Held for their owners' own drains (yownposts::Hold): the feed passes them by.
  std::vector<const YAudioPostQueue*> held;

  bool IsHeld(const YAudioPostQueue* queue) const {
    return !held.empty() && std::find(held.begin(), held.end(), queue) != held.end();
  }
};

PostQueues& GetPostQueues() {
  static PostQueues all;
  return all;
}

void FeedGlobalQueue() {
  PostQueues& all = GetPostQueues();
  std::lock_guard<std::mutex> hold(all.mutex);
  for (YAudioPostQueue* queue : all.queues) {
    if (!all.IsHeld(queue)) queue->Drain();
  }
}

constexpr uint32_t kPostMask = YAudioPostQueue::kCapacity - 1;

}  // namespace

bool YAudioPostQueue::AnyPending() {
  PostQueues& all = GetPostQueues();
  std::lock_guard<std::mutex> hold(all.mutex);
  for (const YAudioPostQueue* queue : all.queues) {
    if (!queue->IsEmpty() && !all.IsHeld(queue)) return true;
  }
  return false;
}

void yownposts::Hold(YAudioPostQueue* queue) {
  if (queue == nullptr) return;
  PostQueues& all = GetPostQueues();
  // A feed holds the mutex while it drains: it has ended once the mutex is had.
  std::lock_guard<std::mutex> hold(all.mutex);
  if (!all.IsHeld(queue)) all.held.push_back(queue);
}

void yownposts::Release(YAudioPostQueue* queue) {
  PostQueues& all = GetPostQueues();
  std::lock_guard<std::mutex> hold(all.mutex);
  std::erase(all.held, queue);
}

YAudioPostQueue::YAudioPostQueue() {
  PostQueues& all = GetPostQueues();
  std::lock_guard<std::mutex> hold(all.mutex);
  all.queues.push_back(this);
  GlobalEventQueue.SetFeeder(&FeedGlobalQueue);
}

void YAudioPostQueue::Reserve() {
  if (cellStorage != nullptr) return;
  auto made = std::make_unique<std::atomic<YValueEvent*>[]>(kCapacity);
  for (uint32_t i = 0; i < kCapacity; ++i) made[i].store(nullptr, std::memory_order_relaxed);
  cells.store(made.get(), std::memory_order_release);
  cellStorage = std::move(made);
}

YAudioPostQueue::~YAudioPostQueue() {
  {
    PostQueues& all = GetPostQueues();
    std::lock_guard<std::mutex> hold(all.mutex);
    all.queues.erase(std::remove(all.queues.begin(), all.queues.end(), this), all.queues.end());
    std::erase(all.held, this);
  }
  // Events that outlive the queue must not point back at it.
  YLock hold(&consumer, true, true);
  DropAll();
}

void YAudioPostQueue::DropAll() {
  std::atomic<YValueEvent*>* const ring = cells.load(std::memory_order_acquire);
  if (ring == nullptr) return;
  for (uint32_t h = head.load(std::memory_order_acquire); h != tail.load(std::memory_order_acquire); ++h) {
    YValueEvent* event = ring[h & kPostMask].exchange(nullptr, std::memory_order_acq_rel);
    if (event != nullptr) event->queuedPost.store(nullptr, std::memory_order_release);
  }
  head.store(tail.load(std::memory_order_acquire), std::memory_order_release);
}

void YAudioPostQueue::Close() {
  YLock hold(&consumer, true, true);
  closed.store(true, std::memory_order_release);
  DropAll();
}

bool YAudioPostQueue::Push(YValueEvent* event) {
  if (event == nullptr || closed.load(std::memory_order_acquire)) return true;
  YAudioPostQueue* none = nullptr;
  // Already waiting: the one post covers this request as well.
  if (!event->queuedPost.compare_exchange_strong(none, this, std::memory_order_acq_rel)) return true;
  std::atomic<YValueEvent*>* const ring = cells.load(std::memory_order_acquire);
  const uint32_t t = tail.load(std::memory_order_relaxed);
  if (ring == nullptr || t - head.load(std::memory_order_acquire) >= kCapacity) {
    event->queuedPost.store(nullptr, std::memory_order_release);
    lost.fetch_add(1, std::memory_order_acq_rel);
    return false;
  }
  ring[t & kPostMask].store(event, std::memory_order_release);
  tail.store(t + 1, std::memory_order_release);
  return true;
}

void YAudioPostQueue::Drain() {
  if (IsEmpty() || !consumer.TryLock(true)) return;
  if (closed.load(std::memory_order_acquire)) {
    consumer.Unlock(true);
    return;
  }
  // Not empty: a post went into the ring.
  std::atomic<YValueEvent*>* const ring = cells.load(std::memory_order_acquire);
  const uint32_t t = tail.load(std::memory_order_acquire);
  for (uint32_t h = head.load(std::memory_order_relaxed); h != t; ++h) {
    YValueEvent* event = ring[h & kPostMask].exchange(nullptr, std::memory_order_acq_rel);
    head.store(h + 1, std::memory_order_release);
    if (event == nullptr) continue;
    // Cleared first: a request that comes while this one is posted is posted again (and
    // found pending then, if it still is).
    event->queuedPost.store(nullptr, std::memory_order_release);
    GuardedRun("YAudioPostQueue::Drain", [&] { event->PostChangeNow(true); });
  }
  consumer.Unlock(true);
}

void YAudioPostQueue::Forget(YValueEvent* event) {
  YLock hold(&consumer, true, true);
  std::atomic<YValueEvent*>* const ring = cells.load(std::memory_order_acquire);
  for (uint32_t h = head.load(std::memory_order_acquire); ring != nullptr && h != tail.load(std::memory_order_acquire);
       ++h) {
    YValueEvent* expected = event;
    ring[h & kPostMask].compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
  }
  event->queuedPost.store(nullptr, std::memory_order_release);
}
