#pragma once
// The steps of one host block that the core (yaudiopluginbase.cpp) and a modular host's slots
// share: the locked run of the block driver with the outputs' clip, the deferred latency check
// and the nested module's entry. Inline here so that a modular host takes a module's entry into
// its own slot loop: the call and its frame were a tenth of every nested module's share.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/yexception.h"
#include "core/ylock.h"
#include "dsp/yblockmath.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yclipmarks.h"

namespace ycore {

// IsPluginSleepEnabled's switch.
inline std::atomic<bool> sleepEnabled{true};

// YAudioPlugin::MaySleep, beside the core that asks it once or twice for every module and
// block, so that the core takes it in. The nested module's own flag first: nearly every module
// of a chain may not sleep, and its flags and its parent answer without the process-wide
// switch's atomic load.
[[gnu::always_inline]] inline bool SleepAllowed(const YAudioPlugin& p) {
  const uint8_t flags = p.RuntimeFlags;
  return ((flags & YAudioPlugin::kSleepWhenNested) != 0 || p.Parent == nullptr) &&
         (flags & YAudioPlugin::kSleepActive) != 0 && p.SleepOnSilence &&
         sleepEnabled.load(std::memory_order_relaxed);
}

// Every module of a chain clips its outputs each block, so this runs in vector lanes.
inline void ClipChannel(float* channel, int32_t sampleCount) {
  if (channel != nullptr) ClipSamples(channel, sampleCount, YAudioPlugin::kOutputClip);
}

// The clip of the first bus's channels measures their peak in the same pass, for the meters
// of a modular host's slot.
inline void ClipChannelAndMeasure(float* channel, int32_t sampleCount, float& peak) {
  if (channel != nullptr) peak = ClipSamplesPeak(channel, sampleCount, YAudioPlugin::kOutputClip, peak);
}

}  // namespace ycore

// Under the processing lock: the block driver, when the data lock can be had, and the clip of
// the outputs. processed is set once the data lock is held, before anything that may throw.
[[gnu::always_inline]] inline void YAudioPluginBase::RunLockedBlock(YAudioPlugin* plugin, float** inputs,
                                                                   float** outputs, int32_t n,
                                                                   const YTransportInfo& info, int32_t outputBuses,
                                                                   bool maySleep, bool& processed) {
  const int32_t stride = plugin->ChannelStride;
  // The data lock is only tried as well: a host thread that holds it (a parameter
  // edit, a table rebuild) would otherwise hold up the block.
  YTryLock data(plugin->dataLock);
  if (!data.IsHeld()) return;
  processed = true;
  plugin->ProcessAudio_Locked(inputs, outputs, n, info);
  const int32_t clipped = std::min(plugin->ProcessChannelCount, stride);
  // A modular host whose last module wrote its outputs straight, nothing after it, marks
  // the block with that module's clip and peak (clippedPeakChannels = -channels, the peak
  // in clippedOutputPeak): clipped once, the channels pass a second clip unchanged. That
  // mark stands for the first bus; a module that clipped every bus itself (the split tools,
  // whose buses carry each channel twice) marks them all (yclipmarks), the peak still the
  // first bus's.
  const bool measure = plugin->measureClipPeak;
  int32_t knownBuses = 0;
  if (outputBuses > 0 && clipped > 0) {
    const int32_t mark = plugin->clippedPeakChannels;
    knownBuses = mark == -clipped ? 1 : mark == yclipmarks::kEveryBusClipped ? outputBuses : 0;
  }
  // A last module that measured nothing is clipped again here, to no change, for the peak.
  if (knownBuses > 0 && measure && std::isnan(plugin->clippedOutputPeak)) knownBuses = 0;
  const bool known = knownBuses > 0;
  float peak = known ? plugin->clippedOutputPeak : measure ? 0.0f : std::numeric_limits<float>::quiet_NaN();
  // Two channels a call where both are there, in the channels' order: a clip alone
  // passes a NaN peak, which comes back NaN. Nearly every module has one stereo output
  // bus, whose pair is the one call without the walk.
  const bool pair = !known && outputBuses == 1 && clipped == 2 && outputs[0] != nullptr &&
                    outputs[1] != nullptr;
  if (pair) {
    const float pairPeak = ClipPairPeak(outputs[0], outputs[1], n, YAudioPlugin::kOutputClip, peak);
    if (measure) peak = pairPeak;
  }
  for (int32_t bus = pair ? outputBuses : knownBuses; bus < outputBuses; ++bus) {
    float* const* channels = outputs + static_cast<std::ptrdiff_t>(bus) * stride;
    const bool measured = bus == 0 && measure;
    int32_t k = 0;
    for (; k + 1 < clipped && channels[k] != nullptr && channels[k + 1] != nullptr; k += 2) {
      if (measured) {
        peak = ClipPairPeak(channels[k], channels[k + 1], n, YAudioPlugin::kOutputClip, peak);
      } else {
        ClipPairPeak(channels[k], channels[k + 1], n, YAudioPlugin::kOutputClip,
                     std::numeric_limits<float>::quiet_NaN());
      }
    }
    for (; k < clipped; ++k) {
      if (measured) {
        ycore::ClipChannelAndMeasure(channels[k], n, peak);
      } else {
        ycore::ClipChannel(channels[k], n);
      }
    }
  }
  plugin->clippedOutputPeak = peak;
  plugin->clippedPeakChannels = outputBuses > 0 && clipped > 0 ? clipped : 0;
  if (maySleep) plugin->DetectSilence(inputs, outputs, n);
}


