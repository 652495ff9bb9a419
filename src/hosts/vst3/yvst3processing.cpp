// The audio-thread side of the VST 3 adapter: one process call turned into the framework's
// block call, and the plug-in's MIDI output handed to the host.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/yexception.h"
#include "core/yrealtime.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "plugin/yaligneddry.h"
#include "plugin/yaudioplugin.h"

namespace yvst3 {

namespace {

// The most channels of all buses together that one process call maps.
constexpr int32 kMaxChannelSlots = 64;

uint8_t ScaledByte(double value) {
  // NaN and values outside 0..1 are held to the range, so the byte stays a MIDI data byte.
  const double held = value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0;
  return static_cast<uint8_t>(std::nearbyint(held * 127.0));
}

bool IsNoteInRange(int16 channel, int16 pitch) {
  return channel >= 0 && channel <= 15 && pitch >= 0 && pitch <= 127;
}

}  // namespace

void YAudioPluginVST3Adapter::ApplyParameterChanges(ProcessData& data) {
  IParameterChanges* changes = data.inputParameterChanges;
  if (changes == nullptr) return;
  const int32 queues = changes->getParameterCount();
  for (int32 q = 0; q < queues; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (queue == nullptr) continue;
    const ParamID id = queue->getParameterId();
    const int32 points = queue->getPointCount();
    for (int32 p = 0; p < points; ++p) {
      int32 offset = 0;
      double value = 0.0;
      if (queue->getPoint(p, offset, value) != kResultOk) continue;
      // Each point takes effect at its own sample, also on a block's last one: moved to the
      // next block's first, it would land a sample later than at any other block size.
      ApplyHostValue(id, offset, value);
    }
  }
}

void YAudioPluginVST3Adapter::FillTransport(const ProcessContext* context) {
  YTransportInfo& t = GetTransport();
  t.Reset();
  if (context == nullptr) return;
  const uint32 state = context->state;
  if ((state & ProcessContext::kTempoValid) != 0 && context->tempo > 1.0) t.tempo = context->tempo;
  if ((state & ProcessContext::kProjectTimeMusicValid) != 0) t.position = context->projectTimeMusic;
  t.samplePosition = context->projectTimeSamples;
  if ((state & ProcessContext::kTimeSigValid) != 0) {
    t.timeSigNumerator = context->timeSigNumerator < 1 ? 1 : context->timeSigNumerator;
    t.timeSigDenominator = context->timeSigDenominator < 1 ? 1 : context->timeSigDenominator;
  }
  if ((state & ProcessContext::kBarPositionValid) != 0) {
    int32 q = t.timeSigDenominator / 4;
    if (q < 1) q = 1;
    t.barStart = std::nearbyint(context->barPositionMusic * q) / q;
  }
  if ((state & ProcessContext::kCycleActive) != 0 &&
      context->cycleStartMusic < context->cycleEndMusic - 1e-10) {
    t.cycleStart = context->cycleStartMusic;
    t.cycleEnd = context->cycleEndMusic;
  }
  if ((state & ProcessContext::kPlaying) != 0) t.flags |= YTransportInfo::kPlaying;
}

void YAudioPluginVST3Adapter::ScheduleInputEvents(IEventList* list) {
  YAudioPlugin* wrapped = GetPlugin();
  if (list == nullptr || wrapped == nullptr) return;
  const int32 count = list->getEventCount();
  for (int32 i = 0; i < count; ++i) {
    Event e{};
    if (list->getEvent(i, e) != kResultOk) continue;
    uint8_t message[4] = {0, 0, 0, 1};
    // Fields outside MIDI's ranges are dropped rather than folded into another message (a
    // channel of 32 would turn a note into a controller).
    switch (e.type) {
      case Event::kNoteOnEvent:
        if (!IsNoteInRange(e.noteOn.channel, e.noteOn.pitch)) continue;
        message[0] = static_cast<uint8_t>((e.noteOn.velocity != 0.0f ? 0x90 : 0x80) | e.noteOn.channel);
        message[1] = static_cast<uint8_t>(e.noteOn.pitch);
        message[2] = ScaledByte(e.noteOn.velocity);
        break;
      case Event::kNoteOffEvent:
        if (!IsNoteInRange(e.noteOff.channel, e.noteOff.pitch)) continue;
        message[0] = static_cast<uint8_t>(0x80 | e.noteOff.channel);
        message[1] = static_cast<uint8_t>(e.noteOff.pitch);
        message[2] = ScaledByte(e.noteOff.velocity);
        break;
      case Event::kPolyPressureEvent:
        if (!IsNoteInRange(e.polyPressure.channel, e.polyPressure.pitch)) continue;
        message[0] = static_cast<uint8_t>(0xA0 | e.polyPressure.channel);
        message[1] = static_cast<uint8_t>(e.polyPressure.pitch);
        message[2] = ScaledByte(e.polyPressure.pressure);
        break;
      case Event::kDataEvent: {
        const uint32 size = e.data.bytes != nullptr ? e.data.size : 0;
        for (uint32 b = 0; b < 4; ++b) message[b] = b < size ? e.data.bytes[b] : 0;
        break;
      }
      default:
        continue;
    }
    wrapped->ScheduleMIDIEvent(e.sampleOffset, message);
  }
}

void YAudioPluginVST3Adapter::DeliverOutputChanges(ProcessData& data) {
  YAudioPlugin* wrapped = GetPlugin();
  IParameterChanges* out = data.outputParameterChanges;
  if (wrapped == nullptr || out == nullptr || wrapped->audioReports.IsEmpty()) return;
  // One reader of the kept reports at a time: while the thread that drains events takes them,
  // they go out from there or with a later block. The settings lock is not what decides: a
  // thread that holds it while it waits for the processing lock (a set-up posted by a mode
  // switch) would hold the reports back for as long as blocks keep that lock busy.
  YQueueReader reader(wrapped->audioReports);
  if (!reader.IsHeld()) return;
  const int32 offset = data.numSamples > 0 ? data.numSamples - 1 : 0;
  const auto add = [&](int32_t row, double value) {
    if (row < 0 || row >= wrapped->GetPublicParameterCount()) return;
    int32 index = 0;
    IParamValueQueue* queue = out->addParameterData(static_cast<ParamID>(row), index);
    if (queue != nullptr) queue->addPoint(offset, value, index);
  };
  wrapped->audioReports.TakeAll([&](int32_t, int32_t row, double value) { add(row, value); });
}

namespace {

// The host's channels in one row, each output bus's beside the input bus of its index, so
// that an output channel and the input it passes through share a place: at most limit of
// them into inputs and, where given, outputs. The count gathered.
int32 GatherDryChannels(const ProcessData& data, float** inputs, float** outputs, int32 limit) {
  int32 count = 0;
  for (int32 b = 0; b < data.numOutputs && data.outputs != nullptr && count < limit; ++b) {
    const AudioBusBuffers& out = data.outputs[b];
    const AudioBusBuffers* in = b < data.numInputs && data.inputs != nullptr ? &data.inputs[b] : nullptr;
    for (int32 k = 0; k < out.numChannels && count < limit; ++k, ++count) {
      if (outputs != nullptr) outputs[count] = out.channelBuffers32 != nullptr ? out.channelBuffers32[k] : nullptr;
      inputs[count] = in != nullptr && in->channelBuffers32 != nullptr && k < in->numChannels
                          ? in->channelBuffers32[k]
                          : nullptr;
    }
  }
  return count;
}

}  // namespace

void YAudioPluginVST3Adapter::PassThroughDry(ProcessData& data) {
  constexpr int32 kSlots = 64;
  // Only the first count entries are ever read, and each of them is written: the arrays are
  // not cleared on every block.
  float* inputs[kSlots];
  float* outputs[kSlots];
  const int32 count = GatherDryChannels(data, inputs, outputs, kSlots);
  PassThroughAligned(inputs, count, outputs, count, data.numSamples);
}

void YAudioPluginVST3Adapter::KeepDryInput(ProcessData& data) {
  // The inputs as far as the line keeps channels: every processed block hands them over, and
  // the outputs are not needed for it.
  float* inputs[YAlignedDry::kChannels];
  const int32 count = GatherDryChannels(data, inputs, nullptr, YAlignedDry::kChannels);
  YAudioPluginInterface::KeepDryInput(inputs, count, data.numSamples);
}

void YAudioPluginVST3Adapter::DeliverMidiOutput(IEventList* list) {
  YTryLock lock(&midiOutLock);
  if (!lock.IsHeld()) return;
  for (int32 i = 0; i < midiOutCount; ++i) {
    Event& e = midiOutEvents[i];
    if (e.type == Event::kDataEvent) e.data.bytes = midiOutBytes[i];
    list->addEvent(e);
  }
  midiOutCount = 0;
}

tresult YAudioPluginVST3Adapter::process(ProcessData& data) {
  // First of all: the parameter changes below already run on the audio thread.
  const YAudioThreadScope audioThread;
  GuardedRun("YAudioPluginVST3Adapter::process", [&] {
    // Only a call with samples names the host's processing thread: a flush may come from
    // any of its threads.
    if (data.numSamples > 0) processThread.store(std::this_thread::get_id(), std::memory_order_release);
    // A call without samples flushes parameters: hosts send the changes made while the
    // transport is stopped this way, and they would be lost otherwise.
    ApplyParameterChanges(data);
    hostValuesStale.store(true, std::memory_order_release);
    if (data.numSamples < 1) {
      ScheduleInputEvents(data.inputEvents);
      return;
    }
    FillTransport(data.processContext);
    YAudioPlugin* wrapped = GetPlugin();
    if (wrapped == nullptr) return;
    const YHostBlock block(*this);
    if (!block.IsHeld()) {
      PassThroughDry(data);
      return;
    }
    ScheduleInputEvents(data.inputEvents);
    if (data.numInputs == 0 && data.numOutputs == 0) return;
    KeepDryInput(data);
    const int32 stride = wrapped->ChannelStride;
    const int32 inBuses = wrapped->InputBusCount;
    const int32 outBuses = wrapped->GetOutputBusCount();
    if (stride < 1 || inBuses * stride > kMaxChannelSlots || outBuses * stride > kMaxChannelSlots) {
      return;
    }
    // The plug-in reads its own buses' slots only: those start empty, not the whole arrays.
    float* inputs[kMaxChannelSlots];
    float* outputs[kMaxChannelSlots];
    std::fill(inputs, inputs + inBuses * stride, nullptr);
    const int32 outSlots = std::min(std::max(outBuses, wrapped->OutputBusCount) * stride, kMaxChannelSlots);
    std::fill(outputs, outputs + outSlots, nullptr);
    const auto map = [stride](float** slots, int32 buses, const AudioBusBuffers* host,
                              int32 hostBuses) {
      for (int32 b = 0; b < buses && b < hostBuses && host != nullptr; ++b) {
        if (host[b].channelBuffers32 == nullptr || host[b].numChannels < 1) continue;
        const int32 n = host[b].numChannels < stride ? host[b].numChannels : stride;
        for (int32 k = 0; k < n; ++k) slots[b * stride + k] = host[b].channelBuffers32[k];
      }
    };
    map(inputs, inBuses, data.inputs, data.numInputs);
    map(outputs, outBuses, data.outputs, data.numOutputs);
    ProcessAudio(inputs, outputs, data.numSamples);
    if (data.outputEvents != nullptr) DeliverMidiOutput(data.outputEvents);
    DeliverOutputChanges(data);
  });
  return kResultOk;
}

void YAudioPluginVST3Adapter::GenerateMIDIEvent(int32_t sampleOffset, const uint8_t message[4]) {
  Event e{};
  e.sampleOffset = sampleOffset;
  const uint8_t status = message[0];
  const int16 channel = static_cast<int16>(status & 0x0F);
  const uint8_t data1 = message[1] & 0x7F;
  const uint8_t data2 = message[2] & 0x7F;
  constexpr float kOne127th = 0.007874016f;
  bool dataEvent = false;
  switch (status & 0xF0) {
    case 0x80:
      e.type = Event::kNoteOffEvent;
      e.noteOff = NoteOffEvent{channel, data1, data2 * kOne127th, -1, 0.0f};
      break;
    case 0x90:
      e.type = Event::kNoteOnEvent;
      e.noteOn = NoteOnEvent{channel, data1, 0.0f, data2 * kOne127th, 0, -1};
      break;
    case 0xA0:
      e.type = Event::kPolyPressureEvent;
      e.polyPressure = PolyPressureEvent{channel, data1, data2 * kOne127th, -1};
      break;
    case 0xB0:
      e.type = Event::kLegacyMIDICCOutEvent;
      e.midiCCOut = LegacyMIDICCOutEvent{data1, static_cast<int8>(channel), static_cast<int8>(data2),
                                         static_cast<int8>(message[3] & 0x7F)};
      break;
    case 0xC0:
      e.type = Event::kLegacyMIDICCOutEvent;
      e.midiCCOut = LegacyMIDICCOutEvent{static_cast<uint8>(kCtrlProgramChange),
                                         static_cast<int8>(channel), static_cast<int8>(data1), 0};
      break;
    case 0xD0:
      e.type = Event::kLegacyMIDICCOutEvent;
      e.midiCCOut = LegacyMIDICCOutEvent{static_cast<uint8>(kAfterTouch), static_cast<int8>(channel),
                                         static_cast<int8>(data1), 0};
      break;
    case 0xE0:
      e.type = Event::kLegacyMIDICCOutEvent;
      e.midiCCOut = LegacyMIDICCOutEvent{static_cast<uint8>(kPitchBend), static_cast<int8>(channel),
                                         static_cast<int8>(data1), static_cast<int8>(data2)};
      break;
    default:
      e.type = Event::kDataEvent;
      e.data.size = 4;
      e.data.type = DataEvent::kMidiSysEx;
      dataEvent = true;
      break;
  }
  YTryLock lock(&midiOutLock);
  if (!lock.IsHeld() || midiOutCount >= kMidiOutCapacity) return;
  if (dataEvent) std::memcpy(midiOutBytes[midiOutCount], message, 4);
  midiOutEvents[midiOutCount++] = e;
}

}  // namespace yvst3
