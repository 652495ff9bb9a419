/*
 * Draws each band as a handle on the plot and turns presses, moves, double clicks and wheel turns
 * into changes of the bands. A press decides, per contact, whether a point, a width bar or a
 * selection rectangle is dragged; moves continue that drag, and the release reports the changed
 * bands once more. Painting also computes the transform and pixel sizes that the hit tests read,
 * so input follows what was last drawn. Position, width and enabled state are changed under Lock,
 * and the change events are raised after it is released. The last class binds this to one EQ and
 * stores its bands.
 */
#include "gui/eq/yeqbandpointgraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/ycolor.h"
#include "dsp/eq/yeqgraph.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"
#include "gui/image/ybitmap.h"
#include "gui/window/ywindowpointer.h"
#include "io/yxmlitem.h"
#include "plugin/ycontrolevent.h"
#include "plugin/yvalue.h"

namespace {

using E = YControlEvent;
using ygraph::SaturatingInt;
using ygraph::SaturatingRound;

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
constexpr uint8_t kKeys = E::kShift | E::kControl | E::kAlt;
constexpr double kWidthStep = 0.005;
constexpr double kFineWidthStep = 0.0005;
constexpr double kFineMove = 0.0005;
// The window system's cursor ids.
constexpr int32_t kCursorNone = 13;
constexpr int32_t kCursorMove = 9;
constexpr int32_t kCursorResizeX = 12;
constexpr int32_t kStyleColorSelection = 3;
constexpr int32_t kMetricHandleAlpha = 41;
constexpr int32_t kMetricGuideAlpha = 42;

YColor PaletteColor(uint8_t h, uint8_t s, uint8_t v) {
  uint32_t c = 0;
  HSVToRGB(&c, h, s, v);
  return c | 0xFF000000u;
}

uint32_t Alpha(YColor c) { return c >> 24; }
YColor WithAlpha(YColor c, uint32_t a) { return (c & 0x00FFFFFFu) | (std::min(a, 255u) << 24); }

// LowPass6 and HighPass6 have no width.
bool HasWidth(const YEqBand& band) {
  return band.Type != YEqBandType::LowPass6 && band.Type != YEqBandType::HighPass6;
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Entry i with its channels scaled so that its brightest equals level (a black entry: grey).
YColor BandColor(int32_t index, uint32_t level) {
  const YColor entry = kEqBandPalette[index % 10];
  const uint32_t r = (entry >> 16) & 0xFF, g = (entry >> 8) & 0xFF, b = entry & 0xFF;
  const uint32_t top = std::max({r, g, b});
  if (top == 0) return 0xFF000000u | (level << 16) | (level << 8) | level;
  // Integer scaling against the brightest channel keeps the hue: channels 60, 30, 0 at level 100
  // become 100, 50, 0.
  const auto scale = [&](uint32_t v) { return std::min(255u, v * level / top); };
  return 0xFF000000u | (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

YString BandQText(const YEqBand& band) {
  YString text("Q ");
  text.Append(FormatQText(band.Width));
  return text;
}

}  // namespace

const YColor kEqBandPalette[10] = {
    PaletteColor(192, 255, 120), PaletteColor(160, 255, 60), PaletteColor(128, 255, 120),
    PaletteColor(96, 255, 60),   PaletteColor(64, 255, 120), PaletteColor(32, 255, 60),
    PaletteColor(255, 255, 120), PaletteColor(224, 255, 60), PaletteColor(192, 255, 120),
    PaletteColor(160, 255, 60)};

YPointEditGraph::YPointEditGraph(YEqBandList& bands) : Bands(bands) {
  Color = 0x00FFFFFFu;
  ColorId = 1;
  AlphaFactor = 1.0f;
}

YPointEditGraph::~YPointEditGraph() = default;

void YPointEditGraph::GetRange(double& minX, double& maxX, double& minY, double& maxY) {
  minX = Bands.XMin;
  maxX = Bands.XMax;
  minY = Bands.YMin;
  maxY = Bands.YMax;
}

void YPointEditGraph::UpdateTransform(YGraphEditor& editor) {
  Transform.Compute(editor, Bands.XMin, Bands.XMax, Bands.YMin, Bands.YMax, Has(GraphFollowViewX),
                    Has(GraphFollowViewY));
}

YPoint YPointEditGraph::PointPixel(const YEqBand& band) const {
  return {SaturatingInt(Transform.ToPixelX(band.X)), SaturatingInt(Transform.ToPixelY(band.Y))};
}

int32_t YPointEditGraph::CountSelected() const {
  int32_t n = 0;
  for (const YEqBand* band : Bands) n += band->Selected ? 1 : 0;
  return n;
}

// Tests a square of one and a half radii around each point, so a radius of 5 reaches 7 pixels. The
// first enabled band hit wins at once, which among the enabled ones is also the one painted on
// top; a disabled band counts only when no enabled one is hit, and then the last of them is
// returned. Gives -1 when nothing is near.
int32_t YPointEditGraph::HitPoint(int32_t x, int32_t y) {
  const int64_t reach = int64_t{Radius} * 3 / 2;
  int32_t found = -1;
  for (int32_t i = 0; i < Bands.GetCount(); ++i) {
    const YPoint p = PointPixel(*Bands[i]);
    // Widened to 64 bits because a point far outside the view can have a coordinate near the
    // 32-bit limits, where the difference would overflow.
    if (std::llabs(int64_t{p.x} - x) > reach || std::llabs(int64_t{p.y} - y) > reach) continue;
    if (Bands[i]->Enabled) return i;
    found = i;
  }
  return found;
}

// Accepts a press up to S50 to either side of the point whatever the band's current width, and
// within one radius in height. A valid pointer index also records in that contact's drag state
// which side was pressed; -1 makes it a plain query without side effects.
int32_t YPointEditGraph::HitWidthBar(int32_t x, int32_t y, int32_t pointer) {
  for (int32_t i = 0; i < Bands.GetCount(); ++i) {
    const YEqBand& band = *Bands[i];
    if (!band.Enabled || !HasWidth(band)) continue;
    const YPoint p = PointPixel(band);
    if (std::llabs(int64_t{p.y} - y) > Radius || std::llabs(int64_t{p.x} - x) > S50) continue;
    if (pointer >= 0 && pointer < kPointers) DragStates[pointer].Reverse = x < p.x;
    return i;
  }
  return -1;
}

void YPointEditGraph::Raise(YEvent<YPointEventArgs>& event, int32_t index) {
  YPointEventArgs args;
  args.sender = this;
  args.index = index;
  event.ExecuteImmediately(&args);
}

void YPointEditGraph::RaisePressed(YEvent<YPointEventArgs>& event, int32_t index, const YControlEvent& input) {
  YPointEventArgs args;
  args.index = index;
  args.input = &input;
  event.ExecuteImmediately(&args);
}

// Reports the band that was acted on first, then the other selected bands when a group is active.
// Callers release Lock before this, as the handlers run inside the call.
void YPointEditGraph::RaiseChangedGroup(int32_t index) {
  Raise(PointChanged, index);
  if (!Grouped()) return;
  for (int32_t i = 0; i < Bands.GetCount(); ++i) {
    if (i != index && Bands[i]->Selected) Raise(PointChanged, i);
  }
}

int32_t YPointEditGraph::ProcessEvent(YGraphEditor& editor, YControlEvent& event) {
  // Keeps the index into DragStates in range; there is one state per contact.
  if (event.contact < 0 || event.contact >= kPointers) return 0;
  YPointDragState& state = DragStates[event.contact];
  const YPoint p{event.position.x - editor.windowPosition.x, event.position.y - editor.windowPosition.y};
  switch (event.type) {
    case E::kLeftDown:
      return OnLeftDown(editor, event, p, state);
    case E::kMouseMove:
      return OnMove(editor, event, p, state);
    case E::kLeftUp:
      return OnLeftUp(editor, state);
    case E::kLeftDoubleClick:
      return OnDoubleClick(editor, event, p, state);
    case E::kRightDown: {
      if (!editor.InPlot(p)) {
        RightPressIndex = -1;
        return 0;
      }
      // A right click acts on release and only if the same target is still under the pointer; the
      // press merely remembers it.
      RightPressIndex = HitPoint(p.x, p.y);
      if (RightPressIndex < 0) RightPressIndex = HitWidthBar(p.x, p.y, -1);
      return RightPressIndex >= 0 ? 1 : 0;
    }
    case E::kRightUp: {
      if (RightPressIndex < 0) return 0;
      const int32_t pressed = RightPressIndex;
      RightPressIndex = -1;
      // The count is checked again because the list may have become shorter since the press.
      if (!editor.InPlot(p) || pressed >= Bands.GetCount()) return 1;
      if (HitPoint(p.x, p.y) == pressed) {
        YPointEventArgs args;
        args.sender = this;
        args.index = pressed;
        PointContextRequested.Post(&GlobalEventQueue, &args);
      } else if (HitWidthBar(p.x, p.y, -1) == pressed) {
        {
          YLock lock(Lock, true, true);
          const bool group = Grouped();
          for (int32_t i = 0; i < Bands.GetCount(); ++i) {
            if (i == pressed || (group && Bands[i]->Selected)) Bands[i]->Width = kEqDefaultWidth;
          }
        }
        RaiseChangedGroup(pressed);
        editor.Invalidate();
      }
      return 1;
    }
    case E::kMouseWheel:
      return OnWheel(editor, event, p);
    case E::kFocusLost:
      for (YPointDragState& s : DragStates) s.Reset();
      return 0;
    default:
      return 0;
  }
}

int32_t YPointEditGraph::OnLeftDown(YGraphEditor& editor, YControlEvent& event, YPoint p, YPointDragState& state) {
  state.Reset();
  if (!editor.InPlot(p)) return 0;
  const uint8_t keys = event.modifiers & kKeys;
  const int32_t point = HitPoint(p.x, p.y);
  if (point >= 0) {
    YEqBand& band = *Bands[point];
    const bool wasSelected = band.Selected;
    state.PointIndex = point;
    state.DragX = p.x;
    state.DragY = p.y;
    if (SelectedBandTarget != nullptr) *SelectedBandTarget = point;
    // Shift toggles this band alone. Without it an unselected band becomes the sole selection,
    // while a selected one leaves the selection untouched, so that a whole group can be picked up
    // and dragged by any member.
    if ((keys & E::kShift) != 0) {
      band.Selected = !band.Selected;
    } else if (!band.Selected) {
      for (YEqBand* other : Bands) other->Selected = false;
      band.Selected = true;
    }
    YPointEventArgs args;
    args.sender = this;
    args.index = point;
    PointClicked.Post(&GlobalEventQueue, &args);
    Raise(PointChanged, point);
    RaisePressed(PointPressed, point, event);
    // wasSelected was taken before the toggle, so pressing a band that is already selected does
    // not raise PointSelected again.
    if (!wasSelected && band.Selected) Raise(PointSelected, point);
    editor.Invalidate();
    return 1;
  }
  const int32_t bar = HitWidthBar(p.x, p.y, event.contact);
  if (bar >= 0) {
    state.WidthIndex = bar;
    state.DragX = p.x;
    state.DragY = p.y;
    if (SelectedBandTarget != nullptr) *SelectedBandTarget = bar;
    if (!Bands[bar]->Selected) {
      for (YEqBand* other : Bands) other->Selected = false;
      Bands[bar]->Selected = true;
    }
    RaisePressed(WidthPressed, bar, event);
    editor.Invalidate();
    return 1;
  }
  for (YEqBand* band : Bands) band->Selected = false;
  const bool anyEnabled = std::any_of(Bands.begin(), Bands.end(), [](const YEqBand* b) { return b->Enabled; });
  if (RubberBandEnabled && keys == 0 && anyEnabled && Transform.IsUsable()) {
    state.Selecting = true;
    // Kept in axis units, not pixels, so the rectangle stays on the same values if the view
    // scrolls or zooms during the drag.
    SelectionAnchor[0] = SelectionCorner[0] = Transform.FromPixelX(p.x);
    SelectionAnchor[1] = SelectionCorner[1] = Transform.FromPixelY(p.y);
  }
  state.DragX = p.x;
  state.DragY = p.y;
  editor.Invalidate();
  return 0;
}

// Continues whichever drag the press began. Apart from X under Shift + Alt, a band moves by the
// difference to DragX and DragY, which are updated after each step, so a pointer that overshot a
// limit moves the band again as soon as it turns back.
int32_t YPointEditGraph::OnMove(YGraphEditor& editor, YControlEvent& event, YPoint p, YPointDragState& state) {
  const uint8_t keys = event.modifiers & kKeys;
  const bool fine = (keys & E::kControl) != 0;
  if (!Transform.IsUsable()) return 0;
  if (state.PointIndex >= 0 && state.PointIndex < Bands.GetCount()) {
    const int32_t index = state.PointIndex;
    YEqBand& band = *Bands[index];
    const bool shift = (keys & E::kShift) != 0;
    const bool alt = (keys & E::kAlt) != 0;
    double dx = 0, dy = 0, dw = 0;
    bool hold = false;
    {
      YLock lock(Lock, true, true);
      const double x0 = band.X, y0 = band.Y, w0 = band.Width;
      if (shift && alt && HasWidth(band)) {
        band.X = std::clamp(Transform.FromPixelX(p.x), Bands.XMin, Bands.XMax);
        // X follows the pointer directly here and the rows drive the width: moving up 10 pixels
        // takes 0.05 off it, or 0.005 with Control. A band without width falls through to the
        // branches below, where the two keys block both axes.
        band.Width = Clamp01(band.Width - (state.DragY - p.y) * (fine ? kFineWidthStep : kWidthStep));
        hold = true;
      } else if (fine) {
        // A pixel is worth 0.0005 of the full range times the visible part of it: with 48 dB fully
        // visible (1.0) that is 0.024 dB, zoomed to half 0.012 dB.
        const double visibleX = editor.XEnd.Get() - editor.XStart.Get();
        const double visibleY = editor.YEnd.Get() - editor.YStart.Get();
        if (!shift) band.X += (Bands.XMax - Bands.XMin) * kFineMove * visibleX * (p.x - state.DragX);
        // Rows grow downwards, so the subtraction is reversed to let an upward move raise Y.
        if (!alt) band.Y += (Bands.YMax - Bands.YMin) * kFineMove * visibleY * (state.DragY - p.y);
      } else {
        if (!shift) band.X += (p.x - state.DragX) * Transform.UnitsPerPixelX;
        if (!alt) band.Y += (p.y - state.DragY) * Transform.UnitsPerPixelY;
      }
      band.X = std::clamp(band.X, Bands.XMin, Bands.XMax);
      band.Y = std::clamp(band.Y, Bands.YMin, Bands.YMax);
      // Measured after clamping, so the group moves by what this band really moved: at 22 with a
      // limit of 24, a drag of 5 passes on only 2.
      dx = band.X - x0;
      dy = band.Y - y0;
      dw = band.Width - w0;
      if (Grouped()) {
        for (int32_t i = 0; i < Bands.GetCount(); ++i) {
          YEqBand& other = *Bands[i];
          if (i == index || !other.Selected) continue;
          // X and Y of the other bands are left to ClampToLimits after the loop, while their width
          // is limited at once.
          other.X += dx;
          other.Y += dy;
          other.Width = Clamp01(other.Width + dw);
          state.MarkChanged(i);
        }
      }
      Bands.ClampToLimits();
      state.MarkChanged(index);
    }
    if (ListenHeldTarget != nullptr) *ListenHeldTarget = hold;
    if (fine) {
      // Puts the cursor back at the start of the step, so a long fine drag does not run out of
      // screen. The position returned becomes the origin of the next step; an event at the origin
      // itself needs no move.
      if (p.x != state.DragX || p.y != state.DragY) {
        const YPoint back = ywindowpointer::MoveMouseCursor(&editor, {state.DragX, state.DragY}, p, event.contact > 0);
        state.DragX = back.x;
        state.DragY = back.y;
      }
    } else {
      state.DragX = p.x;
      state.DragY = p.y;
    }
    RaiseChangedGroup(index);
    editor.Invalidate();
    return 1;
  }
  if (state.WidthIndex >= 0 && state.WidthIndex < Bands.GetCount()) {
    const int32_t index = state.WidthIndex;
    YEqBand& band = *Bands[index];
    const double step = fine ? kFineWidthStep : kWidthStep;
    // A bar grabbed on the left grows to the left: 10 pixels leftwards give +10 and thus 0.05 more
    // width.
    const int32_t moved = state.Reverse ? state.DragX - p.x : p.x - state.DragX;
    {
      YLock lock(Lock, true, true);
      const double w0 = band.Width;
      band.Width = Clamp01(band.Width + moved * step);
      const double dw = band.Width - w0;
      if (Grouped()) {
        for (int32_t i = 0; i < Bands.GetCount(); ++i) {
          if (i == index || !Bands[i]->Selected) continue;
          Bands[i]->Width = Clamp01(Bands[i]->Width + dw);
          state.MarkChanged(i);
        }
      }
      state.MarkChanged(index);
    }
    if (p.x != state.DragX || p.y != state.DragY) {
      const YPoint back = ywindowpointer::MoveMouseCursor(&editor, {state.DragX, state.DragY}, p, event.contact > 0);
      state.DragX = back.x;
      state.DragY = back.y;
    }
    RaiseChangedGroup(index);
    editor.Invalidate();
    return 1;
  }
  if (state.Selecting) {
    SelectionCorner[0] = Transform.FromPixelX(p.x);
    SelectionCorner[1] = Transform.FromPixelY(p.y);
    // The tiny margin keeps a band lying exactly on the edge inside despite rounding, and lets an
    // empty rectangle still match a band at that very spot.
    const double x0 = std::min(SelectionAnchor[0], SelectionCorner[0]) - 1e-10;
    const double x1 = std::max(SelectionAnchor[0], SelectionCorner[0]) + 1e-10;
    const double y0 = std::min(SelectionAnchor[1], SelectionCorner[1]) - 1e-10;
    const double y1 = std::max(SelectionAnchor[1], SelectionCorner[1]) + 1e-10;
    for (YEqBand* band : Bands) {
      // Decided anew on each move, so bands that fall outside again lose their selection; disabled
      // ones cannot be selected this way.
      band->Selected = band->Enabled && band->X >= x0 && band->X <= x1 && band->Y >= y0 && band->Y <= y1;
    }
    editor.Invalidate();
    return 1;
  }
  state.DragX = p.x;
  state.DragY = p.y;
  return 0;
}

int32_t YPointEditGraph::OnLeftUp(YGraphEditor& editor, YPointDragState& state) {
  const bool dragged = state.PointIndex >= 0 || state.WidthIndex >= 0;
  const bool selecting = state.Selecting;
  // The state is copied and reset first, so handlers raised below already find the drag ended.
  const YPointDragState ended = state;
  state.Reset();
  for (int32_t i = 0; i < 256 && i < Bands.GetCount(); ++i) {
    // One bit per band in 64-bit words: band 70 is bit 6 of word 1. Bands from 256 on have no bit.
    if ((ended.ChangedPoints[i >> 6] >> (i & 63) & 1) != 0) Raise(PointChanged, i);
  }
  if (SelectedBandTarget != nullptr) {
    // Raised while the target still names the band; handlers reading it would otherwise find -1.
    if (*SelectedBandTarget >= 0) Raise(PointChanged, *SelectedBandTarget);
    *SelectedBandTarget = -1;
  }
  if (ListenHeldTarget != nullptr) *ListenHeldTarget = false;
  if (dragged || selecting) editor.Invalidate();
  return dragged ? 1 : 0;
}

int32_t YPointEditGraph::OnDoubleClick(YGraphEditor& editor, YControlEvent& event, YPoint p,
                                       YPointDragState& state) {
  state.Reset();
  if (!editor.InPlot(p)) return 0;
  const int32_t point = HitPoint(p.x, p.y);
  if (point >= 0) {
    const bool group = Grouped();
    {
      YLock lock(Lock, true, true);
      // The group takes the new state of the clicked band and is not toggled one by one, so mixed
      // groups end up alike.
      const bool on = !Bands[point]->Enabled;
      Bands[point]->Enabled = on;
      for (int32_t i = 0; group && i < Bands.GetCount(); ++i) {
        if (Bands[i]->Selected) Bands[i]->Enabled = on;
      }
    }
    Raise(PointEnabledChanged, point);
    for (int32_t i = 0; group && i < Bands.GetCount(); ++i) {
      if (i != point && Bands[i]->Selected) Raise(PointChanged, i);
    }
    editor.Invalidate();
    return 1;
  }
  const int32_t bar = HitWidthBar(p.x, p.y, event.contact);
  if (bar >= 0) {
    {
      YLock lock(Lock, true, true);
      // Applies to this band alone, even when a group is selected, unlike the right click on a
      // bar.
      Bands[bar]->Width = kEqDefaultWidth;
    }
    Raise(PointChanged, bar);
    editor.Invalidate();
    return 1;
  }
  if (!Transform.IsUsable()) return 0;
  const double x = Transform.FromPixelX(p.x);
  const double y = Transform.FromPixelY(p.y);
  int32_t nearest = -1;
  double best = 0;
  for (int32_t i = 0; i < Bands.GetCount(); ++i) {
    const YEqBand& band = *Bands[i];
    if (band.Enabled) continue;
    // Squared distance in axis units, enough for comparing; the strict comparison leaves ties with
    // the lower index.
    const double d = (band.X - x) * (band.X - x) + (band.Y - y) * (band.Y - y);
    if (nearest < 0 || d < best) {
      nearest = i;
      best = d;
    }
  }
  if (nearest < 0) return 0;
  {
    YLock lock(Lock, true, true);
    YEqBand& band = *Bands[nearest];
    band.X = std::clamp(x, Bands.XMin, Bands.XMax);
    band.Y = std::clamp(y, Bands.YMin, Bands.YMax);
    band.ResetDefaults();
    band.Enabled = true;
  }
  // Turns the second press into a point drag, so the new band follows the pointer until release.
  state.PointIndex = nearest;
  state.DragX = p.x;
  state.DragY = p.y;
  if (SelectedBandTarget != nullptr) *SelectedBandTarget = nearest;
  Raise(PointEnabledChanged, nearest);
  editor.Invalidate();
  return 1;
}

int32_t YPointEditGraph::OnWheel(YGraphEditor& editor, YControlEvent& event, YPoint p) {
  if ((event.modifiers & E::kAlt) != 0 || !editor.InPlot(p) || Bands.GetCount() == 0) return 0;
  const int32_t point = HitPoint(p.x, p.y);
  if (point < 0 || !HasWidth(*Bands[point])) return 0;
  const int32_t notches = YGraphEditor::WheelSteps(event.wheelDelta);
  // One notch changes the drawn bar by one pixel: with S10 at 15 and S50 at 55 the step is 1/40 =
  // 0.025. The lower bound of 1 avoids a division by zero when the two are equal.
  const double step = (event.modifiers & E::kControl) != 0 ? kFineWidthStep : 1.0 / std::max(1, S50 - S10);
  {
    YLock lock(Lock, true, true);
    YEqBand& band = *Bands[point];
    const double w0 = band.Width;
    band.Width = Clamp01(band.Width + notches * step);
    const double dw = band.Width - w0;
    if (Grouped()) {
      for (int32_t i = 0; i < Bands.GetCount(); ++i) {
        if (i != point && Bands[i]->Selected) Bands[i]->Width = Clamp01(Bands[i]->Width + dw);
      }
    }
  }
  RaiseChangedGroup(point);
  editor.Invalidate();
  return 1;
}

int32_t YPointEditGraph::GetCursorAt(YGraphEditor& editor, YPoint point) {
  static_cast<void>(editor);
  const YPointDragState& mouse = DragStates[0];
  if (mouse.PointIndex >= 0 || mouse.WidthIndex >= 0 || mouse.Selecting) return kCursorNone;
  if (HitPoint(point.x, point.y) >= 0) return kCursorMove;
  if (HitWidthBar(point.x, point.y, -1) >= 0) return kCursorResizeX;
  return -1;
}

void YPointEditGraph::StoreHelpInfo(YXmlItem& item) {
  static const char* const kLines[] = {
      "<control>Left mouse button</control> can be used to drag a <i>point</i> or <i>point width</i>. Hold "
      "<control>Ctrl</control> for more precision. Hold <control>Shift</control> to keep the X coordinate fixed and "
      "move just with Y. Hold <control>Alt</control> to keep the Y coordinate fixed and move just with X. Hold "
      "<control>Alt + Shift</control> to control the X coordinate and point width.",
      "<control>Left mouse button double-click</control> enables or disables the point.",
      "<control>Shift and left mouse button click</control> on a point adds the point to the selection, which is "
      "highlighted by a circle around the point. It then lets you drag and change the parameters of all points in "
      "the selection at once.",
      "<control>Mouse wheel</control> modifies a <i>point width</i>. Hold <control>Ctrl</control> for more accuracy.",
  };
  AddHelpLines(item, kLines, 4);
  StoreExtraHelp(item);
}

// Draws the selection ring from an alpha mask that is one disc minus a smaller one. With a radius
// of 5 at scale 1 the outer radius is 13 and the mask 27 pixels wide. The mask is rebuilt when its
// diameter changes and holds only coverage; the colour comes in while drawing, so all bands share
// it.
void YPointEditGraph::PaintRing(YDrawer& drawer, YPoint centre, YColor colour) {
  const int32_t outer = Radius + drawer.ScaleX(8);
  const int32_t diameter = 2 * outer + 1;
  if (ringDiameter_ != diameter) {
    RingMask.SetSize({diameter, diameter});
    RingMask.Fill(0);
    RingMask.FillCircle(outer, outer, outer, 255);
    YAlphaMask inner;
    inner.SetSize({diameter, diameter});
    inner.Fill(0);
    inner.FillCircle(outer, outer, Radius, 255);
    for (int32_t y = 0; y < diameter; ++y) {
      for (int32_t x = 0; x < diameter; ++x) {
        RingMask.At(x, y) = static_cast<uint8_t>(std::max(0, RingMask.At(x, y) - inner.At(x, y)));
      }
    }
    ringDiameter_ = diameter;
  }
  const YRect dest{centre.x - outer, centre.y - outer, centre.x + outer, centre.y + outer};
  drawer.AlphaMask(dest, &RingMask, YPoint{0, 0}, colour, kBlend);
}

// Draws from back to front: guides, width bar, selection ring, handle. Runs inside the lock held
// by Paint and needs the transform and scaled sizes set there.
void YPointEditGraph::PaintBand(YGraphEditor& editor, YDrawer& drawer, int32_t index, YColor graph,
                                int32_t handleMetric, YColor guide) {
  YEqBand& band = *Bands[index];
  const auto* bitmap = static_cast<const YBitmap*>(band.Bitmap);
  int32_t handleWidth = 0, handleHeight = 0;
  if (bitmap != nullptr && bitmap->GetWidth() > 0 && bitmap->GetHeight() > 0) {
    // A bitmap drawn for the display's scale is used at its own size.
    const bool scaled = (bitmap->flags & YBitmapBase::kScaledWithDisplay) != 0;
    handleWidth = scaled ? bitmap->GetWidth() : drawer.ScaleX(bitmap->GetWidth());
    handleHeight = scaled ? bitmap->GetHeight() : drawer.ScaleY(bitmap->GetHeight());
    BaseRadius = Radius = handleWidth / 2;
  }
  // The band takes the brightness of the graph colour, held within 50 to 200: a white graph gives
  // 200.
  const uint32_t level = std::clamp<uint32_t>(std::max({(graph >> 16) & 0xFF, (graph >> 8) & 0xFF, graph & 0xFF}), 50, 200);
  const YColor colour = BandColor(index, level);
  // Disabled bands keep about a fifth of the opacity: 255 becomes 50.
  const uint32_t a = band.Enabled ? Alpha(graph) : Alpha(graph) * 51 / 256;
  // A metric of 255 leaves the alpha unchanged; 127 halves it, 255 becoming 127.
  const uint32_t handleAlpha = a * (handleMetric + 1) / 256;
  const YColor handle = WithAlpha(colour, handleAlpha);
  const YPoint p{SaturatingRound(Transform.ToPixelX(band.X)), SaturatingRound(Transform.ToPixelY(band.Y))};
  if (DragStates[0].PointIndex == index) editor.HintPos = p;

  if (band.Enabled) {
    const YRect& plot = editor.PlotRect;
    drawer.Line(YPoint{p.x, plot.top}, YPoint{p.x, plot.bottom}, YPen{guide, 1, kBlend});
    drawer.Line(YPoint{plot.left, p.y}, YPoint{p.x, p.y}, YPen{guide, 1, kBlend});
    if (HasWidth(band)) {
      // Width 0 draws an arm of S10 pixels and 1 one of S50: with 15 and 55, a width of 0.5
      // reaches 35 pixels from the centre.
      const int32_t length = SaturatingRound(band.Width * (S50 - S10) + S10);
      const int32_t thickness = drawer.ScaleX(3);
      const int32_t cap = drawer.ScaleX(6);
      for (const int32_t side : {-1, 1}) {
        const int32_t from = p.x + side * Radius;
        const int32_t to = p.x + side * length;
        // min and max are needed as the left arm runs from right to left. Rectangles include their
        // last row, hence the - 1: thickness 3 covers p.y - 1 to p.y + 1.
        drawer.FillRectangle({std::min(from, to), p.y - thickness / 2, std::max(from, to), p.y - thickness / 2 + thickness - 1},
                             handle, kBlend);
        drawer.FillRectangle({to - thickness / 2, p.y - cap / 2, to - thickness / 2 + thickness - 1, p.y - cap / 2 + cap - 1},
                             handle, kBlend);
      }
    }
  }
  if (band.Selected) PaintRing(drawer, p, WithAlpha(colour, (handleAlpha + 1) * 60 / 256));
  if (handleWidth > 0) {
    const YRect dest{p.x - handleWidth / 2, p.y - handleHeight / 2, p.x - handleWidth / 2 + handleWidth - 1,
                     p.y - handleHeight / 2 + handleHeight - 1};
    const YRect source{0, 0, bitmap->GetWidth() - 1, bitmap->GetHeight() - 1};
    // The bitmap uses the alpha without the handle metric, which affects the plain circle, the bar
    // and the ring.
    drawer.StretchBlt(dest, bitmap, source, static_cast<uint8_t>(std::min(a, 255u)), kBlend);
  } else {
    drawer.FillCircle(p, Radius, handle, kBlend);
  }
}

void YPointEditGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  if (Bands.GetCount() == 0) return;
  YClipGuard guard(drawer, editor.PlotRect, true);
  if (guard.IsEmpty()) return;
  UpdateTransform(editor);
  if (!Transform.IsUsable()) return;
  const YColor graph = GetColor(editor, drawer);
  const int32_t handleMetric = drawer.GetMetric(kMetricHandleAlpha);
  const int32_t guideMetric = drawer.GetMetric(kMetricGuideAlpha);
  const YColor guide = WithAlpha(graph, (Alpha(graph) + 1) * static_cast<uint32_t>(std::max(0, guideMetric)) / 256);
  // Sizes follow the drawer's scale and stay in the members for the hit tests between paints.
  Radius = drawer.ScaleX(BaseRadius);
  S10 = drawer.ScaleX(BaseRadius + 10);
  S50 = drawer.ScaleX(BaseRadius + 50);
  {
    YLock lock(Lock, true, false);
    // The first band ends on top.
    for (int32_t i = Bands.GetCount() - 1; i >= 0; --i) {
      PaintBand(editor, drawer, i, graph, std::max(0, handleMetric), guide);
    }
  }
  const YPointDragState& mouse = DragStates[0];
  if (mouse.Selecting) {
    const YRect r{SaturatingRound(Transform.ToPixelX(std::min(SelectionAnchor[0], SelectionCorner[0]))),
                  SaturatingRound(Transform.ToPixelY(std::max(SelectionAnchor[1], SelectionCorner[1]))),
                  SaturatingRound(Transform.ToPixelX(std::max(SelectionAnchor[0], SelectionCorner[0]))),
                  SaturatingRound(Transform.ToPixelY(std::min(SelectionAnchor[1], SelectionCorner[1])))};
    const YColor style = drawer.GetColor(kStyleColorSelection);
    // Fills at about a fifth of the style's opacity: 255 gives (12750 + 50) / 256 = 50.
    drawer.FillRectangle(r, WithAlpha(style, (Alpha(style) * 50 + 50) / 256), kBlend);
    drawer.Rectangle(r, style, kBlend);
  }
  if (mouse.WidthIndex >= 0 && mouse.WidthIndex < Bands.GetCount()) {
    editor.SetHintText(BandQText(*Bands[mouse.WidthIndex]), 0);
  } else if (mouse.PointIndex >= 0 && mouse.PointIndex < Bands.GetCount()) {
    YEqBand& band = *Bands[mouse.PointIndex];
    YString text;
    if (HintTextProvider != nullptr) {
      text = HintTextProvider(*this, band);
    } else {
      text = editor.GetPositionText(Transform.ToPixelX(band.X), Transform.ToPixelY(band.Y));
      if (HasWidth(band)) {
        text.Append(YString("\n"));
        text.Append(BandQText(band));
      }
    }
    editor.SetHintText(text, 0);
  }
}

// ---- the EQ's graph ----

YEqBandPointGraph::YEqBandPointGraph(YEqGraph& eq) : YPointEditGraph(eq.Bands), Eq(eq) {
  // The graph keeps pointers into eq, which must therefore outlive it.
  SelectedBandTarget = &eq.SelectedBand;
  ListenHeldTarget = &eq.ListenHeld;
  Lock = eq.Lock;
  SetFlag(GraphOnTop, true);
}

void YEqBandPointGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  // Read anew before each paint, event and load, as the EQ's lock may have been exchanged since
  // construction.
  Lock = Eq.Lock;
  YPointEditGraph::Paint(editor, drawer);
}

int32_t YEqBandPointGraph::ProcessEvent(YGraphEditor& editor, YControlEvent& event) {
  Lock = Eq.Lock;
  return YPointEditGraph::ProcessEvent(editor, event);
}

bool YEqBandPointGraph::SaveState(YXmlItem& item) {
  YArchive archive{YArchive::Storing, &item};
  // StoreBands works in both directions; the Storing flag selects writing, and LoadState passes 0
  // to read.
  Eq.StoreBands(archive);
  return true;
}

void YEqBandPointGraph::LoadState(const YXmlItem& item) {
  Lock = Eq.Lock;
  {
    YLock lock(Lock, true, true);
    // A load only reads the item.
    YArchive archive{0, const_cast<YXmlItem*>(&item)};
    Eq.StoreBands(archive);
    for (YEqBand* band : Bands) band->SetCurrentToTargets();
    // Set inside the same lock scope as the load, so no other holder of the lock sees new bands
    // with the flag still clear.
    Eq.Dirty = true;
  }
  YEventArgs args;
  args.sender = this;
  // Raised once the lock is released, so handlers may take it themselves.
  BandsLoaded.ExecuteImmediately(&args);
}

void YEqBandPointGraph::StoreExtraHelp(YXmlItem& item) {
  static const char* const kLine[] = {
      "<control>Right mouse button</control> can be used to change filter type of a band."};
  AddHelpLines(item, kLine, 1);
}
