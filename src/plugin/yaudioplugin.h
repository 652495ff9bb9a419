#pragma once
// The class of the product's plug-in and of every module of its chains (each a plug-in run in
// its root's block): parameters, state, set-up, latency and sleep, MIDI, the block driver, channel
// modes, the modules' helpers, registration, the editor side. Sections name their own sources.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "control/yarp.h"
#include "control/ymidicontroller.h"
#include "control/ymidinotecontroller.h"
#include "control/ymultiparameter.h"
#include "core/yarray.h"
#include "core/yintlimits.h"
#include "dsp/ydelaybuffer.h"
#include "dsp/ygainmatcher.h"
#include "dsp/yoversampler.h"
#include "plugin/yparameterclasses.h"
#include "plugin/yaudiopluginbase.h"
#include "plugin/ychannelmodes.h"
#include "plugin/yformattedparameter.h"

class YGeneratorWorkspace;
// The editor's types, declared only: the GUI toolkit builds on the plug-in core, which reaches
// it through YEditorHook (plugin/yeditorhook.h).
class YAudioPluginEditor;
class YWindowControl;
// Deletes an editor root through the hook of the toolkit that made it.
struct YAudioPluginEditorDelete {
  void operator()(YAudioPluginEditor* root) const;
};
struct YAnalyzerSet;
struct YMenuEntry;
struct YLevelSharesMemo;
struct YFollowPairMemo;

namespace ysteady {
// Counted on by every load of a settings record's limits, which modules share: a module's
// steady stamp is its own count plus this one.
inline std::atomic<uint32_t> settingsEpoch{0};
}  // namespace ysteady

// The argument of a plug-in's parameter-changed event: the row and its normalized value.
struct YParameterChangedArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  int32_t index = 0;
  double value = 0;
};

class YAudioPlugin : public YAudioPluginBase {
  // The base runs the core of every block on its plug-in; the tests' probe looks inside.
  friend class YAudioPluginBase;
  friend class YAudioPluginProbe;

 public:
  // RuntimeFlags bits.
  static constexpr uint8_t kShowReplacementLog = 1 << 1;
  static constexpr uint8_t kSleepAllowed = 1 << 2;
  static constexpr uint8_t kSleepActive = 1 << 3;
  static constexpr uint8_t kSleepWhenNested = 1 << 4;
  static constexpr uint8_t kClipAtCeiling = 1 << 5;
  // ModeFlags bits.
  static constexpr uint8_t kOffline = 1 << 0;
  static constexpr uint8_t kWokeOrSlept = 1 << 1;
  // SilenceFlags bits.
  static constexpr uint8_t kTailWaitBegun = 1 << 0;
  // StateFlags bits.
  static constexpr uint8_t kInitialized = 1 << 0;
  static constexpr uint8_t kStoreInProgress = 1 << 1;
  // PluginFlags bits. The highest is passed on to nested children and keeps the oversampling
  // parameters out of the table; the modules read it as serving a modular parent's slots.
  static constexpr uint8_t kIsModule = 1 << 0;
  static constexpr uint8_t kHasControllers = 1 << 1;
  static constexpr uint8_t kPerSlot = 1 << 7;
  // ControllerLimits bits.
  static constexpr uint8_t kOver15MultiParameters = 1 << 1;
  static constexpr uint8_t kAtLeast32MultiParameters = (1 << 0) | (1 << 1);
  static constexpr uint8_t kNestedChildLimits = 1 << 3;
  // SilenceFlags bits besides kTailWaitBegun: two the set-up clears, and the one held while
  // Setup runs Setup_Locked.
  static constexpr uint8_t kClearedAtSetup = (1 << 1) | (1 << 2);
  static constexpr uint8_t kInSetupLocked = 1 << 3;
  // The first feature byte's bits. kInheritedFeatures pass to a nested child as they are,
  // kInheritedWhenSet only into a child that has it set.
  static constexpr uint8_t kNoPhaseSync = 1 << 3;
  static constexpr uint8_t kInheritedWhenSet = 1 << 4;
  static constexpr uint8_t kInheritedFeature = 1 << 5;
  static constexpr uint8_t kNotModule = 1 << 7;
  static constexpr uint8_t kInheritedFeatures = kNoPhaseSync | kInheritedFeature | kNotModule;
  // The second feature byte's bits: what becomes of a nested child.
  static constexpr uint8_t kChildParametersInTable = 1 << 2;
  static constexpr uint8_t kChildMIDIProcessor = 1 << 3;
  static constexpr uint8_t kChildKeepsInputBuses = 1 << 4;
  // The third feature byte's bit that, with kParamLockController, asks for the parameter lock.
  static constexpr uint8_t kParamLockFeature = 1 << 5;
  // The fourth feature byte's bits.
  static constexpr uint8_t kMultiParametersCreated = 1 << 1;
  static constexpr uint8_t kChildControllersOnly = 1 << 5;
  // The sixth feature byte's bits.
  static constexpr uint8_t kExtraOutputs = (1 << 4) | (1 << 5);
  // OutputOptions bits.
  static constexpr uint8_t kBypassOption = 1 << 4;
  static constexpr uint8_t kAGCOption = 1 << 5;
  static constexpr uint8_t kLimiterOption = 1 << 6;
  static constexpr uint8_t kAuditionDifferenceOption = 1 << 7;
  // ControllerFeatures bits; kFullControllers goes with kFullFeatures.
  static constexpr uint8_t kFullControllers = 1 << 3;
  static constexpr uint8_t kParamLockController = 1 << 7;
  // ParameterFeatures bits. Without kFullFeatures, CreateParameters drops kFullControllers,
  // the oversampling parameters and the AGC option.
  static constexpr uint8_t kOversamplingParameters = 1 << 0;
  static constexpr uint8_t kFullFeatures = 1 << 3;
  static constexpr uint8_t kSynchronizePhaseOption = 1 << 6;
  static constexpr uint8_t kSincOption = 1 << 7;
  // HostFeatures bits.
  static constexpr uint8_t kMultichannelHost = 1 << 1;
  static constexpr uint8_t kStereoForModulators = 1 << 2;
  static constexpr uint8_t kHostSeesMultiParametersOnly = 1 << 3;
  // Bits of the root item's flags.
  static constexpr uint8_t kPresetTree = 1 << 0;
  static constexpr uint8_t kRandomMix = 1 << 1;
  // "Version" of every tree this system writes.
  static constexpr int32_t kSettingsVersion = 133120;
  // SilenceCountdown while asleep.
  static constexpr int32_t kAsleepCountdown = -100000000;
  // Output samples are held within this after every processed block.
  static constexpr float kOutputClip = 100000.0f;

  explicit YAudioPlugin(const YPluginCreationContext& context);
  ~YAudioPlugin() override;

  // For a module's block whose first two outputs are copies of its first two inputs, n samples
  // each: where its host knows those inputs as a clip left them (ClippedInputPeak), the block
  // carries that clip's mark and peak, which spares the core a clip that would change nothing
  // and measure the same. Outputs that share a buffer with the other channel may not hold the
  // copies, and take the clip.
  void MarkCopiesOfClippedInputs(float* const* inputs, float* const* outputs, int32_t n) {
    float peak = 0.0f;
    if (Parent == nullptr || !Parent->ClippedInputPeak(inputs[0], inputs[1], n, peak) || outputs[0] == inputs[1] ||
        outputs[0] == outputs[1] || outputs[1] == inputs[0]) {
      return;
    }
    clippedOutputPeak = measureClipPeak ? peak : std::numeric_limits<float>::quiet_NaN();
    clippedPeakChannels = -2;
  }

