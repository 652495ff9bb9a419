/*
 * Connects an envelope to a graph editor: maps its coordinates to pixels and back, finds what lies
 * under the cursor, and stores and loads it. UpdateTransform sets the mapping that the pixel
 * conversions and hit tests read, so it has to run for the current view before they do. The
 * HitTest methods take the envelope's lock shared and pass on to the Locked ones, which expect it
 * to be held already. The envelope is either owned by the graph or lent to it, as an option bit
 * tells.
 */
#include "gui/graph/yenvelopegraph.h"

#include <algorithm>
#include <cmath>

#include "gui/controls/yvaluecontrol.h"
#include "gui/graph/yenvelopegraphmenu.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"
#include "gui/help/ymanualwriter.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ymanualmode.h"
#include "io/yarchivefields.h"
#include "io/yxmlitem.h"

namespace {

using ygraph::SaturatingInt;

// Design pixels scaled by the editor's style, doubled for touch.
int32_t Tolerance(const YGraphEditor& editor, int32_t n, bool touch) { return editor.ScaleX(n) * (touch ? 2 : 1); }

// A curve type without a table entry, or one that uses neither cx nor c, has nothing to drag, so
// HandleAtLocked passes over its segment.
bool HasCurvatureHandle(const YEnvelopePoint& p) {
  const YCurveTypeInfo* info = GetCurveTypeInfo(p.Type);
  return info != nullptr && (info->Flags & (YCurveTypeInfo::UsesCx | YCurveTypeInfo::UsesC)) != 0;
}

}  // namespace

YEnvelopeGraph::YEnvelopeGraph() {
  for (YEnvelopeGraphPointer& record : Pointers) record.Reset({});
  // A starting range only; UpdateUnitScales sets the real one before it hands a scale to the
  // editor.
  for (YScale& scale : UnitScales) scale.SetIntegerRange(0, 10, 1);
  CreateEnvelope();
  Evaluator.Update(*envelope, true, false);
}

YEnvelopeGraph::~YEnvelopeGraph() {
  if ((Options & kOwnsEnvelope) != 0) delete envelope;
  envelope = nullptr;
  if (Owner != nullptr) {
    // The editor may still point at this graph's lock and scales. Each pointer is cleared only if
    // it is ours, since another graph may have put its own there in the meantime.
    if (Owner->ScaleLock == &ScaleLockSection) Owner->ScaleLock = nullptr;
    if (Owner->XScaleOverride == &UnitScales[0]) Owner->XScaleOverride = nullptr;
    if (Owner->YScaleOverride == &UnitScales[1]) Owner->YScaleOverride = nullptr;
  }
}

void YEnvelopeGraph::SetEnvelope(YEnvelope* shown, bool own) {
  // Passing the envelope that is already shown only changes who owns it. Otherwise an owned
  // envelope dies here, and with it every pointer to its points, such as those collected for a
  // menu.
  if ((Options & kOwnsEnvelope) != 0 && envelope != shown) delete envelope;
  envelope = shown;
  Options = static_cast<uint8_t>(own ? (Options | kOwnsEnvelope) : (Options & ~kOwnsEnvelope));
}

void YEnvelopeGraph::CreateEnvelope() { SetEnvelope(new YEnvelope, true); }

// ---- presets and state ----

bool YEnvelopeGraph::SavePreset(YXmlItem& element, int32_t number, YControl* window, bool skipPrompt,
                                const YString& presetName) {
  static_cast<void>(number);
  static_cast<void>(window);
  static_cast<void>(skipPrompt);
  static_cast<void>(presetName);
  // Having nothing to save counts as success here, while SaveState reports false for it.
  if (envelope == nullptr) return true;
  YArchive archive{YArchive::Storing, &element};
  envelope->Store(archive, true);
  // One shared lock over all four reads, so that the limits written belong together.
  YLock lock(envelope->Lock, true, false);
  SetDoubleAttribute(element, YXmlKey("minx"), envelope->MinX);
  SetDoubleAttribute(element, YXmlKey("maxx"), envelope->MaxX);
  SetDoubleAttribute(element, YXmlKey("miny"), envelope->MinY);
  SetDoubleAttribute(element, YXmlKey("maxy"), envelope->MaxY);
  return true;
}