// The deferred latency check.
[[gnu::always_inline]] inline void YAudioPluginBase::RunDeferredChannelCheck(YAudioPlugin* plugin, int32_t n) {
  if (plugin->ChannelCheckCountdown.load(std::memory_order_acquire) >= 0) {
    // Counted down atomically: the set-up and the event drive set and read it on their
    // threads.
    if (plugin->ChannelCheckCountdown.fetch_sub(n, std::memory_order_acq_rel) - n < 0) {
      // A set-up waits for locks and allocates, so it never runs here: a check that would
      // change something goes to the root's host interface, whose timer runs it on the
      // user-interface thread. Most find the latency as it was; that is seen here, under the
      // block's hold of the root's processing lock, since the timer's re-check would hold that
      // lock, and a real-time block meeting it passes through dry.
      YAudioPlugin* root = plugin->GetRoot();
      YAudioPluginInterface* host = root->GetHostInterface();
      plugin->CancelChannelCheck();
      if (host != nullptr) {
        YLockable* rootLock = root->GetProcessingLock();
        bool settled = false;
        if (rootLock == nullptr || rootLock->TryLock(false)) {
          settled = host->IsLatencySettled();
          if (rootLock != nullptr) rootLock->Release(false);
        }
        if (!settled) host->RequestLatencyRecheck();
      }
    }
  }
}


[[gnu::always_inline]] inline void YAudioPluginBase::ProcessNested(YAudioPlugin* plugin, float** inputs, float** outputs, int32_t n,
                                     const YTransportInfo& info) {
  // The core's own road for all that a module in a chain nearly never meets: an empty block,
  // sleep (a nested module sleeps only when its state asks for it), a wake, and host changes
  // kept for it. The caller's mark of the audio thread stands for this block too.
  if (plugin == nullptr || n <= 0 || ycore::SleepAllowed(*plugin) || plugin->asleep.load(std::memory_order_acquire) ||
      plugin->HasKeptHostChanges()) {
    ProcessCore(plugin, inputs, outputs, n, info);
    return;
  }
  plugin->clippedPeakChannels = 0;
  const int32_t outputBuses = outputs != nullptr ? plugin->OutputBusCount : 0;
  YLockable* lock = plugin->processingLock;
  bool processed = false;
  if (lock == nullptr || lock->TryLock(false)) {
    // GuardedRun's catches, written out: its lambda would be a call of its own here.
    try {
      try {
        RunLockedBlock(plugin, inputs, outputs, n, info, outputBuses, false, processed);
      } catch (const YException&) {
      }
    } catch (...) {
      yguard::ReportForeign("YAudioPluginBase::ProcessCore");
    }
    if (lock != nullptr) lock->Release(false);
  }
  if (!processed) {
    const int32_t inputBuses = inputs != nullptr ? plugin->InputBusCount : 0;
    const int32_t busChannels = std::max(plugin->BusChannelCount, plugin->ProcessChannelCount);
    PassBlockDry(plugin, inputs, outputs, n, inputBuses, outputBuses, busChannels);
  }
  RunDeferredChannelCheck(plugin, n);
}