  // Own latency (oversampled samples) over the oversampling factor, plus the oversampler's.
  int32_t GetTotalLatency();
  // The same figure read without making the oversampler: -1 while the factor needs one that
  // is not made yet. The audio thread's form.
  int32_t GetSetUpTotalLatency();
  // Copies a host transport record into the MIDI part, filling in what the host left out.
  void UpdateTransport(const YTransportInfo& info);
  // After a processed block of a plug-in that may sleep: true when it is (now) asleep.
  bool DetectSilence(float** inputs, float** outputs, int32_t sampleCount);
  // The latency re-check: with resetup, a changed latency sets the plug-in up again under
  // its processing and data locks. False when it must be tried again later.
  bool RecheckLatency(bool resetup, bool force);
  // Whether sleeping on silence is possible for this plug-in now.
  bool MaySleep() const;
  // Wakes from sleep and restarts the two-second silence countdown.
  void Wake();
  // The top of the nesting chain. Inline: every nested module's block asks for it.
  YAudioPlugin* GetRoot() {
    YAudioPlugin* root = this;
    while (root->Parent != nullptr) root = root->Parent;
    return root;
  }
  // The longest block the processing of this plug-in is given, at its processing rate: what
  // the host announced (or the interface's default), times the root's oversampling factor.
  int32_t GetLongestBlock();
  // Registers and numbers the parameter table once, host-visible rows first; whether it was
  // built now (its rows' parameters then stand at their targets).
  bool BuildParameterTable(bool resolveReferences);
  // Gives every row of parameter whose Gesture handler waits (a child row, or a nested
  // table's without a host, see BuildParameterTable) its handler, in the order the builds would have added
  // them: by the tables' builds, and within a table by row. Such rows lie only in the tables
  // of the parameter's owner and of the plug-ins above it. takeLocks: hold the root's
  // settings lock (a caller outside a table build).
  static void ConnectGestureRows(YParameter* parameter, bool takeLocks);
  void RebuildParameterTable() override { BuildParameterTable(true); }
  // The controllers' link targets by name, after the table changed.
  void ResolveParameterReferences() override;
  // A host's normalized value for a row (times as SetParameterEdited's). Never waits: a
  // change that finds the locks busy is kept and applied, in order, once they are free.
  void SetParameterFromHost(int32_t time, int32_t index, double value);
  // A MIDI controller's value: ramped in over 20 ms while audio runs, else set at once.
  void SetParameterFromController(int32_t index, double value);
  // The row of a stored parameter name, accepting the names of earlier versions and falling
  // back to the most alike row; a mapped name is logged and its row's name written to out.
  // -1 for an empty name, an empty table or a name that shares no word with any row.
  int32_t FindParameterIndexByName(const YString& parameterName, YString* out = nullptr);
  // The host's bypass, as SetParameterFromHost takes a row: never waits, and one that finds
  // the locks busy or a state load under way is kept for the next holder of the locks.
  void SetBypassFromHost(bool on);
  // The bypass as the host last set it, kept or applied.
  bool IsBypassedForHost() const;
  // Applies the kept host changes when the locks can be had without waiting and no state
  // load is under way.
  void ApplyPendingHostChanges();
  // Off the audio thread: applies the kept host changes, trying again for up to the given
  // milliseconds while the locks are busy, so that a state saved or a value read right after
  // a host's change has it. True when none is left kept.
  bool SettlePendingHostChanges(uint64_t milliseconds);

  // ---- virtual operations ----

  virtual void CancelChannelCheck() { ChannelCheckCountdown = -1; }
  // Where a module may keep work its siblings under this host may ask for again: a host that
  // runs its modules one after another on the audio thread has one; nothing here.
  virtual YLevelSharesMemo* GetLevelSharesMemo() { return nullptr; }
  // The same for paired level followers (audio thread), which a module that runs them asks
  // the host to make in its set-up (MakeFollowPairMemo); null until then, and from a host
  // that keeps none.
  virtual YFollowPairMemo* GetFollowPairMemo() { return nullptr; }
  virtual void MakeFollowPairMemo() {}
  // Raises a requested channel count to MinChannelCount.
  virtual int32_t AdjustChannelCount(int32_t count) {
    return count < MinChannelCount ? MinChannelCount : count;
  }
  // Takes the processing lock and then the data lock and sets up.
  virtual void Setup();
  // Receives a module's per-channel gain after its block when the module's gain-output flag
  // (first feature byte, kGainOutputFlag) is set; the core does nothing with it.
  static constexpr uint8_t kGainOutputFlag = 1 << 5;
  virtual void ProcessGainOutput(float** channels, int32_t n, int32_t count) {
    static_cast<void>(channels);
    static_cast<void>(n);
    static_cast<void>(count);
  }
  // Hands the call on up the nesting: a nested child's own override reaches the root's.
  virtual void ForwardToParent() {
    if (Parent != nullptr) Parent->ForwardToParent();
  }
  virtual bool CanRecheckLatency() { return true; }
  // True when a latency re-check would find nothing to set up again: the latency as set up
  // is the one last taken. Reads only, so the audio thread may ask it under the processing
  // lock of its block.
  // True when the blocks themselves have set up everything the latency as it is now needs (a
  // switch whose routing and latency lines the audio thread took, made ready ahead), so that
  // a re-check has nothing to do and the latency may be reported without the processing lock,
  // which every block holds. Lock-free reads only.
  virtual bool IsLatencySettledByBlocks() { return false; }
  virtual bool IsLatencySettled() {
    const int32_t latency = GetSetUpTotalLatency();
    return latency >= 0 && latency == TotalLatency.load(std::memory_order_acquire);
  }
  // Extra samples of silence to wait before sleeping.
  virtual int32_t GetSilenceTail() { return 0; }
  // False while a module still loads a resource.
  virtual bool IsReady() { return true; }
  // True when a switch of what plays waits for a processed block to land (a host's "Mode"
  // change): a sleeping plug-in then processes its block. Asked on the audio thread under the
  // block's processing lock; reads only.
  virtual bool HasSwitchToLand() { return false; }
  // Refreshes the controller activity flags for a block of sampleCount processing samples.
  // The block driver leaves the call out while ControllersStill() holds, unless
  // modulatorCheckEveryBlock_ is set: an override that does more than this class's look sets it.
  virtual void CheckModulatorsActive(int32_t sampleCount);

 private:
  // Whether the last look's results stand: every controller still, and the limits (which the
  // stamp follows) as they were then. Inline: every nested module's block asks.
  bool ControllersStill() const {
    return !(ModulatorsCreated && modulatorActivity_) && !multiParametersActivity_ && controllersStillAt_ == SteadyStamp();
  }

 public:
  // The block driver, under the processing and data locks.
  virtual void ProcessAudio_Locked(float** inputs, float** outputs, int32_t sampleCount,
                                   const YTransportInfo& transport);

  // ---- lifecycle ----

  // Parameters and controllers, the table, the block size; undo for a top-level plug-in.
  void Initialize() override;
  void Deinitialize() override;
  virtual void CreateParameters();
  virtual void CreateControllers();

 private:
  // The hook Initialize and AttachChild run after the parameter set-up; nothing here.
  virtual void AfterCreate() {}

