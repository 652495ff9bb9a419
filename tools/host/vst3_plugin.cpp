// A VST3 module loaded the way the Linux hosts load one: dlopen the library of the bundle,
// ModuleEntry, GetPluginFactory, create the first audio effect class as a component,
// initialize it, find its controller (the same object, or a class of its own that is
// connected to the component), then set up, activate and process. Unloading runs the same
// steps backwards, ending with ModuleExit and dlclose.
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "editor_window.h"
#include "hosted_plugin.h"
#include "vst3_host_objects.h"

namespace host {
namespace {

using namespace platform::vst3;
using vst3::ComponentHandler;
using vst3::EventList;
using vst3::HostApplication;
using vst3::MemoryStream;
using vst3::ParameterChanges;
using vst3::ToUtf8;

bool IsDirectory(const std::string& path) {
  // stat follows symbolic links, so a link to a bundle folder counts as a folder.
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size test comes first because the subtraction is unsigned: for a text shorter than the
  // ending it would wrap to a huge position and compare would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Name.vst3/Contents/x86_64-linux/Name.so for a bundle; a library path is taken as it is.
std::string LibraryOf(const std::string& path) {
  if (!IsDirectory(path)) return path;
  // Trailing slashes would hide the extension and leave an empty stem. "/a/Foo.vst3/" becomes
  // "/a/Foo.vst3", the stem is "Foo", and the library looked for is Foo.so in the architecture
  // folder.
  std::string bundle = path;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  if (!EndsWith(bundle, kBundleExtension)) {
    throw HostError("\"" + path +
                    "\" is a folder but not a VST3 bundle (its name does not end in .vst3).");
  }
  const std::size_t slash = bundle.find_last_of('/');
  std::string stem = bundle.substr(slash == std::string::npos ? 0 : slash + 1);
  stem.resize(stem.size() - std::strlen(kBundleExtension));
  std::string library = bundle + "/Contents/" + kBundleArchitectureFolder + "/" + stem + ".so";
  if (!IsFile(library)) {
    throw HostError("The VST3 bundle \"" + path + "\" has no library Contents/" +
                    kBundleArchitectureFolder + "/" + stem + ".so.");
  }
  return library;
}

// Returns the object's interface of the given type, or null if it has none. A successful
// queryInterface adds a reference, so each non-null result must be released by its receiver.
template <class Interface>
Interface* Query(FUnknown* object) {
  if (object == nullptr) return nullptr;
  void* result = nullptr;
  if (object->queryInterface(Interface::iid.bytes(), &result) != kResultOk) return nullptr;
  return static_cast<Interface*>(result);
}

// The fixed-size fields of the factory structures may be filled to the last byte without a closing
// zero; strnlen stops at the capacity in that case.
std::string FixedText(const char* text, std::size_t capacity) {
  return std::string(text, strnlen(text, capacity));
}

// Owns one loaded module and the objects made from it. The constructor leaves the plug-in
// initialized but inactive; Start and Stop bracket processing, and Release undoes whatever part of
// the opening was reached. Parameter changes are queued here and reach the processor inside Call,
// the one place that runs process.
class Vst3Plugin final : public HostedPlugin {
 public:
  explicit Vst3Plugin(const std::string& path) {
    const std::string library = LibraryOf(path);
    // RTLD_LOCAL keeps the module's symbols out of the lookup of libraries loaded later, so
    // modules that export the same entry names do not get mixed up.
    library_ = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (library_ == nullptr) {
      throw HostError(LoadFailure(library));
    }
    try {
      Open(library);
    } catch (...) {
      // A constructor that throws gets no destructor call, so what Open had acquired by then must
      // be given back here.
      Release();
      throw;
    }
  }

  ~Vst3Plugin() override {
    // The component has to be inactive before Release terminates it.
    if (running_) Stop();
    Release();
  }

  std::string Kind() const override { return "VST3"; }
  std::string Name() override { return name_; }
  std::string Vendor() override { return vendor_; }
  std::string Details() override {
    static const char kHex[] = "0123456789ABCDEF";
    std::string id;
    for (char byte : classId_) {
      // The cast to unsigned comes before the shift, since a char may be negative. Byte 0xA7 gives
      // "A7", and the 16 bytes give 32 digits.
      id += kHex[(static_cast<uint8>(byte) >> 4) & 0xF];
      id += kHex[static_cast<uint8>(byte) & 0xF];
    }
    return "class id: " + id + "\ncontroller: " +
           (controller_ == nullptr ? "none"
            : separateController_  ? "separate"
                                   : "same object") +
           "\n";
  }
  int MainInputs() override { return BusChannels(inputBuses_, 0); }
  int SideChainInputs() override {
    return sideChainBus_ < 0 ? 0 : BusChannels(inputBuses_, sideChainBus_);
  }
  int Outputs() override { return BusChannels(outputBuses_, 0); }

  int ParameterCount() override { return static_cast<int>(parameters_.size()); }
  std::string ParameterName(int index) override { return ToUtf8(Info(index).title, 128); }
  std::string ParameterLabel(int index) override { return ToUtf8(Info(index).units, 128); }
  double ParameterValue(int index) override {
    return controller_->getParamNormalized(Info(index).id);
  }
  std::string ParameterDisplay(int index) override {
    const ParamID id = Info(index).id;
    String128 text = {};
    // The text is asked for the controller's present value, which SetParameter updates at once, so
    // the display is right even before the processor has received the change.
    if (controller_->getParamStringByValue(id, controller_->getParamNormalized(id), text) !=
        kResultOk) {
      return "";
    }
    return ToUtf8(text, 128);
  }
  void SetParameter(int index, double value) override {
    const ParamID id = Info(index).id;
    value = std::clamp(value, 0.0, 1.0);
    // The controller learns the value now, while the processor gets it with the next Call. Until
    // then ParameterValue already returns the new value.
    controller_->setParamNormalized(id, value);
    pending_.push_back({id, value, 0});
  }

  bool TakesSampleOffsets() const override { return true; }

  void SetParameterInBlock(int index, double value, int offset) override {
    // Offsets count from the start of the next block with samples, so the valid range is 0 to
    // maxBlockSize - 1. The controller is not told here; Call does that after the block.
    if (offset < 0 || offset >= settings_.maxBlockSize)
      throw HostError("A change's offset lies outside the block.");
    const ParamID id = Info(index).id;
    value = std::clamp(value, 0.0, 1.0);
    inBlock_.push_back({id, value, offset});
  }

  void Start(const ProcessSettings& settings) override {
    // Changes queued before Start are kept and go in with the first Call. The setup below is meant
    // for an inactive component, so a running plug-in has to be stopped before it is started
    // again.
    settings_ = settings;
    samplePosition_ = 0;
    if (processor_->canProcessSampleSize(kSample32) != kResultOk) {
      throw HostError("The plug-in cannot process 32-bit samples.");
    }
    ProcessSetup setup{settings.offline ? kOffline : kRealtime, kSample32, settings.maxBlockSize,
                       settings.sampleRate};
    if (processor_->setupProcessing(setup) != kResultOk) {
      throw HostError("The plug-in refused a sample rate of " +
                      std::to_string(settings.sampleRate) + " Hz with blocks of " +
                      std::to_string(settings.maxBlockSize) + " samples.");
    }
    if (component_->setActive(1) != kResultOk)
      throw HostError("The plug-in could not be activated.");
    processor_->setProcessing(1);  // kNotImplemented is a valid answer here
    // From here on, LatencySamples and SaveState may flush queued values through process; before
    // activation they leave them queued.
    running_ = true;
    // Both spare buffers hold one block of maxBlockSize samples, which is why Process must not be
    // given more frames than that.
    scratch_.assign(static_cast<std::size_t>(settings.maxBlockSize), 0.0f);
    silence_.assign(static_cast<std::size_t>(settings.maxBlockSize), 0.0f);
  }

  void Process(float* const* inputs, float* const* outputs, int frames) override {
    // As hosts do before they start playing, the values set so far go in and the latency
    // they bring is asked for, so the first block already runs with them.
    if (samplePosition_ == 0 && !pending_.empty()) LatencySamples();
    // The caller's input pointers are laid out in one row: the main bus first, then the side
    // chain. With a stereo main bus and a mono side chain, inputs[0] and inputs[1] go to the first
    // and inputs[2] to the second.
    float* const* next = inputs;
    // The block's own samples of the silence: the plug-in is handed no more of it.
    std::fill_n(silence_.begin(), std::min(silence_.size(), static_cast<std::size_t>(std::max(frames, 0))), 0.0f);
    for (std::size_t b = 0; b < inputBuses_.size(); ++b) {
      const bool given = b == 0 || static_cast<int>(b) == sideChainBus_;
      Bind(inputBuses_[b], given ? next : nullptr, silence_);
      if (given) next += inputBuses_[b].channels;
    }
    for (std::size_t b = 0; b < outputBuses_.size(); ++b) {
      Bind(outputBuses_[b], b == 0 ? outputs : nullptr, scratch_);
    }
    Call(frames);
    samplePosition_ += frames;
  }

  void Stop() override {
    if (!running_) return;
    // The reverse of Start: processing ends before the component is deactivated.
    processor_->setProcessing(0);
    component_->setActive(0);
    running_ = false;
  }

  bool OpenEditor(EditorWindow& window) override {
    if (controller_ == nullptr) return false;
    IPlugView* view = controller_->createView(kEditorViewName);
    if (view == nullptr) return false;
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
      view->release();
      throw HostError("The plug-in's editor does not embed in an X11 window.");
    }
    frame_ = std::make_unique<vst3::PlugFrame>(window);
    // The frame is set before attaching, so the view can already ask for a resize or register
    // descriptors and timers from within attached.
    view->setFrame(frame_.get());
    ViewRect size{};
    if (view->getSize(&size) == kResultOk) window.Resize(size.right - size.left, size.bottom - size.top);
    window.Show();
    // VST3 passes the X11 window ID itself in the pointer argument; it is not the address of
    // anything.
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(window.Xid()));
    if (view->attached(parent, kPlatformTypeX11EmbedWindowID) != kResultOk) {
      // The view must let go of the frame before the frame is destroyed. view_ is still null at
      // this point, so CloseEditor would not clean up after this failure.
      view->setFrame(nullptr);
      view->release();
      frame_.reset();
      throw HostError("The plug-in's editor could not be opened.");
    }
    view_ = view;
    handler_.logEdits = true;
    return true;
  }

