// The controls of the product description's "control" elements: which skinned control each
// type makes, on which value, and how it is bound.
#include <algorithm>
#include <atomic>

#include "control/ymultiparameter.h"
#include "core/ycolor.h"
#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/yvariant.h"
#include "gui/controls/ymeterelement.h"
#include "gui/controls/yskinbutton.h"
#include "gui/controls/yskindropdown.h"
#include "gui/controls/yskinimage.h"
#include "gui/controls/yskinknob.h"
#include "gui/controls/yskinneedle.h"
#include "gui/controls/yskinordercontrol.h"
#include "gui/controls/yskinslider.h"
#include "gui/controls/yskinswitch.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/controls/yskinxypad.h"
#include "gui/description/yitemlistvalue.h"
#include "gui/description/yproducteditor.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/yquickscreenshot.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yguidescription.h"

namespace {

// An EditorKind equal to either of these two values reverses the display:
// BuildMultiParameterControl inverts the knob's filler, and BuildMeterControl uses entry 1 of
// MeterGraphs instead of entry 0.
constexpr int32_t kMeterDownHorizontal = 25;
constexpr int32_t kMeterDown = 27;
// The key of the number a builder leaves on a control for its handler.
constexpr int32_t kNumberTag = 0;

// Repaints a control whenever a parameter it shows, but does not edit, changes.
class RepaintOnChange : public YEventReceiver {
 public:
  // Registers this object's own address with the parameter, so it must not move afterwards.
  // BuildMeterControl therefore keeps each instance behind a unique_ptr, which leaves the address
  // unchanged when the followers vector grows.
  RepaintOnChange(YParameter& parameter, YControl* shown) : control(shown) {
    parameter.Changed.AddHandler(this, &RepaintOnChange::OnChanged);
  }
  void OnChanged(YEventArgs* args) {
    static_cast<void>(args);
    control->Actualise();
  }
  // Not owned. The control has to stay alive for as long as the parameter's Changed event can
  // reach this object.
  YControl* control;
};

// One replaceable builder under a fixed name. The pointer is null until a builder is installed,
// and it is atomic so that installing and looking up may happen on different threads without a
// lock.
struct BuilderEntry {
  const char* name;
  std::atomic<YEditorElementBuilder> builder{nullptr};
};

// The table has a fixed set of rows. A builder offered under a name without a row here is not
// stored, so a new element kind needs its row first.
BuilderEntry g_builders[] = {{"analyzer"}, {"tuner"}};

// The result points into the static table, so it stays valid for the whole run; a name without a
// row gives null.
BuilderEntry* FindBuilderEntry(const YString& name) {
  for (BuilderEntry& entry : g_builders) {
    if (yeditordescription::SameName(name, entry.name)) return &entry;
  }
  return nullptr;
}

// The pad is the face of a morph over the multiparameter's banks: one point per bank, the
// weights of the multiparameter's own exponent, and each point named after its bank.
void ShowBanksOnPad(YSkinXYPad& pad, YMultiParameter& multi) {
  pad.SetMorphCorners(multi.BankCount);
  // The pad receives the address of the exponent, not a copy, so it reads later changes too. The
  // multiparameter must outlive the pad.
  pad.exponent = &multi.XYRatioPower;
  pad.exponentBound = true;
  // Bounds the loop by the label slots as well as by the banks, so a multiparameter with more
  // banks than slots leaves the extra ones unlabelled.
  const int32_t n = std::min(multi.BankCount, static_cast<int32_t>(pad.cornerLabels.size()));
  for (int32_t i = 0; i < n; ++i) {
    // The index is tested first because BankNames may be shorter than the bank count. A bank past
    // its end is treated like one with an empty name and gets a letter: index 2 becomes 'A' + 2,
    // which is "C".
    YString name = i < multi.BankNames.GetCount() ? multi.BankNames[i] : YString();
    if (name.IsEmpty()) {
      const char16_t letter = static_cast<char16_t>(u'A' + i);
      name = YString(&letter, 1);
    }
    pad.cornerLabels[static_cast<size_t>(i)] = YCaptionHandle(name, YCaptionHandle::kValueFlags);
  }
}

// Being noreturn, it lets the range checks below stand as plain guards: the code after a check can
// rely on the number being in range.
[[noreturn]] void ThrowMessage(const YString& message) { throw YException(YString(), message, kErrorGeneral); }

// The presets button shows the current preset of its section and opens the browser, both
// answered by the plug-in; a plug-in that keeps no product presets gets no button.
YControl* BuildPresetsButton(CustomPluginEditor& editor, const YString& target, YXmlItem& element,
                             CustomPluginEditor::ElementBuild& build) {
  // The cast also gives null when the editor has no plug-in, so both cases end in the same early
  // return, before a control is created.
  auto* host = dynamic_cast<YPresetsButtonHost*>(editor.plugin);
  if (host == nullptr) return nullptr;
  auto* button = new YSkinPresetsButton(&editor, target, host);
  button->ReadSkin(element, editor.GetImageSource());
  // The build gets the addresses of the scale members rather than their values, so a later layout
  // scale can be written straight into the control. The other builders that set these pointers
  // follow the same scheme.
  build.scaleX = &button->scaleX;
  build.scaleY = &button->scaleY;
  build.showHelp = false;
  return button;
}

}  // namespace