 public:
  // Nests a child: shared settings, feature bits, initialization, event relays.
  void AttachChild(YAudioPlugin* child, bool relayLatency);
  // Destroys the editor's contents and root under the editor lock.
  void DestroyPluginWindow();
  // Clears the processing state (not the MIDI counters, which are the MIDI part's Reset).
  virtual void ResetProcessing() { ResetArp(); }
  // Runs before the first block after a set-up: what a host set in between is where that
  // block starts, not the end of a ramp from the values of the set-up (whose course would
  // depend on the block size). Here the parameters' gain ramps; modules that ramp from a
  // value of their own start it at its target too.
  virtual void StartRampsAtTargets();
  // Whether the coming block's output takes nothing of input bus `bus` (its weight in the
  // mix is exactly 0): a modular host then leaves out the modules that only feed that bus.
  virtual bool IsInputUnheard(int32_t bus) {
    static_cast<void>(bus);
    return false;
  }
  // Whether the n samples of the two buffers are, in the block this plug-in is running its
  // modules through, a module's outputs as its core's clip left them, with that clip's peak
  // (NaN when it was not measured). Only a modular host knows such buffers.
  virtual bool ClippedInputPeak(const float* left, const float* right, int32_t n, float& peak) const {
    static_cast<void>(left);
    static_cast<void>(right);
    static_cast<void>(n);
    static_cast<void>(peak);
    return false;
  }
  // An unheard input bus comes back, restarted from silence, with `samples` samples before
  // its signal arrives: the mix keeps the weights it had until they have passed, so that
  // nothing drops out while the returning path fills.
  virtual void WaitForInput(int32_t bus, int32_t samples) {
    static_cast<void>(bus);
    static_cast<void>(samples);
  }
  // Forgets all past input (tails, frames, delay lines), so that a path that comes back
  // after a pause starts from silence instead of playing what it held. The modules' resets
  // may allocate: a modular host runs this off the audio thread.
  virtual void RestartFromSilence();
  // True when RestartFromSilence takes no memory and waits for no lock once the module is set
  // up, so that the audio thread may run it in its block: a path wanted back then starts from
  // silence at that block, as an offline render's does, instead of waiting for the event
  // drive. Only a module whose reset is known to be clean says so.
  virtual bool RestartIsRealTimeSafe() const { return false; }

 private:
  // Empties the lines that hold past input for latency compensation: the bypass, the
  // unprocessed channels, the audition and the dry mix.
  void SilenceLatencyLines();

 public:
  // After a host's restart (a VST3 host activates, a VST2 host resumes; Ardour does before
  // every export), which sets the plug-in up: forgets what a set-up keeps of the last render,
  // so that a latency change or a mode switch glides on. Those latency lines, of this plug-in
  // and of the modules it runs, a modular host's rows and its glide from the last output,
  // and whether it was asleep (it starts awake, as a new one does). Kept, the end
  // of the last render would play at the start of the next. Under the processing and data
  // locks.
  virtual void ForgetLastRender();
  // True when the bypass state changed.
  virtual bool SetBypass(bool on);

  // ---- set-up and latency ----

  void Setup_Locked() override;
  // Setup, then the latency computed and reported.
  void SetupAndReportLatency();
  void UpdateTimingAndLatency() override;
  int32_t GetReportedLatency() { return EnableLatencyReporting ? GetTotalLatency() : 0; }
  // The tail at the host rate; -1 for an endless one.
  int32_t GetTotalTailLength();
  void EnsureOversampler(bool configure);
  void SetupLatencyBuffers();
  virtual void UpdateOversampling();
  // Selects the item of "Oversampling (normal)" for a factor.
  void SetOversamplingFactor(int32_t factor);
  virtual void ResetSilenceDetection();
  virtual void UpdateMaxBlockSize();
  // Copies the channel count, rate and offline state into a nested child.
  bool PropagateSetupToChild(YAudioPlugin* child, bool runSetup);

  // ---- settings tree and state ----

  // The whole two-way transfer of the plug-in's settings (the state chunk, presets, undo,
  // nested modules).
  void Store(YArchive& archive) override;
  virtual void StoreSettings(YArchive& archive) { Store(archive); }
  // The transfer the locked one calls.
  virtual void StoreIfUnlocked(YArchive& archive) { Store(archive); }
  // The instance's own settings (routing, bypass, oversampling, controller slots), never
  // moved through a preset tree.
  virtual void StoreGlobal(YArchive& archive);
  void StoreMIDIControllerAssignments(YArchive& archive);
  void StoreProcessingOptions(YArchive& archive);
  // Empties the controllers before a load, so they hold only what the tree brings.
  void ResetControllersForLoad(const YArchive& archive);
  // Clears the table and refreshes the controllers; true when any controller changed its
  // parameter set. The base has none.
  virtual bool ClearParametersAndReport();
  // Whether ClearParametersAndReport would make or drop a parameter object here (or in a
  // module whose table it clears).
  virtual bool ParameterObjectsOutdated();
  // What ClearParametersAndReport does when ParameterObjectsOutdated is false, without
  // making the same rows again: the table keeps its rows and its next build runs only the
  // steps after the registration (numbering, visibility, schedule, references, snap). Its
  // rows keep their place before the rows of the tables above, as a rebuild from the
  // innermost table outwards would put them.
  virtual void KeepParameterTable();
  // The locked transfer: locks for a load, one deferred table rebuild, echo suppression, the
  // after-load work once at the end of the outermost load. False when the transfer failed
  // (a load may then be partly applied).
  static bool StoreLock(YAudioPlugin* plugin, YArchive& archive);
  // StoreLock of a plug-in nested in a preset or undo tree, which transfers its full
  // settings all the same (except inside a randomizer mix).
  static bool StoreNested(YAudioPlugin* plugin, YArchive& archive);
  virtual void AfterLoad();
  // Phase lock of one synchronisation group (ysyncsettings.cpp): the first caller whose rate
  // differs leads; the others take its rate and start phase. True when a follower's rate was
  // replaced by the leader's.
  static bool FollowSharedPhase(YSharedPhase* groups, int32_t group, double& phase,
                                double& increment, int32_t length);

  // ---- members ----

  int32_t MinChannelCount = 1;
  int32_t MaxChannelCount = 8;
  uint8_t PluginFlags = 0x08;
  uint8_t StateFlags = 0x30;
  uint8_t RuntimeFlags = 0x0E;
  int32_t OversamplingFactor = 1;
  bool EnableLatencyReporting = true;
  bool SleepOnSilence = true;
  // The host name of the attached interface; not owned.
  const YString* HostInfo = nullptr;
  YAudioPlugin* Parent = nullptr;
  double SampleRate = 0;
  int32_t BusChannelCount = 2;
  int32_t ChannelMode = 0;
  // The audio thread sets its wake bit while host threads switch the offline bit.
  std::atomic<uint8_t> ModeFlags{0};
  double OutputCeiling = -1.0;
  int32_t OwnLatency = 0;
  int32_t MaxSubBlockSize = 1024;
  int32_t SubBlockSize = 1024;
  int32_t ModulationSubBlockSize = 256;
  // While modulators run, the sub-blocks end on a grid of ModulationSubBlockSize samples
  // counted from the set-up rather than from the host's block, and the modulators drive their
  // targets once per cell of it, so what they move moves at the same samples whatever the
  // host's block size. modulationGridPhase_ is where the current sub-block starts on the grid.
  bool GridSubBlocks() const { return gridSubBlocks_; }
  int32_t ModulationGridPhase() const { return modulationGridPhase_; }