  void CloseEditor() override {
    // Release calls this as well, so it must do nothing when no editor is open or it was closed
    // before.
    if (view_ == nullptr) return;
    handler_.logEdits = false;
    view_->removed();
    view_->setFrame(nullptr);
    view_->release();
    view_ = nullptr;
    // The frame goes last: a view may unregister its handlers through it while it is being
    // removed.
    frame_.reset();
  }

  int LatencySamples() override {
    // As a host does, the values set since the last block reach the processor first, then
    // the latency they bring is asked for.
    if (running_ && !pending_.empty()) Call(0);
    return static_cast<int>(processor_->getLatencySamples());
  }

  std::vector<uint8_t> SaveState() override {
    // Values set since the last block reach the processor through a call without audio.
    if (running_ && !pending_.empty()) Call(0);
    MemoryStream stream;
    if (component_->getState(&stream) != kResultOk)
      throw HostError("The plug-in could not save its state.");
    // The stream is local, so its bytes are copied into the result.
    return stream.bytes();
  }

  void LoadState(const std::vector<uint8_t>& state) override {
    if (state.empty()) throw HostError("The state file is empty.");
    MemoryStream stream(state);
    if (component_->setState(&stream) != kResultOk)
      throw HostError("The plug-in refused the state (" + DescribeState(state) + ").");
    // A separate controller does not see what setState changed in the component, so it is given
    // the same bytes. Reading left the stream's position behind, hence the rewind. When both are
    // one object, setState has reached it already.
    if (separateController_) {
      stream.Rewind();
      controller_->setComponentState(&stream);
    }
  }

