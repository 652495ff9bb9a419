// The block driver: one locked host block becomes the plug-in's sub-blocks, with the bypass
// crossfade, the channels the plug-in does not process, oversampling and the output stage
// around them.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/ytimer.h"
#include "dsp/yscratchbuffer.h"
#include "plugin/yaudioplugin.h"
#include "plugin/ychannelmodekeep.h"
#include "plugin/yclipmarks.h"
#include "plugin/yformattedparameter.h"
#include "plugin/ysubblockrun.h"

namespace {

// A crossfade this close to its end counts as complete.
constexpr double kRampComplete = 0.9999999999;
// Pointer slots the stack arrays of one block hold; bigger layouts are processed without the
// local copies that need them.
constexpr int32_t kMaximumSlots = YChannelModeBlock::kMaximumPointers;

void CopyOrClear(const float* in, float* out, int32_t n) {
  if (out == nullptr || n <= 0) return;
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
  if (in == nullptr) {
    std::memset(out, 0, bytes);
  } else if (in != out) {
    std::memmove(out, in, bytes);
  }
}

// The dry sample of a delay line: the oldest sample comes out, the input takes its place.
inline float DelayStep(YDelayBuffer* line, float x) {
  if (line == nullptr || line->IsPassThrough() || line->length <= 0) return x;
  float* ring = line->samples.GetData();
  const float d = ring[line->position];
  ring[line->position] = x;
  if (++line->position >= line->length) line->position = 0;
  return d;
}

// Writes n input samples into a line's ring so that it stays current while its output is
// not needed.
void FeedLine(YDelayBuffer* line, const float* in, int32_t n) {
  if (line == nullptr || line->IsPassThrough() || line->length <= 0 || n <= 0) return;
  float* ring = line->samples.GetData();
  const int32_t length = line->length;
  if (length <= n) {
    if (in == nullptr) {
      std::memset(ring, 0, static_cast<std::size_t>(length) * sizeof(float));
    } else {
      std::memcpy(ring, in + (n - length), static_cast<std::size_t>(length) * sizeof(float));
    }
    line->position = 0;
    return;
  }
  int32_t position = line->position;
  int32_t done = 0;
  while (done < n) {
    const int32_t k = std::min(n - done, length - position);
    if (in == nullptr) {
      std::memset(ring + position, 0, static_cast<std::size_t>(k) * sizeof(float));
    } else {
      std::memcpy(ring + position, in + done, static_cast<std::size_t>(k) * sizeof(float));
    }
    done += k;
    position += k;
    if (position >= length) position = 0;
  }
  line->position = position;
}

// A position within the modulation grid's cell, as x % grid (grid >= 1). Every block of every
// module moves its phase on, and the phase is nearly always inside the cell already, or the
// grid a power of two: those need no division, which would be two per module and block.
inline int32_t WrapToGrid(int32_t x, int32_t grid) {
  if (static_cast<uint32_t>(x) < static_cast<uint32_t>(grid)) return x;
  if (x >= 0 && (grid & (grid - 1)) == 0) return x & (grid - 1);
  return x % grid;
}

// Nothing scheduled or marked (what the schedule's steps record they apply before they
// return): its Prepare, Process and Finish would only hand back the lengths they are given.
inline bool ScheduleIdle(const YParameterSchedule& schedule) {
  return schedule.GetActive().first == nullptr && !schedule.HasEndOfBlockMark();
}

// Whether an output slot holds the buffer of a (non-null) input slot. Every nested module asks
// on every block, nearly always with one stereo output bus and finding nothing: its two
// pointers are held while the inputs pass, and a null input is looked at only when it matches.
[[gnu::always_inline]] inline bool SharesBuffer(float* const* inputs, int32_t inputSlots, float* const* outputs,
                                                int32_t outputSlots) {
  if (inputSlots <= 0) return false;
  if (outputSlots == 2) {
    const float* first = outputs[0];
    const float* second = outputs[1];
    // Two outputs that are there, as nearly always: a null input matches neither.
    if (first != nullptr && second != nullptr) {
      for (int32_t i = 0; i < inputSlots; ++i) {
        if (inputs[i] == first || inputs[i] == second) return true;
      }
      return false;
    }
    for (int32_t i = 0; i < inputSlots; ++i) {
      const float* in = inputs[i];
      if ((in == first || in == second) && in != nullptr) return true;
    }
    return false;
  }
  for (int32_t i = 0; i < inputSlots; ++i) {
    if (inputs[i] == nullptr) continue;
    for (int32_t o = 0; o < outputSlots; ++o) {
      if (outputs[o] == inputs[i]) return true;
    }
  }
  return false;
}

// A jump of the host's position by more than this between blocks is a jump, not playing on.
constexpr double kJumpQuarterNotes = 2.0;

// The block's transport from the one given: what the host left out follows on from the last
// block. Taken into the driver's block, which every nested module runs on every block; the
// member is the form for the other callers.
[[gnu::always_inline]] inline void AdvanceTransport(YTransportInfo& t, double sampleRate,
                                                    int32_t lastLength, double& lastPosition,
                                                    const YTransportInfo& info) {
  if (info.tempo >= 0) {
    t.tempo = info.tempo;
    SetLastHostTempo(info.tempo);
  } else if (t.tempo < 0) {
    t.tempo = 120;
  }
  if (info.samplePosition >= 0) {
    t.samplePosition = info.samplePosition;
  } else {
    t.samplePosition = (t.samplePosition > 0 ? t.samplePosition : 0) + lastLength;
  }
  if (info.position >= 0) {
    t.position = info.position;
  } else {
    const double advance =
        sampleRate > 0 ? t.tempo * lastLength / (sampleRate * 60.0) : 0.0;
    t.position = advance + (lastPosition > 0 ? lastPosition : 0.0);
  }
  if (info.timeSigNumerator > 0) t.timeSigNumerator = info.timeSigNumerator;
  if (info.timeSigDenominator > 0) t.timeSigDenominator = info.timeSigDenominator;
  if (info.barStart >= 0) {
    t.barStart = info.barStart;
  } else {
    if (t.timeSigNumerator < 1) t.timeSigNumerator = 4;
    t.barStart = t.ComputeBarStart(t.position);
  }
  t.cycleStart = info.cycleStart;
  t.cycleEnd = info.cycleEnd;
  const bool wasPlaying = (t.flags & YTransportInfo::kPlaying) != 0;
  const bool playing = (info.flags & YTransportInfo::kPlaying) != 0;
  uint8_t flags = static_cast<uint8_t>(t.flags & ~YTransportInfo::kAllFlags);
  if ((info.flags & YTransportInfo::kTransportChanged) != 0 || playing != wasPlaying) {
    flags |= YTransportInfo::kTransportChanged;
  }
  if (playing) flags |= YTransportInfo::kPlaying;
  if ((info.flags & YTransportInfo::kPositionJumped) != 0 ||
      std::fabs(lastPosition - t.position) > kJumpQuarterNotes) {
    flags |= YTransportInfo::kPositionJumped;
  }
  t.flags = flags;
  lastPosition = t.position;
}

}  // namespace

