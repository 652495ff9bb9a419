/*
 * Implements the multiparameter, one 0..1 value that drives other parameters through a list of
 * links, and the plug-in-wide operations over all of them. A change of Value raises ChangedNow,
 * whose handler pushes the value to the links with PropagateValue; changes of speed, switch time
 * or the enabled state instead re-evaluate whether the plug-in has multiparameter work to do.
 * Presets, randomisation and loading set the value first and propagate afterwards. CurrentValue
 * and RampPosition can be touched from several threads, which is why some writes go through
 * atomic_ref, and walks over Links that may meet a concurrent edit take ListLock.
 */
#include "control/ymultiparameter.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "control/yvaluemodeexpression.h"
#include "core/ycolor.h"
#include "core/yexception.h"
#include "core/yglobals.h"
#include "core/ykeywordtable.h"
#include "core/yrandom.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yeditorhook.h"

double StepQuantize(double x, int32_t n) {
  // Fewer than two positions would divide by zero or less, so x passes through unchanged. With n =
  // 5, 0.3 becomes nearbyint(1.2) / 4 = 0.25.
  if (n < 2) return x;
  return std::nearbyint(x * (n - 1)) / (n - 1);
}

std::atomic<int32_t>& UndoRestoreCount() {
  // A function-local static is initialised once, on first use, even with several threads calling.
  // Callers receive the counter itself, shared by the whole process.
  static std::atomic<int32_t> count{0};
  return count;
}

// ---- the factory ----

namespace {
std::atomic<YMultiParameterFactory> g_factory{nullptr};
}  // namespace

// The acquire here pairs with the release in SetMultiParameterFactory: a thread that sees a new
// factory also sees everything written before it was installed.
YMultiParameterFactory GetMultiParameterFactory() { return g_factory.load(std::memory_order_acquire); }

YMultiParameterFactory SetMultiParameterFactory(YMultiParameterFactory factory) {
  // Returns the factory that was installed before, so a caller can put it back later.
  return g_factory.exchange(factory, std::memory_order_acq_rel);
}

YMultiParameter* CreateMultiParameter(YAudioPlugin* owner, int32_t index) {
  return new YMultiParameter(owner, index);
}

void CreateMultiParameters(YAudioPlugin* plugin, int32_t count) {
  // Indices start at 0, so they match the positions in the list only if it was empty before the
  // call.
  for (int32_t i = 0; i < count; ++i) plugin->MultiParameters.Add(new YMultiParameter(plugin, i));
}

// ---- the parameter classes ----

bool YMultiParameterValue::SetNormalized(double x) {
  // A move below 1e-8 counts as none: nothing is stored and nothing is posted, so a value echoed
  // back by a control or host ends here.
  if (std::fabs(value.Get() - x) < 1e-8) return false;
  // Whole: a link sets it from the thread that moved its source, beside a set-up aside.
  if (Multi != nullptr && !(Multi->SwitchTime.value.Get() > 1e-10)) {
    // Without a switch time the ramp is placed at the new position at once, leaving nothing to
    // glide through.
    std::atomic_ref<double>(Multi->RampPosition).store(x, std::memory_order_relaxed);
  }
  const double c = value.FromNormalized(x);
  value.changed = 1;
  bool moved = false;
  if (c != value.Get()) {
    value.Set(c);
    moved = true;
  }
  // The post goes out even when the converted number equals the stored one; only the return value
  // tells whether it moved.
  PostChange(x);
  return moved;
}

bool YMultiParameterValue::GetImmediateTarget(double x, double& target) {
  if (Multi == nullptr || !Multi->DrivesFromImmediateTarget()) return false;
  // As SetNormalized stores it and GetNormalized reads it back.
  double n = value.max == value.min ? 0 : value.ToNormalized(value.FromNormalized(x));
  // Predicts what a store and a read back would give, without storing. With 3 steps, 0.6 becomes
  // nearbyint(1.2) / 2 = 0.5. Any change to the rounding in GetNormalized has to be repeated here.
  const int32_t s = GetStepCount();
  if (s >= 3) n = StepQuantize(n, s);
  target = n;
  return true;
}