 private:
  struct Bus {
    int channels = 0;
    // Storage behind buffers.channelBuffers32. Call copies only the AudioBusBuffers, so this
    // vector must stay unchanged until process returns.
    std::vector<float*> pointers;
    AudioBusBuffers buffers{};
  };
  struct Change {
    ParamID id;
    ParamValue value;
    // Samples from the start of the block; 0 for the values in pending_.
    int32 offset;
  };

  void Open(const std::string& library) {
    auto entry = reinterpret_cast<ModuleEntryProc>(dlsym(library_, kModuleEntryName));
    exit_ = reinterpret_cast<ModuleExitProc>(dlsym(library_, kModuleExitName));
    auto getFactory = reinterpret_cast<GetFactoryProc>(dlsym(library_, kGetFactoryName));
    if (entry == nullptr || exit_ == nullptr || getFactory == nullptr) {
      throw HostError("\"" + library + "\" is not a VST3 module: it must export " +
                      kModuleEntryName + ", " + kModuleExitName + " and " + kGetFactoryName + ".");
    }
    if (!entry(library_)) {
      // Release calls ModuleExit whenever exit_ is set, and a module that refused to start must
      // not be told to exit.
      exit_ = nullptr;
      throw HostError("The VST3 module \"" + library + "\" refused to start (ModuleEntry failed).");
    }
    factory_ = getFactory();
    if (factory_ == nullptr) throw HostError("The VST3 module \"" + library + "\" has no factory.");
    // The host context is optional: a factory without IPluginFactory3 is used without it. The
    // reference from Query is only needed for this one call.
    if (auto* factory3 = Query<IPluginFactory3>(factory_)) {
      factory3->setHostContext(&application_);
      factory3->release();
    }
    PFactoryInfo factoryInfo{};
    if (factory_->getFactoryInfo(&factoryInfo) == kResultOk)
      vendor_ = FixedText(factoryInfo.vendor, 64);

    TUID cid = {};
    if (!FindEffectClass(cid)) {
      throw HostError("The VST3 module \"" + library + "\" offers no audio effect class.");
    }
    void* object = nullptr;
    if (factory_->createInstance(cid, IComponent::iid.bytes(), &object) != kResultOk ||
        object == nullptr) {
      throw HostError("The plug-in \"" + name_ + "\" could not be created.");
    }
    component_ = static_cast<IComponent*>(object);
    if (component_->initialize(&application_) != kResultOk) {
      throw HostError("The plug-in \"" + name_ + "\" could not be initialized.");
    }
    // Release calls terminate only when this is set, so a component that refused initialize is
    // released without it.
    initialized_ = true;
    processor_ = Query<IAudioProcessor>(component_);
    if (processor_ == nullptr)
      throw HostError("The plug-in \"" + name_ + "\" is not an audio processor.");
    OpenController();
    ReadBuses();
  }

