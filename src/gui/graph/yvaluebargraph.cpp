/*
 * Turns pointer events over a graph editor into changes of bar values, and paints the result as
 * plain bars, a step curve or labelled harmonics. A press or sweep goes from ProcessEvent through
 * Edit to Commit, while a right click goes through RightClick to ResetToDefault; both ends store
 * through the subclass hooks, fire ChangeEvent and invalidate the editor. Hit testing reads
 * Transform, so UpdateTransform has to run before BarAt can find a bar. Painting works separately
 * from the editor's axis ranges: LayOutBars computes the rectangles that value bars and harmonics
 * fill, and the step curve plots rendered samples instead.
 */
#include "gui/graph/yvaluebargraph.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/yintlimits.h"
#include "gui/analysis/ygraphfill.h"
#include "gui/controls/ypopupmenu.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"
#include "gui/image/yfont.h"
#include "gui/window/ycontrolhelp.h"
#include "gui/window/ywindowpointer.h"

namespace {

using E = YControlEvent;
using ygraph::IsUsableSpan;
using ygraph::SaturatingInt;
using ygraph::SaturatingRound;

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
// A fine drag moves the bar by this share of the range per pixel.
constexpr double kFineStep = 0.001;
constexpr int32_t kCursorArrow = 6;
constexpr int32_t kCursorHidden = 13;

YPoint EditorPoint(const YGraphEditor& editor, const YControlEvent& event) {
  return {event.position.x - editor.windowPosition.x, event.position.y - editor.windowPosition.y};
}

// The cap matters because 256 shifted left by 24 drops out of 32 bits and would read as fully
// transparent.
YColor WithAlpha(YColor colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24); }
uint32_t Alpha(YColor c) { return c >> 24; }
uint32_t Red(YColor c) { return (c >> 16) & 255u; }
uint32_t Green(YColor c) { return (c >> 8) & 255u; }
uint32_t Blue(YColor c) { return c & 255u; }

}  // namespace

// ---- shared editing ----

YBarGraphBase::YBarGraphBase() = default;
YBarGraphBase::~YBarGraphBase() = default;

void YBarGraphBase::UpdateTransform(YGraphEditor& editor) { Transform.Compute(editor, 0, 1, 0, 1, true, true); }

// The horizontal fraction times the count picks the bar: with 8 bars, 0.3 gives 2.4 and so bar 2.
// A fraction of exactly 1 gives index 8, which is out of range and returns -1.
int32_t YBarGraphBase::BarAt(YPoint point) const {
  const int32_t count = GetCount();
  if (count <= 0 || !Transform.IsUsable()) return -1;
  const double nx = Transform.FromPixelX(point.x);
  const int32_t index = SaturatingInt(count * nx);
  return index >= 0 && index < count ? index : -1;
}

// The order is part of the contract: BeforeStore runs while the old value is still in place, and
// ChangeEvent fires after the store, so a listener that reads the bar finds the new value. The
// event fires even when the value is the same as before.
void YBarGraphBase::Commit(YGraphEditor& editor, int32_t index, double value) {
  BeforeStore(index);
  StoreValue(index, value);
  YBarIndexArgs args;
  args.sender = this;
  args.index = index;
  ChangeEvent.ExecuteImmediately(&args);
  editor.Invalidate();
}

// The index is checked against the current count here because RightClick calls this after its menu
// returns, and the owner's count may differ by then.
void YBarGraphBase::ResetToDefault(YGraphEditor& editor, int32_t index) {
  if (index < 0 || index >= GetCount()) return;
  BeforeStore(index);
  StoreDefault(index);
  YBarIndexArgs args;
  args.sender = this;
  args.index = index;
  ChangeEvent.ExecuteImmediately(&args);
  editor.Invalidate();
}

