// The input side of the envelope graph: selecting, inserting, moving, drawing and erasing
// points, dragging curvature, line and smoothing handles, and announcing every edit.
#include <algorithm>
#include <cmath>

#include "gui/graph/yenvelopegraph.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"
#include "gui/window/ywindowpointer.h"

namespace {

using E = YControlEvent;
using P = YEnvelopePoint;
using R = YEnvelopeGraphPointer;
using ygraph::SaturatingInt;
using ygraph::SaturatingRound;

// A point fixed along one axis can still be dragged along the other, so this refuses a point only
// when both axes are fixed or it is locked.
bool Grabbable(const P& p) { return !p.HasAll(P::FixedX | P::FixedY) && !p.Has(P::Locked); }
// Stricter than Grabbable: one fixed axis is enough to keep a point from being removed by strokes
// or by a double click.
bool Protected(const P& p) { return p.Has(P::FixedX | P::FixedY | P::Locked); }
// Both edges count as inside, which is why ProcessEvent passes a rectangle ending at size minus 1:
// a width of 200 accepts x from 0 to 199.
bool Inside(const YRect& r, YPoint p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// A curvature within -1..1; a division by zero that gave no number counts as 1.
double LimitCurvature(double v) { return std::isnan(v) ? 1.0 : std::clamp(v, -1.0, 1.0); }
// When the reach of a smoothing handle has no length, the division gives 0/0 and the width becomes
// 0; an infinite quotient is clamped to 0 or 1 by its sign.
double LimitWidth(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

// ---- announcing ----

void YEnvelopeGraph::NotifyDrag(YEnvelopeGraphPointer& record) {
  // Indices are gathered under the shared lock and announced after it is released, since
  // NotifyPointChanged takes the lock itself.
  YArray<int32_t> selected;
  {
    YLock lock(envelope->Lock, true, false);
    // A line drag moves the two ends of its segment whatever is selected, so it skips the group
    // and announces index and index + 1 below. For the other kinds, two or more selected points
    // are announced one by one.
    if (record.kind != R::kLine && envelope->CountSelected() >= 2) {
      for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
        if (envelope->GetPoint(i).Has(P::Selected)) selected.Add(i);
      }
    }
  }
  if (selected.count == 0) {
    // Reached with fewer than two selected points or for a line. An inactive record passes -1
    // here, which stands for a change that names no point.
    NotifyPointChanged(record.index);
    if (record.kind == R::kLine && record.index >= 0) NotifyPointChanged(record.index + 1);
    return;
  }
  for (int32_t index : selected) NotifyPointChanged(index);
}

// ---- primitives ----

void YEnvelopeGraph::InsertPointAt(YGraphEditor& editor, int32_t pointer, int32_t px, int32_t py, int32_t direction,
                                   bool onCurve) {
  YEnvelopeGraphPointer& record = Pointers[std::clamp(pointer, 0, kPointerCount - 1)];
  {
    YLock lock(envelope->Lock, true, true);
    const int32_t count = envelope->GetPointCount();
    if (count >= MaxPointCount || !Transform.IsUsable()) return;
    const double x = PixelToX(editor, px, envelope->SnapToGridX);
    // Finds the first point to the right of x. Equal positions are passed over, so with points at
    // 0, 0.5, 0.5 and 1 a new point at 0.5 gets h = 3 and lands after its equals.
    int32_t h = 0;
    while (h < count && !(envelope->GetPoint(h).x > x)) ++h;
    double y;
    // The curve's own value is taken only when the pointer is on the line and y does not snap, so
    // that the insertion leaves the curve's height there unchanged. Otherwise the pointer's height
    // decides.
    if (onCurve && !envelope->SnapToGridY && LineAtLocked(editor, false, {px, py}) >= 0) {
      y = Evaluator.GetValue(x);
    } else {
      y = PixelToY(editor, py, envelope->SnapToGridY);
    }
    auto* point = new P(x, y, 0);
    // The new point continues the shape of its left neighbour, whose segment it splits. In front
    // of all points there is no left neighbour, so the first point serves as the model.
    if (count > 0) point->CopyShape(envelope->GetPoint(h > 0 ? h - 1 : 0));
    envelope->Points.InsertAt(h, point);
    envelope->Normalize();
    record.kind = R::kPoint;
    // The index is looked up again through the pointer because h may no longer be right after
    // Normalize. A point that is not found ends the insertion without an announcement.
    record.index = IndexOf(point);
    if (record.index < 0) return;
    // Stroke pruning: a point that the new one leaves on a straight line goes.
    auto distance = [&](int32_t a, int32_t k, int32_t b) {
      // The new point is measured at the pointer's pixel, not at its stored and possibly snapped
      // position; the neighbours are converted from envelope units.
      auto pxOf = [&](int32_t i) { return i == record.index ? px : ToPixelX(envelope->GetPoint(i).x); };
      auto pyOf = [&](int32_t i) { return i == record.index ? py : ToPixelY(envelope->GetPoint(i).y); };
      const double xa = pxOf(a), ya = pyOf(a), xb = pxOf(b), yb = pyOf(b);
      const double line = ya + (yb - ya) * (pxOf(k) - xa) / (xb - xa);
      return std::fabs(pyOf(k) - line);
    };
    const int32_t at = record.index;
    // The direction is the last column minus the current one, so a negative value is a stroke to
    // the right and the point just passed is tested. With pixels (10,50), (14,52) and the new
    // (18,54), the line at 14 is 50 + 4 * 4 / 8 = 52; the distance is 0 and the middle point goes.
    // A direction of 0 prunes nothing.
    if (direction < 0 && at >= 2) {
      // The negated comparison also removes the neighbour when the distance is not a number, as
      // when all three points share a column and the slope becomes 0/0.
      if (!(distance(at - 2, at - 1, at) >= 0.5)) {
        envelope->RemovePoint(at - 1, false, false);
        // The record follows its point, which moved down by one.
        record.index = at - 1;
      }
    } else if (direction > 0 && at < envelope->GetPointCount() - 2) {
      if (!(distance(at, at + 1, at + 2) >= 0.5)) envelope->RemovePoint(at + 1, false, false);
    }
  }
  editor.Invalidate();
  NotifyDrag(record);
}

// Returns 1 only when a point was removed. Too few points, no hit or a protected point give 0,
// which lets OnDoubleClick go on to its other tests.
int32_t YEnvelopeGraph::DeletePointAt(YGraphEditor& editor, int32_t pointer, YPoint p) {
  if (envelope->GetPointCount() <= MinPointCount) return 0;
  {
    YLock lock(envelope->Lock, true, true);
    const int32_t hit = PointAtLocked(editor, pointer > 0, p);
    if (hit < 0 || Protected(envelope->GetPoint(hit))) return 0;
    envelope->RemovePoint(hit, false, false);
    envelope->Normalize();
  }
  NotifyDrag(Pointers[std::clamp(pointer, 0, kPointerCount - 1)]);
  editor.Invalidate();
  return 1;
}

// Clears the columns between the last and the current pointer position, then puts one point at the
// pointer unless a point stayed in that span. Points that stay are set to the pointer's height
// where their y is free.
void YEnvelopeGraph::DrawStroke(YGraphEditor& editor, int32_t pointer, int32_t x, int32_t y, int32_t lastX) {
  YEnvelopeGraphPointer& record = Pointers[std::clamp(pointer, 0, kPointerCount - 1)];
  if (!Transform.IsUsable()) return;
  const int32_t m = editor.ScaleX(3);
  // The span starts just beyond the last column, so a stroke does not remove the point it has just
  // drawn, and reaches m pixels past the pointer. With m = 3, moving from 100 to 110 covers 101 to
  // 113, and moving from 110 to 100 covers 97 to 109.
  int32_t from = lastX < x ? lastX + 1 : x - m;
  int32_t to = lastX < x ? x + m : lastX == x ? x + m : lastX - 1;
  bool stayed = false;
  bool insert = false;
  {
    YLock lock(envelope->Lock, true, true);
    if (envelope->SnapToGridX) {
      // With a horizontal grid the span is moved to the grid columns of its ends and widened by a
      // pixel on each side, so that points sitting on those grid lines are still caught after the
      // conversion to whole pixels.
      const int32_t a = SaturatingInt(ToPixelX(PixelToX(editor, from, true)));
      const int32_t b = SaturatingInt(ToPixelX(PixelToX(editor, to, true)));
      from = std::min(a, b) - 1;
      to = std::max(a, b) + 1;
    }
    const int32_t first = SaturatingRound(ToPixelX(envelope->MinX));
    const int32_t last = SaturatingRound(ToPixelX(envelope->MaxX));
    // A stroke outside the envelope works on its edge column: with MinX at column 20, a span of 2
    // to 8 becomes 20 to 20 and still reaches the first point. The min and max keep the bounds of
    // clamp in order.
    from = std::clamp(from, std::min(first, last), std::max(first, last));
    to = std::clamp(to, std::min(first, last), std::max(first, last));
    for (int32_t i = 0; i < envelope->GetPointCount();) {
      P& point = envelope->GetPoint(i);
      const int32_t column = SaturatingInt(ToPixelX(point.x));
      if (column < from || column > to) {
        ++i;
        continue;
      }
      // After a removal i stays, because the next point has moved into its place. With a
      // horizontal grid nothing is removed; existing points are only set to the new height.
      if (!Protected(point) && !envelope->SnapToGridX) {
        envelope->RemovePoint(i, false, false);
        continue;
      }
      stayed = true;
      if (!point.Has(P::FixedY)) point.y = PixelToY(editor, y, envelope->SnapToGridY);
      ++i;
    }
    envelope->Normalize();
    envelope->RemoveDuplicates();
    insert = !stayed && envelope->GetPointCount() < MaxPointCount;
  }
  if (insert) {
    // Called after the lock's scope has ended, since InsertPointAt takes the lock again. It also
    // checks the point limit itself.
    InsertPointAt(editor, pointer, x, y, lastX - x, false);
    // InsertPointAt made the record active on the new point. Left that way, the next move would
    // drag this point instead of continuing the stroke, because OnMove draws only for inactive
    // records.
    record.index = -1;
  }
  NotifyDrag(record);
  editor.Invalidate();
}

// Removes the unprotected points in the columns passed since the last position and adds none. The
// repaint happens on every call, the announcement only after a removal.
void YEnvelopeGraph::EraseStroke(YGraphEditor& editor, int32_t pointer, int32_t x, int32_t lastX) {
  const int32_t m = editor.ScaleX(3);
  const int32_t from = lastX < x ? lastX + 1 : lastX == x ? x : x - m;
  const int32_t to = lastX < x ? x + m : lastX == x ? x + m : lastX - 1;
  bool removed = false;
  {
    YLock lock(envelope->Lock, true, true);
    for (int32_t i = 0; i < envelope->GetPointCount();) {
      const P& point = envelope->GetPoint(i);
      const int32_t column = SaturatingInt(ToPixelX(point.x));
      if (column >= from && column <= to && !Protected(point)) {
        envelope->RemovePoint(i, false, false);
        removed = true;
      } else {
        ++i;
      }
    }
    envelope->Normalize();
  }
  if (removed) NotifyDrag(Pointers[std::clamp(pointer, 0, kPointerCount - 1)]);
  editor.Invalidate();
}

// ---- drags ----

void YEnvelopeGraph::MovePoints(YGraphEditor& editor, YEnvelopeGraphPointer& record, const YControlEvent& event,
                                YPoint p) {
  YLock lock(envelope->Lock, true, true);
  // The point is remembered by address because Constrain may change its place in the list; the
  // record's index is looked up again at the end.
  P* moved = &envelope->GetPoint(record.index);
  P& f = *moved;
  if (f.HasAll(P::FixedX | P::FixedY) || f.Has(P::Locked)) return;
  YArray<P*> set;
  if (record.kind == R::kSelection) {
    for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
      if (envelope->GetPoint(i).Has(P::Selected)) set.Add(&envelope->GetPoint(i));
    }
  } else {
    set.Add(&f);
  }
  const bool fine = (event.modifiers & (E::kControl | E::kShift)) != 0;
  // Moves the whole set by one common distance, so the points keep their spacing. Members that are
  // locked or fixed along this axis stay where they are.
  auto shift = [&](double d, bool horizontal) {
    const uint8_t fixed = horizontal ? P::FixedX : P::FixedY;
    for (P* q : set) {
      if (q->Has(fixed | P::Locked)) continue;
      (horizontal ? q->x : q->y) += d;
    }
  };
  if (fine) {
    record.fine = 1;
    double range[4];
    GetVisibleRange(editor, range);
    if (!f.Has(P::FixedX)) {
      // In fine mode a pixel is a ten-thousandth of the visible range: with 0 to 1 visible, 100
      // pixels move the point by 0.01. The step is cut so that the grabbed point stops at the
      // envelope's limit, and the rest of the set gets the same shortened step.
      double dx = (range[2] - range[0]) * (p.x - record.last.x) * 1e-4;
      if (f.x + dx > envelope->MaxX) dx = envelope->MaxX - f.x;
      if (f.x + dx < envelope->MinX) dx = envelope->MinX - f.x;
      shift(dx, true);
    }
    if (!f.Has(P::FixedY)) {
      double dy = (range[3] - range[1]) * (record.last.y - p.y) * 1e-4;
      if (f.y + dy > envelope->MaxY) dy = envelope->MaxY - f.y;
      if (f.y + dy < envelope->MinY) dy = envelope->MinY - f.y;
      shift(dy, false);
    }
  } else {
    const bool alt = (event.modifiers & E::kAlt) != 0;
    if (!f.Has(P::FixedX)) {
      const double u = PixelToX(editor, p.x, alt || envelope->SnapToGridX);
      if (record.kind == R::kPoint) {
        f.x = u;
      } else {
        // The distance comes from the grabbed point's clamped target. At x = 0.9 with MaxX = 1 and
        // the pointer at 1.3, the set moves by 0.1 and not by 0.4. A single point takes the raw
        // target and leaves the limits to Constrain.
        shift(std::clamp(u, envelope->MinX, envelope->MaxX) - f.x, true);
      }
    }
    if (!f.Has(P::FixedY)) {
      const double v = PixelToY(editor, p.y, alt || envelope->SnapToGridY);
      if (record.kind == R::kPoint) {
        f.y = v;
      } else {
        shift(std::clamp(v, envelope->MinY, envelope->MaxY) - f.y, false);
      }
    }
  }
  envelope->Constrain();
  record.index = IndexOf(moved);
}

// Changes the shape of the segment from index to index + 1, stored in its left point. Both points
// must exist, which OnMove checks before each step.
void YEnvelopeGraph::DragCurvature(YGraphEditor& editor, YEnvelopeGraphPointer& record, const YControlEvent& event,
                                   YPoint p) {
  YLock lock(envelope->Lock, true, true);
  P& a = envelope->GetPoint(record.index);
  const P& b = envelope->GetPoint(record.index + 1);
  const YCurveTypeInfo* info = GetCurveTypeInfo(a.Type);
  if (info == nullptr) return;
  const bool usesCx = (info->Flags & YCurveTypeInfo::UsesCx) != 0;
  const bool usesC = (info->Flags & YCurveTypeInfo::UsesC) != 0;
  const double dx = record.last.x - p.x;
  const double dy = record.last.y - p.y;
  // On a rising segment the sign is turned round, so the same upward movement raises c on a
  // falling segment and lowers it on a rising one.
  const double s = a.y >= b.y ? dy : -dy;
  if ((event.modifiers & (E::kControl | E::kShift)) != 0) {
    record.fine = 1;
    if (usesCx) a.cx += dx * 0.0005;
    if (usesC) a.c += s * 0.0005;
  } else if ((info->Flags & YCurveTypeInfo::HandleOnCurve) != 0) {
    // A handle that lies on the curve is moved by relative steps: 40 pixels change the curvature
    // by 0.2, and the full range from -1 to 1 takes 400 pixels. Fine mode needs ten times that.
    if (usesCx) a.cx += dx * 0.005;
    if (usesC) a.c += s * 0.005;
  } else {
    // Otherwise the pointer's place within the segment is the value. From x = 0.2 to 0.6 with the
    // pointer at 0.5 this gives 2 * 0.3 / 0.4 - 1 = 0.5. A segment without width or height divides
    // by zero, which LimitCurvature below turns into a value in range.
    if (usesCx) a.cx = 2 * (PixelToX(editor, p.x, false) - a.x) / (b.x - a.x) - 1;
    if (usesC) a.c = 2 * (PixelToY(editor, p.y, false) - a.y) / (b.y - a.y) - 1;
  }
  a.cx = LimitCurvature(a.cx);
  a.c = LimitCurvature(a.c);
  if (a.Has(P::Selected) && envelope->CountSelected() > 1) {
    for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
      P& q = envelope->GetPoint(i);
      if (&q == &a || !q.Has(P::Selected) || q.Has(P::Locked)) continue;
      q.cx = a.cx;
      q.c = a.c;
    }
  }
}

