#pragma once
// The class of the product's plug-in and of every processing module. This holds the channel,
// latency and sleep state that the host road works on and the operations of that road:
// the transport copy, silence detection and the deferred latency re-check.
#include <cstdint>
#include <memory>

#include "control/ymultiparameter.h"
#include "core/yarray.h"
#include "dsp/ydelaybuffer.h"
#include "dsp/yoversampler.h"
#include "plugin/yparameterclasses.h"
#include "plugin/yaudiopluginbase.h"

class YAudioPlugin : public YAudioPluginBase {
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

  // Own latency (oversampled samples) over the oversampling factor, plus the oversampler's.
  int32_t GetTotalLatency();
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
  // The top of the nesting chain.
  YAudioPlugin* GetRoot();
  // Registers and numbers the parameter table once, host-visible rows first.
  void BuildParameterTable(bool resolveReferences);
  void RebuildParameterTable() override { BuildParameterTable(true); }
  // The own parameters, then every multiparameter's; and the controllers' targets by name.
  void RegisterParameters() override;
  void ResolveParameterReferences() override;
  // A host's normalized value for a row (times as SetParameterEdited's). Never waits: a
  // change that finds the locks busy is kept and applied, in order, once they are free.
  void SetParameterFromHost(int32_t time, int32_t index, double value);
  // A MIDI controller's value: ramped in over 20 ms while audio runs, else set at once.
  void SetParameterFromController(int32_t index, double value);
  // Applies the kept host changes when the locks can be had without waiting.
  void ApplyPendingHostChanges();

  // ---- virtual operations ----

  virtual void CancelChannelCheck() { ChannelCheckCountdown = -1; }
  // Raises a requested channel count to MinChannelCount.
  virtual int32_t AdjustChannelCount(int32_t count) {
    return count < MinChannelCount ? MinChannelCount : count;
  }
  // Takes the processing lock and then the data lock and sets up.
  virtual void Setup();
  virtual bool CanRecheckLatency() { return true; }
  // Extra samples of silence to wait before sleeping.
  virtual int32_t GetSilenceTail() { return 0; }
  // False while a module still loads a resource.
  virtual bool IsReady() { return true; }
  // Refreshes the controller activity flags for a block of sampleCount processing samples.
  virtual void CheckModulatorsActive(int32_t sampleCount);
  // The block driver, under the processing and data locks.
  virtual void ProcessAudio_Locked(float** inputs, float** outputs, int32_t sampleCount,
                                   const YTransportInfo& transport);

  // ---- lifecycle ----

  // Parameters and controllers, the table, the block size; undo for a top-level plug-in.
  void Initialize() override;
  void Deinitialize() override;
  virtual void CreateParameters();
  virtual void CreateControllers();
  // The hook Initialize and AttachChild run after the parameter set-up; nothing here.
  virtual void AfterCreate() {}
  // Nests a child: shared settings, feature bits, initialization, event relays.
  void AttachChild(YAudioPlugin* child, bool relayLatency);
  // Destroys the editor's contents and root under the editor lock.
  void DestroyPluginWindow();
  virtual void DestroyEditorContents() {}
  // Clears the processing state (not the MIDI counters, which are the MIDI part's Reset).
  virtual void ResetProcessing() { ResetArp(); }
  virtual void SetBypass(bool bypassed) { Bypass.SetNormalized(bypassed ? 1 : 0); }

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
  virtual double GetOutputCeiling() { return (RuntimeFlags & kClipAtCeiling) != 0 ? OutputCeiling : -1; }

  // ---- settings tree and state ----

