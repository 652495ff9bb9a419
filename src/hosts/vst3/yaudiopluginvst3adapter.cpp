#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/vst3/yvst3editor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/yevent.h"
#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/yintlimits.h"
#include "core/yrealtime.h"
#include "core/ytimer.h"
#include "gui/window/ywindowsystem.h"
#include "io/ystream.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yparameter.h"

namespace yvst3 {

namespace {

constexpr int32 kStateChunkPiece = 4096;
// The period of the user-interface work when a host run loop drives it.
constexpr uint64 kRunLoopPeriodMs = 20;
// The time of a change that comes with no block: it applies from the next block's start.
constexpr int32_t kNoSamplePosition = kInt32Max;

std::atomic<Linux::IRunLoop*> g_factoryRunLoop{nullptr};

// Counts a host state call for its length. Host threads read the count beside the call.
class StateCall {
 public:
  explicit StateCall(std::atomic<int32>& newDepth) : depth(newDepth) {
    depth.fetch_add(1, std::memory_order_acq_rel);
  }
  ~StateCall() { depth.fetch_sub(1, std::memory_order_acq_rel); }
  StateCall(const StateCall&) = delete;
  StateCall& operator=(const StateCall&) = delete;

 private:
  std::atomic<int32>& depth;
};

// At most capacity - 1 units of text and a terminating zero.
void CopyText(const YString& text, char16* out, int32 capacity) {
  int32 n = text.GetLength();
  if (n > capacity - 1) n = capacity - 1;
  for (int32 i = 0; i < n; ++i) out[i] = text.GetAt(i);
  out[n] = 0;
}

void CopyAscii(const char* text, char16* out, int32 capacity) {
  int32 n = 0;
  for (; text[n] != 0 && n < capacity - 1; ++n) out[n] = static_cast<unsigned char>(text[n]);
  out[n] = 0;
}

YString FromUtf16(const char16* text, int32 capacity) {
  if (text == nullptr) return YString();
  int32 n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return YString(text, n);
}

int32 StepCountOf(YParameter* parameter) {
  const int32 steps = parameter->GetStepCount();
  return steps >= 2 ? steps - 1 : 0;
}

bool IsValidRow(YAudioPlugin* plugin, int64 row) {
  return row >= 0 && row < plugin->GetPublicParameterCount() && row < plugin->GetTable().GetCount();
}

}  // namespace

void SetFactoryRunLoop(Linux::IRunLoop* loop) { g_factoryRunLoop.store(loop); }
Linux::IRunLoop* GetFactoryRunLoop() { return g_factoryRunLoop.load(); }

Linux::IRunLoop* TakeRunLoop(FUnknown* offerer) {
  void* answer = nullptr;
  if (offerer != nullptr && offerer->queryInterface(Linux::IRunLoop::iid.data, &answer) == kResultOk &&
      answer != nullptr) {
    return static_cast<Linux::IRunLoop*>(answer);
  }
  Linux::IRunLoop* shared = GetFactoryRunLoop();
  if (shared != nullptr) shared->addRef();
  return shared;
}

// ---- buses and the parameter list ----

void YBus::Fill(BusInfo& info) const {
  info.mediaType = mediaType;
  info.direction = direction;
  info.channelCount = IsAudio() ? ChannelCount(arrangement) : eventChannels;
  CopyText(name, info.name, 128);
  info.busType = busType;
  info.flags = flags;
}

namespace {

// A text of the host's record up to its end (128 units at most, the last of which ends it).
std::u16string RecordText(const String128& text) {
  std::size_t n = 0;
  while (n < 127 && text[n] != 0) ++n;
  return std::u16string(text, n);
}

void PutRecordText(const std::u16string& text, String128& target) {
  const std::size_t n = text.size() < 127 ? text.size() : 127;
  std::copy_n(text.data(), n, target);
  std::fill(target + n, target + 128, char16{0});
}

}  // namespace

YParameterList::Entry YParameterList::Compact(const ParameterInfo& info, double value) {
  return Entry{info.id,    info.stepCount,         info.defaultNormalizedValue, info.unitId,
               info.flags, value,                  RecordText(info.title),      RecordText(info.shortTitle),
               RecordText(info.units)};
}

void YParameterList::Fill(const Entry& entry, ParameterInfo& info) {
  info.id = entry.id;
  PutRecordText(entry.title, info.title);
  PutRecordText(entry.shortTitle, info.shortTitle);
  PutRecordText(entry.units, info.units);
  info.stepCount = entry.stepCount;
  info.defaultNormalizedValue = entry.defaultNormalizedValue;
  info.unitId = entry.unitId;
  info.flags = entry.flags;
}

void YParameterList::Add(const ParameterInfo& info) {
  byId[info.id] = static_cast<int32>(entries.size());
  entries.push_back(Compact(info, info.defaultNormalizedValue));
}

void YParameterList::Clear() {
  entries.clear();
  byId.clear();
}

bool YParameterList::GetInfo(int32 index, ParameterInfo& info) const {
  if (index < 0 || index >= GetCount()) return false;
  Fill(entries[static_cast<std::size_t>(index)], info);
  return true;
}

bool YParameterList::Find(ParamID id, ParameterInfo& info) const {
  const auto found = byId.find(id);
  if (found == byId.end()) return false;
  Fill(entries[static_cast<std::size_t>(found->second)], info);
  return true;
}

bool YParameterList::Replace(const ParameterInfo& info) {
  const auto found = byId.find(info.id);
  if (found == byId.end()) return false;
  Entry& entry = entries[static_cast<std::size_t>(found->second)];
  entry = Compact(info, entry.value);
  return true;
}

bool YParameterList::SetValue(ParamID id, double value) {
  const auto found = byId.find(id);
  if (found == byId.end()) return false;
  if (!(value >= 0.0)) value = 0.0;
  if (value > 1.0) value = 1.0;
  // The list is built once; its values are set and read by the host's threads beside each other.
  std::atomic_ref<double>(entries[static_cast<std::size_t>(found->second)].value)
      .store(value, std::memory_order_relaxed);
  return true;
}

double YParameterList::GetValue(ParamID id) const {
  const auto found = byId.find(id);
  if (found == byId.end()) return 0.0;
  return std::atomic_ref<double>(
             const_cast<double&>(entries[static_cast<std::size_t>(found->second)].value))
      .load(std::memory_order_relaxed);
}

// ---- construction and identity ----

YAudioPluginVST3Adapter::YAudioPluginVST3Adapter(YAudioPlugin* newPlugin)
    : uiThread(std::this_thread::get_id()) {
  std::memset(static_cast<void*>(midiOutEvents), 0, sizeof(midiOutEvents));
  std::memset(midiOutBytes, 0, sizeof(midiOutBytes));
  hostValues.reserve(16);
  AttachPlugin(newPlugin, YString("VST3"));
}

YAudioPluginVST3Adapter::~YAudioPluginVST3Adapter() {
  // Nothing reaches the host through this adapter from here on.
  if (YAudioPlugin* wrapped = GetPlugin()) wrapped->StopBackgroundWork();
  DisconnectRunLoop();
  // The host owns its view: it is told that the adapter is gone, and answers as a view
  // without an editor from here on.
  for (YEditor* view : views) view->DetachAdapter();
  views.clear();
  currentView = nullptr;
  plugFrame = nullptr;
  if (componentHandler != nullptr) componentHandler->release();
  if (hostContext != nullptr) hostContext->release();
}

tresult YAudioPluginVST3Adapter::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  *obj = nullptr;
  // The object could connect, but its halves never talk: hosts must not try.
  if (IsUid(iid, IConnectionPoint::iid)) return kNoInterface;
  void* answer = nullptr;
  if (IsUid(iid, IComponent::iid)) {
    answer = static_cast<IComponent*>(this);
  } else if (IsUid(iid, IAudioProcessor::iid)) {
    answer = static_cast<IAudioProcessor*>(this);
  } else if (IsUid(iid, IMidiMapping::iid)) {
    answer = static_cast<IMidiMapping*>(this);
  } else if (IsUid(iid, ChannelContext::IInfoListener::iid)) {
    answer = static_cast<ChannelContext::IInfoListener*>(this);
  } else if (IsUid(iid, IUnitInfo::iid)) {
    answer = static_cast<IUnitInfo*>(this);
  } else if (IsUid(iid, IEditController::iid)) {
    answer = static_cast<IEditController*>(this);
  } else if (IsUid(iid, IEditController2::iid)) {
    answer = static_cast<IEditController2*>(this);
  } else if (IsUid(iid, IPluginBase::iid)) {
    answer = static_cast<IPluginBase*>(static_cast<IEditController*>(this));
  } else if (IsUid(iid, FUnknown::iid)) {
    answer = Primary();
  }
  if (answer == nullptr) return kNoInterface;
  addRef();
  *obj = answer;
  return kResultOk;
}