// Moves both ends of a segment by the same height, so a straight line keeps its slope. An end that
// is locked or fixed in y stays, and then only the other end moves.
void YEnvelopeGraph::DragLine(YGraphEditor& editor, YEnvelopeGraphPointer& record, const YControlEvent& event,
                              YPoint p) {
  YLock lock(envelope->Lock, true, true);
  double dy;
  if ((event.modifiers & E::kControl) != 0) {
    record.fine = 1;
    const double span = envelope->MaxY - envelope->MinY;
    const double visible = Has(GraphFollowViewY) ? (editor.YEnd.Get() - editor.YStart.Get()) * span : span;
    dy = (record.last.y - p.y) * 1e-4 * visible;
  } else {
    // The previous step changed the points, so the evaluator must be refreshed before it is asked
    // for the curve's height. With the curve at 0.4 under a pointer at 0.55, dy is 0.15 and ends
    // at 0.3 and 0.5 go to 0.45 and 0.65.
    Evaluator.Update(*envelope, true, false);
    const double x = PixelToX(editor, p.x, envelope->SnapToGridX);
    dy = PixelToY(editor, p.y, envelope->SnapToGridY) - Evaluator.GetValue(x);
  }
  for (int32_t i : {record.index, record.index + 1}) {
    P& q = envelope->GetPoint(i);
    if (!q.Has(P::FixedY | P::Locked)) q.y += dy;
  }
  envelope->Constrain();
}