void YAudioPlugin::UpdateTransport(const YTransportInfo& info) {
  AdvanceTransport(transport, SampleRate, previousBlockLength_, previousPosition_, info);
}

void YAudioPlugin::StartRampsAtTargets() {
  for (YParameter* parameter : ownParameters) {
    if (auto* formatted = dynamic_cast<YFormattedParameter*>(parameter)) formatted->StartRampAtTarget();
  }
}

// The set-up's side of a plain block, looked at again only when a change counted the stamp on
// (see NoteSteadyChange): a steady block then tests only what moves between blocks, the bypass
// switch and its ramp, MIDI, the schedule, the grid, the channels kept and the buffers.
[[gnu::always_inline]] inline bool YAudioPlugin::SteadyChoices() {
  const uint32_t stamp = SteadyStamp();
  if (steadyCheckedAt_ != stamp) {
    steadyCheckedAt_ = stamp;
    // What the last look at the buffers found may rest on the counts the change set.
    plainBuffers_ = 0;
    steadyChoices_ = SmartBypass && !AGCOn && !LimiterOn && OversamplingFactor < 2 && !AuditionDifference &&
                    DryDelayLines.count == 0 &&
                    (EffectiveChannelMode == 0 || EffectiveChannelMode >= kChannelModeSurround);
  }
  return steadyChoices_;
}

