#include "plugin/yaudioplugininterface.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "core/yevent.h"
#include "core/yexception.h"
#include "core/ymodule.h"
#include "core/ymoduleregistry.h"
#include "core/yrealtime.h"
#include "dsp/yblockmath.h"
#include "dsp/yscratchbuffer.h"
#include "ipp/denormal.h"
#include "plugin/yaudioplugin.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yundo.h"

namespace {

std::atomic<bool> g_bitwigHost{false};
std::atomic<YOfflineBlockHook> g_offlineBlockHook{nullptr};
std::atomic<YHostChangeHook> g_hostChangeHook{nullptr};

constexpr int32_t kTouchPeriodMs = 100;
constexpr uint64_t kTouchReleaseMs = 1000;
constexpr float kGarbageLevel = 100000.0f;
// Scratch blocks of each size kept free for the audio threads: a block takes a few at once,
// and several instances may run on parallel threads.
constexpr int32_t kReservedScratchBlocks = 8;

// A NaN or an infinity counts as silence. Each module clips what it outputs, so an infinity
// left in would go on as a sample at the clip level, 100 dB over full scale, into the
// reverbs and the smearing, which ring with it for seconds. Every input channel of every
// block passes here, so the look goes through the kernel table at the processor's width.
void ZeroNonFinite(float* channel, int32_t sampleCount) {
  if (channel != nullptr) ZeroNonFiniteSamples(channel, sampleCount);
}

}  // namespace

bool IsBitwigHost() { return g_bitwigHost.load(std::memory_order_acquire); }

YOfflineBlockHook SetOfflineBlockHook(YOfflineBlockHook hook) {
  return g_offlineBlockHook.exchange(hook, std::memory_order_acq_rel);
}

YHostChangeHook SetHostChangeHook(YHostChangeHook hook) {
  return g_hostChangeHook.exchange(hook, std::memory_order_acq_rel);
}

// ---- spare channel buffers ----

YSpareChannelBuffer::~YSpareChannelBuffer() { Free(); }

void YSpareChannelBuffer::Free() {
  std::free(data);
  data = nullptr;
  capacity = 0;
  length = 0;
}

bool YSpareChannelBuffer::Grow(int32_t n, bool zeroFill) {
  if (n <= capacity) {
    length = n > length ? n : length;
    return true;
  }
  int64_t fitted = n;
  if (n >= 3) {
    fitted = 1;
    while (fitted < n) fitted <<= 1;
  }
  const std::size_t bytes = static_cast<std::size_t>(fitted) * sizeof(float);
  void* block = std::aligned_alloc(32, (bytes + 31) & ~std::size_t{31});
  if (block == nullptr) return false;
  float* grown = static_cast<float*>(block);
  if (data != nullptr) std::memcpy(grown, data, static_cast<std::size_t>(capacity) * sizeof(float));
  if (zeroFill) {
    std::memset(grown + capacity, 0, static_cast<std::size_t>(fitted - capacity) * sizeof(float));
  }
  std::free(data);
  data = grown;
  capacity = static_cast<int32_t>(fitted);
  length = n;
  return true;
}

// ---- construction and destruction ----

YAudioPluginInterface::YAudioPluginInterface() : touchTimer(&TimerTick, this) {
  touchTimer.Start(kTouchPeriodMs);
  SetMaxBlockSize(kDefaultMaxBlockSize);
}

void YAudioPluginInterface::SetMaxBlockSize(int32_t samples) {
  if (samples < 1) return;
  // Only ever larger: a host that announces a smaller maximum may still send a longer block.
  if (samples > maxBlockSize.load(std::memory_order_acquire)) {
    maxBlockSize.store(samples, std::memory_order_release);
  }
  const int32_t n = GetMaxBlockSize();
  spareInput.Grow(n, true);
  spareOutput.Grow(n, false);
}

