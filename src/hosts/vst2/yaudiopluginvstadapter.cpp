// The VST2 adapter's construction, bus layout, sample rate, state chunk, names and feature
// answers. Processing and MIDI are in yvst2processing.cpp, parameters and the plug-in's calls
// of the host in yvst2parameters.cpp.
#include "hosts/vst2/yaudiopluginvstadapter.h"
#include "hosts/vst2/yvst2editor.h"

#include <cstring>
#include <string>

#include "core/yexception.h"
#include "core/ylock.h"
#include "core/ymemorybuffer.h"
#include "core/ymodule.h"
#include "hosts/vst2/yvst2text.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yconfiguration.h"

using namespace platform::vst2;

namespace {

constexpr int32_t kHostProductBuffer = 256;
// Hosts of this version or older know nothing but stereo buses.
constexpr int32_t kLastStereoOnlyVersion = 2299;
// Hosts of this version or older expect at least two inputs.
constexpr int32_t kLastTwoInputVersion = 99;

// The pins of one side: every bus's name, " ch" after a name that ends in a digit, then the
// channel number.
void AddPinNames(YStringArray& names, const YString& bus, int32_t channels) {
  YString stem = bus;
  const int32_t n = bus.GetLength();
  if (n > 0 && bus.GetAt(n - 1) >= u'0' && bus.GetAt(n - 1) <= u'9') stem.Append(YString(" ch"));
  for (int32_t k = 1; k <= channels; ++k) {
    YString pin = stem;
    pin.Append(YString(" "));
    pin.Append(YString::ConstructFromAscii(std::to_string(k).c_str()));
    names.Add(pin);
  }
}

}  // namespace

YAudioPluginVSTAdapter::YAudioPluginVSTAdapter(HostCallback host,
                                               std::unique_ptr<YAudioPlugin> ownedPlugin,
                                               int32_t uniqueID)
    : AudioEffectX(host, 1, 0) {
  try {
    // From here the interface owns the plug-in; a failed Initialize has already deleted it.
    AttachPlugin(ownedPlugin.release(), YString("VST"));
    YAudioPlugin* p = GetPlugin();
    if (p == nullptr) ThrowYException(YString("No plug-in to attach."));
    setNumParams(p->GetPublicParameterCount());

    const int32_t version = getMasterVersion();
    char product[kHostProductBuffer];
    getHostProductString(product, kHostProductBuffer);
    hostProduct = YString::ConstructFromAscii(product);
    // The one host that must never be told about offline rendering; the whole name counts.
    static const YString kDreamII("Dream II");
    offlineAllowed = !(hostProduct.GetLength() == kDreamII.GetLength() &&
                       hostProduct.CompareNoCase(0, kDreamII, 0, kDreamII.GetLength()) == 0);

    if (version <= kLastStereoOnlyVersion && p->InputBusCount >= 1) p->MaxChannelCount = 2;
    if (!IsPluginSwitchOn(YPluginSwitch::kSurround) &&
        !IsPluginSwitchOn(YPluginSwitch::kAmbisonics)) {
      p->MaxChannelCount = 2;
    }
    channelsPerBus = p->MaxChannelCount;
    const int32_t c = channelsPerBus;

    for (int32_t bus = 0; bus < p->InputBusCount; ++bus) {
      AddPinNames(inputPinNames, p->GetInputBusName(bus), c);
    }
    const int32_t outputBuses = p->GetOutputBusCount();
    for (int32_t bus = 0; bus < outputBuses; ++bus) {
      AddPinNames(outputPinNames, p->GetOutputBusName(bus), c);
    }

    hostInputChannels = c * p->InputBusCount;
    hostOutputChannels = c * outputBuses;
    arrangementMatches = true;
    SetChannelCounts(c, c);
    p->BusChannelCount = c;

    setNumInputs(version > kLastTwoInputVersion ? hostInputChannels
                                                : (hostInputChannels > 2 ? hostInputChannels : 2));
    setNumOutputs(hostOutputChannels);
    setUniqueID(uniqueID);
    canProcessReplacing(true);
    programsAreChunks(true);
    isSynth(TakesMIDIInput() && (c == 0 || p->InputBusCount == 0));
    ReportLatency(p->GetReportedLatency());
    if (p->OffersEditor()) {
      editorObject = new YEditor(this);
      setEditor(editorObject);
    }

    valueCacheSize = p->GetPublicParameterCount();
    if (valueCacheSize > 0) {
      valueCache = std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(valueCacheSize));
      for (int32_t i = 0; i < valueCacheSize; ++i) {
        double value = 0;
        valueCache[i].store(ReadValue(i, value) ? static_cast<float>(value) : 0.0f,
                            std::memory_order_relaxed);
      }
    }
    // The queues get their room here, off the audio thread.
    midiInput.Reserve(kReservedMIDIEvents);
    midiInputBlock.Reserve(kReservedMIDIEvents);
    midiOutput.Reserve(kReservedMIDIEvents);
    midiOutputBlock.Reserve(kReservedMIDIEvents);
  } catch (const YException& e) {
    // An instance that could not be set up completely is not handed to the host: the user
    // learns why, and the entry point answers no instance.
    ShowWarningBox(e.message);
    throw;
  }
  CheckHostName();
}

