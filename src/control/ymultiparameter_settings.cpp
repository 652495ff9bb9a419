// The "MultiParameter" element: every setting of a multiparameter as one attribute, in both
// directions, with the conditional sections of the modes and the keys of older versions.
#include <cstdio>

#include "control/ymultiparameter.h"
#include "core/ycolor.h"
#include "core/yformatter.h"
#include "core/ykeywordtable.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"

namespace {

// The position of a name is the index kept in Mode, while the name itself is what a state stores.
// Renaming an entry makes states with the former name load as index 0, and moving one changes what
// the index means to the code. The three tables below follow the same rule.
const char* const kModeNames[5] = {"Normal", "Switch", "Trigger", "Banks", "Meter"};
const char* const kValueModeNames[10] = {"Percents",
                                         "Percents (-100% to 100%)",
                                         "By first parameter",
                                         "By bank name",
                                         "By bank names with percents",
                                         "By bank name interpolated",
                                         "By bank name interpolated log",
                                         "By bank number",
                                         "By bank number and name",
                                         "Expression"};
// Store picks the entries 0, 1, 9, 18 and 20 by number when it reads older keys, so these have to
// keep their places.
const char* const kEditorKindNames[33] = {
    "Normal",        "Big",
    "Button",        "Button (label next to it)",
    "Button (label aligned)", "Slider",
    "Slider (label next to it)", "Slider (label aligned)",
    "Check-box",     "Check-boxes",
    "Check-boxes horiz", "Check-boxes horiz below",
    "Switcher",      "Switcher (no arrows)",
    "Selector",      "Selector (big)",
    "Title button",  "Title enable button",
    "XY-pad 1",      "XY-pad 2",
    "XY-pad 3",      "XY-pad 4",
    "Spacer",        "Delimiter",
    "Meter up horizontal", "Meter down horizontal",
    "Meter up",      "Meter down",
    "Bars start",    "Bars start horizontal",
    "Bars end",      "Order",
    "Order big"};
const char* const kPanelTypeNames[19] = {"Panel 1",   "Panel 2",   "Panel 3",   "Panel no title",   "Control 1",
                                         "Control 2", "Control 3", "Control no title", "Display 1", "Display 2",
                                         "Display 3", "Display no title", "Edit 1", "Edit 2", "Edit 3",
                                         "Edit no title", "Color", "Rectangle", "None"};

YKeywordTable<5> g_modes(kModeNames);
YKeywordTable<10> g_valueModes(kValueModeNames);
YKeywordTable<33> g_editorKinds(kEditorKindNames);
YKeywordTable<19> g_panelTypes(kPanelTypeNames);

constexpr uint32_t kNeutralColor = 0x808080;

YHashedName Key(const char* name) { return YHashedName(YString::ConstructFromAscii(name)); }

// Writes the name at index, or finds the index of a stored name. With always false, index 0 leaves
// no attribute, and a missing attribute loads as 0, so the round trip holds. An unknown name loads
// as 0 as well.
template <int N>
void TransferKeyword(YArchive& archive, const char* key, YKeywordTable<N>& table, const char* const (&names)[N],
                     int32_t& index, bool always) {
  YXmlItem& item = *archive.item;
  if (archive.IsStoring()) {
    // The correction reaches the caller's field, since index is a reference: a Mode of 7 is stored
    // as "Normal" and is 0 afterwards.
    if (index < 0 || index >= N) index = 0;
    if (always || index != 0) SetTextAttribute(item, Key(key), names[index]);
    return;
  }
  index = 0;
  if (item.HasAttribute(Key(key))) {
    // GetAttribute takes no key and relies on the HasAttribute call just before it, so the two
    // must stay together.
    const int32_t found = table.Find(item.GetAttribute().ToString());
    index = found > 0 ? found : 0;
  }
}

// Trimmed after the transfer in both directions; a store writes the text as it was.
void TransferTrimmedText(YArchive& archive, const char* key, YString& text) {
  TransferText(archive, Key(key), text);
  text.TrimLeft();
  text.TrimRight();
}


// The neutral grey is left out on a store and assumed on a load without the attribute, so both
// directions must use the same constant.
void TransferColor(YArchive& archive, const char* key, uint32_t& color) {
  if (archive.IsStoring()) {
    if (color != kNeutralColor) SetTextAttribute(*archive.item, Key(key), ColorToHexText(color));
  } else {
    color = archive.item->HasAttribute(Key(key)) ? HexTextToColor(archive.item->GetAttribute().ToString())
                                                 : kNeutralColor;
  }
}

bool StartsWithXY(const YString& text) {
  return text.GetLength() >= 2 && text.GetAt(0) == u'X' && text.GetAt(1) == u'Y';
}

// A count of a stored state that no multiparameter can hold, brought into its range with a
// message in the plug-in's replacement log.
void ClampCount(YAudioPlugin* owner, int32_t index, const char* what, int32_t& count, int32_t low, int32_t high) {
  // A count in range passes without a message. Otherwise the bound it crossed replaces it, with or
  // without an owner; without one there is just no log entry. The message counts from 1, so Index
  // 0 reads "Multiparameter 1".
  if (count >= low && count <= high) return;
  const int32_t clamped = count < low ? low : high;
  if (owner != nullptr) {
    YFormatter text{YString("Multiparameter {0}: {1} {2} is out of range and was set to {3}.")};
    text.Arg(YString::FromInteger(index + 1))
        .Arg(YString::ConstructFromAscii(what))
        .Arg(YString::FromInteger(count))
        .Arg(YString::FromInteger(clamped));
    YString& log = owner->settings->parameterReplacementLog;
    if (!log.IsEmpty()) log.Append(YString("\n"));
    log.Append(text.GetText());
  }
  count = clamped;
}

}  // namespace

