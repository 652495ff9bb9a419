// The modes of a row made ready ahead. A host whose processors are a row of modes (one of
// them on at a time, as the product's "Mode" switches them) would set the incoming chain up
// and rebuild its routing when the mode changes, which allocates and waits, so a change that
// a host delivers inside a real-time block could only land when the event drive next came
// round, at a moment that depends on the wall clock. Instead every other chain is set up and
// its routing built aside ahead of the blocks (by the event drive beside the blocks, one
// chain a round, and before each block of an offline render), and the audio thread swaps the
// ready routing in at the block where the change lands; the switch then crossfades as a
// rebuilt one does. What the swap leaves behind goes back to the event drive, which deletes
// it, reports the new latency and makes the chain that stopped playing ready again. A chain
// set up aside touches nothing that a playing chain reads.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>

#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yswitchmoves.h"

namespace {

constexpr uint64_t Bit(int32_t index) { return uint64_t{1} << index; }

// Capacity for n more entries without a reallocation, made off the audio thread.
template <typename List>
void MakeRoom(List& list, int32_t n) {
  if (list.GetCapacity() < n) list.SetCapacity(n);
}

template <typename List>
bool HasRoom(const List& list, int32_t n) {
  return list.GetCapacity() >= n;
}

// Two heap-held lists change places by their blocks: nothing is copied or allocated.
template <typename List>
void SwapLists(List& a, List& b) {
  std::swap(a.data, b.data);
  std::swap(a.count, b.count);
  std::swap(a.capacity, b.capacity);
}

// The length a line of this delay runs at (YDelayBuffer::SetDelay).
int32_t LineLength(int32_t delay) { return delay < 2 ? 1 : delay; }

// count lines of this delay beside the playing ones: a line that replaces a playing one gets
// room for its ring and takes it over later; the others start from silence, as a set-up
// makes them.
void MakeLinesAside(YLatencyLines& made, int32_t set, int32_t count, int32_t delay,
                    YOwnedPointerArray<YDelayBuffer>& playing) {
  made.playingData[set] = playing.data;
  made.playingCount[set] = playing.count;
  for (YDelayBuffer* line : playing) {
    made.playingLengths[set].Add(line->length);
    made.playingRequests[set].Add(line->requested);
  }
  for (int32_t i = 0; i < count; ++i) {
    auto line = std::make_unique<YDelayBuffer>();
    if (i < playing.count) {
      line->samples.AppendFill(std::max(playing[i]->length, LineLength(delay)), 0.0f);
      line->requested = delay;
    } else {
      line->SetDelay(delay);
    }
    made.lines[set].Add(line.release());
  }
}

bool CanTakeLinesOver(const YLatencyLines& made, int32_t set, const YOwnedPointerArray<YDelayBuffer>& playing) {
  if (playing.data != made.playingData[set] || playing.count != made.playingCount[set]) return false;
  for (int32_t i = 0; i < playing.count; ++i) {
    if (playing[i]->length != made.playingLengths[set][i] || playing[i]->requested != made.playingRequests[set][i]) {
      return false;
    }
  }
  const YOwnedPointerArray<YDelayBuffer>& lines = made.lines[set];
  for (int32_t i = 0; i < lines.count && i < playing.count; ++i) {
    const int32_t length = LineLength(lines[i]->requested);
    if (lines[i]->samples.count < std::max(playing[i]->length, length)) return false;
    // A very long line that shrinks gives storage back, which the audio thread never does.
    if (length < playing[i]->length && length >= YDelayBuffer::kShrinkStorageLength) return false;
  }
  return true;
}

// The playing line's ring, oldest first, then the new delay, as SetDelay changes a line in
// place; then the lists change places.
void TakeLinesOver(YOwnedPointerArray<YDelayBuffer>& lines, YOwnedPointerArray<YDelayBuffer>& playing) {
  for (int32_t i = 0; i < lines.count && i < playing.count; ++i) {
    const YDelayBuffer& from = *playing[i];
    YDelayBuffer& to = *lines[i];
    const int32_t delay = to.requested;
    const int32_t l = from.length;
    const int32_t p = std::clamp(from.position, 0, l);
    if (l > 0) {
      std::memcpy(to.samples.data, from.samples.data + p, static_cast<size_t>(l - p) * sizeof(float));
      std::memcpy(to.samples.data + (l - p), from.samples.data, static_cast<size_t>(p) * sizeof(float));
    }
    to.length = l;
    to.position = 0;
    to.requested = from.requested;
    to.SetDelay(delay);
  }
  SwapLists(lines, playing);
}

}  // namespace

namespace {
// Set on the thread that sets a chain up ahead, for the parts of a set-up that reach beyond
// the chain into what the playing chains use.
thread_local int32_t t_aheadDepth = 0;
}  // namespace