YAudioPluginVSTAdapter::~YAudioPluginVSTAdapter() {
  if (YAudioPlugin* wrapped = GetPlugin()) wrapped->StopBackgroundWork();
  // A host that closes the instance with its editor open: the editor closes while the
  // plug-in is still there.
  if (editorObject != nullptr) editorObject->Shutdown();
  midiInput.Free();
  midiInputBlock.Free();
  midiOutput.Free();
  midiOutputBlock.Free();
  std::free(outputEvents);
  outputEvents = nullptr;
  chunkStream.ReleaseBlock();
  // The interface's destructor then deinitializes and deletes the plug-in and gives back
  // its module reference; the effect's base deletes the editor.
}

bool YAudioPluginVSTAdapter::TakesMIDIInput() const {
  const YAudioPlugin* p = GetPlugin();
  return p != nullptr && (p->MIDIFlags & YAudioPluginBase::kTakesMIDIInput) != 0;
}

bool YAudioPluginVSTAdapter::ProducesMIDIOutput() const {
  const YAudioPlugin* p = GetPlugin();
  return p != nullptr && (p->MIDIFlags & YAudioPluginBase::kProducesMIDIOutput) != 0;
}

bool YAudioPluginVSTAdapter::IsOfflineNow() {
  return getCurrentProcessLevel() == kVstProcessLevelOffline && offlineAllowed;
}

bool YAudioPluginVSTAdapter::OnProcessThread() {
  if (std::this_thread::get_id() == processThread.load(std::memory_order_acquire)) return true;
  // Hosts that answer the level (not every host does; some answer 0 everywhere) name their
  // real-time thread themselves.
  return getCurrentProcessLevel() == kVstProcessLevelRealtime;
}

// ---- set-up ----

void YAudioPluginVSTAdapter::setSampleRate(float rate) {
  GuardedRun("YAudioPluginVSTAdapter::setSampleRate", [&] {
    AudioEffectX::setSampleRate(rate);
    SetOfflineFlag(IsOfflineNow());
    if (rate > 100.0f) {
      // A new rate sets the plug-in up again even when the channels stay: nothing else
      // would bring its processing to the host's rate. A host may set it while its audio
      // thread still runs blocks, which read the rate: the change waits for the block in
      // progress, and a block that meets it passes through as one beside a set-up does.
      bool changed = false;
      if (YAudioPlugin* p = GetPlugin()) {
        const YLock processing(p->GetProcessingLock(), true, true);
        changed = SetSampleRate(rate);
      }
      UpdateChannelConfiguration(!changed);
    }
  });
  // What the set-up posted is in place before the host's first block (see resume).
  if (!OnProcessThread()) SettleHostChange();
}

