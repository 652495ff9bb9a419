#pragma once
// The chain base of the modular host: a plug-in that owns an ordered list of effects, each
// wrapping one nested module with its names, an on/off switch and six meters. The host
// keeps its modules in step with itself (set-up, reset, load, editor updates), registers
// their parameters under each effect's unique id and shows what they report on the meters.
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ystring.h"
#include "modular/ymodulecatalog.h"
#include "modular/ylevelsharesmemo.h"
#include "plugin/yaudioplugin.h"
#include "plugin/ymeterparameter.h"

class YAudioPluginWithFX : public YAudioPlugin {
 public:
  // EffectOptions bits.
  static constexpr uint8_t HideChildParameters = 1 << 0;
  static constexpr uint8_t LinkChildLatency = 1 << 1;
  static constexpr uint8_t MetersEnabled = 1 << 2;

  class Effect : public YEventReceiver {
   public:
    // Builds the members and attaches a module made by factory (see Attach).
    Effect(YAudioPluginWithFX* host, const YString& typeName, const YString& fullName,
           const YString& name, YModuleFactory factory, bool addToList);
    // Deinitializes and deletes the module after the parameters and texts.
    ~Effect() override;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // The host's channels, rate and offline state into the module, then its Setup (left for
    // later while the effect is not active).
    virtual void SetupModule();
    // The meters in the host's table under prefix, when the host's meters are enabled.
    virtual void RegisterMeters(YAudioPluginWithFX* target, const YString& prefix);
    virtual bool IsActive() { return true; }

    // A module made from the host's creation context becomes the host's nested child (one
    // held before is deleted first).
    void Attach(YAudioPluginWithFX* host, const YString& typeName, const YString& fullName,
                const YString& name, YModuleFactory factory, bool addToList);
    // "Renamed" and the module's settings in the child "PluginSettings" (left out when
    // empty).
    void Store(YArchive& archive);
    // The block's peak on the linear meter (its square root, decaying) and the dB meter
    // (falling 40 dB per second), for the meters that something reads (YMeterParameter): every
    // slot asks on every block, and nearly every slot's meters rest.
    void UpdateInputMeters(float** channels, int32_t n, int32_t channelCount) {
      if (!MetersIn.IsResting() || !MetersInDb.IsResting()) UpdateMeters(channels, n, channelCount, kUnmeasured, MetersIn, MetersInDb);
    }
    void UpdateOutputMeters(float** channels, int32_t n, int32_t channelCount) {
      if (!MetersOut.IsResting() || !MetersOutDb.IsResting()) UpdateMeters(channels, n, channelCount, kUnmeasured, MetersOut, MetersOutDb);
    }
    // The same for meters that the host found may be read (MayBeRead) just before this block,
    // without asking again: the modular host asks for every slot on every block, and the
    // measurement's own start leaves a meter that has gone to rest since as it is. peak: the
    // one the module's clip measured over those channels (for the inputs, the clip of the
    // module that wrote them); NaN, not measured (nothing was to read it then): the channels are.
    void UpdateReadInputMeters(float** channels, int32_t n, int32_t channelCount, double peak = kUnmeasured) {
      UpdateMeters(channels, n, channelCount, peak, MetersIn, MetersInDb);
    }
    void UpdateReadOutputMeters(float** channels, int32_t n, int32_t channelCount, double peak = kUnmeasured) {
      UpdateMeters(channels, n, channelCount, peak, MetersOut, MetersOutDb);
    }
    // Whether the coming block measures the input or the output meters (see YMeterParameter).
    // Inline: the host asks for every slot on every block.
    bool InputMetersMayBeRead() const {
      return (Host->EffectOptions & MetersEnabled) != 0 && (MetersIn.MayBeRead() || MetersInDb.MayBeRead());
    }
    bool OutputMetersMayBeRead() const {
      return (Host->EffectOptions & MetersEnabled) != 0 && (MetersOut.MayBeRead() || MetersOutDb.MayBeRead());
    }

    YAudioPluginWithFX* Host = nullptr;
    YAudioPlugin* Module = nullptr;
    YString TypeName;
    YString FullName;
    YString Name;
    bool Renamed = false;
    // Set while the module plays out a crossfade of its host's routing: the set-up that the
    // switch runs leaves it as it is, so that it does not fall silent in the middle of its fade.
    // Atomic: a switch on the audio thread marks the outgoing processor.
    std::atomic<bool> KeepModuleState{false};
    // The last set-up passed the module by while it was switched off: it must be set up
    // before it runs.
    bool ModuleSetupPending = false;
    bool ModuleSetUpOnce = false;
    // After a set-up of the module: what it was set up with. A set-up of the host that finds
    // it switched off, not run since and given the same (a VST3 activation after the host's
    // set-up, a VST2 resume after the rate, a repeated set-up) leaves it ready as it is.
    void NoteModuleSetUp();
    bool IsModuleStillReady() const;
    uint8_t enabledState = 1;
    YSwitchParameter Enabled;
    YMeterParameter MetersIn;
    YMeterParameter MetersOut;
    YMeterParameter MetersLevelDetector;
    YMeterParameter MetersInDb;
    YMeterParameter MetersOutDb;
    YMeterParameter MetersGainReduction;