void YEnvelopeGraph::DragSmoothing(YGraphEditor& editor, YEnvelopeGraphPointer& record, YPoint p) {
  YLock lock(envelope->Lock, true, true);
  if (envelope->GetPointCount() < 2) return;
  P& a = envelope->GetPoint(record.index);
  double left = 0, right = 0;
  envelope->GetSmoothingReach(record.index, left, right);
  const double r = record.kind == R::kSmoothLeft ? left : right;
  // The width is the pointer's share of the way from the point to its reach. One formula serves
  // both sides, as the signs cancel on the left: point 0.5, reach 0.3 and pointer 0.4 give -0.1 /
  // -0.2 = 0.5.
  const double w = LimitWidth((PixelToX(editor, p.x, false) - a.x) / (r - a.x));
  if (record.kind == R::kSmoothLeft) {
    a.SmoothX1 = w;
  } else {
    a.SmoothX2 = w;
  }
  if (a.Has(P::LockSides)) a.SmoothX1 = a.SmoothX2 = w;
  if (a.Has(P::Selected) && envelope->CountSelected() > 1) {
    for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
      P& q = envelope->GetPoint(i);
      if (&q == &a || !q.Has(P::Selected) || q.Has(P::Locked)) continue;
      q.SmoothX1 = a.SmoothX1;
      q.SmoothX2 = a.SmoothX2;
    }
  }
}

