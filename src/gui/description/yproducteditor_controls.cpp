// The controls of the product description's "control" elements: which skinned control each
// type makes, on which value, and how it is bound.
#include "control/ymultiparameter.h"
#include "core/yvariant.h"
#include "gui/controls/yskinknob.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/description/yproducteditor.h"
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
  // Types whose skinned controls this build does not have, and types no description
  // defines, build nothing.
  return nullptr;
}

YControl* CustomPluginEditor::BuildCommandControl(const YString& target, YXmlItem& element,
                                                  ElementBuild& build) {
  static_cast<void>(element);
  build.previousValueControl = nullptr;
  // Every command is a skinned switch (or the preset button), which this build does not
  // have yet: the element is skipped.
  static_cast<void>(FindEditorCommand(target));
  return nullptr;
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
  if (YEditorCommandActions* actions = GetEditorCommandActions()) {
    actions->ShowSettingsMenu(*this, YPoint{args->x, args->y});
  }
}
