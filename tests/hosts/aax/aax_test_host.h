#pragma once
// The host side of our AAX layer, as an AAX host would drive an effect: the controller of one
// instance with its transport, which records what the effect asks of the host; MIDI nodes; a
// view container; and the algorithm context of one instance with its audio, side-chain,
// buffer length, MIDI nodes and private data.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "aax/aax.h"
#include "aax/effect.h"
#include "aax/host.h"

namespace aaxtest {

using namespace platform::aax;

struct TestTransport final : AAX_ITransport {
  AAX_Result GetCurrentNativeSampleLocation(int64_t* position) const override {
    if (!hasSamplePosition) return AAX_ERROR_UNIMPLEMENTED;
    *position = samplePosition;
    return AAX_SUCCESS;
  }
  AAX_Result GetCurrentTempo(double* bpm) const override {
    if (!hasTempo) return AAX_ERROR_UNIMPLEMENTED;
    *bpm = tempo;
    return AAX_SUCCESS;
  }
  AAX_Result GetCurrentTickPosition(int64_t* position) const override {
    if (!hasTicks) return AAX_ERROR_UNIMPLEMENTED;
    *position = ticks;
    return AAX_SUCCESS;
  }
  AAX_Result GetCurrentMeter(int32_t* numerator, int32_t* denominator) const override {
    if (!hasMeter) return AAX_ERROR_UNIMPLEMENTED;
    *numerator = meterNumerator;
    *denominator = meterDenominator;
    return AAX_SUCCESS;
  }
  AAX_Result GetCurrentLoopPosition(bool* isLooping, int64_t* start, int64_t* end) const override {
    *isLooping = looping;
    *start = loopStart;
    *end = loopEnd;
    return AAX_SUCCESS;
  }
  AAX_Result IsTransportPlaying(bool* isPlaying) const override {
    *isPlaying = playing;
    return AAX_SUCCESS;
  }

  bool hasSamplePosition = true;
  int64_t samplePosition = 0;
  bool hasTempo = true;
  double tempo = 120;
  bool hasTicks = true;
  int64_t ticks = 0;
  bool hasMeter = true;
  int32_t meterNumerator = 4;
  int32_t meterDenominator = 4;
  bool looping = false;
  int64_t loopStart = 0;
  int64_t loopEnd = 0;
  bool playing = false;
};

// One request the effect made of the host.
struct Request {
  std::string kind;  // "touch", "release", "set"
  std::string id;
  double value = 0;
  bool operator==(const Request&) const = default;
};

class TestController final : public AAX_IController {
 public:
  AAX_Result GetSampleRate(double* rate) const override {
    *rate = sampleRate;
    return AAX_SUCCESS;
  }
  AAX_Result GetInputStemFormat(AAX_EStemFormat* format) const override {
    if (stemQueriesFail) return AAX_ERROR_UNIMPLEMENTED;
    *format = inputStem;
    return AAX_SUCCESS;
  }
  AAX_Result GetOutputStemFormat(AAX_EStemFormat* format) const override {
    if (stemQueriesFail) return AAX_ERROR_UNIMPLEMENTED;
    *format = outputStem;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t samples) override {
    latencies.push_back(samples);
    return AAX_SUCCESS;
  }
  AAX_ITransport* GetTransport() override { return withTransport ? &transport : nullptr; }
  AAX_Result PostTouchRequest(AAX_CParamID id) override {
    requests.push_back({"touch", id, 0});
    return AAX_SUCCESS;
  }
  AAX_Result PostReleaseRequest(AAX_CParamID id) override {
    requests.push_back({"release", id, 0});
    return AAX_SUCCESS;
  }
  // A host records the value and answers with the update, here at once (echo on) or never.
  AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override {
    requests.push_back({"set", id, value});
    if (echoTo != nullptr) {
      echoTo->UpdateParameterNormalizedValue(id, value, AAX_eUpdateSource_Parameter);
    }
    return AAX_SUCCESS;
  }
  AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    packets.emplace_back(field, std::vector<uint8_t>(bytes, bytes + size));
    return AAX_SUCCESS;
  }