void YAudioPluginInterface::ReserveBlockMemory() {
  if (plugin == nullptr) return;
  // The largest block the driver takes from the pool: every channel of every bus at the
  // processing rate (the input copy, the channel modes, the multiband bands take less).
  const int64_t factor = plugin->OversamplingFactor > 1 ? plugin->OversamplingFactor : 1;
  int64_t channels = plugin->BusChannelCount > plugin->ProcessChannelCount ? plugin->BusChannelCount
                                                                          : plugin->ProcessChannelCount;
  if (channels < 2) channels = 2;
  const int64_t buses = plugin->InputBusCount > plugin->OutputBusCount ? plugin->InputBusCount
                                                                       : plugin->OutputBusCount;
  int64_t bytes = int64_t{GetMaxBlockSize()} * factor * channels * (buses > 1 ? buses : 1) *
                  static_cast<int64_t>(sizeof(float));
  if (bytes > INT32_MAX) bytes = INT32_MAX;
  YScratchBuffer::Reserve(static_cast<int32_t>(bytes), kReservedScratchBlocks);
}

YAudioPluginInterface::~YAudioPluginInterface() {
  touchTimer.Stop();
  GuardedRun("YAudioPluginInterface::~YAudioPluginInterface", [&] {
    if (plugin == nullptr) return;
    // Other instances keep playing, and the thread that drains the process's event queue for
    // them (the library's event drive, an editor's timer) would still run this instance's
    // posted work, without its locks, while it comes apart. First the background work stops
    // (the drive may be stopped and joined here, which must not wait on the drain below);
    // then the audio thread's posts of this instance are dropped and no more are handed over;
    // and no drain runs anywhere while it goes, so that its events leave the queue with it
    // and none of their handlers is running meanwhile. Audio threads never take the drain.
    plugin->StopBackgroundWork();
    plugin->audioPosts.Close();
    YAudioPlugin* attached = plugin;
    YModule* module = attached->module;
    {
      const std::lock_guard<std::recursive_mutex> noDrain(GlobalEventQueue.DrainLock());
      attached->Deinitialize();
      plugin = nullptr;
      delete attached;
    }
    YModuleDecRef(module);
  });
  spareInput.Free();
  spareOutput.Free();
}

// ---- host callbacks with a base behaviour ----

void YAudioPluginInterface::TouchAutomation(int32_t row, const YControlEvent& event) {
  if (event.type == YControlEvent::kEditStart) {
    TouchParameter(row);
  } else if (event.type == YControlEvent::kEditEnd) {
    ReleaseParameter(row);
  }
}

void YAudioPluginInterface::UpdateParameter(int32_t row, double normalized) {
  AutomateParameter(row, normalized);
}

void YAudioPluginInterface::SendBypassAutomation(bool bypassed) { static_cast<void>(bypassed); }

void YAudioPluginInterface::ReportLatency(int32_t samples) {
  reportedLatency.store(samples, std::memory_order_release);
  // Made here, off the audio thread, which takes the new line up at its next block.
  if (!YAudioThreadScope::IsAudioThread()) alignedDry.Resize(samples);
  if (samples != 0) latencyReported = true;
}

void YAudioPluginInterface::UpdateParameterNames() {}

void YAudioPluginInterface::NotifyPresetChanged() {}

bool YAudioPluginInterface::ChangeEditorSize(int32_t width, int32_t height) {
  static_cast<void>(width);
  static_cast<void>(height);
  return false;
}

// ---- attaching ----

void YAudioPluginInterface::AttachPlugin(YAudioPlugin* newPlugin, const YString& name) {
  if (newPlugin == nullptr) return;
  YModule* module = newPlugin->module;
  if (module != nullptr) module->AddRef();
  plugin = newPlugin;
  newPlugin->SetHostInterface(this);
  hostName = name;
  newPlugin->HostInfo = &hostName;
  try {
    newPlugin->Initialize();
  } catch (...) {
    // A plug-in that could not initialize is not left to process half-built: it goes, with
    // its module reference, and the creation fails.
    plugin = nullptr;
    GuardedRun("YAudioPluginInterface::AttachPlugin", [&] { newPlugin->Deinitialize(); });
    GuardedRun("YAudioPluginInterface::AttachPlugin", [&] { delete newPlugin; });
    YModuleDecRef(module);
    throw;
  }
  hostInputCount = newPlugin->MaxChannelCount;
  hostOutputCount = newPlugin->MaxChannelCount;
  newPlugin->BusChannelCount = newPlugin->MaxChannelCount;
}

