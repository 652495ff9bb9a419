#pragma once
// The framework's own message boxes: a modal window under the module's root control with the
// message above a row of buttons. Every error, question and notice the GUI shows once it is
// up goes through them; before that the core's warning box writes to the standard error.
#include <cstdint>

#include "gui/draw/ycaption.h"
#include "gui/window/ywindowsystem.h"

class YButton;
class YSideLayout;
class YStatic;

// Modal dialogs show the normal pointer even while the wait cursor is forced: the guard
// clears the forced cursor for its lifetime and puts the old one back, also when an
// exception passes.
class ForcedCursorGuard {
 public:
  ForcedCursorGuard();
  ~ForcedCursorGuard();
  ForcedCursorGuard(const ForcedCursorGuard&) = delete;
  ForcedCursorGuard& operator=(const ForcedCursorGuard&) = delete;

 private:
  int32_t saved = -1;
};

// The owner's window as a dialog's owner, null for none or the GUI root.
YWindowControl* DialogOwnerWindow(YControl* owner);
