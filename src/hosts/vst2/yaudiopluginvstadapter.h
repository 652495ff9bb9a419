#pragma once
// The object a VST2 host receives for one instance of the effect: the effect record's
// object on one side, the plug-in's host interface on the other. It owns the plug-in.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "core/yarray.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "io/ystream.h"
#include "plugin/yaudioplugininterface.h"
#include "vst2/audioeffectx.h"

class YAudioPlugin;

// A growable array of 32-byte MIDI event records in a 32-byte-aligned block; full, it grows
// to the next power of two.
class YVSTMidiEventList {
 public:
  YVSTMidiEventList() = default;
  ~YVSTMidiEventList() { Free(); }
  YVSTMidiEventList(const YVSTMidiEventList&) = delete;
  YVSTMidiEventList& operator=(const YVSTMidiEventList&) = delete;

  // False when no room could be had; the event is then not queued.
  bool Append(const platform::vst2::VstMidiEvent& event);
  // Room for at least n events without growing; false when it could not be had.
  bool Reserve(int32_t n);
  // Moves every event of source to the end of this list; source is left empty, without
  // storage.
  void MoveAppend(YVSTMidiEventList& source);
  // Exchanges the contents (storage included) of two lists.
  void Swap(YVSTMidiEventList& other);
  void Clear() { count = 0; }
  void Free();

  platform::vst2::VstMidiEvent* data = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

class YAudioPluginVSTAdapter : public platform::vst2::AudioEffectX, public YAudioPluginInterface {
 public:
  // The editor object of the effEdit opcodes (yvst2editor.h).
  class YEditor;

  // Texts written into host buffers stay within these lengths (terminating zero not
  // counted). Parameter names, value texts and labels go past the interface's nominal 8
  // characters to the 24 that hosts commonly allow, since value texts and abbreviated names
  // are useless at 7; effect, vendor and product names and pin labels keep their nominal
  // buffers; MIDI key names fit their 64-byte record field.
  static constexpr int32_t kParameterTextLength = 24;
  static constexpr int32_t kProgramNameLength = platform::vst2::kVstMaxProgNameLen - 1;
  static constexpr int32_t kEffectNameLength = platform::vst2::kVstMaxEffectNameLen - 1;
  static constexpr int32_t kVendorTextLength = platform::vst2::kVstMaxVendorStrLen - 1;
  static constexpr int32_t kPinLabelLength = platform::vst2::kVstMaxLabelLen - 1;
  static constexpr int32_t kKeyNameLength = platform::vst2::kVstMaxNameLen - 1;
  static constexpr int32_t kVendorVersion = 133120;
  // The channel pointers a remapped block may need; more are never passed on.
  static constexpr int32_t kMaxMappedChannels = 256;
  // MIDI events the queues hold before they must grow.
  static constexpr int32_t kReservedMIDIEvents = 512;
  // The transport a block asks of the host: playing, automation and the validity of the
  // musical position, tempo, bars, cycle and time signature.
  static constexpr int32_t kTimeInfoRequest = 0x3EC7;

  // Attaches and initialises the plug-in, which the adapter owns from here on, also when
  // the construction fails: a YException is then shown in a warning box and passed on, and
  // the plug-in is gone with the half-built adapter.
  YAudioPluginVSTAdapter(platform::vst2::HostCallback host, std::unique_ptr<YAudioPlugin> plugin,
                         int32_t uniqueID);
  ~YAudioPluginVSTAdapter() override;

  // ---- the host's calls (the effect side) ----