uint32 YAudioPluginVST3Adapter::addRef() { return AddReference(references); }

uint32 YAudioPluginVST3Adapter::release() {
  bool last = false;
  const uint32 count = DropReference(references, last);
  if (last) delete this;
  return count;
}

bool YAudioPluginVST3Adapter::IsTypeOf(const char* name, bool baseClasses) const {
  if (name == nullptr) return false;
  if (std::strcmp(name, kClassName) == 0) return true;
  if (!baseClasses) return false;
  for (const char* base : {"EditControllerEx1", "EditController", "ComponentBase", "FObject"}) {
    if (std::strcmp(name, base) == 0) return true;
  }
  return false;
}

// ---- IPluginBase ----

tresult YAudioPluginVST3Adapter::initialize(FUnknown* context) {
  if (initialized) return kResultOk;
  initialized = true;
  if (context != nullptr) {
    context->addRef();
    hostContext = context;
  }
  // A half-built instance is not handed on as ready: a step that throws fails the call.
  bool built = false;
  GuardedRun("YAudioPluginVST3Adapter::initialize", [&] {
    if (context != nullptr) {
      void* application = nullptr;
      if (context->queryInterface(IHostApplication::iid.data, &application) == kResultOk &&
          application != nullptr) {
        auto* host = static_cast<IHostApplication*>(application);
        String128 name{};
        if (host->getName(name) == kResultOk) {
          hostProduct = FromUtf16(name, 128);
        }
        host->release();
      }
    }
    resizingNow = false;
    eventInputs.clear();
    eventOutputs.clear();
    inputArrangement = arrangement::kStereo;
    outputArrangement = arrangement::kStereo;
    SetChannelCounts(2, 2);
    RebuildAudioBuses();
    YAudioPlugin* wrapped = GetPlugin();
    const uint8_t midi = wrapped != nullptr ? wrapped->MIDIFlags : 0;
    const auto addEventBus = [](std::vector<YBus>& list, const char* name, BusDirection dir) {
      YBus bus;
      bus.name = YString::ConstructFromAscii(name);
      bus.mediaType = kEvent;
      bus.direction = dir;
      bus.eventChannels = 16;
      list.push_back(bus);
    };
    if ((midi & YAudioPlugin::kTakesMIDIInput) != 0) addEventBus(eventInputs, "Midi In", kInput);
    if ((midi & YAudioPlugin::kProducesMIDIOutput) != 0) {
      addEventBus(eventOutputs, "Midi Out", kOutput);
    }
    BuildParameterList();
    Reconfigure(false);
    built = true;
  });
  CheckHostName();
  if (!built) {
    initialized = false;
    return kInternalError;
  }
  ConnectRunLoop(context);
  return kResultOk;
}

tresult YAudioPluginVST3Adapter::terminate() {
  DisconnectRunLoop();
  parameters.Clear();
  listedRows = 0;
  eventInputs.clear();
  eventOutputs.clear();
  {
    // The event drive reports a latency through the handler with the settings lock held.
    YAudioPlugin* wrapped = GetPlugin();
    YLock settings(wrapped != nullptr ? wrapped->GetSettingsLock() : nullptr, true, true);
    if (componentHandler != nullptr) {
      componentHandler->release();
      componentHandler = nullptr;
    }
    if (hostContext != nullptr) {
      hostContext->release();
      hostContext = nullptr;
    }
  }
  initialized = false;
  return kResultOk;
}