// Uses the same tolerance as SetNormalized, so it is true exactly when that call would return
// early.
bool YMultiParameterValue::HoldsNormalized(double x) { return std::fabs(value.Get() - x) < 1e-8; }

double YMultiParameterValue::GetNormalized() {
  if (Multi != nullptr && Multi->Mode == YMultiParameter::kMeter) Multi->NoteMeterRead();
  double n = value.max == value.min ? 0 : value.ToNormalized(value.Get());
  const int32_t s = GetStepCount();
  // Starts at 3 because switches and triggers report 2 steps, yet their position is still read
  // unrounded.
  if (s >= 3) n = StepQuantize(n, s);
  return n;
}

double YMultiParameterValue::GetNormalizedTarget() {
  // Reading the target counts as a meter read just as GetNormalized does, so both ways of reading
  // keep this call.
  if (Multi != nullptr && Multi->Mode == YMultiParameter::kMeter) Multi->NoteMeterRead();
  return YValueParameterOf<YMultiParameterDoubleValue>::GetNormalizedTarget();
}

int32_t YMultiParameterValue::GetStepCount() {
  if (Multi == nullptr) return 0;
  // The mode outranks the StepCount setting, which is consulted only when neither this line nor
  // the banks case below has answered.
  if (Multi->Mode == YMultiParameter::kSwitch || Multi->Mode == YMultiParameter::kTrigger) return 2;
  if (Multi->Mode == YMultiParameter::kBanks && Multi->EditorKind >= 9 && Multi->EditorKind <= 15) {
    // Four banks give 4 positions, or 5 when cyclic.
    return Multi->CyclicMode ? Multi->BankCount + 1 : Multi->BankCount;
  }
  const int32_t steps = Multi->StepCount.value.Get();
  // Settings of 1 and 2 both report 0, meaning a continuous value.
  return steps >= 3 ? steps : 0;
}

void* YMultiParameterValue::GetLinkedObject() { return Multi; }

bool YMultiParameterValue::HasDisplayName() const { return Multi != nullptr && !Multi->Name.IsEmpty(); }

YString YMultiParameterValue::GetDisplayName(bool withPrefix) const {
  return Multi != nullptr ? Multi->GetDisplayName(withPrefix) : YString();
}

YString YMultiParameterValue::GetHelpText() const { return Multi != nullptr ? Multi->GetHelpText() : YString(); }

YString YMultiParameterValue::FormatValue(double x) { return value.FormatValue(x); }

double YMultiParameterValue::ParseValue(const YString& text) { return value.ParseNormalized(text); }

YString YMultiParameterDoubleValue::FormatValue(double x) {
  // The parameter's own FormatValue forwards to this one, so its texts come from the
  // multiparameter; the plain number format serves only a value not yet attached to one.
  return Multi != nullptr ? Multi->FormatValueText(x) : YDoubleValue::FormatValue(x);
}

double YMultiParameterDoubleValue::ParseNormalized(const YString& text) {
  return Multi != nullptr ? Multi->ParseValueText(text) : YDoubleValue::ParseNormalized(text);
}

void YMultiParameterDoubleValue::AddEntryPanels(YEditDialogWindow* dialog) {
  if (Multi != nullptr) Multi->AttachValuePopups(dialog);
}

bool YMultiParameterDoubleValue::ParseText(const YString& text) {
  const double d = ParseNormalized(text);
  // The negated test turns away NaN along with changes below 1e-10. The parsed position is then
  // stored directly, which works because the value's range is itself 0..1.
  if (!(std::fabs(Get() - d) >= 1e-10)) return false;
  Set(d);
  Clamp();
  return true;
}