  void resume() override;
  void setSampleRate(float rate) override;
  void processReplacing(float** inputs, float** outputs, int32_t frames) override;
  void setParameter(int32_t index, float value) override;
  // The largest block the host will send: the spare channels are made for it now.
  void setBlockSize(int32_t size) override;
  float getParameter(int32_t index) override;
  void setProgram(int32_t program) override { static_cast<void>(program); }
  void getProgramName(char* name) override;
  void getParameterLabel(int32_t index, char* label) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterName(int32_t index, char* text) override;
  int32_t getChunk(void** data, bool isPreset) override;
  int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
  bool getInputProperties(int32_t index, platform::vst2::VstPinProperties* properties) override;
  bool getOutputProperties(int32_t index, platform::vst2::VstPinProperties* properties) override;
  bool setSpeakerArrangement(platform::vst2::VstSpeakerArrangement* input,
                             platform::vst2::VstSpeakerArrangement* output) override;
  // Waits for the settings lock: kVstAutomationReadWrite with public parameters, else 0.
  int32_t getAutomationState();
  int32_t processEvents(platform::vst2::VstEvents* events) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t getVendorVersion() override { return kVendorVersion; }
  int32_t canDo(char* text) override;
  int32_t getMidiKeyName(int32_t channel, platform::vst2::MidiKeyName* key) override;
  // The operation of its own after the effect's table; only forwards.
  virtual void processReplacingForward(float** inputs, float** outputs, int32_t frames) {
    processReplacing(inputs, outputs, frames);
  }

  // ---- the plug-in's calls (the interface side) ----

  void BeginEdit(int32_t row) override;
  void AutomateParameter(int32_t row, double normalized) override;
  void EndEdit(int32_t row) override;
  void SendBypassAutomation(bool bypassed) override { static_cast<void>(bypassed); }
  void GenerateMIDIEvent(int32_t sampleOffset, const uint8_t message[4]) override;
  void ReportLatency(int32_t samples) override;
  void UpdateParameterNames() override;
  void NotifyPresetChanged() override;
  // The host is asked to resize its window; one that does not has its window, the editor's
  // X parent, resized. False while the editor is hidden or being opened.
  bool ChangeEditorSize(int32_t width, int32_t height) override;

  // ---- what tests and the entry point look at ----

  int32_t GetChannelsPerBus() const { return channelsPerBus; }
  int32_t GetHostInputChannels() const { return hostInputChannels; }
  int32_t GetHostOutputChannels() const { return hostOutputChannels; }
  bool ArrangementMatches() const { return arrangementMatches; }
  bool IsOfflineAllowed() const { return offlineAllowed; }
  const YStringArray& GetInputPinNames() const { return inputPinNames; }
  const YStringArray& GetOutputPinNames() const { return outputPinNames; }

 private:
  bool TakesMIDIInput() const;
  bool ProducesMIDIOutput() const;
  bool IsOfflineNow();
  // Whether the calling thread is where the host processes: the thread of the last
  // processReplacing, or one the host itself calls real-time. The plug-in never waits or
  // calls the host back there.
  bool OnProcessThread();
  void UpdateTransport(bool offline);
  void DeliverMIDIInput();
  void SendMIDIOutput();
  // Builds the bus-major pointer arrays of a host whose channels do not match the buses.
  void MapChannels(float** host, int32_t hostCount, int32_t buses, float** mapped);
  // The row's value when it is a public row of the table (the settings lock held).
  bool ReadValue(int32_t index, double& value);
  // A text query under a try of the settings lock; empty when busy or outside the rows.
  template <typename Query>
  YString QueryText(int32_t index, Query&& query);
  void WritePinProperties(int32_t index, const YString& name,
                          platform::vst2::VstPinProperties* properties) const;

  // The editor object the effect's base owns; null for a plug-in without an editor.
  YEditor* editorObject = nullptr;
  YMemoryStream chunkStream;
  std::atomic<std::thread::id> processThread{};
  YCriticalSection midiOutLock;
  YVSTMidiEventList midiOutput;
  YCriticalSection midiInLock;
  YVSTMidiEventList midiInput;
  // The lists each block's emptying swaps with the queues, so that their storage is kept.
  YVSTMidiEventList midiInputBlock;
  YVSTMidiEventList midiOutputBlock;
  // The event block handed to the host with the MIDI output, grown only for more events
  // than ever before.
  void* outputEvents = nullptr;
  int32_t outputEventsCapacity = 0;
  int32_t channelsPerBus = 2;
  int32_t hostInputChannels = 0;
  int32_t hostOutputChannels = 0;
  bool arrangementMatches = true;
  bool offlineAllowed = true;
  YStringArray inputPinNames;
  YStringArray outputPinNames;
  // The last value seen of each public row, answered while the settings lock is busy.
  std::unique_ptr<std::atomic<float>[]> valueCache;
  int32_t valueCacheSize = 0;
};