// ---- the host's run loop ----

tresult YAudioPluginVST3Adapter::RunLoopTimer::queryInterface(const TUID interfaceId, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (IsUid(interfaceId, FUnknown::iid) || IsUid(interfaceId, Linux::ITimerHandler::iid)) {
    *obj = this;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

void YAudioPluginVST3Adapter::ConnectRunLoop(FUnknown* context) {
  if (runLoop != nullptr) return;
  Linux::IRunLoop* loop = TakeRunLoop(context);
  if (loop == nullptr) return;
  if (loop->registerTimer(&runLoopTimer, kRunLoopPeriodMs) != kResultOk) {
    loop->release();
    return;
  }
  runLoop = loop;
}

void YAudioPluginVST3Adapter::DisconnectRunLoop() {
  if (runLoop == nullptr) return;
  runLoop->unregisterTimer(&runLoopTimer);
  runLoop->release();
  runLoop = nullptr;
}

void YAudioPluginVST3Adapter::RunUserInterfaceWork() {
  if (!OnUserInterfaceThread()) return;
  GuardedRun("YAudioPluginVST3Adapter::RunUserInterfaceWork", [&] {
    YTimer::RunDueTimers();
    GlobalEventQueue.ExecutePendingEvents();
  });
  FlushPendingRestarts();
}

// ---- IComponent ----

tresult YAudioPluginVST3Adapter::getControllerClassId(TUID) { return kNotImplemented; }
tresult YAudioPluginVST3Adapter::setIoMode(IoMode) { return kNotImplemented; }
tresult YAudioPluginVST3Adapter::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
  return kNotImplemented;
}

std::vector<YBus>* YAudioPluginVST3Adapter::BusList(MediaType type, BusDirection dir) {
  if (type == kAudio) return dir == kInput ? &audioInputs : &audioOutputs;
  if (type == kEvent) return dir == kInput ? &eventInputs : &eventOutputs;
  return nullptr;
}

const std::vector<YBus>& YAudioPluginVST3Adapter::GetBuses(MediaType type, BusDirection dir) const {
  static const std::vector<YBus> kNone;
  std::vector<YBus>* list = const_cast<YAudioPluginVST3Adapter*>(this)->BusList(type, dir);
  return list != nullptr ? *list : kNone;
}

int32 YAudioPluginVST3Adapter::getBusCount(MediaType type, BusDirection dir) {
  const std::vector<YBus>* list = BusList(type, dir);
  return list != nullptr ? static_cast<int32>(list->size()) : 0;
}

tresult YAudioPluginVST3Adapter::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                            BusInfo& bus) {
  const std::vector<YBus>* list = BusList(type, dir);
  if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size())) return kResultFalse;
  std::memset(&bus, 0, sizeof(bus));
  (*list)[static_cast<std::size_t>(index)].Fill(bus);
  return kResultTrue;
}

tresult YAudioPluginVST3Adapter::activateBus(MediaType type, BusDirection dir, int32 index,
                                             TBool state) {
  std::vector<YBus>* list = BusList(type, dir);
  if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size())) return kResultFalse;
  (*list)[static_cast<std::size_t>(index)].active = state != 0;
  return kResultTrue;
}

void YAudioPluginVST3Adapter::RebuildAudioBuses() {
  audioInputs.clear();
  audioOutputs.clear();
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr) return;
  for (int32 i = 0; i < wrapped->InputBusCount; ++i) {
    YBus bus;
    bus.name = wrapped->GetInputBusName(i);
    bus.direction = kInput;
    bus.busType = i == 1 ? kAux : kMain;
    bus.arrangement = inputArrangement;
    audioInputs.push_back(bus);
  }
  for (int32 j = 0; j < wrapped->GetOutputBusCount(); ++j) {
    YBus bus;
    bus.name = wrapped->GetOutputBusName(j);
    bus.direction = kOutput;
    bus.arrangement = outputArrangement;
    audioOutputs.push_back(bus);
  }
}

bool YAudioPluginVST3Adapter::BeginConfiguring() {
  int32 expected = 0;
  return configuring.compare_exchange_strong(expected, 1, std::memory_order_acq_rel);
}

void YAudioPluginVST3Adapter::EndConfiguring() {
  // A reconfiguration that another step could not run while this one held the flag runs
  // now, before the flag is given back.
  for (int32 pending = pendingReconfigure.exchange(0); pending != 0;
       pending = pendingReconfigure.exchange(0)) {
    GuardedRun("YAudioPluginVST3Adapter::setActive",
               [&] { Reconfigure((pending & 1) != 0); });
  }
  int32 expected = 1;
  configuring.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

void YAudioPluginVST3Adapter::ChangeState(bool state, bool& flag, bool forced,
                                          const char* operation) {
  const bool starting = state && !flag;
  if (!BeginConfiguring()) {
    if (starting) pendingReconfigure.fetch_or(forced ? 1 : 2);
    flag = state;
    return;
  }
  if (starting) GuardedRun(operation, [&] { Reconfigure(forced); });
  flag = state;
  EndConfiguring();
}

tresult YAudioPluginVST3Adapter::setActive(TBool state) {
  ChangeState(state != 0, activeFlag, true, "YAudioPluginVST3Adapter::setActive");
  // What the set-up posted (the chain, its latency) is in place before the host's first
  // block; left to the event drive's tick it would hold the processing lock beside that
  // block, which would pass dry.
  if (state != 0) SettleHostChange();
  return kResultOk;
}

// ---- IAudioProcessor ----

tresult YAudioPluginVST3Adapter::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts) {
  return GuardedCall("YAudioPluginVST3Adapter::setBusArrangements", tresult{kResultFalse}, [&] {
    YAudioPlugin* wrapped = GetPlugin();
    if (wrapped == nullptr || numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) ||
        (numOuts > 0 && outputs == nullptr)) {
      return tresult{kResultFalse};
    }
    int32 maxIn = 0, minIn = kInt32Max, maxOut = 0, minOut = kInt32Max;
    for (int32 i = 0; i < numIns; ++i) {
      const int32 n = ChannelCount(inputs[i]);
      maxIn = n > maxIn ? n : maxIn;
      minIn = n < minIn ? n : minIn;
    }
    for (int32 i = 0; i < numOuts; ++i) {
      const int32 n = ChannelCount(outputs[i]);
      maxOut = n > maxOut ? n : maxOut;
      minOut = n < minOut ? n : minOut;
    }
    const int32 limit = wrapped->MaxChannelCount;
    const bool fits = maxIn <= limit && maxOut <= limit && minOut > 0 &&
                      (wrapped->InputBusCount == 0 || minIn > 0);
    if (!fits) return tresult{kResultFalse};
    if (numIns > 0) inputArrangement = inputs[0];
    if (numOuts > 0) outputArrangement = outputs[0];
    RebuildAudioBuses();
    SetChannelCounts(maxIn, maxOut);
    int32 k = 0;
    for (YBus& bus : audioInputs) {
      if (bus.IsAudio() && k < numIns) bus.arrangement = inputs[k++];
    }
    k = 0;
    for (YBus& bus : audioOutputs) {
      if (bus.IsAudio() && k < numOuts) bus.arrangement = outputs[k++];
    }
    return tresult{kResultTrue};
  });
}