bool YAudioPluginModular::IsSettingUpAhead() { return t_aheadDepth > 0; }

void YAudioPluginModular::RelayModuleLatency(YPluginEventArgs* args) {
  if (IsSettingUpAhead()) return;
  RelayLatencyChanged(args);
}

void YAudioPluginModular::Processor::SetUpAhead() {
  if (!ModuleSetupPending && ModuleSetUpOnce) return;
  struct Ahead {
    Ahead() { ++t_aheadDepth; }
    ~Ahead() { --t_aheadDepth; }
  } ahead;
  Host->PropagateSetupToChild(Module, true);
  // As the switch's own set-up does it: a first set-up takes two rounds.
  if (!ModuleSetUpOnce) {
    Host->PropagateSetupToChild(Module, true);
    ModuleSetUpOnce = true;
  }
  ModuleSetupPending = false;
  NoteModuleSetUp();
}

bool YAudioPluginModular::SwitchesModes() const {
  if (Effects.count < 2 || Effects.count > kMaximumModes) return false;
  int32_t on = 0;
  for (Effect* effect : Effects) {
    if (effect == nullptr) return false;
    on += static_cast<Processor*>(effect)->Enabled.IsOn() ? 1 : 0;
  }
  return on <= 1;
}

uint64_t YAudioPluginModular::FadingModes() const {
  uint64_t modes = 0;
  for (const YRoutingNode* node : fading.nodes) {
    for (int32_t i = 0; i < Effects.count && i < kMaximumModes; ++i) {
      if (Effects[i] == node->Processor) modes |= Bit(i);
    }
  }
  return modes;
}

void YAudioPluginModular::DiscardPreparedRoutings(bool review) {
  const std::lock_guard<std::recursive_mutex> aside(preparation);
  // Retimed from the routing as it was.
  DiscardRetimedRoutings();
  std::atomic<PreparedRouting*>* slots = prepared.load(std::memory_order_acquire);
  if (slots != nullptr) {
    for (int32_t i = 0; i < kMaximumModes; ++i) {
      delete slots[i].exchange(nullptr, std::memory_order_acq_rel);
      delete spentStorage[i].exchange(nullptr, std::memory_order_acq_rel);
    }
  }
  CollectRetired();
  landedSwitch.store(0, std::memory_order_release);
  unpreparable = 0;
  const bool row = review && SwitchesModes() && RowBuffers.count > 0;
  modeRow.store(row, std::memory_order_release);
  if (!row) return;
  if (slots == nullptr) {
    preparedStorage = std::make_unique<std::atomic<PreparedRouting*>[]>(kMaximumModes);
    spentStorage = std::make_unique<std::atomic<PreparedRouting*>[]>(kMaximumModes);
    for (int32_t i = 0; i < kMaximumModes; ++i) {
      preparedStorage[i].store(nullptr, std::memory_order_relaxed);
      spentStorage[i].store(nullptr, std::memory_order_relaxed);
    }
    prepared.store(preparedStorage.get(), std::memory_order_release);
  }
  // A switch moves nodes and mixes between these lists on the audio thread: room for every
  // processor and every row, so that it never allocates.
  const int32_t nodes = Effects.count;
  const int32_t mixes = std::max(ProcessorGrid.count, 1) * 2;
  MakeRoom(RoutingNodes, nodes);
  MakeRoom(fading.nodes, nodes);
  MakeRoom(retiredNodes, nodes);
  MakeRoom(OutputMixes, mixes);
  MakeRoom(fading.mixes, mixes);
  busyModes.store(routedModes.load(std::memory_order_relaxed) | FadingModes(), std::memory_order_release);
  preparationRequests.fetch_add(1, std::memory_order_acq_rel);
}

bool YAudioPluginModular::IsModePrepared(const Processor* processor) const {
  std::atomic<PreparedRouting*>* slots = prepared.load(std::memory_order_acquire);
  if (slots == nullptr) return false;
  for (int32_t i = 0; i < Effects.count && i < kMaximumModes; ++i) {
    if (Effects[i] == processor) return slots[i].load(std::memory_order_acquire) != nullptr;
  }
  return false;
}

