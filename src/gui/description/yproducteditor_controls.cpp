// The controls of the product description's "control" elements: which skinned control each
// type makes, on which value, and how it is bound.
#include "control/ymultiparameter.h"
#include "core/yvariant.h"
#include "core/yexception.h"
#include "core/yformatter.h"
#include "gui/control/ycontrolevent.h"
#include "gui/controls/yskindropdown.h"
#include "gui/controls/yskinimage.h"
#include "gui/controls/yskinknob.h"
#include "gui/controls/yskinneedle.h"
#include "gui/controls/yskinslider.h"
#include "gui/controls/yskinswitch.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/controls/yskinxypad.h"
#include "gui/description/yguidescription.h"
#include "gui/description/yitemlistvalue.h"
#include "gui/description/yproducteditor.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/yquickscreenshot.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"

namespace {

constexpr int32_t kMeterDownHorizontal = 25;
constexpr int32_t kMeterDown = 27;

}  // namespace

using yeditordescription::ReadInt;
using yeditordescription::ReadText;
using yeditordescription::SameName;

YControl* CustomPluginEditor::BuildMultiParameterControl(const YString& type, YXmlItem& element,
                                                         YMultiParameter& multi, ElementBuild& build) {
  const YString name = ReadText(element, "target");
  YControl* previous = build.previousValueControl;
  build.previousValueControl = nullptr;

  if (type.IsEmpty()) {
    auto* knob = new YSkinKnob(this, name, multi.Value.GetValueObject(), false);
    knob->parameter = &multi.Value;
    knob->ReadSkin(element, GetImageSource());
    if (multi.EditorKind == kMeterDownHorizontal || multi.EditorKind == kMeterDown) {
      knob->fillerInverted = true;
    }
    // Stepped values are chosen, not typed.
    if (!multi.HasContinuousValue()) knob->options &= static_cast<uint8_t>(~YValueControl::kTextEntry);
    // A meter shows what the audio side measures and takes no input.
    if (multi.Mode == YMultiParameter::kMeter) knob->flags.acceptsInput = 0;
    if (ReadInt(element, "followprevctrl", 0) != 0) {
      if (previous != nullptr) {
        knob->followedControl = previous;
        if (auto* leader = dynamic_cast<YSkinKnob*>(previous)) leader->followingControl = knob;
      }
      build.showHelp = false;
    }
    Attach(multi.Value, knob);
    build.previousValueControl = knob;
    build.scaleX = &knob->scaleX;
    build.scaleY = &knob->scaleY;
    return knob;
  }
  if (SameName(type, "units")) {
    auto* text = new YSkinValueText(this, name, &multi.Value);
    text->ReadSkin(element, GetImageSource());
    Attach(multi.Value, text);
    build.scaleX = &text->scaleX;
    build.scaleY = &text->scaleY;
    return text;
  }
  if (SameName(type, "switch")) {
    auto* button = new YSkinSwitch(this, name, multi.Value.GetValueObject(), false);
    button->ReadSkin(element, GetImageSource());
    build.scaleX = &button->scaleX;
    build.scaleY = &button->scaleY;
    if (multi.Mode == YMultiParameter::kTrigger) {
      // A trigger fires on each press and shows the press, not a value it keeps.
      button->showPressedState = true;
      button->switchedOnEvent.AddHandler(this, &CustomPluginEditor::OnTriggerPressed);
      triggers.push_back({button, &multi});
    } else {
      Attach(multi.Value, button);
    }
    return button;
  }
  if (SameName(type, "menu")) {
    // The list is made once per editor; the first drop-down of it owns the value.
    const bool madeHere = multi.ListValue == nullptr;
    YItemListValue* list = multi.BuildItemList();
    auto* menu = new YSkinDropDown(this, name, list, madeHere);
    menu->ReadSkin(element, GetImageSource());
    build.scaleX = &menu->scaleX;
    build.scaleY = &menu->scaleY;
    // The choice moves the multiparameter before the binding reports it.
    menu->changeEvent.AddHandler(&multi, &YMultiParameter::OnItemSelected);
    Attach(multi.Value, menu, &multi);
    return menu;
  }
  if (SameName(type, "slider")) {
    auto* slider = new YSkinSlider(this, name, multi.Value.GetValueObject(), false);
    slider->ReadSkin(element, GetImageSource());
    build.scaleX = &slider->scaleX;
    build.scaleY = &slider->scaleY;
    Attach(multi.Value, slider);
    if (!multi.HasContinuousValue()) slider->options &= static_cast<uint8_t>(~YValueControl::kTextEntry);
    if (multi.Mode == YMultiParameter::kMeter) slider->flags.acceptsInput = 0;
    build.previousValueControl = slider;
    return slider;
  }
  if (SameName(type, "xypad")) {
    const YString second = ReadText(element, "target2");
    int32_t n = 0;
    YString::ParseInteger(second, n);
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
    auto* pad = new YSkinXYPad(this, name, multi.Value.GetValueObject(), vertical.Value.GetValueObject());
    pad->ReadSkin(element, GetImageSource());
    build.scaleX = &pad->scaleX;
    build.scaleY = &pad->scaleY;
    Attach(multi.Value, pad);
    Attach(vertical.Value, pad);
    return pad;
  }
  if (SameName(type, "image")) {
    auto* picture = new YSkinImage(this, name);
    picture->ReadSkin(element, GetImageSource());
    Attach(multi.Value, picture);
    build.showHelp = false;
    return picture;
  }
  if (SameName(type, "needle")) {
    auto* needle = new YSkinNeedle(this, name, multi.Value.GetValueObject());
    needle->position = ReadPointAttribute(element, YString("pos"), YPoint{0, 0});
    needle->ReadSkin(element, GetImageSource());
    build.scaleX = &needle->scaleX;
    build.scaleY = &needle->scaleY;
    Attach(multi.Value, needle);
    return needle;
  }
  if (SameName(type, "text")) {
    auto* label = new YSkinLabel(this, name);
    label->ReadSkin(element, GetImageSource());
    build.scaleX = &label->scaleX;
    build.scaleY = &label->scaleY;
    Attach(multi.Value, label);
    build.showHelp = false;
    return label;
  }
  if (SameName(type, "set")) {
    auto* ratio = new YSkinRatio(this, name, &multi.Value);
    ratio->ReadSkin(element, GetImageSource());
    build.showHelp = false;
    return ratio;
  }
  // Types whose controls this build does not have ("order", "meter"), and types no
  // description defines, build nothing.
  return nullptr;
}

