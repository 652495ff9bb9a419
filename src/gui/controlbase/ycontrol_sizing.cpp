// The layout pass of a window: minimal sizes bottom-up from layouts, client controls, free
// children and the style's decoration, then sizes and places top-down through the layouts,
// with every control's content, client and visible rectangles and window position.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "gui/controlbase/ycontrol.h"
#include "core/yintlimits.h"
#include "gui/controlbase/ycontrolpainter.h"
#include "gui/layout/ylayout.h"
#include "gui/style/ystyle.h"
#include "gui/window/ywindowdrag.h"
#include "gui/window/ywindowsystem.h"

namespace {

constexpr int32_t kUnbounded = kNoLimit;
constexpr int32_t kLargestContent = 1 << 30;

int32_t Clamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The style instance that serves the control's window; null without a style.
YStyle* InstanceOf(const YControl& control) {
  YStyle* style = control.GetStyle();
  return style != nullptr ? style->GetStyleFor(control.window) : nullptr;
}

// The outer length along the other axis that a plastic control needs for an outer length
// along axis, through the style's frame on both sides of the conversion.
int32_t PlasticOuter(YControl& control, int32_t axis, int32_t outer) {
  YStyle* instance = InstanceOf(control);
  const int32_t inner = instance != nullptr ? instance->SubtractBorders(&control, axis == 1, outer) : outer;
  const int32_t other = PlasticLength(control, axis, inner);
  return instance != nullptr ? instance->AddBorders(&control, axis == 0, other) : other;
}

int64_t Excess(int64_t value, int64_t wanted) { return std::max<int64_t>(0, value - wanted); }

// The least room a visible client control K needs inside (restWidth, restHeight), before its
// layout border.
YExtent ClientControlNeeds(YControl& k, int32_t restWidth, int32_t restHeight) {
  if (!k.flags.plastic) {
    const YExtent own = k.IsCollapsed() ? k.collapsedSize : k.minimalSize;
    return {std::max(own.x, restWidth), std::max(own.y, restHeight)};
  }
  // From the height, or from the width: whichever overshoots the room less.
  const int32_t hA = std::max(restHeight, k.minimalSize.y);
  const int32_t wA = std::max(restWidth, PlasticOuter(k, 1, hA));
  const int32_t wB = std::max(restWidth, k.minimalSize.x);
  const int32_t hB = std::max(restHeight, PlasticOuter(k, 0, wB));
  const int64_t costA = Excess(wA, restWidth) + Excess(hA, restHeight);
  const int64_t costB = Excess(wB, restWidth) + Excess(hB, restHeight);
  if (costA < costB) return {wA, hA};
  return {wB, hB};
}

YRect Intersect(YRect a, YRect b) {
  const YRect r = IntersectRect(a, b);
  return r.IsEmpty() ? YRect{} : r;
}

// Centres the window on the work area of its owner, or of the primary monitor without one,
// never starting left of or above the screen's origin. Without a window system there is no
// screen to centre on.
void MoveToScreenCenter(YControl& w, YWindowControl* native) {
  YWindowSystem* system = native != nullptr ? native->GetSystem() : GetWindowSystem();
  if (system == nullptr) return;
  YWindowControl* owner = w.ownerWindow != nullptr ? dynamic_cast<YWindowControl*>(w.ownerWindow) : nullptr;
  const YRect area = owner != nullptr ? system->GetWorkArea(owner) : system->GetWorkAreaAt(nullptr);
  if (area.IsEmpty()) return;
  const int64_t x = (static_cast<int64_t>(area.left) + area.right) / 2 - w.size.x / 2;
  const int64_t y = (static_cast<int64_t>(area.top) + area.bottom) / 2 - w.size.y / 2;
  w.position = {Clamp32(std::max<int64_t>(0, x)), Clamp32(std::max<int64_t>(0, y))};
  if (native != nullptr) system->SetPosition(native, w.position);
}

}  // namespace

