#pragma once
// A small plug-in for the adapter's tests (a main input plus a side-chain, MIDI in and out,
// a few host rows), and an instance of it behind the adapter, initialised by a test host.
#include <memory>
#include <string>
#include <vector>

#include "hosts/aax/aax_test_host.h"
#include "hosts/aax/yaudiopluginaaxadapter.h"
#include "plugin/automation_fixture.h"

namespace aaxtest {

struct Note {
  int32_t note;
  int32_t channel;
  bool on;
  bool operator==(const Note&) const = default;
};

// Output = main input + sideChainGain × side-chain; every note-on it receives is recorded,
// and MIDI it is asked to produce goes out through its host during the block.
struct SideChainPlugin : automationtest::SchedulePlugin {
  SideChainPlugin() {
    InputBusCount = 2;
    busValue3 = 2;
    MIDIFlags = kTakesMIDIInput | kProducesMIDIOutput;
    SleepOnSilence = false;
    // Only the rows a test adds, whatever multiparameter factory the process has.
    MultiParameterCount = 0;
  }
  // An integer row from 0 to maximum.
  YIntParameter* AddRange(const std::string& parameterName, int32_t maximum, int32_t initial) {
    auto p = std::make_unique<YIntParameter>();
    p->value.min = 0;
    p->value.max = maximum;
    p->value.UpdateIncrements();
    p->InitializeInt(this, automationtest::T(parameterName), YString(), YString(), initial);
    YIntParameter* raw = p.get();
    parameters.push_back(std::move(p));
    return raw;
  }
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    for (int32_t k = 0; k < ProcessChannelCount; ++k) {
      const float* in = inputs != nullptr ? inputs[k] : nullptr;
      const float* side = inputs != nullptr && InputBusCount > 1 ? inputs[ChannelStride + k] : nullptr;
      for (int32_t i = 0; i < n; ++i) {
        outputs[k][i] = (in != nullptr ? in[i] : 0.0f) + (side != nullptr ? sideChainGain * side[i] : 0.0f);
      }
    }
    for (const auto& message : produce) GetHostInterface()->GenerateMIDIEvent(message.first, message.second.data());
    produce.clear();
  }
  void ProcessNote(YMIDINoteEvent& event) override {
    notes.push_back({event.Note, event.Channel, event.Kind == YMIDINoteEvent::kNoteOn});
  }
  void TrackInfoChanged() override { ++trackInfoCalls; }

  float sideChainGain = 0.5f;
  std::vector<Note> notes;
  std::vector<std::pair<int32_t, std::array<uint8_t, 4>>> produce;
  int trackInfoCalls = 0;
};

// The plug-in behind an adapter that a test host has initialised. The adapter goes through
// Release, as a host ends it.
struct Instance {
  explicit Instance(SideChainPlugin* p) : plugin(p), adapter(new YAudioPluginAAXAdapter(p)) {}
  ~Instance() {
    if (adapter != nullptr) adapter->Release();
  }
  AAX_Result Initialize() { return adapter->Initialize(&controller); }

  SideChainPlugin* plugin;
  TestController controller;
  YAudioPluginAAXAdapter* adapter;
};

}  // namespace aaxtest
