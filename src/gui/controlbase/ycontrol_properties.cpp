// Property changes that keep the window consistent afterwards (repaint, relayout, focus),
// and the small helpers many controls call.
#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/style/ystyle.h"

#include <algorithm>

namespace {

YPoint& GrabOffsets() {
  static YPoint offsets;
  return offsets;
}

}  // namespace

void YControl::SetVisible(bool show) { ChangeVisible(show); }

bool YControl::ChangeVisible(bool show) {
  if ((flags.visible != 0) == show || (show && !flags.showable)) return false;
  const bool wasShown = IsDisplayable() && IsShown();
  flags.visible = show ? 1 : 0;
  if (linkedControl != nullptr && linkedControl != this) linkedControl->flags.visible = show ? 1 : 0;
  if (!show && wasShown) NotifyHidden();
  YControl* top = window;
  if (!top->flags.windowLaidOut) return true;
  if (!show && top->focusedControl != nullptr) {
    bool onPath = true;
    for (YControl* c = this; c->parent != nullptr; c = c->parent) {
      if (c->parent->focusChild != c) {
        onPath = false;
        break;
      }
    }
    if (onPath) {
      YControl* c = nextInRing;
      for (; c != nullptr && c != this; c = c->nextInRing) {
        if (c->CanTakeFocus()) {
          c->SetFocus();
          break;
        }
      }
      if (c == this) SetFocus();
    }
  }
  if (parent == nullptr) {
    Invalidate();
  } else if (parent->IsDisplayable() && parent->IsShown()) {
    parent->Relayout();
  }
  return true;
}

void YControl::NotifyHidden() {
  YControlPainter* windowPainter = window->GetPainter();
  if (windowPainter != nullptr) windowPainter->OnControlHidden(this);
  YControlEvent hidden;
  hidden.type = YControlEvent::kHidden;
  hidden.sender = this;
  DispatchEvent(hidden);
  for (YControl* child : children) {
    if (child->flags.visible) child->NotifyHidden();
  }
}

void YControl::SetClientControl(YControl* control) {
  if (control == clientControl) return;
  if (clientControl != nullptr) clientControl->flags.layoutPlaced = 0;
  clientControl = control;
  if (control != nullptr) control->flags.layoutPlaced = 1;
}

void YControl::Relayout() {
  if (!window->flags.windowLaidOut) return;
  if (IsWindow()) {
    RelayoutWindow();
  } else if (flags.visible) {
    Invalidate();
    UpdateGeometryTree();
  }
}

void YControl::SetFont(int32_t newFont) { font = newFont; }

YString YControl::GetNamePath(int32_t maxLength) const {
  YString result;
  for (const YControl* c = this; c != nullptr; c = c->parent) {
    if (c->name.IsEmpty()) continue;
    YString segment = c->name.Mid(0, maxLength);
    if (!result.IsEmpty()) {
      segment.Append(YString("_"));
      segment.Append(result);
    }
    result = segment;
  }
  return result;
}

int32_t YControl::GetEnclosingControlType() const {
  constexpr int32_t kEnclosing[] = {kControlWindow,  kControlPanel, kControlControl,
                                    kControlDisplay, kControlEdit,  kControlMenu};
  for (const YControl* c = parent; c != nullptr; c = c->parent) {
    for (int32_t type : kEnclosing) {
      if (c->controlType == type) return type;
    }
  }
  return kControlWindow;
}

bool YControl::HasCollapseButton() const { return flags.collapsable && (captionButtons & 16) != 0; }

void YControl::SetCaption(const YString& text, int32_t type) {
  if (text == caption && type == captionType) return;
  caption = text;
  captionType = type;
  Relayout();
}

void YControl::SetCaptionType(int32_t type) {
  captionType = type;
  Relayout();
}

void YControl::SetHelp(const YString& text) {
  help = text;
  if (text.IsEmpty()) return;
  // A control with a text of its own shows it rather than its parent's.
  flags.useParentHelp = 0;
  captionButtons |= 8;
}