void YControl::ComputeAdaptedSize(int32_t& width, int32_t& height) {
  auto* native = window != nullptr && window->flags.hasNativeWindow ? dynamic_cast<YWindowControl*>(window) : nullptr;
  YWindowSystem* system = native != nullptr ? native->GetSystem() : GetWindowSystem();
  if (system == nullptr) return;
  const YRect area = native != nullptr ? system->GetWorkArea(native) : system->GetWorkAreaAt(nullptr);
  const double scale = native != nullptr ? system->GetScale(native) : system->GetDefaultScale();
  if (area.IsEmpty() || !(scale > 0)) return;
  const int64_t ws = std::llround((static_cast<double>(area.right) - area.left + 1) / scale);
  const int64_t hs = std::llround((static_cast<double>(area.bottom) - area.top + 1) / scale);
  if (ws <= 0 || hs <= 0) return;
  const int32_t screen = Clamp32(std::min(ws, hs));
  const double target = screen * static_cast<double>(aspectFactor) / static_cast<double>(hs);
  if (!(target > 0) || !std::isfinite(target)) return;

  flags.plastic = 1;
  struct Pair {
    int32_t w, h;
  };
  // The height the content needs for a width, and the width that height then needs.
  const auto fromWidth = [&](int32_t w) {
    const int32_t h = PlasticLength(*this, 0, w);
    return Pair{PlasticLength(*this, 1, h), h};
  };
  const auto error = [&](const Pair& p) {
    const double r = p.h * target / std::max(p.w, 1);
    return r >= 1 ? r : 1 / r;
  };
  Pair a{std::max(width, GetMinimalSize().x), 0};
  a.h = PlasticLength(*this, 0, a.w);
  YStyle* instance = InstanceOf(*this);
  Pair b = fromWidth(instance != nullptr ? instance->SubtractBorders(this, false, screen) : screen);
  for (int32_t i = 0; i < 4; ++i) {
    const double middle = std::round((static_cast<double>(a.h) + b.h) * target);
    Pair n = fromWidth(Clamp32(static_cast<int64_t>(std::clamp(middle, -4e18, 4e18)) / 2));
    if (n.w == a.w || n.w == b.w) n = fromWidth(Clamp32((static_cast<int64_t>(a.w) + b.w) / 2));
    if (error(a) > error(b)) a = n; else b = n;
  }
  // Clear afterwards, whatever it was before.
  flags.plastic = 0;
  width = std::max(width, b.w);
  height = std::max(height, b.h);
}

