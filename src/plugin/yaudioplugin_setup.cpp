// Set-up for a rate, channel configuration and oversampling factor, the latency and tail
// sums and the latency-compensation delay lines.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "core/yexception.h"
#include "core/yintlimits.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"


// Takes the processing lock before the data lock, the order the base class keeps too. Below a rate
// of 1 it returns at once, with no lock taken and nothing changed.
void YAudioPlugin::Setup() {
  if (SampleRate < 1) return;
  GuardedRun("YAudioPlugin::Setup", [&] {
    YLock processing(processingLock, true, true);
    YLock data(dataLock, true, true);
    SilenceFlags |= kInSetupLocked;
    try {
      Setup_Locked();
      if (hostInterface_ != nullptr) hostInterface_->ReserveBlockMemory();
    } catch (...) {
      // The flag must drop on the throwing path as well, or it would go on marking a set-up that
      // has ended.
      SilenceFlags &= static_cast<uint8_t>(~kInSetupLocked);
      throw;
    }
    SilenceFlags &= static_cast<uint8_t>(~kInSetupLocked);
  });
}

void YAudioPlugin::ResizeLines(YOwnedPointerArray<YDelayBuffer>& lines, int32_t count,
                               int32_t length) {
  // The count can arrive negative: a bus of 2 channels with 4 processed and one bus gives -2,
  // which means no lines.
  if (count < 0) count = 0;
  while (lines.count > count) lines.RemoveAt(lines.count - 1, false, false);
  while (lines.count < count) lines.Add(new YDelayBuffer);
  // Lines kept from an earlier set-up get the new length too, not just the added ones.
  for (YDelayBuffer* line : lines) line->SetDelay(length);
}

void YAudioPlugin::Setup_Locked() {
  GuardedRun("YAudioPlugin::Setup_Locked", [&] {
    // 1-2: the factor and the rates; a fresh transport and no block yet.
    UpdateOversampling();
    const double rate = OversamplingFactor * SampleRate;
    sampleRate = rate;
    // Read by blocks that forward MIDI here, which may run beside this set-up.
    std::atomic_ref<YLockable*>(lock).store(dataLock, std::memory_order_release);
    // These values hold only for the steps below: the base set-up called near the end puts -1 into
    // the tempo, the positions and the cycle.
    transport.tempo = 120.0;
    transport.position = 0;
    transport.barStart = 0;
    transport.samplePosition = 0;
    transport.timeSigNumerator = 4;
    transport.timeSigDenominator = 4;
    transport.cycleStart = -1.0;
    transport.cycleEnd = -1.0;
    transport.flags = static_cast<uint8_t>(transport.flags & ~YTransportInfo::kAllFlags);
    ProcessingRate = rate;
    processingFlags_ |= kNoBlockProcessed;
    modulationGridPhase_ = 0;
    rampGridPhase_ = 0;
    // 20 ms at the processing rate, computed wide so huge factors cannot overflow.
    const double ramp = rate * 0.02;
    // At 48000 Hz and factor 4 the rate is 192000 and the ramp 3840 samples. The limit is tested
    // before the cast because converting a double beyond the int32 range is undefined.
    controllerRampLength_ = ramp >= double{kInt32Max} ? kInt32Max : static_cast<int32_t>(ramp);
    timingCount_ = 0;
    timingValue_ = -1.0;

    // 3: the channel configuration.
    ResolveChannelMode();
    const bool nestedMultichannel =
        (flagsA & kNestedChild) != 0 && EffectiveChannelMode >= kChannelModeSurround;
    // A nested surround child keeps the stride its parent handed down in PropagateSetupToChild.
    // Otherwise the stride is at least 2, so a mono bus still occupies two pointer slots, while 6
    // channels take 6.
    if (!nestedMultichannel) ChannelStride = BusChannelCount >= 3 ? BusChannelCount : 2;
    InternalChannelCount = GetInternalChannelCount();
    if (Parent == nullptr) {
      settings->smallFields[0] = static_cast<uint8_t>(GetChannelModeMidSideMarker(EffectiveChannelMode));
    }

    // 4: the oversampler.
    EnsureOversampler(true);

    // 5: the controllers.
    UpdateMultiParameterActivity(this);
    for (YMultiParameter* multi : MultiParameters) multi->Setup();
    modulatorActivity_ = false;
    SetupModulators();

    // 6: the limiter.
    SetupLimiter();
    // 7: MIDI starts over.
    YMIDIProcessor::Reset();
    midiEventQueue.count = 0;

    // 8: the processing state and the parameters' effect.
    ResetProcessing();
    // After the arpeggiator's reset, whose last note-offs reach the note handling too.
    lastNoteOnChannel_ = -1;
    heldNoteCount_ = 0;
    UpdateParameters();
    flagsB &= static_cast<uint8_t>(~kParametersChanged);

    // 9-11: latency lines and silence detection.
    SetupLatencyBuffers();
    if ((RuntimeFlags & kSleepWhenNested) != 0 || Parent == nullptr) ResetSilenceDetection();
    // Together with kTailWaitBegun this value is a marker: the first silent block in ProcessCore
    // may replace it with 10 ms of samples, 480 at 48000 Hz.
    SilenceCountdown = kAsleepCountdown;
    SilenceFlags |= kTailWaitBegun;
    SetupAnalyzers(false);

    // 13-15.
    SilenceFlags &= static_cast<uint8_t>(~kClearedAtSetup);
    // Needs InternalChannelCount from step 3, since the channel count limits the block size.
    UpdateMaxBlockSize();
    YAudioPluginBase::Setup_Locked();
    // The base set-up has just raised this flag, so the parameters take effect a second time, now
    // with the latency lines and block size in place.
    if ((flagsB & kParametersChanged) != 0) {
      flagsB &= static_cast<uint8_t>(~kParametersChanged);
      UpdateParameters();
    }
  });
  // Whatever the steps above chose, or a throw left half chosen, the next block looks again.
  NoteSteadyChange();
}