// ---- events ----

int32_t YEnvelopeGraph::OnMove(YGraphEditor& editor, YEnvelopeGraphPointer& record, const YControlEvent& event,
                               YPoint p) {
  editor.Invalidate();
  // The subtraction gives the pointer's number only if the record is an element of Pointers, so a
  // copy must not be passed in.
  const int32_t pointer = static_cast<int32_t>(&record - Pointers);
  const bool ctrl = (event.modifiers & E::kControl) != 0;
  // An inactive record means no drag, so a held button continues a stroke. The last position is
  // advanced after each step and makes successive spans join without gaps.
  if (!record.IsActive()) {
    if (editor.flags.middlePressed || (event.modifiers & E::kMiddleButton) != 0) {
      DrawStroke(editor, pointer, p.x, p.y, record.last.x);
    } else if ((editor.flags.leftPressed || (event.modifiers & E::kLeftButton) != 0) &&
               (envelope->DrawingMode || ctrl)) {
      DrawStroke(editor, pointer, p.x, p.y, record.last.x);
    } else if ((editor.flags.rightPressed || (event.modifiers & E::kRightButton) != 0) && ctrl) {
      EraseStroke(editor, pointer, p.x, record.last.x);
    } else {
      return 0;
    }
    record.last = p;
    return 1;
  }
  record.fine = 0;
  {
    // A point taken away meanwhile (the Delete key, another pointer) ends the drag.
    YLock lock(envelope->Lock, true, false);
    // Curvature and line drags also use the point after the index: index 3 in an envelope of 4
    // points needs point 4 and ends the drag. An area holds index 0 even in an empty envelope and
    // is therefore exempt.
    const int32_t needed = record.kind == R::kCurvature || record.kind == R::kLine ? record.index + 1 : record.index;
    if (record.kind != R::kArea && needed >= envelope->GetPointCount()) {
      record.index = -1;
      return 1;
    }
  }
  switch (record.kind) {
    case R::kArea:
      AreaRect[2] = Transform.FromPixelX(p.x);
      AreaRect[3] = Transform.FromPixelY(p.y);
      break;
    case R::kPoint:
    case R::kSelection:
      MovePoints(editor, record, event, p);
      break;
    case R::kCurvature:
      DragCurvature(editor, record, event, p);
      break;
    case R::kLine:
      DragLine(editor, record, event, p);
      break;
    default:
      DragSmoothing(editor, record, p);
      break;
  }
  if (record.kind != R::kArea) NotifyDrag(record);
  // Fine steps are measured from the last position, so that must be the point returned by the
  // cursor call, which may differ from p.
  if (record.fine != 0 && p != record.last) {
    record.last = ywindowpointer::MoveMouseCursor(&editor, record.last, p, pointer > 0);
  } else {
    record.last = p;
  }
  return 1;
}