 private:
  bool gridSubBlocks_ = false;
  int32_t modulationGridPhase_ = 0;

 public:
  // While a host's change ramps, the sub-blocks end on a grid of kRampGrid samples counted
  // from the set-up as well: what reads a parameter once per sub-block then sees the ramp's
  // steps at the same samples whatever the host's block size (a host's block that splits a
  // cell, below). rampGridPhase_ is where the current sub-block starts on it.
  static constexpr int32_t kRampGrid = 32;

 private:
  int32_t rampGridPhase_ = 0;
  // A host's block that ends inside a cell of the ramp grid (or before a scheduled point)
  // splits it: its sub-block then takes the ramp's values where the cell ends, and
  // rampSegmentLength_ holds the samples from the sub-block's start to there (0 while the
  // sub-block ends there itself, or nothing ramps). What glides to a value over a sub-block
  // glides over that length instead, however many calls the cell takes (RampSpan): the
  // values and their glides are then the same samples whatever the host's block size.
  int32_t rampSegmentLength_ = 0;
  // The transport of the block before, for a host that leaves values out.
  double previousPosition_ = -1;
  int32_t previousBlockLength_ = 0;

 public:
  // The samples to glide over from the start of a call of n samples of this plug-in (a
  // module, within its root's sub-block): n, or more while the root's cell goes on beyond.
  int32_t RampSpan(int32_t n) const;
  std::unique_ptr<YOversampler> Oversampler;
  // Written by set-ups and latency re-checks on the host's threads and the event drive.
  std::atomic<int32_t> TotalLatency{0};
  std::atomic<int32_t> ChannelCheckCountdown{-1};
  int32_t SilenceCountdown = kAsleepCountdown;
  uint8_t SilenceFlags = kTailWaitBegun;
  YOwnedPointerArray<YMultiParameter> MultiParameters;
  const YMultiParameterOptions& MultiParameterOptions() const { return multiParameterOptions_; }
  // Keeps the parameters it names across state and preset loads.
  std::unique_ptr<YParamLock> ParamLock;
  bool ModulatorsCreated = false;
  // Whether any multiparameter is active (their block updates and meters then run, below),
  // and whether a modulator is: the controllers set them.
  bool MultiParametersActivity() const { return multiParametersActivity_; }
  void SetMultiParametersActivity(bool on) { multiParametersActivity_ = on; }
  bool ModulatorActivity() const { return modulatorActivity_; }
  void SetModulatorActivity(bool on) { modulatorActivity_ = on; }

 private:
  YMultiParameterOptions multiParameterOptions_;
  bool multiParametersActivity_ = false;
  bool modulatorActivity_ = false;
  // What the last look at the controllers found: the modulators run, the multiparameters'
  // block updates run, their meters update.
  bool modulationRunning_ = false;
  bool multiParametersActive_ = false;
  bool meterMultiParameters_ = false;

 public:

  // ---- the steady road ----
  // Every block of every module would otherwise look again at what only a set-up, a latency
  // re-check, an attach, the offline switch or a settings load changes: the output stage,
  // oversampling, audition and smart bypass, the dry lines, the channel mode's class and the
  // controllers' sub-block limits. Whatever changes one of them counts steadyEpoch_ on after
  // the change (NoteSteadyChange; a load of a settings record's limits, which modules share,
  // counts the process-wide count on); a block that finds the stamp it last looked at them at
  // takes what it found then. Atomic, as the offline switch and a settings load change them
  // beside the blocks: the audio thread never waits for it.
  void NoteSteadyChange() { steadyEpoch_.fetch_add(1, std::memory_order_acq_rel); }
  // A modular host's slot, before each block of its module: binding is the host's number for
  // the buffers its slot lists were last pointed at when they hold the very pointers of the
  // slot's last block, 0 when they may not (pointed again, faded, another caller). A plain
  // block then takes the last look at its buffers (ProcessPlainBlock) for the same lists.
  void NoteBlockBuffers(uint64_t binding) {
    blockBuffers_ = binding;
    if (binding == 0) plainBuffers_ = 0;
  }
  // For a class whose CheckModulatorsActive must run on every block.
  void SetModulatorCheckEveryBlock(bool on) { modulatorCheckEveryBlock_ = on; }

 private:
  static void NoteSteadySettingsChange() { ysteady::settingsEpoch.fetch_add(1, std::memory_order_acq_rel); }
  uint32_t SteadyStamp() const {
    return steadyEpoch_.load(std::memory_order_acquire) + ysteady::settingsEpoch.load(std::memory_order_acquire);
  }
  // Whether the set-up's choices make this block's stages the plain ones: looked at again
  // only when the stamp moved on.
  inline bool SteadyChoices();
  std::atomic<uint32_t> steadyEpoch_{1};
  // The audio thread's: the stamp of its last look at the choices and what it found, and the
  // stamp at which CheckModulatorsActive last found every controller still.
  uint32_t steadyCheckedAt_ = 0;
  bool steadyChoices_ = false;
  uint32_t controllersStillAt_ = 0;
  bool modulatorCheckEveryBlock_ = false;
  // The slot's binding for this block (NoteBlockBuffers), taken by the block driver; and the
  // binding and lists at which a steady plain block last found its buffers apart (no dry copy
  // needed), 0 when none stands. A new stamp forgets it.
  uint64_t blockBuffers_ = 0;
  uint64_t plainBuffers_ = 0;
  float** plainInputs_ = nullptr;
  float** plainOutputs_ = nullptr;

 public:

  // ---- the lifecycle's and set-up's members ----

  static constexpr int32_t kOversamplingItems = 15;

 private:
  // "1x" to "8x", then "16x" to "1024x".
  static const char* const kOversamplingTexts[kOversamplingItems];
  static const int32_t kOversamplingFactors[kOversamplingItems];

 public:
  uint8_t ControllerLimits = 0x30;
  uint8_t ControllerOptions = 0x05;
  int32_t MultiParameterCount = 4;
  int32_t ForcedMultiParameterCount = 0;
  // Multiparameters at or beyond this index are transferred differently by the multiparameter
  // settings; until that other transfer exists no index reaches it. The product sets it to
  // the largest value explicitly.
  int32_t MultiParameterLimit() const { return multiParameterLimit_; }
  int32_t ModulatorCount = 0;
  int32_t FirstLateModulator = kNoLimit;
  int32_t MIDIControllerCount = 32;
  // The modulators may analyse a feedback channel (an analyzer tap that processor slots
  // write) instead of their inputs, and store which one.
  bool FeedbackChannelsOffered() const { return feedbackChannelsOffered_; }
  void SetFeedbackChannelsOffered(bool on) { feedbackChannelsOffered_ = on; }
  uint8_t FeatureBytes[7] = {0x14, 0x1E, 0x28, 0x15, 0x1E, 0x04, 0x00};
  uint8_t OutputOptions = 0x78;
  uint8_t ControllerFeatures = 0x9D;
  uint8_t ParameterFeatures = 0x2B;
  uint8_t HostFeatures = 0x37;
  int32_t OversamplingOption = 1024;
  YChoiceParameter OversamplingNormal;
  YChoiceParameter OversamplingOffline;
  YSwitchParameter HQOversampling;
  bool SmartBypass = true;
  bool RandomizerCompensation = true;
  YSwitchParameter Bypass;
  int32_t RequestedBlockSize = 1024;