void YAudioPluginInterface::CheckHostName() {
  // Only a real prefix counts: a host that reports no product text, or a short one, is not
  // taken for the one host whose keyboard handling differs.
  static const YString kBitwig("Bitwig");
  constexpr int32_t kPrefix = 6;
  if (hostProduct.GetLength() < kPrefix) return;
  if (hostProduct.CompareNoCase(0, kBitwig, 0, kPrefix) == 0) {
    g_bitwigHost.store(true, std::memory_order_release);
  }
}

bool YAudioPluginInterface::SetSampleRate(double rate) {
  if (plugin == nullptr || std::fabs(rate - plugin->SampleRate) < 1e-10) return false;
  plugin->SampleRate = rate;
  return true;
}

bool YAudioPluginInterface::SetChannelCounts(int32_t inputs, int32_t outputs) {
  if (inputs == hostInputCount && outputs == hostOutputCount) return false;
  hostInputCount = inputs;
  hostOutputCount = outputs;
  return true;
}

bool YAudioPluginInterface::SetOfflineFlag(bool offline) {
  if (plugin == nullptr) return false;
  const bool was = (plugin->ModeFlags & YAudioPlugin::kOffline) != 0;
  if (was == offline) return false;
  if (offline) {
    plugin->ModeFlags |= YAudioPlugin::kOffline;
  } else {
    plugin->ModeFlags &= static_cast<uint8_t>(~YAudioPlugin::kOffline);
  }
  // The offline limit of the controllers' sub-blocks applies or not from the next block on.
  plugin->NoteSteadyChange();
  return true;
}

void YAudioPluginInterface::SetOffline(bool offline) {
  if (SetOfflineFlag(offline)) UpdateChannelConfiguration(false);
}

int32_t YAudioPluginInterface::ReportableLatency() const {
  return plugin->EnableLatencyReporting ? plugin->GetTotalLatency() : 0;
}

void YAudioPluginInterface::UpdateChannelConfiguration(bool onlyIfChanged) {
  if (plugin == nullptr) return;
  int32_t count = hostInputCount > hostOutputCount ? hostInputCount : hostOutputCount;
  count = plugin->AdjustChannelCount(count);
  if (onlyIfChanged && count == plugin->BusChannelCount) return;
  {
    // The event drive restarts unheard modules while it drains, with the settings lock held
    // and each module's own locks tried; the set-up writes those modules (their routing's
    // bus counts, their lines) under their hosts' locks alone, so it holds the settings lock
    // first, as every other set-up does, and no restart runs beside it.
    YLock settings(plugin->GetSettingsLock(), true, true);
    // Every block reads the count with the processing lock held, which the set-up takes too:
    // the count changes with it, not beside a block in progress.
    YLock processing(plugin->GetProcessingLock(), true, true);
    plugin->BusChannelCount = count;
    plugin->Setup();
    // A host's set-up starts over (a VST3 host activates, a VST2 host resumes, Ardour before
    // every export): what a set-up of the plug-in's own keeps goes too.
    YLock data(plugin->GetDataLock(), true, true);
    GuardedRun("YAudioPluginInterface::UpdateChannelConfiguration", [&] { plugin->ForgetLastRender(); });
  }
  // The set-up started the plug-in's own delays over: a block that meets the next set-up
  // passes on what came in since, not what the blocks before this one heard.
  alignedDry.Clear();
  plugin->TotalLatency = plugin->GetTotalLatency();
  ReportLatency(plugin->EnableLatencyReporting ? plugin->TotalLatency.load() : 0);
  plugin->CancelChannelCheck();
  RequestLatencyReport(kReportIfChanged);
}

// ---- touched parameters ----

int32_t YAudioPluginInterface::FindTouched(int32_t row) const {
  for (int32_t i = 0; i < touched.count; ++i) {
    if (touched[i].row == row) return i;
  }
  return -1;
}