YString YIntParameterWithMinText::GetValueText() {
  return value.Get() > value.min ? value.GetText() : MinText;
}

YString YIntParameterWithMinText::FormatValue(double x) {
  // Works from a position, where the minimum lies at 0, so it needs a small tolerance;
  // GetValueText can compare the integers exactly.
  return x > 1e-10 ? value.FormatValue(x) : MinText;
}

void YIntParameterWithMinText::Randomize() {
  if ((options & kRandomizable) == 0) return;
  const uint32_t draw = YRandom::Next();
  // Unsigned arithmetic avoids signed overflow. A range covering every 32-bit integer wraps the
  // span to 0, and the raw draw is then used as it is. For 1..1000 the span is 1000, and a draw of
  // 2345 gives 1 + 345 = 346.
  const uint32_t span = static_cast<uint32_t>(value.max) - static_cast<uint32_t>(value.min) + 1u;
  value.Set(static_cast<int32_t>(static_cast<uint32_t>(value.min) + (span == 0 ? draw : draw % span)));
}

// ---- the object ----

YMultiParameter::YMultiParameter(YAudioPlugin* owner, int32_t index) : YParameterController(owner), Index(index) {
  // The back pointer goes in first because the value's step count, texts and names all fall back
  // to empty answers without it.
  Value.SetMulti(this);
  CreateParameters();
  // Handlers are attached after CreateParameters, so filling in the defaults cannot call them.
  Value.ChangedNow.AddHandler(this, &YMultiParameter::OnValueChanged);
  Enabled.ChangedNow.AddHandler(this, &YMultiParameter::OnActivityChanged);
  Speed.ChangedNow.AddHandler(this, &YMultiParameter::OnActivityChanged);
  SwitchTime.ChangedNow.AddHandler(this, &YMultiParameter::OnActivityChanged);
  // A link, a preset or the host may switch these as well as the editor.
  Enabled.Changed.AddHandler(this, &YMultiParameter::OnDisplayChanged);
  Visible.Changed.AddHandler(this, &YMultiParameter::OnDisplayChanged);
  // The base made the block already when the "ACM" option is on.
  if (!UpdateRangeParameters()) SubscribeRangeParameters();
  // Registration in the owner's table comes last, when the object is fully set up; the destructor
  // undoes it first.
  if (owner != nullptr) owner->GetTable().parameterSets.Add(this);
}

YMultiParameter::~YMultiParameter() {
  if (Owner != nullptr) {
    YArray<YParameterSet*>& sets = Owner->GetTable().parameterSets;
    for (int32_t i = 0; i < sets.count; ++i) {
      // Found by identity rather than by Index. The loop stops after the removal, since the
      // entries behind it have shifted.
      if (sets[i] == this) {
        sets.RemoveAt(i, false, false);
        break;
      }
    }
  }
  DisconnectAll();
  ClearDependents();
}

void YMultiParameter::OnValueChanged(YEventArgs* args) {
  static_cast<void>(args);
  PropagateValue(false, false);
}

void YMultiParameter::OnActivityChanged(YEventArgs* args) {
  static_cast<void>(args);
  // The flag belongs to the plug-in as a whole, so one changed setting means looking at all
  // multiparameters again.
  UpdateMultiParameterActivity(Owner);
}

void YMultiParameter::OnRangeChanged(YEventArgs* args) {
  static_cast<void>(args);
  // The value has not moved, but the range it is mapped to has, so the targets need a fresh push.
  PropagateValue(false, false);
}

