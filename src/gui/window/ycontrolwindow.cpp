/*
 * Runs the life of native windows for controls: creating, owning, placing, showing, closing and
 * destroying them. The control's flags carry the state between the steps: hasNativeWindow gates
 * most operations, popup and modeless tell how a window runs, and shown remembers whether it
 * should come back together with its owner. Hiding, showing, closing and cancelling also walk the
 * ownedWindows list, which SetOwnerWindow fills and DetachNativeWindow trims. A modal window ends
 * through its loop, while other windows are hidden directly by Close.
 */
#include "gui/window/ycontrolwindow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/yexception.h"
#include "gui/style/ystyle.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"

namespace ycontrolwindow {
namespace {

constexpr int32_t kMinimalWindowSide = 16;

// Raises a side to the minimum and then rounds it up to a multiple of the manager's step. With
// step 8, 100 becomes (100 + 7) / 8 * 8 = 104; a step below 2 changes nothing.
int32_t NativeSide(int32_t side) {
  side = std::max(side, kMinimalWindowSide);
  const YWindows* manager = YWindows::Get();
  const int32_t step = manager != nullptr ? manager->GetSizeStep() : 1;
  if (step >= 2) side = (side + step - 1) / step * step;
  return side;
}

// The empty, background-less and menu types survive; every other type becomes the plain window
// type.
void NormaliseControlType(YWindowControl* control) {
  if (control->controlType != kControlEmpty && control->controlType != kControlNoBackground &&
      control->controlType != kControlMenu) {
    control->controlType = kControlWindow;
  }
}

void MarkAsWindow(YWindowControl* control) {
  control->flags.movable = 1;
  if (control->flags.resizableFromPlastic) {
    control->flags.resizableX = 1;
    control->flags.resizableY = 1;
  }
  control->flags.tabStop = 0;
  control->flags.popup = 0;
}

void Open(YWindowControl* control, const YString& title, int32_t options, bool toolWindow) {
  YWindowSystem* system = control->GetSystem();
  int32_t width = NativeSide(control->size.x);
  int32_t height = NativeSide(control->size.y);
  {
    const YSystemWarningScope systemBox;
    system->CreateWindow(control, title, options, control->position.x, control->position.y,
                         width, height, toolWindow);
  }
  control->flags.toolWindow = toolWindow ? 1 : 0;
  // The window counts as hidden until ShowWindow sets the flag. Adding it to the manager also
  // matters for ownership, since SetOwnerWindow lists owned windows only under an owner the
  // manager knows.
  control->flags.visible = 0;
  if (YWindows* manager = YWindows::Get()) manager->AddWindow(control);
}

YWindowControl* AsWindowControl(YControl* control) {
  return dynamic_cast<YWindowControl*>(control);
}

}  // namespace

void CreateWindow(YWindowControl* control, YWindowControl* owner, const YString& title,
                  int32_t options, YPoint position, YExtent size, bool toolWindow) {
  if (control == nullptr) return;
  YWindowControl* ownerWindow = nullptr;
  if (owner != nullptr) {
    YWindowControl* candidate = AsWindowControl(owner->window);
    // An owner without a native window, or one that is the GUI root, is dropped, and the new
    // window then has no owner.
    if (candidate != nullptr && candidate->flags.hasNativeWindow && !candidate->flags.guiRoot) {
      ownerWindow = candidate;
    }
  }
  if (ownerWindow != nullptr && ownerWindow->style != nullptr) control->SetStyleFrom(ownerWindow);
  MarkAsWindow(control);
  NormaliseControlType(control);
  if (control->captionType == 0) control->captionType = 1;
  // A point with no coordinate above 0 means that the control keeps its position and size;
  // YControlDock passes 0, 0 for this. A width below 2 keeps the size alone. A size that is taken
  // gets scaled first and is at least 1 each way.
  if (position.x > 0 || position.y > 0) {
    control->position = position;
    if (size.x >= 2) {
      control->size =
          YExtent{std::max(control->ScaleX(size.x), 1), std::max(control->ScaleY(size.y), 1)};
    }
  }
  control->caption = title;
  Open(control, title, options, toolWindow);
  // SetOwnerWindow returns early when the owner is unchanged. A control that still names the same
  // owner from an earlier native window would then get no parent for the new one, so the field is
  // emptied first.
  control->ownerWindow = nullptr;
  SetOwnerWindow(control, ownerWindow);
}

bool CreateNativeWindow(YWindowControl* control, int32_t options, bool toolWindow) {
  if (control == nullptr || control->flags.hasNativeWindow) return false;
  NormaliseControlType(control);
  MarkAsWindow(control);
  // The rounded size is stored in the control here, whereas CreateWindow leaves the rounding to
  // Open and keeps the control's size as it was.
  control->size = YExtent{NativeSide(control->size.x), NativeSide(control->size.y)};
  Open(control, control->caption, options, toolWindow);
  return true;
}

void SetOwnerWindow(YWindowControl* control, YWindowControl* owner) {
  YControl* newOwner = owner != nullptr ? owner->window : nullptr;
  if (newOwner == control->ownerWindow) return;
  if (YControl* old = control->ownerWindow) {
    for (int32_t i = 0; i < old->ownedWindows.GetCount(); ++i) {
      if (old->ownedWindows[i] != control) continue;
      old->ownedWindows.RemoveAt(i, true, false);
      break;
    }
  }
  control->ownerWindow = newOwner;
  YWindows* manager = YWindows::Get();
  YWindowControl* ownerControl = AsWindowControl(newOwner);
  // The owner's list is filled only if the manager knows the owner or there is no manager. The
  // ownerWindow field is set in either case, so a control can have an owner that does not list it.
  if (ownerControl != nullptr && (manager == nullptr || manager->HasWindow(ownerControl))) {
    newOwner->ownedWindows.Add(control);
  }
  if (newOwner != nullptr) control->SetStyleFrom(newOwner);
  if (control->flags.hasNativeWindow) {
    control->GetSystem()->SetParentWindow(control, ownerControl, control->flags.childOfOwner != 0);
  }
}

void SetNativeParent(YWindowControl* control, void* parent, int32_t option) {
  if (control->flags.hasNativeWindow)
    control->GetSystem()->SetNativeParent(control, parent, option);
  // Set even without a native window, so the flag reflects the last parent passed in.
  control->flags.embedded = parent != nullptr ? 1 : 0;
}

void PlaceWindowAt(YWindowControl* control, YPoint point) {
  YWindowSystem* system = control->GetSystem();
  const YRect work = system->GetWorkAreaAt(&point);
  const int32_t right = point.x + control->GetDisplayedWidth() - 1;
  const int32_t bottom = point.y + control->GetDisplayedHeight() - 1;
  if (!work.IsEmpty()) {
    // The far edge is corrected before the near one, so a window larger than the work area ends up
    // aligned to its left and top. With a work area of 0 to 1919, a width of 400 and x 1700, the
    // right edge is 2099, 180 too far, and x becomes 1520.
    if (right > work.right) point.x -= right - work.right;
    point.x = std::max(point.x, work.left);
    if (bottom > work.bottom) point.y -= bottom - work.bottom;
    point.y = std::max(point.y, work.top);
  }
  if (control->flags.hasNativeWindow) system->SetPosition(control, point);
  control->position = point;
}

void HideWindow(YWindowControl* control) {
  if (control == nullptr || !control->flags.hasNativeWindow) return;
  control->flags.popup = 0;
  // State is saved while the window is still visible. With saveOnlyIfAccepted, a result of
  // kModalCancelled or above skips the saving, so modalResult must be set before this call.
  if (control->IsWindow() && control->flags.autoSaveState &&
      (!control->flags.saveOnlyIfAccepted || control->modalResult < kModalCancelled)) {
    control->SaveControlState();
  }
  // A copy: hiding an owned window may change the list.
  std::vector<YControl*> owned;
  for (YControl* window : control->ownedWindows) owned.push_back(window);
  for (YControl* window : owned) HideWindow(AsWindowControl(window));
  control->ReleaseMouseCapture();
  control->GetSystem()->Hide(control);
  control->flags.visible = 0;
  control->NotifyHidden();
}

YControl* ShowWindow(YWindowControl* control) {
  if (control == nullptr || !control->flags.hasNativeWindow) return nullptr;
  control->flags.visible = 1;
  control->flags.shown = 1;
  YWindowSystem* system = control->GetSystem();
  const YRect rect = system->GetRect(control);
  // The native window's real position replaces the stored one, unless the system reports an empty
  // rectangle.
  if (!rect.IsEmpty()) control->position = YPoint{rect.left, rect.top};
  static_cast<YControl*>(control)->RelayoutWindow();
  if (control->focusedControl == nullptr) {
    YControl* c = control;
    // Starts at the window itself and follows the ring to the first control that can take focus.
    // It stops at a null link or after one full round, so a window without such a control gets no
    // focus.
    do {
      if (c->CanTakeFocus()) {
        c->SetFocus();
        break;
      }
      c = c->nextInRing;
    } while (c != nullptr && c != control);
  }
  system->Show(control);
  // A copy: showing an owned window may change the list.
  std::vector<YControl*> owned;
  for (YControl* window : control->ownedWindows) owned.push_back(window);
  for (YControl* window : owned) {
    YWindowControl* ownedWindow = AsWindowControl(window);
    // HideWindow leaves shown set, while Close clears it. Windows hidden along with their owner
    // therefore return with it, and closed ones stay away.
    if (ownedWindow != nullptr && ownedWindow->flags.shown) ShowWindow(ownedWindow);
  }
  return control->ActivateWindow();
}

namespace {

// Shows a window that runs until it is closed with a result; a deactivation does not close
// it while it comes up.
void ShowRunning(YWindowControl* control, bool modeless) {
  // This flag is what lets CloseWindow and CancelWindow tell a running window from an ordinary
  // one; it has to be set before the window appears.
  control->flags.popup = 1;
  control->flags.modeless = modeless ? 1 : 0;
  control->modalResult = 0;
  const uint8_t closeWhenDeactivated = control->flags.closeWhenDeactivated;
  control->flags.closeWhenDeactivated = 0;
  ShowWindow(control);
  control->flags.closeWhenDeactivated = closeWhenDeactivated;
}

}  // namespace

int32_t ShowModal(YWindowControl* control) {
  if (control == nullptr || !control->flags.hasNativeWindow) return kModalCancelled;
  // A modal loop inside another one hands the input back to the outer window when it ends,
  // however it ends.
  struct ModalScope {
    // Member initialisers run before the constructor body, so this captures the outer modal window
    // before the new one replaces it.
    YControl* saved = YControl::GetModalWindow();
    explicit ModalScope(YControl* modal) { YControl::SetModalWindow(modal); }
    ~ModalScope() { YControl::SetModalWindow(saved); }
  };
  {
    ModalScope scope(control);
    ShowRunning(control, false);
    control->GetSystem()->RunModalLoop(control);
  }
  // The scope has ended by now, so the outer modal window is in force again before this one is
  // hidden and its owner activated.
  control->flags.shown = 0;
  control->flags.popup = 0;
  HideWindow(control);
  if (YControl* owner = control->ownerWindow) {
    owner->modalResult = 0;
    owner->ActivateWindow();
  }
  return control->modalResult;
}

void ShowModeless(YWindowControl* control) {
  if (control != nullptr) ShowRunning(control, true);
}

// Only computes and applies the rectangle; the caller still has to show the window. The popup is
// centred on the anchor horizontally and starts at its top edge, or at its bottom edge with below.
void ShowPopupAt(YWindowControl* control, YControl* anchor, bool below) {
  YWindowSystem* system = control->GetSystem();
  control->flags.moveToScreenCenter = 0;
  control->flags.saveWindowPos = 0;
  YWindowControl* anchorWindow = AsWindowControl(anchor->window);
  YPoint origin;
  if (anchorWindow != nullptr && anchorWindow->flags.hasNativeWindow) {
    // The cursor read in both coordinate systems gives the window's origin on the screen: 500, 300
    // on the screen and 120, 40 in the window put it at 380, 260. Without a native anchor window
    // the origin stays at its default.
    const YPoint screen = system->GetCursorPos();
    const YPoint inWindow = system->GetCursorPosInWindow(anchorWindow);
    origin = YPoint{screen.x - inWindow.x, screen.y - inWindow.y};
  }
  const YRect work = anchorWindow != nullptr && anchorWindow->flags.hasNativeWindow
                         ? system->GetWorkArea(anchorWindow)
                         : system->GetWorkAreaAt(nullptr);
  const int32_t width = control->GetDisplayedWidth();
  const int32_t height = control->GetDisplayedHeight();
  int32_t left = origin.x + anchor->windowPosition.x + anchor->GetDisplayedWidth() / 2 - width / 2;
  int32_t top = origin.y + anchor->windowPosition.y + (below ? anchor->GetDisplayedHeight() : 0);
  if (!work.IsEmpty()) {
    if (left + width - 1 > work.right) left -= left + width - 1 - work.right;
    left = std::max(left, work.left);
    if (top + height - 1 > work.bottom) top -= top + height - 1 - work.bottom;
    top = std::max(top, work.top);
  }
  control->position = YPoint{left, top};
  if (control->flags.hasNativeWindow) {
    system->SetRect(control, YRect{left, top, left + width - 1, top + height - 1});
  }
}

void CloseWindow(YWindowControl* control, int32_t result) {
  if (control == nullptr || !control->flags.hasNativeWindow) return;
  // A modal window is only told to end its loop; ShowModal hides it once the loop returns. For the
  // others the result is stored before Close, because HideWindow consults it when deciding whether
  // to save.
  if (control->flags.popup && !control->flags.modeless) {
    control->GetSystem()->EndModal(control, result);
    return;
  }
  control->modalResult = result;
  Close(control);
}

void Close(YWindowControl* control) {
  if (control == nullptr) return;
  std::vector<YControl*> owned;
  for (YControl* window : control->ownedWindows) owned.push_back(window);
  // Owned windows are closed before the visibility test, so they close even if this window is
  // already hidden.
  for (YControl* window : owned) Close(AsWindowControl(window));
  // A hidden window stops here, which keeps a repeated close from activating the owner or calling
  // OnClose again.
  if (!control->flags.visible) return;
  HideWindow(control);
  control->flags.shown = 0;
  if (YControl* owner = control->ownerWindow) owner->ActivateWindow();
  YWindows* manager = YWindows::Get();
  // Asked only after HideWindow has cleared this window's visible flag, so that the last window
  // does not hold up the quit itself.
  if (manager != nullptr && manager->quitOnLastClose && !manager->AnyWindowVisible()) {
    control->GetSystem()->PostQuit();
  }
  control->OnClose();
}

// Owned windows are cancelled first. An ordinary window is then closed with its modalResult
// unchanged, a modal one leaves its loop with kModalCancelled, and a modeless one stores that
// result and closes.
void CancelWindow(YWindowControl* control) {
  if (control == nullptr) return;
  std::vector<YControl*> owned;
  for (YControl* window : control->ownedWindows) owned.push_back(window);
  for (YControl* window : owned) CancelWindow(AsWindowControl(window));
  if (!control->flags.popup) {
    Close(control);
    return;
  }
  if (!control->flags.hasNativeWindow) return;
  if (!control->flags.modeless) {
    control->GetSystem()->EndModal(control, kModalCancelled);
    return;
  }
  control->modalResult = kModalCancelled;
  Close(control);
}

void DetachNativeWindow(YWindowControl* control) {
  if (control == nullptr || !control->flags.hasNativeWindow) return;
  // Cleared first, so a nested or second call returns at the top. The ownerWindow field keeps its
  // value; only the owner's list loses the entry.
  control->flags.hasNativeWindow = 0;
  if (YWindows* manager = YWindows::Get()) manager->RemoveWindow(control);
  if (YControl* owner = control->ownerWindow) {
    for (int32_t i = 0; i < owner->ownedWindows.GetCount(); ++i) {
      if (owner->ownedWindows[i] != control) continue;
      owner->ownedWindows.RemoveAt(i, true, false);
      break;
    }
  }
  control->GetSystem()->DestroyWindow(control);
}

// Gives the work area in unscaled units: 1920 pixels at scale 1.5 are 1280. The result is the
// default extent when there is no window system or the work area is empty.
YExtent GetAvailableSize(YControl* control) {
  YWindowSystem* system = GetWindowSystem();
  if (system == nullptr) return YExtent{};
  YWindowControl* window = control != nullptr ? AsWindowControl(control->window) : nullptr;
  const YRect work = window != nullptr && window->flags.hasNativeWindow
                         ? system->GetWorkArea(window)
                         : system->GetWorkAreaAt(nullptr);
  if (work.IsEmpty()) return YExtent{};
  YStyle* style = control != nullptr ? control->GetStyle() : nullptr;
  double scale = style != nullptr ? style->GetScale() : 1.0;
  // The negated comparison also catches NaN, for which scale > 0 is false; isfinite catches
  // infinity. Either way the division below gets a usable divisor.
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
  // Widened to double before subtracting, so that extreme edges cannot overflow int32_t. The + 1
  // is there because the edges are inclusive.
  const double width = static_cast<double>(work.right) - work.left + 1;
  const double height = static_cast<double>(work.bottom) - work.top + 1;
  return YExtent{static_cast<int32_t>(std::nearbyint(width / scale)),
                 static_cast<int32_t>(std::nearbyint(height / scale))};
}

}  // namespace ycontrolwindow

void YWindowControl::CancelWindow() { ycontrolwindow::CancelWindow(this); }

// A native close request is treated as a cancel, so a modal window leaves its loop instead of just
// vanishing. Other events return 0.
int32_t YWindowControl::OnNativeEvent(const YNativeEvent& event) {
  if (event.type != YNativeEvent::kClose) return 0;
  CancelWindow();
  return 1;
}
void YWindowControl::CloseWindow(int32_t result) { ycontrolwindow::CloseWindow(this, result); }
