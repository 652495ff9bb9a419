/*
 * Paints value markers and a selectable X interval over an editor's plot, and turns presses and
 * moves into new values for their owners. UpdateTransform sets up the axis-to-pixel mapping that
 * painting, hit tests and dragging share, so it has to run before them. A press records its
 * contact in DragPointer; moves from that contact write through the owner's pointer, ask for a
 * repaint and fire ChangeEvent. Painting also feeds the hit test, because the tag rectangle it
 * stores can be grabbed like the line itself.
 */
#include "gui/graph/yoverlaygraphs.h"

#include <algorithm>
#include <cmath>

#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yfont.h"
#include "gui/window/ywindowpointer.h"

namespace {

using E = YControlEvent;
using ygraph::SaturatingInt;
using ygraph::SaturatingRound;

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
// A fine drag moves the axis value by this share of the range per pixel.
constexpr double kFineStep = 0.0002;

// Brings an event into the editor's own coordinates, the space in which LabelRect and the
// transform's pixels are compared with it.
YPoint EditorPoint(const YGraphEditor& editor, const YControlEvent& event) {
  return {event.position.x - editor.windowPosition.x, event.position.y - editor.windowPosition.y};
}

// All four edges count as inside, so a rectangle with left equal to right is still one pixel wide.
bool Inside(const YRect& r, YPoint p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }

// The arguments live on this stack frame, so a handler must not keep the pointer after it returns.
void FireChange(YCurveGraph& graph) {
  YEventArgs args;
  args.sender = &graph;
  graph.ChangeEvent.ExecuteImmediately(&args);
}

}  // namespace

// ---- YCurveGraph ----

YCurveGraph::YCurveGraph() { AlphaFactor = 0.9f; }

void YCurveGraph::UpdateTransform(YGraphEditor& editor) {
  Transform.Compute(editor, XRange[0], XRange[1], YRange[0], YRange[1], Has(GraphFollowViewX),
                    Has(GraphFollowViewY));
}

void YCurveGraph::PaintLabelTag(YGraphEditor& editor, YDrawer& drawer, YRect& line, int32_t orientation) {
  // Without a shown name the old rectangle is cleared, or NearLine would go on accepting presses
  // where a tag used to be. The caller's line stays unchanged.
  if (!Has(GraphShowName) || Name.IsEmpty()) {
    LabelRect = YRect{};
    return;
  }
  YFont* font = drawer.GetFont(-1);
  YSize text;
  if (font != nullptr) text = font->GetTextSize(Name);
  const int32_t w = text.width, h = text.height;
  const YColor colour = GetColor(editor, drawer);
  YRect tag = line;
  if (orientation == 1) {
    const int32_t x = line.left;
    if (TagSide == 0) {
      // Edges are inclusive: with w = 20 and the line at 100, the tag covers 89 to 110, which is
      // 22 pixels.
      tag.left = x - (w + 2) / 2;
      tag.right = tag.left + w + 1;
    } else if (TagSide < 0) {
      tag.left = x - (w + 2);
      tag.right = x;
    } else {
      tag.left = x;
      tag.right = x + (w + 2);
    }
    if (TagPosition <= 0) {
      tag.bottom = tag.top + h + 7;
    } else if (TagPosition >= 1) {
      tag.top = tag.bottom - h - 7;
    } else {
      // Between the ends the tag is centred on its share of the line: for a line from 0 to 199, h
      // = 12 and position 0.5, the top is 100 - 10 = 90 and the bottom 109.
      tag.top = line.top + SaturatingRound(TagPosition * (line.bottom - line.top + 1)) - (h + 8) / 2;
      tag.bottom = tag.top + h + 7;
    }
    drawer.FillRectangle({tag.left - 2, tag.top - 1, tag.right + 2, tag.bottom + 1}, colour, kBlend);
  } else {
    const int32_t y = line.top;
    if (TagSide < 0) {
      tag.top = y;
      tag.bottom = y + (h + 2);
    } else if (TagSide == 0) {
      tag.top = y - (h + 2) / 2;
      tag.bottom = tag.top + h + 1;
    } else {
      tag.top = y - (h + 2);
      tag.bottom = y;
    }
    // Tags on horizontal lines are polygons whose slanted or pointed ends reach half the tag's
    // height beyond the body: h = 12 with a centred tag gives 14 / 2 = 7 pixels.
    const int32_t half = (tag.bottom - tag.top + 1) / 2;
    const int32_t midY = (tag.top + tag.bottom) / 2;
    YPointArray points;
    auto add = [&](int32_t px, int32_t py) { points.Add(YPoint{px, py}); };
    if (TagPosition <= 0) {
      // At the start of the line the left edge stays upright and only the right end is shaped.
      // With a tag beside the line, the longer edge is the one that lies on the line.
      tag.right = tag.left + w + 7;
      add(tag.left, tag.top);
      add(tag.left, tag.bottom);
      if (TagSide > 0) {
        add(tag.right + half, tag.bottom);
        add(tag.right, tag.top);
      } else if (TagSide < 0) {
        add(tag.right, tag.bottom);
        add(tag.right + half, tag.top);
      } else {
        add(tag.right, tag.bottom);
        add(tag.right + half, midY);
        add(tag.right, tag.top);
      }
    } else if (TagPosition >= 1) {
      // The mirror image of the case above: the right edge is upright and the left end is shaped.
      tag.left = tag.right - w - 7;
      add(tag.right, tag.top);
      add(tag.right, tag.bottom);
      if (TagSide > 0) {
        add(tag.left - half, tag.bottom);
        add(tag.left, tag.top);
      } else if (TagSide < 0) {
        add(tag.left, tag.bottom);
        add(tag.left - half, tag.top);
      } else {
        add(tag.left, tag.bottom);
        add(tag.left - half, midY);
        add(tag.left, tag.top);
      }
    } else {
      tag.left = line.left + SaturatingRound(TagPosition * (line.right - line.left + 1)) - (w + 8) / 2;
      tag.right = tag.left + w + 8;
      if (TagSide > 0) {
        add(tag.left, tag.top);
        add(tag.right, tag.top);
        add(tag.right + half, tag.bottom);
        add(tag.left - half, tag.bottom);
      } else if (TagSide < 0) {
        add(tag.left, tag.bottom);
        add(tag.right, tag.bottom);
        add(tag.right + half, tag.top);
        add(tag.left - half, tag.top);
      } else {
        add(tag.left, tag.bottom);
        add(tag.right, tag.bottom);
        add(tag.right + half, midY);
        add(tag.right, tag.top);
        add(tag.left, tag.top);
        add(tag.left - half, midY);
      }
    }
    drawer.FillPolygon(points, colour, kBlend, YPoint{0, 0});
  }
  // Only the body is stored. The slanted ends lie outside it, so a press there counts only if it
  // is near enough to the line.
  LabelRect = tag;
  line = tag;
  // Weighted brightness from 0 to 254 decides the text colour: pure red gives 76 and white text,
  // pure green gives 149 and black text. The tag's alpha is kept for the text.
  const uint32_t luma =
      (((colour >> 16) & 0xFF) * 19595 + ((colour >> 8) & 0xFF) * 38469 + (colour & 0xFF) * 7471) / 65536;
  const YColor textColour = (colour & 0xFF000000u) | (luma < 128 ? 0x00FFFFFFu : 0);
  YRect box = tag;
  YDrawer::AlignedTextOut(drawer, font, box, Name, 25, textColour, kBlend);
}

