// A VST2 plug-in loaded through its exported entry point, driven the way Linux hosts drive
// one: open, sample rate, block size, resume, start, blocks of processReplacing, stop,
// suspend, close. Texts come back through generously sized zeroed buffers, since many
// plug-ins write past the interface's nominal lengths.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "editor_window.h"
#include "hosted_plugin.h"
#include "vst2/vst2.h"

namespace host {
namespace {

using namespace platform::vst2;

constexpr int kTextBuffer = 512;
// Sanity bounds on what a record may claim; beyond them it is not a plug-in we can drive.
constexpr int kMaxChannels = 1024;
constexpr int kMaxParameters = 1 << 20;
constexpr std::size_t kChunkGuard = 64;

class Vst2Plugin;

// The plug-in being created: the entry point calls the host back before it has an effect
// record whose reserved host field could point at us.
thread_local Vst2Plugin* creating = nullptr;

intptr_t HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                      float opt);

std::string BoundedText(const char* buffer) {
  return std::string(buffer, strnlen(buffer, kTextBuffer - 1));
}

void CopyText(void* ptr, const char* text, std::size_t capacity) {
  if (ptr == nullptr) return;
  std::size_t n = std::min(std::strlen(text), capacity - 1);
  std::memcpy(ptr, text, n);
  static_cast<char*>(ptr)[n] = 0;
}

class Vst2Plugin final : public HostedPlugin {
 public:
  explicit Vst2Plugin(const std::string& path) : path_(path) {
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
      throw HostError(LoadFailure(path));
    }
    auto entry = reinterpret_cast<EntryProc>(dlsym(library_, kEntryName));
    if (entry == nullptr) entry = reinterpret_cast<EntryProc>(dlsym(library_, kLegacyEntryName));
    if (entry == nullptr) {
      throw HostError("\"" + path + "\" is not a VST2 plug-in: it exports neither " + kEntryName +
                      " nor " + kLegacyEntryName + ".");
    }
    creating = this;
    effect_ = entry(&HostCallback);
    creating = nullptr;
    if (effect_ == nullptr) throw HostError("The plug-in \"" + path + "\" created no instance.");
    if (effect_->magic != kEffectMagic || effect_->dispatcher == nullptr) {
      effect_ = nullptr;  // not ours to close: it is no effect record
      throw HostError("\"" + path + "\" answered a record that is not a VST2 effect.");
    }
    if (effect_->numInputs < 0 || effect_->numInputs > kMaxChannels || effect_->numOutputs < 0 ||
        effect_->numOutputs > kMaxChannels || effect_->numParams < 0 ||
        effect_->numParams > kMaxParameters) {
      Close();
      throw HostError("The plug-in \"" + path +
                      "\" reports impossible channel or parameter counts.");
    }
    if (effect_->processReplacing == nullptr && effect_->process == nullptr) {
      Close();
      throw HostError("The plug-in \"" + path + "\" has no processing function.");
    }
    effect_->resvd1 = reinterpret_cast<intptr_t>(this);
    Dispatch(effOpen);
  }

  ~Vst2Plugin() override {
    if (running_) Stop();
    Close();
    // The library stays loaded: plug-ins often leave threads or static destructors behind
    // that must not run after their code is unmapped, and the process ends soon anyway.
  }

  std::string Kind() const override { return "VST2"; }

  std::string Name() override {
    std::string name = Text(effGetEffectName, 0);
    return name.empty() ? Text(effGetProductString, 0) : name;
  }
  std::string Vendor() override { return Text(effGetVendorString, 0); }
  std::string Details() override {
    char text[256];
    std::snprintf(text, sizeof text,
                  "unique id: 0x%08X\nversion: %d\nflags: 0x%X\nprograms: %d\ncategory: %ld\n",
                  static_cast<uint32_t>(effect_->uniqueID), effect_->version,
                  static_cast<uint32_t>(effect_->flags), effect_->numPrograms,
                  static_cast<long>(Dispatch(effGetPlugCategory)));
    return text;
  }

  // A plug-in with more than two inputs takes its first two as the main input and the rest
  // as the side-chain (the common layout of Linux VST2 side-chain plug-ins).
  int MainInputs() override { return std::min(effect_->numInputs, 2); }
  int SideChainInputs() override { return effect_->numInputs - MainInputs(); }
  int Outputs() override { return effect_->numOutputs; }

  int ParameterCount() override { return effect_->numParams; }
  std::string ParameterName(int index) override { return Text(effGetParamName, index); }
  std::string ParameterDisplay(int index) override { return Text(effGetParamDisplay, index); }
  std::string ParameterLabel(int index) override { return Text(effGetParamLabel, index); }
  double ParameterValue(int index) override {
    CheckIndex(index);
    return effect_->getParameter ? effect_->getParameter(effect_, index) : 0.0;
  }
  void SetParameter(int index, double value) override {
    CheckIndex(index);
    if (effect_->setParameter == nullptr) throw HostError("The plug-in takes no parameter values.");
    effect_->setParameter(effect_, index, static_cast<float>(std::clamp(value, 0.0, 1.0)));
  }

