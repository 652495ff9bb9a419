/*
 * Implements the integer, list and on/off parameters: each turns a normalized position into its
 * discrete value and stores that value as an attribute of an archive item. SetNormalized works out
 * the new value first and reports a change only when it differs from the current one. Storing
 * leaves out a value equal to its default unless forced, and loading takes the default for an
 * absent attribute, so the default is part of what a stored item means. On/off states are written
 * through the one-argument StoreState, which also moves the shared switch count on. An on/off
 * group header can own presets, made by a factory that is installed once for all headers.
 */
#include "plugin/yparameterclasses.h"

#include <atomic>
#include <cmath>

#include "core/yfold.h"
#include "core/yrandom.h"
#include "io/ycurrentpreset.h"
#include "io/yxmlitem.h"
#include "plugin/yeditorhook.h"

namespace {

YVariant IntVariant(int32_t x) {
  YVariant v;
  v.SetInt32(x);
  return v;
}

YVariant TextVariant(const YString& text) {
  YVariant v;
  v.SetText(text);
  return v;
}

double ClampUnit(double x) {
  // True for NaN as well, so a NaN position ends at 0 and does not reach the conversion to an
  // integer.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

}  // namespace

// ---- YIntParameter ----

bool YIntParameter::SetNormalized(double x) {
  // Widened before the subtraction, as the span of a wide int32_t range does not fit an int32_t.
  const double span = static_cast<double>(value.max) - value.min;
  double target = value.min + span * ClampUnit(x);
  if (target > value.max) target = value.max;
  if (target < value.min) target = value.min;
  // In the default rounding mode halves go to the even number: in 0 to 10 a position of 0.26 gives
  // 2.6 and so 3, while 0.25 gives 2.5 and so 2.
  const int32_t v = static_cast<int32_t>(std::nearbyint(target));
  // Compared after rounding, so a small move of x that lands on the same integer posts nothing.
  if (v == value.Get()) return false;
  value.Set(v);
  PostChange(x);
  return true;
}

double YIntParameter::GetNormalized() {
  // A range of one value has no span: it reads as 1, the end of the range.
  if (value.max == value.min) return 1;
  const double x = (static_cast<double>(value.Get()) - value.min) /
                   (static_cast<double>(value.max) - value.min);
  return ClampUnit(x);
}

double YIntParameter::GetDefaultNormalized() {
  if (value.max == value.min) return 1;
  return ClampUnit((static_cast<double>(value.def) - value.min) /
                   (static_cast<double>(value.max) - value.min));
}

void YIntParameter::Randomize() {
  if ((options & kRandomizable) == 0) return;
  // Set directly, without the PostChange that SetNormalized makes.
  value.Set(YRandom::Integer(value.min, value.max));
}

void YIntParameter::Store(YArchive& archive, bool force) {
  if (!MayStore(archive) || archive.item == nullptr) return;
  if (archive.IsStoring()) {
    if (!force && value.Get() == value.def) return;
    archive.item->SetAttribute(YHashedName(GetStoreKey(true, force)), IntVariant(value.Get()));
    return;
  }
  // Writing passes true to GetStoreKey, while reading lets the archive's HashKeys flag choose the
  // form of the key.
  const YHashedName key(GetStoreKey((archive.flags & YArchive::HashKeys) != 0, force));
  // GetAttribute takes no key: it returns what HasAttribute has just found, so no other lookup may
  // come between the two.
  value.Set(archive.item->HasAttribute(key) ? archive.item->GetAttribute().ToInt() : value.def);
  value.Clamp();
}

void YIntParameter::InitializeInt(YAudioPlugin* newOwner, const YString& newName,
                                  const YString& newShortName, const YString& newHelpText,
                                  int32_t initial) {
  SetNames(newOwner, newName, newShortName, newHelpText);
  optionsA |= kImmediate;
  // Randomize skips the parameter from here on, until the option is set again after this call.
  options &= static_cast<uint8_t>(~kRandomizable);
  value.def = initial;
  value.Set(initial);
}

void YIntParameter::TransferInt(YArchive& archive, YString key, int32_t def) {
  if (archive.item == nullptr) return;
  // The caller's key is used as given, without GetStoreKey and without asking MayStore.
  const YHashedName hashedKey(key);
  if (archive.IsStoring()) {
    if (value.Get() != def) archive.item->SetAttribute(hashedKey, IntVariant(value.Get()));
    return;
  }
  value.Set(archive.item->HasAttribute(hashedKey) ? archive.item->GetAttribute().ToInt() : def);
}

namespace {
const char kOffText[] = "Off";
}  // namespace

YString YOffIntParameter::GetValueText() {
  return value.Get() == value.min ? YString(kOffText) : YIntParameter::GetValueText();
}

YString YOffIntParameter::FormatValue(double x) {
  const double span = static_cast<double>(value.max) - value.min;
  // The same rounding as in SetNormalized, so the text belongs to the value that x would set: in 0
  // to 8 a position of 0.05 gives 0.4, rounds to 0 and reads as the off text.
  const auto v = static_cast<int32_t>(std::nearbyint(value.min + span * ClampUnit(x)));
  return v <= value.min ? YString(kOffText) : YIntParameter::FormatValue(x);
}

double YOffIntParameter::ParseValue(const YString& text) {
  YString trimmed = text;
  trimmed.TrimLeft();
  trimmed.TrimRight();
  // The result is a normalized position, and 0 is the minimum, the value shown as off.
  if (CompareFoldedTexts(trimmed, YString(kOffText)) == 0) return 0;
  return YIntParameter::ParseValue(text);
}

YString YIntTextParameter::FormatValue(double x) {
  // A temporary value over the same exponent range makes the text; the parameter's own value lends
  // it the range and the format and stays unchanged.
  YPowerOfTwoValue sizes(nullptr, 0, value.min, value.max);
  sizes.SetFormat(value.GetFormat());
  return sizes.FormatValue(x);
}

double YIntTextParameter::ParseValue(const YString& text) {
  YPowerOfTwoValue sizes(nullptr, 0, value.min, value.max);
  return sizes.ParseNormalized(text);
}

// ---- YChoiceParameter ----

bool YChoiceParameter::SetNormalized(double x) {
  // Different positions can fall on the same item; then the index is unchanged and no change is
  // posted.
  const int32_t i = value.IndexOf(x);
  if (i == value.Get()) return false;
  value.SetStep(i);
  value.Clamp();
  PostChange(x);
  return true;
}

double YChoiceParameter::GetDefaultNormalized() {
  // With one item the division below would be by zero, and with none there is no index to map.
  if (value.count < 2) return 0;
  int32_t d = value.def;
  // InitializeChoice keeps the default as it was given, so it is brought into the list here. With
  // 5 items, default 2 gives 2 / 4 = 0.5 and default 9 counts as 4, which gives 1.
  if (d < 0) d = 0;
  if (d > value.count - 1) d = value.count - 1;
  return static_cast<double>(d) / (value.count - 1);
}

void YChoiceParameter::Store(YArchive& archive, bool force) {
  if (!MayStore(archive) || archive.item == nullptr) return;
  const bool byText = (options & kStoreItemText) != 0;
  if (archive.IsStoring()) {
    // Comes before the comparison and the text, so that both use an index within the list.
    value.Clamp();
    if (!force && value.Get() == value.def) return;
    const YHashedName key(GetStoreKey(true, force));
    // An item stored by its text is looked up again by that text on loading, so it does not depend
    // on its place in the list.
    if (byText) {
      archive.item->SetAttribute(key, TextVariant(value.GetText()));
    } else {
      archive.item->SetAttribute(key, IntVariant(value.Get()));
    }
    return;
  }
  const YString keyText = GetStoreKey((archive.flags & YArchive::HashKeys) != 0, force);
  const YHashedName key(keyText);
  int32_t result = value.def;
  auto readIndex = [&] {
    if (archive.item->HasAttribute(key)) {
      int32_t index = archive.item->GetAttribute().ToInt();
      // The upper bound comes first: for an empty list it gives -1, which the lower bound then
      // lifts to 0.
      if (index > value.count - 1) index = value.count - 1;
      if (index < 0) index = 0;
      result = index;
    }
  };
  // With hashed keys one attribute holds either the text or the index, as the option says. With
  // plain keys the text has a key of its own, the plain one with "Enum" behind it, and the index
  // under the plain key is read when that text is absent.
  if ((archive.flags & YArchive::HashKeys) != 0) {
    if (byText) {
      if (archive.item->HasAttribute(key)) result = value.Find(archive.item->GetAttribute().ToString());
    } else {
      readIndex();
    }
  } else {
    YString enumKey = keyText;
    enumKey.Append(YString("Enum"));
    const YHashedName textKey(enumKey);
    if (byText && archive.item->HasAttribute(textKey)) {
      result = value.Find(archive.item->GetAttribute().ToString());
    } else {
      readIndex();
    }
  }
  // result is still the default when no attribute was found. The clamp also covers a default
  // outside the list and whatever Find returned.
  value.SetStep(result);
  value.Clamp();
}

void YChoiceParameter::InitializeChoice(YAudioPlugin* newOwner, const YString& newName,
                                        const YString& newShortName, const YString& newHelpText,
                                        int32_t index) {
  SetNames(newOwner, newName, newShortName, newHelpText);
  optionsA |= kImmediate;
  value.SetStep(index);
  value.Clamp();
  // Keeps index unclamped, unlike the current value; GetDefaultNormalized clamps it when it is
  // read.
  value.def = index;
  options |= kStoreItemText;
}

// ---- switch and on/off ----

void YBinaryParameter::Bind(uint8_t* ownerVariable) {
  // The variable is not owned: it has to live as long as the parameter uses it.
  variable = ownerVariable != nullptr ? ownerVariable : &own;
  // Rebinding can change the state that IsOn reads without any store, so readers that keep states
  // must be told here too.
  yswitchmoves::Note();
}

void YBinaryParameter::SetOn(bool on) {
  const uint8_t state = on ? 1 : 0;
  if (IsOn() == on) return;
  StoreState(state);
  changed = 1;
}

bool YBinaryParameter::SetNormalized(double x) {
  // Exactly 0.5 is on; NaN fails the comparison and is off.
  const bool on = x >= 0.5;
  if (on == IsOn()) return false;
  StoreState(on ? 1 : 0);
  changed = 1;
  PostChange(x);
  // Runs after the state is stored and posted, so what NotifyChange calls reads the new state.
  // Switches take this path, on/off parameters do not.
  if (NotifiesAtOnce()) NotifyChange();
  return true;
}

YString YBinaryParameter::FormatValue(double x) { return x >= 0.5 ? YString("On") : YString("Off"); }

double YBinaryParameter::ParseValue(const YString& text) {
  // "Off" reads as off: a host that turns a shown text back into a value must get the state
  // it showed.
  YString trimmed = text;
  trimmed.TrimLeft();
  trimmed.TrimRight();
  if (trimmed.IsEmpty()) return 0;
  if (CompareFoldedTexts(trimmed, YString("off")) == 0) return 0;
  if (CompareFoldedTexts(trimmed, YString("on")) == 0) return 1;
  const double number = trimmed.ToDouble();
  if (number != 0) return 1;
  // A text that is no number at all ("yes", "enabled") counts as on; "0" and "0.0" as off.
  const char16_t first = trimmed.GetAt(0);
  // The first character alone decides here, because a conversion result of 0 cannot tell "0.0"
  // from a word.
  const bool numeric = (first >= u'0' && first <= u'9') || first == u'-' || first == u'+' ||
                       first == u'.' || first == u',';
  return numeric ? 0 : 1;
}

void YBinaryParameter::StoreState(YArchive& archive, const YString& keyText, bool force) {
  // archive.item is used unchecked: the Store methods that call this test it first.
  const YHashedName key(keyText);
  if (archive.IsStoring()) {
    if (!force && IsOn() == (defaultOn != 0)) return;
    YVariant v;
    v.SetInt8(IsOn() ? 1 : 0);
    archive.item->SetAttribute(key, v);
    return;
  }
  const bool on = archive.item->HasAttribute(key) ? archive.item->GetAttribute().ToInt() != 0
                                                  : defaultOn != 0;
  StoreState(on ? 1 : 0);
  // Set on each load, even when the state stays the same, unlike in SetOn.
  changed = 1;
}

void YBinaryParameter::TransferBool(YArchive& archive, YString key, bool def) {
  if (archive.item == nullptr) return;
  const YHashedName hashedKey(key);
  if (archive.IsStoring()) {
    if (IsOn() == def) return;
    YVariant v;
    v.SetInt8(IsOn() ? 1 : 0);
    archive.item->SetAttribute(hashedKey, v);
    return;
  }
  const bool on =
      archive.item->HasAttribute(hashedKey) ? archive.item->GetAttribute().ToBool() != 0 : def;
  StoreState(on ? 1 : 0);
}

void YSwitchParameter::Store(YArchive& archive, bool force) {
  if (!MayStore(archive) || archive.item == nullptr) return;
  // The key has the hashed form whenever the archive is storing, and on loading when the archive
  // asks for it.
  StoreState(archive,
             GetStoreKey(archive.IsStoring() || (archive.flags & YArchive::HashKeys) != 0, force),
             force);
}

void YSwitchParameter::InitializeSwitch(YAudioPlugin* newOwner, const YString& newName,
                                        const YString& newShortName, const YString& newHelpText,
                                        bool on, int32_t number, bool flag) {
  SetNames(newOwner, newName, newShortName, newHelpText);
  optionsA |= kImmediate;
  defaultOn = on ? 1 : 0;
  StoreState(defaultOn);
  // Marks the initial state as a change, although it equals the default.
  changed = 1;
  extraNumber = number;
  extraFlag = flag;
}

YOnOffParameter::~YOnOffParameter() = default;

void YOnOffParameter::ResetOptions(bool groupFlag, bool storesState) {
  // 0x50 has neither kStoresCollapsed nor kCollapsedByDefault, so Store leaves the collapsed state
  // alone until a caller sets the first of them afterwards.
  onOffOptions[0] = 0x50;
  // The two top bits survive and the rest is rebuilt: 0xC8 becomes 0xC0, and 0xF0 with both flags
  // set. An earlier group end mark is lost, so marks have to be set after this call.
  uint8_t second = static_cast<uint8_t>(onOffOptions[1] & 0xC0);
  if (storesState) second |= kStoresState;
  if (groupFlag) second |= kGroupFlag;
  onOffOptions[1] = second;
  onOffOptions[2] = 0;
}

void YOnOffParameter::InitializeOnOff(YAudioPlugin* newOwner, const YString& newName,
                                      const YString& newShortName, const YString& newHelpText,
                                      bool groupFlag, bool on) {
  SetNames(newOwner, newName, newShortName, newHelpText);
  ResetOptions(groupFlag, true);
  optionsA |= kImmediate;
  defaultOn = on ? 1 : 0;
  StoreState(defaultOn);
  changed = 1;
}

void YOnOffParameter::InitializeOnOffButton(YAudioPlugin* newOwner, const YString& newName,
                                            const YString& newShortName,
                                            const YString& newHelpText, bool groupFlag) {
  SetNames(newOwner, newName, newShortName, newHelpText);
  // Without kStoresState neither Store nor UpdateControl handles the button's state.
  ResetOptions(groupFlag, false);
  defaultOn = 0;
  StoreState(0);
  changed = 1;
  optionsA |= kImmediate | kMomentary;
}

void YOnOffParameter::InitializeMomentaryButton(YAudioPlugin* newOwner, const YString& newName,
                                                bool groupFlag, bool secondFlag) {
  InitializeOnOffButton(newOwner, newName, YString("~"), YString(), groupFlag);
  // These changes must follow InitializeOnOffButton, whose ResetOptions would overwrite them.
  onOffOptions[0] &= static_cast<uint8_t>(~0x10);
  optionsE &= static_cast<uint8_t>(~kGroupHead);
  uint8_t second = static_cast<uint8_t>(onOffOptions[1] & ~(0x04 | 0x08));
  // 0x08 is the bit of kGroupEnd, so IsGroupEnd is true for this button as well. With both flags
  // set and the top bits clear, the byte ends as 0x2C.
  second |= 0x08;
  if (secondFlag) second |= 0x04;
  onOffOptions[1] = second;
}

void YOnOffParameter::InitializeGroupEnd(YAudioPlugin* newOwner, const YString& newName) {
  InitializeOnOffButton(newOwner, newName, YString("~"), YString(), false);
  // The marker is taken from the host's view; the bit that IsGroupEnd reads is set below, after
  // the reset inside InitializeOnOffButton.
  optionsA &= static_cast<uint8_t>(~kHostVisible);
  optionsE &= static_cast<uint8_t>(~kGroupHead);
  onOffOptions[1] |= kGroupEnd;
}

void YOnOffParameter::Store(YArchive& archive, bool force) {
  if (!MayStore(archive) || archive.item == nullptr) return;
  const YString key =
      GetStoreKey(archive.IsStoring() || (archive.flags & YArchive::HashKeys) != 0, force);
  if ((onOffOptions[1] & kStoresState) != 0) StoreState(archive, key, force);
  // Independent of the state above: a button that does not store its state can still store this.
  // Archives with a preset mark neither write nor change it.
  if ((onOffOptions[0] & kStoresCollapsed) != 0 && !archive.HasPresetMark()) {
    YString collapsedKey = key;
    collapsedKey.Append(YString("Collapsed"));
    const YHashedName hashedKey(collapsedKey);
    const bool byDefault = (onOffOptions[0] & kCollapsedByDefault) != 0;
    if (archive.IsStoring()) {
      // When collapsed is the default, an expanded group has to write its 0, since an absent
      // attribute would load as collapsed.
      if (onOffOptions[2] != 0 || byDefault) {
        YVariant v;
        v.SetInt8(static_cast<int8_t>(onOffOptions[2]));
        archive.item->SetAttribute(hashedKey, v);
      }
    } else {
      onOffOptions[2] = archive.item->HasAttribute(hashedKey)
                            ? static_cast<uint8_t>(archive.item->GetAttribute().ToInt() != 0)
                            : static_cast<uint8_t>(byDefault);
    }
  }
  // The group's current preset travels with the plug-in's settings.
  if (groupPresets != nullptr) {
    YString presetKey = key;
    presetKey.Append(YString("PresetManager"));
    // This adds the sub-item when it is missing, on loading too, which is why an empty one is
    // deleted again below.
    YXmlItem* child = archive.item->GetOrAddSubItem(presetKey);
    YArchive sub = archive.ForChild(child);
    groupPresets->GetCurrentPreset().Store(sub);
    if (child->attributes.count == 0 && child->subItems.count == 0) child->Delete();
  }
}

int32_t YOnOffParameter::RandomizeGroup() { return groupPresets != nullptr ? groupPresets->Randomize() : 0; }

void YOnOffParameter::Refresh() {
  UpdateControl();
  if (groupPresets != nullptr) groupPresets->UpdateButtons();
}

namespace {

// Every instance installs it as it is made, and hosts make instances on several threads.
std::atomic<YGroupPresetsFactory>& GroupPresetsFactory() {
  // Created at the first call, so it is ready even for a caller that runs during static
  // initialization.
  static std::atomic<YGroupPresetsFactory> factory{nullptr};
  return factory;
}

}  // namespace

void SetGroupPresetsFactory(YGroupPresetsFactory factory) {
  GroupPresetsFactory().store(factory, std::memory_order_release);
}

void AttachGroupPresets(YOnOffParameter& parameter, const YString& presetSetName, int32_t groupKind) {
  // Pairs with the release store: a thread that sees the factory also sees what the installing
  // thread wrote before it.
  const YGroupPresetsFactory factory = GroupPresetsFactory().load(std::memory_order_acquire);
  if (factory == nullptr) return;
  // Destroys the earlier presets before the factory runs; the assignment alone would do so after
  // the new ones were made.
  parameter.groupPresets.reset();
  parameter.groupPresets = factory(parameter, presetSetName, groupKind);
}

void YOnOffParameter::UpdateControl() {
  YParameter::UpdateControl();
  YControl* shown = GetControl();
  // A control gets the state pushed to it just when the state is a stored one; push buttons are
  // left out.
  if (shown != nullptr && (onOffOptions[1] & kStoresState) != 0) {
    YEditorHook::Get()->SetControlValue(*shown, GetNormalized());
  }
}

void YOnOffParameter::DetachControl() {
  YParameter::DetachControl();
  // Dropped, not deleted, since the control belongs to someone else and may be gone after
  // detaching.
  stateControl = nullptr;
}