// Taken in by both of its callers, for the same reason as the plain block; so is the dry
// lines' count, which nearly every module has none of. A steady block has no output stage and
// no dry lines.
[[gnu::always_inline]] inline void YAudioPlugin::FinishBlockOutputs(float** dry, float** outputs, int32_t n,
                                                                    bool steady) {
  if (!steady && (AGCOn || LimiterOn)) {
    clippedPeakChannels = 0;
    ProcessOutputStageOutput(outputs, n);
  }
  if (!bypassState_ && bypassRamp_ >= kRampComplete) {
    if (!steady && DryDelayLines.count > 0) FeedDryDelayLines(dry, n);
  } else {
    clippedPeakChannels = 0;
    MixBypass(dry, outputs, n, true);
  }
}

// Its one caller takes it in: the call and its frame were a tenth of a nested module's
// share of the driver.
[[gnu::always_inline]] inline bool YAudioPlugin::ProcessPlainBlock(float** inputs, float** outputs, int32_t n,
                                                                   bool steady, uint64_t buffers) {
  // Most blocks of most modules of a chain are plain: not bypassed nor fading, no output
  // stage, no oversampling, no channel conversion or audition, nothing queued or scheduled
  // within the block and no modulation grid cell ending inside it. Such a block is the one
  // sub-block that ProcessSubBlocks would run, without the driver's stages around it. A steady
  // module's set-up chose no output stage, oversampling or audition.
  if (bypassState_ || bypassRamp_ < kRampComplete ||
      (!steady && (AGCOn || LimiterOn || OversamplingFactor >= 2 || AuditionDifference)) ||
      midiEventQueue.count != 0 || (tableFlags & kFlushScheduledAutomation) != 0 || !ScheduleIdle(schedule_) ||
      SubBlockSize < n) {
    return false;
  }
  const int32_t grid = std::max(ModulationSubBlockSize, 1);
  const int32_t phase = WrapToGrid(modulationGridPhase_, grid);
  if (gridSubBlocks_ && grid - phase < n) return false;
  if (!ychannelmodes::KeepsBlock(*this, true)) return false;
  // A slot's lists that hold the pointers of the steady block that last found them apart,
  // under the same set-up (a new stamp forgets it), are apart still: the look below is left
  // out. Every nested module of a chain otherwise compares its buffers on every block.
  if (!steady || buffers == 0 || buffers != plainBuffers_ || inputs != plainInputs_ || outputs != plainOutputs_) {
    plainBuffers_ = 0;
    const int32_t stride = ChannelStride;
    const int32_t inBuses = inputs != nullptr ? InputBusCount : 0;
    const int32_t processed = std::min(ProcessChannelCount, stride);
    const int32_t inputSlots = inBuses * stride;
    if (inBuses > 0 && inputSlots <= kMaximumSlots && processed > 0) {
      // The driver would copy the inputs for the dry signal: the full road does that.
      if (inputs[0] == outputs[0]) return false;
      if (EffectiveChannelMode != 0) {
        if (!steady && EffectiveChannelMode < kChannelModeSurround) return false;
        if (SharesBuffer(inputs, inputSlots, outputs, OutputBusCount * stride)) return false;
      }
    }
    if (steady && buffers != 0) {
      plainBuffers_ = buffers;
      plainInputs_ = inputs;
      plainOutputs_ = outputs;
    }
  }

  lastProcessingTime_ = Parent != nullptr ? Parent->lastProcessingTime_ : GetTickMillisecondTime();
  if ((processingFlags_ & kNoBlockProcessed) != 0) StartRampsAtTargets();
  processingFlags_ &= static_cast<uint8_t>(~kNoBlockProcessed);
  PrepareBlock(inputs, outputs, n);
  modulationGridPhase_ = phase;
  subBlockOffset_ = 0;
  // Nothing comes between this block and the core's clip.
  clippedPeakChannels = yclipmarks::kClipFollows;
  RunSubBlock(InputBusCount > 0 ? inputs : nullptr, outputs, n);
  modulationGridPhase_ = WrapToGrid(modulationGridPhase_ + n, grid);
  rampGridPhase_ = WrapToGrid(rampGridPhase_ + n, kRampGrid);
  subBlockOffset_ = 0;
  if (!ScheduleIdle(schedule_)) InterpolationFinish();
  FinishBlockOutputs(inputs, outputs, n, steady);
  return true;
}

