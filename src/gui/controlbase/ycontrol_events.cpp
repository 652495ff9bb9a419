// Event dispatch: mouse events go to the child under the pointer or along the capture path,
// key events along the focus path; on the way the style, the raw-input event, the
// pre-processing hook, the control's own handling, its shortcuts and the window's global
// handlers each get their chance in a fixed order.
#include "core/yevent.h"
#include "core/yexception.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ynativewindow.h"
#include "gui/style/ystyle.h"
#include "gui/window/ycontrolhelp.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/ywindows.h"

namespace {

// The result of a cancelled window (the window system's "cancelled").
constexpr int32_t kCancelledByDeactivation = 2;

// Takes two lookups: the control's style, then that style's instance for the control's window.
// Either may yield nothing, so callers test the result for null before using it.
YStyle* StyleInstance(const YControl* c) {
  YStyle* style = c->GetStyle();
  return style != nullptr ? style->GetStyleFor(c->window) : nullptr;
}

// A cursor number goes to the window with the style's picture of it, which the window system
// shows where the number names no system cursor of its own.
void ShowCursor(const YControl* c, YNativeWindow& native, int32_t cursor,
                const YCursorImage* description = nullptr) {
  // A picture handed in by the caller wins; the style is asked only when there is none.
  if (description == nullptr) {
    YStyle* instance = StyleInstance(c);
    if (instance != nullptr) description = instance->GetCursor(cursor);
  }
  native.SetCursor(cursor, description);
}

// The point is in window coordinates and is made local by subtracting the child's position. All
// four edges count as inside: a child at x 100 whose visibleRect runs from 0 to 50 matches x 100
// through 150.
bool ChildMatches(const YControl* child, YPoint point, bool mouseOnly) {
  if (!child->flags.visible || child->flags.mouseTransparent) return false;
  YPoint local{point.x - child->windowPosition.x, point.y - child->windowPosition.y};
  if (!(local.x >= child->visibleRect.left && local.x <= child->visibleRect.right &&
        local.y >= child->visibleRect.top && local.y <= child->visibleRect.bottom)) {
    return false;
  }
  // With mouseOnly the child must also be able to take input. The help and cursor searches pass
  // false, so they find disabled controls as well.
  return !mouseOnly || (child->IsEffectivelyEnabled() && child->flags.acceptsInput);
}

}  // namespace

// Without a native window the position and modifiers keep the defaults of a fresh YControlEvent.
YControlEvent YControl::MakeEvent(int32_t type, void* sender) const {
  YControlEvent event;
  event.type = type;
  event.sender = sender;
  if (YNativeWindow* native = GetNativeWindow()) {
    event.position = native->GetMousePosition();
    event.modifiers = native->GetModifierKeys();
  }
  return event;
}

// The first match in list order wins, so the order of children decides which of two overlapping
// controls gets the pointer.
YControl* YControl::FindChildAt(YPoint point, bool mouseOnly) const {
  for (YControl* child : children) {
    if (ChildMatches(child, point, mouseOnly)) return child;
  }
  return nullptr;
}

YControl* YControl::FindNextSiblingAt(YPoint point, bool mouseOnly) const {
  if (parent == nullptr) return nullptr;
  bool after = false;
  for (YControl* sibling : parent->children) {
    // The test stands before the line that sets the flag, so the control itself is never returned,
    // only siblings later in the list.
    if (after && ChildMatches(sibling, point, mouseOnly)) return sibling;
    if (sibling == this) after = true;
  }
  return nullptr;
}

// Descends until no child matches. The result is never null: the starting control is returned when
// nothing in it matches, and it is not itself tested against the point.
YControl* YControl::FindControlAt(YPoint point, bool mouseOnly) {
  YControl* c = this;
  while (YControl* child = c->FindChildAt(point, mouseOnly)) c = child;
  return c;
}