// With configure false this only makes sure the object exists, which is enough for latency and
// tail queries. Rates, event timing and channel states change only with configure true, except
// that a factor of 1 or less resets the event timing either way.
void YAudioPlugin::EnsureOversampler(bool configure) {
  if (OversamplingFactor <= 1) {
    eventTimeScale_ = 1;
    eventTimeOffset_ = 0;
    return;
  }
  if (Oversampler == nullptr) Oversampler = std::make_unique<YOversampler>();
  if (!configure) return;
  // Setup already holds this lock on the same thread, so the lock has to be re-entrant.
  YLock data(dataLock, true, true);
  Oversampler->Set(SampleRate, OversamplingFactor, HQOversampling.IsOn());
  eventTimeScale_ = OversamplingFactor;
  // The product is formed in 64 bits so that it cannot overflow before the halving. Factor 4 with
  // an oversampler latency of 31 gives 124 / 2 = 62.
  eventTimeOffset_ = static_cast<int32_t>(
      static_cast<int64_t>(OversamplingFactor) * Oversampler->GetLatency() / 2);
  // One state per processed channel of the larger bus side: 2 input buses, 1 output bus and 2
  // channels need 4.
  const int32_t needed = std::max(InputBusCount, OutputBusCount) * ProcessChannelCount;
  while (OversamplerChannels.count > needed) {
    OversamplerChannels.RemoveAt(OversamplerChannels.count - 1, false, false);
  }
  while (OversamplerChannels.count < needed) OversamplerChannels.Add(new YOversamplerState);
  for (YOversamplerState* state : OversamplerChannels) Oversampler->ResetState(*state);
}

int32_t YAudioPlugin::GetTotalLatency() {
  if (OversamplingFactor > 1) EnsureOversampler(false);
  return GetSetUpTotalLatency();
}

// Unlike GetTotalLatency this creates nothing, and answers -1 while an oversampled plug-in has no
// oversampler. Its own latency counts oversampled samples, so 100 at factor 4 becomes 25, plus 31
// from the oversampler makes 56.
int32_t YAudioPlugin::GetSetUpTotalLatency() {
  const int32_t factor = OversamplingFactor > 0 ? OversamplingFactor : 1;
  const int32_t own = GetLatency();
  if (factor < 2) return own / factor;
  if (Oversampler == nullptr) return -1;
  return own / factor + Oversampler->GetLatency();
}