 protected:
  // The product's descriptor: see multiParameterLimit_.
  void SetMultiParameterLimit(int32_t limit) { multiParameterLimit_ = limit; }
  // Whether CreateControllers makes an arpeggiator.
  void SetArpOption(bool on) { arpOption_ = on; }

 private:
  int32_t multiParameterLimit_ = kNoLimit;
  bool feedbackChannelsOffered_ = false;
  bool arpOption_ = false;
  // Reset by every set-up.
  int32_t timingCount_ = 0;
  double timingValue_ = -1.0;

 public:
  YOwnedPointerArray<YDelayBuffer> BypassDelayLines;
  YOwnedPointerArray<YDelayBuffer> DryDelayLines;
  YOwnedPointerArray<YOversamplerState> OversamplerChannels;
  bool StereoForModulators = false;
  // Controller numbers of the MIDI controller assignment slots; 135 marks an empty slot.
  static constexpr int32_t kMIDIControllerSlots = 16;
  int32_t MIDIControllerMap[kMIDIControllerSlots] = {1, 2, 11, 135, 135, 135, 135, 135,
                                                     135, 135, 135, 135, 135, 135, 135, 135};
  bool DoNotLoadFromPresets = false;

  // ---- MIDI: controllers, note controllers, the arpeggiator and the entry points ----
  // (yaudioplugin_midi.cpp)

  // A modulator as the MIDI side sees it (control/ylfo.h).
  class YLFO;

  void RegisterParameters() override;
  void RegisterControllerParameters();
  // One incoming value (0..1) on a controller whose source and channel matched.
  void ApplyMIDIController(YMIDIController& controller, double value, int32_t channel,
                           int32_t number);
  void StoreControllers(YArchive& archive);
  void TransferMIDIControllers(YArchive& archive, const YString& baseName, int32_t first);
  void TransferMIDINoteControllers(YArchive& archive, const YString& baseName, int32_t first);
  void ResetArp() override;
  // The MIDI output's offset: the start of the current sub-block.
  int32_t GetMIDIOutputOffset() const override { return subBlockOffset_; }

  void ProcessNote(YMIDINoteEvent& event) override;
  void ProcessNotePerform(YMIDINoteEvent& event, bool dispatch) override;
  void ProcessSustainPedal(int32_t offset, double time, int32_t channel, bool down,
                           double value) override;
  void ProcessAftertouch(YMIDINoteEvent& event) override;
  void ProcessPitchBend(int32_t offset, double time, int32_t channel, double value) override;
  bool ProcessMIDIController(int32_t offset, double time, int32_t channel, int8_t controller,
                             double value) override;

  YOwnedPointerArray<YMIDIController> MIDIControllers;
  YOwnedPointerArray<YMIDINoteController> NoteControllers;

 private:
  // Created by CreateControllers when SetArpOption asked for one.
  std::unique_ptr<YArp> arp_;

 public:
  // Filled by the modulators' creation, which owns the first ownedModulatorCount_ entries.
  YPointerArray<YLFO> Modulators;
  bool ControllersEnabled = false;
  bool NoteControllersEnabled = false;
  bool SingleChannel = true;

 private:
  // Before a load: every controller empty (the MIDI ones kept for a preset when asked).
  void ResetMIDIControllersForLoad(const YArchive& archive);
  void CreateMIDIControllers();
  // The MIDI and note controllers' targets by their stored names; a controller without a
  // name gets -1.
  void ResolveMIDIControllerTargets();
  // The arpeggiator's settings in the sub-item "Arp".
  void StoreArp(YArchive& archive);
  // The arpeggiator's part of a sub-block: its steps, or while the plug-in is bypassed only
  // the end of what it started.
  void ProcessArp(int32_t sampleCount);
  int32_t ownedModulatorCount_ = 0;
  std::shared_ptr<YGeneratorWorkspace> generatorWorkspace_;
  // The modulators' locks that HoldForSubBlocks took, in the order taken. Audio thread.
  static constexpr int32_t kHeldModulatorLocks = 8;
  YCriticalSection* heldModulatorLocks_[kHeldModulatorLocks] = {};
  int32_t heldModulatorLockCount_ = 0;
  // Channel of the latest note-on, -1 before the first one after a set-up.
  int32_t lastNoteOnChannel_ = -1;
  // Note-ons minus note-offs while the note controllers are on; not held at 0.
  int32_t heldNoteCount_ = 0;
  // The latest note a key-mapping note controller took.
  int8_t lastNote_ = 0;

 public:

  // ---- the block driver (yblockdriver.cpp) ----

  // Cuts a block at the processing rate into sub-blocks at queued MIDI events and schedule
  // steps, with the channel mode converted around them.
  void ProcessSubBlocks(float** inputs, float** outputs, int32_t sampleCount);
  // Around a block cut into several sub-blocks: the locks that every sub-block's modulator run
  // tries (each enabled modulator's analysis and link locks) are taken once for all of them,
  // and a host of nested modules takes its modules' locks as well (YAudioPluginModular), only
  // ever trying. The release gives back what the hold took (yaudioplugin_modulators.cpp).
  virtual void HoldForSubBlocks();
  virtual void ReleaseAfterSubBlocks();

 private:
  // A block that needs none of the driver's stages (bypass, dry copy, oversampling, channel
  // conversion, a cut, the output stage) runs straight as one sub-block; false, having done
  // nothing, when it needs one of them.
  // Inline, defined beside its one caller.
  // steady: the set-up's choices checked (SteadyChoices) leave only the block's own tests;
  // buffers: the slot's binding for the block (NoteBlockBuffers), 0 when none.
  inline bool ProcessPlainBlock(float** inputs, float** outputs, int32_t sampleCount, bool steady,
                                uint64_t buffers);
  // The bus channels past the processed ones, passed through their bypass lines.
  void PassUnprocessedChannels(float** inputs, float** outputs, int32_t sampleCount);
  // Every block that is not plain: the dry copy, oversampling, the sub-blocks and the end.
  void ProcessFullBlock(float** inputs, float** outputs, int32_t sampleCount);
  // The end of every processed block, plain or not: the output stage on the outputs, then
  // the dry lines fed or the bypass crossfade mixed from the dry inputs.
  // Inline, defined beside its two callers.
  inline void FinishBlockOutputs(float** dry, float** outputs, int32_t sampleCount, bool steady);
  // Keeps the dry delay lines current with the block's inputs while their output is unused.
  void FeedDryDelayLines(float** inputs, int32_t sampleCount);

 public:
  // The bypass crossfade of the processed output with the dry input, aligned through the
  // dry delay lines when useDryDelay is set.
  void MixBypass(float** inputs, float** outputs, int32_t sampleCount, bool useDryDelay);
  // Dispatches the queued MIDI events that are due and returns the usable sub-block length.
  int32_t DispatchDueMIDIEvents(int32_t length, bool limitByAutomation);
  // Given the output buses after the first, the count and the channels to mix; empty here.
  virtual void MixExtraOutputs(float** extraOutputs, int32_t sampleCount, int32_t channels) {
    static_cast<void>(extraOutputs);
    static_cast<void>(sampleCount);
    static_cast<void>(channels);
  }

  // ---- one sub-block and the editor side (ysubblock.cpp) ----

  // The controllers' block step, the settings update when a parameter changed, the DSP and
  // the analyzer hand-over of one sub-block. Never throws.
  void ProcessAudio(float** inputs, float** outputs, int32_t sampleCount);

