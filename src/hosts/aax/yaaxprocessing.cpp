// The per-block work of an AAX instance: the field data that lets the process procedure find
// its adapter, the transport, MIDI in and out, and the bus pointer arrays handed to the core.
#include <cmath>
#include <cstring>

#include "core/yexception.h"
#include "core/yrealtime.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"
#include "plugin/yaudioplugin.h"

using namespace platform::aax;

namespace {

// Bus slots of the pointer arrays on the stack; a plug-in with a wider stride is not run
// rather than overrun them.
constexpr int32_t kMaxStride = 32;
constexpr int32_t kMaxOutputBuses = 8;
// AAX hosts deliver the side-chain as one channel after the main input's channels.
constexpr int32_t kSideChainChannels = 1;
// Channels of each extra output stem (the description declares them stereo).
constexpr int32_t kAuxStemChannels = 2;

// The bar that holds a position, counted in whole quarter notes: floor, also below 0.
double BarStartOf(double position, int32_t numerator) {
  const int64_t quarter = static_cast<int64_t>(std::floor(position));
  int64_t offset = quarter % numerator;
  if (offset < 0) offset += numerator;
  return static_cast<double>(quarter - offset);
}

}  // namespace

AAX_Result YAudioPluginAAXAdapter::ResetFieldData(AAX_CFieldIndex field, void* data,
                                                  uint32_t size) {
  if (field != kFieldPrivateData || data == nullptr) return AAX_SUCCESS;
  std::memset(data, 0, size);
  YAudioPluginAAXAdapter* self = this;
  if (size >= sizeof(self)) std::memcpy(data, &self, sizeof(self));
  return AAX_SUCCESS;
}

void YAudioPluginAAXAdapter::ProcessContexts(void* const* begin, void* const* end) {
  const YAudioThreadScope audioThread;
  GuardedRun("YAudioPluginAAXAdapter::YAAXProcessCallback", [&] {
    if (begin == nullptr || end == nullptr) return;
    for (void* const* instance = begin; instance < end; ++instance) {
      void* const* context = static_cast<void* const*>(*instance);
      if (context == nullptr) continue;
      void* block = context[YAudioPluginAAXAdapter::kFieldPrivateData];
      if (block == nullptr) continue;
      YAudioPluginAAXAdapter* adapter = nullptr;
      std::memcpy(&adapter, block, sizeof(adapter));
      // A field the host never initialised holds no adapter.
      if (adapter != nullptr) adapter->Process(context);
    }
  });
}

void YAudioPluginAAXAdapter::GetPlaybackInfo() {
  YTransportInfo& info = GetTransport();
  info.Reset();
  GuardedRun("YAudioPluginAAXAdapter::GetPlaybackInfo", [&] {
    AAX_ITransport* hostTransport = Transport();
    if (hostTransport == nullptr) return;
    int64_t samplePosition = 0;
    if (hostTransport->GetCurrentNativeSampleLocation(&samplePosition) == AAX_SUCCESS) {
      info.samplePosition = samplePosition;
    }
    double tempo = -1;
    if (hostTransport->GetCurrentTempo(&tempo) == AAX_SUCCESS) info.tempo = tempo;
    int32_t numerator = 4;
    int32_t denominator = 4;
    if (hostTransport->GetCurrentMeter(&numerator, &denominator) != AAX_SUCCESS || numerator < 1 ||
        denominator < 1) {
      numerator = 4;
      denominator = 4;
    }
    info.timeSigNumerator = numerator;
    info.timeSigDenominator = denominator;
    // Without a tick position the position stays unknown, not 0: the core fills it in.
    int64_t ticks = 0;
    if (hostTransport->GetCurrentTickPosition(&ticks) == AAX_SUCCESS) {
      info.position = AAX_TicksToQuarters(ticks);
      info.barStart = BarStartOf(info.position, numerator);
    }
    bool looping = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    if (hostTransport->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd) == AAX_SUCCESS &&
        looping) {
      info.cycleStart = AAX_TicksToQuarters(loopStart);
      info.cycleEnd = AAX_TicksToQuarters(loopEnd);
    }
    bool playing = false;
    if (hostTransport->IsTransportPlaying(&playing) == AAX_SUCCESS && playing) {
      info.flags |= YTransportInfo::kPlaying;
    }
  });
}