tresult YAudioPluginVST3Adapter::getBusArrangement(BusDirection dir, int32 index,
                                                   SpeakerArrangement& arr) {
  const std::vector<YBus>& list = dir != 0 ? audioOutputs : audioInputs;
  if (index < 0 || index >= static_cast<int32>(list.size())) return kResultFalse;
  const YBus& bus = list[static_cast<std::size_t>(index)];
  if (!bus.IsAudio()) return kResultFalse;
  arr = bus.arrangement;
  return kResultTrue;
}

tresult YAudioPluginVST3Adapter::canProcessSampleSize(int32 symbolicSampleSize) {
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 YAudioPluginVST3Adapter::getLatencySamples() {
  // Asked off the processing thread, the answer includes what the changes delivered with the
  // last process call bring (a mode with latency), without waiting for a block to hand the
  // re-check over.
  if (std::this_thread::get_id() != processThread.load(std::memory_order_acquire)) {
    SettleHostChange();
  }
  YAudioPlugin* wrapped = GetPlugin();
  reportedLatency = wrapped != nullptr ? wrapped->GetReportedLatency() : 0;
  return static_cast<uint32>(reportedLatency < 0 ? 0 : reportedLatency);
}

uint32 YAudioPluginVST3Adapter::getTailSamples() {
  YAudioPlugin* wrapped = GetPlugin();
  reportedTail = wrapped != nullptr ? wrapped->GetTotalTailLength() : 0;
  return reportedTail < 0 ? kInfiniteTail : static_cast<uint32>(reportedTail);
}

tresult YAudioPluginVST3Adapter::setupProcessing(ProcessSetup& setup) {
  if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kResultFalse;
  processSetup = setup;
  processMode = setup.processMode;
  GuardedRun("YAudioPluginVST3Adapter::setupProcessing", [&] {
    SetMaxBlockSize(setup.maxSamplesPerBlock);
    SetOfflineFlag(processMode == kOffline);
    if (setup.sampleRate > 100.0) {
      SetSampleRate(setup.sampleRate);
      Reconfigure(false);
    }
  });
  SettleHostChange();
  FlushPendingRestarts();
  return kResultOk;
}

tresult YAudioPluginVST3Adapter::setProcessing(TBool state) {
  ChangeState(state != 0, processingFlag, false, "YAudioPluginVST3Adapter::setProcessing");
  return kResultOk;
}

// ---- state ----

tresult YAudioPluginVST3Adapter::getState(IBStream* state) {
  if (state == nullptr) return kInvalidArgument;
  YMemoryStream chunk;
  StateCall inside(stateCallDepth);
  // A change the host handed over in its last call but the busy locks kept goes into the state.
  if (YAudioPlugin* wrapped = GetPlugin()) wrapped->SettlePendingHostChanges(kHostQueryWaitMilliseconds);
  if (!SaveState(chunk)) return kInternalError;
  return state->write(const_cast<uint8_t*>(chunk.GetData()), static_cast<int32>(chunk.GetSize()),
                      nullptr);
}

tresult YAudioPluginVST3Adapter::setState(IBStream* state) {
  if (state == nullptr) return kInvalidArgument;
  StateCall inside(stateCallDepth);
  bool loaded = false;
  {
    // From here on a change the host makes on another thread comes after the loaded values.
    const YStateLoadScope loading(GetPlugin());
    YMemoryStream collected;
    uint8 piece[kStateChunkPiece];
    for (;;) {
      int32 bytesRead = 0;
      state->read(piece, kStateChunkPiece, &bytesRead);
      // A stream that claims more than it was asked for is not believed beyond the piece.
      if (bytesRead <= 0) break;
      if (bytesRead > kStateChunkPiece) bytesRead = kStateChunkPiece;
      collected.Write(piece, bytesRead);
    }
    collected.Seek(0, 0);
    YMemoryBuffer buffer = collected.DetachBuffer();
    loaded = LoadState(buffer.data, buffer.size);
    buffer.Clear();
  }
  // The loaded mode's chain and latency are in place when the call returns; the restart
  // that tells the host waits until the state call is over.
  if (loaded) SettleHostChange();
  // What the host set on the controller before is not what the loaded state holds.
  if (loaded) hostValuesStale.store(true, std::memory_order_release);
  RunUserInterfaceWork();
  return loaded ? kResultOk : kInternalError;
}

tresult YAudioPluginVST3Adapter::setComponentState(IBStream*) { return kNotImplemented; }

// ---- parameters ----

void YAudioPluginVST3Adapter::DescribeRow(int32 row, ParameterInfo& info, bool withDefault) {
  YAudioPlugin* wrapped = GetPlugin();
  // The list is built once and titles are refreshed on the user-interface thread, so the
  // settings lock is waited for: a busy lock would otherwise leave a blank title for good.
  YLock lock(wrapped->GetSettingsLock(), true, true);
  if (!IsValidRow(wrapped, row)) return;
  CopyText(wrapped->GetParameterName(row, true), info.title, 128);
  YParameter* parameter = wrapped->GetTable()[row].parameter;
  if (parameter == nullptr) return;
  info.stepCount = StepCountOf(parameter);
  if (withDefault) {
    info.defaultNormalizedValue = static_cast<double>(static_cast<float>(parameter->GetDefaultNormalized()));
  }
}

void YAudioPluginVST3Adapter::BuildParameterList() {
  parameters.Clear();
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr) return;
  int32 rows = 0;
  {
    YLock lock(wrapped->GetSettingsLock(), true, true);
    rows = wrapped->GetPublicParameterCount();
  }
  for (int32 i = 0; i < rows; ++i) {
    ParameterInfo info{};
    info.id = static_cast<ParamID>(i);
    info.flags = ParameterInfo::kCanAutomate;
    info.unitId = kRootUnitId;
    GuardedRun("YAudioPluginVST3Adapter::BuildParameterList", [&] { DescribeRow(i, info, true); });
    parameters.Add(info);
  }
  listedRows = rows;
  ParameterInfo bypass{};
  bypass.id = kBypassParameterId;
  CopyAscii("Bypass", bypass.title, 128);
  bypass.stepCount = 1;
  bypass.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
  parameters.Add(bypass);
  const bool hasInputs = wrapped->InputBusCount > 0;
  for (int32 c = 0; c < kMidiControllerCount; ++c) {
    for (int32 k = 0; k < (hasInputs ? 1 : 16); ++k) {
      ParameterInfo info{};
      info.id = kMidiControllerParameterBase + static_cast<ParamID>(kMidiControllerCount * k + c);
      YString title;
      if (hasInputs) {
        title = YString("MIDI CC ");
        title.Append(YString::FromInteger(c));
      } else {
        title = YFormatter(YString("MIDI CC {0} channel {1}")).ArgInt(c).ArgInt(k + 1).GetText();
      }
      CopyText(title, info.title, 128);
      parameters.Add(info);
    }
  }
  // What the list says of each row is what the values start from.
  for (int32 i = 0; i < rows; ++i) {
    parameters.SetValue(static_cast<ParamID>(i), getParamNormalized(static_cast<ParamID>(i)));
  }
}