bool YAudioPluginModular::PrepareNextMode() {
  bool left = false;
  // Held down the walk: a set-up of this host sets its nested hosts up with it, and a load
  // replaces its processors, both with it held. Either under way: the next round tries again.
  std::unique_lock<std::recursive_mutex> aside(preparation, std::try_to_lock);
  if (!aside.owns_lock()) return true;
  // Nested hosts of the chains (a mode's own chain may hold a row of its own).
  for (Effect* effect : Effects) {
    auto* p = static_cast<Processor*>(effect);
    if (auto* nested = dynamic_cast<YAudioPluginModular*>(p->Module)) {
      if (nested->PrepareNextMode()) return true;
    }
  }
  // This host's routing retimed for the latencies its rows' chains have.
  if (PrepareNextRetimedRouting()) return true;
  if (!modeRow.load(std::memory_order_acquire)) return left;
  std::atomic<PreparedRouting*>* slots = prepared.load(std::memory_order_acquire);
  if (slots == nullptr || !modeRow.load(std::memory_order_acquire) || RowBuffers.count == 0) return false;
  if (retiredPending.load(std::memory_order_acquire)) {
    CollectRetired();
  }
  for (int32_t i = 0; i < Effects.count && i < kMaximumModes; ++i) {
    auto* p = static_cast<Processor*>(Effects[i]);
    // The slot first: the audio thread marks a processor busy before it empties its slot.
    if (slots[i].load(std::memory_order_acquire) != nullptr) continue;
    if ((busyModes.load(std::memory_order_acquire) & Bit(i)) != 0 || (unpreparable & Bit(i)) != 0) continue;
    // A processor that feeds an analyzer tap reserves it in the rebuild, beside the blocks.
    if (p->FeedbackChannel >= 0 || p->Module == nullptr) continue;
    if (left) return true;
    left = true;
    delete spentStorage[i].exchange(nullptr, std::memory_order_acq_rel);
    auto ready = std::make_unique<PreparedRouting>();
    ready->processor = p;
    ready->generation = rowBufferGeneration_;
    try {
      BuildRouting(false, RoutingTarget{ready->nodes, ready->mixes, ready->directInputRows, ready->clearBeforeMix,
                                        ready->directOutputs, ready->latency, ready->live, ready->stolen,
                                        ready->written, p});
    } catch (...) {
      // A chain whose set-up fails is switched to by the drive's rebuild, which reports it.
      unpreparable |= Bit(i);
      continue;
    }
    slots[i].store(ready.release(), std::memory_order_release);
  }
  return false;
}

bool YAudioPluginModular::HasSwitchToLand() {
  const int32_t count = std::min(Effects.count, kMaximumModes);
  uint64_t modes = 0;
  for (int32_t i = 0; i < count; ++i) {
    auto* p = static_cast<const Processor*>(Effects[i]);
    modes |= static_cast<uint64_t>(p->Enabled.IsOn()) << i;
    if (p->Module != nullptr && p->Enabled.IsOn() && p->Module->HasSwitchToLand()) return true;
  }
  return modeRow.load(std::memory_order_acquire) && modes != playingModes.load(std::memory_order_relaxed);
}

