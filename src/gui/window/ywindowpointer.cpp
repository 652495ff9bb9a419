/*
 * Reads and moves the screen pointer on behalf of a control and clears a window's interaction
 * state, reaching the window system through the control's window.
 */
#include "gui/window/ywindowpointer.h"

#include "gui/controlbase/ycontrol.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/ywindowsystem.h"

namespace ywindowpointer {
namespace {

// Accepts a null control, so callers need just one null check on the result.
YWindowControl* NativeWindowOf(const YControl* control) {
  if (control == nullptr) return nullptr;
  auto* window = dynamic_cast<YWindowControl*>(control->window);
  return window != nullptr && window->flags.hasNativeWindow ? window : nullptr;
}

}  // namespace

YPoint GetScreenMousePosition(const YControl* control) {
  YWindowControl* window = NativeWindowOf(control);
  return window != nullptr ? window->GetSystem()->GetCursorPos() : YPoint{};
}

YPoint MoveMouseCursor(const YControl* control, YPoint point, YPoint fallback, bool keep) {
  YWindowControl* window = NativeWindowOf(control);
  // A finger on a tablet is where it is: the pointer is never moved away from it.
  if (keep || ygpu::Settings().TabletMode || window == nullptr) return fallback;
  // A control at (40, 60) in its window turns (5, 5) into (45, 65) for the system, yet the caller
  // gets back its own (5, 5).
  const YPoint inWindow{point.x + control->windowPosition.x, point.y + control->windowPosition.y};
  return window->GetSystem()->SetCursorPos(window, inWindow) ? point : fallback;
}

void ResetInteractionState(YWindowControl* window) {
  if (window == nullptr) return;
  window->ClearInteraction();
  window->GetSystem()->ResetWindowState(window);
  window->ReleaseStyleResources();
  // Marks the cached minimal sizes as outdated.
  window->flags.minimalSizeValid = 0;
}

}  // namespace ywindowpointer