int32_t YEnvelopeGraph::OnRightUp(YGraphEditor& editor, YEnvelopeGraphPointer& record, const YControlEvent& event,
                                  YPoint p) {
  // With Control or Shift held, the release ends an erase stroke or other edit and opens no menu.
  if ((event.modifiers & (E::kControl | E::kShift)) != 0) {
    if (record.changed == 0) return 0;
    record.changed = 0;
    NotifyPointChanged(record.index);
    return 1;
  }
  YArray<YEnvelopePoint*> points;
  bool inserting = true;
  bool collect = envelope->DrawingMode;
  if (!collect) {
    YLock lock(envelope->Lock, true, false);
    const bool touch = event.contact > 0;
    bool left = false;
    int32_t hit;
    // The most specific target wins: a point, then a handle, then the line with both its ends. A
    // selected point brings the whole selection along. Only a hit on a point rules out insertion
    // from the menu.
    if ((hit = PointAtLocked(editor, touch, p)) >= 0) {
      P& point = envelope->GetPoint(hit);
      if (point.Has(P::Selected) && envelope->CountSelected() > 1) {
        for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
          if (envelope->GetPoint(i).Has(P::Selected)) points.Add(&envelope->GetPoint(i));
        }
      } else {
        points.Add(&point);
      }
      inserting = false;
    } else if ((hit = HandleAtLocked(editor, touch, p)) >= 0 || (hit = SmoothingAtLocked(editor, touch, p, left)) >= 0) {
      points.Add(&envelope->GetPoint(hit));
    } else if ((hit = LineAtLocked(editor, touch, p)) >= 0) {
      points.Add(&envelope->GetPoint(hit));
      points.Add(&envelope->GetPoint(hit + 1));
    } else {
      collect = true;
    }
  }
  if (collect) CollectMenuPoints(points);
  ShowMenu(editor, p, points, inserting);
  return 1;
}

