#pragma once
// The object a VST 3 host receives for one instance of the effect: component, audio
// processor and edit controller at once, with the plug-in's host interface embedded. A host
// that asks the component for a separate controller gets none; the two halves never exchange
// messages.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/ylock.h"
#include "core/ystring.h"
#include "plugin/yaudioplugininterface.h"
#include "vst3/controller.h"

class YAudioPlugin;

namespace yvst3 {

using namespace platform::vst3;

// Ids with a fixed meaning in the parameter list.
inline constexpr ParamID kBypassParameterId = 32767;
inline constexpr ParamID kProgramChangeParameterId = 32766;  // also the program list's id
inline constexpr ParamID kMidiControllerParameterBase = 10000;
inline constexpr int32 kMidiControllerCount = 130;  // 0..127, aftertouch 128, pitch bend 129
// MIDI output that waits for the next process call with an output event list; beyond this
// the newest events are dropped, so the audio thread never allocates.
inline constexpr int32 kMidiOutCapacity = 1024;

// The reference counts of our objects: one more reference, and one less; when the last goes
// the count is set to -1000 (so a late release cannot free twice) and last says to delete.
inline uint32 AddReference(std::atomic<int32>& count) {
  return static_cast<uint32>(count.fetch_add(1, std::memory_order_acq_rel) + 1);
}
inline uint32 DropReference(std::atomic<int32>& count, bool& last) {
  const int32 left = count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  last = left == 0;
  if (last) count.store(-1000, std::memory_order_release);
  return static_cast<uint32>(left < 0 ? 0 : left);
}

// One bus of a bus list: what getBusInfo reports, the activation state and, for an audio
// bus, its speaker arrangement.
struct YBus {
  YString name;
  MediaType mediaType = kAudio;
  BusDirection direction = kInput;
  BusType busType = kMain;
  uint32 flags = BusInfo::kDefaultActive;
  SpeakerArrangement arrangement = 0;  // audio buses only
  int32 eventChannels = 0;             // event buses only
  bool active = true;

  bool IsAudio() const { return mediaType == kAudio; }
  void Fill(BusInfo& info) const;
};

// The controller's parameter list: the records hosts read and the values they set.
class YParameterList {
 public:
  void Add(const ParameterInfo& info);
  void Clear();
  int32 GetCount() const { return static_cast<int32>(entries.size()); }
  // The record of an index or id into info; false, info untouched, for one that is not listed.
  bool GetInfo(int32 index, ParameterInfo& info) const;
  bool Find(ParamID id, ParameterInfo& info) const;
  // The listed record of info.id becomes info; false for an id that is not listed.
  bool Replace(const ParameterInfo& info);
  // False for an id that is not listed; the value is held to 0..1.
  bool SetValue(ParamID id, double value);
  double GetValue(ParamID id) const;

 private:
  // A listed record with its three texts only as long as they are: the host's record is 792
  // bytes, nearly all of it the texts' unused room, and an instance lists some 140.
  struct Entry {
    ParamID id;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
    double value;
    std::u16string title;
    std::u16string shortTitle;
    std::u16string units;
  };
  static void Fill(const Entry& entry, ParameterInfo& info);
  static Entry Compact(const ParameterInfo& info, double value);
  std::vector<Entry> entries;
  std::unordered_map<ParamID, int32> byId;
};

class YAudioPluginVST3Adapter;

// The target of a host context menu for one parameter row: the host calls back with the
// command chosen.
class YPluginContextMenuTarget final : public IContextMenuTarget {
 public:
  YPluginContextMenuTarget(YAudioPluginVST3Adapter* owner, int32 newRow)
      : adapter(owner), row(newRow) {}
  tresult queryInterface(const TUID interfaceId, void** obj) override;
  uint32 addRef() override;
  uint32 release() override;
  tresult executeMenuItem(int32 tag) override;
  static constexpr const char* kClassName = "YPluginContextMenuTarget";

 private:
  ~YPluginContextMenuTarget() = default;
  std::atomic<int32> references{1};
  YAudioPluginVST3Adapter* adapter;
  int32 row;
};

class YAudioPluginVST3Adapter final : public IEditController,
                                      public IComponent,
                                      public IAudioProcessor,
                                      public IMidiMapping,
                                      public ChannelContext::IInfoListener,
                                      public IEditController2,
                                      public IUnitInfo,
                                      public YAudioPluginInterface {
 public:
  static constexpr const char* kClassName = "YAudioPluginVST3Adapter";
  // The editor view createView hands out (yvst3editor.h).
  class YEditor;

  // Attaches and initializes the plug-in; the object starts with one reference. An
  // exception of the attachment passes to the caller, which still owns nothing.
  explicit YAudioPluginVST3Adapter(YAudioPlugin* newPlugin);

  // ---- identity ----
  tresult queryInterface(const TUID interfaceId, void** obj) override;
  uint32 addRef() override;
  uint32 release() override;
  // The class-name identity; with baseClasses the names of the classes it stands for count.
  bool IsTypeOf(const char* name, bool baseClasses) const;

  // ---- IPluginBase ----
  tresult initialize(FUnknown* context) override;
  tresult terminate() override;

  // ---- IComponent ----
  tresult getControllerClassId(TUID classId) override;
  tresult setIoMode(IoMode mode) override;
  int32 getBusCount(MediaType type, BusDirection dir) override;
  tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
  tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
  tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
  tresult setActive(TBool state) override;
  tresult setState(IBStream* state) override;
  tresult getState(IBStream* state) override;

  // ---- IAudioProcessor ----
  tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                             int32 numOuts) override;
  tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
  tresult canProcessSampleSize(int32 symbolicSampleSize) override;
  uint32 getLatencySamples() override;
  tresult setupProcessing(ProcessSetup& setup) override;
  tresult setProcessing(TBool state) override;
  tresult process(ProcessData& data) override;
  uint32 getTailSamples() override;