void YAudioPlugin::ProcessAudio_Locked(float** inputs, float** outputs, int32_t n,
                                       const YTransportInfo& info) {
  AdvanceTransport(transport, SampleRate, previousBlockLength_, previousPosition_, info);
  previousBlockLength_ = n;
  // The slot's word on its lists is for this block alone.
  const uint64_t buffers = blockBuffers_;
  blockBuffers_ = 0;
  if (outputs == nullptr || n <= 0) return;

  // The bypass state follows the switch; every change restarts the crossfade.
  const bool bypassed = Bypass.IsOn();
  if (bypassed != bypassState_) {
    bypassState_ = bypassed;
    bypassRamp_ = 0.0f;
  }
  const bool steady = SteadyChoices();
  if (!steady && !SmartBypass) bypassRamp_ = 1.0f;

  // The bus channels beyond the processed ones pass through, as late as the processed ones.
  // Nearly every module has none, and its buses are not walked.
  const int32_t processed = std::min(ProcessChannelCount, ChannelStride);
  if (BusChannelCount > processed && ChannelStride > processed) PassUnprocessedChannels(inputs, outputs, n);

  if (bypassState_ && (!SmartBypass || (DryDelayLines.count == 0 && bypassRamp_ >= kRampComplete))) {
    MixBypass(inputs, outputs, n, true);
    // No sub-block runs: the arpeggiator's notes that sound end here.
    ProcessArp(n);
    return;
  }

  // The call's own first look, without the call, for the classes that add nothing to it.
  if (modulatorCheckEveryBlock_ || !ControllersStill()) CheckModulatorsActive(n);
  if (ProcessPlainBlock(inputs, outputs, n, steady, buffers)) return;
  ProcessFullBlock(inputs, outputs, n);
}

// Out of line, as is the full road below: the plain block of every nested module then runs in
// a small frame, without the stack arrays and the registers that only these need.
[[gnu::noinline]] void YAudioPlugin::PassUnprocessedChannels(float** inputs, float** outputs, int32_t n) {
  const int32_t stride = ChannelStride;
  const int32_t inBuses = inputs != nullptr ? InputBusCount : 0;
  const int32_t shared = std::min(inBuses, OutputBusCount);
  const int32_t processed = std::min(ProcessChannelCount, stride);
  int32_t line = 0;
  for (int32_t bus = 0; bus < OutputBusCount; ++bus) {
    for (int32_t k = processed; k < BusChannelCount && k < stride; ++k) {
      const std::ptrdiff_t slot = static_cast<std::ptrdiff_t>(bus) * stride + k;
      float* out = outputs[slot];
      if (bus >= shared) {
        CopyOrClear(nullptr, out, n);
        continue;
      }
      const float* in = inputs[slot];
      YDelayBuffer* delay = line < BypassDelayLines.count ? BypassDelayLines[line] : nullptr;
      ++line;
      if (out == nullptr) {
        if (delay != nullptr) FeedLine(delay, in, n);
      } else if (delay != nullptr && in != nullptr) {
        delay->Process(in, out, n);
      } else {
        CopyOrClear(in, out, n);
      }
    }
  }
}