  // The whole two-way transfer of the plug-in's settings (the state chunk, presets, undo,
  // nested modules).
  virtual void Store(YArchive& archive);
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
  // The locked transfer: locks for a load, one deferred table rebuild, echo suppression, the
  // after-load work once at the end of the outermost load. False when the transfer failed
  // (a load may then be partly applied).
  static bool StoreLock(YAudioPlugin* plugin, YArchive& archive);
  // StoreLock of a plug-in nested in a preset or undo tree, which transfers its full
  // settings all the same (except inside a randomizer mix).
  static bool StoreNested(YAudioPlugin* plugin, YArchive& archive);
  virtual void AfterLoad();
  virtual void CheckEditorResize() {}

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
  uint8_t ModeFlags = 0;
  double OutputCeiling = -1.0;
  int32_t OwnLatency = 0;
  int32_t MaxSubBlockSize = 1024;
  int32_t SubBlockSize = 1024;
  int32_t ModulationSubBlockSize = 256;
  std::unique_ptr<YOversampler> Oversampler;
  int32_t TotalLatency = 0;
  // The transport of the block before, for a host that leaves values out.
  double previousPosition = -1;
  int32_t previousBlockLength = 0;
  int32_t ChannelCheckCountdown = -1;
  int32_t SilenceCountdown = kAsleepCountdown;
  uint8_t SilenceFlags = kTailWaitBegun;
  YOwnedPointerArray<YMultiParameter> MultiParameters;
  YMultiParameterOptions MultiParameterOptions;
  // Keeps the parameters it names across state and preset loads.
  std::unique_ptr<YParamLock> ParamLock;
  // Whether any multiparameter is active, whether their block updates run, whether their
  // meters update.
  bool multiParametersActivity = false;
  bool multiParametersActive = false;
  bool meterMultiParameters = false;
  bool ModulatorsCreated = false;
  bool modulatorActivity = false;
  bool modulationRunning = false;

  // ---- the lifecycle's and set-up's members ----

  static constexpr int32_t kOversamplingItems = 15;
  // "1x" to "8x", then "16x" to "1024x".
  static const char* const kOversamplingTexts[kOversamplingItems];
  static const int32_t kOversamplingFactors[kOversamplingItems];

  uint8_t ControllerLimits = 0x30;
  uint8_t ControllerOptions = 0x05;
  int32_t MultiParameterCount = 4;
  int32_t ForcedMultiParameterCount = 0;
  int32_t ModulatorCount = 0;
  int32_t FirstLateModulator = 2147483647;
  int32_t MIDIControllerCount = 32;
  uint8_t FeatureBytes[7] = {0x14, 0x1E, 0x28, 0x15, 0x1E, 0x04, 0x00};
  uint8_t OutputOptions = 0x78;
  uint8_t ControllerFeatures = 0x9D;
  uint8_t ParameterFeatures = 0x2B;
  uint8_t HostFeatures = 0x37;
  int32_t OversamplingOption = 1024;
  YChoiceParameter OversamplingNormal;
  YChoiceParameter OversamplingOffline;
  YSwitchParameter HQOversampling;
  bool AGC = false;
  bool Limiter = false;
  bool AuditionDifference = false;
  bool SmartBypass = true;
  bool RandomizerCompensation = true;
  YSwitchParameter Bypass;
  int32_t EnabledChannelCount = 0;
  int32_t RequestedBlockSize = 1024;
  int32_t EffectiveChannelMode = 0;
  int32_t ModeChannelCount = 2;
  // Reset by every set-up.
  int32_t timingCount = 0;
  double timingValue = -1.0;
  YOwnedPointerArray<YDelayBuffer> BypassDelayLines;
  YOwnedPointerArray<YDelayBuffer> DryDelayLines;
  YOwnedPointerArray<YDelayBuffer> UnprocessedDelayLines;
  YOwnedPointerArray<YDelayBuffer> AuditionDelayLines;
  YOwnedPointerArray<YOversamplerState> OversamplerChannels;
  bool AGCOn = false;
  bool StereoForModulators = false;
  // The surround enable flags; one entry per channel up to MaxChannelCount.
  YArray<uint8_t> surroundEnabled;
  // The ambisonics order index (0..7) and the custom channel count of index 7.
  int32_t ambisonicsOrder = 0;
  int32_t ambisonicsCustomChannels = 10;
  // Controller numbers of the MIDI controller assignment slots; 135 marks an empty slot.
  static constexpr int32_t kMIDIControllerSlots = 16;
  int32_t MIDIControllerMap[kMIDIControllerSlots] = {1, 2, 11, 135, 135, 135, 135, 135,
                                                     135, 135, 135, 135, 135, 135, 135, 135};
  bool DoNotLoadFromPresets = false;

 private:
  void ConstructBuiltIns();
  void OnOversamplingChanged(YEventArgs* args);
  void OnOfflineOversamplingChanged(YEventArgs* args);
  void OnLatencyChanged(YPluginEventArgs* args);
  void OnBlockSizeEvent(YPluginEventArgs* args);
  // Sets the number of lines and every line's delay.
  static void ResizeLines(YOwnedPointerArray<YDelayBuffer>& lines, int32_t count, int32_t length);
};

// The process-wide permission to sleep on silence (the "PluginSleepOnSilence" setting).
bool IsPluginSleepEnabled();
void SetPluginSleepEnabled(bool enabled);