void YMultiParameter::CreateParameters() {
  // The base is reset before anything is set here, so that it cannot undo the defaults that
  // follow.
  YParameterController::Reset();
  Enabled.InitializeSwitch(nullptr, YString("Enabled"), YString(), YString(), true);
  Enabled.defaultOn = 1;
  Enabled.SetOn(true);
  Visible.InitializeSwitch(nullptr, YString("Visible"), YString(), YString(), true);
  Visible.defaultOn = 1;
  Visible.SetOn(true);
  // The current, stored, default and processing values all start in agreement at 0.5.
  CurrentValue = 0.5;
  Value.value.min = 0;
  Value.value.max = 1;
  Value.value.def = 0.5;
  Value.value.Set(0.5);
  DefaultValue = 0.5;
  Origin = 0;
  Value.value.SetOrigin(0);
  Value.InitializeFormatted(nullptr, YString("Value"), YString("~"), YString());
  Value.SetProcessing(0.5);
  // Host changes of the value reach the links at once.
  Value.optionsA |= YValueEvent::kImmediate;
  SetDefaultName();
  Speed.value.min = 0;
  Speed.value.max = 10;
  Speed.value.def = 0;
  Speed.value.Set(0);
  Speed.InitializeFormatted(nullptr, YString("Speed"), YString(), YString());
  SwitchTime.value.min = 0;
  SwitchTime.value.max = 60;
  SwitchTime.value.def = 0;
  SwitchTime.value.Set(0);
  SwitchTime.InitializeFormatted(nullptr, YString("Switch time"), YString(), YString());
  StepCount.value.min = 1;
  StepCount.value.max = 1000;
  StepCount.MinText = YString("Off");
  StepCount.InitializeInt(nullptr, YString("Step count"), YString(), YString(), 1);
  // With this bit cleared, Randomize returns before it draws, so randomising leaves the number of
  // steps alone.
  StepCount.options &= static_cast<uint8_t>(~YIntParameter::kRandomizable);
  Mode = kNormal;
  Randomizer = ActLikeRandomizer = XYPad4Banks = false;
  XYRatioPower = 3.0;
  BankValuePower = 1.0;
  RampRunning = false;
  ValueMode = 0;
  MinIsOff = MaxIsOff = OriginIsOff = false;
  RampPosition = RampDirection = LastTriggerValue = 0;
  ClearBanks();
  Name = Group = Info = YString();
  EditorKind = PanelType = 0;
  SameRow = SeparateCollapse = Collapsed = false;
  Resizable = true;
  ResizableY = false;
  ShowName = true;
  AllowSteppedContinuous = FineControl = Advanced = false;
  // Reads FineControl, AllowSteppedContinuous and StepCount, so it has to follow their defaults.
  RecomputeIncrements();
  Randomizable = MachineLearningEnable = true;
  FuncDisabled = false;
  Storable = StorableInPresets = true;
  ControlsMPs = false;
  GenerateDoc = true;
  Color = GroupColor = 0x808080;
  SelectedTab = 0;
}

void YMultiParameter::SetDefaultName() {
  YString name("Param ");
  // Names count from 1 while Index counts from 0: index 0 is "Param 1".
  name.Append(YString::FromInteger(Index + 1));
  Value.name = name;
  Value.shortName = name;
}

void YMultiParameter::RecomputeIncrements() {
  double inc = (Value.value.max - Value.value.min) * (FineControl ? 2.5e-5 : 2.5e-4);
  // A range of 0..1 takes 4000 increments to cross, or 40000 with fine control. An empty, reversed
  // or NaN range falls back to 1.
  if (!(inc > 0)) inc = 1.0;
  Value.value.inc = inc;
  Value.value.maxinc = 10 * inc;
  const bool continuous = AllowSteppedContinuous && Owner != nullptr && Owner->MultiParameterOptions().SteppedAsContinuous;
  // Zero steps makes the value behave as continuous even though StepCount still holds its setting.
  Value.value.steps = continuous ? 0 : StepCount.value.Get();
}

void YMultiParameter::Setup() {
  // Whole: a link may move them meanwhile (YMultiParameterValue::SetNormalized,
  // PropagateGuarded), when the event drive sets this chain up aside.
  const double target = GetTarget();
  std::atomic_ref<double>(CurrentValue).store(target, std::memory_order_relaxed);
  RampRunning = false;
  // The ramp starts at rest at one of its ends: 1 for a target of 0.5 or more, otherwise 0.
  std::atomic_ref<double>(RampPosition).store(target >= 0.5 ? 1 : 0, std::memory_order_relaxed);
  RecomputeIncrements();
}