// Any negative tail is returned as -1 and never divided. When oversampling, even a tail of 0 still
// gains the oversampler's own.
int32_t YAudioPlugin::GetTotalTailLength() {
  const int32_t tail = GetTailLength();
  if (tail < 0) return -1;
  const int32_t factor = OversamplingFactor > 0 ? OversamplingFactor : 1;
  if (factor < 2) return tail;
  EnsureOversampler(false);
  return (tail == 0 ? 0 : tail / factor) + Oversampler->GetTailLength();
}

void YAudioPlugin::SetupLatencyBuffers() {
  // Two units are in use below: OwnLatency counts samples at the processing rate, total counts
  // them at the host's rate. With factor 4 they may be 100 and 56, so the lines must not swap
  // lengths.
  OwnLatency = GetLatency();
  const int32_t total = GetTotalLatency();
  const int32_t inBuses = InputBusCount;
  const int32_t outBuses = OutputBusCount;
  const int32_t minBuses = std::min(inBuses, outBuses);
  const int32_t maxBuses = std::max(inBuses, outBuses);
  if (total > 0) {
    // One line for each bus channel beyond the processed ones: 6 bus channels with 2 processed on
    // one bus pair need 4.
    ResizeLines(BypassDelayLines, (BusChannelCount - ProcessChannelCount) * minBuses, total);
  } else {
    BypassDelayLines.Clear(false, true);
  }
  if (inBuses > 0 && ModeChannelCount <= 1 && OwnLatency > 0) {
    ResizeLines(UnprocessedDelayLines, 1, OwnLatency);
  } else if (EffectiveChannelMode > 10 && OwnLatency > 0 && ProcessChannelCount != EnabledChannelCount) {
    ResizeLines(UnprocessedDelayLines, maxBuses * ProcessChannelCount, OwnLatency);
  } else {
    UnprocessedDelayLines.Clear(false, true);
  }
  if (AuditionDifference && OwnLatency > 0) {
    ResizeLines(AuditionDelayLines, maxBuses * ProcessChannelCount, OwnLatency);
  } else {
    AuditionDelayLines.Clear(false, true);
  }
  if (total >= 1) {
    ResizeLines(DryDelayLines, ProcessChannelCount * minBuses, total);
  } else {
    DryDelayLines.Clear(false, true);
  }
  if (AGC) {
    if (OutputStage == nullptr) OutputStage = std::make_unique<YGainMatcher>();
    // The input is measured through the plug-in's whole latency, so that both sides see the
    // same moment of the signal; a set-up starts the match and its warm-up over.
    OutputStage->delay = total;
    // Takes SampleRate and not ProcessingRate, matching the delay above, which is in host samples.
    OutputStage->Setup(ProcessChannelCount, SampleRate);
  }
  // Set last, so the match is not switched on before its object exists and is set up.
  AGCOn = AGC;
  // A latency re-check runs this without the rest of a set-up.
  NoteSteadyChange();
}

void YAudioPlugin::SetupAndReportLatency() {
  Setup();
  TotalLatency = GetTotalLatency();
  // TotalLatency keeps the real figure even when reporting is disabled; only the host is told 0.
  if (hostInterface_ != nullptr) hostInterface_->ReportLatency(EnableLatencyReporting ? TotalLatency.load() : 0);
  CancelChannelCheck();
  if (hostInterface_ != nullptr) hostInterface_->RequestLatencyReport(YAudioPluginInterface::kReportIfChanged);
  if ((flagsA & kNestedChild) != 0) {
    YPluginEventArgs args;
    GetEvent(kEventLatencyChanged).ExecuteImmediately(&args);
  }
}