// Swaps in one atomic step and hands back the former builder, so a caller can restore it later;
// passing null uninstalls. A null result means either that nothing was installed or that the name
// has no row.
YEditorElementBuilder SetEditorElementBuilder(const char* name, YEditorElementBuilder builder) {
  BuilderEntry* entry = FindBuilderEntry(YString::ConstructFromAscii(name));
  return entry != nullptr ? entry->builder.exchange(builder) : nullptr;
}

// Null covers both an unknown name and a known one whose builder has not been installed.
YEditorElementBuilder FindEditorElementBuilder(const YString& name) {
  BuilderEntry* entry = FindBuilderEntry(name);
  return entry != nullptr ? entry->builder.load() : nullptr;
}

using yeditordescription::ReadInt;
using yeditordescription::ReadText;
using yeditordescription::SameName;

// Tests the type against one name after another; an empty type means a knob. A branch typically
// creates the control on the multiparameter's value, reads its skin, hands its scale members to
// the build and attaches it so that value and control follow each other. The result is null for an
// unknown type.
YControl* CustomPluginEditor::BuildMultiParameterControl(const YString& type, YXmlItem& element,
                                                         YMultiParameter& multi, ElementBuild& build) {
  const YString itemName = ReadText(element, "target");
  YControl* previous = build.previousValueControl;
  // Cleared before any branch runs, so only a control that registers itself can be followed by the
  // next element. Knobs and sliders do so; after a menu, for example, a knob with followprevctrl
  // finds no leader.
  build.previousValueControl = nullptr;

  if (type.IsEmpty()) {
    auto* knob = new YSkinKnob(this, itemName, multi.Value.GetValueObject(), false);
    knob->parameter = &multi.Value;
    knob->ReadSkin(element, GetImageSource());
    if (multi.EditorKind == kMeterDownHorizontal || multi.EditorKind == kMeterDown) {
      knob->fillerInverted = true;
    }
    // Stepped values are chosen, not typed.
    if (!multi.HasContinuousValue()) knob->options &= static_cast<uint8_t>(~YValueControl::kTextEntry);
    // A meter shows what the audio side measures and takes no input.
    if (multi.Mode == YMultiParameter::kMeter) knob->flags.acceptsInput = 0;
    // A missing attribute reads as 0, meaning no following. Help is switched off for a follower
    // even if there was no control before it to follow.
    if (ReadInt(element, "followprevctrl", 0) != 0) {
      // Each keeps the other: the leader's repaints reach the knob, and the knob shows its
      // value while the leader is dragged.
      if (previous != nullptr) knob->Follow(previous);
      build.showHelp = false;
    }
    Attach(multi.Value, knob);
    // The knob becomes the leader for the next element, even if it follows another itself. With
    // three knobs A, B and C, where B and C ask to follow, C follows B and not A.
    build.previousValueControl = knob;
    build.scaleX = &knob->scaleX;
    build.scaleY = &knob->scaleY;
    return knob;
  }
  if (SameName(type, "units")) {
    auto* text = new YSkinValueText(this, itemName, &multi.Value);
    text->ReadSkin(element, GetImageSource());
    Attach(multi.Value, text);
    build.scaleX = &text->scaleX;
    build.scaleY = &text->scaleY;
    return text;
  }
  if (SameName(type, "switch")) {
    auto* button = new YSkinSwitch(this, itemName, multi.Value.GetValueObject(), false);
    button->ReadSkin(element, GetImageSource());
    build.scaleX = &button->scaleX;
    build.scaleY = &button->scaleY;
    // Only a switch that is not a trigger is attached to the value. A trigger goes another way:
    // the press raises switchedOnEvent, OnTriggerPressed reads the tag and calls Press on the
    // multiparameter at that place.
    if (multi.Mode == YMultiParameter::kTrigger) {
      // A trigger fires on each press and shows the press, not a value it keeps; the
      // switch carries the multiparameter's place in the list for the handler.
      button->showPressedState = true;
      // OnTriggerPressed uses this number as a zero-based index into plugin->MultiParameters, so
      // Index must equal the multiparameter's position there.
      button->tags.InsertValue(kNumberTag, multi.Index);
      button->switchedOnEvent.AddHandler(this, &CustomPluginEditor::OnTriggerPressed);
    } else {
      Attach(multi.Value, button);
    }
    return button;
  }
  if (SameName(type, "menu")) {
    // The list is made once per editor; the first drop-down of it owns the value.
    const bool madeHere = multi.ListValue == nullptr;
    YItemListValue* list = multi.BuildItemList();
    auto* menu = new YSkinDropDown(this, itemName, list, madeHere);
    menu->ReadSkin(element, GetImageSource());
    build.scaleX = &menu->scaleX;
    build.scaleY = &menu->scaleY;
    // The choice moves the multiparameter before the binding reports it.
    menu->changeEvent.AddHandler(&multi, &YMultiParameter::OnItemSelected);
    Attach(multi.Value, menu, &multi);
    return menu;
  }
  if (SameName(type, "slider")) {
    auto* slider = new YSkinSlider(this, itemName, multi.Value.GetValueObject(), false);
    slider->ReadSkin(element, GetImageSource());
    build.scaleX = &slider->scaleX;
    build.scaleY = &slider->scaleY;
    Attach(multi.Value, slider);
    if (!multi.HasContinuousValue()) slider->options &= static_cast<uint8_t>(~YValueControl::kTextEntry);
    if (multi.Mode == YMultiParameter::kMeter) slider->flags.acceptsInput = 0;
    // A slider can lead the next knob, but it does not read followprevctrl and so does not follow
    // anything itself.
    build.previousValueControl = slider;
    return slider;
  }
  if (SameName(type, "xypad")) {
    const YString second = ReadText(element, "target2");
    // Starts at a value the range check refuses, so a target2 from which no number is stored ends
    // in the exception and not in a wrong index.
    int32_t n = 0;
    YString::ParseInteger(second, n);
    // Numbers in the description count from 1. With 8 multiparameters, "8" selects
    // MultiParameters[7], while "0" and "9" are refused here, before the list is indexed.
    if (n < 1 || n > build.multiCount) {
      throw YException(YString(),
                       YFormatter(YString("XY pad attached to multiparameter {0} by specifying '{2}' "
                                          "(mp count is {1})."))
                           .ArgInt(n - 1)
                           .ArgInt(build.multiCount)
                           .Arg(second),
                       kErrorGeneral);
    }
    YMultiParameter& vertical = *plugin->MultiParameters[n - 1];
    auto* pad = new YSkinXYPad(this, itemName, multi.Value.GetValueObject(), vertical.Value.GetValueObject());
    // The morph face needs more than two banks and another multiparameter after this one in the
    // list: with 8 of them, the one at index 7 gets an ordinary pad. The corners are set before
    // the skin is read.
    if (multi.Mode == YMultiParameter::kBanks && multi.BankCount > 2 && multi.XYPad4Banks &&
        multi.Index + 1 < build.multiCount) {
      ShowBanksOnPad(*pad, multi);
    }
    pad->ReadSkin(element, GetImageSource());
    build.scaleX = &pad->scaleX;
    build.scaleY = &pad->scaleY;
    // The one pad is attached to both values, so a change of either axis reaches it.
    Attach(multi.Value, pad);
    Attach(vertical.Value, pad);
    // The link runs both ways, so either value leads to the other. A later pad on one of these
    // multiparameters replaces that side's link.
    multi.XYPartner = &vertical.Value;
    vertical.XYPartner = &multi.Value;
    return pad;
  }
  if (SameName(type, "image")) {
    auto* picture = new YSkinImage(this, itemName);
    picture->ReadSkin(element, GetImageSource());
    Attach(multi.Value, picture);
    build.showHelp = false;
    return picture;
  }
  if (SameName(type, "needle")) {
    auto* needle = new YSkinNeedle(this, itemName, multi.Value.GetValueObject());
    needle->position = ReadPointAttribute(element, YString("pos"), YPoint{0, 0});
    needle->ReadSkin(element, GetImageSource());
    build.scaleX = &needle->scaleX;
    build.scaleY = &needle->scaleY;
    Attach(multi.Value, needle);
    return needle;
  }
  if (SameName(type, "text")) return BuildLabel(element, &multi, build);
  if (SameName(type, "set")) {
    auto* ratio = new YSkinRatio(this, itemName, &multi.Value);
    ratio->ReadSkin(element, GetImageSource());
    build.showHelp = false;
    return ratio;
  }
  if (SameName(type, "order")) return BuildOrderControl(element, multi, build);
  if (SameName(type, "meter")) return BuildMeterControl(element, multi);
  // Types no description defines build nothing, and a knob after one still follows the
  // control before it.
  build.previousValueControl = previous;
  return nullptr;
}