bool YMultiParameter::IsInUse() {
  if (EditorKind == 22 || Mode == kMeter || !Name.IsEmpty() || GetDependentCount() > 0) return true;
  for (YParameterLink* link : Links) {
    // Links that are switched off do not count, so a multiparameter holding only those can still
    // be reported as unused.
    if (link->ParameterEnabled) return true;
  }
  return false;
}

void YMultiParameter::ClearBanks() {
  // No names are kept until a banks mode sizes them (ResizeBanks): every reader takes a name
  // past the list's end as empty, and the hundred-odd multiparameters of an instance that
  // have no banks held eight empty strings each.
  BankNames.Clear();
  BankCheckNames.Clear();
  BankCount = 4;
  CyclicMode = false;
}

void YMultiParameter::ResizeBanks() {
  if (BankCount < kMinBankCount) BankCount = kMinBankCount;
  if (BankCount > kMaxBankCount) BankCount = kMaxBankCount;
  // Both lists end up exactly BankCount long. Growing from 4 to 6 adds two empty names; shrinking
  // drops names from the end and keeps the rest.
  for (YStringArray* names : {&BankNames, &BankCheckNames}) {
    while (names->count > BankCount) names->RemoveAt(names->count - 1, false, false);
    while (names->count < BankCount) names->Add(YString());
  }
}

YString YMultiParameter::GetGroupDisplayName() const {
  YString group = Group;
  for (int32_t i = 0; i < group.GetLength(); ++i) {
    if (group.GetAt(i) == u'#') {
      // Drops everything through the first '#': "2#Filters" shows as "Filters". The loop has to
      // stop here because the string it walks has just been shortened; later '#' signs stay.
      group.Delete(0, i + 1);
      break;
    }
  }
  return group;
}

YString YMultiParameter::GetDisplayName(bool longForm) const {
  if (Name.IsEmpty()) return YString();
  YString text;
  // Group "Filter" and name "Cutoff" give "Filter -> Cutoff" in the long form and "Cutoff
  // (Filter)" in the short one. A name starting with '*' is hidden only in the short form.
  if (longForm) {
    if (Group.IsEmpty()) return Name;
    text = Group;
    text.Append(YString(" -> "));
    text.Append(Name);
    return text;
  }
  if (Name.GetAt(0) == u'*') return YString();
  if (Group.IsEmpty()) return Name;
  text = Name;
  text.Append(YString(" ("));
  text.Append(Group);
  text.Append(YString(")"));
  return text;
}

YString YMultiParameter::GetHelpText() const {
  YString text = Info;
  // An order control's Info starts with its item list; its help is what follows.
  constexpr int32_t kOrder = 31;
  constexpr int32_t kOrderBig = 32;
  if (EditorKind == kOrder || EditorKind == kOrderBig) {
    const int32_t markup = text.Find(YString("<"));
    text = markup < 0 ? YString() : text.Mid(markup, text.GetLength() - markup);
  }
  // A leading '#' marks the rest as a key into the global texts. The order matters: for order
  // controls the item list is cut away first, so the test sees the help itself.
  if (text.GetLength() > 0 && text.GetAt(0) == u'#') text = GetGlobals().GetText(text.Mid(1, text.GetLength() - 1));
  // Text holding both angle brackets is taken as markup and returned untouched; in plain text the
  // line breaks become paragraph tags.
  if (text.GetLength() > 0 && (text.FindNoCase(YString("<")) >= 0 && text.FindNoCase(YString(">")) >= 0)) return text;
  text.ReplaceChar(u'\n', YString("<p>"));
  return text;
}