[[gnu::noinline]] void YAudioPlugin::ProcessFullBlock(float** inputs, float** outputs, int32_t n) {
  const int32_t stride = ChannelStride;
  const int32_t inBuses = inputs != nullptr ? InputBusCount : 0;
  const int32_t processed = std::min(ProcessChannelCount, stride);
  // The output stage and the audition are off in nearly every module of a chain: their flags
  // are looked at here rather than in a call per module and block.
  if (AGCOn) ProcessOutputStageInput(inputs, n);

  // The dry signal must survive a host that processes in place and the channel modes, which
  // convert the inputs where they are. The multichannel modes (every nested module's) only
  // point at the channels, so for them the copy is made when an output shares a buffer
  // with an input, not for every module of a chain on every block.
  float* inputCopies[kMaximumSlots];
  YScratchHold scratch;
  float** in = inputs;
  const int32_t inputSlots = inBuses * stride;
  const bool dryAtRisk = EffectiveChannelMode != 0 &&
                         (EffectiveChannelMode < kChannelModeSurround ||
                          SharesBuffer(inputs, inputSlots, outputs, OutputBusCount * stride));
  if (inBuses > 0 && inputSlots <= kMaximumSlots && processed > 0 &&
      (inputs[0] == outputs[0] || dryAtRisk)) {
    const int64_t floats = static_cast<int64_t>(n) * processed * inBuses;
    if (floats * static_cast<int64_t>(sizeof(float)) <= INT_MAX) {
      scratch.node = YScratchBuffer::Acquire(static_cast<int32_t>(floats * sizeof(float)));
      float* next = scratch.node->data;
      for (int32_t i = 0; i < inputSlots; ++i) inputCopies[i] = inputs[i];
      for (int32_t bus = 0; bus < inBuses; ++bus) {
        for (int32_t c = 0; c < processed; ++c) {
          const std::ptrdiff_t slot = static_cast<std::ptrdiff_t>(bus) * stride + c;
          CopyOrClear(inputs[slot], next, n);
          inputCopies[slot] = next;
          next += n;
        }
      }
      in = inputCopies;
    }
  }

  const int32_t factor = OversamplingFactor;
  const int32_t buses = std::max(InputBusCount, OutputBusCount);
  const bool oversample = factor >= 2 && Oversampler != nullptr && Oversampler->IsActive() &&
                          OversamplerChannels.count >= buses * processed &&
                          buses * stride <= kMaximumSlots &&
                          static_cast<int64_t>(n) * factor <= INT_MAX;
  if (oversample) {
    float* upInputs[kMaximumSlots] = {};
    float* upOutputs[kMaximumSlots] = {};
    int32_t state = 0;
    for (int32_t bus = 0; bus < buses; ++bus) {
      for (int32_t c = 0; c < processed; ++c) {
        YOversamplerState& s = *OversamplerChannels[state++];
        const std::ptrdiff_t slot = static_cast<std::ptrdiff_t>(bus) * stride + c;
        if (InputBusCount > 0) {
          Oversampler->Upsample(s, bus < inBuses ? in[slot] : nullptr, n);
          upInputs[slot] = s.upsampled.GetData();
        } else {
          Oversampler->ClearOutput(s, n);
        }
        upOutputs[slot] = s.output.GetData();
      }
    }
    ProcessSubBlocks(InputBusCount > 0 ? upInputs : nullptr, upOutputs, factor * n);
    state = 0;
    for (int32_t bus = 0; bus < buses; ++bus) {
      for (int32_t c = 0; c < processed; ++c) {
        YOversamplerState& s = *OversamplerChannels[state++];
        float* out = bus < OutputBusCount ? outputs[static_cast<std::ptrdiff_t>(bus) * stride + c]
                                          : nullptr;
        if (out != nullptr) Oversampler->Downsample(s, out, n, false);
      }
    }
    ApplyOutputCeiling(outputs, n);
    clippedPeakChannels = 0;
  } else {
    ProcessSubBlocks(in, outputs, n);
  }
  FinishBlockOutputs(in, outputs, n, false);
}

