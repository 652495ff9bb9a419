#include "plugin/yaudiopluginbase.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

#include "core/yexception.h"
#include "core/ymoduleregistry.h"
#include "core/ytimer.h"
#include "dsp/yblockmath.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"
#include "plugin/yclipmarks.h"
#include "plugin/ycorenested.h"
#include "plugin/yguidescription.h"
#include "plugin/ymoduleloadattach.h"
#include "plugin/yparameterclasses.h"

namespace {

constexpr float kSignalLevel = 1e-8f;

// Whether any of the first sampleCount samples reaches the signal level; stops at the first.
bool HasSignal(const float* channel, int32_t sampleCount) {
  if (channel == nullptr) return false;
  for (int32_t i = 0; i < sampleCount; ++i) {
    if (std::fabs(channel[i]) >= kSignalLevel) return true;
  }
  return false;
}

bool BusesHaveSignal(float** channels, int32_t busCount, int32_t stride, int32_t channelCount,
                     int32_t sampleCount) {
  if (channels == nullptr) return false;
  if (channelCount > stride) channelCount = stride;
  for (int32_t bus = 0; bus < busCount; ++bus) {
    for (int32_t k = 0; k < channelCount; ++k) {
      if (HasSignal(channels[static_cast<std::ptrdiff_t>(bus) * stride + k], sampleCount)) {
        return true;
      }
    }
  }
  return false;
}

// The first sample at which any channel of the buses reaches the signal level, or
// sampleCount when none does.
int32_t FirstSignal(float** channels, int32_t busCount, int32_t stride, int32_t channelCount,
                    int32_t sampleCount) {
  int32_t first = sampleCount;
  if (channels == nullptr) return first;
  if (channelCount > stride) channelCount = stride;
  for (int32_t bus = 0; bus < busCount; ++bus) {
    for (int32_t k = 0; k < channelCount; ++k) {
      const float* c = channels[static_cast<std::ptrdiff_t>(bus) * stride + k];
      if (c == nullptr) continue;
      for (int32_t i = 0; i < first; ++i) {
        if (std::fabs(c[i]) >= kSignalLevel) {
          first = i;
          break;
        }
      }
    }
  }
  return first;
}

// Room for the channel pointers of a block cut in two; a plug-in with more channels sleeps
// and wakes at block edges only.
constexpr int32_t kMaxSplitChannels = 64;

void ClearChannel(float* channel, int32_t sampleCount) {
  if (channel != nullptr && sampleCount > 0) {
    std::memset(channel, 0, static_cast<std::size_t>(sampleCount) * sizeof(float));
  }
}

}  // namespace

// ---- small records ----

YSharedBufferPool::~YSharedBufferPool() {
  for (YArray<float*>& list : lists) {
    for (float* buffer : list) std::free(buffer);
    list.Free();
  }
}

void YPluginMIDIOutput::SendMIDIEvent(int32_t sampleOffset, const uint8_t message[4]) {
  YAudioPluginInterface* host = plugin->GetHostInterface();
  if (host == nullptr) return;
  host->GenerateMIDIEvent(sampleOffset + plugin->GetMIDIOutputOffset() + host->GetPieceOffset(), message);
}

// ---- construction and destruction ----

YPluginCreationContext::YPluginCreationContext(YString product, YString second)
    : productName(std::move(product)), secondName(std::move(second)) {
  module = YModuleRegistry::FindModule(productName);
}

