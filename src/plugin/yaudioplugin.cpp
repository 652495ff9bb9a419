#include "plugin/yaudioplugin.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/ytimer.h"
#include "plugin/yaudioplugininterface.h"

YAudioPlugin::YAudioPlugin(const YPluginCreationContext& context) : YAudioPluginBase(context) {
  ProcessChannelCount = 2;
  ConstructBuiltIns();
}

YAudioPlugin::~YAudioPlugin() { DestroyModulators(); }

int32_t YAudioPlugin::GetLongestBlock() {
  YAudioPlugin* root = GetRoot();
  const YAudioPluginInterface* host = root->GetHostInterface();
  const int64_t block = host != nullptr ? host->GetMaxBlockSize() : YAudioPluginInterface::kDefaultMaxBlockSize;
  const int64_t longest = block * (root->OversamplingFactor > 1 ? root->OversamplingFactor : 1);
  return longest < INT32_MAX ? static_cast<int32_t>(longest) : INT32_MAX;
}


void YAudioPlugin::RestartFromSilence() {
  // As the set-up leaves the processing state: reset, then the parameters' effect taken into
  // it. A module's reset may start states afresh that its parameters then prepare (a
  // follower's coefficients), and without the second step a path that came back after its
  // restart ran otherwise than one that came back before the event drive restarted it (in
  // real time) or had never been left out.
  ResetProcessing();
  UpdateParameters();
  flagsB &= static_cast<uint8_t>(~kParametersChanged);
  // The latency lines hold the past input too.
  SilenceLatencyLines();
}

void YAudioPlugin::ForgetLastRender() {
  SilenceLatencyLines();
  // Awake, as a new one is: the set-up's 10 ms of silence run before it sleeps again. Left
  // asleep after a silence, it would skip them where one that played to the end runs them,
  // and what moves on meanwhile (frames, modulation cells) would stand elsewhere at the
  // first sound.
  if (asleep.exchange(false, std::memory_order_acq_rel)) ModeFlags |= kWokeOrSlept;
}

namespace {

// Whether n samples hold +0 only (what fresh storage reads and a clear writes), looked at a
// stretch at a time so that a line that holds sound is found early.
bool HoldsOnlyZeros(const float* samples, std::size_t n) {
  static constexpr std::size_t kStretch = 1024;
  static const float kZeros[kStretch] = {};
  while (n > 0) {
    const std::size_t k = n < kStretch ? n : kStretch;
    if (std::memcmp(samples, kZeros, k * sizeof(float)) != 0) return false;
    samples += k;
    n -= k;
  }
  return true;
}

}  // namespace

void YAudioPlugin::SilenceLatencyLines() {
  for (YOwnedPointerArray<YDelayBuffer>* lines :
       {&BypassDelayLines, &UnprocessedDelayLines, &AuditionDelayLines, &DryDelayLines}) {
    for (YDelayBuffer* line : *lines) {
      if (line == nullptr || line->samples.count <= 0) continue;
      float* samples = line->samples.GetData();
      const auto n = static_cast<std::size_t>(line->samples.count);
      // A line that never ran (a chain set up ahead, a set-up the host's restart repeats) is
      // silent already: written over, its untouched pages would take memory for nothing.
      if (!HoldsOnlyZeros(samples, n)) std::memset(samples, 0, n * sizeof(float));
    }
  }
}

void YAudioPlugin::Wake() {
  asleep.store(false, std::memory_order_release);
  ModeFlags |= kWokeOrSlept;
  SilenceCountdown = 2 * static_cast<int32_t>(std::lround(SampleRate));
  SilenceFlags &= static_cast<uint8_t>(~kTailWaitBegun);
}