int32_t YControl::DispatchEvent(YControlEvent& event) {
  int32_t result;
  if (event.IsMouse()) {
    result = DispatchMouse(event);
    // A negative result means that a raw-input handler swallowed the event. The caller sees it as
    // handled, and Tail with its shortcuts, global handlers and help keys is skipped.
    if (result < 0) return 1;
  } else if (event.IsKey()) {
    result = DispatchKey(event);
  } else {
    if (YStyle* instance = StyleInstance(this)) {
      // For events that are neither mouse nor key, a style that handles the event ends the
      // dispatch here, without Tail. For mouse and key events the style's answer still passes
      // through Tail.
      if (int32_t handled = instance->PreviewEvent(this, event)) return handled;
    }
    PreReactions(event);
    result = ProcessEvent(event);
    PostReactions(event);
  }
  return Tail(event, result);
}

// Runs once per level, from the control that received the event down to the target. Zero means
// unhandled and lets the level above try, a positive value means handled, and -1 means swallowed
// by a raw-input handler.
int32_t YControl::DispatchMouse(YControlEvent& event) {
  YControl* target = FindChildAt(event.position, true);
  // Hover is brought up to date before the style or a raw-input handler can end the dispatch, so
  // enter and leave events do not depend on either. Events with a nonzero contact leave hover
  // alone.
  if (event.type <= YControlEvent::kMouseWheel && event.contact == 0) {
    UpdateHover(event.position, target);
  }
  if (YStyle* instance = StyleInstance(this)) {
    if (int32_t handled = instance->PreviewEvent(this, event)) return handled;
  }
  // A raw-input handler sees a copy; marking it swallowed ends the dispatch.
  auto raw = [this, &event]() {
    if (rawInputEvent.GetHandlerCount() == 0) return false;
    // Since handlers work on a copy, a changed position or key does not reach the rest of the
    // dispatch; only the type is read back.
    YControlEvent copy = event;
    YRawInputArgs args;
    args.sender = this;
    args.event = &copy;
    rawInputEvent.ExecuteImmediately(&args);
    return copy.type == YControlEvent::kSwallowed;
  };
  // A left release is shown to raw-input handlers after the normal handling instead, at the end of
  // this method. Swallowing it there no longer prevents the click; it only skips Tail and reports
  // the event as handled.
  if (event.type != YControlEvent::kLeftUp && raw()) return -1;

  int32_t result = 0;
  if (PreProcessEvent(target, event) == 0) {
    // Follows the links laid by SetMouseCapture, one level per call, wherever the pointer is.
    if (captureChild != nullptr) {
      result = captureChild->DispatchEvent(event);
    } else {
      bool fallback = false;
      // True for the control at the end of the capture path. It keeps the event for itself instead
      // of passing it to a child that happens to lie under the pointer.
      const bool capturing = parent != nullptr && parent->captureChild == this;
      if (target != nullptr && target->IsDisplayable() && target->IsShown() &&
          target->flags.acceptsInput && !capturing) {
        result = target->DispatchEvent(event);
        fallback = true;
      }
      // A child that returned 0 left the event unhandled, so this control handles it too. That is
      // how unhandled mouse events climb back up through the recursion.
      if (!fallback || result == 0) {
        bool ownHandling = true;
        YControl* source = GetDragSource();
        if (event.type == YControlEvent::kLeftUp && source != nullptr) {
          // The deepest control under the pointer receives the drop. It reports 0, but the drag
          // state is cleared by then, so the levels above no longer find a source and do not drop
          // a second time.
          FinishDragDrop(event);
          result = 0;
          ownHandling = false;
        } else if ((event.type == YControlEvent::kLeftUp && !flags.leftPressed) ||
                   (event.type == YControlEvent::kRightUp && !flags.rightPressed) ||
                   (event.type == YControlEvent::kMiddleUp && !flags.middlePressed)) {
          // A release counts only where the press was seen. Pressing elsewhere and releasing over
          // this control therefore gives no click.
          result = 0;
          ownHandling = false;
        } else if (event.type == YControlEvent::kMouseMove && source != nullptr) {
          DragOver(source, YString(GetDragText()),
                   {event.position.x - windowPosition.x, event.position.y - windowPosition.y});
        }
        if (ownHandling && !flags.mouseTransparent) result = HandleEvent(event, false);
        // Only the control that passed the event to no child sets the cursor; otherwise each
        // parent would overwrite the cursor its child has just chosen.
        if (!fallback && !flags.mouseTransparent) {
          UpdateMouseCursor({event.position.x - windowPosition.x, event.position.y - windowPosition.y});
        }
      }
    }
  }
  if (event.type == YControlEvent::kLeftUp && raw()) return -1;
  return result;
}