 private:
  // ProcessAudio's body, defined in ysubblockrun.h: the block driver takes it in, since every
  // nested module runs it on every block and the call's frame was a third of its cost.
  inline void RunSubBlock(float** inputs, float** outputs, int32_t sampleCount);

 public:
  void ProcessAudio_Prepare(float** inputs, int32_t sampleCount);
  void ProcessAudio_Finish(int32_t sampleCount);
  void FeedAnalyzers();
  void UpdateAnalyzerDisplays();
  // The content that feedback channel index (from 0) collected since it was last taken: its
  // sample count (0 when it collected nothing or does not exist), with its channel pointers
  // and channel count. Both of the channel's counts go back to 0, so each content is taken
  // once. Audio thread; never allocates.
  int32_t TakeFeedbackChannel(int32_t index, float**& channels, int32_t& channelCount);
  // On the user-interface thread: the modulator and analyzer displays, then the pending
  // re-layout or repaint.
  void ProcessUpdate() override;
  virtual void ProcessUpdateIfEditorOpen();
  // Repaints, re-lays out, or both, an open and visible editor (through the editor hook).
  virtual void InvalidateEditor();
  virtual void RelayoutEditor();
  virtual void RefreshEditor();

 private:
  // The running modulators' block and their displays (yaudioplugin_modulators.cpp).
  virtual void ProcessModulators(float** inputs, int32_t sampleCount);
  virtual void UpdateModulatorDisplays() {}

