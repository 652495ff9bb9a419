#include "gui/window/ypopupwindow.h"

#include "gui/window/ycontrolwindow.h"

YPopupWindow::YPopupWindow(YWindowControl* owner, const YString& popupName)
    : YWindowControl(nullptr, popupName) {
  // A popup belongs to the GUI of the window that asked for it and paints with that GUI's
  // style: a plug-in's editor keeps no style of its own, its module does, and a popup
  // without the module would have no style, no fonts and no colours at all.
  const YControl* asking = owner != nullptr ? owner->window : GetSystem()->GetModuleParent();
  if (asking != nullptr) guiModule = asking->guiModule;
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