YAudioPluginBase::YAudioPluginBase(const YPluginCreationContext& context)
    : ownDataLock(new YCriticalSection),
      dataLock(ownDataLock.get()),
      ownProcessingLock(new YCriticalSection),
      processingLock(ownProcessingLock.get()),
      guiStateSettings_(&ownSettings),
      settings(&ownSettings),
      module(context.module),
      productName(context.productName),
      secondName(context.secondName) {
  flagsB = static_cast<uint8_t>((flagsB & ~0x07) | 0x02);
  for (YString& text : nameTexts) text = context.productName;
  secondaryName_ = context.secondName;
  tableFlags = static_cast<uint8_t>((tableFlags & ~(kFlushScheduledAutomation | kRebuildDeferred)) |
                                    kTableEnabled | 0x02);
  lastProcessingTime_ = GetTickMillisecondTime();
  midiEventQueue.SetCapacity(kInitialMIDIQueueCapacity);
  undoSuspension.store(1, std::memory_order_release);
  ownSettings.midiOutputSink = &pluginMIDIOutput_;
  midiOutput = &pluginMIDIOutput_;
  events[kEventSetupGUI].AddHandler(this, &YAudioPluginBase::OnSetupGUIEvent);
  events[kEvent5].AddHandler(this, &YAudioPluginBase::OnEvent5);
  events[kEventTiming].AddHandler(this, &YAudioPluginBase::OnTimingEvent);
  events[kEventProgramChange].AddHandler(this, &YAudioPluginBase::OnProgramChangeEvent);
  events[kEventParametersCleared].AddHandler(this, &YAudioPluginBase::OnParametersCleared);
  events[kEventParametersRebuilt].AddHandler(this, &YAudioPluginBase::OnParametersRebuilt);
}

YAudioPluginBase::~YAudioPluginBase() {
  midiEventQueue.Free();
  // Queued deliveries of this plug-in's events must not reach it after it is gone.
  for (YPluginEvent& event : events) event.CancelPending();
  setupCompletedEvent_.CancelPending();
  for (YPluginAttachment& slot : attachments_) {
    if (slot.kind == YPluginAttachment::kOwned) delete slot.object;
    slot.object = nullptr;
    slot.key = -1;
  }
  ownParameters.Free();
  DisconnectAll();
}

// ---- virtual operations ----

void YAudioPluginBase::Initialize() {
  // Every plug-in object is a YAudioPlugin; the table build is that class's.
  if (!ymoduleload::TableLeftToLoad::IsLeft(this)) static_cast<YAudioPlugin*>(this)->BuildParameterTable(true);
  // The names the host sees now; later builds compare against them.
  parameterNamesSignature_ = ComputeParameterNamesSignature();
}

void YAudioPluginBase::CancelPendingEvents() {
  for (YPluginEvent& event : events) event.CancelPending();
  setupCompletedEvent_.CancelPending();
}

void YAudioPluginBase::Deinitialize() {
  CancelPendingEvents();
  ownParameters.Free();
  ClearParameters();
}

void YAudioPluginBase::ClearScheduledEvents(int32_t visibleRows) {
  // The settings lock makes this the only reader of the kept host changes; the data lock
  // keeps out the audio thread's changes given to processing ahead (ApplyAhead).
  YLock rows(&settingsLock_, true, true);
  YLock data(dataLock, true, true);
  schedule_.Clear();
  // A kept host change names its row by the host's parameter ID, which is the row number
  // in whatever table the host sees when it is applied: it outlives the rebuild (a state load
  // brings one while it keeps the host's changes to its end). A nested module's queues,
  // which no host reaches, keep no row slots. Behind a host, a change of a row past the
  // visible ones is dropped where it is applied (ApplyHostChange), so only the visible rows
  // have a slot for their latest value there (7 of an instance's 5750): one of another row
  // that meets a full ring goes too, as it would have later.
  const bool reached = (flagsA & kNestedChild) == 0;
  if (reached) {
    pendingHostChanges.KeepForRebuiltTable();
    pendingHostChanges.SetRowCount(hostInterface_ != nullptr ? visibleRows : table.GetCount());
  } else {
    pendingHostChanges.Clear();
  }
  ReserveHostQueues();
  // A process call may be taking the reports now; it holds them for a few steps only.
  while (!audioReports.TryBeginReading()) std::this_thread::yield();
  audioReports.Clear();
  if (reached) audioReports.SetRowCount(table.GetCount());
  audioReports.EndReading();
  ReserveSchedule();
}