  // Takes the first class of the audio effect category and fills cid, classId_ and name_ from it.
  // Setting name_ before the object exists lets the later error messages use it.
  bool FindEffectClass(TUID cid) {
    IPluginFactory2* factory2 = Query<IPluginFactory2>(factory_);
    bool found = false;
    const int32 count = factory_->countClasses();
    for (int32 i = 0; i < count && !found; ++i) {
      PClassInfo info{};
      if (factory_->getClassInfo(i, &info) != kResultOk) continue;
      if (FixedText(info.category, 32) != kVstAudioEffectClass) continue;
      std::memcpy(cid, info.cid, 16);
      std::memcpy(classId_, info.cid, 16);
      name_ = FixedText(info.name, 64);
      PClassInfo2 info2{};
      // The vendor of the class replaces the factory's, unless it is empty. The second structure
      // is read at the same index i as the first.
      if (factory2 != nullptr && factory2->getClassInfo2(i, &info2) == kResultOk &&
          info2.vendor[0] != 0) {
        vendor_ = FixedText(info2.vendor, 64);
      }
      found = true;
    }
    if (factory2 != nullptr) factory2->release();
    return found;
  }

  // Looks for the controller on the component first and only then creates a class of its own. The
  // branch sets separateController_, which later decides whether Release terminates the controller
  // and whether LoadState forwards the state.
  void OpenController() {
    controller_ = Query<IEditController>(component_);
    if (controller_ == nullptr) {
      TUID controllerId = {};
      static const TUID kNone = {};
      void* object = nullptr;
      // An all-zero ID names no class, so it is not passed to createInstance. If a condition here
      // fails, controller_ stays null and the plug-in is hosted without parameters or editor.
      if (component_->getControllerClassId(controllerId) == kResultOk &&
          std::memcmp(controllerId, kNone, 16) != 0 &&
          factory_->createInstance(controllerId, IEditController::iid.bytes(), &object) ==
              kResultOk &&
          object != nullptr) {
        controller_ = static_cast<IEditController*>(object);
        separateController_ = true;
        if (controller_->initialize(&application_) != kResultOk) {
          throw HostError("The controller of \"" + name_ + "\" could not be initialized.");
        }
        componentPoint_ = Query<IConnectionPoint>(component_);
        controllerPoint_ = Query<IConnectionPoint>(controller_);
        // The two are connected only when both offer a connection point; Release tests the same
        // condition before it disconnects them.
        if (componentPoint_ != nullptr && controllerPoint_ != nullptr) {
          componentPoint_->connect(controllerPoint_);
          controllerPoint_->connect(componentPoint_);
        }
        // A separate controller starts with its own defaults. Handing it the component's state
        // makes the first values it reports match the processor.
        MemoryStream state;
        if (component_->getState(&state) == kResultOk) {
          state.Rewind();
          controller_->setComponentState(&state);
        }
      }
    }
    if (controller_ == nullptr) return;  // a plug-in without parameters
    controller_->setComponentHandler(&handler_);
    const int32 count = controller_->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
      ParameterInfo info{};
      // Unreadable entries are skipped, so a host index can differ from the plug-in's. If entry 1
      // of 3 fails, host index 1 is the plug-in's entry 2. Calls to the controller therefore use
      // the stored ID.
      if (controller_->getParameterInfo(i, info) == kResultOk) parameters_.push_back(info);
    }
  }

