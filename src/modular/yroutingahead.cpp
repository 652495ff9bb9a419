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
#include <mutex>

#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"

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

}  // namespace

namespace {
// Set on the thread that sets a chain up ahead, for the parts of a set-up that reach beyond
// the chain into what the playing chains use.
thread_local int32_t t_aheadDepth = 0;
}  // namespace

bool YAudioPluginModular::IsSettingUpAhead() { return t_aheadDepth > 0; }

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
    ready->generation = rowBufferGeneration;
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

void YAudioPluginModular::TakePreparedRouting() {
  std::atomic<PreparedRouting*>* slots = prepared.load(std::memory_order_acquire);
  if (slots == nullptr) return;
  uint64_t modes = 0;
  const int32_t count = std::min(Effects.count, kMaximumModes);
  for (int32_t i = 0; i < count; ++i) {
    if (static_cast<Processor*>(Effects[i])->Enabled.IsOn()) modes |= Bit(i);
  }
  const bool finished = fadeWeight >= 1.0 && !fading.nodes.IsEmpty();
  if (modes == playingModes.load(std::memory_order_relaxed)) {
    if (finished) RetireFinishedFade();
    return;
  }
  // Not one mode, a routing not ready, the outgoing routing not yet collected, or a state
  // the switch cannot fade from: the drive's rebuild takes the change, as before.
  if (!modeRow.load(std::memory_order_acquire) || !std::has_single_bit(modes)) return;
  if (!fading.nodes.IsEmpty() && retiredPending.load(std::memory_order_acquire)) return;
  if (!(SampleRate > 0) || processedVersion < 0 || IsSleeping()) return;
  const int32_t index = std::countr_zero(modes);
  PreparedRouting* ready = slots[index].load(std::memory_order_acquire);
  if (ready == nullptr || ready->generation != rowBufferGeneration) return;
  if (!HasRoom(retiredNodes, fading.nodes.count) || !HasRoom(fading.nodes, RoutingNodes.count) ||
      !HasRoom(RoutingNodes, ready->nodes.count) || !HasRoom(fading.mixes, OutputMixes.count) ||
      !HasRoom(OutputMixes, ready->mixes.count) || DirectInputRows.count != ready->directInputRows.count) {
    return;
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
  fading.directOutputs = DirectOutputBuses;
  fadeWeight = fade ? 0.0 : 1.0;
  fadeHold = fade ? ready->latency : 0;
  fadeGeneration = rowBufferGeneration;
  // The prepared routing plays from here.
  for (YRoutingNode* node : ready->nodes) RoutingNodes.Add(node);
  ready->nodes.Clear(true, false);
  OutputMixes.Clear(false, false);
  for (const YOutputMix& mix : ready->mixes) OutputMixes.Add(mix);
  for (int32_t k = 0; k < DirectInputRows.count; ++k) DirectInputRows[k] = ready->directInputRows[k];
  ClearOutputBeforeMix = ready->clearBeforeMix;
  DirectOutputBuses = ready->directOutputs;
  playingModes.store(modes, std::memory_order_relaxed);
  routedModes.store(RoutingNodes.IsEmpty() ? 0 : modes, std::memory_order_relaxed);
  landedSwitch.store((static_cast<int64_t>(ready->latency) << 32) | (index + 1), std::memory_order_release);
  RoutingVersion.fetch_add(1, std::memory_order_acq_rel);
  preparationRequests.fetch_add(1, std::memory_order_acq_rel);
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
  if (retiredPending.load(std::memory_order_acquire)) {
    const std::lock_guard<std::recursive_mutex> aside(preparation);
    CollectRetired();
  }
  const int64_t landed = landedSwitch.exchange(0, std::memory_order_acq_rel);
  const int32_t index = static_cast<int32_t>(landed & 0xFFFFFFFF) - 1;
  if (index < 0) return false;
  const int32_t latency = static_cast<int32_t>(landed >> 32);
  const int32_t before = GetLatency();
  for (int32_t i = 0; i < Effects.count; ++i) {
    static_cast<Processor*>(Effects[i])->RoutedEnabled = i == index ? 1 : 0;
  }
  std::atomic_ref<int32_t>(ChainLatency).store(latency, std::memory_order_relaxed);
  // The host above re-checks and reports the new latency, as after a rebuilt switch.
  if (latency != before) {
    YPluginEventArgs args;
    args.sender = this;
    GetEvent(3).ExecuteImmediately(&args);
  }
  return true;
}

bool YAudioPluginModular::SettleLandedSwitches() {
  bool settled = SettleLandedSwitch();
  for (Effect* effect : Effects) {
    if (auto* nested = dynamic_cast<YAudioPluginModular*>(effect->Module)) {
      settled = nested->SettleLandedSwitches() || settled;
    }
  }
  return settled;
}

std::atomic<uint32_t> YAudioPluginModular::preparationRequests{0};
