#pragma once
// A multiparameter is a macro control of the plug-in: one value from 0 to 1 that hosts see
// and automate, driving a list of parameter links. It propagates every change at once, glides
// and ramps once per block on the audio thread, keeps per-bank target values, shows and
// parses its value in ten display modes, and is stored with the plug-in's state and presets.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/yrealtime.h"
#include "control/ymultiparametervalue.h"
#include "control/yparametercontroller.h"
#include "core/yarray.h"
#include "core/ystring.h"
#include "io/yarchive.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"
#include "plugin/yparametertable.h"

class YAudioPlugin;
class YControl;
class YEditDialogWindow;
class YItemListValue;
class YOrderControl;
class YMultiParameter;
class YValueModeExpression;
class YXmlItem;

// x on n positions: k / (n - 1) with k the integer nearest to x (n - 1), halves to even.
double StepQuantize(double x, int32_t n);

// The plug-in's settings that decide how its multiparameters register and load.
struct YMultiParameterOptions {
  int32_t PublishedMultiParameterCount = 0;
  int32_t MultiParameterOrderBase = 0;
  int32_t MultiParameterOrderBaseStart = 0;
  bool LargeMultiParameterOrder = false;
  bool RegisterControllerDetails = true;
  bool MultiParameterSameRowDefault = false;
  bool ShowAdvancedControls = false;
  bool SteppedAsContinuous = false;
};

// The value parameter that hosts see: its texts, steps and names come from its multiparameter.
class YMultiParameterValue : public YValueParameterOf<YMultiParameterDoubleValue> {
 public:
  bool SetNormalized(double x) override;
  bool HoldsNormalized(double x) override;
  // A meter's reads are noted (YMultiParameter::ProcessMeter measures it only while read).
  double GetNormalized() override;
  double GetNormalizedTarget() override;
  bool GetImmediateTarget(double x, double& target) override;
  int32_t GetStepCount() override;
  void* GetLinkedObject() override;
  bool HasDisplayName() const override;
  YString GetDisplayName(bool withPrefix) const override;
  // The multiparameter's "Info", as the help of the parameter hosts and menus see.
  YString GetHelpText() const override;
  YString GetValueText() override { return FormatValue(GetNormalized()); }
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;

  void SetMulti(YMultiParameter* multi) {
    Multi = multi;
    value.Multi = multi;
  }

  // Not owned.
  YMultiParameter* Multi = nullptr;
};

// An integer parameter that shows a fixed text at its minimum ("Off" for the step count).
class YIntParameterWithMinText : public YIntParameter {
 public:
  YString GetValueText() override;
  YString FormatValue(double x) override;
  void Randomize() override;

  YString MinText;
};

// The multiparameter adds its rows itself, as one of the plug-in's parameter sets, after the
// plug-in's own parameters.
class YMultiParameter : public YParameterController, public YParameterSet {
 public:
  enum MultiParameterMode : int32_t { kNormal = 0, kSwitch = 1, kTrigger = 2, kBanks = 3, kMeter = 4 };
  // What the plug-in core's meter test compares with.
  static constexpr int32_t kMeterKind = kMeter;
  static constexpr int32_t kMaxBankCount = 128;
  static constexpr int32_t kMinBankCount = 2;
  static constexpr int32_t kValueModeFirstParameter = 2;
  static constexpr int32_t kValueModeExpression = 9;

  YMultiParameter(YAudioPlugin* owner, int32_t index);
  ~YMultiParameter() override;

  // ---- object ----

  // The Reset of the controller: no links, every parameter and member at its default.
  void Reset() override { CreateParameters(); }
  void CreateParameters();
  void SetDefaultName();
  void Setup();
  void ApplyLoadedValue() { Setup(); }
  bool IsInUse();
  void ClearBanks();
  // Bounds BankCount first, so that every bank index stays inside the links' bank values.
  void ResizeBanks();
  YString GetGroupDisplayName() const;
  YString GetDisplayName(bool longForm) const;
  YString GetHelpText() const;
  void RefreshLinkOwners() override;
  bool UpdateRangeParameters() override;
  YMultiParameterValue& GetValueParameter() { return Value; }
  double GetTarget() { return Value.GetProcessing(); }

