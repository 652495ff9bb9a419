// How the graph editor paints: axes, labels and grid (from a scale or by the built-in rule),
// diagonals, the graphs in two passes, crosshair, hint and the rectangle of a zoom drag, and
// the helpers graphs use while they paint.
#include <algorithm>

#include "dsp/analysis/yscale.h"
#include "gui/controlbase/yuppercaseoff.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"
#include "gui/image/ybitmap.h"
#include "gui/image/yfont.h"
#include "gui/image/ytextlayout.h"

namespace {

using ygraph::SaturatingInt;
using ygraph::SaturatingRound;

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
constexpr uint8_t kOneLine = YTextLayout::kSingleLine;

// The cap matters because 256 shifted by 24 would lose its only bit and turn the colour
// transparent.
YColor WithAlpha(YColor c, uint32_t alpha) { return (c & 0x00FFFFFFu) | (std::min<uint32_t>(alpha, 255) << 24); }
uint32_t AlphaOf(YColor c) { return c >> 24; }
// (a x k + k) >> 8: the derived alphas of the editor's boxes and lines.
uint32_t Derived(uint32_t a, uint32_t k) { return (a * k + k) >> 8; }

// The right and bottom edges of a rectangle belong to it, so equal coordinates still give a line
// one pixel thick.
void HLine(YDrawer& d, int32_t x0, int32_t x1, int32_t y, YColor c) { d.FillRectangle({x0, y, x1, y}, c, kBlend); }
void VLine(YDrawer& d, int32_t x, int32_t y0, int32_t y1, YColor c) { d.FillRectangle({x, y0, x, y1}, c, kBlend); }

void Text(YDrawer& d, YFont* font, YRect rect, const YString& text, uint8_t align, YColor colour) {
  YDrawer::AlignedTextOut(d, font, rect, text, static_cast<uint8_t>(kOneLine | align), colour, kBlend);
}

// The scales measure their captions through the drawer's fonts.
class DrawerMeasurer final : public YTextMeasurer {
 public:
  explicit DrawerMeasurer(YDrawer& d) : drawer(d) {}
  void MeasureText(const YString& text, int32_t fontId, uint8_t options, int32_t& width, int32_t& height) override {
    static_cast<void>(options);
    YFont* font = drawer.GetFont(fontId);
    // The sizes are set before the font test, so a caption without a font measures 0 by 0 instead
    // of leaving the caller's variables untouched.
    width = height = 0;
    if (font == nullptr) return;
    const YSize size = font->GetTextSize(text);
    width = size.width;
    height = size.height;
  }
  YDrawer& drawer;
};

}  // namespace

YColor YGraphEditor::ContrastColor(YColor c) {
  const uint32_t b = c & 0xFF, g = (c >> 8) & 0xFF, r = (c >> 16) & 0xFF;
  // The brightest channel decides: from 128 up the result is black, below it the colour is scaled
  // until that channel reaches 255, which keeps the hue. Alpha is kept throughout, so 0xFF402000
  // becomes 0xFFFF7F00.
  const uint32_t m = std::max({b, g, r});
  const uint32_t alpha = c & 0xFF000000u;
  if (m >= 128) return alpha;
  // Black has no hue to scale and would divide by zero below, so it becomes white.
  if (m == 0) return alpha | 0x00FFFFFFu;
  return alpha | ((r * 255 / m) << 16) | ((g * 255 / m) << 8) | (b * 255 / m);
}

void YGraphEditor::SetHintText(const YString& text, YColor colour) {
  HintText = text;
  HintColor = colour;
  // The position goes back to the mouse on each call; a graph that wants a fixed place sets
  // HintPos after this call.
  HintPos = {kHintAtMouse, kHintAtMouse};
}