  bool TakesSampleOffsets() const override { return false; }

  void SetParameterInBlock(int index, double value, int offset) override {
    CheckIndex(index);
    if (offset != 0) throw HostError("A VST2 plug-in takes a change only at the start of a block.");
    if (effect_->setParameter == nullptr) throw HostError("The plug-in takes no parameter values.");
    inBlock_.push_back({index, static_cast<float>(std::clamp(value, 0.0, 1.0))});
  }

  void Start(const ProcessSettings& settings) override {
    settings_ = settings;
    samplePosition_ = 0;
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(settings.sampleRate));
    Dispatch(effSetBlockSize, 0, settings.maxBlockSize);
    Dispatch(effSetProcessPrecision, 0, kVstProcessPrecision32);
    Dispatch(effMainsChanged, 0, 1);
    Dispatch(effStartProcess);
    running_ = true;
  }

  void Process(float* const* inputs, float* const* outputs, int frames) override {
    UpdateTime(frames);
    processing_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{processing_};
    // As a host's audio thread sets automation just before the block it belongs to.
    for (const InBlock& change : inBlock_) effect_->setParameter(effect_, change.index, change.value);
    inBlock_.clear();
    if (effect_->processReplacing != nullptr) {
      effect_->processReplacing(effect_, const_cast<float**>(inputs), const_cast<float**>(outputs),
                                frames);
    } else {
      // The old accumulating form adds to what the outputs hold.
      for (int c = 0; c < effect_->numOutputs; ++c)
        std::fill(outputs[c], outputs[c] + frames, 0.0f);
      effect_->process(effect_, const_cast<float**>(inputs), const_cast<float**>(outputs), frames);
    }
    samplePosition_ += frames;
  }

  void Stop() override {
    if (!running_) return;
    Dispatch(effStopProcess);
    Dispatch(effMainsChanged, 0, 0);
    running_ = false;
  }

  int LatencySamples() override { return effect_->initialDelay; }

  std::vector<uint8_t> SaveState() override {
    if ((effect_->flags & effFlagsProgramChunks) == 0) return SaveParameterProgram();
    void* data = nullptr;
    intptr_t size = Dispatch(effGetChunk, kChunkBank, 0, &data);
    if (size <= 0 || data == nullptr) throw HostError("The plug-in gave no state chunk.");
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
  }

  void LoadState(const std::vector<uint8_t>& state) override {
    if (state.empty()) throw HostError("The state file is empty.");
    if ((effect_->flags & effFlagsProgramChunks) == 0) return LoadParameterProgram(state);
    // The plug-in may keep or change what it is given. Zeros past the end guard plug-ins that
    // read their chunk as a zero-terminated text (DPF's do) against a file that is not one.
    std::vector<uint8_t> copy(state.size() + kChunkGuard, 0);
    std::copy(state.begin(), state.end(), copy.begin());
    // Plug-ins answer 0 or 1 on success alike, so a 0 is a refusal only from a plug-in that
    // answers 1 for a chunk it takes: its own, handed back before the file's.
    const bool answersOne = AnswersOneForItsOwnChunk();
    intptr_t accepted =
        Dispatch(effSetChunk, kChunkBank, static_cast<intptr_t>(state.size()), copy.data());
    if (accepted < 0 || (accepted == 0 && answersOne)) {
      throw HostError("The plug-in refused the state chunk (" + DescribeState(state) + ").");
    }
  }

  bool AnswersOneForItsOwnChunk() {
    void* data = nullptr;
    const intptr_t size = Dispatch(effGetChunk, kChunkBank, 0, &data);
    if (size <= 0 || data == nullptr) return false;
    // The plug-in may reuse its chunk buffer for what it is given.
    std::vector<uint8_t> own(static_cast<std::size_t>(size) + kChunkGuard, 0);
    std::memcpy(own.data(), data, static_cast<std::size_t>(size));
    return Dispatch(effSetChunk, kChunkBank, size, own.data()) == 1;
  }

  // --- The host callback's view of this instance ---

  bool OpenEditor(EditorWindow& window) override {
    if ((effect_->flags & effFlagsHasEditor) == 0) return false;
    ERect* rect = nullptr;
    if (Dispatch(effEditGetRect, 0, 0, &rect) != 0 && rect != nullptr) {
      window.Resize(rect->right - rect->left, rect->bottom - rect->top);
    }
    window.Show();
    window_ = &window;
    // The host's X window in ptr, its Display* in value, as Linux hosts pass them.
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(window.Xid()));
    if (Dispatch(effEditOpen, 0, reinterpret_cast<intptr_t>(window.Display()), parent) == 0) {
      window_ = nullptr;
      throw HostError("The plug-in's editor could not be opened.");
    }
    editorOpen_ = true;
    return true;
  }

  void IdleEditor() override {
    if (editorOpen_) Dispatch(effEditIdle);
  }

  void CloseEditor() override {
    if (!editorOpen_) return;
    editorOpen_ = false;
    Dispatch(effEditClose);
    window_ = nullptr;
  }

  intptr_t Callback(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    switch (opcode) {
      case audioMasterBeginEdit:
        if (editorOpen_) Log("begin edit %d\n", index);
        return 1;
      case audioMasterAutomate:
        if (editorOpen_) Log("perform edit %d %.6f\n", index, static_cast<double>(opt));
        return 1;
      case audioMasterEndEdit:
        if (editorOpen_) Log("end edit %d\n", index);
        return 1;
      case audioMasterSizeWindow:
        if (window_ == nullptr || index < 1 || value < 1) return 0;
        window_->Resize(index, static_cast<int>(value));
        return 1;
      case audioMasterVersion:
        return kVstVersion;
      case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(&time_);
      case audioMasterIOChanged:
        return 1;
      case audioMasterGetSampleRate:
        return static_cast<intptr_t>(settings_.sampleRate);
      case audioMasterGetBlockSize:
        return settings_.maxBlockSize;
      case audioMasterGetCurrentProcessLevel:
        // As hosts answer it, for the calling moment: the real-time level only from inside
        // the processing call; the host's own calls around it are the user level.
        if (settings_.offline) return kVstProcessLevelOffline;
        return processing_ ? kVstProcessLevelRealtime : kVstProcessLevelUser;
      case audioMasterGetAutomationState:
        return kVstAutomationOff;
      case audioMasterGetVendorString:
        CopyText(ptr, "Brisvane", kVstMaxVendorStrLen);
        return 1;
      case audioMasterGetProductString:
        CopyText(ptr, "Ombrivox command-line host", kVstMaxProductStrLen);
        return 1;
      case audioMasterGetVendorVersion:
        return 1;
      case audioMasterGetLanguage:
        return 1;  // English
      case audioMasterCanDo: {
        if (ptr == nullptr) return 0;
        static const char* const kCan[] = {"sendVstTimeInfo",     "sendVstEvents",
                                           "sendVstMidiEvent",    "receiveVstEvents",
                                           "receiveVstMidiEvent", "startStopProcess"};
        std::string feature(static_cast<const char*>(ptr),
                            strnlen(static_cast<const char*>(ptr), 256));
        for (const char* can : kCan) {
          if (feature == can) return 1;
        }
        return 0;
      }
      default:
        // Automation, edits, display updates and MIDI output need no answer from a host that
        // only renders.
        return 0;
    }
  }

 private:
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                    float opt = 0.0f) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
  }

  std::string Text(int32_t opcode, int32_t index) {
    if (opcode == effGetParamName || opcode == effGetParamDisplay || opcode == effGetParamLabel) {
      CheckIndex(index);
    }
    char buffer[kTextBuffer] = {};
    Dispatch(opcode, index, 0, buffer);
    return BoundedText(buffer);
  }

  void CheckIndex(int index) const {
    if (index < 0 || index >= effect_->numParams) {
      throw HostError("Parameter index " + std::to_string(index) +
                      " is out of range (the plug-in has " + std::to_string(effect_->numParams) +
                      " parameters).");
    }
  }

  // A plug-in without chunks keeps its state in its parameters; hosts save those as a
  // program file: big-endian words 'CcnK', the byte count that follows, 'FxCk', format
  // version 1, the plug-in's id and version, the parameter count, a 28-byte program name and
  // one big-endian float per parameter.
  static constexpr std::size_t kProgramHeader = 56;

  static void PutWord(std::vector<uint8_t>& out, std::size_t at, uint32_t word) {
    for (int b = 0; b < 4; ++b)
      out[at + static_cast<std::size_t>(b)] = static_cast<uint8_t>(word >> (24 - 8 * b));
  }
  static uint32_t GetWord(const std::vector<uint8_t>& in, std::size_t at) {
    uint32_t word = 0;
    for (int b = 0; b < 4; ++b) word = word << 8 | in[at + static_cast<std::size_t>(b)];
    return word;
  }

  std::vector<uint8_t> SaveParameterProgram() {
    const auto count = static_cast<std::size_t>(effect_->numParams);
    std::vector<uint8_t> out(kProgramHeader + 4 * count, 0);
    PutWord(out, 0, static_cast<uint32_t>(cMagic));
    PutWord(out, 4, static_cast<uint32_t>(out.size() - 8));
    PutWord(out, 8, static_cast<uint32_t>(fMagic));
    PutWord(out, 12, 1);
    PutWord(out, 16, static_cast<uint32_t>(effect_->uniqueID));
    PutWord(out, 20, static_cast<uint32_t>(effect_->version));
    PutWord(out, 24, static_cast<uint32_t>(count));
    char name[kTextBuffer] = {};
    Dispatch(effGetProgramName, 0, 0, name);
    std::memcpy(out.data() + 28, name, std::min<std::size_t>(strnlen(name, 27), 27));
    for (std::size_t i = 0; i < count; ++i) {
      float value =
          effect_->getParameter ? effect_->getParameter(effect_, static_cast<int32_t>(i)) : 0.0f;
      uint32_t bits = 0;
      std::memcpy(&bits, &value, 4);
      PutWord(out, kProgramHeader + 4 * i, bits);
    }
    return out;
  }

  void LoadParameterProgram(const std::vector<uint8_t>& in) {
    if (in.size() < kProgramHeader || GetWord(in, 0) != static_cast<uint32_t>(cMagic) ||
        GetWord(in, 8) != static_cast<uint32_t>(fMagic)) {
      throw HostError(
          "The state file is not a parameter program, which is how this plug-in keeps its state.");
    }
    if (GetWord(in, 16) != static_cast<uint32_t>(effect_->uniqueID)) {
      throw HostError("The state file belongs to another plug-in (its id differs).");
    }
    const std::size_t count = GetWord(in, 24);
    if (count != static_cast<std::size_t>(effect_->numParams) ||
        in.size() < kProgramHeader + 4 * count) {
      throw HostError("The state file holds " + std::to_string(count) +
                      " parameters; the plug-in has " + std::to_string(effect_->numParams) + ".");
    }
    if (effect_->setParameter == nullptr) throw HostError("The plug-in takes no parameter values.");
    for (std::size_t i = 0; i < count; ++i) {
      const uint32_t bits = GetWord(in, kProgramHeader + 4 * i);
      float value = 0.0f;
      std::memcpy(&value, &bits, 4);
      if (!std::isfinite(value)) value = 0.0f;
      effect_->setParameter(effect_, static_cast<int32_t>(i), std::clamp(value, 0.0f, 1.0f));
    }
  }

  void UpdateTime(int frames) {
    const double rate = settings_.sampleRate;
    const double ppq = Transport::QuarterNotes(samplePosition_, rate);
    time_ = VstTimeInfo{};
    time_.samplePos = static_cast<double>(samplePosition_);
    time_.sampleRate = rate;
    time_.nanoSeconds = static_cast<double>(samplePosition_) / rate * 1e9;
    time_.ppqPos = ppq;
    time_.tempo = Transport::kTempo;
    time_.barStartPos = std::floor(ppq / 4.0) * 4.0;
    time_.timeSigNumerator = 4;
    time_.timeSigDenominator = 4;
    time_.samplesToNextClock = 0;
    time_.flags = kVstTransportPlaying | kVstNanosValid | kVstPpqPosValid | kVstTempoValid |
                  kVstBarsValid | kVstTimeSigValid |
                  (samplePosition_ == 0 ? kVstTransportChanged : 0);
    (void)frames;
  }

  template <typename... Values>
  static void Log(const char* format, Values... values) {
    std::printf(format, values...);
    std::fflush(stdout);
  }

  void Close() {
    CloseEditor();
    if (effect_ != nullptr) {
      Dispatch(effClose);  // the plug-in frees itself and its record
      effect_ = nullptr;
    }
  }

  std::string path_;
  void* library_ = nullptr;
  AEffect* effect_ = nullptr;
  ProcessSettings settings_;
  bool running_ = false;
  // Inside a processing call; the process level answers by it.
  bool processing_ = false;
  struct InBlock {
    int index;
    float value;
  };
  std::vector<InBlock> inBlock_;
  int64_t samplePosition_ = 0;
  VstTimeInfo time_{};
  EditorWindow* window_ = nullptr;
  bool editorOpen_ = false;
};

intptr_t HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                      float opt) {
  Vst2Plugin* plugin = nullptr;
  if (effect != nullptr && effect->magic == kEffectMagic && effect->resvd1 != 0) {
    plugin = reinterpret_cast<Vst2Plugin*>(effect->resvd1);
  } else {
    plugin = creating;
  }
  if (plugin == nullptr) return opcode == audioMasterVersion ? kVstVersion : 0;
  return plugin->Callback(opcode, index, value, ptr, opt);
}

}  // namespace

std::unique_ptr<HostedPlugin> LoadVst2(const std::string& path) {
  return std::make_unique<Vst2Plugin>(path);
}

}  // namespace host