int32 YAudioPluginVST3Adapter::getParameterCount() { return parameters.GetCount(); }

tresult YAudioPluginVST3Adapter::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
  return parameters.GetInfo(paramIndex, info) ? kResultTrue : kResultFalse;
}

ParamValue YAudioPluginVST3Adapter::normalizedParamToPlain(ParamID, ParamValue valueNormalized) {
  return valueNormalized;
}

ParamValue YAudioPluginVST3Adapter::plainParamToNormalized(ParamID, ParamValue plainValue) {
  return plainValue;
}

bool YAudioPluginVST3Adapter::IsBypassed() const {
  YAudioPlugin* wrapped = GetPlugin();
  return wrapped != nullptr && wrapped->IsBypassedForHost();
}

tresult YAudioPluginVST3Adapter::setParamNormalized(ParamID id, ParamValue value) {
  // A value that is no number is refused, as the processor drops it too; one outside the
  // range is held to it, so what the host reads back is what the processor applies.
  if (!std::isfinite(value)) return kResultFalse;
  value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
  const tresult result = parameters.SetValue(id, value) ? kResultTrue : kResultFalse;
  {
    YLock lock(&hostValueLock, true, true);
    if (hostValuesStale.exchange(false)) hostValues.clear();
    bool replaced = false;
    for (HostValue& entry : hostValues) {
      if (entry.id == id) {
        entry.value = value;
        replaced = true;
        break;
      }
    }
    if (!replaced) hostValues.push_back(HostValue{id, value});
  }
  // A host may read the latency right after setting a parameter that changes it, before any
  // block (Ardour keeps what it read until a restart says otherwise, and exports with it). Set
  // on its user-interface thread, the value takes effect now, as a VST2 host's does, and the
  // latency restart it brings reaches the host before this call returns. The processor's
  // queue brings the same value again with the next block. The restart waits until the
  // change is settled: the host's handling calls back in (it reads the latency), which must
  // not meet the settling's locks held on this same thread.
  if (result == kResultTrue && OnUserInterfaceThread() && id != kBypassParameterId &&
      id < kMidiControllerParameterBase && stateCallDepth.load(std::memory_order_acquire) == 0) {
    {
      StateCall settling(stateCallDepth);
      GuardedRun("YAudioPluginVST3Adapter::setParamNormalized", [&] {
        YAudioPlugin* wrapped = GetPlugin();
        if (wrapped == nullptr || wrapped->IsSuppressedOnThisThread()) return;
        wrapped->SetParameterFromHost(kNoSamplePosition, static_cast<int32_t>(id), value);
      });
      SettleHostChange();
    }
    FlushPendingRestarts();
  }
  return result;
}

ParamValue YAudioPluginVST3Adapter::getParamNormalized(ParamID id) {
  return GuardedCall("YAudioPluginVST3Adapter::getParamNormalized", 0.0, [&] {
    // The bypass set since the last block reads back too: until the block applies it the
    // processor still holds the old state, and a host checking what it set would see that.
    if (id != kBypassParameterId && id >= kMidiControllerParameterBase) return 0.0;
    {
      YLock lock(&hostValueLock, true, true);
      if (hostValuesStale.exchange(false)) hostValues.clear();
      for (const HostValue& entry : hostValues) {
        if (entry.id == id) return id == kBypassParameterId ? (entry.value > 0.5 ? 1.0 : 0.0) : entry.value;
      }
    }
    if (id == kBypassParameterId) return IsBypassed() ? 1.0 : 0.0;
    YAudioPlugin* wrapped = GetPlugin();
    if (wrapped == nullptr) return 0.0;
    wrapped->SettlePendingHostChanges(kHostQueryWaitMilliseconds);
    // The controller's calls come on the host's user-interface thread: a brief wait for the
    // event drive's pass gives the value itself rather than the list's last one.
    YBoundedLock lock(wrapped->GetSettingsLock(), kHostQueryWaitMilliseconds);
    if (lock.IsHeld() && IsValidRow(wrapped, id)) {
      YParameter* parameter = wrapped->GetTable()[static_cast<int32>(id)].parameter;
      if (parameter != nullptr) return parameter->GetNormalized();
    }
    // A busy lock answers with what the list last held rather than a made-up 0.
    return parameters.GetValue(id);
  });
}

