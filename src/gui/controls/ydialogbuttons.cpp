/*
 * Builds the button rows of dialogs. Each row function creates a bottom side layout, which becomes
 * the window's last, lets AddDialogButton place buttons in that last layout, and finally moves the
 * layout to the front. That order is what ties the buttons to their row.
 */
#include "gui/controls/ydialogbuttons.h"

#include "gui/controls/ybutton.h"
#include "gui/layout/ylayout.h"
#include "gui/layout/ysidelayout.h"
#include "gui/window/ywindowsystem.h"

namespace {

constexpr uint8_t kButtonFont = 24;

YCaptionHandle CaptionOr(const YCaptionHandle& given, const char* text) {
  // A handle without a caption object counts as not given and gets the default text.
  if (given.Get() != nullptr) return given;
  return YCaptionHandle(YString::ConstructFromAscii(text), kButtonFont);
}

void BindAction(YButton* button, const YEventHandler& action) {
  // An empty handler binds nothing: the button keeps no action.
  if (action.receiver != nullptr) button->SetAction(std::make_shared<YButtonAction>(action));
}

}  // namespace

YButton* AddDialogButton(YControl* control, const YCaptionHandle& caption, int32_t result,
                         bool isDefault) {
  auto* button = new YButton(control, YString(), caption);
  button->minimalClientSize.y = 24;
  button->modalValue = result;
  if (isDefault) button->SetDefaultButton();
  // A control without layouts still gets the button, but nothing places it.
  if (YLayout* layout = control->layouts.GetLast()) layout->AddControlDefault(button);
  return button;
}

YButton* AddOkCancelButtons(YControl* window, int32_t defaultMode, YButton** ok,
                            const YEventHandler& okAction, const YEventHandler& cancelAction,
                            const YCaptionHandle& okCaption,
                            const YCaptionHandle& cancelCaption) {
  new YSideLayout(window, YSideLayout::kBottom);
  YButton* okButton = AddDialogButton(window, CaptionOr(okCaption, "Ok"), kModalAccepted,
                                      defaultMode == kDefaultOk);
  okButton->name = YString("Ok");
  if (ok != nullptr) *ok = okButton;
  BindAction(okButton, okAction);
  // With kNoDefault, which is 2, neither this comparison nor the one for Ok holds, so no button
  // becomes the default.
  YButton* cancel = AddDialogButton(window, CaptionOr(cancelCaption, "Cancel"), kModalCancelled,
                                    defaultMode == kDefaultCancel);
  cancel->name = YString("Cancel");
  BindAction(cancel, cancelAction);
  // Must come after both buttons: once the strip is moved, GetLast could return another layout,
  // and a later button would land there.
  window->layouts.MoveLastToFront();
  return cancel;
}

YButton* AddCloseButton(YControl* window, const YEventHandler& action,
                        const YCaptionHandle& caption) {
  new YSideLayout(window, YSideLayout::kBottom);
  YButton* close = AddDialogButton(window, CaptionOr(caption, "Close"), kModalAccepted, true);
  close->name = YString("Close");
  BindAction(close, action);
  window->layouts.MoveLastToFront();
  return close;
}