double YGraphEditor::SnapToGrid(YArray<double>& values, bool& sorted, double x) {
  // Without grid values x comes back unsnapped. This test has to precede the adding of 0 and 1, or
  // a plot without a grid would snap to its ends.
  if (values.count == 0) return x;
  if (!sorted) {
    // The first snap after a paint adds the ends of the range and sorts; the flag keeps later
    // calls from adding them again until Paint clears the list.
    values.Add(0.0);
    values.Add(1.0);
    std::stable_sort(values.begin(), values.end());
    sorted = true;
  }
  // Positions at or beyond the outer values end here, so the search below always stops at an index
  // that has a neighbour on both sides.
  if (x <= values[0]) return values[0];
  const double last = values[values.count - 1];
  if (x >= last) return last;
  int32_t i = 1;
  while (i < values.count && values[i] < x - 1e-10) ++i;
  const double below = values[i - 1];
  const double above = values[i];
  // The nearer neighbour wins and a tie goes up: between 0.25 and 0.5, 0.3 gives 0.25 and 0.375
  // gives 0.5.
  return x - below < above - x - 1e-10 ? below : above;
}

double YGraphEditor::SnapToGridX(double x) { return SnapToGrid(GridValuesX, GridSortedX, x); }
double YGraphEditor::SnapToGridY(double y) { return SnapToGrid(GridValuesY, GridSortedY, y); }

void YGraphEditor::DrawSelectionRect(YDrawer& drawer, YRect rect, int32_t colourId) {
  rect.Normalize();
  const YColor c = drawer.GetColor(colourId);
  drawer.FillRectangle(rect, WithAlpha(c, Derived(AlphaOf(c), 50)), kBlend);
  const uint32_t id = static_cast<uint32_t>(colourId);
  // The outline is built from the number of the id itself, with its first and third bytes
  // exchanged, and is not looked up: id 4 gives 0xFF040000.
  const YColor outline = 0xFF000000u | ((id & 0xFF) << 16) | (id & 0xFF00) | ((id >> 16) & 0xFF);
  drawer.Rectangle(rect, outline, kBlend);
}

YRect YGraphEditor::PlaceHintBox(YPoint anchor, YExtent boxSize, bool offsetX, bool offsetY) const {
  const int32_t d = ScaleX(20);
  YRect r;
  // The box goes below the anchor if it fits, otherwise above it. With a plot from 0 to 199, a gap
  // of 20, an anchor at 190 and a height of 30, the top would be 210, so it flips to 139. A box
  // too tall for either side starts at the plot's top edge.
  r.top = std::max(anchor.y, PlotRect.top) + (offsetY ? d : 0);
  if (r.top + boxSize.y > PlotRect.bottom) {
    r.top = std::max(PlotRect.top, std::min(anchor.y, PlotRect.bottom) - boxSize.y - 1 - (offsetY ? d : 0));
  }
  r.bottom = r.top + boxSize.y - 1;
  // The horizontal side is chosen the same way but independently, so a box can flip to the left
  // while it stays below the anchor.
  r.left = std::max(anchor.x, PlotRect.left) + (offsetX ? d : 0);
  if (r.left + boxSize.x > PlotRect.right) {
    r.left = std::max(PlotRect.left, std::min(anchor.x, PlotRect.right) - boxSize.x - 1 - (offsetX ? d : 0));
  }
  r.right = r.left + boxSize.x - 1;
  return r;
}

void YGraphEditor::DrawHintBox(YDrawer& drawer, const YString& text, YColor& textColour, YColor boxColour,
                               YFont* font, YRect rect) {
  // Alpha 0 means "no colour given". The parameter is a reference, so the caller sees the colour
  // that was put in its place.
  if (AlphaOf(textColour) == 0) {
    const YColor style = drawer.GetColor(1);
    textColour = WithAlpha(ContrastColor(style), AlphaOf(style));
  }
  drawer.Rectangle(rect, boxColour, kBlend);
  // One pixel inwards for the outline, then one more as padding around the text; DrawHint adds 4
  // to the width and height of the text for these two steps on both sides.
  rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  drawer.FillRectangle(rect, WithAlpha(boxColour, Derived(AlphaOf(boxColour), 100)), kBlend);
  rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  YDrawer::AlignedTextOut(drawer, font, rect, text, 0, textColour, kBlend);
}

