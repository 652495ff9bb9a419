/*
 * Connects the C record of function pointers that a VST2 host holds to the methods of an
 * AudioEffectX object. Host calls enter through static functions that find the object in the
 * record's object field and stop exceptions from reaching the host. Opcodes go on from
 * DispatchEffect to dispatcher, which unpacks the general arguments and picks the method. Calls to
 * the host go the other way, through CallHost and the audioMaster callback. The default methods do
 * nothing or give a neutral answer, so a plug-in replaces just what it supports. effClose deletes
 * the object, so it has to be the last call.
 */
#include "vst2/audioeffectx.h"

#include <cstring>

namespace platform::vst2 {
namespace {

// The cast back from void* is right because the constructor stores an AudioEffectX pointer there;
// storing a pointer of another type could give a different address. A null result makes the
// entries below answer with nothing or zero.
AudioEffectX* ObjectOf(AEffect* effect) {
  return effect != nullptr ? static_cast<AudioEffectX*>(effect->object) : nullptr;
}

// An exception is swallowed here, since the host's caller cannot be expected to unwind C++ frames.
// The output buffers then keep whatever was written before the throw.
void ProcessReplacingEntry(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
  AudioEffectX* object = ObjectOf(effect);
  if (object == nullptr) return;
  try {
    object->processReplacing(inputs, outputs, frames);
  } catch (...) {
  }
}

void ProcessDoubleEntry(AEffect* effect, double** inputs, double** outputs, int32_t frames) {
  AudioEffectX* object = ObjectOf(effect);
  if (object == nullptr) return;
  try {
    object->processDoubleReplacing(inputs, outputs, frames);
  } catch (...) {
  }
}

void SetParameterEntry(AEffect* effect, int32_t index, float value) {
  AudioEffectX* object = ObjectOf(effect);
  if (object == nullptr) return;
  try {
    object->setParameter(index, value);
  } catch (...) {
  }
}

// Zero stands both for a record without an object and for a getParameter that threw, so the host
// cannot tell either from a real value of 0.
float GetParameterEntry(AEffect* effect, int32_t index) {
  AudioEffectX* object = ObjectOf(effect);
  if (object == nullptr) return 0.0f;
  try {
    return object->getParameter(index);
  } catch (...) {
    return 0.0f;
  }
}

}  // namespace

// Copies at most capacity - 1 bytes and then writes the terminator, cutting longer text. With
// capacity 8, "Resonance" becomes "Resonan" and the zero lands in buffer[7]. The strnlen bound
// also means that no more than capacity - 1 bytes of text are read.
void CopyHostText(char* buffer, const char* text, int32_t capacity) {
  if (buffer == nullptr || capacity < 1) return;
  std::size_t n = text != nullptr ? strnlen(text, static_cast<std::size_t>(capacity - 1)) : 0;
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

AudioEffectX::AudioEffectX(HostCallback host, int32_t programs, int32_t parameters)
    : audioMaster(host) {
  // Clearing comes before the assignments, so that record fields not set below read as zero.
  std::memset(&cEffect, 0, sizeof cEffect);
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = &DispatchEffect;
  // This slot and processReplacing share one entry, so a call through either runs the
  // processReplacing method.
  cEffect.process = &ProcessReplacingEntry;
  cEffect.setParameter = &SetParameterEntry;
  cEffect.getParameter = &GetParameterEntry;
  cEffect.numPrograms = programs;
  cEffect.numParams = parameters;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  // Just single-precision replacing is announced here, although the double-precision entry is
  // filled in below as well.
  cEffect.flags = effFlagsCanReplacing;
  cEffect.object = this;
  cEffect.version = 1;
  cEffect.processReplacing = &ProcessReplacingEntry;
  cEffect.processDoubleReplacing = &ProcessDoubleEntry;
}

// The object owns its editor, so the editor goes with it.
AudioEffectX::~AudioEffectX() {
  delete editor;
  editor = nullptr;
  // A host that calls a record after effClose finds no object behind it.
  cEffect.object = nullptr;
}

// Takes ownership of newEditor. The held editor is deleted before the new one is stored, so the
// argument has to be a different object; null just drops the current one. The flag is updated with
// it because the host reads the record to learn whether there is an editor.
void AudioEffectX::setEditor(AEffEditor* newEditor) {
  delete editor;
  editor = newEditor;
  SetFlag(effFlagsHasEditor, editor != nullptr);
}

// ---- defaults ----

void AudioEffectX::processReplacing(float** inputs, float** outputs, int32_t frames) {
  // The output buffers stay as the host passed them; no silence is written.
  static_cast<void>(inputs);
  static_cast<void>(outputs);
  static_cast<void>(frames);
}

void AudioEffectX::processDoubleReplacing(double** inputs, double** outputs, int32_t frames) {
  static_cast<void>(inputs);
  static_cast<void>(outputs);
  static_cast<void>(frames);
}

void AudioEffectX::setParameter(int32_t index, float value) {
  static_cast<void>(index);
  static_cast<void>(value);
}

float AudioEffectX::getParameter(int32_t index) {
  static_cast<void>(index);
  return 0.0f;
}

// An empty string is written rather than nothing, so the host finds a terminated buffer. The
// label, display and name defaults below do the same.
void AudioEffectX::getProgramName(char* name) { CopyHostText(name, "", kVstMaxProgNameLen); }

// False becomes a 0 from dispatcher, which tells the host that text was not filled in.
bool AudioEffectX::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
  static_cast<void>(category);
  static_cast<void>(index);
  static_cast<void>(text);
  return false;
}

void AudioEffectX::getParameterLabel(int32_t index, char* label) {
  static_cast<void>(index);
  CopyHostText(label, "", kVstMaxParamStrLen);
}

void AudioEffectX::getParameterDisplay(int32_t index, char* text) {
  static_cast<void>(index);
  CopyHostText(text, "", kVstMaxParamStrLen);
}

void AudioEffectX::getParameterName(int32_t index, char* text) {
  static_cast<void>(index);
  CopyHostText(text, "", kVstMaxParamStrLen);
}

// The pointer is cleared along with the zero size, so a host that looks only at the pointer does
// not follow an old value.
int32_t AudioEffectX::getChunk(void** data, bool isPreset) {
  static_cast<void>(isPreset);
  if (data != nullptr) *data = nullptr;
  return 0;
}

int32_t AudioEffectX::setChunk(void* data, int32_t byteSize, bool isPreset) {
  static_cast<void>(data);
  static_cast<void>(byteSize);
  static_cast<void>(isPreset);
  return 0;
}

int32_t AudioEffectX::processEvents(VstEvents* events) {
  static_cast<void>(events);
  return 0;
}

// Unlike the bool defaults around it this one says yes, so a plug-in has to override it to keep a
// parameter from automation.
bool AudioEffectX::canParameterBeAutomated(int32_t index) {
  static_cast<void>(index);
  return true;
}

bool AudioEffectX::string2parameter(int32_t index, char* text) {
  static_cast<void>(index);
  static_cast<void>(text);
  return false;
}

bool AudioEffectX::getParameterProperties(int32_t index, VstParameterProperties* properties) {
  static_cast<void>(index);
  static_cast<void>(properties);
  return false;
}

bool AudioEffectX::getInputProperties(int32_t index, VstPinProperties* properties) {
  static_cast<void>(index);
  static_cast<void>(properties);
  return false;
}

bool AudioEffectX::getOutputProperties(int32_t index, VstPinProperties* properties) {
  static_cast<void>(index);
  static_cast<void>(properties);
  return false;
}

bool AudioEffectX::setSpeakerArrangement(VstSpeakerArrangement* input,
                                         VstSpeakerArrangement* output) {
  static_cast<void>(input);
  static_cast<void>(output);
  return false;
}

// Both pointers are cleared even though the answer is false, so the host is not left with stale
// addresses.
bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** input,
                                         VstSpeakerArrangement** output) {
  if (input != nullptr) *input = nullptr;
  if (output != nullptr) *output = nullptr;
  return false;
}