// multi may be null, which gives a label bound to no value; the "text" type passes its own
// multiparameter.
YControl* CustomPluginEditor::BuildLabel(YXmlItem& element, YMultiParameter* multi, ElementBuild& build) {
  auto* label = new YSkinLabel(this, ReadText(element, "target"));
  label->ReadSkin(element, GetImageSource());
  build.scaleX = &label->scaleX;
  build.scaleY = &label->scaleY;
  if (multi != nullptr) Attach(multi->Value, label);
  build.showHelp = false;
  return label;
}

// The items are bound first, because both the count check and the matching of enableparams depend
// on GetItemCount.
YControl* CustomPluginEditor::BuildOrderControl(YXmlItem& element, YMultiParameter& multi, ElementBuild& build) {
  auto* tabOrder = new YSkinOrderControl(this, ReadText(element, "target"), &multi.Value);
  tabOrder->plugin = plugin;
  tabOrder->orderEvent.AddHandler(this, &CustomPluginEditor::OnOrderMoved);
  // The items of Info are held to what the skin's own item list may hold.
  if (multi.BindOrderControl(*tabOrder) &&
      (tabOrder->GetItemCount() < 2 || tabOrder->GetItemCount() > YPermutation::kMaximumCount)) {
    // Reached only when BindOrderControl returned true. Both limits are usable counts: 2 and
    // kMaximumCount pass, 1 does not.
    ThrowMessage(YString("Unusable number of items for order control."));
  }
  tabOrder->ReadSkin(element, GetImageSource());
  build.scaleX = &tabOrder->scaleX;
  build.scaleY = &tabOrder->scaleY;
  Attach(multi.Value, tabOrder);
  YString enabling = ReadText(element, "enableparams");
  if (enabling.IsEmpty()) return tabOrder;
  // Commas and semicolons both separate fields: "3,4;5" becomes "3;4;5" and gives three numbers.
  enabling.ReplaceChar(u',', YString(";"));
  YStringArray fields;
  yeditordescription::SplitFields(enabling, u';', fields);
  // There must be exactly one number per item, in item order, since field i becomes the switch of
  // item i. An order of four items refuses "3,4,5".
  if (fields.GetCount() != tabOrder->GetItemCount()) ThrowMessage(YString("Order has incorrect number of enableparams."));
  const int32_t m = build.multiCount;
  for (int32_t i = 0; i < fields.GetCount(); ++i) {
    int32_t n = 0;
    YString::ParseInteger(fields[i], n);
    if (n < 1 || n > m) {
      ThrowMessage(YFormatter(YString("Control attached to multiparameter {0} (mp count is {1}).")).ArgInt(n - 1).ArgInt(m).GetText());
    }
    YParameter* enabler = &plugin->MultiParameters[n - 1]->Value;
    // Item i's switch; the list may already hold the references of the items' own texts.
    if (tabOrder->itemSwitches.size() <= static_cast<size_t>(i)) tabOrder->itemSwitches.resize(i + 1, nullptr);
    tabOrder->itemSwitches[i] = enabler;
    // One parameter may enable several items: with "3,3" both slots point to the same parameter,
    // and the handler is still added once.
    enabler->Changed.AddUniqueHandler(tabOrder, &YOrderControl::OnItemSwitchChanged);
  }
  return tabOrder;
}

