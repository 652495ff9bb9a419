#pragma once
// The root of every plug-in object: the product's plug-in, every module of the modular host
// and every nested plug-in. It holds the names, the three locks, the own parameters, the
// notification events, the bus layout, the MIDI processor part (with the transport copy)
// and the state that automation, scheduling and undo work on, and it runs the core of one
// host block (ProcessCore).
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "control/ymidiprocessor.h"
#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ylock.h"
#include "core/yobject.h"
#include "core/ystring.h"
#include "io/yarchive.h"
#include "plugin/yanalyzerset.h"
#include "plugin/yautomation.h"
#include "plugin/yparameterschedule.h"
#include "plugin/yparametertable.h"
#include "plugin/ytransportinfo.h"
#include "plugin/yundo.h"

class YAudioPlugin;
class YAudioPluginBase;
class YAudioPluginInterface;
class YGuiDescription;
class YModule;
class YParameter;
struct YControlEvent;

// What a plug-in is created from: the product's module and its two names.
struct YPluginCreationContext {
  YPluginCreationContext() = default;
  // The module is the one the module registry holds under the product name, or null when
  // none is registered.
  YPluginCreationContext(YString product, YString second);
  YPluginCreationContext(YModule* productModule, YString product, YString second)
      : module(productModule), productName(std::move(product)), secondName(std::move(second)) {}

  YModule* module = nullptr;
  YString productName;
  YString secondName;
};

// The argument record of the plug-in's events: {queue, sender, data}, and a value that the
// program-change event carries (program | channel << 8).
struct YPluginEventArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  void* data = nullptr;
  int32_t value = 0;
};
using YPluginEvent = YEvent<YPluginEventArgs>;

// Free lists of 32-byte-aligned buffers that a plug-in and its nested modules share.
struct YSharedBufferPool {
  static constexpr int32_t kListCount = 16;
  YSharedBufferPool() = default;
  ~YSharedBufferPool();
  YSharedBufferPool(const YSharedBufferPool&) = delete;
  YSharedBufferPool& operator=(const YSharedBufferPool&) = delete;

  YArray<float*> lists[kListCount];
};

// A small settings record of the processing options.
struct YPluginOptionRecord {
  uint8_t flag = 0;
  int32_t first = 0;
  int32_t second = 0;
  int64_t value = 0;
  uint8_t bytes[16] = {};
};

// The phase that the modulators of one synchronisation group share within a block.
struct YSharedPhase {
  bool claimed = false;
  int32_t counter = 0;
  int32_t claimCounter = 0;
  double startPhase = 0;
  double nextPhase = 0;
  double increment = 0;
  // The start of a block: a claim that was not renewed lapses.
  void BeginBlock() {
    if (counter < claimCounter) claimed = false;
    startPhase = nextPhase;
    increment = 0;
    counter = 0;
  }
};
inline constexpr int32_t kSharedPhaseCount = 4;

// Which inner shapes and tables of the modules the host may automate, and the controller
// counts of nested chains. The product's descriptor replaces these defaults; each module
// family reads its own options when it creates its parameters.
struct YAutomationOptions {
  uint8_t OscAutomateStepSequencer = 1;
  uint8_t OscAutomateCustomShape = 1;
  uint8_t OscAutomateTransform = 1;
  uint8_t OscAutomateShapeHarmonics = 1;
  uint8_t OscAutomateHarmonics = 1;
  uint8_t ModulatorAutomateShape = 1;
  // Nested modular chains that keep their own controllers: their numbers of modulators and
  // multiparameters.
  int32_t ModularExMods = 4;
  int32_t ModularExMPs = 32;
  uint8_t FreeformEqAutomateShape = 1;
  uint8_t DynamicsAutomateCustomShape = 1;
  uint8_t DynamicsAutomateEq = 1;
  uint8_t HalvastoAutomateTaps = 1;
  uint8_t HalvastoAutomateMPRanges = 1;
  uint8_t VorkaneAutomateMPRanges = 1;
  uint8_t VorkaneAutomateFollowerEq = 1;
  uint8_t VorkaneAutomateFollowerTransform = 1;
  int32_t VorkaneModulators = 8;
  int32_t HalvastoModulators = 8;
  uint8_t SpectralDynamicsAutomateShapes = 1;
  uint8_t TransientAutomateShapes = 1;
  uint8_t TransformerAutomateShapes = 1;
};