tresult YAudioPluginVST3Adapter::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                       String128 string) {
  if (string == nullptr) return kInvalidArgument;
  string[0] = 0;
  YString text;
  GuardedRun("YAudioPluginVST3Adapter::getParamStringByValue", [&] {
    if (id == kBypassParameterId) {
      // The text of the value asked about, as every other parameter's.
      text = valueNormalized > 0.5 ? YString("On") : YString("Off");
    } else if (id < kMidiControllerParameterBase) {
      YAudioPlugin* wrapped = GetPlugin();
      if (wrapped == nullptr) return;
      YBoundedLock lock(wrapped->GetSettingsLock(), kHostQueryWaitMilliseconds);
      if (!lock.IsHeld() || !IsValidRow(wrapped, id)) return;
      YParameter* parameter = wrapped->GetTable()[static_cast<int32>(id)].parameter;
      // A value the host makes up outside the range reads as the range's end; no number has
      // no text.
      if (parameter != nullptr && !std::isnan(valueNormalized)) {
        text = parameter->FormatValue(valueNormalized < 0.0 ? 0.0 : (valueNormalized > 1.0 ? 1.0 : valueNormalized));
      }
    } else {
      text = YString::FromDouble(valueNormalized, 4);
    }
  });
  CopyText(text, string, 128);
  return kResultOk;
}

tresult YAudioPluginVST3Adapter::getParamValueByString(ParamID id, TChar* string,
                                                       ParamValue& valueNormalized) {
  valueNormalized = 0.0;
  if (string == nullptr) return kResultFalse;
  bool refused = false;
  GuardedRun("YAudioPluginVST3Adapter::getParamValueByString", [&] {
    YAudioPlugin* wrapped = GetPlugin();
    if (wrapped == nullptr || id >= kMidiControllerParameterBase) return;
    // Under the settings lock and only for host-visible rows: a state load may be rebuilding
    // the table meanwhile.
    YBoundedLock lock(wrapped->GetSettingsLock(), kHostQueryWaitMilliseconds);
    if (!lock.IsHeld() || !IsValidRow(wrapped, id)) return;
    YParameter* parameter = wrapped->GetTable()[static_cast<int32>(id)].parameter;
    if (parameter == nullptr) return;
    // What the controller answers is a normalized value: a text beyond the range gives its
    // end, one that reads as no number is refused.
    const double parsed = parameter->ParseValue(FromUtf16(string, 4096));
    if (std::isnan(parsed)) {
      refused = true;
      return;
    }
    valueNormalized = parsed < 0.0 ? 0.0 : (parsed > 1.0 ? 1.0 : parsed);
  });
  return refused ? kResultFalse : kResultOk;
}

tresult YAudioPluginVST3Adapter::getMidiControllerAssignment(int32, int16 channel,
                                                             CtrlNumber midiControllerNumber,
                                                             ParamID& id) {
  // Only what the list holds is mapped: controllers beyond pitch bend, and channels beyond
  // the first on a plug-in with inputs, have no parameter.
  if (midiControllerNumber < 0 || midiControllerNumber >= kMidiControllerCount || channel < 0 ||
      channel > 15) {
    return kResultFalse;
  }
  YAudioPlugin* wrapped = GetPlugin();
  const bool hasInputs = wrapped == nullptr || wrapped->InputBusCount > 0;
  id = kMidiControllerParameterBase +
       static_cast<ParamID>(hasInputs ? midiControllerNumber
                                      : kMidiControllerCount * channel + midiControllerNumber);
  return kResultTrue;
}

void YAudioPluginVST3Adapter::ApplyHostValue(ParamID id, int32 sampleOffset, double value) {
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr) return;
  if (!std::isfinite(value)) return;
  try {
    if (id == kProgramChangeParameterId) {
      double program = std::floor(value * 128.0);
      program = program < 0 ? 0 : (program > 127 ? 127 : program);
      wrapped->ProcessProgramChange(0, GetTransport().position, 0, static_cast<int8_t>(program));
    } else if (id == kBypassParameterId) {
      wrapped->SetBypassFromHost(value > 0.5);
    } else if (id < kMidiControllerParameterBase) {
      if (wrapped->IsSuppressedOnThisThread()) return;
      value = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
      // A point on the block's first sample ramps from there like one at any other, where
      // the time 0 itself would apply it at once.
      wrapped->SetParameterFromHost(sampleOffset > 0 ? sampleOffset : kNoSamplePosition, static_cast<int32_t>(id), value);
    } else {
      const uint32 n = id - kMidiControllerParameterBase;
      const int32 controller = static_cast<int32>(n % kMidiControllerCount);
      const uint32 channel = n / kMidiControllerCount;
      if (channel > 15) return;
      const double held = value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
      uint8_t message[4] = {0, 0, 0, 1};
      if (controller == kAfterTouch) {
        message[0] = static_cast<uint8_t>(0xD0 | channel);
        message[1] = static_cast<uint8_t>(std::nearbyint(held * 127.0));
      } else if (controller == kPitchBend) {
        const int32 v = static_cast<int32>(std::nearbyint(held * 16383.0));
        message[0] = static_cast<uint8_t>(0xE0 | channel);
        message[1] = static_cast<uint8_t>(v & 0x7F);
        message[2] = static_cast<uint8_t>((v >> 7) & 0x7F);
      } else {
        const int32 e = static_cast<int32>(std::nearbyint(held * 127.0));
        message[0] = static_cast<uint8_t>(0xB0 | channel);
        message[1] = static_cast<uint8_t>(controller);
        message[2] = static_cast<uint8_t>(e < 127 ? (e & 0x7F) : 127);
      }
      wrapped->ScheduleMIDIEvent(sampleOffset, message);
    }
  } catch (const YException&) {
  }
}

