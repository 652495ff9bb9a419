/*
 * Runs move and resize drags for a window that draws its own frame, and carries out maximize,
 * restore, minimize and close. ProcessWindowPress starts one of the two drags from a left press;
 * PreProcessEvent then hands pointer moves to ContinueWindowDrag and the release to EndWindowDrag
 * before the normal event path sees them. Between events the state lives on the window:
 * flags.moving marks a move, a nonzero resizeZone without it a resize. A resize ends in
 * ApplyWindowRect, which settles position and size with the native window. Rectangles include
 * their right and bottom edges, hence the -1 and +1 in the size arithmetic.
 */
#include "gui/window/ywindowdrag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui/controlbase/ycontrol.h"
#include "gui/window/ywindows.h"
#include "gui/window/ywindowsystem.h"

namespace ywindowdrag {
namespace {

// Without a native window the answer is false and the window system is not asked.
bool IsMaximizedNow(YWindowControl* window) {
  return window->flags.hasNativeWindow && window->GetSystem()->IsMaximized(window);
}

// Null when there is no owner or the owner is not a YWindowControl, which ends the walk in
// Minimize.
YWindowControl* OwnerOf(YWindowControl* window) {
  return dynamic_cast<YWindowControl*>(window->ownerWindow);
}

void EndDragState(YWindowControl* window) {
  window->resizeZone = 0;
  window->flags.moving = 0;
}

// The window whose rectangle is being applied: placing the native window may come back here.
thread_local YWindowControl* g_applying = nullptr;

// The proposal of a resize for the pointer at point (window coordinates), constrained by the
// window and taken over by it.
void ApplyResize(YWindowControl* window, YPoint point) {
  // The pointer goes in before proposedSize is read below. With a start of 100 and a proposed
  // width of 300 the rectangle spans 100 to 399, and 399 - 100 + 1 gives the 300 back.
  window->ComputeDragRect(point);
  // The control's own drag start, not the one the move keeps on the window.
  const YPoint start = static_cast<YControl*>(window)->dragStart;
  const YRect proposed{start.x, start.y, start.x + window->proposedSize.x - 1,
                       start.y + window->proposedSize.y - 1};
  const YRect rect = window->ConstrainWindowSize(proposed);
  // An embedded window stays where its host put it.
  if (!window->flags.embedded) window->position = YPoint{rect.left, rect.top};
  // The size is stored before ApplyWindowRect, which therefore takes it as its entry size and lays
  // out again only if it has to change it further.
  window->SetSizeLimited(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
  ApplyWindowRect(window);
}

YPoint PointerInWindow(YWindowControl* window) {
  return window->GetSystem()->GetCursorPosInWindow(window);
}

}  // namespace

bool CanResize(const YWindowControl* window, int32_t axis) {
  if (window->IsCollapsed()) return false;
  if (axis == 0) return window->flags.resizableX || window->flags.resizableY;
  return window->flags.resizableX && window->flags.resizableY;
}

uint8_t GetBorderZone(YWindowControl* window, YPoint point) {
  // Also keeps a press on a maximized window's edge from being taken as a resize.
  if (!CanResize(window, 0) || IsMaximizedNow(window)) return 0;
  int32_t border = window->ScaleX(window->GetResizingBorderSize());
  const int32_t width = window->GetDisplayedWidth();
  const int32_t height = window->GetDisplayedHeight();
  const int32_t fromX = std::min(point.x, width - 1 - point.x);
  const int32_t fromY = std::min(point.y, height - 1 - point.y);
  // Only a point near both a vertical and a horizontal edge keeps the full width. In a 400 x 300
  // window with a border of 8, (395, 295) is in the bottom right corner, zone 2 | 8 = 10; at (395,
  // 150) the border shrinks to 2 and 395 is not above 398, so there is no zone, while (399, 150)
  // gives the right edge. The division truncates, so a scaled border below 4 leaves just the
  // corners.
  if (fromX > border || fromY > border) border /= 4;
  uint8_t zone = 0;
  const bool embedded = window->flags.embedded != 0;
  if (window->flags.resizableX) {
    if (point.x > width - border) {
      zone |= kZoneRight;
    } else if (!embedded && point.x < border) {
      zone |= kZoneLeft;
    }
  }
  if (window->flags.resizableY) {
    if (point.y > height - border) {
      zone |= kZoneBottom;
    } else if (!embedded && point.y < border) {
      zone |= kZoneTop;
    }
  }
  // The child search runs last and only for a hit, so a control that reaches into the border keeps
  // its presses.
  if (zone != 0 && window->FindChildAt(point, true) != nullptr) zone = 0;
  return zone;
}

int32_t GetZoneCursor(uint8_t zone) {
  const bool horizontal = (zone & (kZoneLeft | kZoneRight)) != 0;
  const bool vertical = (zone & (kZoneTop | kZoneBottom)) != 0;
  if (horizontal && vertical) return 10;
  if (horizontal) return 12;
  if (vertical) return 11;
  return 0;
}

// The stored position is refreshed from the native window first, as the window may have been
// placed from outside; an empty rectangle leaves it as it is.
void StartWindowMove(YWindowControl* window, YPoint point) {
  if (IsMaximizedNow(window)) return;
  YWindowSystem* system = window->GetSystem();
  if (window->flags.hasNativeWindow) {
    const YRect rect = system->GetRect(window);
    if (!rect.IsEmpty()) window->position = YPoint{rect.left, rect.top};
  }
  // Kept in window coordinates: ContinueWindowDrag subtracts it from the screen position of the
  // pointer, so the grabbed point stays under the pointer.
  window->dragStart = point;
  window->flags.moving = 1;
  window->flags.windowDragActive = 1;
  window->SetMouseCapture();
  if (window->flags.hasNativeWindow) system->SetCapture(window, true);
}

void StartWindowResize(YWindowControl* window, YPoint point, uint8_t zone) {
  if (IsMaximizedNow(window)) return;
  YWindowSystem* system = window->GetSystem();
  if (window->flags.hasNativeWindow) {
    const YRect rect = system->GetRect(window);
    if (!rect.IsEmpty()) window->position = YPoint{rect.left, rect.top};
  }
  // Called after the position refresh above, so the resize begins from where the native window
  // really is.
  window->BeginWindowDrag(point, zone);
  if (window->flags.hasNativeWindow) system->SetCapture(window, true);
}

void ApplyWindowRect(YWindowControl* window) {
  // SetRect below may report the new rectangle back and arrive here again for the same window;
  // that inner call returns at once. The previous value is kept in outer, so applying another
  // window in between does not lose the guard.
  if (!window->flags.hasNativeWindow || g_applying == window) return;
  YWindowControl* outer = g_applying;
  g_applying = window;
  YWindowSystem* system = window->GetSystem();
  const YExtent entry = window->size;
  YRect rect{window->position.x, window->position.y, window->position.x + window->size.x - 1,
             window->position.y + window->size.y - 1};
  const YRect work = system->GetWorkArea(window);
  // Both axes must exceed the work area; a window that is too large in one axis alone is left
  // where it is.
  const bool larger = work.right - work.left < rect.right - rect.left &&
                      work.bottom - work.top < rect.bottom - rect.top;
  if (!work.IsEmpty() && larger) {
    // First the far edges are pulled in, then the near edges are pushed back and the rest is cut.
    // With a work area of 0..1919 by 0..1039 and a window of 100..2099 by 50..1249, the shift is
    // (-180, -210), giving -80..1919 by -160..1039; going back by (80, 160) and cutting yields
    // 0..1919 by 0..1039.
    const YPoint shift{std::min(0, work.right - rect.right), std::min(0, work.bottom - rect.bottom)};
    rect = YRect{rect.left + shift.x, rect.top + shift.y, rect.right + shift.x,
                 rect.bottom + shift.y};
    const YPoint back{std::max(0, work.left - rect.left), std::max(0, work.top - rect.top)};
    rect = YRect{rect.left + back.x, rect.top + back.y, std::min(rect.right + back.x, work.right),
                 std::min(rect.bottom + back.y, work.bottom)};
  }
  YExtent extent{rect.right - rect.left + 1, rect.bottom - rect.top + 1};
  const YWindows* manager = YWindows::Get();
  const int32_t step = manager != nullptr ? manager->GetSizeStep() : 1;
  if (step >= 2) {
    // Rounds up: with a step of 4, 301 becomes 304 and 300 stays. This follows the cut, so the
    // result may reach past the work area again by less than one step.
    extent.x = (extent.x + step - 1) / step * step;
    extent.y = (extent.y + step - 1) / step * step;
  }
  // Size and position are final before SetRect, so whatever it calls back reads the new values.
  window->size = extent;
  window->position = YPoint{rect.left, rect.top};
  system->SetRect(window, YRect{rect.left, rect.top, rect.left + extent.x - 1,
                                rect.top + extent.y - 1});
  window->OnWindowResized(extent, extent);
  // Compared with the size on entry, so a relayout happens only when the cut or the rounding
  // changed it. OnWindowResized above runs in either case.
  if ((extent.x != entry.x || extent.y != entry.y) && window->flags.windowLaidOut) {
    static_cast<YControl*>(window)->RelayoutWindow();
  }
  g_applying = outer;
}

bool ContinueWindowDrag(YWindowControl* window) {
  if (window->resizeZone != 0 && !window->flags.moving) {
    ApplyResize(window, PointerInWindow(window));
    return true;
  }
  if (!window->flags.moving) return false;
  YWindowSystem* system = window->GetSystem();
  const YPoint screen = system->GetCursorPos();
  // Grabbed at (30, 10) with the pointer now at (530, 210) on the screen, the window goes to (500,
  // 200).
  const YPoint to{screen.x - window->dragStart.x, screen.y - window->dragStart.y};
  if (window->flags.hasNativeWindow) system->SetPosition(window, to);
  window->position = to;
  return true;
}

bool EndWindowDrag(YWindowControl* window) {
  if (window->resizeZone != 0 && !window->flags.moving) {
    // The release point still counts: the last size is applied while resizeZone is set, and the
    // drag state and both captures are dropped afterwards. A move has no such last step and stays
    // where the latest pointer move put it.
    ApplyResize(window, PointerInWindow(window));
    window->Invalidate();
    window->resizeZone = 0;
    window->flags.windowDragActive = 0;
    window->ReleaseMouseCapture();
    if (window->flags.hasNativeWindow) window->GetSystem()->SetCapture(window, false);
    return true;
  }
  if (!window->flags.moving) return false;
  window->flags.moving = 0;
  window->flags.windowDragActive = 0;
  window->ReleaseMouseCapture();
  if (window->flags.hasNativeWindow) window->GetSystem()->SetCapture(window, false);
  return true;
}

int32_t ProcessWindowPress(YWindowControl* window, const YControlEvent& event, bool inCaption) {
  if (!window->IsWindow() || event.type != YControlEvent::kLeftDown) return 0;
  // Tested before movable, so a window that cannot be moved, or an embedded one, can still be
  // resized at its border.
  if (const uint8_t zone = GetBorderZone(window, event.position)) {
    StartWindowResize(window, event.position, zone);
    return 1;
  }
  if (!window->flags.movable || window->flags.embedded) return 0;
  if (window->flags.moveFromCaption && !inCaption) return 0;
  window->ReleaseMouseCapture();
  StartWindowMove(window, event.position);
  return 1;
}

void ToggleMaximize(YWindowControl* window) {
  if (IsMaximizedNow(window)) {
    Restore(window);
  } else {
    Maximize(window);
  }
}

void Maximize(YWindowControl* window) {
  if (!window->flags.hasNativeWindow || !CanResize(window, 0)) return;
  // The native capture is let go before the system changes the window, and the drag state is
  // cleared afterwards, so later pointer moves do not continue an old drag on the new rectangle.
  window->GetSystem()->SetCapture(window, false);
  window->GetSystem()->Maximize(window);
  EndDragState(window);
}

void Restore(YWindowControl* window) {
  if (!window->flags.hasNativeWindow || !CanResize(window, 0)) return;
  window->GetSystem()->SetCapture(window, false);
  window->GetSystem()->Restore(window);
  EndDragState(window);
}

void Minimize(YWindowControl* window) {
  if (!window->flags.hasNativeWindow || !window->IsFreeStanding()) return;
  // Bounded by the windows there are: an owner chain never loops back in practice, but a
  // broken one must not hang the GUI.
  constexpr int32_t kMaxChain = 1000;
  int32_t steps = 0;
  for (YWindowControl* w = window; w != nullptr && steps < kMaxChain; ++steps) {
    if (w->flags.hasNativeWindow) {
      w->GetSystem()->SetCapture(w, false);
      w->GetSystem()->Minimize(w);
    }
    // The first window that is not a popup is still minimized, then the walk stops. For a popup
    // owned by a popup owned by a main window, all three go down, but not an owner of the main
    // window.
    if (!w->flags.popup) break;
    w = OwnerOf(w);
  }
  EndDragState(window);
}

void RequestClose(YWindowControl* window) {
  if (!window->flags.hasNativeWindow) return;
  if (window->QueryClose()) window->CancelWindow();
}

void RescaleWindow(YWindowControl* window, double from, double to) {
  // Written as !(x > 0) so that NaN is refused together with zero and negative scales.
  if (!(from > 0) || !(to > 0) || !std::isfinite(from) || !std::isfinite(to)) return;
  window->MouseLeave();
  if (window->hoverChild != nullptr) window->hoverChild->MouseLeave();
  window->ReleaseStyleResources();
  const double factor = to / from;
  // From scale 1 to 1.25 a width of 801 becomes 1001, and back at 1 it becomes 800, so repeated
  // changes can lose pixels.
  const int32_t width = static_cast<int32_t>(window->GetDisplayedWidth() * factor);
  const int32_t height = static_cast<int32_t>(window->GetDisplayedHeight() * factor);
  if (window->flags.hasNativeWindow) {
    const YRect rect = window->GetSystem()->GetRect(window);
    if (!rect.IsEmpty()) window->position = YPoint{rect.left, rect.top};
  }
  // Only the fields change here; the native window is not resized by this function.
  window->size = YExtent{width, height};
}

}  // namespace ywindowdrag

int32_t YWindowControl::ProcessGlobalEvent(YControlEvent& event) {
  // Whether a point lies in the caption is the style's to say; without its answer a window
  // that moves only from its caption does not move.
  if (int32_t handled = ywindowdrag::ProcessWindowPress(this, event, false)) return handled;
  return YControl::ProcessGlobalEvent(event);
}

// A running drag takes the event away from target, but the window's own ProcessEvent still gets
// it. With no drag under way both calls return false and the event takes the usual path.
int32_t YWindowControl::PreProcessEvent(YControl* target, YControlEvent& event) {
  if (IsWindow() && (event.type == YControlEvent::kMouseMove ||
                     event.type == YControlEvent::kLeftUp)) {
    const bool dragged = event.type == YControlEvent::kMouseMove
                             ? ywindowdrag::ContinueWindowDrag(this)
                             : ywindowdrag::EndWindowDrag(this);
    if (dragged) {
      ProcessEvent(event);
      return 1;
    }
  }
  return YControl::PreProcessEvent(target, event);
}