void YGraphEditor::DrawHint(YDrawer& drawer, const YString& text, YColor colour, YPoint point) {
  YFont* textFont = GetStyleFont();
  YExtent extent{4, 4};
  if (textFont != nullptr) {
    const YSize s = textFont->GetTextSize(text);
    extent = {s.width + 4, s.height + 4};
  }
  YRect box;
  // Only x is compared with the marker. A fixed position is used as it stands and is not moved
  // into the plot.
  if (point.x == kHintAtMouse) {
    box = PlaceHintBox(GetLocalMousePosition(), extent, true, true);
  } else {
    box = {point.x, point.y, point.x + extent.x - 1, point.y + extent.y - 1};
  }
  YColor textColour = colour;
  // The colour is settled here already, because the box colour below is derived from it.
  if (AlphaOf(textColour) == 0) {
    const YColor styleColour = drawer.GetColor(1);
    textColour = WithAlpha(ContrastColor(styleColour), AlphaOf(styleColour));
  }
  const YColor contrast = ContrastColor(textColour);
  // The weights add up to 65535, so the shift by 16 gives a grey of 0 to 254. White text has black
  // as its contrast and gets a black box; the box takes its alpha from the text.
  const uint32_t luma =
      (19595 * ((contrast >> 16) & 0xFF) + 38469 * ((contrast >> 8) & 0xFF) + 7471 * (contrast & 0xFF)) >> 16;
  const YColor boxColour = (textColour & 0xFF000000u) | (luma << 16) | (luma << 8) | luma;
  DrawHintBox(drawer, text, textColour, boxColour, textFont, box);
}

// ---- axes ----