// ---- the controller's other answers ----

tresult YAudioPluginVST3Adapter::setComponentHandler(IComponentHandler* handler) {
  if (handler == componentHandler) return kResultOk;
  if (handler != nullptr) handler->addRef();
  if (componentHandler != nullptr) componentHandler->release();
  componentHandler = handler;
  return kResultOk;
}

IPlugView* YAudioPluginVST3Adapter::createView(FIDString name) {
  if (name == nullptr || std::strcmp(name, kEditorViewName) != 0) return nullptr;
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr || !wrapped->OffersEditor()) return nullptr;
  auto* view = new YEditor(this);
  views.push_back(view);
  // A view made before keeps its frame until the new one is given its own.
  SetView(view, plugFrame);
  return view;
}

tresult YAudioPluginVST3Adapter::setKnobMode(int32 mode) {
  knobMode = mode;
  return kResultOk;
}
tresult YAudioPluginVST3Adapter::openHelp(TBool) { return kResultFalse; }
tresult YAudioPluginVST3Adapter::openAboutBox(TBool) { return kResultFalse; }

int32 YAudioPluginVST3Adapter::getUnitCount() { return 1; }

tresult YAudioPluginVST3Adapter::getUnitInfo(int32 unitIndex, UnitInfo& info) {
  if (unitIndex != 0) return kResultFalse;
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  CopyAscii("Root", info.name, 128);
  info.programListId = static_cast<ProgramListID>(kProgramChangeParameterId);
  return kResultOk;
}

int32 YAudioPluginVST3Adapter::getProgramListCount() { return 1; }

tresult YAudioPluginVST3Adapter::getProgramListInfo(int32 listIndex, ProgramListInfo& info) {
  if (listIndex != 0) return kResultFalse;
  info.id = static_cast<ProgramListID>(kProgramChangeParameterId);
  CopyAscii("Presets", info.name, 128);
  info.programCount = 128;
  return kResultOk;
}

tresult YAudioPluginVST3Adapter::getProgramName(ProgramListID listId, int32 programIndex,
                                                String128 name) {
  if (listId != static_cast<ProgramListID>(kProgramChangeParameterId) || name == nullptr ||
      programIndex < 0 || programIndex > 127) {
    return kResultFalse;
  }
  CopyText(YString::FromInteger(programIndex), name, 128);
  return kResultOk;
}

tresult YAudioPluginVST3Adapter::getProgramInfo(ProgramListID, int32, CString, String128) {
  return kResultFalse;
}

tresult YAudioPluginVST3Adapter::hasProgramPitchNames(ProgramListID, int32) {
  YAudioPlugin* wrapped = GetPlugin();
  YString text;
  return wrapped != nullptr && wrapped->GetMidiNoteName(-1, -1, text) ? kResultTrue : kResultFalse;
}

tresult YAudioPluginVST3Adapter::getProgramPitchName(ProgramListID, int32, int16 midiPitch,
                                                     String128 name) {
  YAudioPlugin* wrapped = GetPlugin();
  YString text;
  if (wrapped == nullptr || name == nullptr || !wrapped->GetMidiNoteName(0, midiPitch, text)) {
    return kResultFalse;
  }
  CopyText(text, name, 128);
  return kResultTrue;
}

UnitID YAudioPluginVST3Adapter::getSelectedUnit() { return selectedUnit; }

tresult YAudioPluginVST3Adapter::selectUnit(UnitID unitId) {
  selectedUnit = unitId;
  return kResultOk;
}

tresult YAudioPluginVST3Adapter::getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) {
  return kResultFalse;
}

tresult YAudioPluginVST3Adapter::setUnitProgramData(int32, int32, IBStream*) { return kResultFalse; }

tresult YAudioPluginVST3Adapter::setChannelContextInfos(IAttributeList* list) {
  if (list == nullptr) return kResultFalse;
  bool changed = false;
  String128 name{};
  if (list->getString(ChannelContext::kChannelNameKey, name, sizeof(name)) == kResultOk) {
    name[127] = 0;
    const YString text = FromUtf16(name, 128);
    bool same = text.GetLength() == trackName.GetLength();
    for (int32 i = 0; same && i < text.GetLength(); ++i) {
      same = FoldUnit(text.GetAt(i)) == FoldUnit(trackName.GetAt(i));
    }
    if (!same) {
      trackName = text;
      changed = true;
    }
  }
  int64 color = 0;
  if (list->getInt(ChannelContext::kChannelColorKey, color) == kResultOk) {
    const uint32 low = static_cast<uint32>(color);
    if (low != trackColor) {
      trackColor = low;
      changed = true;
    }
  }
  if (changed && GetPlugin() != nullptr) {
    GuardedRun("YAudioPluginVST3Adapter::setChannelContextInfos",
               [&] { GetPlugin()->TrackInfoChanged(); });
  }
  return kResultOk;
}

// ---- calls from the plug-in to the host ----

void YAudioPluginVST3Adapter::BeginEdit(int32_t row) {
  if (componentHandler != nullptr) componentHandler->beginEdit(static_cast<ParamID>(row));
}

void YAudioPluginVST3Adapter::AutomateParameter(int32_t row, double normalized) {
  if (componentHandler == nullptr) return;
  parameters.SetValue(static_cast<ParamID>(row), normalized);
  componentHandler->performEdit(static_cast<ParamID>(row), normalized);
}

void YAudioPluginVST3Adapter::EndEdit(int32_t row) {
  if (componentHandler != nullptr) componentHandler->endEdit(static_cast<ParamID>(row));
}

void YAudioPluginVST3Adapter::SendBypassAutomation(bool bypassed) {
  YAudioPlugin* wrapped = GetPlugin();
  if (componentHandler == nullptr || wrapped == nullptr) return;
  wrapped->SuppressAutomation();
  componentHandler->performEdit(kBypassParameterId, bypassed ? 1.0 : 0.0);
  wrapped->ReleaseAutomation();
}

