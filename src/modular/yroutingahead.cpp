// The modes of a row made ready ahead. A host whose processors are a row of modes (one of
// them on at a time, as the product's "Mode" switches them) would set the incoming chain up
// and rebuild its routing when the mode changes, which allocates and waits, so a change that
// a host delivers inside a real-time block could only land when the event drive next came
// round, at a moment that depends on the wall clock. Instead every other chain is set up and
// its routing built aside ahead of the blocks (by the event drive beside the blocks, one
// chain a round, and before each block of an offline render), and the audio thread swaps the
// ready routing in at the block where the change lands; the switch then crossfades as a
// rebuilt one does. The chain that stopped playing becomes its mode's ready routing again on
// the audio thread when its fade ends, and a host above keeps the routing it retimed away
// from as the one retimed back, so that a change back lands at its block too however late
// the drive comes; the drive reports the new latency, and deletes and makes anew only what
// could not be kept so (a set-up or a rebuild since, a routing without the room). A chain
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
  // Room to describe the lines made here once they play: a take-over keeps these lists, with
  // the replaced lines, for a switch back.
  MakeRoom(made.playingLengths[set], std::max(playing.count, count));
  MakeRoom(made.playingRequests[set], std::max(playing.count, count));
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

// Whether a line's storage holds the ring of its delay, so that it can start from silence
// without allocating.
bool CanStartFromSilence(const YDelayBuffer& line) { return line.samples.count >= LineLength(line.requested); }