// axis 0: X band below the plot; 1: left band; 2: right band.
void YGraphEditor::PaintAxis(YDrawer& drawer, int32_t axis, YColor labelColour, YColor major, YColor minor,
                             YFont* textFont, int32_t sx, int32_t sy) {
  const YRect& p = PlotRect;
  const YRect& c = clientRect;
  YScaleInterface* scale = nullptr;
  YRect band, clip;
  double viewStart = 0, viewEnd = 1;
  // The right axis keeps these defaults: with a scale it draws its captions, and it has no grid
  // and collects no values.
  bool captions = true;
  bool grid = false;
  YArray<double>* values = nullptr;
  if (axis == 0) {
    scale = XScaleOverride != nullptr ? XScaleOverride : XAxisScale;
    band = {p.left, p.bottom + 1, p.right, c.bottom};
    // The clip covers the plot as well as the band, because captions and grid lines are drawn
    // under the same guard.
    clip = {p.left, p.top, p.right, c.bottom};
    viewStart = XStart.Get();
    viewEnd = XEnd.Get();
    captions = Option1(ShowLabelsX);
    grid = Option2(GridLinesX);
    values = &GridValuesX;
  } else if (axis == 1) {
    scale = YScaleOverride != nullptr ? YScaleOverride : YAxisScale;
    band = {c.left, p.top, p.left - 4, p.bottom};
    clip = {c.left, p.top, p.right, p.bottom};
    // Without the option the labels describe the whole range 0..1, whatever part the zoomer shows.
    // The X axis has no such choice and follows the view.
    if (Option1(LabelsYFollowView)) {
      viewStart = YStart.Get();
      viewEnd = YEnd.Get();
    }
    captions = Option1(ShowLabelsY);
    grid = Option2(GridLinesY);
    values = &GridValuesY;
  } else {
    scale = RightScaleOverride != nullptr ? RightScaleOverride : RightAxisScale;
    band = {p.right + 4, p.top, c.right, p.bottom};
    clip = {p.right, p.top, c.right, p.bottom};
    if (Option2(LabelsRightFollowView)) {
      viewStart = YStart.Get();
      viewEnd = YEnd.Get();
    }
  }
  const bool horizontal = axis == 0;
  if (scale != nullptr) {
    YScaleLayout layout;
    DrawerMeasurer measurer(drawer);
    YScaleLayoutOptions options;
    const int32_t rect[4] = {band.left, band.top, band.right, band.bottom};
    // A scale that cannot lay itself out returns false, and control then drops to the built-in
    // labels and grid at the end of the method.
    if (scale->Layout(&measurer, rect, horizontal ? kScaleHorizontal : kScaleVertical, layout, options, viewStart,
                      viewEnd, axis == 2 ? -1 : 3)) {
      YClipGuard guard(drawer, clip, true);
      if (guard.IsEmpty()) return;
      if (captions) {
        const uint8_t align = axis == 0 ? YTextLayout::kMiddle | 1 : axis == 1 ? YTextLayout::kMiddle | 2 : YTextLayout::kMiddle;
        for (const YScaleLabel* label : layout.labels) {
          YFont* labelFont = axis == 2 ? drawer.GetFont(3) : drawer.GetFont(label->fontId);
          const YRect r{label->rect[0], label->rect[1], label->rect[2], label->rect[3]};
          Text(drawer, labelFont != nullptr ? labelFont : textFont, r, label->caption, align, labelColour);
        }
      }
      if (grid && values != nullptr) {
        const int32_t n = layout.labels.count;
        YArray<int32_t> pixels;
        for (int32_t i = 0; i < n; ++i) {
          const YScaleLabel& label = *layout.labels[i];
          const int32_t px = SaturatingInt(label.pixel);
          // The pixel is kept even when the line is skipped below, since the subdivision needs
          // both neighbours of every gap.
          pixels.Add(px);
          const bool edge = i == 0 || i == n - 1;
          // With axis lines on, the first and last label get no grid line and are not entered as
          // snap values.
          if (edge && Option2(AxisLines)) continue;
          if (horizontal) VLine(drawer, px, p.top, p.bottom, major); else HLine(drawer, p.left, p.right, px, major);
          values->Add(label.position);
        }
        // The scale's own ticks win; SubdivisionsX or SubdivisionsY applies only to a layout that
        // has none.
        if (layout.ticks.count > 0) {
          for (const YScaleTick& tick : layout.ticks) {
            const int32_t px = SaturatingInt(tick.pixel);
            if (horizontal) VLine(drawer, px, p.top, p.bottom, minor); else HLine(drawer, p.left, p.right, px, minor);
            values->Add(tick.position);
          }
        } else {
          const int32_t sub = horizontal ? SubdivisionsX : SubdivisionsY;
          for (int32_t i = 0; i + 1 < n && sub > 0; ++i) {
            const int32_t p0 = pixels[i], p1 = pixels[i + 1];
            const double f0 = layout.labels[i]->position, f1 = layout.labels[i + 1]->position;
            for (int32_t k = 1; k < sub; ++k) {
              // The gap is divided by position, not by a rounded step, so errors do not add up:
              // labels at 100 and 180 with 4 subdivisions give 120, 140 and 160. It works for
              // falling pixels too.
              const int32_t px = p0 + static_cast<int32_t>(static_cast<int64_t>(k) * (p1 - p0) / sub);
              if (horizontal) VLine(drawer, px, p.top, p.bottom, minor); else HLine(drawer, p.left, p.right, px, minor);
              // The snap value is interpolated from the label fractions, so the rounding to pixels
              // does not reach it.
              values->Add(f0 + k * (f1 - f0) / sub);
            }
          }
        }
      }
      return;
    }
  }
  const bool labels = axis == 0 ? Option1(ShowLabelsX) : axis == 1 ? Option1(ShowLabelsY) : Option1(ShowLabelsRight);
  if (labels) PaintFallbackLabels(drawer, axis, labelColour, textFont, sx, sy);
  if (grid) PaintFallbackGrid(drawer, axis, major, minor, sx, sy);
}

