/*
 * Turns clicks, wheel notches, keys and the two arrow buttons into changes of one value. The steps
 * and the reset change the value first and pass its result to Moved, which refreshes the control
 * and then fires the change event, but only when the value really changed. Input that the switcher
 * does not use goes on to YControl::ProcessEvent.
 */
#include "gui/controls/yswitcher.h"


#include "gui/controls/ybutton.h"
#include "gui/layout/ysidelayout.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"
#include "plugin/yvalue.h"

namespace {

using E = YControlEvent;

using namespace yvalueinput;

// The button gets a right-hand side layout of its own, so the order of the calls decides the order
// on screen. The owner is the parent of both the button and the layout.
YRepeaterButton* AddArrow(YControl* owner, const char* buttonName, const char* icon) {
  YCaptionHandle caption;
  MakeIconCaption(caption, FindIconName(YString::ConstructFromAscii(icon)), 5);
  auto* button = new YRepeaterButton(owner, YString::ConstructFromAscii(buttonName), caption);
  button->controlType = kControlNoBackground;
  button->flags.useParentHelp = 1;
  (new YSideLayout(owner, YSideLayout::kRight))->AddControl(button);
  return button;
}

}  // namespace

YSwitcher::YSwitcher(YControl* parentControl, const YString& controlName, YValue* newValue, bool ownsValue,
                     bool withButtons)
    : YValueControl(parentControl, controlName, newValue, ownsValue, nullptr, false) {
  flags.tabStop = 1;
  controlType = kControlSwitcher;
  captionAlphaIndex = kMetricUnitAlpha;
  captionColorIndex = kMetricUnitColorize;
  if (withButtons) {
    // Each new side layout takes the next strip inward: text, Left, Right from left to right.
    rightButton = AddArrow(this, "Right", "righttriangle");
    leftButton = AddArrow(this, "Left", "lefttriangle");
    rightButton->buttonClickEvent.AddHandler(this, &YSwitcher::OnRight);
    leftButton->buttonClickEvent.AddHandler(this, &YSwitcher::OnLeft);
  }
  layoutRatio.y = 0;
}

// Expects the value to be changed already. At the end of its range a step reports false, and then
// there is neither a refresh nor an event.
void YSwitcher::Moved(bool changed) {
  if (!changed) return;
  Actualise();
  ExecuteOnChange(this);
}

void YSwitcher::StepBy(int32_t count) {
  if (value != nullptr) Moved(value->Increment(count, 0));
}

void YSwitcher::OnRight(YControlPositionArgs* args) {
  static_cast<void>(args);
  StepBy(1);
}

void YSwitcher::OnLeft(YControlPositionArgs* args) {
  static_cast<void>(args);
  StepBy(-1);
}

int32_t YSwitcher::ProcessEvent(YControlEvent& event) {
  if (event.IsMouse()) {
    // Event positions are relative to the window, while clientRect is relative to the control:
    // with the control at x 100, an event at x 130 is tested as 30.
    const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
    const bool inside = local.x >= clientRect.left && local.x <= clientRect.right && local.y >= clientRect.top &&
                        local.y <= clientRect.bottom;
    if (!inside) return YControl::ProcessEvent(event);
    const uint8_t keys = event.modifiers & kModifierKeys;
    switch (event.type) {
      case E::kLeftDown:
      case E::kLeftDoubleClick:
        // The press is consumed without effect because the menu opens on the release.
        return 1;
      case E::kLeftUp:
        ShowChoiceMenu();
        return 1;
      case E::kRightUp:
        if (keys == E::kControl) {
          if (value != nullptr) Moved(value->ResetToDefault());
        } else {
          ShowContextMenu();
        }
        return 1;
      case E::kMouseWheel: {
        // A wheel turn with a modifier key held leaves the switch and goes to the base class.
        if (keys != 0 || event.wheelDelta == 0) break;
        if (value != nullptr) Moved(value->Step(WheelNotches(event.wheelDelta)));
        return 1;
      }
      default:
        break;
    }
    return YControl::ProcessEvent(event);
  }
  const bool ours = event.key == E::kVkUp || event.key == E::kVkDown || event.key == E::kVkEnter;
  // The release of a key whose press is handled below is consumed too, so the base class does not
  // see half a keystroke.
  if (event.type == E::kKeyUp && ours) return 1;
  if (event.type == E::kKeyDown && ours) {
    if (event.key == E::kVkEnter) {
      ShowChoiceMenu();
    } else {
      StepBy(event.key == E::kVkUp ? 1 : -1);
    }
    return 1;
  }
  return YControl::ProcessEvent(event);
}

int32_t YSwitcher::GetCursorAt(YPoint point, const YCursorImage*&) {
  static_cast<void>(point);
  return kCursorHand;
}

void YSwitcher::StoreHelpInfo(YXmlItem& page) const {
  SetHelpTitle(page, "Switcher",
               "Switcher is an alternative to a tracker or knob control, but it has a limited set of values.");
  static const char* const kLines[] = {
      "<control>Left mouse button</control> shows a menu with list of all possible values. This function might be "
      "unavailable in certain cases when the number of possible values is too high.",
      "<control>Right mouse button</control> shows a menu with additional options. Hold <control>ctrl/cmd</control> to "
      "select the default value.",
      "<control>Up</control> and <control>Down</control> arrow keys, <control>buttons</control> in the control and "
      "<control>mouse-wheel</control> increase or decrease the value.",
  };
  // The count must match the number of entries in kLines.
  AddHelpLines(page, kLines, 3);
}