  void ReadBuses() {
    for (int direction : {kInput, kOutput}) {
      auto& buses = direction == kInput ? inputBuses_ : outputBuses_;
      const int32 count = component_->getBusCount(kAudio, direction);
      for (int32 b = 0; b < count; ++b) {
        BusInfo info{};
        Bus bus;
        // A bus whose info cannot be read stays in the list with 0 channels, so positions in the
        // list still match the plug-in's bus indices.
        if (component_->getBusInfo(kAudio, direction, b, info) == kResultOk) {
          bus.channels = std::clamp(info.channelCount, 0, 64);
          // The first auxiliary input after bus 0 becomes the side chain. Further inputs are still
          // activated, but Process feeds them silence.
          if (direction == kInput && b > 0 && info.busType == kAux && sideChainBus_ < 0)
            sideChainBus_ = b;
        }
        // Buses are switched on while the component is still inactive, before Start activates it.
        component_->activateBus(kAudio, direction, b, 1);
        buses.push_back(std::move(bus));
      }
    }
    if (outputBuses_.empty() || Outputs() == 0)
      throw HostError("The plug-in \"" + name_ + "\" has no audio output.");
  }

  const ParameterInfo& Info(int index) const {
    // Without a controller the list is empty, so each index is refused.
    if (index < 0 || index >= static_cast<int>(parameters_.size())) {
      throw HostError("Parameter index " + std::to_string(index) +
                      " is out of range (the plug-in has " + std::to_string(parameters_.size()) +
                      " parameters).");
    }
    return parameters_[static_cast<std::size_t>(index)];
  }

  static int BusChannels(const std::vector<Bus>& buses, int index) {
    return index >= 0 && index < static_cast<int>(buses.size())
               ? buses[static_cast<std::size_t>(index)].channels
               : 0;
  }

  // Input buses the caller gives no audio for read silence; such output buses write into a
  // block nobody reads.
  void Bind(Bus& bus, float* const* channels, std::vector<float>& spare) {
    // data() is taken only after resize, which may move the storage. All channels without audio
    // share the one spare buffer.
    bus.pointers.resize(static_cast<std::size_t>(bus.channels));
    for (int c = 0; c < bus.channels; ++c) {
      bus.pointers[static_cast<std::size_t>(c)] = channels != nullptr ? channels[c] : spare.data();
    }
    bus.buffers.numChannels = bus.channels;
    bus.buffers.silenceFlags = 0;
    bus.buffers.channelBuffers32 = bus.pointers.data();
  }

