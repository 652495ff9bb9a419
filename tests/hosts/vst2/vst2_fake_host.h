#pragma once
// A VST2 host for the adapter's tests: its callback answers from fields a test sets and
// records every call, and a small plug-in with a main and a side-chain bus whose output
// shows which input channels reached it.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "control/ymultiparameter.h"
#include "core/yrealtime.h"
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "plugin/test_host.h"
#include "plugin/yformattedparameter.h"
#include "vst2/vst2.h"
#include "win32/message_box.h"

namespace vst2test {

using namespace platform::vst2;

struct HostCall {
  int32_t opcode;
  int32_t index;
  intptr_t value;
  float opt;
};

struct FakeHost {
  FakeHost() : previousBox(platform::SetMessageBoxHook(&CountBox)) {
    current = this;
    boxes = 0;
  }
  ~FakeHost() {
    current = nullptr;
    platform::SetMessageBoxHook(previousBox);
  }

  static intptr_t Callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                           void* ptr, float opt) {
    FakeHost* host = current;
    if (host == nullptr) return 0;
    // The time, the process level and MIDI out belong to the block; anything else that
    // changes the host's state is reported when it arrives on the audio thread.
    if (opcode != audioMasterGetTime && opcode != audioMasterProcessEvents &&
        opcode != audioMasterGetCurrentProcessLevel && opcode != audioMasterVersion) {
      yrealtime::ReportHostCall("VST2 host callback");
    }
    {
      // The plug-in's event drive calls back from its own thread beside the test's.
      std::lock_guard<std::mutex> hold(host->callsLock);
      host->calls.push_back({opcode, index, value, opt});
    }
    switch (opcode) {
      case audioMasterVersion:
        return host->version;
      case audioMasterGetProductString:
        CopyHostText(static_cast<char*>(ptr), host->product.c_str(), kVstMaxProductStrLen);
        return 1;
      case audioMasterGetCurrentProcessLevel:
        return host->processLevel;
      case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(host->timeInfo);
      case audioMasterProcessEvents: {
        const VstEvents* events = static_cast<const VstEvents*>(ptr);
        std::lock_guard<std::mutex> hold(host->callsLock);
        for (int32_t i = 0; i < events->numEvents; ++i) {
          host->midiOut.push_back(*reinterpret_cast<const VstMidiEvent*>(events->events[i]));
        }
        return 1;
      }
      case audioMasterAutomate:
        if (host->onAutomate) host->onAutomate(effect, index, opt);
        return 1;
      case audioMasterIOChanged:
        return 1;
      default:
        return 0;
    }
  }

  int Count(int32_t opcode) const {
    std::lock_guard<std::mutex> hold(callsLock);
    int n = 0;
    for (const HostCall& c : calls) n += c.opcode == opcode ? 1 : 0;
    return n;
  }

  static int CountBox(const char16_t*, const char16_t*, uint32_t) {
    ++boxes;
    return platform::IDOK;
  }

  static inline FakeHost* current = nullptr;
  static inline int boxes = 0;
  platform::MessageBoxHook previousBox;
  intptr_t version = kVstVersion;
  std::string product = "Test Host";
  // What the host answers for the calling thread: the user level, as for calls made off its
  // processing thread.
  intptr_t processLevel = kVstProcessLevelUser;
  VstTimeInfo* timeInfo = nullptr;
  std::function<void(AEffect*, int32_t, float)> onAutomate;
  mutable std::mutex callsLock;
  std::vector<HostCall> calls;
  std::vector<VstMidiEvent> midiOut;
};

// Main and side-chain inputs, one output: output channel k = main k + 10 x side-chain k, so
// a test reads off which host channels each bus got. Two parameters, whose value texts and
// units a test can set.
class SideChainPlugin : public testhost::GainPlugin {
 public:
  struct TextParameter : YValueParameter {
    YString GetValueText() override {
      return text.GetLength() > 0 ? text : YValueParameter::GetValueText();
    }
    YString GetLabel() override { return label; }
    YString text;
    YString label;
  };

  explicit SideChainPlugin(const char* mainBus = "Main", const char* firstName = "Gain") {
    InputBusCount = 2;
    main = YString::ConstructFromAscii(mainBus);
    first.InitializeFormatted(this, YString::ConstructFromAscii(firstName), YString(), YString());
    second.InitializeFormatted(this, YString("Mix"), YString(), YString());
    OutputOptions = 0;
  }
  YString GetInputBusName(int32_t index) const override {
    return index == 0 ? main : YString("Side-chain");
  }
  YString GetOutputBusName(int32_t) const override { return YString("Out"); }
  YString GetProgramName() override { return program; }
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    for (int32_t k = 0; k < ProcessChannelCount; ++k) {
      const float* m = inputs != nullptr ? inputs[k] : nullptr;
      const float* s = inputs != nullptr ? inputs[ChannelStride + k] : nullptr;
      for (int32_t i = 0; i < n; ++i) {
        outputs[k][i] = (m != nullptr ? m[i] : 0.0f) + 10.0f * (s != nullptr ? s[i] : 0.0f);
      }
    }
  }

  YString main;
  YString program;
  TextParameter first;
  TextParameter second;
};

// The adapter a host would get, made the way the entry point makes it. The test plug-ins
// count their own rows: the standard multiparameters, which a product instance earlier in
// the process installs for every later instance, are left out of them.
inline std::unique_ptr<YAudioPluginVSTAdapter> MakeAdapter(YAudioPlugin* plugin,
                                                           int32_t id = 0x58424D4F) {
  struct WithoutMultiParameters {
    WithoutMultiParameters() : previous(SetMultiParameterFactory(nullptr)) {}
    // A factory the product's one-time registration installed meanwhile stays; so does the
    // earlier one when the construction throws.
    ~WithoutMultiParameters() {
      const YMultiParameterFactory installed = SetMultiParameterFactory(previous);
      if (installed != nullptr) SetMultiParameterFactory(installed);
    }
    YMultiParameterFactory previous;
  } scope;
  return std::make_unique<YAudioPluginVSTAdapter>(&FakeHost::Callback,
                                                  std::unique_ptr<YAudioPlugin>(plugin), id);
}

// The dispatcher as the host calls it.
inline intptr_t Dispatch(YAudioPluginVSTAdapter& adapter, int32_t opcode, int32_t index = 0,
                         intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f) {
  AEffect* effect = adapter.getAeffect();
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// What a host that plays at 48 kHz answers the queries every block makes, from any thread:
// its version, the time (120 BPM, playing), the process level given, MIDI out taken and its
// name ("Test Host"). False for any other call, which the caller answers or counts.
inline bool AnswerPlayingHost(int32_t opcode, void* ptr, intptr_t level, intptr_t& answer) {
  static const VstTimeInfo time = [] {
    VstTimeInfo t{};
    t.sampleRate = 48000;
    t.tempo = 120;
    t.flags = kVstTempoValid | kVstTransportPlaying;
    return t;
  }();
  answer = 1;
  switch (opcode) {
    case audioMasterVersion:
      answer = kVstVersion;
      return true;
    case audioMasterGetTime:
      answer = reinterpret_cast<intptr_t>(&time);
      return true;
    case audioMasterGetCurrentProcessLevel:
      answer = level;
      return true;
    case audioMasterProcessEvents:
      return true;
    case audioMasterGetProductString:
      if (ptr != nullptr) std::strcpy(static_cast<char*>(ptr), "Test Host");
      return true;
    default:
      answer = 0;
      return false;
  }
}

}  // namespace vst2test