void YAudioPluginVST3Adapter::ReportLatency(int32_t samples) {
  YAudioPluginInterface::ReportLatency(samples);
  if (componentHandler == nullptr) return;
  // Told at once from any thread but the audio thread: a headless host (a session tool, an
  // export) never makes a user-interface call, and a latency change that reaches the plug-in
  // only through process() is re-checked on the event drive's thread. One asked for on the
  // audio thread, during setActive and setProcessing or inside a state call waits for the next
  // call that may make it.
  pendingRestart.fetch_or(kLatencyChanged, std::memory_order_acq_rel);
  FlushPendingRestarts();
}

void YAudioPluginVST3Adapter::UpdateParameterNames() {
  if (componentHandler == nullptr) return;
  pendingRestart.fetch_or(kParamTitlesChanged | kParamValuesChanged, std::memory_order_acq_rel);
  FlushPendingRestarts();
}

void YAudioPluginVST3Adapter::RefreshParameterTitles() {
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr) return;
  int32 rows = 0;
  {
    YLock lock(wrapped->GetSettingsLock(), true, true);
    rows = wrapped->GetPublicParameterCount();
  }
  for (int32 i = 0; i < rows && i < listedRows; ++i) {
    ParameterInfo info{};
    if (!parameters.Find(static_cast<ParamID>(i), info)) continue;
    info.title[0] = 0;
    info.stepCount = 0;
    DescribeRow(i, info, false);
    parameters.Replace(info);
  }
}

void YAudioPluginVST3Adapter::FlushPendingRestarts() {
  if (componentHandler == nullptr || YAudioThreadScope::IsAudioThread() ||
      stateCallDepth.load(std::memory_order_acquire) > 0) {
    return;
  }
  if (pendingRestart.load(std::memory_order_acquire) == 0) return;
  if (!BeginConfiguring()) return;
  // Off the user-interface thread only the latency goes out: new titles are refreshed in the
  // list the host's thread reads, so they wait for that thread.
  const int32 flags =
      OnUserInterfaceThread()
          ? pendingRestart.exchange(0, std::memory_order_acq_rel)
          : pendingRestart.fetch_and(~kLatencyChanged, std::memory_order_acq_rel) & kLatencyChanged;
  GuardedRun("YAudioPluginVST3Adapter::UpdateParameterNames", [&] {
    if ((flags & kParamTitlesChanged) != 0) RefreshParameterTitles();
    if (flags != 0) componentHandler->restartComponent(flags);
  });
  EndConfiguring();
}

bool YAudioPluginVST3Adapter::ChangeEditorSize(int32_t width, int32_t height) {
  if (resizingNow) return true;
  YAudioPlugin* wrapped = GetPlugin();
  if (wrapped == nullptr || !wrapped->HasEditor()) return false;
  if (!BeginEditorResize()) return false;
  bool result = false;
  try {
    if (plugFrame != nullptr) {
      ViewRect rect{0, 0, static_cast<int32>(std::lround(width * sizeScale)),
                    static_cast<int32>(std::lround(height * sizeScale))};
      resizingNow = true;
      // The host's answer is passed on: a refused resize is no success.
      result = !hostResizeAllowed || plugFrame->resizeView(currentView, &rect) == kResultOk;
      resizingNow = false;
    }
  } catch (...) {
    resizingNow = false;
    result = false;
  }
  EndEditorResize();
  return result;
}

bool YAudioPluginVST3Adapter::ShowHostParameterMenu(int32 row, int32 x, int32 y) {
  return GuardedCall("YAudioPluginVST3Adapter::TouchAutomation", false, [&] {
    YAudioPlugin* wrapped = GetPlugin();
    if (wrapped == nullptr || componentHandler == nullptr || currentView == nullptr) return false;
    {
      YLock lock(wrapped->GetSettingsLock(), true, true);
      if (row < 0 || row >= wrapped->GetPublicParameterCount()) return false;
    }
    if (GetHostName().FindNoCase(YString("Bitwig")) >= 0 ||
        hostProduct.FindNoCase(YString("Bitwig")) >= 0) {
      return false;
    }
    void* answer = nullptr;
    if (componentHandler->queryInterface(IComponentHandler3::iid.data, &answer) != kResultOk ||
        answer == nullptr) {
      return false;
    }
    auto* handler = static_cast<IComponentHandler3*>(answer);
    const ParamID id = static_cast<ParamID>(row);
    IContextMenu* menu = handler->createContextMenu(currentView, &id);
    if (menu == nullptr) {
      handler->release();
      return false;
    }
    auto* target = new YPluginContextMenuTarget(this, row);
    YArray<YMenuEntry> items;
    wrapped->BuildParameterMenuItems(row, items);
    for (const YMenuEntry& entry : items) {
      IContextMenuItem item{};
      if (entry.command < 0) {
        item.flags = IContextMenuItem::kIsSeparator;
      } else {
        CopyText(entry.caption, item.name, 128);
        item.tag = entry.command;
      }
      menu->addItem(item, target);
    }
    target->release();
    menu->popup(x, y);
    menu->release();
    handler->release();
    return true;
  });
}

// ---- the context menu target ----

tresult YPluginContextMenuTarget::queryInterface(const TUID interfaceId, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (IsUid(interfaceId, IContextMenuTarget::iid) || IsUid(interfaceId, FUnknown::iid)) {
    addRef();
    *obj = static_cast<IContextMenuTarget*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 YPluginContextMenuTarget::addRef() { return AddReference(references); }

uint32 YPluginContextMenuTarget::release() {
  bool last = false;
  const uint32 count = DropReference(references, last);
  if (last) delete this;
  return count;
}

tresult YPluginContextMenuTarget::executeMenuItem(int32 tag) {
  YAudioPlugin* plugin = adapter != nullptr ? adapter->GetPlugin() : nullptr;
  if (plugin != nullptr) {
    GuardedRun("YPluginContextMenuTarget::executeMenuItem",
               [&] { plugin->ExecuteParameterMenuCommand(row, tag); });
  }
  return kResultOk;
}

}  // namespace yvst3