void YGraphEditor::PaintFallbackLabels(YDrawer& drawer, int32_t axis, YColor colour, YFont* textFont, int32_t sx,
                                       int32_t sy) {
  const YRect& p = PlotRect;
  const YRect& c = clientRect;
  const double* range = axis == 0 ? XRange : axis == 1 ? YRange : RightRange;
  YValueTextCallback format = axis == 0 ? XLabelFormatter : axis == 1 ? YLabelFormatter : RightLabelFormatter;
  double start = 0, end = 1;
  if (axis == 0) {
    start = XStart.Get();
    end = XEnd.Get();
  } else if ((axis == 1 && Option1(LabelsYFollowView)) || (axis == 2 && Option2(LabelsRightFollowView))) {
    start = YStart.Get();
    end = YEnd.Get();
  }
  // The window fractions become axis values: a range of 20 to 220 seen from 0.25 to 0.75 runs from
  // 70 to 170.
  const double s = range[0] + (range[1] - range[0]) * start;
  const double e = range[0] + (range[1] - range[0]) * end;
  if (axis == 0) {
    const YRect band{p.left, p.bottom + 1, p.right, c.bottom};
    // The two end labels are pinned to the edges of the band; those between them are centred on
    // their positions.
    Text(drawer, textFont, band, format(*this, s), YTextLayout::kMiddle, colour);
    Text(drawer, textFont, band, format(*this, e), YTextLayout::kMiddle | YTextLayout::kRight,
         colour);
    const int32_t w = p.right - p.left + 1;
    // A width of 300 with a spacing of 60 gives 5 parts and so 4 inner labels. Below two parts
    // only the end labels remain. Paint keeps sx and sy at 1 or more, so the division holds.
    const int32_t n = w / sx;
    for (int32_t k = 1; k < n; ++k) {
      const int32_t x = p.left + static_cast<int32_t>(static_cast<int64_t>(w) * k / n);
      const YRect r{x - MinLabelSpacingX, p.bottom + 1, x + MinLabelSpacingX, c.bottom};
      Text(drawer, textFont, r, format(*this, s + k * (e - s) / n), YTextLayout::kMiddle | 1,
           colour);
    }
    return;
  }
  const bool left = axis == 1;
  const YRect band = left ? YRect{c.left, p.top, p.left - 4, p.bottom} : YRect{p.right + 4, p.top, c.right, p.bottom};
  const uint8_t side = left ? YTextLayout::kRight : 0;
  // Values grow upwards, so the start of the view stands at the bottom and the inner labels are
  // counted up from there.
  Text(drawer, textFont, band, format(*this, s), static_cast<uint8_t>(side | YTextLayout::kBottom), colour);
  Text(drawer, textFont, band, format(*this, e), side, colour);
  const int32_t h = p.bottom - p.top + 1;
  const int32_t n = h / sy;
  for (int32_t k = 1; k < n; ++k) {
    const int32_t y = p.bottom - static_cast<int32_t>(static_cast<int64_t>(h) * k / n);
    const YRect r{band.left, y - 10, band.right, y + 10};
    Text(drawer, textFont, r, format(*this, s + k * (e - s) / n), static_cast<uint8_t>(side | YTextLayout::kMiddle), colour);
  }
}

void YGraphEditor::PaintFallbackGrid(YDrawer& drawer, int32_t axis, YColor major, YColor minor, int32_t sx,
                                     int32_t sy) {
  const YRect& p = PlotRect;
  const int32_t w = p.right - p.left + 1;
  const int32_t h = p.bottom - p.top + 1;
  if (axis == 0) {
    // When labels are spaced at least twice as far apart on X as on Y, the X grid is made denser
    // by that ratio so the cells come out about as wide as high. Spacings of 60 and 30 give 2: a
    // width of 480 with 4 subdivisions has 64 parts and a major line every 30 pixels.
    const int32_t r = sx / sy >= 2 ? sx / sy : 1;
    const int32_t sub = std::max(SubdivisionsX, 1);
    const int64_t n = static_cast<int64_t>(w / sx) * sub * r;
    // A plot narrower than one spacing gives n = 0 and draws no lines. This grid divides the plot
    // evenly whatever the view, and adds no snap values.
    for (int64_t i = 1; i < n; ++i) {
      const int32_t x = p.left + static_cast<int32_t>(i * w / n);
      VLine(drawer, x, p.top, p.bottom, i % sub == 0 ? major : minor);
    }
  } else if (axis == 1) {
    const int32_t r = sy / sx >= 2 ? sy / sx : 1;
    const int32_t sub = std::max(SubdivisionsY, 1);
    const int64_t n = static_cast<int64_t>(h / sy) * sub * r;
    for (int64_t i = 1; i < n; ++i) {
      // The lines are counted from the bottom edge, as the fallback labels of the Y axis are.
      const int32_t y = p.bottom - static_cast<int32_t>(i * h / n);
      HLine(drawer, p.left, p.right, y, i % sub == 0 ? major : minor);
    }
  }
}