  // Hands the queued changes and, if frames is above 0, the bound buses to one process call. With
  // 0 frames no bus is passed, so Bind need not have run; Process binds the buses before a call
  // with samples.
  void Call(int frames) {
    inputChanges_.Clear();
    // Values set between blocks go in at the start; automation keeps its offsets, and waits
    // for a block with samples (a call of none only flushes values to the plug-in).
    const bool withAutomation = frames > 0;
    // The order decides ties: addPoint replaces a point at the same offset. If a parameter has 0.2
    // in pending_ and 0.7 at offset 0 in inBlock_, the plug-in receives 0.7.
    for (const std::vector<Change>* changes : {&pending_, &inBlock_}) {
      if (changes == &inBlock_ && !withAutomation) break;
      for (const Change& change : *changes) {
        int32 queueIndex = 0;
        int32 pointIndex = 0;
        if (IParamValueQueue* queue = inputChanges_.addParameterData(change.id, queueIndex)) {
          queue->addPoint(change.offset, change.value, pointIndex);
        }
      }
    }
    // The values now live in inputChanges_, so a later Call does not send them again.
    pending_.clear();
    // The controller hears the automation once the block has played it, as a host's user
    // interface follows the audio; told before, a processor that is its own controller would
    // take the value at the start of the block.
    std::vector<Change> played;
    if (withAutomation) played.swap(inBlock_);
    // These lists are reused, so what the previous call left in them must go before the plug-in
    // adds to them.
    outputChanges_.Clear();
    inputEvents_.Clear();
    outputEvents_.Clear();

    // The bus lists keep their room from block to block, as a host's do: the benchmarks that
    // run through this host measure the plug-in's block, not an allocation of the host's.
    std::vector<AudioBusBuffers>& ins = busLists_[0];
    std::vector<AudioBusBuffers>& outs = busLists_[1];
    ins.clear();
    outs.clear();
    if (frames > 0) {
      for (Bus& bus : inputBuses_) ins.push_back(bus.buffers);
      for (Bus& bus : outputBuses_) outs.push_back(bus.buffers);
    }
    FillContext();
    ProcessData data{};
    data.processMode = settings_.offline ? kOffline : kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<int32>(ins.size());
    data.numOutputs = static_cast<int32>(outs.size());
    data.inputs = ins.empty() ? nullptr : ins.data();
    data.outputs = outs.empty() ? nullptr : outs.data();
    data.inputParameterChanges = &inputChanges_;
    data.outputParameterChanges = &outputChanges_;
    data.inputEvents = &inputEvents_;
    data.outputEvents = &outputEvents_;
    data.processContext = &context_;
    if (processor_->process(data) != kResultOk)
      throw HostError("The plug-in failed to process a block.");
    for (const Change& change : played) controller_->setParamNormalized(change.id, change.value);
  }

  void FillContext() {
    const double rate = settings_.sampleRate;
    const double ppq = Transport::QuarterNotes(samplePosition_, rate);
    context_ = ProcessContext{};
    context_.state = ProcessContext::kPlaying | ProcessContext::kProjectTimeMusicValid |
                     ProcessContext::kTempoValid | ProcessContext::kBarPositionValid |
                     ProcessContext::kTimeSigValid | ProcessContext::kContTimeValid;
    context_.sampleRate = rate;
    context_.projectTimeSamples = samplePosition_;
    context_.continousTimeSamples = samplePosition_;
    context_.projectTimeMusic = ppq;
    // The start of the current bar in quarter notes, with four to a bar: position 9.5 gives
    // floor(2.375) * 4 = 8.
    context_.barPositionMusic = std::floor(ppq / 4.0) * 4.0;
    context_.tempo = Transport::kTempo;
    context_.timeSigNumerator = 4;
    context_.timeSigDenominator = 4;
  }

  // Undoes Open step by step and skips what is null, so it also works after a failed opening. The
  // order matters: the objects' code lies in the library, so all references are dropped before
  // ModuleExit, and dlclose comes last.
  void Release() {
    CloseEditor();
    if (separateController_ && componentPoint_ != nullptr && controllerPoint_ != nullptr) {
      componentPoint_->disconnect(controllerPoint_);
      controllerPoint_->disconnect(componentPoint_);
    }
    if (componentPoint_ != nullptr) componentPoint_->release();
    if (controllerPoint_ != nullptr) controllerPoint_->release();
    componentPoint_ = controllerPoint_ = nullptr;
    if (controller_ != nullptr) {
      // A controller that is the component itself is terminated below through component_, so here
      // it only loses the reference that Query added.
      if (separateController_) controller_->terminate();
      controller_->release();
      controller_ = nullptr;
    }
    if (processor_ != nullptr) processor_->release();
    processor_ = nullptr;
    if (component_ != nullptr) {
      if (initialized_) component_->terminate();
      component_->release();
      component_ = nullptr;
    }
    if (factory_ != nullptr) factory_->release();
    factory_ = nullptr;
    if (exit_ != nullptr) exit_();
    exit_ = nullptr;
    if (library_ != nullptr) dlclose(library_);
    library_ = nullptr;
  }