void YAudioPlugin::FeedDryDelayLines(float** inputs, int32_t n) {
  // The dry lines keep the latest input, so a later bypass is aligned from its start.
  if (DryDelayLines.count == 0) return;
  const int32_t stride = ChannelStride;
  const int32_t shared = std::min(inputs != nullptr ? InputBusCount : 0, OutputBusCount);
  const int32_t processed = std::min(ProcessChannelCount, stride);
  for (int32_t bus = 0; bus < shared; ++bus) {
    for (int32_t c = 0; c < processed; ++c) {
      const int32_t index = bus * processed + c;
      if (index < DryDelayLines.count) {
        FeedLine(DryDelayLines[index], inputs[static_cast<std::ptrdiff_t>(bus) * stride + c], n);
      }
    }
  }
}

void YAudioPlugin::MixBypass(float** inputs, float** outputs, int32_t n, bool useDryDelay) {
  if (outputs == nullptr || n <= 0) return;
  const int32_t stride = ChannelStride;
  const int32_t processed = std::min(ProcessChannelCount, stride);
  const int32_t shared = std::min(inputs != nullptr ? InputBusCount : 0, OutputBusCount);
  const bool delayed = useDryDelay && DryDelayLines.count > 0;
  const double r = bypassRamp_;
  if (r >= kRampComplete) {
    for (int32_t bus = 0; bus < shared; ++bus) {
      for (int32_t c = 0; c < processed; ++c) {
        const std::ptrdiff_t slot = static_cast<std::ptrdiff_t>(bus) * stride + c;
        const int32_t index = bus * processed + c;
        float* out = outputs[slot];
        const float* in = inputs[slot];
        if (delayed && index < DryDelayLines.count) {
          if (out != nullptr && in != nullptr) {
            DryDelayLines[index]->Process(in, out, n);
          } else {
            FeedLine(DryDelayLines[index], in, n);
            CopyOrClear(nullptr, out, n);
          }
        } else {
          CopyOrClear(in, out, n);
        }
      }
    }
  } else {
    // A 50 ms linear crossfade; the processed weight rises while not bypassed.
    double step = 20.0 / SampleRate;
    if (!(step > 0) || step > 1) step = 1;
    double start = r;
    if (bypassState_) {
      start = 1.0 - r;
      step = -step;
    }
    double w = start;
    for (int32_t bus = 0; bus < shared; ++bus) {
      for (int32_t c = 0; c < processed; ++c) {
        const std::ptrdiff_t slot = static_cast<std::ptrdiff_t>(bus) * stride + c;
        const int32_t index = bus * processed + c;
        float* out = outputs[slot];
        const float* in = inputs[slot];
        YDelayBuffer* line = delayed && index < DryDelayLines.count ? DryDelayLines[index] : nullptr;
        w = start;
        for (int32_t i = 0; i < n; ++i) {
          const float x = in != nullptr ? in[i] : 0.0f;
          const float d = DelayStep(line, x);
          if (out != nullptr) out[i] = static_cast<float>((out[i] - d) * w + d);
          w = std::min(1.0, std::max(0.0, w + step));
        }
      }
    }
    if (shared > 0 && processed > 0) {
      bypassRamp_ = static_cast<float>(bypassState_ ? 1.0 - w : w);
    } else {
      // Nothing to fade: the crossfade still ends on time.
      const double moved = std::min(1.0, r + std::fabs(step) * n);
      bypassRamp_ = static_cast<float>(moved);
    }
  }
  for (int32_t bus = shared; bus < OutputBusCount; ++bus) {
    for (int32_t c = 0; c < processed; ++c) {
      CopyOrClear(nullptr, outputs[static_cast<std::ptrdiff_t>(bus) * stride + c], n);
    }
  }
  if ((FeatureBytes[5] & kExtraOutputs) != 0 && OutputBusCount > 1) {
    MixExtraOutputs(outputs + stride, n, std::min(processed, InternalChannelCount));
  }
}