bool YEnvelopeGraph::LoadPreset(YXmlItem& tree, YControl* window) {
  static_cast<void>(window);
  if (envelope == nullptr) return true;
  YArchive archive{0, &tree};
  envelope->Store(archive, true);
  EnvelopeChanged();
  return true;
}

bool YEnvelopeGraph::SaveState(YXmlItem& item) {
  if (envelope == nullptr) return false;
  YArchive archive{YArchive::Storing, &item};
  envelope->Store(archive, true);
  return true;
}

// Reads the same data as LoadPreset but does not call EnvelopeChanged, so a caller that needs the
// change announced has to see to it.
void YEnvelopeGraph::LoadState(const YXmlItem& item) {
  if (envelope == nullptr) return;
  // The archive takes a mutable item for both directions. Without the Storing flag it loads, which
  // is why the const can be cast away here.
  YArchive archive{0, const_cast<YXmlItem*>(&item)};
  envelope->Store(archive, true);
}

void YEnvelopeGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY) {
  // Without an envelope the base class decides the range.
  if (envelope == nullptr) return YGraph::GetRange(minX, maxX, minY, maxY);
  YLock lock(envelope->Lock, true, false);
  minX = envelope->MinX;
  maxX = envelope->MaxX;
  minY = envelope->MinY;
  maxY = envelope->MaxY;
}

// ---- mapping ----

void YEnvelopeGraph::UpdateTransform(YGraphEditor& editor) {
  if (envelope == nullptr) return;
  double range[4];
  // GetRange takes and releases the envelope's lock itself, so the lock is not held while the
  // transform is computed.
  GetRange(range[0], range[1], range[2], range[3]);
  Transform.Compute(editor, range[0], range[1], range[2], range[3], Has(GraphFollowViewX), Has(GraphFollowViewY));
  UpdateUnitScales(editor);
}

void YEnvelopeGraph::UpdateUnitScales(YGraphEditor& editor) {
  // The first graph to find the editor without a lock lends its own, and later graphs share that
  // one. The destructor takes it back.
  if (editor.ScaleLock == nullptr) editor.ScaleLock = &ScaleLockSection;
  YLock lock(editor.ScaleLock, true, true);
  const int32_t units[2] = {envelope->OverrideUnitsX, envelope->OverrideUnitsY};
  YScaleInterface** overrides[2] = {&editor.XScaleOverride, &editor.YScaleOverride};
  for (int32_t axis = 0; axis < 2; ++axis) {
    // Only 3 to 100 units replace the editor's scale, with labels from 1: 12 units give 1 to 12,
    // while 2 or 101 units set the override to null.
    if (units[axis] >= 3 && units[axis] <= 100) {
      UnitScales[axis].SetIntegerRange(1, units[axis], 1);
      *overrides[axis] = &UnitScales[axis];
    } else {
      *overrides[axis] = nullptr;
    }
  }
}

double YEnvelopeGraph::PixelToX(YGraphEditor& editor, double px, bool snap) {
  // The transform holds the range of the last UpdateTransform, which can lag behind the envelope's
  // present limits.
  const double x = Transform.FromPixelX(px);
  if (!snap) return x;
  // The grid works on the position within the range as a fraction. With a range of -1 to 1, x =
  // 0.5 goes in as 0.75, and a snapped 0.8 comes back as 0.6. A span that is not usable leaves the
  // value unsnapped, since it is the divisor.
  const double span = Transform.MaxX - Transform.MinX;
  if (!ygraph::IsUsableSpan(span)) return x;
  return Transform.MinX + span * editor.SnapToGridX((x - Transform.MinX) / span);
}

double YEnvelopeGraph::PixelToY(YGraphEditor& editor, double py, bool snap) {
  const double y = Transform.FromPixelY(py);
  if (!snap) return y;
  const double span = Transform.MaxY - Transform.MinY;
  if (!ygraph::IsUsableSpan(span)) return y;
  return Transform.MinY + span * editor.SnapToGridY((y - Transform.MinY) / span);
}