// Walks down the focus path. At each level the style and PreProcessEvent come before the focused
// child, so an outer control can take a key first. Only the last control on the path runs the key
// through its own ProcessEvent.
int32_t YControl::DispatchKey(YControlEvent& event) {
  if (YStyle* instance = StyleInstance(this)) {
    if (int32_t handled = instance->PreviewEvent(this, event)) return handled;
  }
  if (int32_t handled = PreProcessEvent(focusChild, event)) return handled;
  if (window->focusedControl != nullptr && focusChild != nullptr) {
    return focusChild->DispatchEvent(event);
  }
  PreReactions(event);
  int32_t result = ProcessEvent(event);
  PostReactions(event);
  return result;
}

// Runs at each level as the dispatch unwinds. A nonzero result skips the shortcuts and global
// handlers, but the help keys and the press rule below still apply.
int32_t YControl::Tail(YControlEvent& event, int32_t result) {
  if (result == 0) {
    YKeyEventArgs key;
    key.sender = this;
    key.keyCode = event.key;
    key.modifiers = event.modifiers;
    key.x = event.position.x;
    key.y = event.position.y;
    // Kind 0 marks the lookup made after nobody handled the key. PreProcessEvent uses kind 1 for
    // the one made before the focused child sees it.
    key.keyKind = 0;
    if (event.type == YControlEvent::kKeyUp) {
      // A release is only matched, not posted, so one key stroke posts its shortcut once, on the
      // press, while the release still counts as handled.
      result = shortcuts.HasMatch(key) ? 1 : 0;
    } else if (event.type == YControlEvent::kKeyDown) {
      result = shortcuts.Post(&GlobalEventQueue, &key) ? 1 : 0;
    }
    if (result == 0 && IsWindow()) {
      // Handlers run in the order they were added until one returns nonzero; the window's own
      // ProcessGlobalEvent comes last.
      for (int32_t i = 0; i < globalHandlers.GetCount() && result == 0; ++i) {
        result = globalHandlers[i]->ProcessGlobalEvent(event);
      }
      if (result == 0) result = ProcessGlobalEvent(event);
    }
  }
  if (IsWindow() && flags.helpKeys && event.type == YControlEvent::kKeyDown &&
      (event.key == YControlEvent::kVkF1 ||
       (event.key == YControlEvent::kVkH && (event.modifiers & YControlEvent::kControl) != 0))) {
    ShowHelpAt(event.position);
  }
  // Claims right and middle presses so that the parent does not handle them as well, which would
  // move focus and capture to the parent. A control that is part of its parent lets them through.
  // A left press is claimed only when the window has moveFromCaption set.
  if (!flags.partOfParent) {
    if (event.type == YControlEvent::kRightDown || event.type == YControlEvent::kMiddleDown) return 1;
    if (event.type == YControlEvent::kLeftDown && window->flags.moveFromCaption) return 1;
  }
  return result;
}

void YControl::ShowHelpAt(YPoint point) {
  // The help pages do not belong to the control base; the hit control is what they show.
  YControl* c = this;
  while (YControl* child = c->FindChildAt(point, false)) c = child;
  if (YControlHelp* shower = GetControlHelp()) shower->ShowControlHelp(c);
}

void YControl::OfferHelpMenu() {
  YControlHelp* shower = GetControlHelp();
  if (shower == nullptr) return;
  constexpr int32_t kHelpCommand = 2;
  YArray<YMenuEntry> entries;
  YMenuEntry entry;
  entry.caption = YString("Help");
  entry.tooltip = YString("Displays information about the control.");
  entry.icon = 30;
  entry.command = kHelpCommand;
  entries.Add(entry);
  if (shower->ShowMenu(this, entries) == kHelpCommand) shower->ShowControlHelp(this);
}