// ---- the paint ----

void YGraphEditor::Paint(YDrawer& drawer) {
  const YRect& p = PlotRect;
  if (p.IsEmpty()) return;
  YEventArgs args;
  args.sender = this;
  // The handlers run before colours, options and ranges are read, so what they change already
  // counts in this paint. An empty plot returns before them.
  PaintEvent.ExecuteImmediately(&args);

  const YColor styleColour = drawer.GetColor(1);
  const uint32_t a1 = AlphaOf(styleColour);
  // A label colour with alpha 0 means "take the style's". Its alpha is then scaled by the metric:
  // 255 with a metric of 128 gives 128.
  const YColor labelColour = AlphaOf(LabelColor) != 0
                                 ? LabelColor
                                 : WithAlpha(styleColour, ((a1 + 1) * static_cast<uint32_t>(std::clamp(drawer.GetMetric(40), 0, 255))) >> 8);
  YColor major, minor;
  if (AlphaOf(GridColor) != 0) {
    major = GridColor;
    // Minor lines get half the alpha of the major ones, rounded up: 255 gives 128.
    minor = WithAlpha(GridColor, (AlphaOf(GridColor) + 1) / 2);
  } else {
    const YColor contrast = ContrastColor(styleColour);
    major = WithAlpha(contrast, (static_cast<uint32_t>(std::clamp(drawer.GetMetric(38), 0, 255)) * (a1 + 1)) >> 8);
    minor = WithAlpha(contrast, (static_cast<uint32_t>(std::clamp(drawer.GetMetric(39), 0, 255)) * (a1 + 1)) >> 8);
  }
  // A style that scales to nothing must not divide the plot by zero.
  const int32_t sx = std::max(1, drawer.ScaleX(MinLabelSpacingX));
  const int32_t sy = std::max(1, drawer.ScaleX(MinLabelSpacingY));

  if (Option2(AxisLines)) {
    HLine(drawer, p.left, p.right, p.bottom, labelColour);
    VLine(drawer, p.left, p.top, p.bottom, labelColour);
  }
  // The lists are emptied and marked unsorted before the axes fill them, so graphs that snap while
  // they paint below use the grid of this very paint.
  GridValuesX.Clear(false, false);
  GridValuesY.Clear(false, false);
  GridSortedX = GridSortedY = false;
  {
    // Labels carry units and note names ("kHz", "ms", "C#4"): a style that capitalises
    // control fonts must not reach them, so the fonts are fetched with the flag off.
    YUpperCaseOff upper(*this);
    YFont* textFont = drawer.GetFont(3);
    // The lock spans the layout of all three axes and is released with this block, before any
    // graph paints.
    YLock lock(ScaleLock, true, true);
    PaintAxis(drawer, 0, labelColour, major, minor, textFont, sx, sy);
    PaintAxis(drawer, 1, labelColour, major, minor, textFont, sx, sy);
    PaintAxis(drawer, 2, labelColour, major, minor, textFont, sx, sy);
  }
  const double viewW = XEnd.Get() - XStart.Get();
  const double viewH = YEnd.Get() - YStart.Get();
  // Both spans are divisors in the lambdas, so they are checked before any line is placed.
  if ((Option2(DiagonalRising) || Option2(DiagonalFalling)) && ygraph::IsUsableSpan(viewW) &&
      ygraph::IsUsableSpan(viewH)) {
    // The ends of the diagonals are fractions 0 and 1 of the full range and may lie far outside: a
    // view of 0.25 to 0.75 over pixels 100 to 300 puts them at 0 and 400. The clip cuts them to
    // the plot.
    auto px = [&](double v) { return SaturatingInt(p.left + (v - XStart.Get()) * (p.right - p.left) / viewW); };
    auto py = [&](double v) { return SaturatingInt(p.bottom - (v - YStart.Get()) * (p.bottom - p.top) / viewH); };
    YClipGuard guard(drawer, p, true);
    if (!guard.IsEmpty()) {
      const YPen pen{major, 1, kBlend};
      if (Option2(DiagonalRising)) drawer.Line(YPoint{px(0), py(0)}, YPoint{px(1), py(1)}, pen);
      if (Option2(DiagonalFalling)) drawer.Line(YPoint{px(0), py(1)}, YPoint{px(1), py(0)}, pen);
    }
  }

  // Cleared before the graphs run and read after them, so a hint shows only if a graph sets it
  // during this paint.
  HintText = YString();
  MousePos = GetLocalMousePosition();
  bool later = false;
  // Walking backwards paints the first graph of the list last in its pass, over the others;
  // ProcessEvent asks the graphs in forward order, so that one also gets the mouse first.
  for (int32_t i = Graphs.count - 1; i >= 0; --i) {
    YGraph* graph = Graphs[i];
    if (graph->Has(YGraph::GraphOnTop)) {
      later = true;
      continue;
    }
    // A graph with a ChildPainter is skipped in both passes, as that control paints it.
    if (graph->Has(YGraph::GraphVisible) && graph->ChildPainter == nullptr) graph->Paint(*this, drawer);
  }
  if (later) {
    for (int32_t i = Graphs.count - 1; i >= 0; --i) {
      YGraph* graph = Graphs[i];
      if (graph->Has(YGraph::GraphOnTop | YGraph::GraphVisible) && graph->ChildPainter == nullptr) {
        graph->Paint(*this, drawer);
      }
    }
  }

  const bool inside = InPlot(MousePos);
  if ((Option2(CrosshairVertical) || (Options3 & CrosshairHorizontal) != 0) && inside) {
    const YColor cross = WithAlpha(styleColour, Derived(a1, 80));
    if ((Options3 & CrosshairHorizontal) != 0) HLine(drawer, p.left, p.right, MousePos.y, cross);
    if (Option2(CrosshairVertical)) VLine(drawer, MousePos.x, p.top, p.bottom, cross);
  }
  // A hint set by a graph takes precedence over the value readout, which appears only with the
  // mouse inside the plot.
  if (!HintText.IsEmpty()) {
    DrawHint(drawer, HintText, HintColor, HintPos);
  } else if (Option2(ValueHint) && inside) {
    const double fx = FractionX(MousePos.x);
    const double fy = FractionY(MousePos.y);
    const double xy[2] = {XRange[0] + fx * (XRange[1] - XRange[0]), YRange[0] + fy * (YRange[1] - YRange[0])};
    // Colour 0 has alpha 0 and so makes DrawHint use the contrast of the style colour.
    DrawHint(drawer, HintFormatter(*this, xy), 0, {kHintAtMouse, kHintAtMouse});
  }
  if (Option1(RectZoomDrag) && ygraph::IsUsableSpan(viewW) && ygraph::IsUsableSpan(viewH)) {
    // ZoomRect holds fractions of the range, not pixels, and is mapped afresh in each paint, so
    // the rectangle stays on its values if the view changes.
    auto px = [&](double f) { return SaturatingRound(p.left + (f - XStart.Get()) * (p.right - p.left) / viewW); };
    auto py = [&](double f) { return SaturatingRound(p.bottom + (YStart.Get() - f) * (p.bottom - p.top) / viewH); };
    YRect r{px(ZoomRect[0]), py(ZoomRect[1]), px(ZoomRect[2]), py(ZoomRect[3])};
    // The corners come in drag order and Y fractions grow against the pixels, so the rectangle may
    // be upside down until it is normalised.
    r.Normalize();
    const YColor fill = drawer.GetColor(4);
    drawer.FillRectangle(r, WithAlpha(fill, Derived(AlphaOf(fill), 50)), kBlend);
    drawer.Rectangle(r, 0xFF040000u, kBlend);
  }
}