  void* library_ = nullptr;
  ModuleExitProc exit_ = nullptr;
  IPluginFactory* factory_ = nullptr;
  IComponent* component_ = nullptr;
  IAudioProcessor* processor_ = nullptr;
  IEditController* controller_ = nullptr;
  IConnectionPoint* componentPoint_ = nullptr;
  IConnectionPoint* controllerPoint_ = nullptr;
  bool separateController_ = false;
  bool initialized_ = false;
  bool running_ = false;
  std::string name_;
  std::string vendor_;
  char classId_[16] = {};
  std::vector<ParameterInfo> parameters_;
  std::vector<Bus> inputBuses_;
  std::vector<Bus> outputBuses_;
  // Index into inputBuses_, or -1 without a side chain; it is never 0, as that is the main input.
  int sideChainBus_ = -1;
  // Values set between blocks, in the order they were set. Any Call sends them, even one without
  // samples.
  std::vector<Change> pending_;
  // Automation for the next block with samples; a Call of 0 frames leaves it waiting.
  std::vector<Change> inBlock_;
  std::vector<float> scratch_;
  std::vector<float> silence_;
  // Call's input and output bus lists.
  std::vector<AudioBusBuffers> busLists_[2];
  ProcessSettings settings_;
  int64_t samplePosition_ = 0;
  // The plug-in keeps pointers to this object and to handler_. Release runs in the body of the
  // destructor or constructor, before members are destroyed, so both outlive the plug-in's use of
  // them.
  HostApplication application_;
  ComponentHandler handler_;
  IPlugView* view_ = nullptr;
  std::unique_ptr<vst3::PlugFrame> frame_;
  ParameterChanges inputChanges_;
  ParameterChanges outputChanges_;
  EventList inputEvents_;
  EventList outputEvents_;
  ProcessContext context_{};
};

}  // namespace

std::string LoadFailure(const std::string& path) {
  // dlerror reports the latest failure and clears it, so this has to be called straight after the
  // failing dlopen and only once for it.
  const char* why = dlerror();
  return "Could not load \"" + path + "\": " + (why != nullptr ? why : "unknown error") + ".";
}

std::unique_ptr<HostedPlugin> LoadVst3(const std::string& path) {
  return std::make_unique<Vst3Plugin>(path);
}

std::unique_ptr<HostedPlugin> LoadPlugin(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) throw HostError("Could not find \"" + path + "\".");
  // Any folder goes this way; LibraryOf refuses those that are not bundles.
  if (S_ISDIR(info.st_mode)) return LoadVst3(path);
  if (!S_ISREG(info.st_mode))
    throw HostError("\"" + path + "\" is neither a file nor a VST3 bundle.");
  // The library inside a bundle is a VST3 module; by itself it is a VST2 plug-in when it
  // exports the VST2 entry point (one library may carry both, as a VST2 host in ~/.vst and
  // a VST3 host in ~/.vst3 each see it), else a VST3 module when it exports the factory.
  void* probe = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (probe == nullptr) {
    throw HostError(LoadFailure(path));
  }
  // The probe's handle stays open: unloading a plug-in that has started threads from its
  // static initialisers can crash, and the loader below gets the same library again.
  const bool inBundle = path.find(".vst3/Contents/") != std::string::npos;
  const bool hasVst2 = dlsym(probe, "VSTPluginMain") != nullptr;
  // A library with both entry points is loaded as VST3 from inside a bundle and as VST2 elsewhere.
  // One with only the factory is VST3 wherever it lies, and one with neither goes to LoadVst2.
  const bool isVst3 = dlsym(probe, kGetFactoryName) != nullptr && (inBundle || !hasVst2);
  return isVst3 ? LoadVst3(path) : LoadVst2(path);
}

}  // namespace host