// Settings that a plug-in shares with its nested modules.
struct YPluginSettingsRecord {
  YPluginSettingsRecord() = default;
  YPluginSettingsRecord(const YPluginSettingsRecord&) = delete;
  YPluginSettingsRecord& operator=(const YPluginSettingsRecord&) = delete;

  bool Sinc = false;
  YPluginOptionRecord options[4];
  bool SynchronizePhase = false;
  // Created by YAudioPluginBase::EnsureSharedBufferPool.
  std::unique_ptr<YSharedBufferPool> sharedBufferPool;
  uint8_t smallFields[3] = {};
  int32_t loadedVersion = 0;
  // Where the plug-in's MIDI output goes.
  YMIDIOutput* midiOutputSink = nullptr;
  YString texts[2];
  YString parameterReplacementLog;
  int32_t MaxLFOBlockSize = 32;
  int32_t MaxLFOBlockSizeOffline = 2048;
  YAutomationOptions automation;
  // The two lengths of the modules' smart parameter interpolation, in samples; the product's
  // descriptor sets both ("smartinterpolation").
  int32_t InterpolationLengths[2] = {32, 32};
  // The phase records of the modulators' four synchronisation groups.
  YSharedPhase sharedPhases[kSharedPhaseCount];
  // Modules of this tree run without taking their own locks.
  bool lockFree = false;
  // Filled by the analyzer taps during a block; none until a plug-in makes them.
  std::unique_ptr<YAnalyzerTaps> analyzerTaps;
  // The editor shows; written through the settings pointer, read through the GUI state's.
  bool editorVisible = false;
};

// One of the eight slots where other subsystems attach objects to a plug-in.
struct YPluginAttachment {
  static constexpr int32_t kOwned = 2;
  int32_t key = -1;
  int32_t kind = 0;
  // Deleted with the plug-in when kind is kOwned.
  YObject* object = nullptr;
};

// The MIDI output of a plug-in: forwards to the host interface's MIDI queue.
class YPluginMIDIOutput : public YMIDIOutput {
 public:
  explicit YPluginMIDIOutput(YAudioPluginBase* owner) : plugin(owner) {}
  void SendMIDIEvent(int32_t sampleOffset, const uint8_t message[4]) override;

 private:
  YAudioPluginBase* plugin;
};

class YAudioPluginBase : public YEventReceiver, public YMIDIProcessor {
 public:
  // flagsA bits; CreateParameters of a nested child sets kNestedCreated.
  static constexpr uint8_t kNestedCreated = 1 << 0;
  static constexpr uint8_t kNestedChild = 1 << 7;
  static constexpr uint8_t kSharesRootLocks = 1 << 6;
  // flagsB bits.
  static constexpr uint8_t kSharesSettingsRecord = 1 << 1;
  static constexpr uint8_t kParametersChanged = 1 << 2;
  // tableFlags bits.
  static constexpr uint8_t kTableEnabled = 1 << 0;
  static constexpr uint8_t kFlushScheduledAutomation = 1 << 2;
  static constexpr uint8_t kRebuildDeferred = 1 << 3;
  // The rows stay for the next build, which then only runs its steps after the
  // registration (KeepParameterTable).
  static constexpr uint8_t kTableKept = 1 << 4;
  // Set while a build registers the rows anew: a child table built then is built inside
  // this one's build (AddChildParameters).
  static constexpr uint8_t kTableRegistering = 1 << 5;
  // processingFlags_ bits.
  static constexpr uint8_t kNoBlockProcessed = 1 << 1;
  static constexpr int32_t kEventCount = 10;
  // The events, by what they tell; E5, E7 and E9 carry nothing of their own.
  static constexpr int32_t kEventParametersCleared = 0;
  static constexpr int32_t kEventParametersRebuilt = 1;
  static constexpr int32_t kEventBlockSize = 2;
  static constexpr int32_t kEventLatencyChanged = 3;
  static constexpr int32_t kEventSetupGUI = 4;
  static constexpr int32_t kEvent5 = 5;
  static constexpr int32_t kEventTiming = 6;
  static constexpr int32_t kEvent7 = 7;
  static constexpr int32_t kEventProgramChange = 8;
  static constexpr int32_t kEvent9 = 9;
  static constexpr int32_t kAttachmentCount = 8;
  static constexpr int32_t kInitialMIDIQueueCapacity = 16;
  // Room the set-up makes, and what the queue holds between two blocks at most (messages
  // that release notes may use the rest of the room).
  static constexpr int32_t kMIDIQueueCapacity = 2048;
  static constexpr int32_t kMIDIQueueLimit = 1025;

