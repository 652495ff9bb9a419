#include "gui/window/ycaptionhandlers.h"

#include <atomic>

#include "gui/control/ycontrol.h"
#include "gui/control/ycontrolevent.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/ywindows.h"

namespace {

std::atomic<YManualExporter> g_manualExporter{nullptr};

struct BusyMode {
  BusyMode() : manager(YWindows::Get()) {
    if (manager != nullptr) manager->BeginSpecialMode();
  }
  ~BusyMode() {
    if (manager != nullptr) manager->EndSpecialMode();
  }
  YWindows* manager;
};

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

void SetManualExporter(YManualExporter exporter) {
  g_manualExporter.store(exporter, std::memory_order_release);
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
  if (YManualExporter exporter = g_manualExporter.load(std::memory_order_acquire)) {
    exporter(window);
  }
}