void YAudioPluginModular::TakePreparedRouting(bool byBlock) {
  std::atomic<PreparedRouting*>* slots = prepared.load(std::memory_order_acquire);
  if (slots == nullptr) return;
  const int32_t count = std::min(Effects.count, kMaximumModes);
  Effect* const* effects = Effects.GetData();
  // Every block of a row of modes asks; the switches move only now and then.
  const uint32_t moves = yswitchmoves::Current();
  if (moves != enabledMoves || count != enabledCount || effects != enabledList) {
    uint64_t read = 0;
    for (int32_t i = 0; i < count; ++i) {
      read |= static_cast<uint64_t>(static_cast<const Processor*>(effects[i])->Enabled.IsOn()) << i;
    }
    enabledModes = read;
    enabledMoves = moves;
    enabledCount = count;
    enabledList = effects;
  }
  const uint64_t modes = enabledModes;
  const bool finished = fadeWeight >= 1.0 && !fading.nodes.IsEmpty();
  if (modes == playingModes.load(std::memory_order_relaxed)) {
    if (finished) RetireFinishedFade();
    return;
  }
  // Not one mode, a routing not ready, the outgoing routing not yet collected, or a state
  // the switch cannot fade from: the drive's rebuild takes the change, as before. The drive
  // waits for the block only while it may still take the switch: an outgoing routing not yet
  // collected is the drive's to collect, and the next block takes the switch then.
  const auto refuse = [this, modes, byBlock] {
    if (!byBlock) return;
    if (refusedModes.load(std::memory_order_relaxed) == modes) return;
    refusedModes.store(modes, std::memory_order_release);
    preparationRequests.fetch_add(1, std::memory_order_acq_rel);
  };
  if (!modeRow.load(std::memory_order_acquire) || !std::has_single_bit(modes)) return refuse();
  if (!fading.nodes.IsEmpty() && retiredPending.load(std::memory_order_acquire)) return;
  if (!(SampleRate > 0) || processedVersion < 0 || IsSleeping()) return refuse();
  const int32_t index = std::countr_zero(modes);
  const int32_t was = GetLatency();
  PreparedRouting* ready = slots[index].load(std::memory_order_acquire);
  if (ready == nullptr || ready->generation != rowBufferGeneration_) return refuse();
  if (!HasRoom(retiredNodes, fading.nodes.count) || !HasRoom(fading.nodes, RoutingNodes.count) ||
      !HasRoom(RoutingNodes, ready->nodes.count) || !HasRoom(fading.mixes, OutputMixes.count) ||
      !HasRoom(OutputMixes, ready->mixes.count) || DirectInputRows.count != ready->directInputRows.count) {
    return refuse();
  }
  // Busy before the slot empties, so that the drive never prepares what now plays; the
  // emptied record beside it, for the drive.
  const uint64_t outgoing = routedModes.load(std::memory_order_relaxed);
  busyModes.store(modes | outgoing, std::memory_order_release);
  spentStorage[index].store(ready, std::memory_order_relaxed);
  slots[index].store(nullptr, std::memory_order_release);
  // The routing faded out before goes to the drive; the playing one fades out now.
  if (!fading.nodes.IsEmpty()) {
    for (YRoutingNode* node : fading.nodes) {
      static_cast<Processor*>(node->Processor)->KeepModuleState = false;
      retiredNodes.Add(node);
    }
    fading.nodes.Clear(true, false);
    retiredPending.store(true, std::memory_order_release);
  }
  fading.mixes.Clear(false, false);
  const bool fade = !RoutingNodes.IsEmpty();
  for (YRoutingNode* node : RoutingNodes) {
    static_cast<Processor*>(node->Processor)->KeepModuleState = true;
    fading.nodes.Add(node);
  }
  RoutingNodes.Clear(true, false);
  for (const YOutputMix& mix : OutputMixes) fading.mixes.Add(mix);
  fading.direct = DirectInputRows.count == 0 || DirectInputRows[0] != 0;
  fading.clearBeforeMix = ClearOutputBeforeMix;
  fading.directOutputs = directOutputBuses_;
  fadeWeight = fade ? 0.0 : 1.0;
  fadeHold = fade ? ready->latency : 0;
  fadeGeneration = rowBufferGeneration_;
  // The prepared routing plays from here.
  for (YRoutingNode* node : ready->nodes) RoutingNodes.Add(node);
  ready->nodes.Clear(true, false);
  OutputMixes.Clear(false, false);
  for (const YOutputMix& mix : ready->mixes) OutputMixes.Add(mix);
  for (int32_t k = 0; k < DirectInputRows.count; ++k) DirectInputRows[k] = ready->directInputRows[k];
  ClearOutputBeforeMix = ready->clearBeforeMix;
  directOutputBuses_ = ready->directOutputs;
  playingModes.store(modes, std::memory_order_relaxed);
  routedModes.store(RoutingNodes.IsEmpty() ? 0 : modes, std::memory_order_relaxed);
  landedSwitch.store((static_cast<int64_t>(ready->latency) << 32) | (index + 1), std::memory_order_release);
  RoutingVersion.fetch_add(1, std::memory_order_acq_rel);
  // A chain of other latency: the latency is this block's, and the host above retimes its
  // rows at the end of it, so that no re-check has anything left to change; the drive only
  // reports it.
  if (ready->latency != was) {
    std::atomic_ref<int32_t>(ChainLatency).store(ready->latency, std::memory_order_relaxed);
    latencyLanded.store(true, std::memory_order_release);
    if (OversamplingFactor <= 1) AskParentToRetime(ready->latency);
  }
  preparationRequests.fetch_add(1, std::memory_order_acq_rel);
}

void YAudioPluginModular::AskParentToRetime(int32_t latency) {
  auto* parent = dynamic_cast<YAudioPluginModular*>(Parent);
  if (parent == nullptr) return;
  for (Effect* effect : parent->Effects) {
    auto* p = static_cast<Processor*>(effect);
    if (p->Module != this) continue;
    parent->retimeLatency.store(latency, std::memory_order_relaxed);
    parent->retimeProcessor.store(p, std::memory_order_release);
    return;
  }
}

int32_t YAudioPluginModular::PreparedLatencies(int32_t* latencies, int32_t most) {
  const std::lock_guard<std::recursive_mutex> aside(preparation);
  std::atomic<PreparedRouting*>* slots = prepared.load(std::memory_order_acquire);
  if (slots == nullptr || !modeRow.load(std::memory_order_acquire) || OversamplingFactor > 1) return 0;
  int32_t found = 0;
  for (int32_t i = 0; i < Effects.count && i < kMaximumModes; ++i) {
    // A taken record moves to its spent slot, which only this thread deletes.
    const PreparedRouting* ready = slots[i].load(std::memory_order_acquire);
    if (ready == nullptr || ready->generation != rowBufferGeneration_) continue;
    if (std::find(latencies, latencies + found, ready->latency) != latencies + found) continue;
    if (found == most) break;
    latencies[found++] = ready->latency;
  }
  return found;
}

