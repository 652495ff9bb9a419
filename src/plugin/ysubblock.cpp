// One sub-block of the plug-in's processing, the editor-side refresh and the locked run of a
// module's block for the modular host.
#include <algorithm>
#include <cstring>

#include "control/ylfo.h"
#include "core/yexception.h"
#include "plugin/yaudioplugin.h"
#include "plugin/ysubblockrun.h"

namespace {

void BeginPhaseBlock(YPluginSettingsRecord* shared) {
  if (shared == nullptr) return;
  for (YSharedPhase& phase : shared->sharedPhases) phase.BeginBlock();
}

}  // namespace

void YAudioPlugin::ProcessAudio(float** inputs, float** outputs, int32_t n) { RunSubBlock(inputs, outputs, n); }

// A throw in one stage skips the stages after it.
void YAudioPlugin::ProcessAudio_Prepare(float** inputs, int32_t n) {
  GuardedRun("YAudioPlugin::ProcessAudio_Prepare", [&] {
    // The root starts the shared phases once per block; its modules use them as they are.
    if (Parent == nullptr || Parent->settings != settings) BeginPhaseBlock(settings);
    if (modulationRunning_) ProcessModulators(inputs, n);
    // A meter's update does nothing in the other kinds, and a block update nothing in a meter:
    // the kind is looked at here, without a call for each of the root's multiparameters.
    if (meterMultiParameters_) {
      for (YMultiParameter* multi : MultiParameters) {
        if (multi->GetKind() == YMultiParameter::kMeterKind) multi->ProcessMeter();
      }
    }
    if (multiParametersActive_) {
      for (YMultiParameter* multi : MultiParameters) {
        if (multi->GetKind() != YMultiParameter::kMeterKind) multi->ProcessBlock(n);
      }
    }
    ProcessArp(n);
  });
}

void YAudioPlugin::ProcessAudio_Finish(int32_t n) {
  static_cast<void>(n);
  GuardedRun("YAudioPlugin::ProcessAudio_Finish", [&] {
    // Unlike in the prepare stage, the option alone decides here: a nested module that has it
    // restarts the phases it shares with its root.
    if ((ParameterFeatures & kSynchronizePhaseOption) != 0) BeginPhaseBlock(settings);
    FeedAnalyzers();
  });
}

// Hands the samples gathered in the settings' taps to the displays registered for each slot, then
// empties those taps.
void YAudioPlugin::FeedAnalyzers() {
  YAnalyzerSet* set = Analyzers;
  // Tested without the lock first, so that a block with no active display does not wait for it;
  // tested again under the lock, since the flag may be cleared in between.
  if (set == nullptr || !set->active.load(std::memory_order_acquire)) return;
  YLock guard(&set->lock, true, true);
  if (!set->active.load(std::memory_order_acquire)) return;
  YAnalyzerTaps* taps = settings != nullptr ? settings->analyzerTaps.get() : nullptr;
  if (taps == nullptr) return;
  for (int32_t slot = 0; slot < YAnalyzerTaps::kSlots; ++slot) {
    YAnalyzerDisplay* analyzer = set->analyzers[slot];
    YWaveformDisplay* waveform = set->waveforms[slot];
    YTunerEngines* tuner = slot < YAnalyzerSet::kTunerSlots ? set->tuners[slot] : nullptr;
    // Skipping here also leaves the tap's counts as they are; a slot is emptied below just when it
    // has a display.
    if (analyzer == nullptr && waveform == nullptr && tuner == nullptr) continue;
    YAnalyzerTap& tap = taps->slots[slot];
    const int32_t count = tap.sampleCount;
    if (count > 0) {
      // The smallest limit wins: 2 internal channels and a tap holding 1 pass on 1. With none, the
      // samples are dropped.
      const int32_t channels =
          std::min({InternalChannelCount, tap.channelCount, YAnalyzerTap::kMaximumChannels});
      if (channels > 0) {
        float* gathered[YAnalyzerTap::kMaximumChannels];
        for (int32_t c = 0; c < channels; ++c) gathered[c] = tap.channels[c];
        if (analyzer != nullptr) analyzer->Process(gathered, gathered, gathered, count, channels);
        if (waveform != nullptr && gathered[0] != nullptr) waveform->Process(gathered[0], count);
        if (tuner != nullptr) tuner->Process(gathered, count, channels);
      }
    }
    tap.sampleCount = 0;
    tap.secondCount = 0;
  }
}