void YMultiParameter::RefreshLinkOwners() {
  // Held across both the base's refresh and the loop, so the flags are collected from the same
  // list that was refreshed.
  YLock lock(&ListLock, true, true);
  YParameterController::RefreshLinkOwners();
  uint8_t bits = 0;
  for (YParameterLink* link : Links) {
    if (!link->ParameterEnabled) continue;
    if (YParameter* target = link->GetTarget()) {
      // One enabled target that wants short steps or immediate delivery is enough to give the
      // whole value that flag.
      bits |= target->optionsA & (YValueEvent::kShortSteps | YValueEvent::kImmediate);
    }
  }
  if (Mode == kTrigger && Randomizer) bits = YValueEvent::kImmediate;
  // The two flags are cleared before the new ones go in, so those of removed links do not linger.
  // This also replaces the kImmediate set in CreateParameters; other bits are kept.
  Value.optionsA = static_cast<uint8_t>((Value.optionsA & ~(YValueEvent::kShortSteps | YValueEvent::kImmediate)) | bits);
}

bool YMultiParameter::UpdateRangeParameters() {
  const bool changed = YParameterController::UpdateRangeParameters();
  // Only a changed block needs new subscriptions. The constructor covers the case where the block
  // already existed and this reports no change.
  if (changed) SubscribeRangeParameters();
  return changed;
}

void YMultiParameter::SubscribeRangeParameters() {
  if (RangeParameters == nullptr) return;
  for (YLinkRangeParameter& parameter : RangeParameters->parameters) {
    // Added as unique because the same block can be subscribed more than once, and a doubled
    // handler would propagate each range change twice.
    parameter.ChangedNow.AddUniqueHandler(this, &YMultiParameter::OnRangeChanged);
  }
}

void YMultiParameter::ClearLinks() {
  if (Links.count == 0) return;
  YParameterController::Reset();
}

void YMultiParameter::SetValueQuietly(double v) {
  double x = v;
  // The negated test sends NaN to the minimum. No PostChange or PropagateValue happens here;
  // callers that want the targets to follow do that themselves, as RandomizeValue does.
  if (!(x >= Value.value.min)) x = Value.value.min;
  if (x > Value.value.max) x = Value.value.max;
  Value.SetProcessing(x);
  Value.value.Set(x);
}

void YMultiParameter::PostDisplay() {
  // Through the value's own post, which the audio thread hands over instead of locking. The
  // post carries no value (the displays read it when its event reaches them), so none is
  // worked out: a meter multiparameter posts on every block.
  Value.PostChange(0.0);
}

// ---- the plug-in's operations on its multiparameters ----

void UpdateMultiParameterActivity(YAudioPlugin* plugin) {
  if (plugin == nullptr) return;
  bool active = false;
  for (YMultiParameter* multi : plugin->MultiParameters) {
    // Without links there is nothing to drive, whatever the mode.
    if (multi->Links.count == 0) continue;
    switch (multi->Mode) {
      case YMultiParameter::kNormal:
      case YMultiParameter::kBanks:
        // In these modes only a speed needs continuing work: with speed 0 the links are served by
        // the change handler alone, and the multiparameter does not count as active.
        active = active || multi->Speed.value.Get() > 1e-10;
        break;
      case YMultiParameter::kSwitch:
        active = active || multi->SwitchTime.value.Get() > 1e-10;
        break;
      case YMultiParameter::kTrigger:
      case YMultiParameter::kMeter:
        active = true;
        break;
      default:
        break;
    }
  }
  plugin->SetMultiParametersActivity(active);
}

bool IsParameterModulated(YAudioPlugin* plugin, const YParameter* parameter) {
  if (plugin == nullptr || parameter == nullptr) return false;
  auto drives = [&](YParameterController* controller) {
    // The lock lasts for one controller's scan and is released before the next one is taken, so
    // this function never holds two list locks at once.
    YLock lock(&controller->ListLock, true, true);
    for (YParameterLink* link : controller->Links) {
      // A link that is switched off still counts as driving its target.
      if (link->GetTarget() == parameter) return true;
    }
    return false;
  };
  for (YMultiParameter* multi : plugin->MultiParameters) {
    if (drives(multi)) return true;
  }
  return plugin->ParamLock != nullptr && drives(plugin->ParamLock.get());
}