int32_t YAudioPluginInterface::GetTouchedCount() {
  YLock lock(&touchLock, true, true);
  return touched.count;
}

void YAudioPluginInterface::TouchParameter(int32_t row) {
  YLock lock(&touchLock, true, true);
  const uint64_t now = GetMillisecondTime();
  const int32_t index = FindTouched(row);
  if (index >= 0) {
    touched[index].time = now;
    return;
  }
  touched.Add(YTouchedParameter{row, now});
  BeginEdit(row);
}

void YAudioPluginInterface::ReleaseParameter(int32_t row) {
  YLock lock(&touchLock, true, true);
  const int32_t index = FindTouched(row);
  if (index < 0) return;
  EndEdit(row);
  touched.RemoveAt(index, true, false);
}

void YAudioPluginInterface::SendAutomation(int32_t row, double value) {
  if (plugin == nullptr || row >= plugin->GetPublicParameterCount()) return;
  plugin->SuppressAutomation();
  GuardedRun("YAudioPluginInterface::SendAutomation", [&] {
    TouchParameter(row);
    AutomateParameter(row, value);
  });
  plugin->ReleaseAutomation();
}

void YAudioPluginInterface::ReleaseAllParameters() {
  YLock lock(&touchLock, true, true);
  for (const YTouchedParameter& entry : touched) EndEdit(entry.row);
  touched.Free();
}

void YAudioPluginInterface::TimerTick(void* self) {
  static_cast<YAudioPluginInterface*>(self)->OnTimer();
}

void YAudioPluginInterface::OnTimer() {
  {
    YLock lock(&touchLock, true, true);
    if (touched.count > 0) {
      const uint64_t now = GetMillisecondTime();
      for (int32_t i = 0; i < touched.count;) {
        const uint64_t time = touched[i].time;
        const uint64_t age = now > time ? now - time : time - now;
        if (age > kTouchReleaseMs) {
          EndEdit(touched[i].row);
          touched.RemoveAt(i, true, false);
        } else {
          ++i;
        }
      }
    }
  }
  if (plugin != nullptr) {
    plugin->DeliverAudioThreadReports();
    plugin->TopUpSchedule();
  }
  RunLatencyWork();
}

namespace {

// The latency last told to the host: the drive tells it without the processing lock when the
// blocks have set everything up, while a block's own check reads it.
int32_t SeenLatency(const int32_t& seen) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(seen)).load(std::memory_order_acquire);
}

void SetSeenLatency(int32_t& seen, int32_t latency) {
  std::atomic_ref<int32_t>(seen).store(latency, std::memory_order_release);
}

}  // namespace

bool YAudioPluginInterface::IsLatencySettled() const {
  if (plugin == nullptr || !plugin->IsLatencySettled()) return false;
  return (plugin->EnableLatencyReporting ? plugin->TotalLatency.load(std::memory_order_acquire) : 0) ==
         SeenLatency(lastLatencySeen);
}