void YAudioPlugin::ProcessSubBlocks(float** inputs, float** outputs, int32_t n) {
  // A nested module runs inside its parent's sub-block, which took its root's time for this
  // block before it ran its modules: one clock read per host block rather than one per module,
  // and no walk up to the root for every module.
  lastProcessingTime_ = Parent != nullptr ? Parent->lastProcessingTime_ : GetTickMillisecondTime();
  if ((processingFlags_ & kNoBlockProcessed) != 0) StartRampsAtTargets();
  processingFlags_ &= static_cast<uint8_t>(~kNoBlockProcessed);
  if (n <= 0) return;
  YChannelModeBlock block;
  ConvertChannelModeInput(block, inputs, outputs, n);
  float** in = InputBusCount > 0 ? block.inputs : nullptr;
  float** out = block.outputs;

  int32_t limitVariable = SubBlockSize;
  // Most blocks of most modules have no automation: the schedule's three steps are left out
  // while it holds nothing (a flush still goes through it), and taken up again as soon as a
  // change within the block schedules something.
  const bool flush = (tableFlags & kFlushScheduledAutomation) != 0;
  const int32_t step =
      std::max(1, !flush && ScheduleIdle(schedule_) ? std::min(limitVariable, n)
                                              : InterpolationPrepare(n, limitVariable, ModulationSubBlockSize));
  // Equal times keep their order: a stable insertion sort.
  YScheduledMIDIEvent* queue = midiEventQueue.GetData();
  for (int32_t i = 1; i < midiEventQueue.count; ++i) {
    const YScheduledMIDIEvent e = queue[i];
    int32_t j = i;
    while (j > 0 && queue[j - 1].time > e.time) {
      queue[j] = queue[j - 1];
      --j;
    }
    queue[j] = e;
  }
  int32_t firstEvent = INT_MAX;
  for (int32_t i = 0; i < midiEventQueue.count; ++i) {
    if (queue[i].time > 0) {
      firstEvent = queue[i].time;
      break;
    }
  }
  const int32_t grid = std::max(ModulationSubBlockSize, 1);
  modulationGridPhase_ = WrapToGrid(modulationGridPhase_, grid);
  rampGridPhase_ = WrapToGrid(rampGridPhase_, kRampGrid);
  // The rest of the grid's cell, when sub-blocks keep to the grid; the rest of the ramp
  // grid's while a host's change ramps.
  const auto toGrid = [&](int32_t length) {
    if (gridSubBlocks_) length = std::min(length, grid - modulationGridPhase_);
    if (schedule_.IsGridRampMoving()) length = std::min(length, kRampGrid - rampGridPhase_);
    return length;
  };
  int32_t limit = toGrid(std::min(step, firstEvent));
  subBlockOffset_ = 0;
  // A sub-block of len samples that ends inside a cell of the ramp grid, before the cell's
  // end or the next scheduled point: the samples from its end to there.
  const auto rampAhead = [&](int32_t len) {
    if (ScheduleIdle(schedule_) || !schedule_.IsGridRampMoving()) return 0;
    const int32_t end = std::min(kRampGrid - rampGridPhase_, schedule_.GetNextTime());
    return end > len ? end - len : 0;
  };
  int32_t ahead = 0;

  const int32_t stride = ChannelStride;
  const int32_t inputSlots = in != nullptr ? InputBusCount * stride : 0;
  const int32_t outputSlots = OutputBusCount * stride;
  // A modular host's mark of a block whose outputs its last module's clip measured (see the
  // core) stands only for the whole block on the driver's own arrays.
  const bool whole = limit >= n || inputSlots > kMaximumSlots || outputSlots > kMaximumSlots;
  if (whole) {
    DispatchDueMIDIEvents(n, false);
    ahead = rampAhead(n);
    rampSegmentLength_ = ahead > 0 ? n + ahead : 0;
    if (!ScheduleIdle(schedule_)) InterpolationProcess(n, n, ahead);
    RunSubBlock(in, out, n);
    modulationGridPhase_ = WrapToGrid(modulationGridPhase_ + n, grid);
    rampGridPhase_ = WrapToGrid(rampGridPhase_ + n, kRampGrid);
  } else {
    float* localIn[kMaximumSlots];
    float* localOut[kMaximumSlots];
    // Given back however the loop ends.
    struct Hold {
      YAudioPlugin* plugin;
      ~Hold() { plugin->ReleaseAfterSubBlocks(); }
    };
    HoldForSubBlocks();
    const Hold hold{this};
    for (int32_t i = 0; i < inputSlots; ++i) localIn[i] = in[i];
    for (int32_t i = 0; i < outputSlots; ++i) localOut[i] = out[i];
    int32_t remaining = n;
    while (remaining > 0) {
      int32_t len = toGrid(std::max(1, std::min(limit, remaining)));
      len = DispatchDueMIDIEvents(len, true);
      // An event or point at the current position cannot make an empty sub-block.
      len = std::max(1, std::min(len, remaining));
      ahead = rampAhead(len);
      rampSegmentLength_ = ahead > 0 ? len + ahead : 0;
      limit = ScheduleIdle(schedule_) ? limitVariable : InterpolationProcess(len, limitVariable, ahead);
      RunSubBlock(in != nullptr ? localIn : nullptr, localOut, len);
      modulationGridPhase_ = WrapToGrid(modulationGridPhase_ + len, grid);
      rampGridPhase_ = WrapToGrid(rampGridPhase_ + len, kRampGrid);
      remaining -= len;
      if (remaining > 0) {
        transport.samplePosition += len;
        subBlockOffset_ += len;
        if (ProcessingRate > 0) transport.position += len * transport.tempo / 60.0 / ProcessingRate;
        for (int32_t i = 0; i < inputSlots; ++i) {
          if (localIn[i] != nullptr) localIn[i] += len;
        }
        for (int32_t i = 0; i < outputSlots; ++i) {
          if (localOut[i] != nullptr) localOut[i] += len;
        }
      }
    }
  }
  // MIDI sent between blocks (MIDI thru) is at the start of the next one.
  subBlockOffset_ = 0;
  rampSegmentLength_ = 0;
  // The last sub-block's values stay where it took them, for the rest of its cell.
  if (!ScheduleIdle(schedule_)) InterpolationFinish(ahead);
  if (!whole || block.mode >= 0 || AuditionDifference) clippedPeakChannels = 0;
  ConvertChannelModeOutput(block, n);
  if (AuditionDifference) ApplyAuditionDifference(inputs, outputs, n);
}

