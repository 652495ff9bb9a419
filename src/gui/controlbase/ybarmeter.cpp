/*
 * Paints a level meter as a bar cut into segments. Paint first draws the whole range in a faint
 * colour as the background, then lets the visible layers update and paint on top of it. PaintBar
 * does the drawing: it maps a pair of levels to fractions of the range, snaps them to whole
 * segments and picks a drawing style by segment size.
 */
#include "gui/controlbase/ybarmeter.h"

#include <algorithm>
#include <cmath>

#include "gui/draw/ydrawer.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;

YColor WithAlpha(YColor colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

// Segment edges: darker for bright colours, lighter for dark ones, grey 32 for black.
YColor EdgeColour(YColor colour) {
  // Scaling all channels by one factor keeps the hue. With a brightest channel of 200 the factor
  // is 168 / 200, so 200 and 100 become 168 and 84; with 64 it is 96 / 64, so 64 and 32 become 96
  // and 48.
  const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  const uint32_t d = std::max({r, g, b});
  auto shade = [d](uint32_t c) -> uint32_t {
    if (d == 0) return 32;
    return d >= 128 ? c * (d - 32) / d : std::min<uint32_t>(255, c * (d + 32) / d);
  };
  return (colour & 0xFF000000u) | (shade(r) << 16) | (shade(g) << 8) | shade(b);
}

int32_t Nearest(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

YBarMeter::YBarMeter(YControl* parentControl, const YString& meterName)
    : YControl(parentControl, meterName) {
  controlType = kControlNoBackground;
  flags.tabStop = 0;
}

YBarMeter::~YBarMeter() { layers.Free(); }

void YBarMeter::Paint(YDrawer& drawer) {
  YColor colour = drawer.GetColor(1);
  const int32_t metric = drawer.GetMetric(kMetricBackgroundAlpha);
  const uint32_t alpha = colour >> 24;
  const uint32_t scale = metric > 0 ? static_cast<uint32_t>(metric) & 0xFF : 32;
  // Without a metric the scale is 32, so an opaque colour drops to alpha 256 * 32 >> 8 = 32.
  colour = WithAlpha(colour, ((alpha + 1) * scale) >> 8);
  PaintBar(drawer, minimum, maximum, colour);
  // Updating is a separate pass, so no layer paints before every visible one has been updated.
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    if (layers[i]->visible) layers[i]->Update();
  }
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    if (layers[i]->visible) layers[i]->Paint(*this, drawer);
  }
}

// The caller's colour is changed: its alpha is scaled in place. Passing the same variable again
// fades it further, for example from 255 to 200 and then to 157 with the default for one-pixel
// segments.
void YBarMeter::PaintBar(YDrawer& drawer, double from, double to, YColor& colour) {
  // A level that is not a number (a silent or broken source) shows nothing.
  if (std::isnan(from) || std::isnan(to) || to - 1e-6 < from) return;
  const double range = maximum - minimum;
  // Written as a negation so that a NaN range is rejected along with an empty or reversed one.
  if (!(range > 0) || std::isinf(range)) return;
  double fa = (from - minimum) / range;
  // A span starting above the range or ending at its bottom has nothing to show. Clamping it
  // instead would leave a stray segment at the edge.
  if (fa - 1e-10 > 1) return;
  double fb = (to - minimum) / range;
  if (fb <= 1e-10) return;
  const YRect r = clientRect;
  // Orientation 1 is horizontal and 0 follows the longer side, with a square counting as vertical;
  // other values are vertical.
  const bool horizontal =
      orientation == 1 || (orientation == 0 && r.right - r.left > r.bottom - r.top);
  int32_t n = lineSize > 0 ? lineSize : drawer.GetMetric(kMetricLineSize);
  n = std::max(n, 1);
  const int32_t m = n < 2 ? 1 : std::max(drawer.ScaleY(n), 1);
  fa = std::clamp(fa, 0.0, 1.0);
  fb = std::clamp(fb, 0.0, 1.0);
  const int32_t alphaMetric = drawer.GetMetric(kMetricBarAlpha);
  const uint32_t alpha = colour >> 24;
  if (alphaMetric > 0) {
    colour = WithAlpha(colour, (alpha + 1) * (static_cast<uint32_t>(alphaMetric) & 0xFF) / 256);
  } else if (m == 1) {
    colour = WithAlpha(colour, (alpha + 1) * 200 / 256);
  }
  const YColor edge = EdgeColour(colour);
  if (horizontal) {
    // Only whole segments count. For a width of 100 and m = 4 there are 25, and a level of 0.3
    // ends at Nearest(7.5) = 8 segments, 32 pixels in.
    const int32_t cells = (r.right - r.left) / m;
    const int32_t x0 = r.left + m * Nearest(fa * cells);
    const int32_t x1 = r.left + m * Nearest(fb * cells);
    if (x1 - x0 > 9999) return;
    if (m == 1) {
      drawer.FillRectangle({x0, r.top, x1, r.bottom}, colour, kBlend);
    } else if (m == 2) {
      for (int32_t x = x0; x <= x1; x += 2) {
        drawer.FillRectangle({x, std::min(r.top, r.bottom), x, std::max(r.top, r.bottom)}, colour, kBlend);
      }
    } else {
      for (int32_t x = x0; x <= x1; x += m) {
        // Both edges are painted, so ending at m - 2 leaves a one-pixel gap: m = 5 draws four
        // pixels and skips one.
        drawer.FillRectangleGradient({x, r.top, x + m - 2, r.bottom}, colour, edge, 1, kBlend);
      }
    }
    return;
  }
  const int32_t cells = (r.bottom - r.top) / m;
  // Levels rise from the bottom, so the lower level gives the larger y and the loops run from y0
  // down to y1.
  const int32_t y1 = r.bottom - m * Nearest(fa * cells);
  const int32_t y0 = r.bottom - m * Nearest(fb * cells);
  if (y1 - y0 > 9999) return;
  const int32_t left = std::min(r.left, r.right), right = std::max(r.left, r.right);
  if (m == 1) {
    drawer.FillRectangle({r.left, y0, r.right, y1}, colour, kBlend);
  } else if (m == 2) {
    for (int32_t y = y0; y <= y1; y += 2) drawer.FillRectangle({left, y, right, y}, colour, kBlend);
  } else if (m == 4) {
    for (int32_t y = y0; y <= y1; y += 4) {
      drawer.FillRectangle({left, y - 2, right, y - 2}, edge, kBlend);
      drawer.FillRectangle({left, y - 1, right, y - 1}, colour, kBlend);
      drawer.FillRectangle({left, y, right, y}, edge, kBlend);
    }
  } else {
    for (int32_t y = y0; y <= y1; y += m) {
      drawer.FillRectangleGradient({r.left, y - m + 2, r.right, y}, colour, edge, 2, kBlend);
    }
  }
}