void YAudioPluginBase::ReserveSchedule() {
  const bool nested = (flagsA & kNestedChild) != 0;
  const int32_t initial = !nested ? YParameterSchedule::kInitialNodes
                          : scheduleWanted_ ? YParameterSchedule::kNestedInitialNodes
                                           : 0;
  schedule_.ReserveForRows(table.GetCount(), initial);
}

void YAudioPluginBase::TopUpSchedule() {
  if (YAudioThreadScope::IsAudioThread()) return;
  const int32_t wanted = schedule_.TakeTopUpRequest();
  if (wanted <= 0) return;
  YScheduleList nodes = YParameterSchedule::MakeNodes(wanted);
  YLock data(dataLock, true, true);
  schedule_.Adopt(nodes);
}

YString YAudioPluginBase::GetInputBusName(int32_t index) const {
  if (InputBusCount == 2) return index == 1 ? YString("Sidechain") : YString("In");
  if (InputBusCount == 1) return YString("In");
  YString busName("In ");
  busName.Append(YString::FromInteger(int64_t{index} + 1));
  return busName;
}

YString YAudioPluginBase::GetOutputBusName(int32_t index) const {
  if (OutputBusCount < 2) return YString("Out");
  YString busName("Out ");
  busName.Append(YString::FromInteger(int64_t{index} + 1));
  return busName;
}

void YAudioPluginBase::ReserveHostQueues() {
  // A host reaches only the root: the host's changes, the reports to it and the audio
  // thread's posts all go through the root's queues, so a nested module's keep no rings.
  if ((flagsA & kNestedChild) != 0) return;
  pendingHostChanges.Reserve();
  audioReports.Reserve();
  audioPosts.Reserve();
}

void YAudioPluginBase::Setup_Locked() {
  ReserveHostQueues();
  if (!scheduleWanted_) {
    scheduleWanted_ = true;
    YLock data(dataLock, true, true);
    ReserveSchedule();
  }
  transport.tempo = -1.0;
  transport.position = -1.0;
  transport.barStart = -1.0;
  transport.samplePosition = -1;
  transport.timeSigNumerator = 4;
  transport.timeSigDenominator = 4;
  transport.cycleStart = -1.0;
  transport.cycleEnd = -1.0;
  transport.flags = static_cast<uint8_t>(transport.flags & ~YTransportInfo::kAllFlags);
  const bool hasRate = std::fabs(ProcessingRate) >= 1e-10;
  meterDecay_ = hasRate ? std::exp(-1.0 / ProcessingRate) : 0;
  // A rate of 0 gives no meter fall rather than an infinite one.
  meterFall_ = hasRate ? 40.0 / ProcessingRate : 0;
  flagsB |= kParametersChanged;
  // The audio thread never grows the MIDI queue. A nested module's takes messages only
  // from its processor slot's note-off trigger, whose load makes the room.
  if ((flagsA & kNestedChild) == 0 && midiEventQueue.GetCapacity() < kMIDIQueueCapacity) {
    midiEventQueue.SetCapacity(kMIDIQueueCapacity);
  }
  // The event drive may be draining this event's earlier post on its own thread.
  YPluginEventArgs args;
  args.sender = this;
  events[kEventSetupGUI].PostIfNonePending(&GlobalEventQueue, &args);
  YPluginEventArgs completed;
  setupCompletedEvent_.Post(&GlobalEventQueue, &completed);
}

// ---- own parameters in settings ----

namespace {

// The on/off parameter that opens the next group of the own-parameter list.
bool StartsParameterGroup(YParameter* parameter) {
  if (parameter->GetType() != YValueEvent::kTypeOnOff) return false;
  const bool head = (parameter->optionsE & YParameter::kGroupHead) != 0;
  return head && !static_cast<YOnOffParameter*>(parameter)->IsGroupEnd();
}

bool IsForcedInGroups(const YParameter* parameter) {
  return (parameter->optionsC & YValueEvent::kForcedInGroups) != 0;
}

}  // namespace

