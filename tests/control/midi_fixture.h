#pragma once
// A plug-in with MIDI controllers, note controllers and (when asked) an arpeggiator, a host
// that records the MIDI it is sent, and the block road of the driver: the queue's messages at
// their offsets, the block preparation and the transport's advance, sub-block by sub-block.
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "control/ylfo.h"
#include "plugin/yformattedparameter.h"
#include "text_util.h"
#include "../plugin/test_host.h"

namespace miditest {

using testutil::T;

inline std::string Text(const YString& s) { return testutil::S(s); }

// One MIDI message that reached the host, at its sample in the whole run.
struct Sent {
  int64_t sample;
  uint8_t status, data1, data2;
  bool operator==(const Sent& o) const {
    return sample == o.sample && status == o.status && data1 == o.data1 && data2 == o.data2;
  }
};

inline void PrintTo(const Sent& s, std::ostream* out) {
  *out << "{" << s.sample << ", " << std::hex << int(s.status) << std::dec << ", " << int(s.data1) << ", "
       << int(s.data2) << "}";
}

class MIDIHost : public testhost::RecordingHost {
 public:
  void GenerateMIDIEvent(int32_t offset, const uint8_t message[4]) override {
    sent.push_back({blockStart + offset, message[0], message[1], message[2]});
  }
  int64_t blockStart = 0;
  std::vector<Sent> sent;
};

// Note events as a child processor of the plug-in sees them.
struct NoteRecord {
  int note;
  int kind;
  bool held;
  double value;
  bool operator==(const NoteRecord& o) const {
    return note == o.note && kind == o.kind && held == o.held && std::fabs(value - o.value) < 1e-12;
  }
};

class RecordingChild : public YMIDIProcessorBase {
 public:
  void ProcessNote(YMIDINoteEvent& e) override { notes.push_back({e.Note, e.Kind, e.Held, e.Value}); }
  std::vector<NoteRecord> notes;
};

// A modulator that only records what the MIDI side does to it.
class TestLFO : public YAudioPlugin::YLFO {
 public:
  TestLFO() : YAudioPlugin::YLFO(nullptr) {}
  void HandleNote(YMIDINoteEvent& event) override { handled.push_back(event.Note); }
  std::vector<int> handled;
};

class MIDIPlugin : public testhost::GainPlugin {
 public:
  explicit MIDIPlugin(bool arp = false, int32_t controllers = 4) {
    withMIDIControllers = true;
    MIDIControllerCount = controllers;
    SetArpOption(arp);
    for (int i = 0; i < 3; ++i) {
      static const char* const kNames[] = {"A", "B", "C"};
      targets[i].InitializeFormatted(this, T(kNames[i]), YString(), YString());
    }
  }
  // Initialized and set up for 48 kHz, attached to the host.
  void Start(double rate = 48000) {
    SetHostInterface(&host);
    Initialize();
    SampleRate = rate;
    Setup();
    ControllersEnabled = true;
    NoteControllersEnabled = true;
  }
  void Queue(int32_t offset, uint8_t status, uint8_t a, uint8_t b) {
    const uint8_t m[4] = {status, a, b, 0};
    ScheduleMIDIEvent(offset, m);
  }
  // One host block through the plug-in core, silent input, with the host transport given.
  void RunBlock(int32_t n, const YTransportInfo& info) {
    if (static_cast<int32_t>(buffers[0].size()) < n) {
      for (std::vector<float>& b : buffers) b.assign(static_cast<size_t>(n), 0.0f);
    }
    float* inputs[2] = {buffers[0].data(), buffers[1].data()};
    float* outputs[2] = {buffers[2].data(), buffers[3].data()};
    host.blockStart = samplesRun;
    YAudioPluginBase::ProcessCore(this, inputs, outputs, n, info);
    samplesRun += n;
  }
  // What each sub-block found: its start in the host block and the value of A.
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    subBlocks.push_back({SubBlockOffset(), targets[0].value.Get()});
    GainPlugin::ProcessBasicPlugin(inputs, outputs, n);
  }
  // Blocks of blockSize (the last one shorter) over total samples, the host playing (or not)
  // at 120 bpm from song position 0 at the first sample.
  void Run(int64_t total, int32_t blockSize, bool playing) {
    const int64_t end = samplesRun + total;
    while (samplesRun < end) {
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(blockSize, end - samplesRun));
      RunBlock(n, HostTransport(samplesRun, playing));
    }
  }
  static YTransportInfo HostTransport(int64_t sample, bool playing) {
    YTransportInfo info;
    info.tempo = 120;
    info.samplePosition = sample;
    info.position = static_cast<double>(sample) / 24000.0;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.flags = playing ? YTransportInfo::kPlaying : 0;
    return info;
  }
  void ParameterChanged(int32_t index, double value) override {
    changes.push_back({index, value});
    GainPlugin::ParameterChanged(index, value);
  }
  double Value(int i) { return targets[i].value.Get(); }
  // Points a controller at a target by name, as loading does.
  template <class C>
  void Assign(C& c, const char* target) {
    c.ParameterName = T(target);
    c.targetIndex = FindParameterIndexByName(c.ParameterName);
  }

  MIDIHost host;
  YValueParameter targets[3];
  int64_t samplesRun = 0;
  std::vector<float> buffers[4];
  std::vector<std::pair<int32_t, double>> subBlocks;
  // Every change the MIDI side reported for the host and undo.
  std::vector<std::pair<int32_t, double>> changes;
};

}  // namespace miditest
