// How the graph editor takes the mouse and the keys: zoom gestures first, then the graphs,
// then the wheel and the arrow keys, then the control base.
#include <cmath>

#include "gui/controls/yscrollbar.h"
#include "gui/controls/yzoomer.h"
#include "gui/graph/ygrapheditor.h"

namespace {

using E = YControlEvent;
// Only these three bits take part in the comparisons below, so other modifier bits cannot spoil a
// test such as "exactly Alt".
constexpr uint8_t kKeys = E::kControl | E::kAlt | E::kShift;

// Assigns a zoomer's start or page as a caller's value: clamped and updated without notice
// when it changed.
void Assign(YZoomer* zoomer, YBoundDouble& field, double value) {
  // The zoomer sends no notice on this path, so callers run ApplyZoomers themselves once their
  // fields are assigned.
  if (field.Take(YBoundDouble::Value(value))) zoomer->Update(false);
}

}  // namespace

void YGraphEditor::ZoomInAt(YPoint point, uint8_t mask) {
  // The left band is tested first, so the corner below it zooms Y. In the two bands the mask is
  // not consulted; inside the plot each axis needs both its mask bit and its visible zoomer.
  if (point.x < PlotRect.left) {
    // FractionY grows upwards while ZoomerY counts from the top, hence the 1 - here and in the
    // other ZoomerY calls.
    ZoomerY->ZoomInAround(1 - FractionY(point.y), false, true);
  } else if (point.y > PlotRect.bottom) {
    ZoomerX->ZoomInAround(FractionX(point.x), false, true);
  } else {
    if ((mask & 1) != 0 && Option1(ShowZoomerX)) ZoomerX->ZoomInAround(FractionX(point.x), false, false);
    if ((mask & 2) != 0 && Option1(ShowZoomerY)) ZoomerY->ZoomInAround(1 - FractionY(point.y), false, false);
  }
  ApplyZoomers();
}

void YGraphEditor::ZoomOutAt(YPoint point, uint8_t mask) {
  if (point.x < PlotRect.left) {
    ZoomerY->ZoomOutAround(1 - FractionY(point.y), false, true);
  } else if (point.y > PlotRect.bottom) {
    ZoomerX->ZoomOutAround(FractionX(point.x), false, true);
  } else {
    if ((mask & 1) != 0 && Option1(ShowZoomerX)) ZoomerX->ZoomOutAround(FractionX(point.x), false, false);
    if ((mask & 2) != 0 && Option1(ShowZoomerY)) ZoomerY->ZoomOutAround(1 - FractionY(point.y), false, false);
  }
  ApplyZoomers();
}

// Step 2 of the event handling; handled tells whether the gesture took the event.
int32_t YGraphEditor::ProcessZoomGesture(YControlEvent& event, YPoint p, bool& handled) {
  // Assume the event is taken: a case that returns keeps this, and a case that breaks reaches the
  // reset at the end and lets the event travel on.
  handled = true;
  const uint8_t keys = event.modifiers & kKeys;
  switch (event.type) {
    case E::kLeftDown:
      if ((keys & E::kAlt) == 0 || (keys & E::kShift) != 0 || !InPlot(p)) break;
      // Both corners start on the same point, so a click without a move leaves an empty rectangle
      // and the release does not zoom.
      ZoomRect[0] = ZoomRect[2] = FractionX(p.x);
      ZoomRect[1] = ZoomRect[3] = FractionY(p.y);
      Options1 |= (keys & E::kControl) != 0 ? ScrollDrag : RectZoomDrag;
      Invalidate();
      return 1;
    case E::kLeftUp: {
      Invalidate();
      // The end of a scroll drag only clears its bit and stays unhandled; the release of a zoom
      // rectangle is consumed.
      Options1 &= static_cast<uint8_t>(~ScrollDrag);
      if (!Option1(RectZoomDrag)) break;
      Options1 &= static_cast<uint8_t>(~RectZoomDrag);
      // The drag may run in any direction, so the corners are put in order before widths are
      // taken.
      double x0 = std::fmin(ZoomRect[0], ZoomRect[2]), x1 = std::fmax(ZoomRect[0], ZoomRect[2]);
      double y0 = std::fmin(ZoomRect[1], ZoomRect[3]), y1 = std::fmax(ZoomRect[1], ZoomRect[3]);
      ZoomRect[0] = x0;
      ZoomRect[1] = y0;
      ZoomRect[2] = x1;
      ZoomRect[3] = y1;
      if (x1 - x0 >= 1e-10 && y1 - y0 >= 1e-10) {
        Assign(ZoomerX, ZoomerX->page, x1 - x0);
        Assign(ZoomerX, ZoomerX->start, x0);
        Assign(ZoomerY, ZoomerY->page, y1 - y0);
        // The start of ZoomerY is the distance of the upper edge from the top: a drag over Y 0.2
        // to 0.7 gives page 0.5 and start 0.3.
        Assign(ZoomerY, ZoomerY->start, 1 - y1);
        ApplyZoomers();
      }
      return 1;
    }
    case E::kLeftDoubleClick:
      if (keys != E::kAlt || !InPlot(p)) break;
      ZoomOutAt(p, 3);
      return 1;
    case E::kRightDoubleClick:
      if (keys != E::kAlt || !InPlot(p)) break;
      ZoomInAt(p, 3);
      return 1;
    case E::kMouseMove:
      if (Option2(ValueHint) || Option2(CrosshairVertical) || (Options3 & CrosshairHorizontal) != 0) Invalidate();
      if (Option1(ScrollDrag)) {
        const double fx = FractionX(p.x);
        const double fy = FractionY(p.y);
        // The window moves against the mouse so that the grabbed point stays under it: grabbed at
        // 0.40, pointer now at 0.45, a start of 0.30 becomes 0.25. Y has the opposite sign because
        // its zoomer counts from the top.
        Assign(ZoomerX, ZoomerX->start, ZoomerX->GetStart() + ZoomRect[0] - fx);
        Assign(ZoomerY, ZoomerY->start, ZoomerY->GetStart() + fy - ZoomRect[1]);
        ApplyZoomers();
        // ApplyZoomers has moved the view, so the same pixel now stands for another fraction;
        // without reading it again the next move would count this one twice.
        ZoomRect[0] = FractionX(p.x);
        ZoomRect[1] = FractionY(p.y);
        return 1;
      }
      if (Option1(RectZoomDrag)) {
        ZoomRect[2] = FractionX(p.x);
        ZoomRect[3] = FractionY(p.y);
        Invalidate();
        return 1;
      }
      break;
    default:
      break;
  }
  handled = false;
  return 0;
}

