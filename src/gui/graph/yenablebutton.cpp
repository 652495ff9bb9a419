/*
 * Keeps a linked control's usable state equal to a check button's state: the constructor applies
 * it once, and a click applies it again and then lays the linked control out anew.
 */
#include "gui/graph/yenablebutton.h"

#include "gui/controlbase/ycontrol.h"

YEnableButton::YEnableButton(bool* checked, YControl* linked, uint8_t buttonMode, const YCaptionHandle& buttonCaption)
    : YCaptionButton(YString("Enable"), buttonCaption, true, checked, checked != nullptr && *checked),
      linkedControl(linked),
      mode(buttonMode) {
  // Without this, mode 1 would disable the button along with the children.
  flags &= static_cast<uint8_t>(~kFollowsSubControls);
  flags2 |= kOpaqueCaption;
  order = kOrder;
  ApplyToControl();
  ClickEvent.AddHandler(this, &YEnableButton::OnClick);
}

void YEnableButton::ApplyToControl() {
  if (linkedControl == nullptr) return;
  const bool on = switchState.Get();
  if (mode == kModeEnable) {
    linkedControl->SetEnabled(on);
  } else {
    linkedControl->flags.enablesChildren = on ? 1 : 0;
  }
}

void YEnableButton::OnClick(YEventArgs* args) {
  static_cast<void>(args);
  ApplyToControl();
  if (linkedControl != nullptr) linkedControl->Relayout();
}