int32_t YAudioPlugin::RampSpan(int32_t n) const {
  int64_t offset = 0;
  const YAudioPlugin* root = this;
  for (; root->Parent != nullptr; root = root->Parent) offset += root->subBlockOffset_;
  const int64_t rest = root->rampSegmentLength_ - offset;
  return root->rampSegmentLength_ > 0 && rest > n ? static_cast<int32_t>(rest) : n;
}

int32_t YAudioPlugin::DispatchDueMIDIEvents(int32_t length, bool limitByAutomation) {
  const int32_t count = midiEventQueue.count;
  if (count == 0) return length;
  YScheduledMIDIEvent* queue = midiEventQueue.GetData();
  int32_t dispatched = 0;
  while (dispatched < count && queue[dispatched].time <= 0) {
    ProcessMIDIEvent(0, queue[dispatched].message);
    ++dispatched;
  }
  // A message handled here may queue another (a trigger's release, due later): it joins the
  // waiting ones in time order instead of being cut off with the handled ones.
  const int32_t total = midiEventQueue.count;
  for (int32_t i = count; i < total; ++i) {
    const YScheduledMIDIEvent e = queue[i];
    int32_t j = i;
    while (j > dispatched && queue[j - 1].time > e.time) {
      queue[j] = queue[j - 1];
      --j;
    }
    queue[j] = e;
  }
  if (dispatched < total) length = std::min(length, queue[dispatched].time);
  if (limitByAutomation) length = std::min(length, schedule_.GetNextTime());
  if (length < 1) length = 1;
  // The queue keeps its room: the audio thread does not give memory back.
  const int32_t left = total - dispatched;
  if (dispatched > 0 && left > 0) {
    std::memmove(queue, queue + dispatched, static_cast<std::size_t>(left) * sizeof(YScheduledMIDIEvent));
  }
  midiEventQueue.count = left;
  for (int32_t i = 0; i < left; ++i) queue[i].time -= length;
  return length;
}