 public:
  // A module's block (input gain, processing, output gain, dry/wet); 3 means the state
  // record is stale.
  virtual int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs,
                               int32_t sampleCount, bool ownBuffers) {
    static_cast<void>(argument);
    static_cast<void>(state);
    static_cast<void>(inputs);
    static_cast<void>(outputs);
    static_cast<void>(sampleCount);
    static_cast<void>(ownBuffers);
    return 3;
  }
  // ---- operations on a state record kept outside the plug-in ----
  // The record's size, built in memory when given; 0 for a plug-in that keeps none.
  virtual int32_t ConstructState(void* memory) {
    static_cast<void>(memory);
    return 0;
  }
  // Readies the record for an incoming note; false when the plug-in cannot take it now.
  virtual bool PrepareState(const YMIDINoteEvent& event, void* state) {
    static_cast<void>(event);
    static_cast<void>(state);
    return true;
  }
  virtual void FirstStateHook(int64_t value, void* state) {
    static_cast<void>(value);
    static_cast<void>(state);
  }
  virtual void SecondStateHook(int64_t value, void* state) {
    static_cast<void>(value);
    static_cast<void>(state);
  }
  virtual void ThirdStateHook(int64_t value, void* state) {
    static_cast<void>(value);
    static_cast<void>(state);
  }
  virtual void FourthStateHook(int64_t value, void* state) {
    static_cast<void>(value);
    static_cast<void>(state);
  }
  // The state operation a modular host hands on to its modules; empty everywhere.
  virtual void PassStateArgument(void* argument) { static_cast<void>(argument); }
  // Runs a module's ProcessBlock under the module's locks; a module that is being set up
  // outputs silence for the block instead of making the caller wait.
  int32_t ProcessModuleBlock(YAudioPlugin* target, void* argument, void* state, float** inputs,
                             float** outputs, int32_t sampleCount, bool countDataUse);
  bool HasVisibleEditor() const { return HasEditor() && IsEditorVisible(); }

  // Editor refresh requests from the audio side: what ProcessUpdate does next on the
  // user-interface thread.
  static constexpr uint8_t kRepaintEditor = 1 << 0;
  static constexpr uint8_t kRelayoutEditor = 1 << 1;
  void RequestEditorRefresh(uint8_t what) { editorRefresh_.fetch_or(what); }

 private:
  std::atomic<uint8_t> editorRefresh_{0};

 public:
  // The analyzers and tuners of the editor's description; not owned.
  YAnalyzerSet* Analyzers = nullptr;

 private:
  // Blocks of this plug-in that a modular host runs with countDataUse.
  std::atomic<int32_t> dataUseCount_{0};
  // The stored bypass state and the crossfade's progress since it changed (1 = complete).
  bool bypassState_ = false;
  float bypassRamp_ = 1.0f;
  // Samples of the current host block already processed.
  int32_t subBlockOffset_ = 0;

 public:
  int32_t SubBlockOffset() const { return subBlockOffset_; }

  // ---- channel modes and surround channel selection (ychannelmodes.cpp) ----

  // min(ProcessChannelCount, ModeChannelCount): the channels the DSP and the module
  // operations walk.
  int32_t GetInternalChannelCount() const;
  // Given the block's arrays before the channel-mode conversion; empty here.
  virtual void PrepareBlock(float** inputs, float** outputs, int32_t n) {
    static_cast<void>(inputs);
    static_cast<void>(outputs);
    static_cast<void>(n);
  }
  // The channel the mode left unprocessed, after it was written; empty here.
  virtual void ProcessBypassed(float* output, int32_t n, int32_t channel) {
    static_cast<void>(output);
    static_cast<void>(n);
    static_cast<void>(channel);
  }
  void StoreSurroundSettings(YSurroundSettings& surround, YArchive& archive);
  static void StoreChannelVolumes(YArchive& archive, YArray<double, 8>& values,
                                  const YString& prefix, int32_t first, double defaultValue);

  YSurroundSettings SurroundSettings;
  int32_t EnabledChannelCount = 0;
  int32_t EffectiveChannelMode = 0;
  int32_t ModeChannelCount = 2;
  // Own-latency lines of the channels the mode leaves unprocessed; sized by the set-up.
  YOwnedPointerArray<YDelayBuffer> UnprocessedDelayLines;

 private:
  // The set-up's channel step: EffectiveChannelMode, ProcessChannelCount, ModeChannelCount
  // and the enabled surround channels from ChannelMode; BusChannelCount is held at
  // MaxChannelCount.
  void ResolveChannelMode();
  // Before the processing of a block: PrepareBlock, then the mode's conversion into the
  // block's own pointer arrays (the driver's arrays stay as they are).
  void ConvertChannelModeInput(YChannelModeBlock& block, float** inputs, float** outputs,
                               int32_t n);
  // After the processing: the dry, silenced or decoded channels and the surround volumes.
  void ConvertChannelModeOutput(YChannelModeBlock& block, int32_t n);
  // Whether ConvertChannelModeInput leaves the block's arrays and samples as they are.
  bool ChannelModeKeepsBlock() const;

 public:

  // ---- buffer, meter and ramp helpers of the modules (ybufferhelpers.cpp) ----

  void SetMeterValueDecaying(YValueParameterOf<YDoubleValue>& meter, double x, int32_t n);
  void SetMeterValueFalling(YValueParameterOf<YDoubleValue>& meter, double x, int32_t n);
  void SetReductionMeterValue(YValueParameterOf<YDoubleValue>& meter, double x, int32_t n);

 private:
  // meterDecay_ to the power n, kept for the last n (the audio thread's meters only).
  double MeterDecayOver(int32_t n);
  int32_t meterDecayLength_ = -1;
  double meterDecayBase_ = 0;
  double meterDecayPower_ = 1;

 public:
  void CopyChannelsIfDistinct(float** source, float** destination, int32_t n);
  void ClearChannels(float** channels, int32_t n);
  void ApplyGainRamp(YFormattedParameter& gain, float** channels, int32_t n, double scale);
  void ApplyGainRampTo(YFormattedParameter& gain, float** source, float** destination,
                       int32_t n, double scale, bool add);
  void ApplyGainRampToBuffer(YFormattedParameter& gain, const float* source,
                             float* destination, int32_t n, double scale, bool add);
  template <class V>
  void ApplyGainPanRamp(YFormattedParameter& gain, YValueParameterOf<V>& pan, float** source,
                        float** destination, int32_t n, double scale, double panOffset,
                        bool add);
  // ApplyGainPanRamp without add, except that a block whose gain is at unity and steady and
  // whose pan is centred and steady, which would only copy source to destination, copies
  // nothing and returns true: the caller forms its next step from the source instead, or
  // makes the copy (CopyChannelsIfDistinct) before anything reads the destination.
  template <class V>
  bool ApplyGainPanRampUnlessCopy(YFormattedParameter& gain, YValueParameterOf<V>& pan, float** source,
                                  float** destination, int32_t n, double scale, double panOffset);
  // ApplyGainRamp(gain, channels, n, scale) on channels that are still to receive their copy
  // of source (see ApplyGainPanRampUnlessCopy): at unity and steady the copy stays pending
  // (true); any other gain makes the copy and applies itself (false).
  bool ApplyGainRampToPendingCopy(YFormattedParameter& gain, float** source, float** channels, int32_t n,
                                  double scale);
  template <class V>
  void ApplyPanRamp(YValueParameterOf<V>& pan, const float* sourceLeft,
                    const float* sourceRight, float* destinationLeft, float* destinationRight,
                    int32_t n, bool add);
  template <class V, class L>
  void ApplyPanLawRamp(YValueParameterOf<V>& pan, YValueParameterOf<L>& level,
                       const float* sourceLeft, const float* sourceRight,
                       float* destinationLeft, float* destinationRight, int32_t n, bool add);
  template <class V>
  void MixDryWetRamp(YValueParameterOf<V>& mix, float** dry, float** wet, int32_t n,
                     bool equalPower);
  template <class V>
  void ApplyStereoRamp(YValueParameterOf<V>& width, float** channels, int32_t n,
                       bool compensate);

  // ---- output stage and module mix operations (youtputstage.cpp) ----

  // The ceiling, or -1 for none.
  virtual double GetOutputCeiling() {
    return (RuntimeFlags & kClipAtCeiling) != 0 ? OutputCeiling : -1.0;
  }

  void ApplyOutputGainAndMix(YParameter* gain, void* context, float** in, float** out,
                             int32_t n, float factor, int32_t channelCount);
  void ApplyVolume(YParameter* volumeParameter, void* context, float** in, float** out, int32_t n,
                   bool add);
  void MixDryWetStereo(YParameter* volumeParameter, YParameter* pan, void* context, float** in,
                       float** out, int32_t n, bool add);
  void ApplyPanorama(YParameter* pan, YParameter* level, void* context, float** in,
                     float** out, int32_t n, bool add);
  void ApplyStereoWidth(YParameter* width, void* context, float** channels, int32_t n);
  void MixDryWet(YParameter* mix, void* context, float** dry, float** wet, int32_t n,
                 bool equalPower);

  struct YLimiterChannel {
    double envelope = 0;
    double gain = 0;
  };
  // The gain compensation, made by the first set-up with AGC on (off the audio thread) and
  // kept from then on; null before. Few instances ever turn AGC on, and each of the
  // modules' plug-in objects held one.
  std::unique_ptr<YGainMatcher> OutputStage;
  bool AGC = false;
  bool AGCOn = false;
  bool Limiter = false;
  bool LimiterOn = false;
  bool AuditionDifference = false;

 private:
  // The block driver's calls around the processing of a host block.
  void ProcessOutputStageInput(float** inputs, int32_t n);
  void ApplyOutputCeiling(float** outputs, int32_t n);
  void ProcessOutputStageOutput(float** outputs, int32_t n);
  // dryInputs: the inputs as the sub-block stage received them.
  void ApplyAuditionDifference(float** dryInputs, float** outputs, int32_t n);
  // The set-up's limiter step: LimiterOn from Limiter, the release factor and one zeroed
  // channel state per processed channel. Allocates.
  void SetupLimiter();
  double limiterRelease_ = std::exp(-100.0 / 44100.0);

 public:
  YArray<YLimiterChannel, 2, YArrayHeap::kAligned32> LimiterChannels;
  // Own-latency lines of the audition difference's dry signal; sized by the set-up.
  YOwnedPointerArray<YDelayBuffer> AuditionDelayLines;

  // ---- what the chain classes build on (yaudioplugin_chain.cpp) ----

  // All five name texts take name, the secondary name secondName.
  void SetNames(const YString& newName, const YString& newSecondName);
  virtual YString GetEmptyText() { return YString(); }
  virtual YString GetCategoryText() { return nameTexts[4]; }
  // Appends the plug-in and the modules it holds.
  virtual void CollectPlugins(YArray<YAudioPlugin*>& list) { list.Add(this); }
  // Whether a controller drives the parameter: a link of a multiparameter, a modulator, the
  // lock, or the target row of a MIDI or note controller (yaudioplugin_registration.cpp).
  virtual bool IsParameterModulated(YParameter* parameter);
  // Samples the plug-in keeps processing after its silence countdown before it may sleep.
  virtual int32_t GetSleepDelay() { return 0; }
  // After a whole load: the table rebuilt with the replacements logged, the log kept.
  virtual void OnLoadComplete() { ReportParameterReplacements(false); }
  // Rebuilds the table under the root's three locks with host automation muted; with show the
  // log of replaced names is shown and emptied. The result is the root's automation-suppression
  // count afterwards (yaudioplugin_registration.cpp).
  int32_t ReportParameterReplacements(bool show);
  static int32_t ReportParameterReplacements(YAudioPlugin* plugin, bool show) {
    return plugin != nullptr ? plugin->ReportParameterReplacements(show) : 0;
  }
  // A module's per-sample gain factors or detector signal, reported to its host.
  virtual void ReportGainReduction(YAudioPlugin* source, float** channels, int32_t n,
                                   int32_t channelCount);
  virtual void ReportDetectorLevel(YAudioPlugin* source, float** channels, int32_t n,
                                   int32_t channelCount);
  // UpdateParameters once when a parameter changed since the last call; a chain also
  // refreshes its modulators' activity for sampleCount samples and updates its modules.
  virtual void UpdateIfParametersChanged(int32_t sampleCount = 0);
  // The child's rows under prefix in this table, hidden with hide (yaudioplugin_registration.cpp).
  void AddChildParameters(YAudioPlugin* child, const YString& prefix, bool hide);
  // Fires the latency-changed event now, so that the core re-checks the latency at the next
  // block. An event handler: modules connect their own events to it.
  void FireLatencyChanged(YEventArgs* args);

  // Rows of a modular host's processor grid.
  int32_t RowCount = 1;
  // The module's position in its host's chain, renumbered by every set-up of the host.
  int32_t ModuleIndex() const { return moduleIndex_; }
  void SetModuleIndex(int32_t index) { moduleIndex_ = index; }
  // The band of a multiband parent this module runs in (-1 for its master module), and the
  // bands it serves as bits.
  int32_t BandIndex() const { return bandIndex_; }
  void SetBandIndex(int32_t band) { bandIndex_ = band; }
  void SetBandMask(uint32_t bands) { bandMask_ = bands; }
  // The module reports a gain-reduction signal or a detector signal to its host.
  bool ReportsGainReduction() const { return reportsGainReduction_; }
  bool ReportsDetectorLevel() const { return reportsDetectorLevel_; }

 private:
  bool reportsGainReduction_ = false;
  bool reportsDetectorLevel_ = false;
  int32_t moduleIndex_ = 0;
  int32_t bandIndex_ = 0;
  uint32_t bandMask_ = 0xFFFFFFFFu;

 public:
  // The module's synchronize-phase group; -1 for none.
  int32_t SynchronizePhaseIndex = -1;

  // ---- registration, host visibility, the replacement log and the parameter menu ----
  // (yaudioplugin_registration.cpp; the log, which shows over the editor, and the menu reach
  // the GUI through the editor hook: plugin/yeditorhook.cpp, gui/plugineditor/)

  // Bypass and oversampling, the modulators' parameters (all hidden from hosts), then the
  // multiparameters' and the MIDI controllers'.
  void RegisterBuiltInParameters();
  // The plug-in's own parameters and parameter sets, without the multiparameters, which
  // register with the built-in parameters.
  void RegisterOwnParameters();
  // With HostFeatures bit 3 the host sees exactly the multiparameters.
  void ApplyHostVisibility() override;
  // Appends text (when given) to the log; shows the log over an open, visible editor when
  // asked and allowed; empties it either way.
  void LogParameterReplacement(bool show, const YString* text = nullptr);
  void ParameterChanged(int32_t index, double value) override;
  void FireParameterChanged(int32_t index, double value) override;
  bool ShowParameterMenu(int32_t index, void* senderControl) override;
  void BuildParameterMenuItems(int32_t index, YArray<YMenuEntry>& items);
  void ExecuteParameterMenuCommand(int32_t index, int32_t command);
  static constexpr int32_t kMenuDefaultValue = 1;
  static constexpr int32_t kMenuHelp = 4;

  // A kept table's build in place of the registration: the tables of the children that the
  // registration would build (none in the base), each through BuildChildTable.
  virtual void BuildKeptChildTables() {}
  // Whether AddChildParameters takes a child's rows (and builds its table first).
  bool BuildsChildTables() const { return (FeatureBytes[1] & kChildParametersInTable) != 0; }
  // Whether the child's table was built now.
  bool BuildChildTable(YAudioPlugin* child);
  bool MayKeepParameterTable() const;
  // The render scratch the shape generators of the whole instance share: the root's, made at
  // the first call (off the audio thread).
  const std::shared_ptr<YGeneratorWorkspace>& GetGeneratorWorkspace();

 private:
  // The tag sets that help texts are written with, put before every text the help shows.
  static YString GetHelpPrelude();
  // The modulators' share of the controller operations (yaudioplugin_modulators.cpp).
  virtual void RegisterModulatorParameters();
  virtual bool ModulatorsDriveParameter(const YParameter* parameter);
  virtual void ResolveModulatorTargets();
  // The modulators' link refresh after the table was cleared; true when one changed its
  // parameter set.
  virtual bool RefreshModulatorLinks();
  // Whether RefreshModulatorLinks would change a parameter set now.
  bool ModulatorLinksOutdated();
  // ModulatorCount modulators, attached and bound; their set-up; their "LFOs" element (the
  // settings pass before the table is rebuilt, the link pass after it); their end.
  void CreateModulators();
  void SetupModulators();
  void StoreModulators(YArchive& archive, bool links);
  void DestroyModulators();

 public:

  YEvent<YParameterChangedArgs> ParameterChangedEvent;

  // ---- the editor (gui/plugineditor/yaudioplugin_editor.cpp; the virtual operations, the
  // analyzers' set-up and the destruction in plugin/yeditorhook.cpp, which reach the GUI
  // through the editor hook) ----
  // The toolkit's editor hook does the GUI work of the operations below.
  friend class YGuiEditorHook;

  // Creates the root control once; false when the plug-in has no editor.
  bool CreateEditor();
  void FinishEditorSetup();
  // Opens the root's native window; the result is the window system's, -1 without a root.
  int32_t ShowEditor(int32_t mode);
  void SetEditorVisible(bool visible);
  void RestoreEditorSize(bool notSmaller);
  virtual void CheckEditorResize();
  void SetupGUI() override;
  virtual void DestroyEditorContents();
  // Subclasses that have an editor load their description here.
  virtual bool CanCreateEditor() { return false; }
  // Whether the plug-in has an editor to offer a host at all (the VST2 editor flag, a VST3
  // view); false here, so a host shows its own parameter editor for a plug-in without one.
  virtual bool OffersEditor() const { return false; }
  virtual YAudioPluginEditor* CreateEditorWindow(YWindowControl* parent, const YString& editorName);
  // Called while the editor closes; empty here.
  virtual void OnEditorClosing() {}
  // The analyzers and tuners of the description for the processing rate.
  void SetupAnalyzers(bool force);
  bool HasEditor() const { return EditorRoot != nullptr || EditorControl != nullptr; }
  bool IsEditorVisible() const {
    return guiStateSettings_ != nullptr && guiStateSettings_->editorVisible;
  }

 private:
  // The root, or the subclass's control when there is none.
  YWindowControl* GetEditorOwner() const;

 public:

  std::unique_ptr<YAudioPluginEditor, YAudioPluginEditorDelete> EditorRoot;
  // Width and height to restore, written by the product's settings.
  int32_t StoredEditorSize[2] = {0, 0};
  // The product's descriptor sets these: the editor may be resized (and its size is stored),
  // and loading a preset resets the processing.
  bool ResizableEditor = true;
  bool ResetOnPreset = false;
  bool EditorResizePending = false;
  // A second editor control of subclasses; not owned.
  YWindowControl* EditorControl = nullptr;
  uint8_t ProcessFlags = 0;

  // ---- what host adapters ask of every plug-in class ----

  // MIDIFlags and GetMidiNoteName are the base's (yaudiopluginbase.h).
  // The host's track name or colour changed; nothing in this system reacts.
  virtual void TrackInfoChanged() {}

 private:
  void ConstructBuiltIns();
  void OnOversamplingChanged(YEventArgs* args);
  void OnOfflineOversamplingChanged(YEventArgs* args);
  void OnLatencyChanged(YPluginEventArgs* args);
  void OnBlockSizeEvent(YPluginEventArgs* args);
  // Sets the number of lines and every line's delay.
  static void ResizeLines(YOwnedPointerArray<YDelayBuffer>& lines, int32_t count, int32_t length);
  void PackEnabledChannels(YChannelModeBlock& block, int32_t n);
  void PassSecondChannel(YChannelModeBlock& block, int32_t bus, int32_t n);
};

// The process-wide permission to sleep on silence (the "PluginSleepOnSilence" setting).
bool IsPluginSleepEnabled();
void SetPluginSleepEnabled(bool enabled);

// Marks a host's state load (a chunk or stream set by the host) for its length, from the
// adapter's entry on, so that a host change made meanwhile on another thread is applied after
// the loaded values instead of before them. Its end applies what was kept when the locks are
// free; otherwise the next block does.
class YStateLoadScope {
 public:
  explicit YStateLoadScope(YAudioPlugin* loaded);
  ~YStateLoadScope();
  YStateLoadScope(const YStateLoadScope&) = delete;
  YStateLoadScope& operator=(const YStateLoadScope&) = delete;

 private:
  YAudioPlugin* plugin;
};
