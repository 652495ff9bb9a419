// Painting: repaint requests become dirty rectangles per control and per window, each flush
// turns a window's into one native request, and the paint dispatch paints the tree parent
// first through the window's painter.
#include <algorithm>
#include <mutex>

#include "core/yexception.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/controlbase/ynativewindow.h"
#include "gui/draw/yforwardingdrawer.h"
#include "gui/style/ystyle.h"

namespace {

// Guards every pending rectangle and flag and every window's dirty state; painting may
// mark again while it holds it.
std::recursive_mutex& PaintLock() {
  static std::recursive_mutex lock;
  return lock;
}

using PaintGuard = std::lock_guard<std::recursive_mutex>;

YRect WholeRect(const YControl* c) {
  return {0, 0, c->GetDisplayedWidth() - 1, c->GetDisplayedHeight() - 1};
}

}  // namespace

YRect UnionRect(YRect a, YRect b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

YRect IntersectRect(YRect a, YRect b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

YRect OffsetRect(YRect r, int32_t dx, int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool RectContains(YRect r, YPoint p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

bool RectInside(YRect inner, YRect outer) {
  return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// ---- the control painter ----

bool YControlPainter::MarkDirty(YControl* control, YRect rect) {
  if (RectInside(rect, control->pendingRect)) return false;
  control->pendingRect = UnionRect(control->pendingRect, rect);
  control->pendingFlag = 1;
  YControl* window = control->window;
  YRect inWindow = OffsetRect(rect, control->windowPosition.x, control->windowPosition.y);
  inWindow = IntersectRect(inWindow, window->visibleRect);
  if (RectInside(inWindow, window->pendingRect)) return true;
  if (!inWindow.IsEmpty()) {
    window->pendingRect = UnionRect(window->pendingRect, inWindow);
    window->pendingFlag = 1;
  }
  return true;
}

void YControlPainter::PaintControl(YControl* control, YRect rect) {
  if (control->controlType == 0) return;
  YControl* window = control->window;
  YNativeWindow* native = window->GetNativeWindow();
  if (native == nullptr) return;
  YDrawer* target = native->GetDrawer();
  if (target == nullptr) return;
  YStyle* style = control->GetStyle();
  if (style != nullptr) style = style->GetStyleFor(window);
  uint8_t state = 0;
  control->GetVisualState(state);
  YForwardingDrawer drawer(target, control->windowPosition.x, control->windowPosition.y,
                           control->GetDisplayedWidth(), control->GetDisplayedHeight(), control,
                           state, style);
  if (style != nullptr) drawer.textShadow = style->GetTextShadowAlpha(control);
  target->SetClipRect(OffsetRect(rect, control->windowPosition.x, control->windowPosition.y));
  if (control->PaintBackground(drawer) && !control->IsCollapsed()) control->Paint(drawer);
}

YDrawer* YControlPainter::CreateDrawer(YControl* control) {
  YStyle* style = control->GetStyle();
  if (style != nullptr) style = style->GetStyleFor(control->window);
  uint8_t state = 0;
  control->GetVisualState(state);
  auto* drawer = new YForwardingDrawer(nullptr, 0, 0, 0, 0, control, state, style);
  if (style != nullptr) drawer->textShadow = style->GetTextShadowAlpha(control);
  return drawer;
}

void YControlPainter::ReleaseDrawer(YControl* control, YDrawer* drawer) {
  static_cast<void>(control);
  delete drawer;
}

// ---- the control's side ----

void YControl::SetPainter(YControlPainter* newPainter) {
  if (newPainter == painter) return;
  delete painter;
  painter = newPainter;
}

void YControl::AttachNativeWindow(YNativeWindow* native) {
  if (!IsWindow()) return;
  nativeWindow = native;
  flags.hasNativeWindow = native != nullptr ? 1 : 0;
  // A window that paints into a back buffer repaints everything.
  if (native != nullptr && painter == nullptr) {
    painter = new YControlPainter();
    flags.fullRepaint = 1;
  }
}

YNativeWindow* YControl::GetNativeWindow() const {
  const YControl* top = window;
  if (top == nullptr || !top->flags.hasNativeWindow) return nullptr;
  return top->nativeWindow;
}

void YControl::GetVisualState(uint8_t& state) {
  state = 0;
  if (IsEffectivelyEnabled()) state |= 1;
  if (IsFocused()) state |= 2;
  if (flags.hovered && flags.hotTracking) state |= 4;
  if (flags.leftPressed && flags.showsPressed) state |= 8;
}

bool YControl::PaintBackground(YDrawer& drawer) {
  YStyle* current = GetStyle();
  if (current == nullptr) return true;
  YStyle* instance = current->GetStyleFor(window);
  return instance != nullptr ? instance->PaintBackground(this, drawer) : true;
}

void YControl::Invalidate() { InvalidateRect(visibleRect); }

void YControl::InvalidateRect(YRect rect) {
  YControl* top = window;
  if (!top->flags.hasNativeWindow || !top->flags.windowLaidOut) return;
  if (!IsDisplayable() || !IsShown()) return;
  if (top->flags.fullRepaint) {
    PaintGuard guard(PaintLock());
    top->dirtyFlag = 1;
    return;
  }
  rect = IntersectRect(rect, visibleRect);
  if (!MarkDirtyRect(rect)) return;
  rect = OffsetRect(rect, windowPosition.x, windowPosition.y);
  PaintGuard guard(PaintLock());
  if (!top->dirtyFlag) {
    top->dirtyFlag = 1;
    top->dirtyRect = rect;
  } else if (top->dirtyRect.IsEmpty()) {
    top->dirtyRect = rect;
  } else if (!rect.IsEmpty()) {
    top->dirtyRect = UnionRect(top->dirtyRect, rect);
  }
}

bool YControl::MarkDirtyRect(YRect rect) {
  YControl* top = window;
  if (rect.IsEmpty() || top->flags.fullRepaint || top->painter == nullptr) return false;
  PaintGuard guard(PaintLock());
  return top->painter->MarkDirty(this, rect);
}

bool YControl::MarkWholeDirty() { return MarkDirtyRect(WholeRect(this)); }

void YControl::FlushPendingPaint() {
  PaintGuard guard(PaintLock());
  if (!dirtyFlag) return;
  dirtyFlag = 0;
  YNativeWindow* native = GetNativeWindow();
  if (flags.fullRepaint) {
    if (native != nullptr) native->InvalidateRect(WholeRect(this));
    return;
  }
  if (native != nullptr) native->InvalidateRect(dirtyRect);
  dirtyRect = YRect{};
}

void YControl::RedrawWindowNow() {
  YControl* top = window;
  if (!top->flags.hasNativeWindow || !top->flags.windowLaidOut) return;
  top->FlushPendingPaint();
  if (YNativeWindow* native = top->GetNativeWindow()) native->Update();
}

void YControl::RedrawNow() {
  if (!window->flags.windowLaidOut) return;
  Invalidate();
  RedrawWindowNow();
}

void YControl::PerformPaintDispatch() {
  // A failing control loses this paint only; the next one tries again.
  GuardedCall("YControl::PerformPaintDispatch", 0, [this] {
    if (!flags.fullRepaint) PrepareDirtyClip(nullptr);
    PaintTree();
    return 0;
  });
}

void YControl::PrepareDirtyClip(const YRect* parentClip) {
  if (window->flags.fullRepaint) return;
  PaintGuard guard(PaintLock());
  paintFlag = pendingFlag;
  paintClip = pendingRect;
  if (parentClip != nullptr) {
    paintFlag = 1;
    if (paintClip.IsEmpty()) {
      paintClip = *parentClip;
    } else if (!parentClip->IsEmpty()) {
      paintClip = UnionRect(paintClip, *parentClip);
    }
  }
  for (YControl* child : children) {
    if (!child->IsDisplayable() || !child->IsShown()) {
      child->pendingFlag = 0;
      child->paintFlag = 0;
      child->pendingRect = YRect{};
      continue;
    }
    YPoint origin = GetChildOrigin(child);
    YRect area{origin.x, origin.y, origin.x + child->GetDisplayedWidth() - 1,
               origin.y + child->GetDisplayedHeight() - 1};
    area = IntersectRect(area, paintClip);
    if (area.IsEmpty()) {
      child->PrepareDirtyClip(nullptr);
    } else {
      YRect local = OffsetRect(area, -origin.x, -origin.y);
      child->PrepareDirtyClip(&local);
    }
  }
  pendingFlag = 0;
  pendingRect = YRect{};
}

void YControl::PaintTree() {
  if (!IsDisplayable() || !IsShown()) return;
  YStyle* current = GetStyle();
  YStyle* instance = current != nullptr ? current->GetStyleFor(window) : nullptr;
  if (instance != nullptr) instance->PrepareControl(this);
  flags.savedStyleHint = flags.styleHint;
  YControlPainter* windowPainter = window->painter;
  if (windowPainter != nullptr) {
    if (window->flags.fullRepaint) {
      if (!visibleRect.IsEmpty()) windowPainter->PaintControl(this, visibleRect);
    } else if (paintFlag) {
      YRect clip = IntersectRect(visibleRect, paintClip);
      if (!clip.IsEmpty()) windowPainter->PaintControl(this, clip);
    }
  }
  flags.styleHint = flags.savedStyleHint;
  for (YControl* child : children) child->PaintTree();
}