// Tries in turn to delete the point under the pointer, to reset a curvature handle and to reset
// the smoothing; if nothing applies, it deselects all points and inserts a new one on the curve.
// Locked targets are passed over.
int32_t YEnvelopeGraph::OnDoubleClick(YGraphEditor& editor, YEnvelopeGraphPointer& record, YPoint p, bool touch) {
  const int32_t pointer = static_cast<int32_t>(&record - Pointers);
  if (DeletePointAt(editor, pointer, p) != 0) {
    NotifyPointChanged(-1);
    return 1;
  }
  int32_t segment = -1;
  int32_t smoothed = -1;
  {
    YLock lock(envelope->Lock, true, true);
    segment = HandleAtLocked(editor, touch, p);
    if (segment >= 0 && !envelope->GetPoint(segment).Has(P::Locked)) {
      envelope->GetPoint(segment).cx = 0;
      envelope->GetPoint(segment).c = 0;
    } else {
      segment = -1;
      bool left = false;
      smoothed = SmoothingAtLocked(editor, touch, p, left);
      if (smoothed >= 0 && !envelope->GetPoint(smoothed).Has(P::Locked)) {
        envelope->GetPoint(smoothed).SmoothX1 = 0;
        envelope->GetPoint(smoothed).SmoothX2 = 0;
      } else {
        smoothed = -1;
        envelope->DeselectAll();
      }
    }
  }
  if (segment >= 0 || smoothed >= 0) {
    editor.Invalidate();
    NotifyPointChanged(segment >= 0 ? segment : smoothed);
    return 1;
  }
  // The direction 0 switches pruning off. The record is left on the new point, so moves made
  // before the button is released drag it.
  InsertPointAt(editor, pointer, p.x, p.y, 0, true);
  return 1;
}

