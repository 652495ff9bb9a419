/*
 * Both entry points first resolve the control to a window that has a native window and do nothing
 * without one. The screenshot then runs inside a scope that holds the manager's special mode,
 * while the debug click picks its action from the modifier bits.
 */
#include "gui/window/ycaptionhandlers.h"

#include "gui/controlbase/ycontrol.h"
#include "gui/description/ymanualexport.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"
#include "plugin/ycontrolevent.h"

namespace {

struct BusyMode {
  // The manager is remembered so that the destructor ends the mode on the same object that began
  // it, on each way out of the scope.
  BusyMode() : manager(YWindows::Get()) {
    if (manager != nullptr) manager->BeginSpecialMode();
  }
  ~BusyMode() {
    if (manager != nullptr) manager->EndSpecialMode();
  }
  YWindows* manager;
};

// The control's window field wins; a control without one is tried itself. The cast gives null for
// anything that is no YWindowControl.
YWindowControl* NativeWindowOf(YControl* control) {
  if (control == nullptr) return nullptr;
  auto* window = dynamic_cast<YWindowControl*>(control->window != nullptr ? control->window
                                                                           : control);
  return window != nullptr && window->flags.hasNativeWindow ? window : nullptr;
}

}  // namespace

bool TakeWindowScreenshot(YControl* control, YBitmap& bitmap) {
  YWindowControl* window = NativeWindowOf(control);
  if (window == nullptr) return false;
  const BusyMode busy;
  return window->GetSystem()->GetScreenShot(window, bitmap);
}

void DebugCaptionClick(YControl* control, uint8_t modifiers) {
  YWindowControl* window = NativeWindowOf(control);
  if (window == nullptr) return;
  constexpr uint8_t kBoth = YControlEvent::kControl | YControlEvent::kShift;
  if ((modifiers & kBoth) != kBoth) return;
  if ((modifiers & YControlEvent::kAlt) != 0) {
    const YString error = window->DumpControlStructure();
    if (!error.IsEmpty()) ErrorBox(window, MessageText(error));
    return;
  }
  if (const YManualPageExport exporter = GetManualPageExport()) exporter(window);
}