// The order is fixed: PreReactions sets focus, capture and pressed flags before the control's own
// handling, and PostReactions clears the flags and posts clicks after it.
int32_t YControl::HandleEvent(YControlEvent& event, bool forwardToWindow) {
  PreReactions(event);
  int32_t result = ProcessEvent(event);
  PostReactions(event);
  if (forwardToWindow && result == 0 && window != this) result = window->DispatchEvent(event);
  return result;
}

void YControl::ForwardEventTo(YControl* target, YControlEvent& event) {
  if (target == nullptr) return;
  if (event.IsMouse() && target->window == window) {
    event.position.x += windowPosition.x - target->windowPosition.x;
    event.position.y += windowPosition.y - target->windowPosition.y;
  }
  target->DispatchEvent(event);
}

bool YControl::ContentContains(YPoint windowPoint) const {
  YPoint local{windowPoint.x - windowPosition.x, windowPoint.y - windowPosition.y};
  return local.x >= contentRect.left && local.x <= contentRect.right && local.y >= contentRect.top &&
         local.y <= contentRect.bottom;
}

// Handlers receive coordinates relative to the control: for a control at (40, 10), the window
// point (55, 30) is posted as (15, 20).
void YControl::PostPositionEvent(YEvent<YControlPositionArgs>& target, YPoint windowPoint) {
  if (target.GetHandlerCount() == 0) return;
  YControlPositionArgs args;
  args.sender = this;
  args.x = windowPoint.x - windowPosition.x;
  args.y = windowPoint.y - windowPosition.y;
  target.Post(&GlobalEventQueue, &args);
}

void YControl::PreReactions(YControlEvent& event) {
  const bool mouse = event.contact == 0;
  switch (event.type) {
    case YControlEvent::kLeftDown:
      if (mouse) SetFocus();
      if (flags.clickable && ContentContains(event.position)) PostPositionEvent(pressEvent, event.position);
      // The pressed flag is set whether or not the mouse is captured, because DispatchMouse drops
      // a left release without it.
      if (mouse && !flags.noCaptureOnPress) SetMouseCapture();
      flags.leftPressed = 1;
      break;
    case YControlEvent::kRightDown:
    case YControlEvent::kMiddleDown:
      SetFocus();
      SetMouseCapture();
      if (event.type == YControlEvent::kRightDown) {
        flags.rightPressed = 1;
      } else {
        flags.middlePressed = 1;
      }
      break;
    // Sets the pressed flag just as a single press does. Without it, DispatchMouse would ignore
    // the release that follows the double click. Focus is not set here.
    case YControlEvent::kLeftDoubleClick:
      if (mouse) SetMouseCapture();
      flags.leftPressed = 1;
      break;
    case YControlEvent::kRightDoubleClick:
      SetMouseCapture();
      flags.rightPressed = 1;
      break;
    case YControlEvent::kMiddleDoubleClick:
      SetMouseCapture();
      flags.middlePressed = 1;
      break;
    case YControlEvent::kFocusGained:
    case YControlEvent::kFocusLost:
      if (!flags.parentDrawn) Invalidate();
      return;
    case YControlEvent::kActivation:
      if (event.activated) {
        // The flag must be set before the cursor update, because UpdateMouseCursor shows cursor 0
        // for a window that is not active.
        flags.windowActive = 1;
        UpdateCursor();
      } else {
        if (focusedControl != nullptr) {
          YControlEvent lost;
          lost.type = YControlEvent::kFocusLost;
          lost.sender = this;
          // The focused control is told directly through ProcessEvent, and focusedControl itself
          // stays set, so the window still knows which control had the focus.
          focusedControl->ProcessEvent(lost);
        }
        flags.windowActive = 0;
      }
      Invalidate();
      return;
    default:
      return;
  }
  if (flags.hotTracking && !flags.parentDrawn) Invalidate();
}