YControl* CustomPluginEditor::BuildMeterControl(YXmlItem& element, YMultiParameter& multi) {
  auto* display = new YMeterElement(this, ReadText(element, "target"));
  // The meter is not attached like the editable controls; this receiver repaints it on each change
  // of the value. The editor's followers list owns the receiver.
  followers.push_back(std::make_unique<RepaintOnChange>(multi.Value, display));
  const YColor first = yxml::ReadColour(element, "color1", HexTextToColor(YString("000000FF")));
  const YColor second = yxml::ReadColour(element, "color2", HexTextToColor(YString("000000FF")));
  display->lineSize = ReadInt(element, "linesize", 0);
  const int32_t index = multi.EditorKind == kMeterDownHorizontal || multi.EditorKind == kMeterDown ? 1 : 0;
  // The colours are stored in the multiparameter, not in the control, so two meters on one
  // multiparameter share them and the one built last decides.
  multi.MeterGraphs[index].colors[0] = first;
  multi.MeterGraphs[index].colors[1] = second;
  display->graphs.push_back(YMeterElement::Graph{&multi, index});
  // The result is unused here. The next statement reads the size with a default of 0, 0, so on its
  // own it would accept an element that gives none.
  element.GetRequiredAttribute("size");
  const YPoint extent = ReadPointAttribute(element, YString("size"), YPoint{0, 0});
  display->SetSize(extent.x, extent.y);
  return display;
}