  // ---- propagation ----

  bool PropagateValue(bool notify, bool force);
  double GetBankValue(YParameterLink* link, int32_t i, double f, int32_t r);
  double GetBankValueAt(YParameterLink* link, double x);
  bool AddDependent(int32_t index);
  void ClearDependents();
  int32_t GetDependentCount();
  // On the audio thread (YValueEvent::GetImmediateTarget): whether the value applies at once
  // and the links are driven from the processing value alone. A glide or banks drive them
  // from it, where a switch and a trigger ramp from the value that hosts see; a dependent's
  // expression reads that value too. False when a lock is busy.
  bool DrivesFromImmediateTarget();

  // ---- per block, on the audio thread ----

  bool CheckActive();
  void ProcessBlock(int32_t sampleCount);
  // A meter is measured only while something reads it: a display that follows its value's
  // Changed event, an expression of another multiparameter, or a read through the value's
  // interface within the last kMeterIdleBlocks blocks. One that nobody reads rests at its
  // default, the reading of silence, and the slot meter it reads is left unread too.
  void ProcessMeter();
  static constexpr int32_t kMeterIdleBlocks = 256;
  // Any thread: the meter's value is read, so it is measured from the next block on.
  void NoteMeterRead() { meterReadMark.store(true, std::memory_order_relaxed); }
  // The names the plug-in core's block hook uses. IsMoving is CheckActive; a glide's or banks'
  // test is taken in here, since the core asks it of every multiparameter of its root on every
  // block, while a switch's and a trigger's may start their ramps there.
  bool IsMoving() { return (Mode == kNormal || Mode == kBanks) ? GlideActive() : CheckActive(); }
  // A glide's or banks' activity: the value short of its target, or a drive pending.
  bool GlideActive() {
    return std::fabs(CurrentValue - GetTarget()) >= 1e-10 || drivePending.load(std::memory_order_acquire);
  }
  int32_t GetKind() const { return Mode; }

  // ---- texts ----

  YString FormatValueText(double x);
  double ParseValueText(const YString& text);
  double MapThroughFirstLink(double x);
  static double InvertShape(double y, double lo, double hi, YParameterLink* shapeLink, double tolerance,
                            double minimalWidth);
  static int32_t BankNameMatchScore(const YString& name, const YString& text);
  static int32_t LongestPrefixMatch(const YString& word, const YString& text);

  // ---- stored forms ----

  // The "MultiParameter" element's attributes.
  void Store(YArchive& archive) override;
  // Its "Parameter" children; loading refreshes the value as Setup does.
  void StoreLinks(YArchive& archive);
  void StoreParameters(YArchive& archive) { StoreLinks(archive); }
  void ClearLinks();
  void ClearControlledList() { ClearDependents(); }
  void RegisterParameters();
  void Register(YAudioPluginBase* plugin) override {
    static_cast<void>(plugin);
    RegisterParameters();
  }
  void SaveValueToPreset(YXmlItem& item, bool preset);
  // ---- the editor's controls (gui/description/ymultiparametercontrols.cpp) ----