void YAudioPluginBase::Store(YArchive& archive) {
  archive.TransferIndexFlag();
  // By index: a parameter's store may name further parameters of this plug-in.
  for (int32_t i = 0; i < ownParameters.count; ++i) {
    YParameter* parameter = ownParameters[i];
    if (parameter != nullptr && (parameter->optionsB & YValueEvent::kStorable) != 0) {
      parameter->Store(archive, false);
    }
  }
}

bool YAudioPluginBase::StoreParameterGroup(YParameter* parameter, YArchive& archive) {
  archive.TransferIndexFlag();
  int32_t first = -1;
  for (int32_t i = 0; i < ownParameters.count && first < 0; ++i) {
    if (parameter != nullptr && ownParameters[i] == parameter) first = i;
  }
  if (first < 0) return false;
  const bool forceMode = IsForcedInGroups(parameter);
  parameter->Store(archive, forceMode);
  for (int32_t i = first + 1; i < ownParameters.count; ++i) {
    YParameter* member = ownParameters[i];
    if (member == nullptr) continue;
    if (StartsParameterGroup(member)) break;
    member->Store(archive, forceMode && IsForcedInGroups(member));
  }
  return true;
}

void YAudioPluginBase::SetParametersNotifyPlugin(bool on) {
  for (YParameter* parameter : ownParameters) {
    if (parameter == nullptr) continue;
    if (on) {
      parameter->optionsA |= YValueEvent::kMarksOwner;
    } else {
      parameter->optionsA &= static_cast<uint8_t>(~YValueEvent::kMarksOwner);
    }
  }
}

void YAudioPluginBase::SetupGUI() {
  for (YParameter* parameter : ownParameters) parameter->UpdateControlLater();
  SetupGUIExtra();
  UpdateHostParameterNames(false);
}

void YAudioPluginBase::ProcessProgramChange(int32_t offset, double time, int32_t channel,
                                            int8_t program) {
  YMIDIProcessor::ProcessProgramChange(offset, time, channel, program);
  if (!programChangeEnabled_) return;
  YPluginEventArgs args;
  args.sender = this;
  args.value = static_cast<int32_t>(static_cast<uint8_t>(program)) | (channel << 8);
  events[kEventProgramChange].Post(&GlobalEventQueue, &args);
}

// ---- other operations ----

void YAudioPluginBase::EnsureSharedBufferPool() {
  if (settings->sharedBufferPool == nullptr) {
    settings->sharedBufferPool = std::make_unique<YSharedBufferPool>();
  }
}

void YAudioPluginBase::OnParametersCleared(YPluginEventArgs* args) {
  static_cast<void>(args);
  // The one order of the three locks: settings (which clearing the table takes), processing,
  // data.
  YLock settingsHold(&settingsLock_, true, true);
  YLock processing(processingLock, true, true);
  YLock data(dataLock, true, true);
  ClearParameters();
  ResetArp();
}

void YAudioPluginBase::OnParametersRebuilt(YPluginEventArgs* args) {
  static_cast<void>(args);
  if ((tableFlags & kRebuildDeferred) != 0) return;
  YLock settingsHold(&settingsLock_, true, true);
  YLock processing(processingLock, true, true);
  YLock data(dataLock, true, true);
  RebuildParameterTable();
}

void YAudioPluginBase::RelayChildEvent(YPluginEventArgs* args) {
  if ((tableFlags & kRebuildDeferred) != 0) return;
  YPluginEventArgs copy = args != nullptr ? *args : YPluginEventArgs{};
  events[kEventParametersRebuilt].ExecuteImmediately(&copy);
}

void YAudioPluginBase::RelayEvent(int32_t index, YPluginEventArgs* args) {
  YPluginEventArgs copy = args != nullptr ? *args : YPluginEventArgs{};
  events[index].ExecuteImmediately(&copy);
}