int32_t YEnvelopeGraph::OnWheel(YGraphEditor& editor, const YControlEvent& event, YPoint p, bool touch) {
  if ((event.modifiers & (E::kControl | E::kAlt | E::kShift)) != 0 || envelope->DrawingMode) return 0;
  bool left = false;
  const int32_t hit = HitTestSmoothing(editor, touch, p, left);
  if (hit < 0) return 0;
  int32_t selected = 0;
  {
    YLock lock(envelope->Lock, true, true);
    // One wheel step changes the width by 0.05, limited to 0 to 1, so 0.98 becomes 1. If the point
    // hit is selected, every selected point changes; otherwise it changes alone.
    const double step = 0.05 * YGraphEditor::WheelSteps(event.wheelDelta);
    const bool group = envelope->GetPoint(hit).Has(P::Selected);
    for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
      P& q = envelope->GetPoint(i);
      if (group ? !q.Has(P::Selected) : i != hit) continue;
      q.SmoothX1 = LimitWidth(q.SmoothX1 + step);
      q.SmoothX2 = q.Has(P::LockSides) ? q.SmoothX1 : LimitWidth(q.SmoothX2 + step);
    }
    selected = envelope->CountSelected();
  }
  NotifyPointChanged(selected < 2 ? hit : -1);
  editor.Invalidate();
  return 1;
}

int32_t YEnvelopeGraph::ProcessEvent(YGraphEditor& editor, YControlEvent& event) {
  if (envelope == nullptr) return 0;
  const YPoint p{event.position.x - editor.windowPosition.x, event.position.y - editor.windowPosition.y};
  // Contact 0 is the mouse. Contact numbers of 16 and above share the last record.
  const int32_t pointer = std::clamp(event.contact, 0, kPointerCount - 1);
  YEnvelopeGraphPointer& record = Pointers[pointer];
  const bool touch = pointer > 0;
  const bool ctrl = (event.modifiers & E::kControl) != 0;
  const bool shift = (event.modifiers & E::kShift) != 0;
  const YRect own{0, 0, editor.size.x - 1, editor.size.y - 1};
  switch (event.type) {
    case E::kLeftDown: {
      record.Reset(p);
      if (!Inside(own, p)) return 0;
      if (ctrl || envelope->DrawingMode) {
        // DrawStroke takes the lock itself, so this branch returns before the lock below is taken.
        // Passing p.x as the last column makes it a span around the pointer.
        DrawStroke(editor, pointer, p.x, p.y, p.x);
        return 1;
      }
      YLock lock(envelope->Lock, true, true);
      bool left = false;
      int32_t hit;
      // A target that cannot be edited does not block the click: the test goes on to the next
      // kind, down to the selection area. GetCursorAt tests in the same order, so the cursor
      // announces what a click would grab.
      if ((hit = PointAtLocked(editor, touch, p)) >= 0 && Grabbable(envelope->GetPoint(hit))) {
        // Only a point that belongs to a selection of two or more drags the group; grabbing any
        // other point drops the selection.
        if (!envelope->GetPoint(hit).Has(P::Selected) || envelope->CountSelected() < 2) {
          record.kind = R::kPoint;
          envelope->DeselectAll();
        } else {
          record.kind = R::kSelection;
        }
      } else if ((hit = HandleAtLocked(editor, touch, p)) >= 0 && !envelope->GetPoint(hit).Has(P::Locked)) {
        record.kind = R::kCurvature;
      } else if ((hit = SmoothingAtLocked(editor, touch, p, left)) >= 0 && !envelope->GetPoint(hit).Has(P::Locked)) {
        record.kind = left ? R::kSmoothLeft : R::kSmoothRight;
      } else if ((hit = LineAtLocked(editor, touch, p)) >= 0 && !envelope->GetPoint(hit).Has(P::Locked) &&
                 !envelope->GetPoint(hit + 1).Has(P::Locked)) {
        record.kind = R::kLine;
      } else {
        // An area has no point, but index 0 makes the record active, so that moves and the release
        // are treated as a drag. The corners are kept in envelope units and can be compared
        // directly with the points.
        hit = 0;
        record.kind = R::kArea;
        AreaRect[0] = AreaRect[2] = Transform.FromPixelX(p.x);
        AreaRect[1] = AreaRect[3] = Transform.FromPixelY(p.y);
        if (!shift) envelope->DeselectAll();
        editor.Invalidate();
      }
      record.index = hit;
      return 1;
    }
    case E::kRightDown:
      record.Reset({});
      if (!ctrl) return 0;
      record.last = p;
      EraseStroke(editor, pointer, p.x, p.x);
      return 1;
    case E::kMiddleDown:
      record.last = p;
      DrawStroke(editor, pointer, p.x, p.y, p.x);
      return 1;
    case E::kLeftUp: {
      // An inactive record at this moment comes from a stroke or a plain click, and only a change
      // still marked on it needs a closing announcement.
      if (!record.IsActive()) {
        if (record.changed == 0) return 0;
        record.changed = 0;
        NotifyPointChanged(-1);
        return 1;
      }
      record.index = -1;
      if (record.kind == R::kArea) {
        YLock lock(envelope->Lock, true, true);
        if (!shift) envelope->DeselectAll();
        // The area may have been drawn in any direction, so its corners are sorted first. The tiny
        // tolerance lets points exactly on the border count despite rounding.
        const double x1 = std::min(AreaRect[0], AreaRect[2]), x2 = std::max(AreaRect[0], AreaRect[2]);
        const double y1 = std::min(AreaRect[1], AreaRect[3]), y2 = std::max(AreaRect[1], AreaRect[3]);
        for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
          P& q = envelope->GetPoint(i);
          if (x1 <= q.x + 1e-10 && q.x <= x2 + 1e-10 && y1 <= q.y + 1e-10 && q.y <= y2 + 1e-10) q.Flags |= P::Selected;
        }
      }
      editor.Invalidate();
      if (record.changed != 0) {
        record.changed = 0;
        NotifyPointChanged(-1);
      }
      return 1;
    }
    case E::kRightUp:
      return OnRightUp(editor, record, event, p);
    case E::kMiddleUp:
      if (record.changed == 0) return 0;
      record.changed = 0;
      NotifyPointChanged(record.index);
      return 1;
    case E::kLeftDoubleClick:
      if (!Inside(own, p)) return 0;
      return OnDoubleClick(editor, record, p, touch);
    case E::kMouseMove:
      return OnMove(editor, record, event, p);
    case E::kMouseWheel:
      return OnWheel(editor, event, p, touch);
    case E::kKeyUp:
      if (event.key == 65) {
        if (!ctrl) return 0;
        {
          YLock lock(envelope->Lock, true, true);
          envelope->SelectAll();
        }
        editor.Invalidate();
        return 1;
      }
      if (event.key == 46) {
        {
          YLock lock(envelope->Lock, true, true);
          if (envelope->CountSelected() == 0) return 0;
          envelope->DeleteSelected();
        }
        NotifyPointChanged(-1);
        editor.Invalidate();
        return 1;
      }
      return 0;
    case E::kFocusLost:
      // The button's release may never arrive once the focus is gone, so every pointer's drag ends
      // here. Edits already made stay in the envelope.
      for (YEnvelopeGraphPointer& each : Pointers) each.Reset({});
      editor.Invalidate();
      return 0;
    default:
      return 0;
  }
}