void YAudioPluginAAXAdapter::Process(void* const* context) {
  GuardedRun("YAudioPluginAAXAdapter::Process", [&] {
    YAudioPlugin* wrapped = GetPlugin();
    if (wrapped == nullptr || context == nullptr) return;
    const auto* lengthField = static_cast<const int32_t*>(context[kFieldBufferLength]);
    const int32_t length = lengthField != nullptr ? *lengthField : 0;
    if (length < 0) return;
    GetPlaybackInfo();
    const YHostBlock block(*this);
    if (!block.IsHeld()) {
      // The host's main stems pass through; the aux stems' count is the set-up's.
      PassThroughDry(static_cast<float* const*>(context[kFieldAudioIn]), hostInputChannels,
                     static_cast<float* const*>(context[kFieldAudioOut]), hostOutputChannels,
                     length);
      return;
    }

    if ((wrapped->MIDIFlags & YAudioPlugin::kTakesMIDIInput) != 0) {
      auto* node = static_cast<AAX_IMIDINode*>(context[kFieldMIDIIn]);
      const AAX_CMidiStream* stream = node != nullptr ? node->GetNodeBuffer() : nullptr;
      if (stream != nullptr && stream->mBuffer != nullptr) {
        for (uint32_t i = 0; i < stream->mBufferSize; ++i) {
          const AAX_CMidiPacket& packet = stream->mBuffer[i];
          // Data bytes have seven bits; a host's stray high bit would be read as a status.
          const uint8_t message[4] = {packet.mData[0], static_cast<uint8_t>(packet.mData[1] & 0x7F),
                                      static_cast<uint8_t>(packet.mData[2] & 0x7F),
                                      packet.mData[3]};
          wrapped->ScheduleMIDIEvent(static_cast<int32_t>(packet.mTimestamp), message);
        }
      }
    }

    const int32_t stride = wrapped->ChannelStride;
    if (stride < 1 || stride > kMaxStride) return;
    const int32_t buses = wrapped->InputBusCount < 2 ? wrapped->InputBusCount : 2;
    float* inputs[2 * kMaxStride] = {};
    auto* const* hostInputs = static_cast<float* const*>(context[kFieldAudioIn]);
    const int32_t mainChannels = hostInputChannels < stride ? hostInputChannels : stride;
    if (buses >= 1 && hostInputs != nullptr) {
      for (int32_t k = 0; k < mainChannels; ++k) inputs[k] = hostInputs[k];
    }
    if (buses >= 2 && hostInputs != nullptr && context[kFieldSideChainIn] != nullptr) {
      const int32_t position = *static_cast<const int32_t*>(context[kFieldSideChainIn]);
      // The host's array holds the main channels and the side-chain after them; a position
      // that points anywhere else takes nothing.
      const int32_t available = position >= hostInputChannels
                                    ? SideChainChannelsAvailable(
                                          position, mainChannels,
                                          hostInputChannels + kSideChainChannels)
                                    : 0;
      for (int32_t k = 0; k < available; ++k) inputs[stride + k] = hostInputs[position + k];
    }

    auto* const* hostOutputs = static_cast<float* const*>(context[kFieldAudioOut]);
    if (hostOutputs == nullptr) return;
    const int32_t outputBuses = wrapped->OutputBusCount;
    if (outputBuses < 1 || outputBuses > kMaxOutputBuses) return;
    // The core completes the arrays it is given in place, so it gets arrays of our own and
    // never writes past the host's.
    float* outputs[kMaxOutputBuses * kMaxStride] = {};
    const int32_t mainOutputs = hostOutputChannels < stride ? hostOutputChannels : stride;
    for (int32_t k = 0; k < mainOutputs; ++k) outputs[k] = hostOutputs[k];
    const int32_t auxChannels = kAuxStemChannels < stride ? kAuxStemChannels : stride;
    for (int32_t bus = 1; bus < outputBuses; ++bus) {
      for (int32_t k = 0; k < auxChannels; ++k) {
        outputs[bus * stride + k] = hostOutputs[hostOutputChannels + (bus - 1) * kAuxStemChannels + k];
      }
    }
    // A host that gave no input stem gives no input array the core could complete.
    ProcessAudio(buses > 0 && mainChannels > 0 ? inputs : nullptr, outputs, length);

    if ((wrapped->MIDIFlags & YAudioPlugin::kProducesMIDIOutput) != 0) {
      PostMIDIOutput(static_cast<AAX_IMIDINode*>(context[kFieldMIDIOut]));
    }
  });
}

void YAudioPluginAAXAdapter::PostMIDIOutput(AAX_IMIDINode* node) {
  // Never waits: when another thread is adding an event now, the queue goes out with the
  // next block.
  YTryLock lock(&midiLock);
  if (!lock.IsHeld()) return;
  if (node != nullptr) {
    for (int32_t i = 0; i < midiCount; ++i) node->PostMIDIPacket(&midiQueue[i]);
  }
  midiCount = 0;
}

void YAudioPluginAAXAdapter::GenerateMIDIEvent(int32_t sampleOffset, const uint8_t message[4]) {
  GuardedRun("YAudioPluginAAXAdapter::GenerateMIDIEvent", [&] {
    YLock lock(&midiLock, true, true);
    // The storage is made once; a block that produces more than it holds drops the rest.
    if (midiCount >= midiCapacity) return;
    AAX_CMidiPacket& packet = midiQueue[midiCount];
    packet = AAX_CMidiPacket{};
    packet.mTimestamp = static_cast<uint32_t>(sampleOffset < 0 ? 0 : sampleOffset);
    packet.mLength = 4;
    std::memcpy(packet.mData, message, 4);
    packet.mIsImmediate = 0;
    ++midiCount;
  });
}