void YControl::PostReactions(YControlEvent& event) {
  switch (event.type) {
    case YControlEvent::kLeftUp:
    case YControlEvent::kRightUp:
    case YControlEvent::kMiddleUp: {
      if (event.type == YControlEvent::kLeftUp) flags.leftPressed = 0;
      if (event.type == YControlEvent::kRightUp) flags.rightPressed = 0;
      if (event.type == YControlEvent::kMiddleUp) flags.middlePressed = 0;
      // Flag and capture are cleared even when the pointer has left the content area; only the
      // click event depends on the position.
      ReleaseMouseCapture();
      if (flags.hotTracking && !flags.parentDrawn) Invalidate();
      if (ContentContains(event.position)) {
        PostPositionEvent(event.type == YControlEvent::kLeftUp    ? clickEvent
                          : event.type == YControlEvent::kRightUp ? rightClickEvent
                                                                  : middleClickEvent,
                          event.position);
      }
      break;
    }
    case YControlEvent::kLeftDoubleClick:
    case YControlEvent::kRightDoubleClick:
    case YControlEvent::kMiddleDoubleClick:
      if (ContentContains(event.position)) {
        PostPositionEvent(event.type == YControlEvent::kLeftDoubleClick    ? doubleClickEvent
                          : event.type == YControlEvent::kRightDoubleClick ? rightDoubleClickEvent
                                                                           : middleDoubleClickEvent,
                          event.position);
      }
      break;
    case YControlEvent::kMouseLeave:
      // Once the pointer has left, a later release over this control is not taken for the end of a
      // click.
      flags.leftPressed = 0;
      flags.rightPressed = 0;
      flags.middlePressed = 0;
      if (flags.hotTracking && !flags.parentDrawn) Invalidate();
      break;
    default:
      break;
  }
}

// With confirmClose set, the answer comes from the help module; if there is none, the answer is
// no.
bool YControl::QueryClose() {
  if (!flags.confirmClose) return true;
  YControlHelp* module = GetControlHelp();
  return module != nullptr && module->ConfirmClose(this);
}

// Nonzero means handled. The base handles keyboard navigation, Escape, the help menu on a right
// click, and activation.
int32_t YControl::ProcessEvent(YControlEvent& event) {
  switch (event.type) {
    case YControlEvent::kKeyDown:
      switch (event.key) {
        case YControlEvent::kVkTab:
          if (event.modifiers & YControlEvent::kShift) {
            FocusPrevious();
          } else {
            FocusNext();
          }
          return 1;
        case YControlEvent::kVkEscape:
          if (GetDragSource() != nullptr) {
            // The source hears that its drag was cancelled.
            YControl* source = GetDragSource();
            // Copied first, because GetDragText returns a reference to the shared state that the
            // next line clears.
            YString text(GetDragText());
            ForgetDragControl(nullptr);
            source->EndDrag(nullptr, text, {}, false);
            return 1;
          }
          if (!window->flags.closeOnEscape) return 0;
          // Escape counts as handled even when QueryClose refuses, so it is not offered to
          // shortcuts or global handlers afterwards.
          if (window->QueryClose()) window->CancelWindow();
          return 1;
        case YControlEvent::kVkLeft:
        case YControlEvent::kVkUp:
          FocusPrevious();
          return 1;
        case YControlEvent::kVkRight:
        case YControlEvent::kVkDown:
          FocusNext();
          return 1;
        default:
          return 0;
      }
    case YControlEvent::kKeyUp:
      switch (event.key) {
        case YControlEvent::kVkTab:
        case YControlEvent::kVkLeft:
        case YControlEvent::kVkUp:
        case YControlEvent::kVkRight:
        case YControlEvent::kVkDown:
          // Releases of the navigation keys are claimed like their presses, so no shortcut or
          // global handler sees a release without its press.
          return 1;
        case YControlEvent::kVkEscape:
          return window->flags.closeOnEscape ? 1 : 0;
        default:
          return 0;
      }
    case YControlEvent::kRightUp:
      // A control with help and no right-click use of its own offers the help instead.
      if (IsWindow() || help.IsEmpty() || rightClickEvent.GetHandlerCount() > 0) return 0;
      OfferHelpMenu();
      return 1;
    case YControlEvent::kActivation:
      // A popup that lost the activation to anything but a popup of its own goes away.
      if (IsWindow() && !event.activated && flags.popup && flags.closeWhenDeactivated &&
          FindVisiblePopup() == nullptr) {
        CloseWindow(kCancelledByDeactivation);
      }
      // Each child passes the event on to its own children in the same way, so the whole tree
      // hears of it. PreReactions is not run for them, so their windowActive flags stay untouched.
      for (int32_t i = 0; i < children.GetCount(); ++i) children[i]->ProcessEvent(event);
      return 0;
    default:
      return 0;
  }
}