std::unique_ptr<YLatencyLines> YAudioPluginModular::PrepareLatencyLines(int32_t own) {
  const int32_t factor = OversamplingFactor > 0 ? OversamplingFactor : 1;
  if (factor >= 2 && Oversampler == nullptr) return nullptr;
  auto made = std::make_unique<YLatencyLines>();
  made->own = own;
  made->total = own / factor + (factor >= 2 ? Oversampler->GetLatency() : 0);
  // The counts and lengths of SetupLatencyBuffers, with this own latency.
  const int32_t total = made->total;
  const int32_t inBuses = InputBusCount;
  const int32_t outBuses = OutputBusCount;
  const int32_t minBuses = std::min(inBuses, outBuses);
  const int32_t maxBuses = std::max(inBuses, outBuses);
  MakeLinesAside(*made, 0, total > 0 ? (BusChannelCount - ProcessChannelCount) * minBuses : 0, total,
                 BypassDelayLines);
  int32_t unprocessed = 0;
  if (inBuses > 0 && ModeChannelCount <= 1 && own > 0) {
    unprocessed = 1;
  } else if (EffectiveChannelMode > 10 && own > 0 && ProcessChannelCount != EnabledChannelCount) {
    unprocessed = maxBuses * ProcessChannelCount;
  }
  MakeLinesAside(*made, 1, unprocessed, own, UnprocessedDelayLines);
  MakeLinesAside(*made, 2, AuditionDifference && own > 0 ? maxBuses * ProcessChannelCount : 0, own,
                 AuditionDelayLines);
  MakeLinesAside(*made, 3, total >= 1 ? ProcessChannelCount * minBuses : 0, total, DryDelayLines);
  return made;
}

bool YAudioPluginModular::TakeLatencyLines(YLatencyLines& made) {
  YOwnedPointerArray<YDelayBuffer>* playing[YLatencyLines::kSets] = {&BypassDelayLines, &UnprocessedDelayLines,
                                                                     &AuditionDelayLines, &DryDelayLines};
  for (int32_t set = 0; set < YLatencyLines::kSets; ++set) {
    if (!CanTakeLinesOver(made, set, *playing[set])) return false;
  }
  for (int32_t set = 0; set < YLatencyLines::kSets; ++set) TakeLinesOver(made.lines[set], *playing[set]);
  OwnLatency = made.own;
  TotalLatency.store(made.total, std::memory_order_release);
  // What they were made against is gone with them.
  for (YDelayBuffer**& data : made.playingData) data = nullptr;
  return true;
}

void YAudioPluginModular::DiscardRetimedRoutings() {
  for (std::atomic<RetimedRouting*>& slot : retimedSlots) delete slot.exchange(nullptr, std::memory_order_acq_rel);
  delete spentRetimed.exchange(nullptr, std::memory_order_acq_rel);
  retimeProcessor.store(nullptr, std::memory_order_release);
}