// The target lists one-based multiparameter numbers, and the first one owns the flag. With
// "3,5,6", the PresetLock of all three points to the OwnPresetLock of number 3, so a single switch
// locks them together.
YControl* CustomPluginEditor::BuildLockControl(const YString& target, YXmlItem& element, ElementBuild& build) {
  build.previousValueControl = nullptr;
  // The lock has two states whatever the element says.
  YVariant two;
  two.SetText(YString("2"));
  // Written into the element itself, and it has to happen before ReadSkin below reads that
  // element.
  element.SetAttribute(YHashedName(YString::ConstructFromAscii("count")), two);
  YStringArray fields;
  yeditordescription::SplitFields(target, u',', fields);
  const int32_t m = build.multiCount;
  // Returns a number from 1 to m or throws, so callers can subtract 1 and index the list without a
  // further check.
  auto number = [&](const YString& field) {
    int32_t n = 0;
    YString::ParseInteger(field, n);
    if (n < 1 || n > m) ThrowMessage(YFormatter(YString("Invalid lock multiparameter number {0}.")).ArgInt(n).GetText());
    return n;
  };
  YMultiParameter& owner = *plugin->MultiParameters[number(fields.GetCount() > 0 ? fields[0] : YString()) - 1];
  // Every number is checked before any is linked: a refused lock leaves no multiparameter
  // sharing its flag.
  for (const YString& field : fields) number(field);
  for (const YString& field : fields) plugin->MultiParameters[number(field) - 1]->PresetLock = &owner.OwnPresetLock;
  // Reduces any non-zero flag to 1 before the switch is put on it, so a stored 5 becomes 1 and
  // matches the switch's two states.
  owner.OwnPresetLock = owner.OwnPresetLock != 0 ? 1 : 0;
  // The value object is created for this switch alone and passed with true, whereas switches on a
  // parameter's existing value pass false.
  auto* lock = new YSkinSwitch(this, target, new YBoolValue(&owner.OwnPresetLock), true);
  lock->ReadSkin(element, GetImageSource());
  build.scaleX = &lock->scaleX;
  build.scaleY = &lock->scaleY;
  build.showHelp = false;
  return lock;
}