// Returns true when the position was consumed, which includes a Ctrl drag without vertical
// movement, and false when there is no bar to edit or the range cannot divide.
bool YBarGraphBase::Edit(YGraphEditor& editor, PointerState& state, YPoint p, uint8_t keys, int32_t contact) {
  const double span = Maximum - Minimum;
  if (!IsUsableSpan(span)) return false;
  const int32_t under = BarAt(p);
  if ((keys & E::kControl) != 0) {
    // The first bar met with Ctrl held stays the target for the rest of the drag, even when the
    // pointer wanders over its neighbours. Only the next left press or a loss of focus releases
    // it.
    if (state.locked < 0 && under >= 0) state.locked = under;
    const int32_t bar = state.locked;
    if (bar < 0 || bar >= GetCount()) return false;
    // Pixel rows grow downwards, so moving up is positive. Over a range of -1 to 1, 10 pixels up
    // add 10 * 0.001 * 2 = 0.02.
    const int32_t moved = LastPosition.y - p.y;
    if (moved == 0) return true;
    const double v = std::clamp(ReadValue(bar) + moved * kFineStep * span, Minimum, Maximum);
    if (p != LastPosition) LastPosition = ywindowpointer::MoveMouseCursor(&editor, LastPosition, p, contact > 0);
    Commit(editor, bar, v);
    return true;
  }
  if (under < 0) return false;
  double v = std::clamp(Transform.FromPixelY(p.y) * span + Minimum, Minimum, Maximum);
  // Rounds to the nearest level index and maps it back. With 5 levels over -1 to 1, 0.3 becomes
  // 1.3 * 4 / 2 = 2.6, rounds to 3 and is stored as 3 * 2 / 4 - 1 = 0.5. Fewer than 2 levels must
  // skip this, since Levels - 1 is the divisor.
  if (Levels >= 2) v = std::nearbyint((v - Minimum) * (Levels - 1) / span) * span / (Levels - 1) + Minimum;
  Commit(editor, under, v);
  return true;
}

void YBarGraphBase::RightClick(YGraphEditor& editor, YPoint p, uint8_t keys) {
  const int32_t bar = BarAt(p);
  if (bar < 0) return;
  // Ctrl alone resets at once; with Alt or Shift added, the menu opens as it does without
  // modifiers.
  if ((keys & (E::kControl | E::kAlt | E::kShift)) == E::kControl) {
    ResetToDefault(editor, bar);
    return;
  }
  YArray<YMenuEntry> entries;
  AddValueMenuEntries(entries, !editor.help.IsEmpty());
  const int32_t chosen = ShowMenuEntries(&editor, entries);
  if (chosen == kValueMenuDefault) {
    ResetToDefault(editor, bar);
  } else if (chosen == kValueMenuHelp) {
    if (YControlHelp* shower = GetControlHelp()) shower->ShowControlHelp(&editor);
  }
}

// Returns 1 when the event was used and 0 when it was not. Each contact has its own button state,
// so several pointers can sweep at the same time.
int32_t YBarGraphBase::ProcessEvent(YGraphEditor& editor, YControlEvent& event) {
  if (GetCount() <= 0) return 0;
  // Handled before the contact check because it concerns every contact. A release may never arrive
  // once focus is gone, and a flag left set would make later moves keep editing.
  if (event.type == E::kFocusLost) {
    for (PointerState& s : Pointers) s = PointerState{};
    return 0;
  }
  // The contact number indexes Pointers, so anything outside the array is refused here.
  if (event.contact < 0 || event.contact >= kPointers) return 0;
  PointerState& s = Pointers[event.contact];
  const YPoint p = EditorPoint(editor, event);
  switch (event.type) {
    case E::kLeftDown:
      s.dragging = true;
      s.locked = -1;
      LastPosition = p;
      // The press itself edits the bar under it, so a click without any movement already sets a
      // value.
      [[fallthrough]];
    case E::kMouseMove:
      if (s.dragging) {
        if (Edit(editor, s, p, event.modifiers, event.contact)) return 1;
        return s.right ? 1 : 0;
      }
      if (!s.right) return 0;
      // Sweeping with the right button held only resets (Ctrl); a menu per move would bury
      // the sweep under popups.
      if ((event.modifiers & (E::kControl | E::kAlt | E::kShift)) == E::kControl) RightClick(editor, p, event.modifiers);
      return 1;
    case E::kRightDown:
      s.right = true;
      RightClick(editor, p, event.modifiers);
      return 1;
    case E::kLeftUp:
      if (!s.dragging) return 0;
      s.dragging = false;
      return 1;
    case E::kRightUp:
      if (!s.right) return 0;
      s.right = false;
      return 1;
    case E::kRightDoubleClick:
      if (!s.right) return 0;
      RightClick(editor, p, event.modifiers);
      return 1;
    default:
      return 0;
  }
}