// The order of the transfers matters on a load: Mode and ValueMode decide which sections follow,
// DefaultValue is the fallback for Value, Group decides about the selected tab, and BankCount
// bounds the loop over the names. A store can change the object too, as fields of inactive
// sections are reset and some colours are replaced.
void YMultiParameter::Store(YArchive& archive) {
  if (archive.item == nullptr) return;
  YXmlItem& item = *archive.item;
  const bool storing = archive.IsStoring();
  TransferTrimmedText(archive, "Name", Name);
  Enabled.TransferBool(archive, YString("GUIEnabled"), true);
  TransferTrimmedText(archive, "Group", Group);
  TransferTrimmedText(archive, "Info", Info);
  TransferKeyword(archive, "Mode", g_modes, kModeNames, Mode, true);
  if (Mode == kTrigger) {
    StoreBoolAttribute(archive, "Randomizer", Randomizer, false);
    StoreBoolAttribute(archive, "ActLikeRandomizer", ActLikeRandomizer, false);
  } else {
    // Outside their mode the fields return to the defaults of the branch above, in both
    // directions, so what was set in a former mode does not outlive a store. The bank settings
    // below work the same way.
    Randomizer = ActLikeRandomizer = false;
  }
  if (Mode == kBanks) {
    StoreBoolAttribute(archive, "XYPad4Banks", XYPad4Banks, false);
    StoreDoubleAttribute(archive, "BankValuePower", BankValuePower, 1.0);
    StoreDoubleAttribute(archive, "XYRatioPower", XYRatioPower, 3.0);
  } else {
    XYPad4Banks = false;
    XYRatioPower = 3.0;
    BankValuePower = 1.0;
  }
  TransferKeyword(archive, "ValueMode", g_valueModes, kValueModeNames, ValueMode, true);
  StoreBoolAttribute(archive, "MinIsOff", MinIsOff, false);
  StoreBoolAttribute(archive, "MaxIsOff", MaxIsOff, false);
  StoreBoolAttribute(archive, "OriginIsOff", OriginIsOff, false);
  if (ValueMode == kValueModeExpression) {
    TransferText(archive, Key("VMExpression"), VMExpression);
    TransferText(archive, Key("VMExpressionToValue"), VMExpressionToValue);
  } else {
    VMExpression = VMExpressionToValue = YString();
  }
  SwitchTime.TransferDouble(archive, YString("SwitchTime"), 0.0);
  // Refers to the variable behind the StepCount value, so the clamp after the transfer corrects
  // the loaded count itself.
  int32_t& steps = *StepCount.value.GetVariable();
  StepCount.TransferInt(archive, YString("StepCount"), 1);
  if (!storing) ClampCount(Owner, Index, "StepCount", steps, StepCount.value.min, StepCount.value.max);
  Speed.TransferDouble(archive, YString("Speed"), 0.2);
  StoreDoubleAttribute(archive, "DefaultValue", DefaultValue, 0.5);
  StoreDoubleAttribute(archive, "Origin", Origin, 0.0);
  if (!storing) {
    // Plain doubles of a stored state, bounded where the value's range needs it.
    DefaultValue = ClampUnitInterval(DefaultValue);
    // Value falls back to DefaultValue when its attribute is missing, so the default is bounded
    // and handed to the value object before that transfer.
    Value.value.def = DefaultValue;
    Value.value.SetOrigin(Origin);
  }
  Value.TransferDouble(archive, YString("Value"), DefaultValue);
  // A store writes just GUIEditorMode2. A load takes the first it finds of GUIEditorMode2 and
  // GUIEditorMode, and with neither present derives the kind from the switches GUISize and
  // GUICheckBoxes.
  if (storing) {
    TransferKeyword(archive, "GUIEditorMode2", g_editorKinds, kEditorKindNames, EditorKind, true);
  } else if (item.HasAttribute(Key("GUIEditorMode2"))) {
    TransferKeyword(archive, "GUIEditorMode2", g_editorKinds, kEditorKindNames, EditorKind, true);
  } else if (item.HasAttribute(Key("GUIEditorMode"))) {
    const YString old = item.GetAttribute().ToString();
    if (old.IsEmpty()) {
      EditorKind = 0;
    } else if (StartsWithXY(old)) {
      const YString big("XY-pad big");
      const int32_t n = old.GetLength() < 10 ? old.GetLength() : 10;
      // "XY-pad big", in any case and with anything after it, becomes 20, the entry "XY-pad 3".
      // "XY-pad 1" is compared over its 8 units, differs in the last one and becomes 18.
      EditorKind = old.CompareNoCase(0, big, 0, n) == 0 ? 20 : 18;
    } else {
      const int32_t found = g_editorKinds.Find(old);
      EditorKind = found > 0 ? found : 0;
    }
  } else {
    const bool size = yxml::ReadBool(item, "GUISize", !(Owner != nullptr && Owner->MultiParameterOptions().MultiParameterSameRowDefault));
    const bool checkBoxes = yxml::ReadBool(item, "GUICheckBoxes", false);
    // Check-boxes win over the size: 9 is "Check-boxes", 1 is "Big" and 0 is "Normal". With
    // neither attribute present the result is "Big", unless the owner's options turn the same-row
    // default on, which gives "Normal".
    EditorKind = checkBoxes ? 9 : size ? 1 : 0;
  }
  const bool sameRowDefault = Owner != nullptr && Owner->MultiParameterOptions().MultiParameterSameRowDefault;
  if (storing) {
    // Written whatever its value, because the fallback of a load comes from the owner's options: a
    // left-out attribute could read back differently under other options.
    SetBoolAttribute(item, "GUISameRow", SameRow);
  } else {
    SameRow = yxml::ReadBool(item, "GUISameRow", sameRowDefault);
  }
  StoreBoolAttribute(archive, "GUISeparateCollapse", SeparateCollapse, false);
  Visible.TransferBool(archive, YString("GUIVisible"), true);
  StoreBoolAttribute(archive, "GUICollapsed", Collapsed, false);
  StoreBoolAttribute(archive, "GUIResizable", Resizable, true);
  StoreBoolAttribute(archive, "GUIResizableY", ResizableY, false);
  StoreBoolAttribute(archive, "GUIShowName", ShowName, true);
  StoreBoolAttribute(archive, "GUIAllowSteppedContinous", AllowSteppedContinuous, false);
  StoreBoolAttribute(archive, "GUIFineControl", FineControl, false);
  StoreBoolAttribute(archive, "GUIAdvanced", Advanced, false);
  RecomputeIncrements();
  StoreBoolAttribute(archive, "GUIRandomizable", Randomizable, true);
  StoreBoolAttribute(archive, "GUIFuncDisabled", FuncDisabled, false);
  StoreBoolAttribute(archive, "MachineLearningEnable", MachineLearningEnable, true);
  StoreBoolAttribute(archive, "Storable", Storable, true);
  StoreBoolAttribute(archive, "StorableInPresets", StorableInPresets, true);
  StoreBoolAttribute(archive, "ControlsMPs", ControlsMPs, false);
  StoreBoolAttribute(archive, "GenerateDoc", GenerateDoc, true);
  if (storing) {
    // A colour with a zero top byte is replaced by the neutral one, in the field as well, and then
    // gets no attribute: 0x00FF0000 is not stored, 0xFFFF0000 is.
    if ((Color >> 24) == 0) Color = kNeutralColor;
    if ((GroupColor >> 24) == 0) GroupColor = kNeutralColor;
  }
  TransferColor(archive, "GUIColor", Color);
  TransferColor(archive, "GUIGroupColor", GroupColor);
  // Needs a '#' after at least one other character: "Osc#A" gives 3, while "#A" gives 0 and skips
  // the transfer, which leaves SelectedTab as it was.
  const int32_t hash = Group.FindNoCase(YString("#"));
  if (hash > 0) StoreIntAttribute(archive, "GUISelectedTab", SelectedTab, 0);
  TransferKeyword(archive, "GUIPanelType", g_panelTypes, kPanelTypeNames, PanelType, false);
  // By the order of kModeNames this takes in Meter as well as Banks, unlike the section for Banks
  // alone further up.
  if (Mode >= kBanks) {
    StoreIntAttribute(archive, "BankCount", BankCount, 4);
    if (!storing) ClampCount(Owner, Index, "BankCount", BankCount, kMinBankCount, kMaxBankCount);
    // The loop below indexes both name lists up to BankCount, so the count is bounded and the
    // lists are resized before it. Its keys count from 0: BankName0 goes with BankNameCheck0.
    ResizeBanks();
    StoreBoolAttribute(archive, "CyclicMode", CyclicMode, false);
    for (int32_t i = 0; i < BankCount; ++i) {
      YString key("BankName");
      key.Append(YString::FromInteger(i));
      TransferText(archive, YHashedName(key), BankNames[i]);
      YString check("BankNameCheck");
      check.Append(YString::FromInteger(i));
      TransferText(archive, YHashedName(check), BankCheckNames[i]);
    }
  } else if (!storing) {
    ClearBanks();
  }
  StoreBoolAttribute(archive, "ParameterRangesEnabled", ParameterRangesEnabled, true);
  // Overrules the attribute just read: a state without a single "Parameter" element loads with the
  // ranges off, even if it says they are on.
  if (!storing && ParameterRangesEnabled && item.FindSubItem(YString("Parameter")) == nullptr) {
    ParameterRangesEnabled = false;
  }
}

// The links travel apart from the settings of Store. Setup follows a load only, once the new links
// are in place.
void YMultiParameter::StoreLinks(YArchive& archive) {
  TransferLinks(archive);
  if (archive.IsStoring()) return;
  Setup();
}