int32_t YControl::PreProcessEvent(YControl* target, YControlEvent& event) {
  static_cast<void>(target);
  switch (event.type) {
    case YControlEvent::kLeftDown:
    case YControlEvent::kRightDown:
    case YControlEvent::kMiddleDown:
      // A press ends any drag silently.
      if (GetDragSource() != nullptr) ForgetDragControl(nullptr);
      return 0;
    case YControlEvent::kKeyDown: {
      UpdateCursor();
      YKeyEventArgs key;
      key.sender = this;
      key.keyCode = event.key;
      key.modifiers = event.modifiers;
      key.keyKind = 1;
      return shortcuts.Post(&GlobalEventQueue, &key) ? 1 : 0;
    }
    case YControlEvent::kKeyUp: {
      UpdateCursor();
      YKeyEventArgs key;
      key.keyCode = event.key;
      key.modifiers = event.modifiers;
      key.keyKind = 1;
      return shortcuts.HasMatch(key) ? 1 : 0;
    }
    default:
      return 0;
  }
}

// ---- hover, capture and cursor ----

void YControl::UpdateHover(YPoint point, YControl* child) {
  // While the mouse is captured, hover stays as SetMouseCapture left it. The next line covers the
  // capturing control itself, whose own captureChild is null.
  if (captureChild != nullptr || flags.windowDragActive) return;
  if (parent != nullptr && parent->captureChild == this) return;
  if (child == nullptr) child = FindChildAt(point, true);
  if (hoverChild != child) {
    YControl* previous = hoverChild;
    // The new link is stored before the old child is told to leave. MouseLeave clears the parent's
    // link only if it still points to the leaving control, so the new one survives.
    hoverChild = child;
    if (previous != nullptr) previous->MouseLeave();
  }
  YNativeWindow* native = GetNativeWindow();
  // Where the native window reports leaving by itself, an arriving event is enough to prove the
  // pointer is inside. Otherwise each event is compared with visibleRect.
  if (native == nullptr || native->ReportsMouseLeave()) {
    if (!flags.hovered) MouseEnter();
  } else {
    YPoint local{point.x - windowPosition.x, point.y - windowPosition.y};
    const bool inside = local.x >= visibleRect.left && local.x <= visibleRect.right &&
                        local.y >= visibleRect.top && local.y <= visibleRect.bottom;
    if (inside && !flags.hovered) MouseEnter();
    if (!inside && flags.hovered) MouseLeave();
  }
}

void YControl::MouseEnter() {
  flags.hovered = 1;
  if (parent != nullptr) parent->hoverChild = this;
  // Hover events address this control: routed like a pointer event they would also reach
  // the child under the pointer, which keeps its own enter and leave pairs.
  YControlEvent enter = MakeEvent(YControlEvent::kMouseEnter, window);
  HandleEvent(enter, false);
  if (IsWindow()) {
    if (YNativeWindow* native = GetNativeWindow()) native->TrackMouseLeave(true);
  }
}

void YControl::MouseLeave() {
  if (IsWindow()) {
    if (YNativeWindow* native = GetNativeWindow()) native->TrackMouseLeave(false);
  }
  if (hoverChild != nullptr) {
    YControl* child = hoverChild;
    // Cleared before the call, and the child leaves first, so leave events arrive from the
    // innermost control outwards.
    hoverChild = nullptr;
    child->MouseLeave();
  }
  flags.hovered = 0;
  captureChild = nullptr;
  if (parent != nullptr && parent->hoverChild == this) parent->hoverChild = nullptr;
  YControlEvent leave = MakeEvent(YControlEvent::kMouseLeave, window);
  HandleEvent(leave, false);
}