  explicit YAudioPluginBase(const YPluginCreationContext& context);
  ~YAudioPluginBase() override;

  // ---- virtual operations of the base ----

  virtual void Initialize();
  virtual void Deinitialize();
  // Takes the posts of the plug-in's own events out of the queue they wait in: an event
  // drive that no longer holds this plug-in's locks must not run them while it goes away.
  void CancelPendingEvents();
  // Called first when the host interface goes, before any of its own parts: threads of the
  // plug-in's own (an event drive) must stop reaching the host through it.
  virtual void StopBackgroundWork() {}
  virtual void UpdateParameters() {}
  virtual int32_t GetOutputBusCount() const { return OutputBusCount; }
  virtual YString GetInputBusName(int32_t index) const;
  virtual YString GetOutputBusName(int32_t index) const;
  // The current program's name for hosts that show one; empty in the built-in classes.
  virtual YString GetProgramName() { return YString(); }
  // A name for a key of a MIDI channel; the built-in classes name none (false).
  virtual bool GetMidiNoteName(int32_t channel, int32_t key, YString& noteName) {
    static_cast<void>(channel);
    static_cast<void>(key);
    static_cast<void>(noteName);
    return false;
  }
  // Called with the plug-in's locks held.
  virtual void Setup_Locked();
  // On the GUI thread, through event E4.
  virtual void SetupGUI();
  // The hook SetupGUI calls after the own parameters; empty in the base.
  virtual void SetupGUIExtra() {}
  // Sets the flush mark of the scheduled automation (event E6).
  virtual void UpdateTimingAndLatency() { tableFlags |= kFlushScheduledAutomation; }
  virtual void OnProgramChange(int32_t program, int32_t channel) {
    static_cast<void>(program);
    static_cast<void>(channel);
  }
  virtual void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) {
    static_cast<void>(inputs);
    static_cast<void>(outputs);
    static_cast<void>(sampleCount);
  }
  virtual void ProcessUpdate() {}
  virtual int32_t GetLatency() { return 0; }
  virtual int32_t GetTailLength() { return -1; }
  virtual void ProcessIdle() {}
  virtual void ResetArp() {}
  // What the plug-in's MIDI output adds to the offsets it hands to the host: the start of
  // the current sub-block within the host block.
  virtual int32_t GetMIDIOutputOffset() const { return 0; }
  virtual void RebuildParameterTable() {}

  // ---- own parameters in settings (yaudiopluginbase.cpp) ----

  // The "#" marker, then every own parameter with the storable option, unforced.
  virtual void Store(YArchive& archive);
  // The group that starts at parameter: it and the own parameters after it, up to the next
  // on/off parameter that heads a group (group-head option set, not a group-end marker).
  // When parameter has the forced-in-groups option, each member passes its own option as
  // the force argument. False, with nothing but the marker moved, when parameter is not an
  // own parameter.
  virtual bool StoreParameterGroup(YParameter* parameter, YArchive& archive);
  // Sets or clears the marks-owner option of every own parameter.
  void SetParametersNotifyPlugin(bool on);

  // ---- the parameter table ----

  // Adds the own parameters, then the parameter sets; plug-ins add their built-in ones.
  virtual void RegisterParameters();
  // May clear host-visible options before the table is ordered; nothing in the base.
  virtual void ApplyHostVisibility() {}
  // Re-resolves stored references by name after a build; nothing in the base.
  virtual void ResolveParameterReferences() {}
  virtual int32_t GetPublicParameterCount() { return publicParameterCount_; }
  // May rewrite a name that is not in the table; true to look it up again.
  virtual bool TranslateParameterName(YString& parameterName) {
    static_cast<void>(parameterName);
    return false;
  }
  // A value changed: to the host (public rows) and to undo, once per real change.
  virtual void ParameterChanged(int32_t index, double value);
  virtual void FireParameterChanged(int32_t index, double value) {
    static_cast<void>(index);
    static_cast<void>(value);
  }
  // Ends the current undo step so that the next change opens a new one.
  virtual void EndParameterGesture(int32_t index, double value) {
    static_cast<void>(index);
    static_cast<void>(value);
    undoCurrentStep_ = nullptr;
  }
  virtual bool ShowParameterMenu(int32_t index, void* senderControl) {
    static_cast<void>(index);
    static_cast<void>(senderControl);
    return false;
  }

  // A row named prefix - the parameter's (alternate) name; the plug-in becomes the
  // parameter's owner when it has none. The pointer stays valid until the table is cleared.
  YParameterRecord* AddParameter(YParameter* parameter, const YString& prefix);
  // visible: -1 keeps the host-visible option, 0 clears it, 1 sets it.
  YParameterRecord* AddParameterWithOrder(YParameter* parameter, const YString& prefix,
                                          int32_t order, int32_t visible, bool keepLarger);
  // Re-exports a row of a nested plug-in under this plug-in.
  YParameterRecord* AddChildRow(const YParameterRecord& source, const YString& prefix);
  // Adds the registrable parameters of a list, grouped under their on/off heads.
  void RegisterParameterList(const YArray<YParameter*>& list, const YString& prefix);
  void RegisterParameterSets(const YArray<YParameterSet*>& sets, const YString& prefix);
  void ClearParameters();
  // The row of a name, or -1 (also for an empty name).
  int32_t GetParameterIndex(const YString& parameterName);
  // The row of an exact name, without message or fallback; -1 when none.
  int32_t FindRowByName(const YString& rowName);
  // ---- names for hosts (yparameternames.cpp) ----
  // The name hosts show for a row: full, the stored path; short, its last part first
  // ("Gain (Band 1)"). Empty outside the table.
  YString GetParameterName(int32_t row, bool full);
  // MD5 over the full names of the host-visible rows, as 32 upper-case hex digits; empty
  // for a nested child or without a host.
  YString ComputeParameterNamesSignature();
  // Asks the host to re-read the names when they changed (or with force).
  void UpdateHostParameterNames(bool force);
  int32_t GetParameterRowIndex(const YParameter* parameter);
  // The plug-in's name, after its parent's path and " - " when nested.
  YString GetModulePath() const;
  // The body of ParameterChanged without an override's additions. On the audio thread the
  // value is only kept (audioReports): the host is called from a thread that may call it.
  void ReportParameterChange(int32_t index, double value);
  // Off the audio thread: reports what the audio thread kept, in order, where the host
  // interface allows calls from the calling thread; with the settings lock (only tried).
  void DeliverAudioThreadReports();
  // Off the audio thread: makes the schedule nodes it asked for and hands them over under the
  // data lock (the allocation happens outside it, so a block is not held up by it).
  void TopUpSchedule();
  // ReportParameterChange, with or without an undo step.
  void ReportChange(int32_t index, double value, bool recordUndo);
  // ---- automation into the plug-in and the parameter schedule ----

  // Applies an edited value at once, or schedules it for the block driver: time 0 or less
  // is now, YParameterSchedule::kEndOfBlock the end of the next block, other times are
  // host-rate samples from the start of the next block.
  void SetParameterEdited(int32_t time, int32_t index, double value);
  // A host's change, which takes effect at its own sample: time is host-rate samples from
  // the start of the next block (0 or less: at once; YParameterSchedule::kEndOfBlock: at the
  // block's first sample, for a change without a place in the block, which a host that splits
  // its blocks delivers before the block it starts, and for one at a block's offset 0). The
  // value leaves its course there and is reached one controller ramp length later, so where
  // and how it lands depends neither on the block size nor on the interface that carried it.
  void SetParameterEditedAtSample(int32_t time, int32_t index, double value);
  // Drops what is scheduled for a row; the reached value stays.
  void CancelScheduledAutomation(int32_t index);
  // Queues a MIDI message for the next block; time in host-rate samples from its start.
  // Never allocates: the set-up makes the room.
  void ScheduleMIDIEvent(int32_t time, const uint8_t message[4]);
  // The block driver's steps around its sub-blocks, on the audio thread under the data lock:
  // the first sub-block's length (limit may become shortLimit), the next one's, the end.
  int32_t InterpolationPrepare(int32_t blockLength, int32_t& limit, int32_t shortLimit);
  // ahead: as YParameterSchedule::Process.
  int32_t InterpolationProcess(int32_t processed, int32_t limit, int32_t ahead = 0);
  void InterpolationFinish(int32_t ahead = 0);
  // Records the value a row had before a change, for undo.
  void UndoStore(int32_t index, double previous);
  // ---- undo and redo (yundo.cpp) ----
  // Records the whole settings tree as a step; unless forced, not when it equals the last.
  void UndoStoreSettings(bool force);
  void Undo();
  void Redo();
  bool CanUndo() const { return undoHistory_.CanUndo(); }
  bool CanRedo() const { return undoHistory_.CanRedo(); }
  // Returns the plug-in to the state of a step without recording anything.
  void ApplyUndoStep(YUndoStep& step);
  // After a load: nothing to undo or redo.
  void ClearUndoHistory();
  // A control's mouse events on a row: host gestures, the changed report, the end of an
  // undo step and the context menu.
  void TouchAutomation(int32_t index, YControlEvent& event);
  // Sets every public value the host does not have yet (after a load).
  void SendAllAutomation();
  YParameterTable& GetTable() { return table; }

  // The MIDI part's program change: the receivers first, then (with the program-change flag)
  // event E8 on the global queue, which reaches OnProgramChange on the GUI timer.
  void ProcessProgramChange(int32_t offset, double time, int32_t channel,
                            int8_t program) override;

  // ---- other operations ----

  void EnsureSharedBufferPool();
  // Under the data lock, the scheduled automation is dropped; host changes kept meanwhile
  // stay, for the rows of their numbers in the new table. Outside the audio thread only: it
  // also makes one schedule node per row, so that scheduling never allocates. visibleRows:
  // how many of the table's rows (the first ones) a host sees.
  void ClearScheduledEvents(int32_t visibleRows);
  void OnParametersCleared(YPluginEventArgs* args);
  void OnParametersRebuilt(YPluginEventArgs* args);
  // The handler a parent puts on a nested child's E1.
  void RelayChildEvent(YPluginEventArgs* args);
  // The handler a parent puts on a nested child's E3 (the ones of E0 and E2 are below): the
  // parent's own event runs at once with a copy of the argument.
  void RelayLatencyChanged(YPluginEventArgs* args) { RelayEvent(kEventLatencyChanged, args); }
  void RelayEvent(int32_t index, YPluginEventArgs* args);
  // Whether the plug-in has a host interface (nested modules have none).
  YAudioPluginInterface* GetHostInterface() const { return hostInterface_; }
  // The host interface that attaches the plug-in as its own.
  void SetHostInterface(YAudioPluginInterface* host) { hostInterface_ = host; }
  YLockable* GetProcessingLock() const { return processingLock; }
  YLockable* GetDataLock() const { return dataLock; }
  YLockable* GetSettingsLock() { return &settingsLock_; }
  YPluginEvent& GetEvent(int32_t index) { return events[index]; }
  int32_t GetAutomationSuppression() const {
    return automationSuppression_.load(std::memory_order_acquire);
  }
  // Raised while the plug-in itself talks to the host, so an echoed value is not sent again.
  void SuppressAutomation();
  // Never below 0, so an unbalanced release cannot mute the host for good.
  void ReleaseAutomation();
  // Whether the calling thread holds this plug-in's suppression now. A host answers a value
  // the plug-in sends with the same value at once, on the thread that sent it: only that
  // echo is ignored by the adapters. A change the host makes meanwhile on another thread (an
  // automation point while a state is saved or loaded) is the host's own and is kept.
  bool IsSuppressedOnThisThread() const;
  int32_t GetUndoSuspension() const { return undoSuspension.load(std::memory_order_acquire); }

  // ---- the core of one host block ----

  // Decides whether the block is processed, passed through dry or skipped while asleep,
  // holds the locks around the block driver, clips the outputs and runs the deferred latency
  // check. The entry of the top-level plug-in and of every nested module.
  static void ProcessCore(YAudioPlugin* plugin, float** inputs, float** outputs,
                          int32_t sampleCount, const YTransportInfo& transport);
  // ProcessCore for a module that its host runs inside its own locked block, on a thread the
  // host's entry has marked as the audio thread (YAudioThreadScope): the same block, with the
  // host-block steps that such a module does not need left out. Others take ProcessCore's road.
  // Inline, in plugin/ycorenested.h, which its callers include.
  static inline void ProcessNested(YAudioPlugin* plugin, float** inputs, float** outputs,
                                   int32_t sampleCount, const YTransportInfo& transport);

 private:
  // ProcessCore's and ProcessNested's shared steps: the first and the last inline in
  // plugin/ycorenested.h, the pass-through in yaudiopluginbase.cpp.
  static inline void RunLockedBlock(YAudioPlugin* plugin, float** inputs, float** outputs, int32_t n,
                                    const YTransportInfo& info, int32_t outputBuses, bool maySleep, bool& processed);
  static void PassBlockDry(YAudioPlugin* plugin, float** inputs, float** outputs, int32_t n, int32_t inputBuses,
                           int32_t outputBuses, int32_t busChannels);
  static inline void RunDeferredChannelCheck(YAudioPlugin* plugin, int32_t n);

 public:

  // ---- members ----

  // Every parameter named with this plug-in as owner, in creation order; not owned.
  YArray<YParameter*> ownParameters;
  uint8_t flagsA = 16;
  // Set and cleared from the audio thread and a state call at once: every change is one
  // atomic operation, so no bit set by one thread is lost to the other.
  std::atomic<uint8_t> flagsB{2};
  YPluginSettingsRecord ownSettings;

 protected:
  // Owned here, and every nested child keeps its own: a child's set-up or parameter change
  // holds up only that child. A child that shares its root's locks (kSharesRootLocks) takes
  // the root's instead for a settings load alone (StoreLock).
  std::unique_ptr<YCriticalSection> ownDataLock;
  YLockable* dataLock = nullptr;

 private:
  YCriticalSection editorLock_;

 protected:
  std::unique_ptr<YCriticalSection> ownProcessingLock;
  YLockable* processingLock = nullptr;

 private:
  YPluginSettingsRecord* guiStateSettings_ = nullptr;

 public:
  YPluginSettingsRecord* settings = nullptr;
  YModule* module = nullptr;
  YString productName;
  YString secondName;
  // Five display names (the second is the name of messages and module paths) and the
  // secondary name.
  YString nameTexts[5];

 private:
  YString secondaryName_;

 public:
  // The GUI description document, empty for most plug-ins; replacing it destroys the old one.
  std::unique_ptr<YGuiDescription> guiDescription;

 private:
  YPluginMIDIOutput pluginMIDIOutput_{this};
  YAudioPluginInterface* hostInterface_ = nullptr;
  double meterDecay_ = 0;
  double meterFall_ = 0;
  uint8_t processingFlags_ = kNoBlockProcessed;

 public:
  // Channels per bus slot in the channel pointer arrays.
  int32_t ChannelStride = 2;
  int32_t InputBusCount = 1;
  int32_t busValue3 = 1;
  int32_t OutputBusCount = 1;
  // What the plug-in exchanges with a host's MIDI ports (kTakesMIDIInput, kProducesMIDIOutput).
  static constexpr uint8_t kTakesMIDIInput = 1 << 1;
  static constexpr uint8_t kProducesMIDIOutput = 1 << 2;
  uint8_t MIDIFlags = 0;

 private:
  bool midiThru_ = false;

 public:
  YPluginEvent events[kEventCount];
  // Channels of each bus the processing uses.
  int32_t ProcessChannelCount = 1;
  // The channels the block operations walk: the processed ones within the mode's limit.
  int32_t InternalChannelCount = 1;
  double ProcessingRate = 0;

 private:
  YCriticalSection settingsLock_;

 public:
  YParameterTable table;

 private:
  int32_t controllerRampLength_ = 0;

 public:
  uint8_t tableFlags = 0;
  // The place of the table's last build (not a kept one) among the process's builds: the
  // order in which the tables' rows got their handlers on a parameter's events.
  uint32_t tableBuildSerial = 0;
  std::atomic<bool> asleep{false};

 private:
  bool sampleAccurateEvents_ = true;
  int32_t eventTimeScale_ = 1;
  int32_t eventTimeOffset_ = 0;

 public:
  // MIDI messages waiting for their sample offset.
  YArray<YScheduledMIDIEvent, 0, YArrayHeap::kAligned32> midiEventQueue;

 private:
  YParameterSchedule schedule_;

 public:
  // Host changes that found the settings or processing lock busy, or came while a state load
  // was under way. Their rings are made for a root plug-in only (ReserveHostQueues).
  YHostChangeQueue pendingHostChanges;

 private:
  // The host's bypass kept the same way (0 or 1; -1 for none): the latest one wins.
  std::atomic<int8_t> keptBypass_{-1};
  // Host state loads under way (YStateLoadScope), on any thread.
  std::atomic<int32_t> stateLoads_{0};

 public:
  // Whether a host change is kept now, in the ring or as the bypass.
  bool HasKeptHostChanges() const {
    return !pendingHostChanges.IsEmpty() || keptBypass_.load(std::memory_order_acquire) >= 0;
  }
  // While a host's state load runs, on whatever thread, host changes wait for its end:
  // applied before the load reads its values they would be overwritten by them.
  bool IsStateLoadUnderWay() const { return stateLoads_.load(std::memory_order_acquire) > 0; }
  // The kept host bypass (-1 for none), no longer kept.
  int8_t TakeKeptBypass() { return keptBypass_.exchange(-1, std::memory_order_acq_rel); }
  // Whether no block was processed since the set-up: a host change then applies at once.
  bool IsBeforeFirstBlock() const { return (processingFlags_ & kNoBlockProcessed) != 0; }
  // Posts that the audio thread asked for (YValueEvent::PostChange on the audio thread).
  YAudioPostQueue audioPosts;
  // Changes the audio thread made that are still to reach the host (ReportParameterChange).
  YHostChangeQueue audioReports;

 private:
  // Milliseconds of the tick clock (GetTickMillisecondTime); set at construction and at the
  // start of every processing call.
  uint64_t lastProcessingTime_ = 0;

 public:
  // The peak magnitude of the first output bus's processed channels after the core's clip of
  // the last block, over clippedPeakChannels channels (0 when the block was not processed as
  // one); the modular host's output meters read it instead of measuring again. Audio thread.
  float clippedOutputPeak = 0.0f;
  int32_t clippedPeakChannels = 0;
  // Whether the core's clip measures that peak: the modular host that runs the plug-in as its
  // module sets it before each block, when a meter is to read it. Otherwise the clip only
  // clips and leaves the peak NaN, which its readers take as not measured.
  bool measureClipPeak = false;
  // The output buses (bit b for bus b) whose samples nothing takes in the coming block: the
  // modular host that runs the plug-in as its module sets it before each block. A module may
  // leave such a bus's work out as long as it writes finite samples there, and a bus that is
  // heard again comes back without a click, matching the full processing once the module's
  // latency has passed.
  uint64_t unheardOutputs = 0;
  // Whether the module reads unheardOutputs at all: the host asks every reader of a node's
  // outputs for them only then.
  bool leavesOutUnheardOutputs = false;
  std::atomic<int32_t> undoSuspension{1};

 private:
  // The plug-in class runs on this state as the base's own, a host's state load counts itself
  // in stateLoads_; the tests' probe looks inside.
  friend class YAudioPlugin;
  friend class YStateLoadScope;
  friend class YAudioPluginProbe;

  YPluginAttachment attachments_[kAttachmentCount];
  YPluginEvent setupCompletedEvent_;
  // The sixth text beside nameTexts.
  YString sixthName_;
  int32_t busValue5_ = 1;
  int32_t busValue6_ = -1;
  bool programChangeEnabled_ = false;
  int32_t publicParameterCount_ = 0;
  std::atomic<int32_t> automationSuppression_{0};
  YString parameterNamesSignature_;
  // Each row's name split into words, for the similarity fallback of old names; filled on
  // first use after a table build.
  YOwnedPointerArray<YStringArray> parameterWordCache_;
  // Whether a set-up has run, under the data lock. A nested module's schedule gets its nodes
  // only then: before its first block every change applies at once (see ApplyHostChange),
  // and most nested modules belong to chains that never play.
  bool scheduleWanted_ = false;
  YUndoHistory undoHistory_;
  // The parameter step that quick changes merge into; null when the next starts a new one.
  YUndoStep* undoCurrentStep_ = nullptr;
  // Milliseconds at the last parameter change recorded, 0 after any other history operation.
  uint64_t undoLastRecordTime_ = 0;

  void ClearParameterWordCache();
  // Both: a ramp from start (at or above 0) to one controller ramp length later when time is
  // negative, else the schedule point time from now; start below 0 applies the value now.
  void EditParameter(int32_t start, int32_t time, int32_t index, double value);
  // A host-rate time as a processing-rate schedule time, within 1 .. kEndOfBlock - 1.
  int32_t ToScheduleTime(int32_t time) const;
  // The same for the sample a change starts at, within 0 .. kEndOfBlock - 1.
  int32_t ToScheduleStart(int32_t time) const;
  // The schedule's nodes for the table's rows (none yet for a nested module never set up).
  void ReserveSchedule();
  // The rings of the host queues, for a plug-in that is no nested module; off the audio
  // thread (table build and set-up).
  void ReserveHostQueues();
  // The handlers a parent puts on a nested child's E0 and E2, as RelayLatencyChanged.
  void RelayParametersCleared(YPluginEventArgs* args) { RelayEvent(kEventParametersCleared, args); }
  void RelayBlockSize(YPluginEventArgs* args) { RelayEvent(kEventBlockSize, args); }
  // The handlers of E4, E5, E6 and E8.
  void OnSetupGUIEvent(YPluginEventArgs* args);
  void OnEvent5(YPluginEventArgs* args);
  void OnTimingEvent(YPluginEventArgs* args);
  void OnProgramChangeEvent(YPluginEventArgs* args);
};