void RebuildMultiParameterDependents(YAudioPlugin* plugin) {
  // Clearing is a separate pass because a link registers itself with other multiparameters;
  // clearing inside the second loop would wipe registrations made by earlier ones.
  for (YMultiParameter* multi : plugin->MultiParameters) multi->ClearDependents();
  for (YMultiParameter* multi : plugin->MultiParameters) {
    YLock lock(&multi->ListLock, true, true);
    for (YParameterLink* link : multi->Links) {
      if (link->ParameterExpressionEnabled) link->RegisterDependencies(multi->Index);
    }
  }
}

void ApplyLoadedMultiParameterValues(YAudioPlugin* plugin) {
  YArray<YMultiParameter*> propagated;
  for (YMultiParameter* multi : plugin->MultiParameters) {
    if (!multi->Storable || (multi->Mode == YMultiParameter::kTrigger && multi->Randomizer)) continue;
    // Every loaded value is applied before the first propagation, so links do not work from a
    // mixture of old and loaded values.
    multi->ApplyLoadedValue();
    if (!multi->ControlsMPs) propagated.Add(multi);
  }
  for (YMultiParameter* multi : propagated) {
    multi->Value.SetValueAndNotify(true, true, true);
    multi->PropagateValue(false, true);
  }
  // A second round, once all values have been announced: a link whose result depends on a
  // multiparameter later in the list is worked out again with that one in place.
  for (YMultiParameter* multi : propagated) multi->PropagateValue(false, true);
}

void StoreParamLock(YAudioPlugin* plugin, YArchive& archive) {
  YParamLock* lock = plugin->ParamLock.get();
  if (lock == nullptr || archive.item == nullptr) return;
  const YString name("ParamLock");
  if (archive.IsStoring()) {
    // A lock that is off and has no links is not written. Loading mirrors this: a missing element
    // resets the lock, so settings from before the load do not survive.
    if (!lock->Enabled && lock->Links.count == 0) return;
    YArchive child = archive.ForChild(archive.item->GetOrAddSubItem(name));
    lock->Store(child);
  } else if (YXmlItem* found = archive.item->FindSubItem(name)) {
    YArchive child = archive.ForChild(found);
    lock->Store(child);
  } else {
    lock->Reset();
  }
}

// ---- preset values and randomisation ----

void YMultiParameter::SaveValueToPreset(YXmlItem& item, bool preset) {
  if (!(preset ? StorableInPresets : Storable)) return;
  YVariant text;
  // Uses the position as GetNormalized reports it, rounded to the steps if there are three or
  // more. The attribute is named by the index plus 1, and LoadValueFromPreset has to build the
  // same key.
  text.SetText(YString::FromDouble(Value.GetNormalized(), 10));
  item.SetAttribute(YHashedName(YString::FromInteger(Index + 1)), text);
}

void YMultiParameter::LoadValueFromPreset(YXmlItem& item, double* values, bool preset) {
  if (!(preset ? StorableInPresets : Storable)) return;
  // A null PresetLock means unlocked. Both early returns leave the caller's values array
  // untouched.
  if (PresetLock != nullptr && *PresetLock) return;
  const YHashedName key(YString::FromInteger(Index + 1));
  if (item.HasAttribute(key)) {
    const double v = item.GetAttribute().ToDouble();
    // The target is set separately because SetNormalized returns early when the stored value is
    // already within 1e-8.
    Value.SetTargetNormalized(v);
    Value.SetNormalized(v);
  } else {
    // A preset without this entry still determines the value, which goes to its default instead of
    // keeping what was there.
    SetValueQuietly(DefaultValue);
  }
  if (values != nullptr) values[Index] = Value.GetNormalized();
  // Trigger randomizers are left out, as in ApplyLoadedMultiParameterValues, so loading a value
  // does not push it through their links.
  if (!(Mode == kTrigger && Randomizer)) PropagateValue(false, true);
}