// Only contact 0 decides the cursor, and -1 is returned while neither of its buttons is held.
int32_t YBarGraphBase::GetCursorAt(YGraphEditor& editor, YPoint point) {
  static_cast<void>(point);
  if (!Pointers[0].dragging && !Pointers[0].right) return -1;
  return (editor.GetModifierKeys() & E::kControl) != 0 ? kCursorHidden : kCursorArrow;
}

// ---- shared painting ----

YColor YBarGraphBase::BarColour(YDrawer& drawer) const {
  const YColor c = drawer.GetColor(BarColorId);
  // Adding 1 before the shift lets a full alpha reach the factor exactly: 255 with factor 220
  // gives 256 * 220 / 256 = 220, and alpha 0 stays 0.
  return WithAlpha(c, ((Alpha(c) + 1) * BarAlphaFactor) >> 8);
}

// Rectangle edges are inclusive pixels. Bars scrolled or zoomed outside the view still get columns
// beyond the plot, and the returned clip is what keeps them off the frame.
bool YBarGraphBase::LayOutBars(YGraphEditor& editor, YDrawer& drawer, BarRect* bars, YRect& clip) const {
  const int32_t count = GetCount();
  if (count <= 0) return false;
  const YRect& plot = editor.PlotRect;
  const double x0 = editor.XStart.Get(), x1 = editor.XEnd.Get();
  const double y0 = editor.YStart.Get(), y1 = editor.YEnd.Get();
  const double span = Maximum - Minimum;
  if (!IsUsableSpan(x1 - x0) || !IsUsableSpan(y1 - y0) || !IsUsableSpan(span)) return false;
  // p is the pixel width of the whole axis, not just of the visible part. With 640 pixels showing
  // 0 to 0.5, p is 1280, and 32 bars are 40 pixels wide each.
  const double p = (plot.right - plot.left - 1) / (x1 - x0);
  const double w = p / count;
  // Written as a negation so that a NaN width is rejected too.
  if (!(w >= 1)) return false;
  clip = IntersectRects(drawer.GetClipRect(), {plot.left + 1, plot.top + 1, plot.right - 1, plot.bottom - 1});
  if (clip.IsEmpty()) return false;
  const int32_t h = plot.bottom - plot.top - 1;
  // Maps a value to its pixel row. With plot.bottom 201, h 200, the full axis visible and a range
  // of -1 to 1, 0.5 is 0.75 of the height, or 150 pixels, and lands on row 50.
  const auto row = [&](double u) {
    return plot.bottom - 1 - SaturatingInt(((u - Minimum) / span - y0) * h / (y1 - y0));
  };
  const int32_t base = row(Default);
  for (int32_t i = 0; i < count; ++i) {
    BarRect& b = bars[i];
    // Each bar starts one column after the previous one ends, so full columns neither overlap nor
    // leave holes: at width 40 and no scroll, bar 0 covers left + 1 to left + 40 and bar 1 starts
    // at left + 41.
    b.fullLeft = plot.left + 1 + SaturatingInt(i * w - p * x0);
    b.fullRight = plot.left + SaturatingInt((i + 1) * w - p * x0);
    b.left = b.fullLeft;
    b.right = b.fullRight;
    // Taking a column from both sides leaves a gap between neighbours. Bars of one or two columns
    // keep their width, as narrowing would leave nothing to draw.
    if (b.right - b.left + 1 >= 3) {
      ++b.left;
      --b.right;
    }
    const int32_t level = row(ReadValue(i));
    // The bar runs between the rows of Default and of the value, so values below the default hang
    // down from it.
    b.top = std::max(std::min(base, level), plot.top + 1);
    b.bottom = std::min(std::max(base, level), plot.bottom - 1);
  }
  return true;
}

// ---- value bars ----