  // False for values that only take steps: the Switch and Trigger modes, and Banks shown
  // as check-boxes, a switcher or a selector.
  bool HasContinuousValue() const;
  // The list value of the step or bank captions, made by the first call of an editor.
  YItemListValue* BuildItemList();
  // A list control chose an entry of the list value: the value follows.
  void OnItemSelected(YEventArgs* args);
  // Forgets the editor's controls, the list and the enabling multiparameter; the controls
  // themselves belong to the editor.
  void ClearGUIControls();
  // Enabled, visible and selected state of every control; with repaint a visibility change
  // also re-styles the multiparameter's panel and refreshes the editor. The editor builder
  // passes false: the layout after the build places everything anyway.
  void UpdateGUIControls(bool repaint);
  // The delivered change of Enabled or Visible: the controls follow at once.
  void OnDisplayChanged(YEventArgs* args);
  // The action of the multiparameter's button: a trigger fires, anything else toggles around
  // one half; an instant randomizer trigger randomizes its links at once.
  void Press();
  // Gives an order control its items from Info ("name#colour*multiparameter;..." before the
  // first "<", which starts the control's help text), each item's switch reference when the
  // first item names one, and the order from the bound value. False without Info.
  bool BindOrderControl(YOrderControl& control);
  // The entry panels that suit the unit of the value text now: the tempo-sync panel for a
  // time in "ms", the note-to-frequency panel for "kHz" or for "Hz" above 19.
  void AttachValuePopups(YEditDialogWindow* dialog);

  void LoadValueFromPreset(YXmlItem& item, double* values, bool preset);
  void RandomizeValue(bool variation);

  // ---- members ----

  YString Name;
  YString Group;
  YString Info;
  int32_t EditorKind = 0;
  int32_t PanelType = 0;
  bool SameRow = false;
  bool SeparateCollapse = false;
  bool Collapsed = false;
  bool Resizable = true;
  bool ResizableY = false;
  bool ShowName = true;
  bool AllowSteppedContinuous = false;
  bool FineControl = false;
  bool Advanced = false;
  // Not owned; while it points to true, preset values leave this multiparameter alone.
  uint8_t* PresetLock = nullptr;
  bool Randomizable = true;
  bool MachineLearningEnable = true;
  bool FuncDisabled = false;
  bool Storable = true;
  bool StorableInPresets = true;
  // A member of the product's A/B preset slots.
  bool InPresetSlots = true;
  bool ControlsMPs = false;
  bool GenerateDoc = true;
  uint32_t Color = 0x808080;
  uint32_t GroupColor = 0x808080;
  int32_t SelectedTab = 0;
  double CurrentValue = 0.5;
  YSwitchParameter Enabled;
  YSwitchParameter Visible;
  YMultiParameterValue Value;
  double DefaultValue = 0.5;
  double Origin = 0;
  int32_t ValueMode = 0;
  bool MinIsOff = false;
  bool MaxIsOff = false;
  bool OriginIsOff = false;
  YString VMExpression;
  YString VMExpressionToValue;
  std::unique_ptr<YValueModeExpression> ValueExpression;
  int32_t Mode = kNormal;
  bool Randomizer = false;
  bool ActLikeRandomizer = false;
  bool XYPad4Banks = false;
  double XYRatioPower = 3.0;
  double BankValuePower = 1.0;
  bool RampRunning = false;
  double RampPosition = 0;
  double RampDirection = 0;
  double LastTriggerValue = 0;
  YTimeParameter Speed;
  YTimeParameter SwitchTime;
  YIntParameterWithMinText StepCount;
  int32_t Index = 0;
  std::atomic<int32_t> TextGuard{0};
  std::atomic<int32_t> ParseGuard{0};
  std::atomic<int32_t> PropagationGuard{0};
  bool CyclicMode = false;
  int32_t BankCount = 4;
  YStringArray BankNames;
  YStringArray BankCheckNames;
  YArray<int32_t, 0, YArrayHeap::kAligned32> Dependents;
  YWatchedMutex DependentsLock;
  // Dependents.count, for the audio thread's meter test, which takes no lock.
  std::atomic<int32_t> dependentCount{0};
  // The editor's controls of the multiparameter, not owned; the editor appends them.
  YArray<YControl*> Controls;
  // The "Title enable button" of the multiparameter's group, or null.
  YMultiParameter* EnablingMultiParameter = nullptr;
  // The captions of the list value, built once per editor.
  YStringArray ItemList;
  // Owned by the control it was given to.
  YItemListValue* ListValue = nullptr;
  bool HideOnBypass = false;
  // The panel that holds the multiparameter's controls when the editor made one for it, not
  // owned; its minimal size follows the controls it shows.
  YControl* Panel = nullptr;
  // The lock flag a lock control of the editor switches; PresetLock of every multiparameter
  // the control names points here.
  uint8_t OwnPresetLock = 0;
  // The Value parameter of the other axis of the XY pad this multiparameter is shown on.
  YParameter* XYPartner = nullptr;
  // What a meter display of the editor draws: the first graph rises from the start of its
  // bar, the second (the "Meter down" kinds) hangs from its end; two colours each.
  struct MeterGraph {
    uint32_t colors[2] = {0, 0};
  };
  MeterGraph MeterGraphs[2];