void YControl::SetSize(int32_t width, int32_t height) {
  if (size.x == width && size.y == height) return;
  size = {width, height};
  YControl* top = window;
  if (!top->flags.windowLaidOut) return;
  if (IsWindow()) {
    RelayoutWindow();
  } else if (flags.layoutPlaced && parent != nullptr) {
    parent->UpdateGeometryTree();
    parent->Invalidate();
  } else {
    Invalidate();
  }
}

int32_t YControl::ScaleX(int32_t units) const {
  YStyle* current = GetStyle();
  return current != nullptr ? current->ScaleX(units) : units;
}

int32_t YControl::ScaleY(int32_t units) const {
  YStyle* current = GetStyle();
  return current != nullptr ? current->ScaleY(units) : units;
}

void YControl::SetSizeLimited(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) {
    size = minimalSize;
  } else {
    if (size.x == width && size.y == height) return;
    if (!IsCollapsed()) size = {std::max(width, minimalSize.x), std::max(height, minimalSize.y)};
  }
  Relayout();
}

void YControl::SetFixedSize(int32_t width, int32_t height) {
  flags.autoMinimalWidth = 0;
  flags.autoMinimalHeight = 0;
  flags.minimalSizeFixed = 1;
  flags.resizableFromPlastic = 0;
  flags.resizableX = 0;
  flags.resizableY = 0;
  SetSize(width, height);
  minimalSize = {width, height};
}

void YControl::ApplyStyleMetrics() {
  effectiveLayoutBorder = layoutBorder;
  YStyle* current = GetStyle();
  if (current == nullptr) return;
  YStyle* instance = current->GetStyleFor(window);
  if (instance == nullptr) return;
  const int32_t border = instance->GetBorder(controlType);
  effectiveLayoutBorder.x = std::max(effectiveLayoutBorder.x, border);
  effectiveLayoutBorder.y = std::max(effectiveLayoutBorder.y, border);
}

YFont* YControl::GetStyleFont() {
  YStyle* current = GetStyle();
  if (current == nullptr) return nullptr;
  uint8_t state = 0;
  GetVisualState(state);
  return current->GetStyleFor(window)->GetFont(this, state, font);
}

YColor YControl::GetStyleColor(int32_t index) {
  YStyle* current = GetStyle();
  if (current == nullptr) return 0;
  uint8_t state = 0;
  GetVisualState(state);
  return current->GetStyleFor(window)->GetColor(this, state, index);
}

YPoint YControl::GetGrabOffsets() { return GrabOffsets(); }

void YControl::ComputeDragRect(YPoint point) {
  const YPoint grab = GrabOffsets();
  // One axis: the low edge moves the start, the high edge follows the grab offset.
  auto axis = [](bool lowEdge, bool highEdge, int32_t pos, int32_t length, int32_t minimal,
                 int32_t maximal, bool resizable, int32_t grabOffset, int32_t p, int32_t& start) {
    start = pos;
    int32_t out = length;
    if (lowEdge) {
      start = pos + p;
      out = length - p;
      if (out < minimal) {
        start = pos + length - minimal;
        out = minimal;
      }
    } else if (highEdge) {
      out = grabOffset + p;
    }
    return std::clamp(out, minimal, std::max(minimal, resizable ? maximal : minimal));
  };
  proposedSize.x = axis((resizeZone & 1) != 0, (resizeZone & 2) != 0, position.x, size.x, minimalSize.x,
                        maximalSize.x, flags.resizableX, grab.x, point.x, dragStart.x);
  proposedSize.y = axis((resizeZone & 4) != 0, (resizeZone & 8) != 0, position.y, size.y, minimalSize.y,
                        maximalSize.y, flags.resizableY, grab.y, point.y, dragStart.y);
}

void YControl::BeginWindowDrag(YPoint grab, uint8_t zone) {
  ReleaseMouseCapture();
  if (hoverChild != nullptr) {
    YControl* child = hoverChild;
    hoverChild = nullptr;
    child->MouseLeave();
  }
  YPoint& offsets = GrabOffsets();
  offsets = {(zone & 3) != 0 ? GetDisplayedWidth() - grab.x : 0,
             (zone & 12) != 0 ? GetDisplayedHeight() - grab.y : 0};
  resizeZone = zone;
  ComputeDragRect(grab);
  flags.windowDragActive = 1;
  // The window keeps the mouse until the drag ends.
  SetMouseCapture();
}