void YAudioPluginInterface::RunLatencyWork() {
  if (plugin == nullptr) return;
  // The set-up takes the settings lock before the processing lock, so it comes first.
  if (setUpRequested.exchange(false, std::memory_order_acq_rel)) UpdateChannelConfiguration(false);
  // With nothing asked the processing lock is left alone: a real-time block that met it held
  // here would pass through dry, and every module would run a block behind the host from then on.
  if (!IsLatencyRecheckRequested() && latencyRequest.load(std::memory_order_acquire) == kNoRequest) return;
  // A switch whose latency and lines the audio thread took with its routing leaves the
  // re-check nothing to set up: the new latency is reported without the processing lock,
  // which every block takes whole, so that no block meets it and passes through dry.
  if (plugin->IsLatencySettledByBlocks()) {
    if (recheckRequested.exchange(false, std::memory_order_acq_rel)) {
      plugin->CancelChannelCheck();
      RequestLatencyReport(kReportIfChanged);
    }
    const int32_t latency = plugin->EnableLatencyReporting ? plugin->TotalLatency.load(std::memory_order_acquire) : 0;
    const uint8_t request = latencyRequest.exchange(kNoRequest, std::memory_order_acq_rel);
    if (request == kNoRequest || (request == kReportIfChanged && latency == SeenLatency(lastLatencySeen))) return;
    SetSeenLatency(lastLatencySeen, latency);
    plugin->CancelChannelCheck();
    ReportLatency(latency);
    return;
  }
  int32_t reported = 0;
  {
    // The latency is read from what a set-up writes, so only under the processing lock;
    // while a set-up or a block holds it the requests stay open for the next round.
    YTryLock processing(plugin->GetProcessingLock());
    if (!processing.IsHeld()) return;
    // A re-check that the audio road handed over runs here, off the audio thread; it may
    // set the plug-in up again, and blocks pass through dry meanwhile.
    if (recheckRequested.exchange(false, std::memory_order_acq_rel)) {
      if (plugin->RecheckLatency(true, false)) {
        RequestLatencyReport(kReportIfChanged);
      } else {
        RequestLatencyRecheck();
      }
    }
    const uint8_t request = latencyRequest.load(std::memory_order_acquire);
    if (request == kNoRequest) return;
    const int32_t latency = ReportableLatency();
    // Taken before the report, so that a request made while the host hears it stays open.
    latencyRequest.store(kNoRequest, std::memory_order_release);
    if (request == kReportIfChanged && latency == SeenLatency(lastLatencySeen)) return;
    SetSeenLatency(lastLatencySeen, latency);
    plugin->TotalLatency = plugin->GetTotalLatency();
    reported = plugin->EnableLatencyReporting ? plugin->TotalLatency.load() : 0;
    plugin->CancelChannelCheck();
  }
  // Told to the host without the processing lock: a host's answer may take the settings lock
  // (a VST3 host's restart refreshes the parameter titles), which is taken before the
  // processing lock everywhere else.
  ReportLatency(reported);
}

void YAudioPluginInterface::SettleHostChange() {
  if (plugin == nullptr || YAudioThreadScope::IsAudioThread()) return;
  if (const YHostChangeHook hook = g_hostChangeHook.load(std::memory_order_acquire)) {
    GuardedRun("YAudioPluginInterface::SettleHostChange", [&] { hook(plugin); });
  }
}

// ---- the audio entry ----

void YAudioPluginInterface::MapHostChannels(float** channels, int32_t hostCount,
                                            int32_t busCount, bool isInput,
                                            int32_t sampleCount) {
  if (hostCount == 0 || plugin == nullptr || channels == nullptr) return;
  YSpareChannelBuffer& spare = isInput ? spareInput : spareOutput;
  // Growing is the one allocation of this road; it happens only for a block longer than
  // any before. Without a block the spare channels stay null and the block is skipped.
  if (!spare.Grow(sampleCount, isInput)) return;
  float* const spareData = spare.data;
  const int32_t n = plugin->BusChannelCount;
  const int32_t stride = plugin->ChannelStride;
  for (int32_t bus = 0; bus < busCount; ++bus) {
    float** c = channels + static_cast<std::ptrdiff_t>(bus) * stride;
    if (c[0] == nullptr) {
      for (int32_t k = 0; k < n; ++k) c[k] = spareData;
      continue;
    }
    const int32_t supplied = hostCount < n ? hostCount : n;
    // A missing input channel repeats the one before it; a missing output channel gets the
    // spare output, so two outputs never share one host buffer.
    for (int32_t k = 1; k < supplied; ++k) {
      if (c[k] == nullptr) c[k] = isInput ? c[k - 1] : spareData;
    }
    if (hostCount < n) {
      for (int32_t k = hostCount; k < n; ++k) c[k] = spareData;
      if (isInput && hostCount == 1 && n == 2) c[1] = c[0];
    }
  }
}