void YAudioPluginVSTAdapter::resume() {
  GuardedRun("YAudioPluginVSTAdapter::resume", [&] {
    if ((getAeffect()->flags & effFlagsIsSynth) != 0 || TakesMIDIInput()) wantEvents();
    SetOfflineFlag(IsOfflineNow());
    // A host resumes to start over (Ardour flushes its inserts so after every export), as a
    // VST3 host activates: the set-up starts the delay lines, filters and envelopes afresh
    // even when the channels stay, so that two renders of one session are the same.
    UpdateChannelConfiguration(false);
  });
  // What the set-up posted (the chain, its latency) is in place before the host's first
  // block; left to the event drive's tick it would hold the processing lock beside that
  // block, which would pass dry.
  if (!OnProcessThread()) SettleHostChange();
}

// ---- buses ----

void YAudioPluginVSTAdapter::WritePinProperties(int32_t index, const YString& name,
                                                VstPinProperties* properties) const {
  WriteHostText(properties->label, name, kPinLabelLength);
  static_cast<void>(index);
  switch (channelsPerBus) {
    case 1:
      properties->flags = kVstPinIsActive;
      properties->arrangementType = kSpeakerArrMono;
      break;
    case 2:
      properties->flags = kVstPinIsActive | kVstPinIsStereo;
      properties->arrangementType = kSpeakerArrStereo;
      break;
    case 8:
      properties->flags = kVstPinIsActive | kVstPinUseSpeaker;
      properties->arrangementType = kSpeakerArr80Music;
      break;
    default:
      properties->flags = kVstPinIsActive | kVstPinUseSpeaker;
      properties->arrangementType = kSpeakerArrUserDefined;
      break;
  }
}

bool YAudioPluginVSTAdapter::getInputProperties(int32_t index, VstPinProperties* properties) {
  return GuardedCall("YAudioPluginVSTAdapter::getInputProperties", false, [&] {
    if (properties == nullptr || index < 0 || index >= inputPinNames.count) return false;
    WritePinProperties(index, inputPinNames[index], properties);
    return true;
  });
}

bool YAudioPluginVSTAdapter::getOutputProperties(int32_t index, VstPinProperties* properties) {
  return GuardedCall("YAudioPluginVSTAdapter::getOutputProperties", false, [&] {
    if (properties == nullptr || index < 0 || index >= outputPinNames.count) return false;
    WritePinProperties(index, outputPinNames[index], properties);
    return true;
  });
}

bool YAudioPluginVSTAdapter::setSpeakerArrangement(VstSpeakerArrangement* input,
                                                   VstSpeakerArrangement* output) {
  return GuardedCall("YAudioPluginVSTAdapter::setSpeakerArrangement", false, [&] {
    YAudioPlugin* p = GetPlugin();
    if (p == nullptr) return false;
    // A side the host leaves out has no channels.
    const int32_t inputs = input != nullptr ? input->numChannels : 0;
    const int32_t outputs = output != nullptr ? output->numChannels : 0;
    const int32_t c = channelsPerBus;
    const int32_t outputBuses = p->GetOutputBusCount();
    if (inputs < 0 || outputs < 0) return false;
    if (inputs > c * p->InputBusCount || outputs > c * outputBuses) return false;
    hostInputChannels = p->InputBusCount > 0 ? inputs : 0;
    hostOutputChannels = outputs;
    arrangementMatches =
        hostInputChannels == c * p->InputBusCount && hostOutputChannels == c * outputBuses;
    const int32_t perBusIn =
        p->InputBusCount > 0 ? (hostInputChannels < c ? hostInputChannels : c) : 0;
    int32_t perBusOut = hostOutputChannels < c ? hostOutputChannels : c;
    if (perBusOut < 1) perBusOut = 1;
    SetChannelCounts(perBusIn, perBusOut);
    return true;
  });
}

// ---- state ----

int32_t YAudioPluginVSTAdapter::getChunk(void** data, bool isPreset) {
  static_cast<void>(isPreset);
  return GuardedCall("YAudioPluginVSTAdapter::getChunk", 0, [&]() -> int32_t {
    if (data == nullptr) return 0;
    *data = nullptr;
    chunkStream.ReleaseBlock();
    // A change the host made but the busy locks kept goes into the state.
    if (YAudioPlugin* wrapped = GetPlugin()) wrapped->SettlePendingHostChanges(kHostQueryWaitMilliseconds);
    // A failed save hands the host nothing rather than a partial state.
    if (!SaveState(chunkStream)) return 0;
    const int64_t size = chunkStream.GetSize();
    if (size <= 0 || size > INT32_MAX) return 0;
    *data = const_cast<uint8_t*>(chunkStream.GetData());
    return static_cast<int32_t>(size);
  });
}