  // ---- IEditController ----
  tresult setComponentState(IBStream* state) override;
  int32 getParameterCount() override;
  tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) override;
  tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) override;
  tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) override;
  ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue getParamNormalized(ParamID id) override;
  tresult setParamNormalized(ParamID id, ParamValue value) override;
  tresult setComponentHandler(IComponentHandler* handler) override;
  IPlugView* createView(FIDString name) override;

  // ---- IEditController2 ----
  tresult setKnobMode(int32 mode) override;
  tresult openHelp(TBool onlyCheck) override;
  tresult openAboutBox(TBool onlyCheck) override;

  // ---- IUnitInfo ----
  int32 getUnitCount() override;
  tresult getUnitInfo(int32 unitIndex, UnitInfo& info) override;
  int32 getProgramListCount() override;
  tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) override;
  tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) override;
  tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                         String128 attributeValue) override;
  tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) override;
  tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                              String128 name) override;
  UnitID getSelectedUnit() override;
  tresult selectUnit(UnitID unitId) override;
  tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                       UnitID& unitId) override;
  tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) override;

  // ---- IMidiMapping ----
  tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                      ParamID& id) override;

  // ---- ChannelContext::IInfoListener ----
  tresult setChannelContextInfos(IAttributeList* list) override;

  // ---- the host callbacks of the plug-in ----
  void BeginEdit(int32_t row) override;
  void AutomateParameter(int32_t row, double normalized) override;
  void EndEdit(int32_t row) override;
  void SendBypassAutomation(bool bypassed) override;
  void GenerateMIDIEvent(int32_t sampleOffset, const uint8_t message[4]) override;
  void ReportLatency(int32_t samples) override;
  void UpdateParameterNames() override;
  bool ChangeEditorSize(int32_t width, int32_t height) override;

  // ---- operations of the adapter ----

  // One host value, from a parameter queue of process (audio thread).
  void ApplyHostValue(ParamID id, int32 sampleOffset, double value);
  // The host's context menu for a parameter row at (x, y) of the open view; true when the
  // host showed one.
  bool ShowHostParameterMenu(int32 row, int32 x, int32 y);
  // The work that must run on the host's user-interface thread: due timers, the global event
  // queue and the restart requests that were made elsewhere. The host's run loop calls it;
  // without one the adapter calls it after a state load, and sends waiting restarts after
  // the other set-up calls of the host (never from inside a parameter or state call, where
  // the host does not expect to be called back).
  void RunUserInterfaceWork();
  // Restart flags waiting for the user-interface thread.
  int32 GetPendingRestartFlags() const { return pendingRestart.load(std::memory_order_acquire); }

  // What tests and the view read.
  const std::vector<YBus>& GetBuses(MediaType type, BusDirection dir) const;
  const ProcessSetup& GetProcessSetup() const { return processSetup; }
  int32 GetProcessMode() const { return processMode; }
  bool IsActive() const { return activeFlag; }
  bool IsProcessing() const { return processingFlag; }
  const YString& GetTrackName() const { return trackName; }
  uint32 GetTrackColor() const { return trackColor; }
  // Taken by compare-and-swap (0 -> 1) around setActive, setProcessing and restarts.
  std::atomic<int32>& ConfiguringFlag() { return configuring; }
  // The view of this adapter (the view sets and clears these).
  void SetView(IPlugView* view, IPlugFrame* frame) {
    currentView = view;
    plugFrame = frame;
  }
  double sizeScale = 1.0;
  double contentScale = 1.0;
  bool hostResizeAllowed = true;

 private:
  ~YAudioPluginVST3Adapter() override;

  // The primary interface: the one FUnknown and IPluginBase answers stand for.
  FUnknown* Primary() { return static_cast<IEditController*>(this); }
  std::vector<YBus>* BusList(MediaType type, BusDirection dir);
  void RebuildAudioBuses();
  void BuildParameterList();
  // The parameter row's title and step count for the list, under the settings lock.
  void DescribeRow(int32 row, ParameterInfo& info, bool withDefault);
  bool IsBypassed() const;
  bool OnUserInterfaceThread() const { return std::this_thread::get_id() == uiThread; }
  bool MayCallHostNow() const override { return OnUserInterfaceThread(); }
  // The changes the audio thread made, into the process call's output changes.
  void DeliverOutputChanges(ProcessData& data);
  // A block that finds a set-up or a load in progress: each output bus gets its input bus.
  void PassThroughDry(ProcessData& data);
  // The block's input, for a later block that PassThroughDry passes on in time.
  void KeepDryInput(ProcessData& data);
  // Takes configuring by compare-and-swap; false when another step holds it.
  // The channel configuration of the plug-in: always set up again when forced, else only
  // when the channel count changed.
  void Reconfigure(bool forced) { UpdateChannelConfiguration(!forced); }
  bool BeginConfiguring();
  void EndConfiguring();
  // setActive and setProcessing: the reconfiguration on a false -> true change, unless
  // another configuring step holds the flag, in which case it is left for that step.
  void ChangeState(bool state, bool& flag, bool forced, const char* operation);
  // Sends the restart flags that wait, when this is the user-interface thread and no
  // configuring step is under way.
  void FlushPendingRestarts();
  void RefreshParameterTitles();
  void ConnectRunLoop(FUnknown* context);
  void DisconnectRunLoop();
  void DeliverMidiOutput(IEventList* list);
  void ApplyParameterChanges(ProcessData& data);
  void ScheduleInputEvents(IEventList* list);
  void FillTransport(const ProcessContext* context);

  // The timer a host run loop drives.
  class RunLoopTimer final : public Linux::ITimerHandler {
   public:
    explicit RunLoopTimer(YAudioPluginVST3Adapter* owner) : adapter(owner) {}
    tresult queryInterface(const TUID interfaceId, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    void onTimer() override { adapter->RunUserInterfaceWork(); }

   private:
    YAudioPluginVST3Adapter* adapter;
  };

  std::atomic<int32> references{1};
  int32 processMode = -1;
  SpeakerArrangement inputArrangement = 0;
  SpeakerArrangement outputArrangement = 0;
  int32 reportedLatency = 0;
  int32 reportedTail = 0;
  bool resizingNow = false;
  // Inside the host's getState or setState: restarts wait for its next call or its run loop.
  // A host may hold its own locks around a state call (a preset load) that its restart
  // handling takes too, so a restart from inside one would never return.
  std::atomic<int32> stateCallDepth{0};
  IPlugFrame* plugFrame = nullptr;
  // Counted: the handler stays valid while the adapter may call it.
  IComponentHandler* componentHandler = nullptr;
  FUnknown* hostContext = nullptr;
  bool initialized = false;
  // MIDI output of the audio thread, delivered by the next process call with a list. A data
  // event points at its four bytes in midiOutBytes, which never move.
  YCriticalSection midiOutLock;
  Event midiOutEvents[kMidiOutCapacity];
  uint8 midiOutBytes[kMidiOutCapacity][4];
  int32 midiOutCount = 0;
  // Values the host set through setParamNormalized since the last process call. The audio
  // thread never takes the lock: it marks the list stale, and the next holder empties it.
  struct HostValue {
    ParamID id;
    double value;
  };
  YCriticalSection hostValueLock;
  std::vector<HostValue> hostValues;
  std::atomic<bool> hostValuesStale{false};
  bool processingFlag = false;
  bool activeFlag = false;
  std::atomic<int32> configuring{0};
  // Reconfigurations that found configuring held: bit 0 forced, bit 1 not forced.
  std::atomic<int32> pendingReconfigure{0};
  std::atomic<int32> pendingRestart{0};
  IPlugView* currentView = nullptr;
  // The editor views made by createView and not yet destroyed; each is told when the
  // adapter goes before it.
  std::vector<YEditor*> views;
  ProcessSetup processSetup{kRealtime, kSample32, 1024, 44100.0};
  std::vector<YBus> audioInputs, audioOutputs, eventInputs, eventOutputs;
  YParameterList parameters;
  // Rows listed by initialize (ids 0 .. listedRows - 1).
  int32 listedRows = 0;
  int32 knobMode = kCircularMode;
  UnitID selectedUnit = kRootUnitId;
  YString trackName;
  uint32 trackColor = 0;
  std::thread::id uiThread;
  // The thread of the last process call with samples.
  std::atomic<std::thread::id> processThread{};
  Linux::IRunLoop* runLoop = nullptr;
  RunLoopTimer runLoopTimer{this};
};

// The run loop a host offered to the factory (IPluginFactory3::setHostContext), or null;
// instances whose own context offers none use it.
void SetFactoryRunLoop(Linux::IRunLoop* loop);
Linux::IRunLoop* GetFactoryRunLoop();
// The run loop offerer answers for (a host context, a view's frame), else the factory's; with
// one reference for the caller, or null.
Linux::IRunLoop* TakeRunLoop(FUnknown* offerer);

}  // namespace yvst3