void YAudioPluginInterface::RunOfflineDrain() {
  YAudioPlugin* p = plugin;
  if ((p->ModeFlags & YAudioPlugin::kOffline) == 0) return;
  const YOfflineBlockHook hook = g_offlineBlockHook.load(std::memory_order_acquire);
  if (hook == nullptr) return;
  // Host changes kept while the locks were busy go in first, so that what they post is
  // taken up before this block as well, and not at some point during it: a bounce sounds
  // the same however the host's threads met the locks. A change kept while the hook's drain
  // held them gets one more round.
  // An offline block has no deadline: it waits for the drain by design, so the watch over
  // the audio thread is lifted for it.
  const YAudioThreadPause offlineWait;
  p->ApplyPendingHostChanges();
  hook(p);
  if (p->HasKeptHostChanges()) {
    p->ApplyPendingHostChanges();
    hook(p);
  }
}

bool YAudioPluginInterface::BeginBlock() {
  blockHeld = false;
  blockNumber.fetch_add(1, std::memory_order_relaxed);
  if (plugin == nullptr) return false;
  GuardedRun("YAudioPluginInterface::BeginBlock", [&] { RunOfflineDrain(); });
  offlineDrained = true;
  YLockable* lock = plugin->GetProcessingLock();
  blockHeld = lock == nullptr || lock->TryLock(true);
  return blockHeld;
}

void YAudioPluginInterface::EndBlock() {
  offlineDrained = false;
  if (!blockHeld) return;
  blockHeld = false;
  if (YLockable* lock = plugin->GetProcessingLock()) lock->Unlock(true);
}

void YAudioPluginInterface::PassThroughDry(float* const* inputs, int32_t inputCount,
                                           float* const* outputs, int32_t outputCount,
                                           int32_t sampleCount) {
  if (outputs == nullptr || sampleCount <= 0) return;
  const std::size_t bytes = static_cast<std::size_t>(sampleCount) * sizeof(float);
  for (int32_t k = 0; k < outputCount; ++k) {
    float* out = outputs[k];
    if (out == nullptr) continue;
    const float* in = inputs != nullptr && k < inputCount ? inputs[k] : nullptr;
    if (in == nullptr) {
      std::memset(out, 0, bytes);
    } else if (in != out) {
      std::memmove(out, in, bytes);
    }
  }
}

void YAudioPluginInterface::ProcessAudio(float** inputs, float** outputs, int32_t sampleCount) {
  // Hosts may call from threads the library never saw, so the denormal controls are set on
  // every block: denormals read as zero, results flushed to zero with the underflow masked
  // (what SetDenormalsAreZero and SetFlushToZero set), written only when a bit is missing,
  // since a write of the control register stalls the pipeline and nearly every block finds
  // them set by the one before.
  constexpr uint32_t kDenormalControls =
      platform::kMxcsrDenormalsAreZero | platform::kMxcsrFlushToZero | platform::kMxcsrUnderflowMask;
  const uint32_t controls = platform::GetFloatingPointControl();
  if ((controls & kDenormalControls) != kDenormalControls) {
    platform::SetFloatingPointControl(controls | kDenormalControls);
  }
  if (outputs == nullptr || outputs[0] == nullptr || plugin == nullptr || sampleCount < 0) return;
  GuardedRun("YAudioPluginInterface::ProcessAudio", [&] {
    YAudioPlugin* p = plugin;
    // A caller that did not begin the block itself (a host of our own, a test) has it begun
    // here, before anything a set-up writes is read: the channel layout, the channel mode
    // and the silence state are the set-up's while it holds the processing lock, and the
    // event drive sets up on its own thread.
    std::optional<YHostBlock> own;
    if (!blockHeld) {
      own.emplace(*this);
      if (!own->IsHeld()) {
        PassThroughDry(inputs, inputs != nullptr ? hostInputCount : 0, outputs, hostOutputCount,
                       sampleCount);
        return;
      }
    }
    const bool hasInputs = p->InputBusCount > 0 && inputs != nullptr;
    const int32_t inputSlots = hasInputs ? p->InputBusCount * p->ChannelStride : 0;
    const int32_t outputSlots = p->OutputBusCount * p->ChannelStride;
    // A block longer than the announced maximum goes in pieces of the maximum, the length the
    // spare channels and the scratch pool were made for, so it allocates nothing. The events
    // of the block keep their times: each piece's sub-blocks count them down.
    int32_t piece = GetMaxBlockSize();
    if (piece < 1 || inputSlots > kMaximumPieceSlots || outputSlots > kMaximumPieceSlots) {
      piece = sampleCount;
    }
    const int32_t mapped = sampleCount < piece ? sampleCount : piece;
    if (hasInputs) MapHostChannels(inputs, hostInputCount, p->InputBusCount, true, mapped);
    MapHostChannels(outputs, hostOutputCount, p->OutputBusCount, false, mapped);
    if (outputs[0] == nullptr) return;
    ShiftTransportByLatency();
    if (sampleCount <= piece) {
      ProcessPiece(hasInputs ? inputs : nullptr, outputs, sampleCount, transport);
      return;
    }
    float* pieceInputs[kMaximumPieceSlots];
    float* pieceOutputs[kMaximumPieceSlots];
    YTransportInfo info = transport;
    for (int32_t done = 0; done < sampleCount; done += piece) {
      const int32_t length = sampleCount - done < piece ? sampleCount - done : piece;
      OffsetChannels(inputs, pieceInputs, inputSlots, done);
      OffsetChannels(outputs, pieceOutputs, outputSlots, done);
      pieceOffset.store(done, std::memory_order_relaxed);
      ProcessPiece(hasInputs ? pieceInputs : nullptr, pieceOutputs, length, info);
      if (info.samplePosition >= 0) info.samplePosition += length;
      if (info.position >= 0 && info.tempo > 0 && p->SampleRate > 0) {
        info.position += length * info.tempo / (60.0 * p->SampleRate);
      }
    }
    pieceOffset.store(0, std::memory_order_relaxed);
  });
}