// ---- markers ----

YValueMarker::YValueMarker(bool isVertical) : vertical(isVertical) {}

// The value is passed in the owner's units, not through ToAxis, so a YLevelMarkerGraph hands over
// decibels.
YString YValueMarker::GetValueText(YGraphEditor& editor, double value) {
  return vertical ? editor.FormatX(value) : editor.FormatY(value);
}

// Neither the pointer nor the transform is checked here; callers do that first. For
// YLevelMarkerGraph, -40 dB becomes -40 * 0.0125 + 1 = 0.5 on the axis.
double YValueMarker::LinePixel() {
  const double axis = ToAxis(*Value);
  return vertical ? Transform.ToPixelX(axis) : Transform.ToPixelY(axis);
}

void YValueMarker::Paint(YGraphEditor& editor, YDrawer& drawer) {
  if (Value == nullptr || !Transform.IsUsable()) return;
  YClipGuard clip(drawer, editor.PlotRect, true);
  if (clip.IsEmpty()) return;
  const YRect& p = editor.PlotRect;
  const YPen pen{GetColor(editor, drawer), ThickLine ? drawer.ScaleX(3) : 1, kBlend};
  const double at = LinePixel();
  YRect line;
  if (vertical) {
    // The line keeps its fractional position; only the tag is placed on a whole pixel.
    drawer.Line(YPointF{at, static_cast<double>(p.top)}, YPointF{at, static_cast<double>(p.bottom)}, pen);
    const int32_t x = SaturatingRound(at);
    line = {x, p.top, x, p.bottom};
  } else {
    drawer.Line(YPointF{static_cast<double>(p.left), at}, YPointF{static_cast<double>(p.right), at}, pen);
    const int32_t y = SaturatingRound(at);
    line = {p.left, y, p.right, y};
  }
  if (DragPointer >= 0 && ValueHint != 0) editor.SetHintText(GetValueText(editor, *Value), 0);
  PaintLabelTag(editor, drawer, line, vertical ? 1 : 0);
}

// The tag is tested before the transform, so it can be hit even while the line cannot be mapped.
// For the line only the distance across it counts, and the limit is exclusive: a scaled 8 accepts
// up to 7 pixels.
bool YValueMarker::NearLine(YGraphEditor& editor, YPoint p) {
  if (Inside(LabelRect, p)) return true;
  if (!Transform.IsUsable()) return false;
  const int32_t at = SaturatingInt(LinePixel());
  return vertical ? std::abs(at - p.x) < editor.ScaleX(8) : std::abs(at - p.y) < editor.ScaleY(8);
}

