#include "gui/window/ymessagebox.h"

#include "gui/window/ywindows.h"

namespace {

void UpdateActiveCursor() {
  YWindowSystem* system = GetWindowSystem();
  if (system == nullptr) return;
  if (YWindowControl* active = system->GetActiveWindow()) active->UpdateCursor();
}

}  // namespace

ForcedCursorGuard::ForcedCursorGuard() {
  YWindows* manager = YWindows::Get();
  if (manager == nullptr) return;
  saved = manager->GetMode();
  manager->SetMode(-1);
  UpdateActiveCursor();
}

ForcedCursorGuard::~ForcedCursorGuard() {
  YWindows* manager = YWindows::Get();
  if (manager == nullptr) return;
  manager->SetMode(saved);
  UpdateActiveCursor();
}

YWindowControl* DialogOwnerWindow(YControl* owner) {
  if (owner == nullptr) return nullptr;
  auto* window = dynamic_cast<YWindowControl*>(owner->window != nullptr ? owner->window : owner);
  if (window == nullptr || window->flags.guiRoot) return nullptr;
  return window;
}