void CustomPluginEditor::OnOrderMoved(YEventArgs* args) {
  // The cast relies on this handler being added to controls only, as BuildOrderControl does. The
  // move is then passed on as an ordinary change of that control.
  if (args != nullptr && args->sender != nullptr) ExecuteOnChange(static_cast<YControl*>(args->sender));
}

// Creates a switch for the command and records the pair in commands, where the click and change
// handlers later look it up by control. The presets button leaves before that and is not in the
// list.
YControl* CustomPluginEditor::BuildCommandControl(const YString& target, YXmlItem& element,
                                                  ElementBuild& build) {
  build.previousValueControl = nullptr;
  const YEditorCommand command = FindEditorCommand(target);
  if (command == YEditorCommand::kPresets) return BuildPresetsButton(*this, target, element, build);
  YGuiDescription* description = GetDescription();
  // Stays -1 for commands other than previous and next preset, and the tag below is then left out.
  int32_t presetIndex = -1;
  if (command == YEditorCommand::kPresetPrev || command == YEditorCommand::kPresetNext) {
    // Looked up before the switch exists, so an unknown id leaves no control behind.
    presetIndex = description != nullptr ? description->FindPresetIndex(ReadText(element, "presetid")) : -1;
    // An editor without a description ends here as well, because its index stays -1.
    if (presetIndex < 0) ThrowMessage(YString("Unknown preset ID."));
  }
  auto* button = new YSkinSwitch(this, target, nullptr, false);
  button->ReadSkin(element, GetImageSource());
  build.scaleX = &button->scaleX;
  build.scaleY = &button->scaleY;
  build.showHelp = false;
  commands.push_back({button, command});
  if (presetIndex >= 0) button->tags.InsertValue(kNumberTag, presetIndex);
  // Cases that break also get the click handler; cases that return do not. The slot switches thus
  // have both a value and a click action, bypass works through its parameter alone, and
  // oversampling reacts to its value changing.
  switch (command) {
    case YEditorCommand::kSlotA:
      if (description != nullptr) button->SetValueObject(&description->slotASwitch, false);
      break;
    case YEditorCommand::kSlotB:
      if (description != nullptr) button->SetValueObject(&description->slotBSwitch, false);
      break;
    case YEditorCommand::kBypass:
      // The bypass switch is the plug-in's bypass parameter, which the host hears.
      button->SetValueObject(plugin->Bypass.GetValueObject(), false);
      Attach(plugin->Bypass, button);
      return button;
    case YEditorCommand::kOversampling:
      if (description != nullptr) button->SetValueObject(&description->oversampling, false);
      button->changeEvent.AddHandler(this, &CustomPluginEditor::OnCommandChanged);
      return button;
    case YEditorCommand::kNone:
      // A switch that does nothing.
      return button;
    default:
      break;
  }
  button->clickEvent.AddHandler(this, &CustomPluginEditor::OnCommandClicked);
  return button;
}