void YControl::ApplyStyle() {
  ApplyStyleMetrics();
  // The caption bar's panel is a child; it gets its own sizes with the other children.
  if (YStyle* instance = InstanceOf(*this)) instance->UpdateCaptionPanel(this);
  for (YControl* child : children) child->ApplyStyle();

  YSizeAccumulator sizes;
  if (flags.minimalSizeFromLayouts) {
    for (YLayout* layout : layouts) layout->ComputeMinimalSize(this, sizes);
  }
  if (minimalClientSize.x != 0) {
    sizes.restWidth = std::max({0, sizes.restWidth,
                                Clamp32(static_cast<int64_t>(ScaleX(minimalClientSize.x)) - sizes.usedWidth)});
  }
  if (minimalClientSize.y != 0) {
    sizes.restHeight = std::max({0, sizes.restHeight,
                                 Clamp32(static_cast<int64_t>(ScaleY(minimalClientSize.y)) - sizes.usedHeight)});
  }

  bool hasContent = false;
  YControl* k = clientControl;
  if (flags.minimalSizeFromLayouts && k != nullptr && k->flags.visible) {
    const YExtent needs = ClientControlNeeds(*k, sizes.restWidth, sizes.restHeight);
    sizes.restWidth = Clamp32(needs.x + 2 * static_cast<int64_t>(k->effectiveLayoutBorder.x));
    sizes.restHeight = Clamp32(needs.y + 2 * static_cast<int64_t>(k->effectiveLayoutBorder.y));
    hasContent = true;
  }

  YExtent partOfParentSize;
  for (YControl* child : children) {
    if (child->flags.visible && child->flags.partOfParent) partOfParentSize = child->minimalSize;
  }

  if (flags.minimalSizeFromChildren) {
    for (YControl* child : children) {
      if (!child->flags.visible || child->flags.layoutPlaced || child->flags.overlayControl) continue;
      sizes.restWidth = std::max(sizes.restWidth,
                                 Clamp32(static_cast<int64_t>(child->position.x) + child->GetDisplayedWidth()));
      sizes.restHeight = std::max(sizes.restHeight,
                                  Clamp32(static_cast<int64_t>(child->position.y) + child->GetDisplayedHeight()));
      hasContent = true;
    }
  }

  bool ownSize = false;
  if (flags.plasticAdaptSize) {
    ComputeAdaptedSize(sizes.restWidth, sizes.restHeight);
  } else {
    const YExtent own = GetMinimalSize();
    sizes.restWidth = std::max(sizes.restWidth, own.x);
    sizes.restHeight = std::max(sizes.restHeight, own.y);
    ownSize = own.x != 0 && own.y != 0;
  }

  if (!hasContent && (flags.plasticAdaptSize || !ownSize)) {
    sizes.usedWidth = Clamp32(static_cast<int64_t>(sizes.usedWidth) - sizes.spaceLeft - sizes.spaceRight);
    sizes.usedHeight = Clamp32(static_cast<int64_t>(sizes.usedHeight) - sizes.spaceTop - sizes.spaceBottom);
  }

  YExtent total{Clamp32(static_cast<int64_t>(sizes.usedWidth) + sizes.restWidth),
                Clamp32(static_cast<int64_t>(sizes.usedHeight) + sizes.restHeight)};
  YStyle* instance = InstanceOf(*this);
  if (instance != nullptr) {
    // Room for any frame the style adds: a hostile description's sizes stop well below
    // the integer range rather than overflowing in the style.
    total = {std::min(total.x, kLargestContent), std::min(total.y, kLargestContent)};
    // A frame of negative borders is the least a control of the style can be.
    const YStyleSize least = instance->GetNegativeBorderSize(this);
    total = {std::max(total.x, least.x), std::max(total.y, least.y)};
    const YStyleSize framed = instance->ComputeControlSize(this, YStyleSize{total.x, total.y}, 0);
    total = {framed.x, framed.y};
  }
  // Styles do not state a collapsed size of their own yet: a collapsed control keeps the one
  // its class gave it.
  if (IsCollapsed()) total = {std::max(total.x, collapsedSize.x), std::max(total.y, collapsedSize.y)};
  total = {std::max(total.x, partOfParentSize.x), std::max(total.y, partOfParentSize.y)};
  AddDecorationSize(total);

  if (maximalSize.x != kUnbounded) total.x = std::min(total.x, ScaleX(maximalSize.x));
  if (maximalSize.y != kUnbounded) total.y = std::min(total.y, ScaleY(maximalSize.y));

  if (flags.autoMinimalWidth && !flags.minimalSizeFixed) {
    minimalSize.x = total.x;
  } else {
    total.x = minimalSize.x;
  }
  if (flags.autoMinimalHeight && !flags.minimalSizeFixed) {
    minimalSize.y = total.y;
  } else {
    total.y = minimalSize.y;
  }
  if (flags.ratioFromMinimalSize) layoutRatio = minimalSize;

  if (flags.autoSize) {
    int32_t width = flags.widthFromMinimal ? total.x : std::max(size.x, total.x);
    int32_t height = flags.heightFromMinimal ? total.y : std::max(size.y, total.y);
    if (IsWindow() && flags.resizableFromPlastic && !flags.ignorePlasticFlags) {
      const uint8_t plasticity = GetPlasticFlags();
      if ((plasticity & 1) == 0) width = total.x;
      if ((plasticity & 2) == 0) height = total.y;
    }
    SetSize(width, height);
  }
}

void YControl::RestyleAndGrow(bool grow) {
  const int32_t oldWidth = GetDisplayedWidth();
  const int32_t oldHeight = GetDisplayedHeight();
  if (flags.autoSize) size = {0, 0};
  flags.minimalSizeValid = 0;
  YControl* top = window;
  const uint8_t laidOut = top->flags.windowLaidOut;
  top->flags.windowLaidOut = 0;
  ApplyStyle();
  top->flags.windowLaidOut = laidOut;
  if (grow) {
    SetSize(std::max(oldWidth, GetDisplayedWidth()), std::max(oldHeight, GetDisplayedHeight()));
  }
}

void YControl::ResetAutoSizes() {
  if (flags.layoutPlaced && flags.autoSize) size = {0, 0};
  for (YControl* child : children) child->ResetAutoSizes();
}

void YControl::UpdateGeometry() {
  ApplyStyleMetrics();
  if (YStyle* instance = InstanceOf(*this)) instance->UpdateCaptionPanel(this);
  flags.geometryValid = 1;
  ComputeClientArea();

  const int32_t w = GetDisplayedWidth();
  const int32_t h = GetDisplayedHeight();
  if (IsWindow() || parent == nullptr) {
    visibleRect = {0, 0, w - 1, h - 1};
    return;
  }
  const YPoint origin = parent->GetChildOrigin(this);
  YRect own{origin.x, origin.y, Clamp32(static_cast<int64_t>(origin.x) + w - 1),
            Clamp32(static_cast<int64_t>(origin.y) + h - 1)};
  if (!flags.overlayControl) own = Intersect(own, flags.layoutPlaced ? parent->fullClientRect : parent->clientRect);
  own = Intersect(own, parent->visibleRect);
  visibleRect = own.IsEmpty() ? YRect{} : OffsetRect(own, -origin.x, -origin.y);
}