int32_t YValueMarker::ProcessEvent(YGraphEditor& editor, YControlEvent& event) {
  if (Value == nullptr) return 0;
  const YPoint p = EditorPoint(editor, event);
  switch (event.type) {
    case E::kLeftDown:
      if (!NearLine(editor, p)) return 0;
      DragPoint = p;
      // Remembers how far the line was from the press, so that it does not jump to the pointer:
      // line at 100 and press at 97 give 3, and a move to 110 puts the line at 113.
      GrabOffset = Transform.IsUsable() ? SaturatingRound(LinePixel()) - (vertical ? p.x : p.y) : 0;
      DragPointer = event.contact;
      return 1;
    case E::kLeftUp:
      if (DragPointer < 0 || event.contact != DragPointer) return 0;
      DragPointer = -1;
      return 1;
    case E::kMouseMove: {
      if (DragPointer < 0 || event.contact != DragPointer || !Transform.IsUsable()) return 0;
      const double low = vertical ? Transform.MinX : Transform.MinY;
      const double high = vertical ? Transform.MaxX : Transform.MaxY;
      double axis;
      if ((event.modifiers & E::kControl) != 0) {
        // Fine steps in the axis's own units, so that ranges other than 0..1 keep their place.
        const int32_t moved = vertical ? p.x - DragPoint.x : DragPoint.y - p.y;
        // Relative to the current value: 10 pixels over a range of -1..1 add 10 * 0.0002 * 2 =
        // 0.004. Right and up increase the value.
        axis = std::clamp(ToAxis(*Value) + moved * kFineStep * (high - low), low, high);
        *Value = FromAxis(axis);
        // Each fine step adds to the value, so the reference point must be renewed, or the same
        // distance would be counted again on the next move.
        if (p != DragPoint) DragPoint = ywindowpointer::MoveMouseCursor(&editor, DragPoint, p, event.contact > 0);
      } else {
        axis = vertical ? Transform.FromPixelX(p.x + GrabOffset) : Transform.FromPixelY(p.y + GrabOffset);
        *Value = FromAxis(std::clamp(axis, low, high));
        // Kept current so that pressing Control in the middle of a drag starts the fine steps from
        // here.
        DragPoint = p;
      }
      editor.Invalidate();
      FireChange(*this);
      return 1;
    }
    default:
      return 0;
  }
}

int32_t YValueMarker::GetCursorAt(YGraphEditor& editor, YPoint point) {
  const int32_t sizing = vertical ? 12 : 11;
  // During a drag the point is not tested, so the cursor holds even when the pointer has left the
  // line.
  if (DragPointer >= 0) return (editor.GetModifierKeys() & E::kControl) != 0 ? 13 : sizing;
  if (Value == nullptr) return -1;
  return NearLine(editor, point) ? sizing : -1;
}

// ---- range ----

YRangeGraph::YRangeGraph() = default;

void YRangeGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  if (!Transform.IsUsable()) return;
  YClipGuard clip(drawer, editor.PlotRect, true);
  if (clip.IsEmpty()) return;
  // The two values may be in either order, as after a drag to the left: a start of 0.8 and an end
  // of 0.3 fill 0.3 to 0.8.
  const double a = ToAxis(*Start), b = ToAxis(*End);
  const int32_t left = SaturatingRound(Transform.ToPixelX(std::min(a, b)));
  const int32_t right = SaturatingRound(Transform.ToPixelX(std::max(a, b)));
  drawer.FillRectangle({left, editor.PlotRect.top, right, editor.PlotRect.bottom}, GetColor(editor, drawer), kBlend);
}

int32_t YRangeGraph::ProcessEvent(YGraphEditor& editor, YControlEvent& event) {
  if (!Interactive || !Transform.IsUsable()) return 0;
  const YPoint p = EditorPoint(editor, event);
  const bool press = event.type == E::kLeftDown;
  if (event.type == E::kLeftUp) {
    if (DragPointer < 0 || event.contact != DragPointer) return 0;
    DragPointer = -1;
    return 1;
  }
  // Past this line there is either a press or a move by the contact that pressed; other contacts
  // cannot alter the interval.
  if (!press && !(event.type == E::kMouseMove && DragPointer >= 0 && event.contact == DragPointer)) return 0;
  // A pointer dragged outside the plot selects up to the edge of the axis range and no further.
  const double axis = std::clamp(Transform.FromPixelX(p.x), Transform.MinX, Transform.MaxX);
  *End = FromAxis(axis);
  HasInterval = 1;
  // A press starts a new interval at the press point; the owner's storage of the start keeps
  // its own place, so the start and the end never become one variable.
  if (press) *Start = *End;
  DragPoint = p;
  DragPointer = event.contact;
  editor.Invalidate();
  FireChange(*this);
  return 1;
}