 protected:
  YMultiParameter* GetBankOwner() override { return this; }

 private:
  void OnValueChanged(YEventArgs* args);
  void OnActivityChanged(YEventArgs* args);
  void OnRangeChanged(YEventArgs* args);
  // A change of any range parameter propagates again, so the new range takes effect at once.
  void SubscribeRangeParameters();
  void RecomputeIncrements();
  // Target and current value at v, clamped, with the changed flags and no events.
  void SetValueQuietly(double v);
  void PostDisplay();
  // Steps 2 to 12 of a propagation; the caller holds the guard.
  bool PropagateGuarded(bool notify, bool force);
  void DriveLinks(double v);
  int32_t GetSpan() const { return CyclicMode ? BankCount : BankCount - 1; }
  YString FormatGuarded(double x);
  double ParseGuarded(const YString& text);
  YString FormatByFirstParameter(double h);
  YString BankName(int32_t k) const;

  // The thread whose propagation holds the guard; a call refused from another thread asks
  // that one to go round once more, so that its value is not lost.
  std::atomic<const void*> propagationThread{nullptr};
  // The meter's reading state (ProcessMeter), kept by the audio thread but for the mark.
  std::atomic<bool> meterReadMark{false};
  int32_t meterUnreadBlocks = 0;
  bool meterResting = false;
  bool MeterIsRead();
  std::atomic<bool> propagationPending{false};
  // Set when the audio thread found a lock of the links busy and left them as they were: the
  // next block drives them again.
  std::atomic<bool> drivePending{false};
};

// Not 0 while the plug-in core restores an undo step; the random trigger sends nothing then.
std::atomic<int32_t>& UndoRestoreCount();
inline int32_t GetUndoRestoreCount() { return UndoRestoreCount().load(std::memory_order_acquire); }

// The multiparameters of a plug-in: made in index order by the controller creation.
void CreateMultiParameters(YAudioPlugin* plugin, int32_t count);
// The plug-in's flag that its multiparameters need per-block processing: some multiparameter
// has links and glides, ramps, triggers or meters. Run by the set-up and by every change of
// an Enabled, Speed or Switch time.
void UpdateMultiParameterActivity(YAudioPlugin* plugin);
// The standard factory.
YMultiParameter* CreateMultiParameter(YAudioPlugin* owner, int32_t index);
// True when the parameter is the target of a link of a multiparameter or the parameter lock.
bool IsParameterModulated(YAudioPlugin* plugin, const YParameter* parameter);
// After a load of the link lists: every dependents list built anew.
void RebuildMultiParameterDependents(YAudioPlugin* plugin);
// After a state load: each storable multiparameter applies its loaded value and propagates it.
void ApplyLoadedMultiParameterValues(YAudioPlugin* plugin);
// The "ParamLock" element of a plug-in's settings.
void StoreParamLock(YAudioPlugin* plugin, YArchive& archive);

// The factory the plug-in core creates its multiparameters through.
using YMultiParameterFactory = YMultiParameter* (*)(YAudioPlugin* owner, int32_t index);
YMultiParameterFactory GetMultiParameterFactory();
// Returns the previous factory; null removes it.
YMultiParameterFactory SetMultiParameterFactory(YMultiParameterFactory factory);