void YAudioPluginBase::OnSetupGUIEvent(YPluginEventArgs* args) {
  static_cast<void>(args);
  SetupGUI();
}

void YAudioPluginBase::OnEvent5(YPluginEventArgs* args) {
  static_cast<void>(args);
  SetupGUIExtra();
}

void YAudioPluginBase::OnTimingEvent(YPluginEventArgs* args) {
  static_cast<void>(args);
  UpdateTimingAndLatency();
}

void YAudioPluginBase::OnProgramChangeEvent(YPluginEventArgs* args) {
  if (args == nullptr) return;
  OnProgramChange(args->value & 0xFF, args->value >> 8);
}

// ---- the suppression of automation ----

namespace {

// The plug-ins whose suppression the calling thread holds, innermost last; deeper nesting
// than this is counted only.
constexpr int32_t kSuppressionDepth = 8;
thread_local const YAudioPluginBase* tSuppressing[kSuppressionDepth];
thread_local int32_t tSuppressionDepth = 0;

}  // namespace

void YAudioPluginBase::SuppressAutomation() {
  automationSuppression_.fetch_add(1, std::memory_order_acq_rel);
  if (tSuppressionDepth < kSuppressionDepth) tSuppressing[tSuppressionDepth] = this;
  ++tSuppressionDepth;
}

void YAudioPluginBase::ReleaseAutomation() {
  if (automationSuppression_.fetch_sub(1, std::memory_order_acq_rel) <= 0) {
    automationSuppression_.store(0, std::memory_order_release);
  }
  if (tSuppressionDepth <= 0) return;
  --tSuppressionDepth;
  if (tSuppressionDepth >= kSuppressionDepth) return;
  // Releases pair with suppressions in reverse order; an unpaired one removes this plug-in's
  // innermost entry.
  for (int32_t i = tSuppressionDepth; i >= 0; --i) {
    if (tSuppressing[i] != this) continue;
    for (int32_t k = i; k < tSuppressionDepth; ++k) tSuppressing[k] = tSuppressing[k + 1];
    return;
  }
}

bool YAudioPluginBase::IsSuppressedOnThisThread() const {
  const int32_t n = tSuppressionDepth < kSuppressionDepth ? tSuppressionDepth : kSuppressionDepth;
  for (int32_t i = 0; i < n; ++i) {
    if (tSuppressing[i] == this) return true;
  }
  return false;
}

// ---- the core of one host block ----

bool IsPluginSleepEnabled() { return ycore::sleepEnabled.load(std::memory_order_relaxed); }
void SetPluginSleepEnabled(bool enabled) {
  ycore::sleepEnabled.store(enabled, std::memory_order_relaxed);
}

bool YAudioPlugin::MaySleep() const { return ycore::SleepAllowed(*this); }

// A set-up or a load holds a lock: the block passes through dry on every channel of the bus
// (zero for a plug-in without inputs), so no output keeps what the host left in it.
[[gnu::noinline]] void YAudioPluginBase::PassBlockDry(YAudioPlugin* plugin, float** inputs, float** outputs, int32_t n,
                                                      int32_t inputBuses, int32_t outputBuses, int32_t busChannels) {
  const int32_t stride = plugin->ChannelStride;
  if (outputs == nullptr || outputs[0] == nullptr) return;
  for (int32_t bus = 0; bus < outputBuses; ++bus) {
    for (int32_t k = 0; k < busChannels && k < stride; ++k) {
      float* out = outputs[static_cast<std::ptrdiff_t>(bus) * stride + k];
      if (out == nullptr) continue;
      const float* in = bus < inputBuses
                            ? inputs[static_cast<std::ptrdiff_t>(bus) * stride + k]
                            : nullptr;
      if (in == nullptr) {
        ClearChannel(out, n);
      } else if (in != out && n > 0) {
        std::memmove(out, in, static_cast<std::size_t>(n) * sizeof(float));
      }
    }
  }
}