// Holds both locks from the set-up through the report, so no block that needs the processing lock
// runs between them. Setup takes the same locks again inside.
void YAudioPlugin::UpdateTimingAndLatency() {
  {
    YLock processing(processingLock, true, true);
    YLock data(dataLock, true, true);
    Setup();
    TotalLatency = GetTotalLatency();
    if (hostInterface_ != nullptr) hostInterface_->ReportLatency(EnableLatencyReporting ? TotalLatency.load() : 0);
    CancelChannelCheck();
  }
  tableFlags |= kFlushScheduledAutomation;
}

void YAudioPlugin::UpdateOversampling() {
  int32_t item = OversamplingNormal.value.Get();
  // Offline rendering can raise the factor but not lower it: items 3 and 1 give 3.
  if ((ModeFlags & kOffline) != 0) item = std::max(item, OversamplingOffline.value.Get());
  OversamplingFactor = kOversamplingFactors[std::clamp(item, 0, kOversamplingItems - 1)];
  NoteSteadyChange();
}

// Changes the parameter only; OversamplingFactor follows when UpdateOversampling next runs. A
// factor above 1024 selects item 0, not the highest item.
void YAudioPlugin::SetOversamplingFactor(int32_t factor) {
  int32_t item = 0;
  if (factor < 2 || factor > 1024) {
    item = 0;
  } else if (factor <= 8) {
    item = factor - 1;
  } else {
    // 9-16 -> 8, 17-32 -> 9, ... 513-1024 -> 14.
    item = 8;
    // Rounds up to the next power of two: 100 passes the limits 16, 32 and 64, stops at 128 and
    // gives item 11.
    for (int32_t limit = 16; factor > limit; limit <<= 1) ++item;
  }
  OversamplingNormal.value.changed = 1;
  // An unchanged item sends no notification, though the value is still marked changed.
  if (item != OversamplingNormal.value.Get()) {
    OversamplingNormal.value.SetStep(item);
    OversamplingNormal.value.Clamp();
    OversamplingNormal.SetValueAndNotify(true, false, true);
  } else {
    OversamplingNormal.value.Clamp();
  }
}

void YAudioPlugin::ResetSilenceDetection() {
  if ((RuntimeFlags & kSleepAllowed) != 0) {
    RuntimeFlags |= kSleepActive;
    return;
  }
  RuntimeFlags &= static_cast<uint8_t>(~kSleepActive);
  Wake();
}

// Below 8 channels the requested size stands, with a minimum of 1. A request of 1024 with 12
// channels becomes 512.
void YAudioPlugin::UpdateMaxBlockSize() {
  int32_t size = std::max(RequestedBlockSize, 1);
  // Many channels share the scratch space of one sub-block.
  if (InternalChannelCount >= 32) {
    size = std::min(size, 128);
  } else if (InternalChannelCount >= 16) {
    size = std::min(size, 256);
  } else if (InternalChannelCount >= 8) {
    size = std::min(size, 512);
  }
  MaxSubBlockSize = size;
}

bool YAudioPlugin::PropagateSetupToChild(YAudioPlugin* child, bool runSetup) {
  if (child == nullptr) return false;
  // The limit can only shrink here: a later call with a larger parent limit does not widen the
  // child again.
  child->MaxChannelCount = std::min(child->MaxChannelCount, MaxChannelCount);
  child->ChannelStride = ChannelStride;
  const int32_t n = std::max(InternalChannelCount, child->MinChannelCount);
  child->BusChannelCount = n;
  child->InternalChannelCount = n;
  child->ProcessChannelCount = n;
  child->ProcessingRate = ProcessingRate;
  // The child sees the parent's oversampled rate as its host rate: 48000 at factor 4 gives 192000.
  // The parent's ProcessingRate must therefore be set first.
  child->SampleRate = ProcessingRate;
  if ((ModeFlags & kOffline) != 0) {
    child->ModeFlags |= kOffline;
  } else {
    child->ModeFlags &= static_cast<uint8_t>(~kOffline);
  }
  child->NoteSteadyChange();
  if (runSetup) {
    child->Setup();
    return true;
  }
  // Without a set-up the result tells whether the child is offline; true after runSetup says only
  // that Setup was called.
  return (child->ModeFlags & kOffline) != 0;
}
