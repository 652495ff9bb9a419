#include "gui/window/ypopupwindow.h"

#include "gui/window/ycontrolwindow.h"

YPopupWindow::YPopupWindow(YWindowControl* owner, const YString& popupName)
    : YWindowControl(nullptr, popupName) {
  // A top-level window: the owner, not a parent, ties it to the GUI.
  ycontrolwindow::CreateWindow(this, owner, YString(), 1, YPoint{}, YExtent{1, 1}, false);
  flags.moveToScreenCenter = 0;
  flags.autoSaveState = 0;
  flags.activateOnMouse = 1;
  flags.closeWhenDeactivated = 1;
  flags.moveFromCaption = 0;
  captionType = 0;
  RelayoutWindow();
  controlType = kControlMenu;
}

int32_t YPopupWindow::ShowAtMouse() {
  const YPoint mouse = flags.hasNativeWindow ? GetSystem()->GetCursorPos() : YPoint{};
  ycontrolwindow::PlaceWindowAt(this, mouse);
  return ycontrolwindow::ShowModal(this);
}