void YAudioPluginBase::ProcessCore(YAudioPlugin* plugin, float** inputs, float** outputs,
                                   int32_t n, const YTransportInfo& info) {
  if (plugin == nullptr || n < 0) return;
  plugin->clippedPeakChannels = 0;
  // A nested module runs inside its root's block, and a root inside its adapter's call, whose
  // entry marked the thread already: one look at the mark instead of a mark and an unmark per
  // module and block.
  std::optional<YAudioThreadScope> audioThread;
  if (!YAudioThreadScope::IsAudioThread()) audioThread.emplace();
  const int32_t stride = plugin->ChannelStride;
  const int32_t inputBuses = inputs != nullptr ? plugin->InputBusCount : 0;
  const int32_t outputBuses = outputs != nullptr ? plugin->OutputBusCount : 0;
  // Channels the plug-in passes through unprocessed count for silence too, so a plug-in
  // never falls asleep, and never mutes, while they still carry sound.
  const int32_t busChannels =
      plugin->BusChannelCount > plugin->ProcessChannelCount ? plugin->BusChannelCount
                                                            : plugin->ProcessChannelCount;
  // Frames, drift and modulation stop while the plug-in sleeps, so sleep begins and ends at
  // a sample, not at the host's block edge: a sleeping plug-in wakes at the first sample with
  // sound, and one waiting out its silence (after a set-up, 10 ms of it) falls asleep at the
  // sample its countdown ends. Either way the block is cut there and each side takes its own road, which makes the output the
  // same at every host block size. Blocks with MIDI or scheduled automation keep their edges,
  // since those events are timed from the block's start.
  const bool maySleepAtEntry = ycore::SleepAllowed(*plugin);
  if (n > 0 && maySleepAtEntry && plugin->midiEventQueue.count == 0 &&
      plugin->schedule_.GetNextTime() == YParameterSchedule::kEndOfBlock &&
      !plugin->schedule_.HasEndOfBlockMark() &&
      (inputBuses + outputBuses) * stride <= kMaxSplitChannels) {
    // Out of line with its two stack arrays, which nearly no block needs: every nested module's
    // block then runs in a smaller frame.
    const auto splitAtSleepEdge = [&]() __attribute__((noinline)) {
      int32_t cut = 0;
      const bool waking = plugin->asleep.load(std::memory_order_acquire);
      if (waking) {
        cut = FirstSignal(inputs, inputBuses, stride, busChannels, n);
      } else if ((plugin->SilenceFlags & YAudioPlugin::kTailWaitBegun) != 0 && inputBuses > 0 &&
                 !BusesHaveSignal(inputs, inputBuses, stride, busChannels, n)) {
        // After a set-up the first 10 ms of silence are processed, so that the glides of the
        // values set before the first block run on them, whatever the host's blocks.
        if (plugin->SilenceCountdown == YAudioPlugin::kAsleepCountdown) {
          plugin->SilenceCountdown = static_cast<int32_t>(std::lround(plugin->SampleRate / 100));
        }
        cut = plugin->SilenceCountdown;
      }
      if (cut > 0 && cut < n) {
        std::array<float*, kMaxSplitChannels> in{};
        std::array<float*, kMaxSplitChannels> out{};
        const int32_t inCount = inputBuses * stride;
        const int32_t outCount = outputBuses * stride;
        ProcessCore(plugin, inputs, outputs, cut, info);
        for (int32_t k = 0; k < inCount; ++k) in[k] = inputs[k] != nullptr ? inputs[k] + cut : nullptr;
        for (int32_t k = 0; k < outCount; ++k) out[k] = outputs[k] != nullptr ? outputs[k] + cut : nullptr;
        // The sound after a wake is processed at its own position; the silent rest of a block
        // after a set-up only advances the controllers and keeps the host's block record.
        YTransportInfo rest = info;
        if (waking) {
          if (rest.samplePosition >= 0) rest.samplePosition += cut;
          if (rest.position >= 0 && rest.tempo > 0 && plugin->SampleRate > 0) {
            rest.position += cut * rest.tempo / (60.0 * plugin->SampleRate);
          }
          rest.flags &= static_cast<uint8_t>(
              ~(YTransportInfo::kPositionJumped | YTransportInfo::kTransportChanged));
        }
        ProcessCore(plugin, inputs != nullptr ? in.data() : nullptr,
                    outputs != nullptr ? out.data() : nullptr, n - cut, rest);
        // Each side of the cut measured only its own samples.
        plugin->clippedPeakChannels = 0;
        return true;
      }
      return false;
    };
    if (splitAtSleepEdge()) return;
  }
  // Host changes that found the locks busy land before the block; only they can change
  // whether the plug-in may sleep.
  const bool hostChanges = plugin->HasKeptHostChanges();
  if (hostChanges) plugin->ApplyPendingHostChanges();
  GuardedRun("YAudioPluginBase::ProcessCore", [&] {
    const bool maySleep = hostChanges ? ycore::SleepAllowed(*plugin) : maySleepAtEntry;
    if (maySleep && plugin->asleep.load(std::memory_order_acquire) &&
        plugin->midiEventQueue.count == 0 &&
        !BusesHaveSignal(inputs, inputBuses, stride, busChannels, n)) {
      const int32_t clearCount = stride > plugin->ProcessChannelCount ? stride
                                                                       : plugin->ProcessChannelCount;
      for (int32_t bus = 0; bus < outputBuses; ++bus) {
        for (int32_t k = 0; k < clearCount && k < stride; ++k) {
          ClearChannel(outputs[static_cast<std::ptrdiff_t>(bus) * stride + k], n);
        }
      }
      YLockable* lock = plugin->processingLock;
      bool switching = false;
      if (lock == nullptr || lock->TryLock(false)) {
        // A switch that lands only in a processed block (a host's "Mode" change, which a
        // headless host sends while its transport stands) wakes the plug-in: asleep it would
        // hold the switch and its latency back until sound came, after the host had read the
        // latency for its compensation, and the first sound would play through the old chain.
        switching = plugin->HasSwitchToLand();
        if (!switching) GuardedRun("YAudioPluginBase::ProcessCore", [&] {
          plugin->UpdateTransport(info);
          const int32_t scaled = plugin->OversamplingFactor * n;
          plugin->CheckModulatorsActive(scaled);
          YOwnedPointerArray<YMultiParameter>& list = plugin->MultiParameters;
          if (plugin->meterMultiParameters_) {
            for (int32_t i = 0; i < list.count; ++i) list[i]->ProcessMeter();
          }
          if (plugin->multiParametersActive_) {
            for (int32_t i = 0; i < list.count; ++i) list[i]->ProcessBlock(scaled);
          }
          // The arpeggiator plays on while the audio sleeps; its notes reach the MIDI side
          // under the data lock, which is only tried here.
          YTryLock data(plugin->GetDataLock());
          if (data.IsHeld()) plugin->ProcessArp(scaled);
        });
        if (lock != nullptr) lock->Release(false);
      }
      if (!switching) return;
    }
    if (plugin->asleep.load(std::memory_order_acquire)) plugin->Wake();
    YLockable* lock = plugin->processingLock;
    if (lock == nullptr || lock->TryLock(false)) {
      bool processed = false;
      GuardedRun("YAudioPluginBase::ProcessCore", [&] {
        RunLockedBlock(plugin, inputs, outputs, n, info, outputBuses, maySleep, processed);
      });
      if (lock != nullptr) lock->Release(false);
      if (processed) return;
    }
    PassBlockDry(plugin, inputs, outputs, n, inputBuses, outputBuses, busChannels);
  });
  RunDeferredChannelCheck(plugin, n);
}