void YEnvelopeGraph::GetVisibleRange(YGraphEditor& editor, double range[4]) {
  const double sx = Has(GraphFollowViewX) ? editor.XStart.Get() : 0, ex = Has(GraphFollowViewX) ? editor.XEnd.Get() : 1;
  const double sy = Has(GraphFollowViewY) ? editor.YStart.Get() : 0, ey = Has(GraphFollowViewY) ? editor.YEnd.Get() : 1;
  const double spanX = envelope->MaxX - envelope->MinX, spanY = envelope->MaxY - envelope->MinY;
  range[0] = envelope->MinX + spanX * sx;
  range[1] = envelope->MinY + spanY * sy;
  range[2] = envelope->MinX + spanX * ex;
  range[3] = envelope->MinY + spanY * ey;
}

// The handle of the segment from index to index + 1, so index must not be the last point. The
// evaluator must already be updated for the shown envelope, because handles on the curve take
// their height from it.
YPointF YEnvelopeGraph::CurvatureHandleOf(const YEnvelope& shown, YEnvelopeEvaluator& evaluator, int32_t index) const {
  const YEnvelopePoint& a = shown.GetPoint(index);
  const YEnvelopePoint& b = shown.GetPoint(index + 1);
  const YCurveTypeInfo* info = GetCurveTypeInfo(a.Type);
  if (info != nullptr && (info->Flags & YCurveTypeInfo::HandleOnCurve) != 0) {
    // On a nearly vertical segment the curve has no single value at the middle X, so the handle
    // goes halfway between the two levels instead.
    if (std::fabs(a.x - b.x) >= 1e-5) {
      const double x = (a.x + b.x) / 2;
      return {x, evaluator.GetValue(x)};
    }
    return {a.x, (a.y + b.y) / 2};
  }
  // Curvature -1 to 1 slides the handle from the first point to the second, separately on each
  // axis. Between x = 0 and x = 1, cx = 0 gives 0.5, cx = 0.5 gives 0.75 and cx = 1 gives 1.
  return {((1 - a.cx) * a.x + (1 + a.cx) * b.x) / 2, ((1 - a.c) * a.y + (1 + a.c) * b.y) / 2};
}

YPointF YEnvelopeGraph::GetCurvatureHandle(int32_t index) {
  YLock lock(envelope->Lock, true, false);
  // Updated under the same lock as the reading below, so the curve and the points come from one
  // state of the envelope.
  Evaluator.Update(*envelope, true, false);
  return CurvatureHandleOf(*envelope, Evaluator, index);
}

// ---- hit tests ----

int32_t YEnvelopeGraph::PointAtLocked(YGraphEditor& editor, bool touch, YPoint p) const {
  // The tolerance applies to each axis separately, so the target is a square. If the style scales
  // 6 to 6, a point at pixel 100 is hit from 94 to 106, and by touch from 88 to 112. Where points
  // overlap, the first in the list wins.
  const int32_t tolerance = Tolerance(editor, 6, touch);
  for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
    const YEnvelopePoint& point = envelope->GetPoint(i);
    if (std::abs(SaturatingInt(ToPixelX(point.x)) - p.x) <= tolerance &&
        std::abs(SaturatingInt(ToPixelY(point.y)) - p.y) <= tolerance) {
      return i;
    }
  }
  return -1;
}

int32_t YEnvelopeGraph::HandleAtLocked(YGraphEditor& editor, bool touch, YPoint p) {
  const int32_t tolerance = Tolerance(editor, 4, touch);
  Evaluator.Update(*envelope, true, false);
  // A handle belongs to the left point of its segment, and that point's index is returned. The
  // last point starts no segment, so the loop stops before it.
  for (int32_t i = 0; i + 1 < envelope->GetPointCount(); ++i) {
    if (!HasCurvatureHandle(envelope->GetPoint(i))) continue;
    const YPointF h = CurvatureHandleOf(*envelope, Evaluator, i);
    if (std::abs(SaturatingInt(ToPixelX(h.x)) - p.x) <= tolerance &&
        std::abs(SaturatingInt(ToPixelY(h.y)) - p.y) <= tolerance) {
      return i;
    }
  }
  return -1;
}

int32_t YEnvelopeGraph::LineAtLocked(YGraphEditor& editor, bool touch, YPoint p) {
  const int32_t count = envelope->GetPointCount();
  // With fewer than two points there is no line, and without a usable transform the pixel cannot
  // be turned back into an X value.
  if (count < 2 || !Transform.IsUsable()) return -1;
  Evaluator.Update(*envelope, true, false);
  const double x = Transform.FromPixelX(p.x);
  const double v = Evaluator.GetValue(x);
  // Only the vertical distance to the curve at the cursor's X is measured, so a steep segment is
  // hit over a much narrower strip than a flat one.
  if (std::abs(SaturatingInt(ToPixelY(v)) - p.y) > Tolerance(editor, 2, touch)) return -1;
  const int32_t segment = envelope->FindSegment(x);
  // Only a segment with a point at both ends counts, because dragging a line moves both of them.
  return segment >= 0 && segment < count - 1 ? segment : -1;
}

