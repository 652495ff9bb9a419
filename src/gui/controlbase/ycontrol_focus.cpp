// Keyboard focus along the focus path and ring, window activation, and the pointer helpers.
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ynativewindow.h"

bool YControl::CanTakeFocus() const {
  if (!flags.tabStop || !flags.enabled || !IsEffectivelyEnabled() || !flags.acceptsInput) {
    return false;
  }
  if (IsDisplayable() && IsShown()) return true;
  // A hidden control may take the focus only while its window is not on screen.
  YNativeWindow* native = GetNativeWindow();
  return native == nullptr || !native->IsVisible();
}

int32_t YControl::SetFocus() {
  if (IsWindow()) ActivateWindow();
  YControl* top = window;
  if (top->focusedControl == this) return 0;
  if (!CanTakeFocus()) return 0;
  YControl* previous = top->focusedControl;
  top->focusedControl = this;
  focusChild = nullptr;
  for (YControl* c = this; c->parent != nullptr; c = c->parent) c->parent->focusChild = c;
  if (previous != nullptr) {
    YControlEvent lost;
    lost.type = YControlEvent::kFocusLost;
    lost.sender = previous;
    previous->DispatchEvent(lost);
  }
  YControlEvent gained;
  gained.type = YControlEvent::kFocusGained;
  gained.sender = this;
  return DispatchEvent(gained);
}

void YControl::FocusNext() {
  if (nextInRing == nullptr) return;
  for (YControl* c = nextInRing; c != nullptr; c = c->nextInRing) {
    if (c == this) break;
    if (c->CanTakeFocus()) {
      c->SetFocus();
      return;
    }
  }
  SetFocus();
}

void YControl::FocusPrevious() {
  if (previousInRing == nullptr) return;
  for (YControl* c = previousInRing; c != nullptr; c = c->previousInRing) {
    if (c == this) break;
    if (c->CanTakeFocus()) {
      c->SetFocus();
      return;
    }
  }
  SetFocus();
}

YControl* YControl::ActivateWindow() {
  YControl* top = window;
  YNativeWindow* native = top->GetNativeWindow();
  if (native == nullptr) return nullptr;
  if (ownerWindow != nullptr) {
    YControlEvent deactivate;
    deactivate.type = YControlEvent::kActivation;
    deactivate.activated = 0;
    deactivate.relatedWindow = this;
    deactivate.sender = ownerWindow;
    ownerWindow->DispatchEvent(deactivate);
    ownerWindow->MouseLeave();
  }
  MouseLeave();
  if (YControl* modal = GetModalWindow(); modal != nullptr && modal != top) {
    if (YNativeWindow* modalNative = modal->GetNativeWindow()) modalNative->Activate();
    return modal;
  }
  // A visible popup of the chain takes the activation instead.
  YControl* start = this;
  if (!flags.popup) {
    while (start->ownerWindow != nullptr && !start->flags.popup) start = start->ownerWindow;
  }
  YControl* deepest = nullptr;
  for (YControl* c = start->FindVisiblePopup(); c != nullptr; c = c->FindVisiblePopup()) deepest = c;
  if (deepest != nullptr && deepest != this) {
    if (YNativeWindow* popupNative = deepest->GetNativeWindow()) popupNative->Activate();
    return deepest;
  }
  native->Activate();
  YControlEvent activated;
  activated.type = YControlEvent::kWindowActivated;
  activated.sender = top;
  activated.relatedWindow = reinterpret_cast<void*>(static_cast<uintptr_t>(1));
  ProcessEvent(activated);
  flags.windowActive = 1;
  return this;
}

bool YControl::AcceptsInputNow() {
  if (YControl* modal = GetModalWindow()) return modal == window;
  YControl* start = window;
  while (!start->flags.popup && start->ownerWindow != nullptr) start = start->ownerWindow;
  YControl* deepest = nullptr;
  for (YControl* c = start->FindVisiblePopup(); c != nullptr; c = c->FindVisiblePopup()) deepest = c;
  return deepest == nullptr || deepest == window;
}

void YControl::ClearInteraction() {
  YControl* hovered = hoverChild;
  MouseLeave();
  if (hovered != nullptr && hovered->flags.hovered) hovered->MouseLeave();
  focusedControl = nullptr;
  focusChild = nullptr;
}

uint8_t YControl::GetModifierKeys() const {
  YNativeWindow* native = GetNativeWindow();
  return native != nullptr ? native->GetModifierKeys() : 0;
}

YPoint YControl::GetMousePosition() const {
  YNativeWindow* native = GetNativeWindow();
  return native != nullptr ? native->GetMousePosition() : YPoint{};
}

YPoint YControl::GetLocalMousePosition() const {
  YNativeWindow* native = GetNativeWindow();
  if (native == nullptr) return {};
  YPoint p = native->GetMousePosition();
  return {p.x - windowPosition.x, p.y - windowPosition.y};
}

bool YControl::IsNativeVisible() const {
  YNativeWindow* native = GetNativeWindow();
  return native != nullptr && native->IsVisible();
}