void YMultiParameter::RandomizeValue(bool variation) {
  if (!Randomizable) return;
  const double u = YRandom::ToUniform(YRandom::Next(), 1.0);
  // A variation moves the target by at most 0.1 either way: target 0.95 with u = 0.9 gives 0.95 +
  // 0.18 - 0.1 = 1.03, held to 1. Otherwise the draw itself is the new value.
  const double v = variation ? ClampUnitInterval(GetTarget() + 0.2 * u - 0.1) : u;
  SetValueQuietly(v);
  // Current value and ramp jump along with the new value, so no glide from the old one is left
  // over.
  CurrentValue = v;
  RampRunning = false;
  RampPosition = v >= 0.5 ? 1 : 0;
  RecomputeIncrements();
  Value.SetValueAndNotify(true, true, true);
  PropagateValue(true, true);
}

// ---- registration ----

void YMultiParameter::RegisterParameters() {
  if (Owner == nullptr) return;
  const YMultiParameterOptions& options = Owner->MultiParameterOptions();
  const int32_t i = Index;
  const int32_t base =
      options.MultiParameterOrderBase > 0 && i >= options.MultiParameterOrderBaseStart ? options.MultiParameterOrderBase : 0;
  // Has to precede the group name below, which is built from the value's name.
  SetDefaultName();
  if (i < options.PublishedMultiParameterCount) {
    // Published values get a negative order and all others zero or above, since base is never
    // negative.
    Value.order = Owner->Parent != nullptr ? -1 : -2;
  } else {
    Value.order = std::max(base, options.LargeMultiParameterOrder ? 30 : 0);
  }
  Owner->AddParameter(&Value, YString());
  const YString group = JoinWithDash(YString("MultiParameters"), Value.GetName(false));
  const int32_t order = std::max(base, options.LargeMultiParameterOrder ? 30 : 3);
  Owner->AddParameterWithOrder(&Enabled, group, std::max(order, 100500), 0, true);
  Owner->AddParameterWithOrder(&Visible, group, 0, -1, true);
  // Without this option only the value and its Enabled and Visible switches are registered.
  if (!options.RegisterControllerDetails) return;
  YLinkRangeParameter* ranges = RangeParameters != nullptr ? RangeParameters->parameters : nullptr;
  if (ranges != nullptr) {
    for (int32_t k = 0; k < 3; ++k) Owner->AddParameterWithOrder(&ranges[k], group, order, 0, true);
  }
  Owner->AddParameterWithOrder(&SwitchTime, group, order, 0, true);
  Owner->AddParameterWithOrder(&Speed, group, std::max(base, 80501), 0, true);
  Owner->AddParameterWithOrder(&StepCount, group, std::max(base, 100400), 0, true);
  if (ranges != nullptr) {
    // The range block is registered in two parts: the first three at the general order, 3 or 30
    // unless base is larger, and these at 71 or more.
    for (int32_t k = 3; k < LinkRangeBlock::kCount; ++k) {
      Owner->AddParameterWithOrder(&ranges[k], group, std::max(base, 71), 0, true);
    }
  }
}

void YMultiParameter::OnDisplayChanged(YEventArgs* args) {
  static_cast<void>(args);
  // Only the GUI toolkit makes the controls and the item list that show the change, and it
  // installs the hook first.
  if (Controls.count == 0 && ListValue == nullptr) return;
  // Having either a control or a list entry is enough to get here; without an installed hook the
  // change is simply not displayed.
  if (YEditorHook* hook = YEditorHook::Get()) hook->UpdateGUIControls(*this, true);
}