int32_t YGraphEditor::ProcessEvent(YControlEvent& event) {
  const YPoint p{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  if (Option1(ShowZoomerX) || Option1(ShowZoomerY)) {
    bool handled = false;
    const int32_t result = ProcessZoomGesture(event, p, handled);
    if (handled) return result;
  }
  if (!PlotRect.IsEmpty()) {
    // A graph may leave the list while it handles the event: walk a copy.
    YArray<YGraph*, 8> graphs;
    for (YGraph* graph : Graphs) graphs.Add(graph);
    for (YGraph* graph : graphs) {
      if (!graph->Has(YGraph::GraphEditable | YGraph::GraphVisible)) continue;
      // The first graph with a nonzero result ends the handling; the later graphs, the wheel and
      // the keys then do not see the event.
      if (const int32_t result = graph->ProcessEvent(*this, event)) return result;
    }
  }
  const uint8_t keys = event.modifiers & kKeys;
  if (event.type == E::kMouseWheel && (keys & E::kAlt) == 0) {
    const int32_t steps = YGraphEditor::WheelSteps(event.wheelDelta);
    if ((keys & E::kShift) != 0) {
      ZoomerX->ScrollSteps(steps);
    } else if ((keys & E::kControl) != 0) {
      ZoomerY->ScrollSteps(steps);
    } else if (steps >= 0) {
      ZoomInAt(p, 3);
    } else {
      ZoomOutAt(p, 3);
    }
    return 1;
  }
  if (event.key >= E::kVkLeft && event.key <= E::kVkDown) {
    YZoomer* zoomer = event.key == E::kVkLeft || event.key == E::kVkRight ? ZoomerX : ZoomerY;
    if (event.type == E::kKeyUp) return 1;
    if (event.type == E::kKeyDown && zoomer != nullptr && zoomer->scrollBar != nullptr) {
      YScrollBar* bar = zoomer->scrollBar;
      // A sixteenth of the page, but at least 1 so that a small page still moves: 160 gives 10,
      // and 10 gives 1 instead of 0.
      const int64_t step = std::max(1, bar->page / 16);
      const int64_t direction = event.key == E::kVkLeft || event.key == E::kVkUp ? -1 : 1;
      // The sum is formed in 64 bits, so a position near the integer limits cannot overflow before
      // Clamp.
      bar->SetPosition(bar->Clamp(static_cast<int64_t>(bar->scrollPos) + direction * step), true);
      return 1;
    }
  }
  return YControl::ProcessEvent(event);
}

int32_t YGraphEditor::GetCursorAt(YPoint point, const YCursorImage*& description) {
  // A running drag outranks the graphs, and a graph outranks the Alt cursors; -1 from a graph
  // means it has no cursor for this point.
  if (Option1(ScrollDrag)) return 9;
  if (Option1(RectZoomDrag)) return 2;
  for (YGraph* graph : Graphs) {
    if (!graph->Has(YGraph::GraphEditable | YGraph::GraphVisible)) continue;
    const int32_t cursor = graph->GetCursorAt(*this, point);
    if (cursor != -1) return cursor;
  }
  const uint8_t keys = GetModifierKeys();
  if ((keys & E::kAlt) != 0 && (keys & E::kShift) == 0) {
    const bool ctrl = (keys & E::kControl) != 0;
    // One visible zoomer is enough for the scroll cursor, but the rectangle cursor appears only
    // with both.
    if (Option1(ShowZoomerX)) {
      if (ctrl) return 9;
      if (Option1(ShowZoomerY)) return 2;
    } else if (ctrl && Option1(ShowZoomerY)) {
      return 9;
    }
  }
  if (point.x < PlotRect.left) return 11;
  if (point.y > PlotRect.bottom) return 12;
  return YControl::GetCursorAt(point, description);
}
