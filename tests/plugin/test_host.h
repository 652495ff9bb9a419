#pragma once
// A host interface that records every call the plug-in core makes of its host, and a small
// plug-in whose own processing is a gain, so the core can be tested without a real adapter.
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/yexception.h"
#include "core/ytimer.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"

namespace testhost {

// A clock the test moves by hand.
struct ManualClock {
  static uint64_t& Now() {
    static uint64_t now = 1000000;
    return now;
  }
  static uint64_t Read() { return Now(); }
  ManualClock() { previous = SetMillisecondSource(&Read); }
  ~ManualClock() { SetMillisecondSource(previous); }
  void Advance(uint64_t ms) { Now() += ms; }
  YMillisecondSource previous;
};

struct Call {
  std::string name;
  int32_t row = -1;
  double value = 0;

  bool operator==(const Call& other) const {
    return name == other.name && row == other.row && value == other.value;
  }
};

// The product's event drive calls the host from its own thread, as a user-interface timer
// would, beside the test's thread: the record is kept under a lock.
class RecordingHost : public YAudioPluginInterface {
 public:
  void BeginEdit(int32_t row) override { Record({"BeginEdit", row, 0}); }
  void AutomateParameter(int32_t row, double value) override { Record({"AutomateParameter", row, value}); }
  void EndEdit(int32_t row) override { Record({"EndEdit", row, 0}); }
  void GenerateMIDIEvent(int32_t offset, const uint8_t message[4]) override {
    Record({"GenerateMIDIEvent", offset, static_cast<double>(message[0])});
  }
  void ReportLatency(int32_t samples) override {
    YAudioPluginInterface::ReportLatency(samples);
    Record({"ReportLatency", samples, 0});
  }
  void UpdateParameterNames() override { Record({"UpdateParameterNames", -1, 0}); }
  void NotifyPresetChanged() override { Record({"NotifyPresetChanged", -1, 0}); }

  int Count(const std::string& name) const {
    const std::lock_guard<std::mutex> hold(recording);
    int n = 0;
    for (const Call& c : calls) n += c.name == name ? 1 : 0;
    return n;
  }

  std::vector<Call> calls;

 private:
  void Record(Call call) {
    const std::lock_guard<std::mutex> hold(recording);
    calls.push_back(std::move(call));
  }
  mutable std::mutex recording;
};

// Multiplies every processed channel by gain, and counts what the core asks of it.
// A host that records nothing, so that many threads may call into it.
class QuietHost : public YAudioPluginInterface {
 public:
  void BeginEdit(int32_t) override {}
  void AutomateParameter(int32_t, double) override {}
  void EndEdit(int32_t) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t*) override {}
};

class GainPlugin : public YAudioPlugin {
 public:
  explicit GainPlugin(float outputGain = 1.0f)
      : YAudioPlugin(YPluginCreationContext{nullptr, YString("Test"), YString()}),
        gain(outputGain) {}
  ~GainPlugin() override {
    if (destroyed != nullptr) *destroyed = true;
  }

  void Initialize() override {
    ++initializeCalls;
    if (throwOnInitialize) throw YException("Test", "Initialize failed.", 0);
    YAudioPlugin::Initialize();
  }
  // The tables of most tests hold only their own rows: MIDI controllers only when asked.
  void CreateControllers() override {
    if (withMIDIControllers) {
      YAudioPlugin::CreateControllers();
      return;
    }
    const int32_t count = MIDIControllerCount;
    MIDIControllerCount = 0;
    YAudioPlugin::CreateControllers();
    // A nested child's count is the base's to set.
    if ((flagsA & kNestedChild) == 0) MIDIControllerCount = count;
  }
  // The tables of most tests hold only their own rows: the built-in parameters only when
  // asked, too.
  void RegisterParameters() override {
    if (withBuiltIns) {
      YAudioPlugin::RegisterParameters();
      return;
    }
    YAudioPluginBase::RegisterParameters();
    RegisterControllerParameters();
  }
  void Deinitialize() override {
    ++deinitializeCalls;
    YAudioPlugin::Deinitialize();
  }
  void Setup_Locked() override {
    ++setupCalls;
    YAudioPlugin::Setup_Locked();
  }
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    ++processCalls;
    for (int32_t bus = 0; bus < OutputBusCount; ++bus) {
      for (int32_t k = 0; k < ProcessChannelCount; ++k) {
        float* out = outputs[bus * ChannelStride + k];
        const float* in = inputs != nullptr && bus < InputBusCount
                              ? inputs[bus * ChannelStride + k]
                              : nullptr;
        for (int32_t i = 0; i < n; ++i) out[i] = in != nullptr ? in[i] * gain : 0.0f;
      }
    }
  }
  int32_t GetSilenceTail() override { return silenceTail; }
  int32_t GetLatency() override { return latency; }
  bool IsReady() override { return ready; }
  int32_t AdjustChannelCount(int32_t count) override {
    return YAudioPlugin::AdjustChannelCount(count);
  }

  float gain;
  bool throwOnInitialize = false;
  bool withMIDIControllers = false;
  bool withBuiltIns = false;
  bool* destroyed = nullptr;
  int32_t silenceTail = 0;
  int32_t latency = 0;
  bool ready = true;
  int initializeCalls = 0;
  int deinitializeCalls = 0;
  int setupCalls = 0;
  int processCalls = 0;
};

// Two input and two output channels of n samples and the pointer arrays a block takes.
struct StereoBlock {
  StereoBlock(int32_t n, float left, float right, float outLeft, float outRight)
      : l(n, left), r(n, right), outL(n, outLeft), outR(n, outRight) {}
  float** Inputs() {
    in[0] = l.data();
    in[1] = r.data();
    return in;
  }
  float** Outputs() {
    out[0] = outL.data();
    out[1] = outR.data();
    return out;
  }
  std::vector<float> l, r, outL, outR;
  float* in[2] = {nullptr, nullptr};
  float* out[2] = {nullptr, nullptr};
};

}  // namespace testhost
