/*
 * Moves a control between its parent and a window of its own. Undock records the parent, types,
 * visibility and client role before it changes them, and Redock puts them back, so the two must
 * alternate. Redock also records the window's rectangle, which the next Undock applies. Both clear
 * hover and focus in the window that is left and in the moved control, and both catch a YException
 * and still finish their bookkeeping.
 */
#include "gui/window/ycontroldock.h"

#include "core/yexception.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ywindowdrag.h"
#include "gui/window/ywindowsystem.h"

namespace {

void LeaveWindow(YControl* window) {
  if (window == nullptr) return;
  window->MouseLeave();
  if (YControl* hovered = window->hoverChild) {
    // Cleared before the hovered control is told, so that its handler no longer finds itself as
    // the window's hoverChild.
    window->hoverChild = nullptr;
    hovered->MouseLeave();
  }
  window->focusedControl = nullptr;
  window->focusChild = nullptr;
}

}  // namespace

void YControlDock::Undock(YWindowControl* floated, YWindowControl* owner, const YString& title) {
  // While one control floats, a second call is ignored; it would overwrite the state Redock needs.
  if (floated == nullptr || control != nullptr) return;
  parent = floated->parent;
  controlType = floated->controlType;
  captionType = floated->captionType;
  wasVisible = floated->flags.visible != 0;
  wasClient = parent != nullptr && parent->clientControl == floated;
  if (wasClient) {
    floated->flags.layoutPlaced = 0;
    parent->clientControl = nullptr;
  }
  // Read before SetParent takes the control out, because this window is still needed for
  // LeaveWindow and the final relayout.
  YControl* oldWindow = parent != nullptr ? parent->window : nullptr;
  try {
    floated->SetParent(nullptr);
    floated->flags.visible = 1;
    ycontrolwindow::CreateWindow(floated, owner != nullptr && !owner->flags.guiRoot ? owner : nullptr,
                                 title.IsEmpty() ? floated->caption : title, 1, YPoint{},
                                 YExtent{1, 1}, false);
    LeaveWindow(oldWindow);
    LeaveWindow(floated);
    if (hasRect) {
      floated->position = YPoint{rect.left, rect.top};
      floated->SetSizeLimited(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
      ywindowdrag::ApplyWindowRect(floated);
    }
    floated->RelayoutWindow();
    floated->flags.helpRoot = 1;
    floated->flags.saveSubControlState = 0;
    ycontrolwindow::ShowWindow(floated);
  } catch (const YException&) {
    // The control stays where the failing step left it.
  }
  // Set after a caught failure too, so that Redock can still bring the control back.
  control = floated;
  if (oldWindow != nullptr) oldWindow->RelayoutWindow();
}

void YControlDock::Redock() {
  if (control == nullptr) return;
  YWindowControl* floated = control;
  // The edges are inclusive: x 100 with width 200 stores right 299, and Undock gets 299 - 100 + 1
  // = 200 back.
  rect = YRect{floated->position.x, floated->position.y,
               floated->position.x + floated->size.x - 1, floated->position.y + floated->size.y - 1};
  hasRect = true;
  try {
    ycontrolwindow::HideWindow(floated);
    ycontrolwindow::DetachNativeWindow(floated);
    LeaveWindow(parent != nullptr ? parent->window : nullptr);
    LeaveWindow(floated);
    floated->SetParent(parent);
    floated->controlType = controlType;
    floated->captionType = captionType;
    if (wasClient && parent != nullptr) {
      // A control that became the client in the meantime gives up the place to the returning one.
      if (parent->clientControl != nullptr) parent->clientControl->flags.layoutPlaced = 0;
      parent->clientControl = floated;
      floated->flags.layoutPlaced = 1;
    }
    floated->flags.visible = wasVisible ? 1 : 0;
    if (YControl* window = floated->window) {
      window->flags.minimalSizeValid = 0;
      window->RelayoutWindow();
    }
  } catch (const YException&) {
    // The control stays where the failing step left it.
  }
  control = nullptr;
  parent = nullptr;
}