int32_t YAudioPluginVSTAdapter::setChunk(void* data, int32_t byteSize, bool isPreset) {
  static_cast<void>(isPreset);
  return GuardedCall("YAudioPluginVSTAdapter::setChunk", 0, [&]() -> int32_t {
    if (data == nullptr || byteSize <= 0) return 0;
    bool loaded = false;
    {
      // A change the host makes meanwhile on another thread comes after the loaded values.
      const YStateLoadScope loading(GetPlugin());
      loaded = LoadState(data, byteSize);
    }
    // A host reads the latency of the loaded mode right after this call.
    if (loaded && !OnProcessThread()) SettleHostChange();
    return loaded ? 1 : 0;
  });
}

// ---- names and answers ----

void YAudioPluginVSTAdapter::getProgramName(char* name) {
  GuardedRun("YAudioPluginVSTAdapter::getProgramName", [&] {
    if (name == nullptr) return;
    name[0] = 0;
    YAudioPlugin* p = GetPlugin();
    if (p == nullptr) return;
    YString program = p->GetProgramName();
    const int32_t tilde = program.FindLast(YString("~"), program.GetLength());
    if (tilde >= 0) program = program.Mid(tilde + 1, program.GetLength() - tilde - 1);
    WriteHostText(name, program, kProgramNameLength);
  });
}

int32_t YAudioPluginVSTAdapter::getAutomationState() {
  return GuardedCall("YAudioPluginVSTAdapter::getAutomationState", 0, [&]() -> int32_t {
    YAudioPlugin* p = GetPlugin();
    if (p == nullptr) return 0;
    YLock lock(p->GetSettingsLock(), true, true);
    return p->GetPublicParameterCount() >= 1 ? kVstAutomationReadWrite : 0;
  });
}

bool YAudioPluginVSTAdapter::getEffectName(char* name) {
  return GuardedCall("YAudioPluginVSTAdapter::getEffectName", false, [&] {
    YAudioPlugin* p = GetPlugin();
    if (name == nullptr || p == nullptr) return false;
    WriteHostText(name, p->nameTexts[0], kEffectNameLength);
    return true;
  });
}

bool YAudioPluginVSTAdapter::getProductString(char* text) {
  return GuardedCall("YAudioPluginVSTAdapter::getProductString", false, [&] {
    YAudioPlugin* p = GetPlugin();
    if (text == nullptr || p == nullptr) return false;
    WriteHostText(text, p->nameTexts[0], kVendorTextLength);
    return true;
  });
}

bool YAudioPluginVSTAdapter::getVendorString(char* text) {
  return GuardedCall("YAudioPluginVSTAdapter::getVendorString", false, [&] {
    if (text == nullptr) return false;
    WriteHostText(text, YString("Brisvane"), kVendorTextLength);
    return true;
  });
}

int32_t YAudioPluginVSTAdapter::canDo(char* text) {
  if (text == nullptr) return 0;
  // The host's text is compared exactly; hosts pass short literals, but nothing past a
  // generous bound is read.
  const std::string feature(text, strnlen(text, 256));
  for (const char* receive :
       {"receiveVstEvents", "receiveVstEvent", "receiveVstMidiEvents", "receiveVstMidiEvent"}) {
    if (feature == receive) return TakesMIDIInput() ? 1 : -1;
  }
  for (const char* send :
       {"sendVstEvents", "sendVstEvent", "sendVstMidiEvents", "sendVstMidiEvent"}) {
    if (feature == send) return ProducesMIDIOutput() ? 1 : -1;
  }
  for (const char* yes :
       {"midiProgramNames", "plugAsChannelInsert", "canMono", "plugAsSend", "receiveVstTimeInfo"}) {
    if (feature == yes) return 1;
  }
  if (feature == "bypass") return -1;
  return 0;
}