bool YAudioPluginModular::PrepareNextRetimedRouting() {
  const std::lock_guard<std::recursive_mutex> aside(preparation);
  // A row of modes has its nodes swapped by the audio thread at every switch: only a host
  // whose own routing changes at nothing but a take of a retimed one is retimed ahead.
  if (modeRow.load(std::memory_order_acquire)) return false;
  bool rows = false;
  for (Effect* effect : Effects) {
    if (auto* row = dynamic_cast<YAudioPluginModular*>(effect->Module)) rows = rows || row->modeRow.load(std::memory_order_acquire);
  }
  if (!rows) return false;
  // Whether one is missing, from what the blocks never change (the processors and their
  // marks) and what they publish atomically: the gate is held only while one is made, so
  // that a switch landing meanwhile is rarely put off.
  const int32_t seen = RoutingVersion.load(std::memory_order_acquire);
  bool missing = false;
  for (Effect* effect : Effects) {
    auto* p = static_cast<Processor*>(effect);
    auto* row = dynamic_cast<YAudioPluginModular*>(p->Module);
    if (row == nullptr || !p->Active || missing) continue;
    int32_t latencies[kRetimedSlots];
    const int32_t count = row->PreparedLatencies(latencies, kRetimedSlots);
    const int32_t routed = std::atomic_ref<int32_t>(p->Latency).load(std::memory_order_relaxed);
    for (int32_t k = 0; k < count && !missing; ++k) {
      if (latencies[k] == routed) continue;
      bool made = false;
      for (std::atomic<RetimedRouting*>& slot : retimedSlots) {
        const RetimedRouting* record = slot.load(std::memory_order_acquire);
        made = made || (record != nullptr && record->processor == p && record->processorLatency == latencies[k] &&
                        record->version == seen);
      }
      missing = !made;
    }
  }
  if (!missing) return false;
  uint8_t open = kRetimeOpen;
  if (!retimeGate.compare_exchange_strong(open, kRetimePreparing, std::memory_order_acq_rel)) return true;
  struct Reopen {
    std::atomic<uint8_t>& gate;
    ~Reopen() { gate.store(kRetimeOpen, std::memory_order_release); }
  } reopen{retimeGate};
  if (RowBuffers.count == 0 || InputBusCount < 1 || !(SampleRate > 0) || RoutingNodes.IsEmpty()) return false;
  if (!fading.nodes.IsEmpty()) return false;
  const int32_t version = RoutingVersion.load(std::memory_order_acquire);
  for (std::atomic<RetimedRouting*>& slot : retimedSlots) {
    const RetimedRouting* record = slot.load(std::memory_order_acquire);
    if (record != nullptr && record->version != version) delete slot.exchange(nullptr, std::memory_order_acq_rel);
  }
  // A tap is reserved by the playing rebuild, beside the blocks.
  for (const YRoutingNode* node : RoutingNodes) {
    if (static_cast<const Processor*>(node->Processor)->FeedbackChannel >= 0) return false;
  }
  for (const YRoutingNode* node : RoutingNodes) {
    auto* p = static_cast<Processor*>(node->Processor);
    auto* row = dynamic_cast<YAudioPluginModular*>(p->Module);
    if (row == nullptr) continue;
    int32_t latencies[kRetimedSlots];
    const int32_t count = row->PreparedLatencies(latencies, kRetimedSlots);
    const int32_t routed = std::atomic_ref<int32_t>(p->Latency).load(std::memory_order_relaxed);
    for (int32_t k = 0; k < count; ++k) {
      const int32_t latency = latencies[k];
      if (latency == routed) continue;
      std::atomic<RetimedRouting*>* free = nullptr;
      bool made = false;
      for (std::atomic<RetimedRouting*>& slot : retimedSlots) {
        const RetimedRouting* record = slot.load(std::memory_order_acquire);
        if (record == nullptr) {
          if (free == nullptr) free = &slot;
        } else if (record->processor == p && record->processorLatency == latency) {
          made = true;
        }
      }
      if (made) continue;
      if (free == nullptr) return false;
      auto record = std::make_unique<RetimedRouting>();
      record->processor = p;
      record->processorLatency = latency;
      record->version = version;
      PreparedRouting& r = record->routing;
      try {
        BuildRouting(false, RoutingTarget{r.nodes, r.mixes, r.directInputRows, r.clearBeforeMix, r.directOutputs,
                                          r.latency, r.live, r.stolen, r.written, nullptr, p, latency,
                                          &record->dropped});
        if (Parent == nullptr) record->lines = PrepareLatencyLines(r.latency);
      } catch (...) {
        // Left to the drive's re-check, as before.
        return false;
      }
      // The same processors in the same order, or the take-over would not match node to node.
      bool same = r.nodes.count == RoutingNodes.count && r.directInputRows.count == DirectInputRows.count;
      for (int32_t i = 0; same && i < r.nodes.count; ++i) {
        same = r.nodes[i]->Processor == RoutingNodes[i]->Processor && r.nodes[i]->Column == RoutingNodes[i]->Column;
      }
      if (!same) return false;
      free->store(record.release(), std::memory_order_release);
      return true;
    }
  }
  return false;
}

void YAudioPluginModular::TakeRetimedRouting() {
  if (retimeProcessor.load(std::memory_order_relaxed) == nullptr) return;
  // The drive is reading the playing routing to make one ready: the next block's end takes it.
  uint8_t open = kRetimeOpen;
  if (!retimeGate.compare_exchange_strong(open, kRetimeTaking, std::memory_order_acq_rel)) return;
  const Processor* p = retimeProcessor.exchange(nullptr, std::memory_order_acq_rel);
  if (p != nullptr) TakeRetimedRouting(p, retimeLatency.load(std::memory_order_relaxed));
  retimeGate.store(kRetimeOpen, std::memory_order_release);
  if (p == nullptr) return;
  // The drive hears of it either way: taken, its re-check finds nothing to set up and reports
  // the new latency; not taken, the re-check rebuilds the routing, as before.
  if (YAudioPluginInterface* host = GetRoot()->GetHostInterface()) host->RequestLatencyRecheck();
}

