#pragma once
// The plug-in side's effect object: it owns the AEffect record a host receives, routes every
// dispatcher opcode and the four record functions to virtual methods, and wraps the host
// callback in small helpers. A plug-in derives from it and overrides what it supports; the
// defaults answer as an effect that supports nothing in particular. effClose deletes the
// object, so instances are always made with new.
//
// No exception ever crosses into the host: the record's functions catch everything and
// answer 0 (overrides are expected to catch their own, so that they can answer their own
// neutral values).
#include <cstdint>

#include "vst2/vst2.h"

namespace platform::vst2 {

class AudioEffectX;

// The editor of an effect, reached through the effEdit opcodes. The effect deletes it.
class AEffEditor {
 public:
  explicit AEffEditor(AudioEffectX* owner) : effect(owner) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  // Stores a pointer to a rectangle that stays valid while the editor lives.
  virtual bool getRect(ERect** rect) {
    if (rect != nullptr) *rect = nullptr;
    return false;
  }
  // parent: the host's window (an X11 window id on Linux). The base keeps it as the system
  // window, which stays after close.
  virtual bool open(void* parent) {
    systemWindow = parent;
    return false;
  }
  virtual void close() {}
  virtual void idle() {}
  // True when the editor took the key.
  virtual bool onKeyDown(VstKeyCode& key) {
    static_cast<void>(key);
    return false;
  }
  virtual bool onKeyUp(VstKeyCode& key) {
    static_cast<void>(key);
    return false;
  }
  virtual bool onWheel(float distance) {
    static_cast<void>(distance);
    return false;
  }
  virtual bool setKnobMode(int32_t mode) {
    static_cast<void>(mode);
    return false;
  }
  // A system window was given to open.
  bool isOpen() const { return systemWindow != nullptr; }
  AudioEffectX* getEffect() const { return effect; }

 protected:
  AudioEffectX* effect;
  void* systemWindow = nullptr;
};

class AudioEffectX {
 public:
  // Sample rate 44100 Hz, block size 1024, version 1, replacing processing, one input and
  // two outputs until the plug-in says otherwise.
  AudioEffectX(HostCallback host, int32_t programs, int32_t parameters);
  virtual ~AudioEffectX();
  AudioEffectX(const AudioEffectX&) = delete;
  AudioEffectX& operator=(const AudioEffectX&) = delete;

  AEffect* getAeffect() { return &cEffect; }
  HostCallback getHostCallback() const { return audioMaster; }

  // ---- what the host calls (defaults: nothing supported) ----

  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}
  virtual void setSampleRate(float rate) { sampleRate = rate; }
  virtual void setBlockSize(int32_t size) { blockSize = size; }
  virtual void processReplacing(float** inputs, float** outputs, int32_t frames);
  virtual void processDoubleReplacing(double** inputs, double** outputs, int32_t frames);
  virtual void setParameter(int32_t index, float value);
  virtual float getParameter(int32_t index);
  virtual void setProgram(int32_t program) { curProgram = program; }
  virtual int32_t getProgram() { return curProgram; }
  virtual void setProgramName(char* name) { static_cast<void>(name); }
  // The buffers of the text queries are the host's; every override writes at most the
  // lengths its comment in the adapter names, always with a terminating zero.
  virtual void getProgramName(char* name);
  virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
  virtual void getParameterLabel(int32_t index, char* label);
  virtual void getParameterDisplay(int32_t index, char* text);
  virtual void getParameterName(int32_t index, char* text);
  virtual int32_t getChunk(void** data, bool isPreset);
  virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset);
  virtual int32_t processEvents(VstEvents* events);
  virtual bool canParameterBeAutomated(int32_t index);
  virtual bool string2parameter(int32_t index, char* text);
  virtual bool getParameterProperties(int32_t index, VstParameterProperties* properties);
  virtual bool getInputProperties(int32_t index, VstPinProperties* properties);
  virtual bool getOutputProperties(int32_t index, VstPinProperties* properties);
  virtual bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output);
  virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output);
  virtual int32_t getPlugCategory();
  virtual bool setBypass(bool on);
  virtual bool getEffectName(char* name);
  virtual bool getVendorString(char* text);
  virtual bool getProductString(char* text);
  virtual int32_t getVendorVersion() { return 0; }
  virtual int32_t canDo(char* text);
  virtual int32_t getGetTailSize() { return 0; }
  virtual int32_t getVstVersion() { return kVstVersion; }
  virtual int32_t getMidiKeyName(int32_t channel, MidiKeyName* key);
  virtual int32_t startProcess() { return 0; }
  virtual int32_t stopProcess() { return 0; }
  virtual bool setProcessPrecision(int32_t precision);
  virtual int32_t getNumMidiInputChannels() { return 0; }
  virtual int32_t getNumMidiOutputChannels() { return 0; }

  // ---- what the plug-in tells the host ----

  // The host's VST version; 1 for a host that answers 0.
  int32_t getMasterVersion();
  // The host's product text into a buffer of capacity bytes, always terminated; false when
  // the host gave none.
  bool getHostProductString(char* text, int32_t capacity);
  void wantEvents();
  int32_t getCurrentProcessLevel();
  // Null when the host gives no transport.
  VstTimeInfo* getTimeInfo(int32_t mask);
  bool sendVstEventsToHost(VstEvents* events);
  // Calls the effect's own setParameter, then tells the host.
  void setParameterAutomated(int32_t index, float value);
  bool beginEdit(int32_t index);
  bool endEdit(int32_t index);
  bool ioChanged();
  bool updateDisplay();
  bool sizeWindow(int32_t width, int32_t height);

  // ---- the record ----

  void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
  void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
  void setNumParams(int32_t parameters) { cEffect.numParams = parameters; }
  void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
  void setInitialDelay(int32_t samples) { cEffect.initialDelay = samples; }
  void canProcessReplacing(bool on) { SetFlag(effFlagsCanReplacing, on); }
  void programsAreChunks(bool on) { SetFlag(effFlagsProgramChunks, on); }
  void isSynth(bool on) { SetFlag(effFlagsIsSynth, on); }
  // Registers the editor (the effect deletes it) and announces it to the host.
  void setEditor(AEffEditor* newEditor);
  AEffEditor* getEditor() const { return editor; }

  float getSampleRate() const { return sampleRate; }
  int32_t getBlockSize() const { return blockSize; }

  // The record functions the host calls. effClose deletes the effect.
  static intptr_t DispatchEffect(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                 void* ptr, float opt);

 protected:
  intptr_t CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  // The body of DispatchEffect for a live object.
  virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  float sampleRate = 44100.0f;
  int32_t blockSize = 1024;
  int32_t curProgram = 0;

 private:
  void SetFlag(int32_t flag, bool on) {
    cEffect.flags = on ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
  }

  AEffect cEffect;
  HostCallback audioMaster;
  AEffEditor* editor = nullptr;
};

// Copies at most capacity - 1 bytes of text and a terminating zero into a host buffer;
// nothing for a null buffer or a capacity below 1.
void CopyHostText(char* buffer, const char* text, int32_t capacity);

}  // namespace platform::vst2