int32_t YEnvelopeGraph::GetCursorAt(YGraphEditor& editor, YPoint point) {
  if (envelope == nullptr) return -1;
  const YEnvelopeGraphPointer& mouse = Pointers[0];
  if (mouse.IsActive()) {
    if (mouse.fine != 0) return 13;
    // Indexed by the drag kind. Each entry equals the value returned below for hovering over the
    // same target, so the cursor does not change when a drag begins.
    static const int32_t kCursors[] = {0, 9, 9, 4, 11, 12, 12};
    return mouse.kind >= 0 && mouse.kind <= 6 ? kCursors[mouse.kind] : 0;
  }
  const uint8_t keys = editor.GetModifierKeys();
  if ((keys & E::kAlt) != 0) return -1;
  if (envelope->DrawingMode) return 6;
  YLock lock(envelope->Lock, true, false);
  bool left = false;
  int32_t hit;
  if ((hit = PointAtLocked(editor, false, point)) >= 0 && Grabbable(envelope->GetPoint(hit))) return 9;
  if ((hit = HandleAtLocked(editor, false, point)) >= 0 && !envelope->GetPoint(hit).Has(P::Locked)) return 4;
  if ((hit = SmoothingAtLocked(editor, false, point, left)) >= 0 && !envelope->GetPoint(hit).Has(P::Locked)) return 12;
  if ((hit = LineAtLocked(editor, false, point)) >= 0 && !envelope->GetPoint(hit).Has(P::Locked) &&
      !envelope->GetPoint(hit + 1).Has(P::Locked)) {
    return 11;
  }
  return (keys & E::kControl) != 0 ? 6 : 0;
}