// Derived from the flags at each call, so a synth flag set after construction still counts.
int32_t AudioEffectX::getPlugCategory() {
  return (cEffect.flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::setBypass(bool on) {
  static_cast<void>(on);
  return false;
}

bool AudioEffectX::getEffectName(char* name) {
  static_cast<void>(name);
  return false;
}

bool AudioEffectX::getVendorString(char* text) {
  static_cast<void>(text);
  return false;
}

bool AudioEffectX::getProductString(char* text) {
  static_cast<void>(text);
  return false;
}

// By VST2 convention 0 means "don't know", as distinct from 1 for yes and -1 for no.
int32_t AudioEffectX::canDo(char* text) {
  static_cast<void>(text);
  return 0;
}

int32_t AudioEffectX::getMidiKeyName(int32_t channel, MidiKeyName* key) {
  static_cast<void>(channel);
  static_cast<void>(key);
  return 0;
}

bool AudioEffectX::setProcessPrecision(int32_t precision) {
  static_cast<void>(precision);
  return false;
}

// ---- host calls ----

intptr_t AudioEffectX::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt) {
  // Without a callback the answer is 0, which the wrappers below turn into false, null or their
  // own fallback. The record's address tells the host which effect is calling.
  return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

// A 0, from a silent host or no callback, is reported as version 1; an answer such as 2400 passes
// through unchanged.
int32_t AudioEffectX::getMasterVersion() {
  const intptr_t version = CallHost(audioMasterVersion, 0, 0, nullptr, 0.0f);
  return version == 0 ? 1 : static_cast<int32_t>(version);
}

// The buffer is zeroed first, so a host that writes nothing leaves an empty string. The capacity
// is not passed to the host, so the caller's buffer must be large enough for whatever product
// string the host writes.
bool AudioEffectX::getHostProductString(char* text, int32_t capacity) {
  if (text == nullptr || capacity < 1) return false;
  std::memset(text, 0, static_cast<std::size_t>(capacity));
  const bool answered = CallHost(audioMasterGetProductString, 0, 0, text, 0.0f) != 0;
  // A host may fill the whole buffer without a terminating zero.
  text[capacity - 1] = 0;
  return answered;
}

void AudioEffectX::wantEvents() { CallHost(audioMasterWantMidi, 0, 1, nullptr, 0.0f); }

int32_t AudioEffectX::getCurrentProcessLevel() {
  return static_cast<int32_t>(CallHost(audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0.0f));
}

// The host returns the address as an integer. Null is possible, also when there is no callback, so
// callers must test the result before reading it.
VstTimeInfo* AudioEffectX::getTimeInfo(int32_t mask) {
  return reinterpret_cast<VstTimeInfo*>(CallHost(audioMasterGetTime, 0, mask, nullptr, 0.0f));
}

// Only an answer of exactly 1 counts as success, where the bool wrappers below accept any nonzero
// value.
bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
  return CallHost(audioMasterProcessEvents, 0, 0, events, 0.0f) == 1;
}

// The value is set before the host is told, so a host that reads the parameter back from within
// the callback gets the new one.
void AudioEffectX::setParameterAutomated(int32_t index, float value) {
  setParameter(index, value);
  CallHost(audioMasterAutomate, index, 0, nullptr, value);
}

// Opens an edit that endEdit closes; the setParameterAutomated calls between them form one gesture
// for the host's automation.
bool AudioEffectX::beginEdit(int32_t index) {
  return CallHost(audioMasterBeginEdit, index, 0, nullptr, 0.0f) != 0;
}

bool AudioEffectX::endEdit(int32_t index) {
  return CallHost(audioMasterEndEdit, index, 0, nullptr, 0.0f) != 0;
}

bool AudioEffectX::ioChanged() { return CallHost(audioMasterIOChanged, 0, 0, nullptr, 0.0f) != 0; }

bool AudioEffectX::updateDisplay() {
  return CallHost(audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f) != 0;
}

// The width travels in the index argument and the height in value.
bool AudioEffectX::sizeWindow(int32_t width, int32_t height) {
  return CallHost(audioMasterSizeWindow, width, height, nullptr, 0.0f) != 0;
}

// ---- the dispatcher ----

intptr_t AudioEffectX::DispatchEffect(AEffect* effect, int32_t opcode, int32_t index,
                                      intptr_t value, void* ptr, float opt) {
  AudioEffectX* object = ObjectOf(effect);
  if (object == nullptr) return 0;
  try {
    // Closing is handled here, outside dispatcher, so that no member function is still running on
    // the object when it is deleted. close() comes first, while the derived part still exists;
    // called from the base destructor, it could no longer reach an override.
    if (opcode == effClose) {
      object->close();
      delete object;
      return 1;
    }
    return object->dispatcher(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

// The meaning of index, value, ptr and opt depends on the opcode. ptr is viewed as text for the
// string requests and cast to other types elsewhere, so each case tests what it needs before use.
intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effSetProgram:
      // The range test is done on the full-width value, before narrowing, so a huge number cannot
      // wrap into a valid program. With 4 programs, 0 to 3 pass while -1 and 4 are ignored.
      if (value >= 0 && value < cEffect.numPrograms) setProgram(static_cast<int32_t>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (text != nullptr) setProgramName(text);
      return 0;
    case effGetProgramName:
      if (text != nullptr) getProgramName(text);
      return 0;
    case effGetParamLabel:
      if (text != nullptr) getParameterLabel(index, text);
      return 0;
    case effGetParamDisplay:
      if (text != nullptr) getParameterDisplay(index, text);
      return 0;
    case effGetParamName:
      if (text != nullptr) getParameterName(index, text);
      return 0;
    case effSetSampleRate:
      // The rate is the one setting here that arrives in opt, as a float; the block size below
      // comes in value.
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<int32_t>(value));
      return 0;
    case effMainsChanged:
      if (value != 0) {
        resume();
      } else {
        suspend();
      }
      return 0;
    case effEditGetRect:
      // The host's slot is cleared before the editor is asked, so it reads null when there is no
      // editor or getRect writes nothing.
      if (ptr == nullptr) return 0;
      *static_cast<ERect**>(ptr) = nullptr;
      return editor != nullptr && editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
      return editor != nullptr && editor->open(ptr) ? 1 : 0;
    case effEditClose:
      if (editor == nullptr) return 0;
      editor->close();
      return 1;
    case effEditIdle:
      if (editor != nullptr) editor->idle();
      return 0;
    case effEditKeyDown:
    case effEditKeyUp: {
      if (editor == nullptr) return 0;
      // A key event is spread over three arguments: the character in index, the virtual key in
      // value and the modifier bits in opt, where 4.0f becomes 4.
      VstKeyCode key{index, static_cast<uint8_t>(value), static_cast<uint8_t>(opt)};
      return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
    case effGetChunk:
      if (ptr == nullptr) return 0;
      // Any index other than kChunkBank selects the single preset. ptr is the address where the
      // method puts its data pointer, and the byte size is the return value.
      return getChunk(static_cast<void**>(ptr), index != kChunkBank);
    case effSetChunk:
      // The upper bound guards the narrowing below: with a 64-bit intptr_t, a size of 2^32 + 16
      // would otherwise arrive as 16.
      if (ptr == nullptr || value <= 0 || value > INT32_MAX) return 0;
      return setChunk(ptr, static_cast<int32_t>(value), index != kChunkBank);
    case effProcessEvents:
      return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      // Null text is passed on here, unlike in the other string requests, so an override has to
      // test for it.
      return string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
      // The category comes in value and the program index in index.
      return text != nullptr && getProgramNameIndexed(static_cast<int32_t>(value), index, text) ? 1
                                                                                                : 0;
    case effGetInputProperties:
      return ptr != nullptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1
                                                                                              : 0;
    case effGetOutputProperties:
      return ptr != nullptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1
                                                                                               : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetSpeakerArrangement:
      // Two pointers are needed but there is one ptr, so the input arrangement travels as an
      // integer in value. Neither is tested here, which leaves null checks to the override.
      return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                   static_cast<VstSpeakerArrangement*>(ptr))
                 ? 1
                 : 0;
    case effGetSpeakerArrangement:
      return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                   static_cast<VstSpeakerArrangement**>(ptr))
                 ? 1
                 : 0;
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
      return text != nullptr && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
      return text != nullptr && getVendorString(text) ? 1 : 0;
    case effGetProductString:
      return text != nullptr && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effCanDo:
      // The number is returned as it is rather than reduced to 0 or 1, so a negative "no" reaches
      // the host.
      return text != nullptr ? canDo(text) : 0;
    case effGetTailSize:
      return getGetTailSize();
    case effGetParameterProperties:
      return ptr != nullptr &&
                     getParameterProperties(index, static_cast<VstParameterProperties*>(ptr))
                 ? 1
                 : 0;
    case effGetVstVersion:
      return getVstVersion();
    case effGetMidiKeyName:
      return ptr != nullptr ? getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) : 0;
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effSetProcessPrecision:
      return setProcessPrecision(static_cast<int32_t>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels:
      return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
      return getNumMidiOutputChannels();
    default:
      // Opcodes without a case get 0, the same answer as an unsupported request.
      return 0;
  }
}

}  // namespace platform::vst2