// The line as a set-up makes it at its delay: a silent ring from its start, whatever it held.
void StartFromSilence(YDelayBuffer& line) {
  if (line.samples.count > 0) std::fill(line.samples.data, line.samples.data + line.samples.count, 0.0f);
  line.position = 0;
  line.length = 0;
  line.SetDelay(line.requested);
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
  // A chain's modules set up with the buses its routing gives them from its first round on:
  // its second round then finds them ready as they are.
  if (!ModuleSetUpOnce && NestedHost != nullptr) NestedHost->UpdateSwitchedOnMasks();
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
  // What plays or fades now was made before this round: only the playing routing, which the
  // rebuild before this made from the chain as it is, belongs to the new one.
  ++preparationRound_;
  playingRound_ = preparationRound_;
  fading.record = nullptr;
  fading.index = -1;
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
  DescribePlayingRouting();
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
    if (YAudioPluginModular* nested = p->NestedHost) {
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
    // A routing that ended its fade goes back into its slot before its processor stops
    // being busy: a slot found empty before the mark was read may be filled by now.
    if (slots[i].load(std::memory_order_acquire) != nullptr) continue;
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
    // Only into an empty slot: what the audio thread put back is kept, and this one goes.
    PreparedRouting* empty = nullptr;
    if (slots[i].compare_exchange_strong(empty, ready.get(), std::memory_order_acq_rel)) ready.release();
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
  const int32_t index = std::countr_zero(modes);
  // Back to the routing that still fades out: the crossfade turns round.
  if (ReverseSwitchFade(index, modes)) return;
  // A routing still fading out that goes back into its own slot needs nothing of the drive;
  // one switched back to while it fades, where it cannot turn round, is the drive's to route.
  const bool returning = !fading.nodes.IsEmpty() && fading.record != nullptr && fading.index != index;
  if (!fading.nodes.IsEmpty() && retiredPending.load(std::memory_order_acquire) && !returning) return;
  if (!(SampleRate > 0) || processedVersion < 0 || IsSleeping()) return refuse();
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
  // The mode still fading stays busy until its routing is back in its slot.
  const uint64_t faded = fading.nodes.IsEmpty() || fading.index < 0 ? 0 : Bit(fading.index);
  busyModes.store(modes | outgoing | faded, std::memory_order_release);
  spentStorage[index].store(ready, std::memory_order_relaxed);
  slots[index].store(nullptr, std::memory_order_release);
  // The routing faded out before goes back into its slot, or to the drive; the playing one
  // fades out now.
  if (!fading.nodes.IsEmpty() && !(returning && ReturnFadeToSlot())) {
    for (YRoutingNode* node : fading.nodes) {
      static_cast<Processor*>(node->Processor)->KeepModuleState = false;
      retiredNodes.Add(node);
    }
    fading.nodes.Clear(true, false);
    retiredPending.store(true, std::memory_order_release);
  }
  busyModes.store(modes | outgoing, std::memory_order_release);
  fading.mixes.Clear(false, false);
  // The outgoing routing's description waits beside its slot, for the fade's end.
  DescribeOutgoingRouting(outgoing);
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
  // Made in this round: the slots hold nothing older.
  playingRound_ = preparationRound_;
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

bool YAudioPluginModular::ReverseSwitchFade(int32_t index, uint64_t modes) {
  if (fading.nodes.IsEmpty() || !(fadeWeight < 1.0) || fading.index != index || fading.record == nullptr) return false;
  if (!(SampleRate > 0) || processedVersion < 0 || IsSleeping()) return false;
  std::atomic<PreparedRouting*>* slots = prepared.load(std::memory_order_acquire);
  const uint64_t playing = routedModes.load(std::memory_order_relaxed);
  if (slots == nullptr || !std::has_single_bit(playing) || RoutingNodes.IsEmpty()) return false;
  const int32_t from = std::countr_zero(playing);
  if (from == index || from >= Effects.count || from >= kMaximumModes) return false;
  // The returning routing's description, kept beside its slot since the switch away; the
  // playing one's, which the switch took from its slot.
  PreparedRouting* back = fading.record;
  const PreparedRouting* away = spentStorage[from].load(std::memory_order_relaxed);
  if (spentStorage[index].load(std::memory_order_relaxed) != back || back->processor != Effects[index] ||
      away == nullptr || away->processor != Effects[from]) {
    return false;
  }
  // Made against the row buffers and the round of preparation as they are: each routing may
  // then still go back into its slot when its fade ends.
  if (fading.round != preparationRound_ || playingRound_ != preparationRound_ || fadeGeneration != rowBufferGeneration_ ||
      back->generation != rowBufferGeneration_ || away->generation != rowBufferGeneration_) {
    return false;
  }
  // A chain of other latency had the rows above retimed for it at the block it landed: the
  // routing they played before must be there still, kept as the one retimed back, for the end
  // of this block to take it again. Of one latency, the routing above stays as it is.
  if (away->latency != GetLatency() || retimeProcessor.load(std::memory_order_acquire) != nullptr) return false;
  if (back->latency != GetLatency() && !CanRetimeBack(back->latency)) return false;
  if (back->mixes.count != fading.mixes.count || back->directInputRows.count != DirectInputRows.count) return false;
  for (const YRoutingNode* node : fading.nodes) {
    if (node->Processor != Effects[index]) return false;
  }
  // The mode left now waits beside its slot for the end of the fade, as any outgoing one.
  DescribeOutgoingRouting(playing);
  // The lists change places by their blocks: the room each has stays the room a switch needs.
  SwapLists(fading.nodes, RoutingNodes);
  SwapLists(fading.mixes, OutputMixes);
  for (YRoutingNode* node : RoutingNodes) static_cast<Processor*>(node->Processor)->KeepModuleState = false;
  for (YRoutingNode* node : fading.nodes) static_cast<Processor*>(node->Processor)->KeepModuleState = true;
  fading.direct = DirectInputRows.count == 0 || DirectInputRows[0] != 0;
  fading.clearBeforeMix = ClearOutputBeforeMix;
  fading.directOutputs = directOutputBuses_;
  for (int32_t k = 0; k < DirectInputRows.count; ++k) DirectInputRows[k] = back->directInputRows[k];
  ClearOutputBeforeMix = back->clearBeforeMix;
  directOutputBuses_ = back->directOutputs;
  // The weight the returning routing had is where its own rises from: the output goes on
  // from the very sample the last block ended with. Inside the hold before the fade only the
  // returning routing was heard: it simply goes on.
  fadeWeight = 1.0 - fadeWeight;
  fadeHold = 0;
  playingModes.store(modes, std::memory_order_relaxed);
  routedModes.store(modes, std::memory_order_relaxed);
  busyModes.store(modes | Bit(from), std::memory_order_release);
  landedSwitch.store((static_cast<int64_t>(back->latency) << 32) | (index + 1), std::memory_order_release);
  RoutingVersion.fetch_add(1, std::memory_order_acq_rel);
  if (back->latency != GetLatency()) {
    std::atomic_ref<int32_t>(ChainLatency).store(back->latency, std::memory_order_relaxed);
    latencyLanded.store(true, std::memory_order_release);
    AskParentToRetime(back->latency);
  }
  preparationRequests.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool YAudioPluginModular::CanRetimeBack(int32_t latency) const {
  auto* parent = dynamic_cast<YAudioPluginModular*>(Parent);
  if (parent == nullptr || OversamplingFactor > 1) return false;
  if (parent->retimeProcessor.load(std::memory_order_acquire) != nullptr ||
      parent->spentRetimed.load(std::memory_order_acquire) != nullptr || !parent->fading.nodes.IsEmpty()) {
    return false;
  }
  const Processor* p = nullptr;
  for (Effect* effect : parent->Effects) {
    if (effect->Module == this) p = static_cast<const Processor*>(effect);
  }
  if (p == nullptr) return false;
  const int32_t version = parent->RoutingVersion.load(std::memory_order_acquire);
  for (const std::atomic<RetimedRouting*>& slot : parent->retimedSlots) {
    const RetimedRouting* record = slot.load(std::memory_order_acquire);
    if (record != nullptr && record->processor == p && record->processorLatency == latency && record->version == version) {
      return true;
    }
  }
  return false;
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
    if (YAudioPluginModular* row = static_cast<Processor*>(effect)->NestedHost) {
      rows = rows || row->modeRow.load(std::memory_order_acquire);
    }
  }
  if (!rows) return false;
  // Whether one is missing, from what the blocks never change (the processors and their
  // marks) and what they publish atomically: the gate is held only while one is made, so
  // that a switch landing meanwhile is rarely put off.
  const int32_t seen = RoutingVersion.load(std::memory_order_acquire);
  bool missing = false;
  for (Effect* effect : Effects) {
    auto* p = static_cast<Processor*>(effect);
    YAudioPluginModular* row = p->NestedHost;
    if (row == nullptr || !p->Active || missing) continue;
    int32_t latencies[kRetimedSlots];
    const int32_t count = row->PreparedLatencies(latencies, kRetimedSlots);
    const int32_t routed = std::atomic_ref<int32_t>(p->Latency).load(std::memory_order_relaxed);
    for (int32_t k = 0; k < count && !missing; ++k) {
      if (latencies[k] == routed) continue;
      bool made = false;
      for (std::atomic<RetimedRouting*>& slot : retimedSlots) {
        RetimedRouting* record = slot.load(std::memory_order_acquire);
        // Read whole: a take-over that keeps the routing it replaced marks it anew.
        made = made || (record != nullptr && record->processor == p &&
                        std::atomic_ref<int32_t>(record->processorLatency).load(std::memory_order_relaxed) == latencies[k] &&
                        std::atomic_ref<int32_t>(record->version).load(std::memory_order_relaxed) == seen);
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
  // Room for the plans of the playing lines, which a take-over keeps as a routing retimed
  // back (the blocks never read them; the gate keeps the take out meanwhile).
  for (YRoutingNode* node : RoutingNodes) {
    if (node->LatencyCompensation != nullptr) {
      MakeRoom(node->LatencyCompensation->Plans, node->LatencyCompensation->DelayLines.count);
    }
  }
  for (const YRoutingNode* node : RoutingNodes) {
    auto* p = static_cast<Processor*>(node->Processor);
    YAudioPluginModular* row = p->NestedHost;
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
  // What the routing is retimed from, kept with the routing it replaces.
  const int32_t routedLatency = std::atomic_ref<int32_t>(const_cast<Processor*>(p)->Latency).load(std::memory_order_relaxed);
  const int32_t ownBefore = OwnLatency;
  const int32_t totalBefore = TotalLatency.load(std::memory_order_acquire);
  bool linesTaken = false;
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
    linesTaken = true;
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
        // Exchanged: what the made routing held there (nothing, or a line of a routing kept
        // for a switch back) goes with the replaced routing.
        std::swap(made->DelayLines[k], old->DelayLines[k]);
      } else if (plan == YLatencyCompensation::kLineTakesOver) {
        made->DelayLines[k]->TakeOver(*old->DelayLines[k], made->Delays[k / std::max(made->ChannelCount, 1)], fadeStep);
      }
    }
  }
  // Exchanged, so that the record holds the replaced routing whole.
  SwapLists(RoutingNodes, r.nodes);
  SwapLists(OutputMixes, r.mixes);
  for (int32_t k = 0; k < DirectInputRows.count; ++k) std::swap(DirectInputRows[k], r.directInputRows[k]);
  std::swap(ClearOutputBeforeMix, r.clearBeforeMix);
  std::swap(directOutputBuses_, r.directOutputs);
  std::swap_ranges(std::begin(r.live), std::end(r.live), LiveRows);
  std::swap_ranges(std::begin(r.stolen), std::end(r.stolen), StolenRows);
  std::swap_ranges(std::begin(r.written), std::end(r.written), WrittenRows);
  std::atomic_ref<int32_t>(const_cast<Processor*>(p)->Latency).store(latency, std::memory_order_relaxed);
  const int32_t chainBefore = std::atomic_ref<int32_t>(ChainLatency).load(std::memory_order_relaxed);
  std::atomic_ref<int32_t>(ChainLatency).store(r.latency, std::memory_order_relaxed);
  r.latency = chainBefore;
  // As the re-check's rebuild of the row delays alone: the rows crossfade to their new
  // delays by themselves, and only a column whose delays went at once glides.
  retimedOnly_ = !record->dropped;
  const int32_t settledVersion = RoutingVersion.fetch_add(1, std::memory_order_acq_rel) + 1;
  if (Parent == nullptr) {
    settledByBlocks.store((static_cast<uint64_t>(static_cast<uint32_t>(settledVersion) + 1u) << 32) |
                              static_cast<uint32_t>(TotalLatency.load(std::memory_order_acquire)),
                          std::memory_order_release);
  }
  // The replaced routing stays as the one retimed for the latency it had, so that a switch
  // back finds it ready; else it goes to the drive, as before.
  if (ReplanRetimedRouting(*record, true, routedLatency, settledVersion, linesTaken, ownBefore, totalBefore)) {
    slot->store(record, std::memory_order_release);
  } else {
    spentRetimed.store(record, std::memory_order_release);
  }
  // The routings retimed for the processor's other latencies were planned against the lines
  // that played until now: planned again against the playing ones, they stay ready, and the
  // drive has nothing to make anew before a switch to a third latency. One that cannot be is
  // left to the drive, which deletes it by its old version and makes it again.
  for (std::atomic<RetimedRouting*>& other : retimedSlots) {
    RetimedRouting* kept = other.load(std::memory_order_relaxed);
    if (kept == nullptr || kept == record || kept->processor != p || kept->version != version) continue;
    ReplanRetimedRouting(*kept, false, kept->processorLatency, settledVersion, linesTaken, 0, 0);
  }
  preparationRequests.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool YAudioPluginModular::ReplanRetimedRouting(RetimedRouting& record, bool replaced, int32_t latency,
                                               int32_t version, bool linesTaken, int32_t own, int32_t total) {
  PreparedRouting& r = record.routing;
  // The playing lines, by column, which the kept routing's lines are planned against as the
  // drive's build plans a retimed routing's.
  const YLatencyCompensation* playing[kColumnCount] = {};
  for (const YRoutingNode* node : RoutingNodes) {
    if (node->LatencyCompensation != nullptr && node->Column >= 0 && node->Column < kColumnCount) {
      playing[node->Column] = node->LatencyCompensation.get();
    }
  }
  bool kept[kColumnCount] = {};
  // Every plan first, then the lines changed: a routing that cannot be kept is left as it is.
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (const YRoutingNode* node : r.nodes) {
      YLatencyCompensation* made = node->LatencyCompensation.get();
      if (made == nullptr || node->Column < 0 || node->Column >= kColumnCount) continue;
      const YLatencyCompensation* before = playing[node->Column];
      const int32_t ch = made->ChannelCount;
      const int32_t lines = made->DelayLines.count;
      if (ch < 1 || lines != made->Delays.count * ch || made->Plans.GetCapacity() < lines) return false;
      const bool reuse = before != nullptr && before->ChannelCount == ch && before->Delays.count == made->Delays.count &&
                         before->DelayLines.count == lines;
      kept[node->Column] = true;
      const double fadeStep = SampleRate > 0 ? std::min(1.0, kSwitchFadePerSecond / SampleRate) : 1.0;
      if (pass == 1) made->Plans.count = lines;
      for (int32_t k = 0; k < lines; ++k) {
        YCompensationLine* line = made->DelayLines[k];
        const YCompensationLine* from = reuse ? before->DelayLines[k] : nullptr;
        const int32_t delay = made->Delays[k / ch];
        uint8_t plan = YLatencyCompensation::kLineAsMade;
        if (from != nullptr && from->GetDelay() == delay) {
          plan = YLatencyCompensation::kLineMoved;
        } else if (from != nullptr) {
          // A take-over needs a line to take over into; its room is checked at the take.
          if (line == nullptr) return false;
          plan = YLatencyCompensation::kLineTakesOver;
        } else if (line != nullptr && before != nullptr) {
          // A line the build would make from silence at its delay, or one for a column that had
          // no latency; the build makes the second kind only.
          return false;
        }
        if (pass == 0) continue;
        made->Plans[k] = plan;
        if (plan == YLatencyCompensation::kLineAsMade && line != nullptr) line->StartAsMadeAside(fadeStep);
      }
    }
    // The root's lines, planned against the playing ones again, in place.
    if (linesTaken && record.lines != nullptr) {
      YLatencyLines& made = *record.lines;
      YOwnedPointerArray<YDelayBuffer>* sets[YLatencyLines::kSets] = {&BypassDelayLines, &UnprocessedDelayLines,
                                                                      &AuditionDelayLines, &DryDelayLines};
      for (int32_t set = 0; set < YLatencyLines::kSets; ++set) {
        const YOwnedPointerArray<YDelayBuffer>& lines = *sets[set];
        if (!HasRoom(made.playingLengths[set], lines.count) || !HasRoom(made.playingRequests[set], lines.count)) return false;
        // A routing made ready beside the lines that played made its lines up to their count
        // to take their history over, the others from silence at their delay: those the
        // playing ones no longer cover start from silence at their delay now, as the others
        // did, where their storage holds it. Such a line holds room alone, or a ring: the silent
        // one it was made with beside fewer playing lines than it was planned against since,
        // or one that played before a take-over kept it for a switch back.
        const int32_t uncovered = replaced ? 0 : std::min(made.playingCount[set], made.lines[set].count);
        for (int32_t i = lines.count; i < uncovered; ++i) {
          if (!CanStartFromSilence(*made.lines[set][i])) return false;
        }
        if (pass == 0) continue;
        for (int32_t i = lines.count; i < uncovered; ++i) StartFromSilence(*made.lines[set][i]);
        made.playingData[set] = lines.data;
        made.playingCount[set] = lines.count;
        made.playingLengths[set].count = lines.count;
        made.playingRequests[set].count = lines.count;
        for (int32_t i = 0; i < lines.count; ++i) {
          made.playingLengths[set][i] = lines[i]->length;
          made.playingRequests[set][i] = lines[i]->requested;
        }
        // Lines with no playing one to take from start from silence, as the drive makes them.
        for (int32_t i = lines.count; replaced && i < made.lines[set].count; ++i) {
          YFloatArray& samples = made.lines[set][i]->samples;
          if (samples.count > 0) std::fill(samples.GetData(), samples.GetData() + samples.count, 0.0f);
        }
      }
      if (pass == 1 && replaced) {
        made.own = own;
        made.total = total;
      }
    }
  }
  // A column with delays now and none in the kept routing drops them at once there.
  bool dropped = false;
  for (int32_t c = 0; c < kColumnCount; ++c) dropped = dropped || (playing[c] != nullptr && !kept[c]);
  // Written whole: the drive's look for missing routings reads these without the gate.
  std::atomic_ref<int32_t>(record.processorLatency).store(latency, std::memory_order_relaxed);
  std::atomic_ref<int32_t>(record.version).store(version, std::memory_order_relaxed);
  record.dropped = dropped;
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
  if (ReturnFadeToSlot()) {
    busyModes.store(routedModes.load(std::memory_order_relaxed), std::memory_order_release);
    return;
  }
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

void YAudioPluginModular::DescribePlayingRouting() {
  // The playing routing of one mode, as the rebuild before this made it: the record beside
  // its slot describes it, so that a switch away from it can give it back to the slot when
  // its fade ends. The other slots' records come from the drive's preparations.
  const uint64_t routed = routedModes.load(std::memory_order_relaxed);
  if (!std::has_single_bit(routed) || RoutingNodes.IsEmpty()) return;
  const int32_t index = std::countr_zero(routed);
  if (index >= Effects.count || index >= kMaximumModes) return;
  auto* p = static_cast<Processor*>(Effects[index]);
  for (const YRoutingNode* node : RoutingNodes) {
    if (node->Processor != p) return;
  }
  auto record = std::make_unique<PreparedRouting>();
  record->processor = p;
  record->generation = rowBufferGeneration_;
  record->latency = GetLatency();
  MakeRoom(record->nodes, RoutingNodes.count);
  for (const YOutputMix& mix : OutputMixes) record->mixes.Add(mix);
  for (const uint8_t direct : DirectInputRows) record->directInputRows.Add(direct);
  record->clearBeforeMix = ClearOutputBeforeMix;
  record->directOutputs = directOutputBuses_;
  std::copy(std::begin(LiveRows), std::end(LiveRows), record->live);
  std::copy(std::begin(StolenRows), std::end(StolenRows), record->stolen);
  std::copy(std::begin(WrittenRows), std::end(WrittenRows), record->written);
  delete spentStorage[index].exchange(record.release(), std::memory_order_acq_rel);
}

void YAudioPluginModular::DescribeOutgoingRouting(uint64_t outgoing) {
  fading.record = nullptr;
  fading.index = -1;
  if (!std::has_single_bit(outgoing) || RoutingNodes.IsEmpty() || playingRound_ != preparationRound_) return;
  const int32_t index = std::countr_zero(outgoing);
  if (index >= Effects.count || index >= kMaximumModes) return;
  // The record the playing routing was taken from, or the one that describes the rebuilt one:
  // the drive never touches it while its processor is busy.
  PreparedRouting* record = spentStorage[index].load(std::memory_order_relaxed);
  if (record == nullptr || record->processor != Effects[index] || record->generation != rowBufferGeneration_ ||
      record->latency != GetLatency() || !HasRoom(record->nodes, RoutingNodes.count) ||
      record->mixes.count != OutputMixes.count || record->directInputRows.count != DirectInputRows.count) {
    return;
  }
  fading.record = record;
  fading.index = index;
  fading.round = playingRound_;
}

bool YAudioPluginModular::ReturnFadeToSlot() {
  PreparedRouting* record = fading.record;
  fading.record = nullptr;
  if (record == nullptr || fading.nodes.IsEmpty()) return false;
  std::atomic<PreparedRouting*>* slots = prepared.load(std::memory_order_acquire);
  const int32_t index = fading.index;
  if (slots == nullptr || !modeRow.load(std::memory_order_acquire) || index < 0 || index >= Effects.count ||
      index >= kMaximumModes) {
    return false;
  }
  if (fading.round != preparationRound_ || fadeGeneration != rowBufferGeneration_ ||
      record->generation != rowBufferGeneration_) {
    return false;
  }
  if (spentStorage[index].load(std::memory_order_relaxed) != record || slots[index].load(std::memory_order_acquire) != nullptr ||
      !record->nodes.IsEmpty() || !HasRoom(record->nodes, fading.nodes.count)) {
    return false;
  }
  auto* p = static_cast<Processor*>(Effects[index]);
  // What the drive leaves to its rebuild, or would set the module up for first: a tap is
  // reserved there, and a set-up is never run here.
  if (p->Module == nullptr || p->FeedbackChannel >= 0 || p->ModuleSetupPending || !p->ModuleSetUpOnce) return false;
  for (const YRoutingNode* node : fading.nodes) {
    if (node->Processor != p) return false;
  }
  // The nodes as the preparation makes them: nothing left out yet, no host buffer bound, the
  // rows' lines from silence. The modules stay as the fade left them, as they do until the
  // drive's preparation of a chain that played, which sets nothing up that needs none.
  const double fadeStep = SampleRate > 0 ? std::min(1.0, kSwitchFadePerSecond / SampleRate) : 1.0;
  for (YRoutingNode* node : fading.nodes) {
    node->Unheard = false;
    node->UnheardOutputs = 0;
    node->SilentBlock = -1;
    node->SilentSamples = 0;
    node->BoundBinding = 0;
    node->BoundArrangement = 0;
    node->BoundInputs = -1;
    node->BoundOutputs = -1;
    if (node->LatencyCompensation != nullptr) {
      for (YCompensationLine* line : node->LatencyCompensation->DelayLines) {
        if (line != nullptr) line->StartAsMadeAside(fadeStep);
      }
    }
    record->nodes.Add(node);
  }
  fading.nodes.Clear(true, false);
  fading.mixes.Clear(false, false);
  p->KeepModuleState = false;
  spentStorage[index].store(nullptr, std::memory_order_relaxed);
  slots[index].store(record, std::memory_order_release);
  return true;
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
    if (YAudioPluginModular* nested = static_cast<Processor*>(effect)->NestedHost) {
      settled = nested->SettleLandedSwitches() || settled;
    }
  }
  return settled;
}

std::atomic<uint32_t> YAudioPluginModular::preparationRequests{0};