void YValueBarGraph::BeforeStore(int32_t index) {
  if (Generator == nullptr || SelectedShape < 0) return;
  Generator->StepTypes[index] = SelectedShape;
  YGeneratorIndexArgs args;
  args.sender = Generator;
  args.index = index;
  Generator->StepTypeChanged.ExecuteImmediately(&args);
}

void YValueBarGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  const int32_t count = std::min(GetCount(), 4096);
  if (count <= 0 || Values == nullptr) return;
  std::vector<BarRect> bars(count);
  YRect clip;
  if (!LayOutBars(editor, drawer, bars.data(), clip)) return;
  YClipGuard guard(drawer, clip, false);
  const YColor colour = BarColour(drawer);
  for (const BarRect& b : bars) drawer.FillRectangle({b.left, b.top, b.right, b.bottom}, colour, kBlend);
}

// ---- step curve ----

YStepSequencerGraph::YStepSequencerGraph() : Curve(new float[kCurveSize]()) {}

void YStepSequencerGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  if (Generator == nullptr) {
    YValueBarGraph::Paint(editor, drawer);
    return;
  }
  const YRect& plot = editor.PlotRect;
  const double y0 = editor.YStart.Get(), y1 = editor.YEnd.Get();
  if (!IsUsableSpan(y1 - y0) || plot.right < plot.left) return;
  // The curve is rendered again on every paint, so changed settings need only a repaint to show.
  Generator->RenderSteps(Generator->EditedSettings, Curve.get(), 1.0);
  YClipGuard guard(drawer, plot, true);
  if (guard.IsEmpty()) return;
  const YRect clip = drawer.GetClipRect();
  const YColor own = GetColor(editor, drawer);
  const uint32_t alpha = std::max(1u, Alpha(own));
  const YColor fill = WithAlpha(own, ((alpha + 1) * 100) >> 8);
  const YColor line = WithAlpha(own, alpha);
  const double height = plot.bottom - plot.top;
  CurvePoints.Clear(false, false);
  const int64_t width = static_cast<int64_t>(plot.right) - plot.left + 1;
  int64_t previous = -1;
  for (int32_t x = clip.left; x <= clip.right; ++x) {
    // Picks the sample for a pixel column, in 64 bits so the product cannot overflow. A plot 1024
    // columns wide has 8 samples per column, so column 3 reads sample 24.
    const int64_t q = std::clamp<int64_t>((x - plot.left) * int64_t{kCurveSize} / width, 0, kCurveSize - 1);
    float s = Curve[q];
    // Takes the highest of the samples skipped since the previous column, here 17 to 23, along
    // with 24 itself, so a narrow peak is not lost between columns. The first column has no
    // predecessor and uses its own sample alone.
    for (int64_t k = previous + 1; previous >= 0 && k < q; ++k) s = std::max(s, Curve[k]);
    previous = q;
    s = std::clamp(s, -1.0f, 1.0f);
    CurvePoints.Add(YPointF{static_cast<double>(x), plot.bottom - ((1 + s) / 2 - y0) * height / (y1 - y0)});
  }
  // The row of sample value 0, which maps to 0.5 of the axis; the area is filled from here to the
  // curve.
  const int32_t baseline = SaturatingRound(plot.bottom - (0.5 - y0) * height / (y1 - y0));
  YGraphFill area(fill, fill);
  drawer.PaintHorizontalGraph(CurvePoints, baseline, &area, kBlend, YPoint{});
  drawer.PaintHorizontalPolyLine(CurvePoints, YPen{line, drawer.ScaleX(2), kBlend}, YPoint{});
}

// ---- harmonics ----

void ComputeOctaveColours(YColor bar, YColor highlight, YColor& octave, YColor& band) {
  band = WithAlpha(highlight, ((Alpha(highlight) + 1) * 100) >> 8);
  if (Alpha(highlight) < 3) {
    octave = bar;
    return;
  }
  // The highlight's share out of 256 grows with its alpha: 255 gives 70 and 128 gives 35. The bar
  // colour supplies the remainder and its alpha is kept.
  const uint32_t i = (Alpha(highlight) * 70 + 70) >> 8;
  const auto mix = [i](uint32_t h, uint32_t b) { return (h * i + b * (255 - i)) >> 8; };
  octave = (Alpha(bar) << 24) | (mix(Red(highlight), Red(bar)) << 16) | (mix(Green(highlight), Green(bar)) << 8) |
           mix(Blue(highlight), Blue(bar));
}