  double sampleRate = 48000;
  AAX_EStemFormat inputStem = AAX_eStemFormat_Stereo;
  AAX_EStemFormat outputStem = AAX_eStemFormat_Stereo;
  bool stemQueriesFail = false;
  bool withTransport = true;
  TestTransport transport;
  AAX_CEffectParameters* echoTo = nullptr;
  std::vector<int32_t> latencies;
  std::vector<Request> requests;
  std::vector<std::pair<AAX_CFieldIndex, std::vector<uint8_t>>> packets;
};

class TestMIDINode final : public AAX_IMIDINode {
 public:
  AAX_CMidiStream* GetNodeBuffer() override {
    stream.mBufferSize = static_cast<uint32_t>(incoming.size());
    stream.mBuffer = incoming.empty() ? nullptr : incoming.data();
    return &stream;
  }
  AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override {
    posted.push_back(*packet);
    return AAX_SUCCESS;
  }
  static AAX_CMidiPacket Packet(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2) {
    AAX_CMidiPacket packet;
    packet.mTimestamp = time;
    packet.mLength = 3;
    packet.mData[0] = status;
    packet.mData[1] = data1;
    packet.mData[2] = data2;
    return packet;
  }

  std::vector<AAX_CMidiPacket> incoming;
  std::vector<AAX_CMidiPacket> posted;
  AAX_CMidiStream stream;
};

class TestViewContainer final : public AAX_IViewContainer {
 public:
  int32_t GetType() override { return type; }
  void* GetPtr() override { return window; }
  AAX_Result GetModifiers(uint32_t* value) override {
    *value = modifiers;
    return AAX_SUCCESS;
  }
  AAX_Result SetViewSize(AAX_Point& size) override {
    sizes.push_back(size);
    return AAX_SUCCESS;
  }
  AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t value) override {
    clicks.push_back({"down", id, static_cast<double>(value)});
    return AAX_SUCCESS;
  }
  AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t value) override {
    clicks.push_back({"up", id, static_cast<double>(value)});
    return AAX_SUCCESS;
  }

  int32_t type = AAX_eViewContainer_Type_HWND;
  // The host's window the container stands for.
  void* window = nullptr;
  uint32_t modifiers = 0;
  std::vector<AAX_Point> sizes;
  std::vector<Request> clicks;
};

// The algorithm context of one instance: the pointer-sized fields in the order the
// description declares them, and the buffers behind them. The input array holds the main
// input's channels, then the side-chain's.
struct AlgorithmContext {
  AlgorithmContext(int32_t mainChannels, int32_t sideChainChannels, int32_t outputChannels,
                   int32_t blockLength)
      : main(mainChannels, std::vector<float>(blockLength)),
        side(sideChainChannels, std::vector<float>(blockLength)),
        out(outputChannels, std::vector<float>(blockLength)),
        length(blockLength),
        sideChainPosition(mainChannels) {
    for (auto& channel : main) inputs.push_back(channel.data());
    for (auto& channel : side) inputs.push_back(channel.data());
    for (auto& channel : out) outputs.push_back(channel.data());
    fields[0] = inputs.data();
    fields[1] = sideChainChannels > 0 ? &sideChainPosition : nullptr;
    fields[2] = outputs.data();
    fields[3] = &length;
    fields[7] = privateData.data();
  }
  AlgorithmContext(const AlgorithmContext&) = delete;
  AlgorithmContext& operator=(const AlgorithmContext&) = delete;

  // What a host does before the first block: the effect fills the private data field.
  void Bind(AAX_CEffectParameters& effect) {
    effect.ResetFieldData(7, privateData.data(), static_cast<uint32_t>(privateData.size()));
  }
  void SetMIDI(TestMIDINode* in, TestMIDINode* outNode) {
    fields[5] = in;
    fields[6] = outNode;
  }
  // The context as the process procedure receives it.
  void* Context() { return fields.data(); }

  std::vector<std::vector<float>> main, side, out;
  std::vector<float*> inputs, outputs;
  int32_t length;
  int32_t sideChainPosition;
  std::array<uint8_t, 8> privateData{};
  std::array<void*, 8> fields{};
};

// A chunk record with room for `size` data bytes.
struct ChunkBuffer {
  explicit ChunkBuffer(uint32_t size) : bytes(kAAX_ChunkHeaderSize + size + 8, 0) {}
  AAX_SPlugInChunk* Get() { return reinterpret_cast<AAX_SPlugInChunk*>(bytes.data()); }
  std::vector<uint8_t> bytes;
};

}  // namespace aaxtest