bool YAudioPlugin::DetectSilence(float** inputs, float** outputs, int32_t n) {
  const int32_t stride = ChannelStride;
  const int32_t busChannels = BusChannelCount > ProcessChannelCount ? BusChannelCount
                                                                    : ProcessChannelCount;
  auto anySignal = [&](float** channels, int32_t buses, int32_t perBus) {
    if (channels == nullptr) return false;
    if (perBus > stride) perBus = stride;
    for (int32_t bus = 0; bus < buses; ++bus) {
      for (int32_t k = 0; k < perBus; ++k) {
        const float* c = channels[static_cast<std::ptrdiff_t>(bus) * stride + k];
        if (c == nullptr) continue;
        for (int32_t i = 0; i < n; ++i) {
          if (std::fabs(c[i]) >= 1e-8f) return true;
        }
      }
    }
    return false;
  };
  // Inputs are tested on every channel the host supplies: the unprocessed ones pass
  // through, and muting them while asleep would cut sound.
  if (anySignal(outputs, OutputBusCount, ProcessChannelCount) ||
      anySignal(inputs, InputBusCount, busChannels)) {
    Wake();
    return false;
  }
  if (SilenceCountdown > 0) SilenceCountdown -= n;
  if ((SilenceFlags & kTailWaitBegun) == 0 && SilenceCountdown <= 0) {
    SilenceFlags |= kTailWaitBegun;
    SilenceCountdown = GetSilenceTail();
  }
  if ((SilenceFlags & kTailWaitBegun) != 0 && SilenceCountdown <= 0 && IsReady()) {
    SilenceCountdown = kAsleepCountdown;
  }
  if (SilenceCountdown == kAsleepCountdown) {
    if (!asleep.exchange(true, std::memory_order_acq_rel)) ModeFlags |= kWokeOrSlept;
    return true;
  }
  return false;
}

bool YAudioPlugin::RecheckLatency(bool resetup, bool force) {
  if (resetup && !CanRecheckLatency()) return false;
  const int32_t latency = GetTotalLatency();
  if (force || latency != TotalLatency) {
    TotalLatency = latency;
    if (hostInterface_ != nullptr) hostInterface_->ReportLatency(EnableLatencyReporting ? latency : 0);
    if (resetup) {
      // Once blocks have run, only what depends on the latency is made again: a whole set-up
      // would start every module afresh, and a mode switch that changed the latency would
      // drop out and click when its re-check came round. Before the first block nothing is
      // heard yet, and the whole set-up leaves the plug-in as a fresh one with this latency.
      YLock processing(processingLock, true, true);
      YLock data(dataLock, true, true);
      if ((processingFlags_ & kNoBlockProcessed) != 0) {
        Setup_Locked();
      } else {
        SetupLatencyBuffers();
      }
    }
  }
  CancelChannelCheck();
  return true;
}


namespace {

// The multiparameters' walk, out of line: nearly every module of a chain has none active, and
// its check then runs in a frame that keeps no registers for the walk.
[[gnu::noinline]] bool ScanMultiParameters(const YOwnedPointerArray<YMultiParameter>& list, bool& active,
                                          bool& meters) {
  bool activity = false;
  for (int32_t i = 0; i < list.count; ++i) {
    YMultiParameter* multi = list[i];
    if (multi->IsMoving()) {
      active = true;
      meters = true;
      activity = true;
    }
    if (multi->GetKind() == YMultiParameter::kMeterKind) meters = true;
  }
  return activity;
}

}  // namespace

void YAudioPlugin::CheckModulatorsActive(int32_t sampleCount) {
  static_cast<void>(sampleCount);
  // With every controller still, what follows depends only on the limits, which the stamp
  // follows: the results of the last look stand, as nearly every module of a chain finds.
  if (ControllersStill()) return;
  const bool running = ModulatorsCreated && modulatorActivity_;
  const bool moving = multiParametersActivity_;
  const uint32_t stamp = SteadyStamp();
  controllersStillAt_ = running || moving ? stamp - 1 : stamp;
  modulationRunning_ = running;
  multiParametersActive_ = false;
  meterMultiParameters_ = false;
  const bool activity =
      moving && ScanMultiParameters(MultiParameters, multiParametersActive_, meterMultiParameters_);
  int32_t limit = settings->MaxLFOBlockSize;
  if ((ModeFlags & kOffline) != 0 && settings->MaxLFOBlockSizeOffline < limit) {
    limit = settings->MaxLFOBlockSizeOffline;
  }
  const int32_t shortLimit = limit < MaxSubBlockSize ? limit : MaxSubBlockSize;
  SubBlockSize = activity || modulationRunning_ ? shortLimit : MaxSubBlockSize;
  ModulationSubBlockSize = shortLimit;
  gridSubBlocks_ = modulationRunning_ && shortLimit < MaxSubBlockSize;
}