void YControl::ComputeClientArea() {
  if (!flags.visible) return;
  YStyle* instance = InstanceOf(*this);
  if (instance != nullptr) {
    instance->GetContentRects(this, clientRect, contentRect);
  } else {
    clientRect = contentRect = {0, 0, GetDisplayedWidth() - 1, GetDisplayedHeight() - 1};
  }
  fullClientRect = clientRect;

  windowPosition = {};
  if (!IsWindow() && parent != nullptr) {
    const YPoint origin = parent->GetChildOrigin(this);
    windowPosition = {Clamp32(static_cast<int64_t>(parent->windowPosition.x) + origin.x),
                      Clamp32(static_cast<int64_t>(parent->windowPosition.y) + origin.y)};
  }

  YRect rest = clientRect;
  for (YLayout* layout : layouts) rest = layout->Arrange(this, rest);
  clientRect = rest;
  contentRect = IntersectRect(contentRect, clientRect);
  if (clientControl != nullptr) SetLayoutRect(*clientControl, clientRect);
}

void YControl::UpdateGeometryTree() {
  if (!window->flags.windowLaidOut) return;
  UpdateGeometry();
  for (YControl* child : children) {
    if (child->flags.visible) child->UpdateGeometryTree();
  }
  flags.geometryMarked = 1;
}

void YControl::ClearLayouts() { layouts.Clear(); }

uint8_t YControl::GetPlasticFlags() {
  ApplyStyleMetrics();
  uint8_t result = 0;
  if (clientControl != nullptr && clientControl->flags.visible) {
    result = clientControl->GetPlasticFlags();
    if (result == 3) return result;
  }
  for (YLayout* layout : layouts) result |= layout->GetPlasticFlags();
  return result;
}

void YControl::RelayoutWindow() {
  YControl* w = window;
  if (w->flags.relayoutRunning) return;
  YWindowControl* native = w->flags.hasNativeWindow ? dynamic_cast<YWindowControl*>(w) : nullptr;
  for (;;) {
    w->flags.windowLaidOut = 0;
    w->flags.relayoutRunning = 1;
    if (native != nullptr) native->GetSystem()->RefreshScale(native);
    if (w->controlType != kControlNoBackground && w->controlType != kControlWindow &&
        w->controlType != kControlMenu) {
      w->controlType = kControlWindow;
    }
    // Once per window: where it was and what its controls showed when it last hid.
    if (!w->flags.stateLoaded && w->flags.autoSaveState) {
      w->LoadStateAtFirstLayout();
      w->flags.stateLoaded = 1;
    }
    const YStyle* instanceAtStart = InstanceOf(*w);
    w->BuildFocusRing();
    if ((w->flags.autoMinimalWidth || w->flags.autoMinimalHeight) && !w->flags.minimalSizeValid) {
      w->ResetAutoSizes();
      w->ApplyStyle();
      w->flags.minimalSizeValid = 1;
      if (w->flags.resizableFromPlastic) {
        const uint8_t plasticity = w->GetPlasticFlags();
        w->flags.resizableX = plasticity & 1;
        w->flags.resizableY = (plasticity >> 1) & 1;
      }
    }
    w->flags.windowLaidOut = 1;

    if (native != nullptr) {
      YWindowSystem* system = native->GetSystem();
      const bool mayStayMaximized = (w->captionButtons & 2) != 0 && !w->IsCollapsed() &&
                                    w->flags.resizableX && w->flags.resizableY;
      if (system->IsMaximized(native) && !mayStayMaximized) {
        system->SetCapture(native, false);
        system->Restore(native);
        w->resizeZone = 0;
        w->flags.moving = 0;
      }
    }
    if (w->flags.moveToScreenCenter) {
      if (!w->flags.positionRestored) MoveToScreenCenter(*w, native);
      w->flags.moveToScreenCenter = 0;
    }

    if (InstanceOf(*w) != instanceAtStart) {
      // The style changed under the pass: everything it measured is stale.
      w->flags.relayoutRunning = 0;
      continue;
    }
    w->UpdateGeometryTree();
    w->flags.relayoutRunning = 0;
    w->Invalidate();
    if (native != nullptr) ywindowdrag::ApplyWindowRect(native);
    w->UpdateCursor();
    return;
  }
}