bool YAudioPluginModular::TakeRetimedRouting(const Processor* p, int32_t latency) {
  // The drive has not yet deleted what the last one replaced, or a switch of this host's own
  // fades: the re-check takes the change, as before.
  if (spentRetimed.load(std::memory_order_acquire) != nullptr || !fading.nodes.IsEmpty()) return false;
  const int32_t version = RoutingVersion.load(std::memory_order_acquire);
  std::atomic<RetimedRouting*>* slot = nullptr;
  for (std::atomic<RetimedRouting*>& candidate : retimedSlots) {
    const RetimedRouting* record = candidate.load(std::memory_order_acquire);
    if (record != nullptr && record->processor == p && record->processorLatency == latency && record->version == version) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) return false;
  RetimedRouting* record = slot->load(std::memory_order_acquire);
  PreparedRouting& r = record->routing;
  if (r.nodes.count != RoutingNodes.count || r.directInputRows.count != DirectInputRows.count) return false;
  // The playing lines, by column; every line the new routing plans to take must be there.
  YLatencyCompensation* playing[kColumnCount] = {};
  for (YRoutingNode* node : RoutingNodes) {
    if (node->LatencyCompensation != nullptr && node->Column >= 0 && node->Column < kColumnCount) {
      playing[node->Column] = node->LatencyCompensation.get();
    }
  }
  auto taken = [&](const YLatencyCompensation& made, const YLatencyCompensation* old, int32_t k) -> YCompensationLine* {
    if (old == nullptr || old->ChannelCount != made.ChannelCount || old->DelayLines.count != made.DelayLines.count) {
      return nullptr;
    }
    return old->DelayLines[k];
  };
  for (const YRoutingNode* node : r.nodes) {
    const YLatencyCompensation* made = node->LatencyCompensation.get();
    if (made == nullptr || node->Column < 0 || node->Column >= kColumnCount) continue;
    const YLatencyCompensation* old = playing[node->Column];
    for (int32_t k = 0; k < made->Plans.count && k < made->DelayLines.count; ++k) {
      const uint8_t plan = made->Plans[k];
      if (plan == YLatencyCompensation::kLineAsMade) continue;
      const YCompensationLine* from = taken(*made, old, k);
      if (from == nullptr) return false;
      const int32_t delay = made->Delays[k / std::max(made->ChannelCount, 1)];
      if (plan == YLatencyCompensation::kLineTakesOver &&
          (made->DelayLines[k] == nullptr || !made->DelayLines[k]->CanTakeOver(*from, delay))) {
        return false;
      }
    }
  }
  // The root's own lines, which decide whether the rest goes ahead.
  if (Parent == nullptr && record->lines != nullptr && record->lines->total != TotalLatency.load(std::memory_order_acquire)) {
    if (!TakeLatencyLines(*record->lines)) return false;
  }
  slot->store(nullptr, std::memory_order_release);
  const double fadeStep = SampleRate > 0 ? std::min(1.0, kSwitchFadePerSecond / SampleRate) : 1.0;
  for (YRoutingNode* node : r.nodes) {
    YLatencyCompensation* made = node->LatencyCompensation.get();
    if (made == nullptr || node->Column < 0 || node->Column >= kColumnCount) continue;
    YLatencyCompensation* old = playing[node->Column];
    for (int32_t k = 0; k < made->Plans.count && k < made->DelayLines.count; ++k) {
      const uint8_t plan = made->Plans[k];
      if (plan == YLatencyCompensation::kLineMoved) {
        made->DelayLines[k] = old->DelayLines[k];
        old->DelayLines[k] = nullptr;
      } else if (plan == YLatencyCompensation::kLineTakesOver) {
        made->DelayLines[k]->TakeOver(*old->DelayLines[k], made->Delays[k / std::max(made->ChannelCount, 1)], fadeStep);
      }
    }
  }
  SwapLists(RoutingNodes, r.nodes);
  SwapLists(OutputMixes, r.mixes);
  for (int32_t k = 0; k < DirectInputRows.count; ++k) DirectInputRows[k] = r.directInputRows[k];
  ClearOutputBeforeMix = r.clearBeforeMix;
  directOutputBuses_ = r.directOutputs;
  std::copy(std::begin(r.live), std::end(r.live), LiveRows);
  std::copy(std::begin(r.stolen), std::end(r.stolen), StolenRows);
  std::copy(std::begin(r.written), std::end(r.written), WrittenRows);
  std::atomic_ref<int32_t>(const_cast<Processor*>(p)->Latency).store(latency, std::memory_order_relaxed);
  std::atomic_ref<int32_t>(ChainLatency).store(r.latency, std::memory_order_relaxed);
  // As the re-check's rebuild of the row delays alone: the rows crossfade to their new
  // delays by themselves, and only a column whose delays went at once glides.
  retimedOnly_ = !record->dropped;
  const int32_t settledVersion = RoutingVersion.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (Parent == nullptr) {
    settledByBlocks.store((static_cast<uint64_t>(static_cast<uint32_t>(settledVersion) + 1u) << 32) |
                              static_cast<uint32_t>(TotalLatency.load(std::memory_order_acquire)),
                          std::memory_order_release);
  }
  spentRetimed.store(record, std::memory_order_release);
  preparationRequests.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool YAudioPluginModular::IsLatencySettledByBlocks() {
  const uint64_t settled = settledByBlocks.load(std::memory_order_acquire);
  if (settled == 0 || Parent != nullptr) return false;
  const uint32_t version = static_cast<uint32_t>(RoutingVersion.load(std::memory_order_acquire)) + 1u;
  if (static_cast<uint32_t>(settled >> 32) != version) return false;
  const auto latency = static_cast<int32_t>(static_cast<uint32_t>(settled));
  return latency == TotalLatency.load(std::memory_order_acquire) && latency == GetSetUpTotalLatency();
}

void YAudioPluginModular::RetireFinishedFade() {
  if (retiredPending.load(std::memory_order_acquire) || !HasRoom(retiredNodes, fading.nodes.count)) return;
  for (YRoutingNode* node : fading.nodes) {
    static_cast<Processor*>(node->Processor)->KeepModuleState = false;
    retiredNodes.Add(node);
  }
  fading.nodes.Clear(true, false);
  fading.mixes.Clear(false, false);
  busyModes.store(routedModes.load(std::memory_order_relaxed), std::memory_order_release);
  retiredPending.store(true, std::memory_order_release);
  preparationRequests.fetch_add(1, std::memory_order_acq_rel);
}

void YAudioPluginModular::CollectRetired() {
  if (!retiredPending.load(std::memory_order_acquire)) return;
  // Kept: the lists' room is the audio thread's next switch's.
  retiredNodes.Clear(false, false);
  retiredPending.store(false, std::memory_order_release);
  preparationRequests.fetch_add(1, std::memory_order_acq_rel);
}

bool YAudioPluginModular::SettleLandedSwitch() {
  if (retiredPending.load(std::memory_order_acquire) || spentRetimed.load(std::memory_order_acquire) != nullptr) {
    const std::lock_guard<std::recursive_mutex> aside(preparation);
    CollectRetired();
    delete spentRetimed.exchange(nullptr, std::memory_order_acq_rel);
  }
  const int64_t landed = landedSwitch.exchange(0, std::memory_order_acq_rel);
  const int32_t index = static_cast<int32_t>(landed & 0xFFFFFFFF) - 1;
  if (index < 0) return false;
  const int32_t latency = static_cast<int32_t>(landed >> 32);
  // The audio thread took the new latency with the switch.
  const int32_t before = latencyLanded.exchange(false, std::memory_order_acq_rel) ? ~latency : GetLatency();
  for (int32_t i = 0; i < Effects.count; ++i) {
    static_cast<Processor*>(Effects[i])->RoutedEnabled = i == index ? 1 : 0;
  }
  std::atomic_ref<int32_t>(ChainLatency).store(latency, std::memory_order_relaxed);
  // The host above re-checks and reports the new latency, as after a rebuilt switch.
  if (latency != before) {
    YPluginEventArgs args;
    args.sender = this;
    GetEvent(kEventLatencyChanged).ExecuteImmediately(&args);
  }
  return true;
}

bool YAudioPluginModular::IsSwitchLeftToBlocks() {
  if (prepared.load(std::memory_order_acquire) == nullptr || !modeRow.load(std::memory_order_acquire)) return false;
  // An offline render's drain runs between its blocks, where a rebuild lands at a fixed place.
  if ((GetRoot()->ModeFlags & kOffline) != 0) return false;
  uint64_t modes = 0;
  const int32_t count = std::min(Effects.count, kMaximumModes);
  for (int32_t i = 0; i < count; ++i) {
    if (static_cast<const Processor*>(Effects[i])->Enabled.IsOn()) modes |= Bit(i);
  }
  return refusedModes.load(std::memory_order_acquire) != modes;
}

bool YAudioPluginModular::SettleLandedSwitches() {
  bool settled = SettleLandedSwitch();
  if (switchLeftToBlock.exchange(false, std::memory_order_acq_rel)) RouteEnabledChange(true);
  for (Effect* effect : Effects) {
    if (auto* nested = dynamic_cast<YAudioPluginModular*>(effect->Module)) {
      settled = nested->SettleLandedSwitches() || settled;
    }
  }
  return settled;
}

std::atomic<uint32_t> YAudioPluginModular::preparationRequests{0};