YControl* CustomPluginEditor::BuildCommandControl(const YString& target, YXmlItem& element,
                                                  ElementBuild& build) {
  build.previousValueControl = nullptr;
  const YEditorCommand command = FindEditorCommand(target);
  // The presets button needs the preset browser's host, which the product does not answer
  // yet: that element builds nothing.
  if (command == YEditorCommand::kPresets) return nullptr;
  YGuiDescription* description = GetDescription();
  auto* button = new YSkinSwitch(this, target, nullptr, false);
  button->ReadSkin(element, GetImageSource());
  build.scaleX = &button->scaleX;
  build.scaleY = &button->scaleY;
  build.showHelp = false;
  commands.push_back({button, command});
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
  YControl* sender = args != nullptr ? static_cast<YControl*>(args->sender) : nullptr;
  for (const auto& [control, multi] : triggers) {
    if (control == sender) multi->Press();
  }
}

void CustomPluginEditor::OnCommandClicked(YControlPositionArgs* args) {
  YControl* sender = args != nullptr ? static_cast<YControl*>(args->sender) : nullptr;
  for (const auto& [control, command] : commands) {
    if (control != sender) continue;
    if (command == YEditorCommand::kGui) {
      YEventArgs post;
      post.sender = this;
      reloadEvent.Post(&GlobalEventQueue, &post);
      return;
    }
    if (command == YEditorCommand::kMenu) {
      if (YEditorCommandActions* actions = GetEditorCommandActions()) {
        actions->ShowSettingsMenu(*this, control->position);
      }
      return;
    }
    if (YEditorCommandActions* actions = GetEditorCommandActions()) actions->Run(*this, command, control);
    return;
  }
}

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
  if ((modifiers & kBoth) == kBoth) {
    if ((modifiers & YControlEvent::kAlt) != 0) {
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