// Clears the capture path and then the hover path without sending each control its own leave
// event. One leave event is then dispatched from here, and hover is rebuilt from the current mouse
// position.
void YControl::ReleaseMouseOnLeave() {
  for (YControl* c = this; c != nullptr;) {
    YControl* next = c->captureChild;
    c->flags.hovered = 0;
    c->captureChild = nullptr;
    c = next;
  }
  for (YControl* c = this; c != nullptr;) {
    YControl* next = c->hoverChild;
    c->hoverChild = nullptr;
    if (next != nullptr) next->flags.hovered = 0;
    c = next;
  }
  YControlEvent leave = MakeEvent(YControlEvent::kMouseLeave, window);
  DispatchEvent(leave);
  UpdateHover(GetMousePosition(), nullptr);
}

// Links every ancestor to the child leading here. For a button in a panel in a window, the panel
// points to the button and the window to the panel, which is the path DispatchMouse follows.
// Clearing the control's own link ends the path here.
void YControl::SetMouseCapture() {
  captureChild = nullptr;
  for (YControl* c = this; c->parent != nullptr; c = c->parent) {
    YControl* up = c->parent;
    up->captureChild = c;
    // The hover path is aligned with the capture path, and controls that drop out of it get their
    // leave event.
    if (up->hoverChild != c) {
      YControl* previous = up->hoverChild;
      up->hoverChild = c;
      if (previous != nullptr) previous->MouseLeave();
    }
  }
  if (YNativeWindow* native = GetNativeWindow()) native->CaptureMouse();
}

void YControl::ReleaseMouseCapture() {
  for (YControl* c = this; c != nullptr; c = c->parent) c->captureChild = nullptr;
  if (YNativeWindow* native = GetNativeWindow()) native->ReleaseMouse();
}

int32_t YControl::GetCursorAt(YPoint point, const YCursorImage*&) {
  static_cast<void>(point);
  // -1 means no cursor of its own, which lets UpdateMouseCursor go on to the next sibling under
  // the pointer.
  return flags.clickable ? 4 : -1;
}

// The first rule that applies decides: a running drag, a special mode, an inactive window, then
// the controls at this point. Cursor 0 is shown when none of them answers.
void YControl::UpdateMouseCursor(YPoint local) {
  YNativeWindow* native = GetNativeWindow();
  if (native == nullptr) return;
  if (YControl* source = GetDragSource()) {
    ShowCursor(this, *native, DragOver(source, YString(GetDragText()), local) ? 14 : 15);
    return;
  }
  // A special mode (a screenshot, the manual export) shows its cursor over every window.
  if (const YWindows* manager = YWindows::Get(); manager != nullptr && manager->GetMode() >= 0) {
    ShowCursor(this, *native, manager->GetMode());
    return;
  }
  // The plug-in editor that leaves the keys to its host is never activated, yet its controls
  // show their cursors.
  const bool answers = window->flags.windowActive ||
                       (!ygpu::Settings().EnablePluginKeyboardInput && window->flags.toolWindow);
  if (!answers) {
    ShowCursor(this, *native, 0);
    return;
  }
  for (YControl* c = this; c != nullptr;) {
    // Converts the point to each candidate's own coordinates: local x 5 in a control at 100 is 25
    // for a control at 80.
    YPoint point{local.x + windowPosition.x - c->windowPosition.x,
                 local.y + windowPosition.y - c->windowPosition.y};
    // A passive control leaves its cursor to its parent.
    if (c->flags.parentDrawn && c->parent != nullptr) {
      c = c->parent;
      continue;
    }
    const YCursorImage* description = nullptr;
    const int32_t cursor = c->GetCursorAt(point, description);
    // A picture of the control's own answers too, whatever number comes with it.
    if (cursor >= 0 || description != nullptr) {
      ShowCursor(c, *native, cursor, description);
      return;
    }
    // The search moves only to later siblings or up to parents, never back, so it ends. Disabled
    // siblings may answer too.
    c = c->FindNextSiblingAt({local.x + windowPosition.x, local.y + windowPosition.y}, false);
  }
  ShowCursor(this, *native, 0);
}