void YAudioPluginInterface::OffsetChannels(float* const* channels, float** shifted,
                                           int32_t slots, int32_t offset) const {
  // The spare channels are one piece long and stand for the same silence in every piece.
  for (int32_t i = 0; i < slots; ++i) {
    float* c = channels[i];
    shifted[i] = c == nullptr || c == spareInput.data || c == spareOutput.data ? c : c + offset;
  }
}

void YAudioPluginInterface::ShiftTransportByLatency() {
  YAudioPlugin* p = plugin;
  const int32_t latency = reportedLatency.load(std::memory_order_acquire);
  if (latency < 1 || transport.position < 0 || transport.tempo <= 0 || p->SampleRate <= 0) return;
  // The plug-in sees the musical time of the sound it outputs.
  transport.position -= latency * transport.tempo / (60.0 * p->SampleRate);
  if (transport.timeSigNumerator < 1) transport.timeSigNumerator = 4;
  if (transport.barStart >= 0) {
    // The host's bar start stays unless the shift crossed back over a bar line.
    if (transport.barStart > transport.position) {
      const double length = transport.GetBarLength();
      transport.barStart -= std::ceil((transport.barStart - transport.position) / length) * length;
    }
  } else {
    transport.barStart = transport.ComputeBarStart(transport.position);
  }
}

void YAudioPluginInterface::ProcessPiece(float** inputs, float** outputs, int32_t sampleCount,
                                         const YTransportInfo& info) {
  YAudioPlugin* p = plugin;
  if (inputs != nullptr) {
    const int32_t channelsPerBus = hostInputCount < p->ChannelStride ? hostInputCount : p->ChannelStride;
    for (int32_t bus = 0; bus < p->InputBusCount; ++bus) {
      for (int32_t k = 0; k < channelsPerBus; ++k) {
        float* channel = inputs[static_cast<std::ptrdiff_t>(bus) * p->ChannelStride + k];
        if (channel != nullptr && sampleCount > 0 && std::fabs(channel[0]) > kGarbageLevel) {
          std::memset(channel, 0, static_cast<std::size_t>(sampleCount) * sizeof(float));
        } else {
          ZeroNonFinite(channel, sampleCount);
        }
      }
    }
  }
  YAudioPluginBase::ProcessCore(p, inputs, outputs, sampleCount, info);
}