// Returns the first point whose smoothing control is under the cursor. leftSide is written only on
// a hit and keeps the caller's value when the result is -1.
int32_t YEnvelopeGraph::SmoothingAtLocked(YGraphEditor& editor, bool touch, YPoint p, bool& leftSide) const {
  const int32_t count = envelope->GetPointCount();
  if (count < 2) return -1;
  const int32_t near = Tolerance(editor, 6, touch);
  const int32_t wide = Tolerance(editor, 8, touch);
  for (int32_t i = 0; i < count; ++i) {
    const YEnvelopePoint& point = envelope->GetPoint(i);
    if (std::abs(SaturatingInt(ToPixelY(point.y)) - p.y) > near) continue;
    const int32_t px = SaturatingInt(ToPixelX(point.x));
    double a = 0, b = 0;
    envelope->GetSmoothingInterval(i, a, b);
    const int32_t pa = SaturatingInt(ToPixelX(a)), pb = SaturatingInt(ToPixelX(b));
    // The wider reach around the point itself keeps the control within grasp when its interval is
    // empty or only a few pixels wide.
    if (std::abs(px - p.x) <= wide || (p.x >= std::min(pa, pb) && p.x <= std::max(pa, pb))) {
      // With the point at pixel 100 and an interval from 80 to 130, a cursor at 85 gives the left
      // side and one at 120 the right. Exactly on the point counts as right.
      leftSide = px > p.x;
      return i;
    }
  }
  return -1;
}

// The lock is released on return, so the index holds only until the envelope's points change. The
// other hit tests share this limit.
int32_t YEnvelopeGraph::HitTestPoint(YGraphEditor& editor, bool touch, YPoint p) {
  YLock lock(envelope->Lock, true, false);
  return PointAtLocked(editor, touch, p);
}

int32_t YEnvelopeGraph::HitTestCurvatureHandle(YGraphEditor& editor, bool touch, YPoint p) {
  YLock lock(envelope->Lock, true, false);
  return HandleAtLocked(editor, touch, p);
}

int32_t YEnvelopeGraph::HitTestLine(YGraphEditor& editor, bool touch, YPoint p) {
  YLock lock(envelope->Lock, true, false);
  return LineAtLocked(editor, touch, p);
}

int32_t YEnvelopeGraph::HitTestSmoothing(YGraphEditor& editor, bool touch, YPoint p, bool& leftSide) {
  YLock lock(envelope->Lock, true, false);
  return SmoothingAtLocked(editor, touch, p, leftSide);
}

// ---- announcements and helpers ----

void YEnvelopeGraph::NotifyPointChanged(int32_t index) {
  if (envelope == nullptr) return;
  {
    // The exclusive lock covers the counter and the check of the index, and ends before the event
    // runs, so handlers are free to take the lock themselves.
    YLock lock(envelope->Lock, true, true);
    envelope->BumpChangeCounter();
    // A stale record may name a point that is gone: such a change counts as a larger one.
    if (index >= envelope->GetPointCount()) index = -1;
  }
  YEnvelopeChangeArgs args;
  args.sender = this;
  // Listeners see either a valid index or -1. With five points, 7 and -3 both arrive as -1.
  args.pointIndex = index < 0 ? -1 : index;
  envelope->Changed.ExecuteImmediately(&args);
}

// Compares addresses and never reads through the pointer, so a null or outdated one is harmless
// and gives -1. Takes no lock itself.
int32_t YEnvelopeGraph::IndexOf(const YEnvelopePoint* point) const {
  for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
    if (&envelope->GetPoint(i) == point) return i;
  }
  return -1;
}