// Lets the cursor change without a mouse event, for example on a key press or activation, by
// looking up the control under the current pointer position.
void YControl::UpdateCursor() {
  YNativeWindow* native = GetNativeWindow();
  YPoint point = native != nullptr ? native->GetMousePosition() : YPoint{};
  YPoint local{point.x - windowPosition.x, point.y - windowPosition.y};
  if (local.x >= visibleRect.left && local.x <= visibleRect.right && local.y >= visibleRect.top &&
      local.y <= visibleRect.bottom) {
    YControl* c = FindControlAt(point, true);
    c->UpdateMouseCursor({point.x - c->windowPosition.x, point.y - c->windowPosition.y});
  } else if (native != nullptr) {
    native->SetDefaultCursor();
  }
}

// Null and duplicates are ignored, so a handler is called at most once per pass through the list.
void YControl::AddGlobalHandler(YControl* handler) {
  if (handler == nullptr) return;
  for (YControl* c : globalHandlers) {
    if (c == handler) return;
  }
  globalHandlers.Add(handler);
}

void YControl::RemoveGlobalHandler(YControl* handler) {
  for (int32_t i = 0; i < globalHandlers.GetCount(); ++i) {
    if (globalHandlers[i] == handler) {
      globalHandlers.RemoveAt(i, false, false);
      return;
    }
  }
}

// ---- drag and drop ----

namespace {

// A non-null source is what marks a drag as running.
struct DragState {
  YControl* source = nullptr;
  YString text;
};

// One state serves all windows, so only one drag exists at a time and it can end in a window other
// than the one it began in.
DragState& Drag() {
  static DragState state;
  return state;
}

}  // namespace

YControl* YControl::GetDragSource() { return Drag().source; }
const YString& YControl::GetDragText() { return Drag().text; }

void YControl::ForgetDragControl(YControl* dying) {
  DragState& drag = Drag();
  // Null ends whatever drag is running. A given control ends it only if it is the source, so other
  // controls can pass themselves in without disturbing a drag.
  if (dying == nullptr || drag.source == dying) {
    drag.source = nullptr;
    drag.text = YString();
  }
}

// A drag that is still running is replaced, and its source gets no EndDrag call.
void YControl::StartDragDrop(YControl* source, const YString& text) {
  if (source == nullptr) return;
  DragState& drag = Drag();
  drag.text = text;
  drag.source = source;
  // The following mouse events go to whatever control is under the pointer.
  source->ReleaseMouseCapture();
}

// Called on the control that receives the drop, not on the source. Source and text are copied out
// before the shared state is cleared.
void YControl::FinishDragDrop(YControlEvent& event) {
  DragState& drag = Drag();
  YControl* source = drag.source;
  YString text(drag.text);
  ForgetDragControl(nullptr);
  // The drag state is gone already, so a failing drop leaves no drag behind.
  GuardedCall("YControl::FinishDragDrop", 0, [&] {
    if (source != nullptr) {
      YPoint point{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
      const bool accepted = Drop(source, text, point);
      // The source learns the result after Drop has returned; the point is relative to the
      // receiving control.
      source->EndDrag(this, text, point, accepted);
      // The release went to the receiving control, so the source never sees its own; its pressed
      // state and capture have to be cleared from here.
      source->flags.leftPressed = 0;
      source->ReleaseMouseCapture();
      source->Invalidate();
    }
    return 0;
  });
  // A drop bypasses PostReactions, which normally does this cleanup after a release.
  flags.leftPressed = 0;
  ReleaseMouseCapture();
}

bool YControl::DropFiles(const YStringArray& files) {
  if (!AcceptsInputNow()) return false;
  YPoint point = GetMousePosition();
  YControl* hit = this;
  for (;;) {
    YControl* next = nullptr;
    for (YControl* child : hit->children) {
      // Descends only through visible, enabled children that accept input; the first match in list
      // order is followed.
      if (child->flags.visible && child->flags.enabled && ChildMatches(child, point, true)) {
        next = child;
        break;
      }
    }
    if (next == nullptr) break;
    hit = next;
  }
  // Climbs from the innermost hit to the nearest control that accepts files. Only that one is
  // asked, and its answer is final even if it refuses.
  for (YControl* c = hit; c != nullptr; c = c->parent) {
    if (c->flags.acceptsDroppedFiles) return c->AcceptFiles(files);
  }
  return false;
}