void CustomPluginEditor::OnTriggerPressed(YEventArgs* args) {
  auto* sender = args != nullptr ? static_cast<YControl*>(args->sender) : nullptr;
  int64_t index = -1;
  if (sender == nullptr || plugin == nullptr || !sender->tags.FindValue(kNumberTag, index)) return;
  // The range is checked on the 64-bit value, so the narrowing cast cannot turn an oversized
  // number into a valid index.
  if (index >= 0 && index < plugin->MultiParameters.GetCount()) plugin->MultiParameters[static_cast<int32_t>(index)]->Press();
}

void CustomPluginEditor::OnCommandClicked(YControlPositionArgs* args) {
  YControl* sender = args != nullptr ? static_cast<YControl*>(args->sender) : nullptr;
  // Finds the command by the identity of the control. Every branch returns after the match, so the
  // loop does not go on over commands once an action has run, even if that action changed the
  // list.
  for (const auto& [control, command] : commands) {
    if (control != sender) continue;
    if (command == YEditorCommand::kGui) {
      YEventArgs post;
      post.sender = this;
      // Posted to the global queue instead of raised directly, because this code still runs inside
      // the click of a button that belongs to the editor being reloaded.
      reloadEvent.Post(&GlobalEventQueue, &post);
      return;
    }
    if (command == YEditorCommand::kMenu) {
      // The actions object may be absent; the click then does nothing. The menu opens at the
      // button's position, unlike on a right click, where it opens at the pointer.
      if (YEditorCommandActions* actions = GetEditorCommandActions()) {
        actions->ShowSettingsMenu(*this, control->position);
      }
      return;
    }
    if (YEditorCommandActions* actions = GetEditorCommandActions()) actions->Run(*this, command, control);
    return;
  }
}

// Same lookup as for clicks but without special commands; BuildCommandControl adds it for
// oversampling only.
void CustomPluginEditor::OnCommandChanged(YEventArgs* args) {
  YControl* sender = args != nullptr ? static_cast<YControl*>(args->sender) : nullptr;
  for (const auto& [control, command] : commands) {
    if (control != sender) continue;
    if (YEditorCommandActions* actions = GetEditorCommandActions()) actions->Run(*this, command, control);
    return;
  }
}

void CustomPluginEditor::OnRightClick(YControlPositionArgs* args) {
  if (args == nullptr) return;
  // The editor's window has no caption panel: its background takes the framework windows'
  // developer click instead, a numbered picture with Ctrl and Shift, the control structure
  // with Alt as well.
  constexpr uint8_t kBoth = YControlEvent::kControl | YControlEvent::kShift;
  const uint8_t modifiers = GetModifierKeys();
  // Comparing with the whole mask requires both keys. Ctrl alone leaves a non-zero but different
  // result and goes on to the settings menu.
  if ((modifiers & kBoth) == kBoth) {
    if ((modifiers & YControlEvent::kAlt) != 0) {
      // An empty string means the dump succeeded; other text is shown to the user.
      const YString error = DumpControlStructure();
      if (!error.IsEmpty()) ErrorBox(this, MessageText(error));
    } else {
      SaveQuickScreenshot(this);
    }
    return;
  }
  if (YEditorCommandActions* actions = GetEditorCommandActions()) {
    actions->ShowSettingsMenu(*this, YPoint{args->x, args->y});
  }
}