// The result points into the envelope and is used after the lock is gone, so it must be dropped
// once points are removed.
void YEnvelopeGraph::CollectMenuPoints(YArray<YEnvelopePoint*>& points) {
  points.Clear();
  YLock lock(envelope->Lock, true, false);
  for (int32_t i = 0; i < envelope->GetPointCount(); ++i) {
    if (envelope->GetPoint(i).Has(YEnvelopePoint::Selected)) points.Add(&envelope->GetPoint(i));
  }
  // A selection limits the menu to its points; without one the menu works on all. Of five points
  // with two selected, two are listed, and with none selected, all five.
  if (points.count > 0) return;
  for (int32_t i = 0; i < envelope->GetPointCount(); ++i) points.Add(&envelope->GetPoint(i));
}

YEnvelopeGraphMenuRunner& YEnvelopeGraph::MenuRunner() {
  // Local to the function, so it is set up at the first call and can be filled in by another
  // file's static initialisation. It stays null until someone assigns a runner through the
  // returned reference.
  static YEnvelopeGraphMenuRunner runner = nullptr;
  return runner;
}

void YEnvelopeGraph::ShowMenu(YGraphEditor& editor, YPoint position, YArray<YEnvelopePoint*>& points,
                              bool insertingAllowed) {
  // Without an installed runner no menu opens.
  if (YEnvelopeGraphMenuRunner run = MenuRunner()) run(editor, *this, position, points, insertingAllowed);
}

// ---- help ----

void YEnvelopeGraph::WriteManualSection(YGraphEditor& editor, YManualWriter& writer) {
  if (ManualMode == 2) return;
  YArray<YEnvelopePoint*> points;
  if (envelope != nullptr) CollectMenuPoints(points);
  YEnvelopeGraphMenu menu(&editor, *this, YPoint{}, points, true);
  menu.ApplyStyle();
  // Shown only for its picture, and not closed by the activations of the export; hidden
  // again also when the export throws.
  menu.flags.closeWhenDeactivated = 0;
  ycontrolwindow::ShowWindow(&menu);
  // Declared after the menu, so at the end of the scope the window is hidden before the menu is
  // destroyed.
  struct Hide {
    YWindowControl* window;
    ~Hide() { ycontrolwindow::HideWindow(window); }
  } hide{&menu};
  WriteManualSubWindow(&menu, writer, YString(), 1, false);
}

void YEnvelopeGraph::StoreHelpInfo(YXmlItem& item) {
  // The texts below describe editing by mouse and keyboard, so a graph that cannot be edited adds
  // none of them.
  if (!Has(GraphEditable)) return;
  SetHelpTitle(item, "Envelope graph",
               "Envelope graph provides an extremely advanced way to edit any kind of shape that you can imagine. An "
               "envelope has a potentially unlimited number of points, connected by several types of curves with "
               "adjustable curvature (drag the dot in the middle of each arc) and the surroundings of each point can "
               "also be automatically smoothed using the smoothness (horizontal pull rod) control. You can also "
               "literally draw the shape in drawing mode (available via the main context menu).");
  static const char* const kLines[] = {
      "<control>Left mouse button</control> can be used to select points. If there is a <i>point</i>, you can move "
      "it (or the entire selection) by dragging it. If there is a <i>curvature circle</i>, you can set up its "
      "tension by dragging it. If there is a <i>line</i>, you can drag both edge points of it. If there is a "
      "<i>smoothing controller</i>, you can drag its size. Hold <control>Shift</control> to drag more precisely. "
      "Hold <control>Ctrl</control> to create a new point and to remove any points above or below.",
      "<control>Left mouse button double click</control> can be used to create a new point. If there is a "
      "<i>point</i>, it will be removed instead. If there is a <i>curvature circle</i>, zero tension will be set. "
      "If there is a <i>smoothing controller</i>, zero size will be set.",
      "<control>Right mouse button</control> shows a context menu relevant to the object under the cursor or to "
      "the entire selection. Hold <control>Ctrl</control> to create or remove any points above or below.",
      "<control>Middle mouse button</control> drag creates a new point and removes any points above or below. It "
      "is the same as holding Ctrl and dragging using left mouse button.",
      "<control>Mouse wheel</control> over a point modifies its smoothing controller. If no point is selected, "
      "then all points are modified.",
      "<control>Ctrl+A</control> selects all points. <control>Delete</control> deletes all selected points.",
  };
  // The count must match the number of texts in kLines; raise it when adding one, or the new text
  // is left out.
  AddHelpLines(item, kLines, 6);
}