   private:
    static constexpr double kUnmeasured = std::numeric_limits<double>::quiet_NaN();

    // What a set-up of the module reads from its host and from its own settings.
    struct SetUpWith {
      int32_t maxChannels = -1;
      int32_t stride = -1;
      int32_t channels = -1;
      double rate = -1.0;
      bool offline = false;
      // What its routing gives it.
      int32_t inputBuses = -1;
      int32_t outputBuses = -1;
      uint64_t values = 0;
      bool operator==(const SetUpWith&) const = default;
    };
    SetUpWith ReadSetUpWith() const;
    SetUpWith setUpWith;
    bool setUpWithKnown = false;

    void UpdateMeters(float** channels, int32_t n, int32_t channelCount, double peak,
                      YMeterParameter& linear, YMeterParameter& decibels);
    void DestroyModule();
  };

  explicit YAudioPluginWithFX(const YPluginCreationContext& context);
  ~YAudioPluginWithFX() override;

  // The first "base n" (n = 1, 2, ...) that no effect's FullName equals, case and accents
  // folded. The number is appended also when base itself is free.
  YString MakeUniqueEffectId(const YString& base) const;
  // Empties the tables of this host and of every plug-in above it: their rows point at the
  // parameters of the modules below, which are about to go.
  void ClearTablesUpward();

 private:
  const YPluginCreationContext& GetCreationContext() const { return creationContext; }
  // The effect at the module's index field, or null.
  Effect* EffectOfModule(YAudioPlugin* target) const;

 public:

  // ---- overrides ----

  void Deinitialize() override;
  void AfterLoad() override;
  void CheckEditorResize() override;
  void Setup_Locked() override;
  void ProcessUpdate() override;
  void ResetArp() override;
  // Its own last render and every module's.
  void ForgetLastRender() override;
  void RegisterParameters() override;
  bool ClearParametersAndReport() override;
  bool ParameterObjectsOutdated() override;
  void KeepParameterTable() override;
  bool IsParameterModulated(YParameter* parameter) override;
  void CollectPlugins(YArray<YAudioPlugin*>& list) override;
  void CancelChannelCheck() override;
  void ResetSilenceDetection() override;
  void UpdateMaxBlockSize() override;
  int32_t GetSleepDelay() override;
  bool IsReady() override;
  void OnLoadComplete() override;
  void ReportGainReduction(YAudioPlugin* source, float** channels, int32_t n,
                           int32_t channelCount) override;
  void ReportDetectorLevel(YAudioPlugin* source, float** channels, int32_t n,
                           int32_t channelCount) override;

 private:
  // Runs last in Setup_Locked; nothing here.
  virtual void AfterModulesSetup() {}

 public:

  YOwnedPointerArray<Effect> Effects;
  uint8_t EffectOptions = HideChildParameters | LinkChildLatency;
  // The meters' clock: every sample of the host's blocks so far, which the modular host counts
  // (see YMeterParameter). Audio thread.
  int64_t meterClock = 0;

  YLevelSharesMemo* GetLevelSharesMemo() override { return &levelSharesMemo; }
  YFollowPairMemo* GetFollowPairMemo() override {
    return followPairMemo.load(std::memory_order_acquire);
  }
  void MakeFollowPairMemo() override;

 protected:
  // Sets up every module in order after renumbering it; the set-up's middle steps.
  void SetupModules();
  void DeleteEffects();
  void BuildKeptChildTables() override;

 private:
  // A module's share of ClearParametersAndReport: its table is kept when the build of this
  // host's table builds it again (the registration's child rows) and none of its parameter
  // objects is about to change, else cleared with its report.
  bool ClearModuleTable(YAudioPlugin* child);

  YPluginCreationContext creationContext;
  // The dB meters' last logarithm and its argument. A module at rest gives out the peak its
  // inputs came in with, and the next slot reads what the one before it gave out, so the same
  // peak comes to the meters several times in a row. Audio thread only; -1 is no argument
  // (every argument is at least 1e-10).
  double meterLogArgument = -1.0;
  double meterLogDecibels = 0.0;
  YLevelSharesMemo levelSharesMemo;
  // Some 16 KB, made only for a host whose modules pair their followers; never replaced
  // while the host lives, so the audio thread may hold it through a block.
  std::unique_ptr<YFollowPairMemo> followPairMemoStorage;
  std::atomic<YFollowPairMemo*> followPairMemo{nullptr};
};