// Takes what a tap holds, once: the counts are cleared, so a second call before the tap is
// refilled returns 0. The channel pointers are the tap's own, not copies, so they must be read
// before it is written again. FeedAnalyzers empties the same taps for slots with a display.
int32_t YAudioPlugin::TakeFeedbackChannel(int32_t index, float**& channels, int32_t& channelCount) {
  channels = nullptr;
  channelCount = 0;
  YAnalyzerTaps* taps = settings != nullptr ? settings->analyzerTaps.get() : nullptr;
  if (taps == nullptr || index < 0 || index >= YAnalyzerTaps::kSlots) return 0;
  YAnalyzerTap& tap = taps->slots[index];
  const int32_t count = std::max(tap.sampleCount, 0);
  tap.sampleCount = 0;
  tap.secondCount = 0;
  if (count == 0 || tap.channelCount <= 0) return 0;
  channels = tap.channels;
  channelCount = std::min(tap.channelCount, YAnalyzerTap::kMaximumChannels);
  return count;
}

void YAudioPlugin::UpdateAnalyzerDisplays() {
  YAnalyzerSet* set = Analyzers;
  if (set == nullptr || !set->active.load(std::memory_order_acquire)) return;
  YLock guard(&set->lock, true, true);
  for (int32_t slot = 0; slot < YAnalyzerTaps::kSlots; ++slot) {
    if (YAnalyzerDisplay* analyzer = set->analyzers[slot]) {
      if (analyzer->IsShowing()) analyzer->RefreshDisplays();
    }
    if (YWaveformDisplay* waveform = set->waveforms[slot]) waveform->Refresh();
  }
}

void YAudioPlugin::ProcessUpdate() {
  if (HasVisibleEditor() && ProcessingRate >= 1) {
    for (YLFO* modulator : Modulators) modulator->ProcessUpdate();
    UpdateModulatorDisplays();
    UpdateAnalyzerDisplays();
  }
  const uint8_t pending = editorRefresh_.load(std::memory_order_acquire);
  if ((pending & kRelayoutEditor) != 0) {
    // Cleared before the work, so a request made while it runs is kept. A pending repaint is
    // dropped along with the relayout.
    editorRefresh_.fetch_and(static_cast<uint8_t>(~(kRelayoutEditor | kRepaintEditor)));
    RelayoutEditor();
  }
  // Loaded afresh rather than taken from pending: this sees the bit cleared above, and also a
  // repaint requested during the relayout.
  if ((editorRefresh_.load(std::memory_order_acquire) & kRepaintEditor) != 0) {
    editorRefresh_.fetch_and(static_cast<uint8_t>(~kRepaintEditor));
    InvalidateEditor();
  }
}

void YAudioPlugin::ProcessUpdateIfEditorOpen() {
  if (HasVisibleEditor()) ProcessUpdate();
}

// Runs one block of target under its locks and returns what its ProcessBlock returns, or 0 for a
// null target, a busy processing lock or a YException. Whether locks are used is decided by this
// plug-in's settings, not the target's.
int32_t YAudioPlugin::ProcessModuleBlock(YAudioPlugin* target, void* argument, void* state,
                                         float** inputs, float** outputs, int32_t n,
                                         bool countDataUse) {
  if (target == nullptr) return 0;
  const bool lockFree = settings != nullptr && settings->lockFree;
  YLockable* processing = target->GetProcessingLock();
  YLockable* data = target->GetDataLock();
  if (!lockFree && processing != nullptr && !processing->TryLock(false)) {
    // The module is being set up: silence for this block rather than a wait.
    const int32_t stride = target->ChannelStride;
    // Capped at the stride so that one bus does not run into the next: with a stride of 2, bus 1
    // starts at outputs[2].
    const int32_t channels = std::min(target->ProcessChannelCount, stride);
    for (int32_t bus = 0; outputs != nullptr && bus < target->OutputBusCount; ++bus) {
      for (int32_t c = 0; c < channels; ++c) {
        float* out = outputs[static_cast<std::ptrdiff_t>(bus) * stride + c];
        if (out != nullptr && n > 0) std::memset(out, 0, static_cast<std::size_t>(n) * sizeof(float));
      }
    }
    return 0;
  }
  // Released in reverse order however the block ends.
  struct Held {
    // Null means not held, so the destructor releases just what was obtained; data stays null
    // until its lock succeeds.
    YLockable* processing;
    YLockable* data;
    std::atomic<int32_t>* uses;
    ~Held() {
      if (data != nullptr) data->Unlock(false);
      if (uses != nullptr) uses->fetch_sub(1, std::memory_order_acq_rel);
      if (processing != nullptr) processing->Unlock(false);
    }
  } held{lockFree ? nullptr : processing, nullptr, nullptr};
  if (countDataUse && data != nullptr) {
    // Counted before the data lock is requested, and in lock-free mode too, so the use shows while
    // this thread waits or runs without locks.
    target->dataUseCount_.fetch_add(1, std::memory_order_acq_rel);
    held.uses = &target->dataUseCount_;
  }
  if (!lockFree && data != nullptr && data->Lock(true, false, false)) held.data = data;
  try {
    return target->ProcessBlock(argument, state, inputs, outputs, n, countDataUse);
  } catch (const YException&) {
    return 0;
  }
}