YColor LabelTextColour(YColor fill) {
  // The weights add up to 65535, so the sum stays below 2^24 and bit 23 alone tells bright from
  // dark. Grey 128 gives 8388480, just under 8388608, and gets white text; grey 129 gets black.
  const uint32_t luminance = Red(fill) * 19595 + Green(fill) * 38469 + Blue(fill) * 7471;
  return ((luminance & (1u << 23)) != 0 ? 0x00000000u : 0x00FFFFFFu) | (fill & 0xFF000000u);
}

// Replaces the base range of -1 to 1. With Default equal to Minimum, the bars rise from the bottom
// of the axis.
YHarmonicsGraph::YHarmonicsGraph() {
  Minimum = 0;
  Maximum = 1;
  Default = 0;
}

void YHarmonicsGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  const int32_t count = std::min(GetCount(), YSignalGenerator::kHarmonics);
  if (count <= 0 || Values == nullptr) return;
  std::vector<BarRect> bars(count);
  YRect clip;
  if (!LayOutBars(editor, drawer, bars.data(), clip)) return;
  YClipGuard guard(drawer, clip, false);
  const YColor bar = BarColour(drawer);
  YColor octave, band;
  ComputeOctaveColours(bar, drawer.GetColor(HighlightColorId), octave, band);
  const YRect& plot = editor.PlotRect;
  YFont* font = drawer.GetFont(0);
  const int32_t d = drawer.ScaleX(5);
  for (int32_t i = 0; i < count; ++i) {
    const BarRect& b = bars[i];
    // True when the harmonic number i + 1 is a power of two: for i = 7, 8 & 7 is 0, while for i =
    // 5, 6 & 5 is 4.
    const bool isOctave = ((i + 1) & i) == 0;
    if (isOctave) drawer.FillRectangle({b.fullLeft, plot.top + 1, b.fullRight, plot.bottom - 1}, band, kBlend);
    drawer.FillRectangle({b.left, b.top, b.right, b.bottom}, isOctave ? octave : bar, kBlend);
    if (!isOctave || font == nullptr) continue;
    char text[32];
    if (i == 0) {
      std::snprintf(text, sizeof text, "Fundamental");
    } else {
      // The bit width less one is the base-2 logarithm here, so harmonic 8 reads "+3 oct".
      std::snprintf(text, sizeof text, "+%d oct", std::bit_width(static_cast<uint32_t>(i + 1)) - 1);
    }
    const YString wanted = YString::ConstructFromAscii(text);
    std::unique_ptr<Label>& entry = Labels[i];
    const bool fresh = entry == nullptr;
    if (fresh) entry = std::make_unique<Label>();
    if (fresh || entry->text.CompareNoCase(0, wanted, 0, kWholeLength) != 0) {
      font->RenderTextMask(wanted, entry->mask, true);
      entry->text = wanted;
    }
    const YRect rect{b.fullLeft, plot.top + 1 + d, b.fullRight, plot.bottom - 1 - d};
    const YRect source{0, 0, entry->mask.GetWidth(), entry->mask.GetHeight()};
    // A label taller than its bar runs out over the band: there it takes the opposite
    // colour, so it never lies dark on dark or light on light.
    const YColor inside = LabelTextColour(octave);
    // The two parts meet between rows b.top - 1 and b.top without overlapping, so no row of the
    // label is blended twice.
    const YRect parts[2] = {{b.fullLeft, b.top, b.fullRight, plot.bottom}, {b.fullLeft, plot.top, b.fullRight, b.top - 1}};
    for (int32_t part = 0; part < 2; ++part) {
      YClipGuard partClip(drawer, parts[part], true);
      if (partClip.IsEmpty()) continue;
      // The exclusive or swaps black and white and leaves the alpha as it is.
      const YColor colour = part == 0 ? inside : (inside ^ 0x00FFFFFFu);
      drawer.PaintAlignedMask(rect, &entry->mask, source, 0x10, colour, kBlend, entry->mask.GetWidth(),
                              entry->mask.GetHeight());
    }
  }
}
