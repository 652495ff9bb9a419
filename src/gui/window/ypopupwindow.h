#pragma once
// A borderless popup: a window owned by another control's window that closes when it loses
// the activation and is shown modally under the mouse pointer.
#include <cstdint>

#include "core/ystring.h"
#include "gui/window/ywindowsystem.h"

class YPopupWindow : public YWindowControl {
 public:
  // Owned by owner's window unless that is the GUI root; its native window is made at once.
  YPopupWindow(YWindowControl* owner, const YString& popupName);

  // Puts the popup's top-left corner at the pointer, inside the work area there, and runs it
  // modally; the modal result.
  int32_t ShowAtMouse();
};
