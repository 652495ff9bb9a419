/*
 * Paints a bar's value as two or three coloured stretches. Each painter cuts low to high at its
 * thresholds, picks a colour per zone and passes both to PaintBarRange, which maps the stretch to
 * pixels and draws it solid or in segments. Update must have copied low and high from their
 * sources before Paint runs. PaintBarRange changes the colour it is given, so each zone has a
 * variable of its own.
 */
#include "gui/graph/ybarzonepainters.h"

#include <algorithm>
#include <cmath>

#include "gui/draw/ydrawer.h"
#include "gui/graph/ygraphguard.h"

namespace {

constexpr int32_t kBlend = 1;

// The zone colour: the bar's own colour for id 1, else the drawer's; a modifier with an alpha
// gives its colour at the scaled alpha.
YColor ZoneColor(const YBarZoneBar& bar, YDrawer& drawer, int32_t id, YColor modifier) {
  const YColor c = id == 1 ? bar.barColour : drawer.GetColor(id);
  const uint32_t m = modifier >> 24;
  // The default modifiers, 0xFFFFFF, have alpha 0 and so leave the zone's colour alone.
  if (m == 0) return c;
  // A colour alpha of 255 with a modifier alpha of 127 gives 255 * 128 / 256 = 127.
  return (modifier & 0x00FFFFFFu) | ((((c >> 24) * (m + 1)) / 256) << 24);
}

}  // namespace

// Moves the strongest channel by 32 and scales the others along, which keeps the hue: 200 and 100
// become 168 and 84, while 64 and 32 become 96 and 48. Black has no ratio to keep and turns grey;
// alpha is unchanged.
YColor BarEdgeColor(YColor colour) {
  uint32_t b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
  const uint32_t d = std::max({b, g, r});
  if (d >= 128) {
    b = b * (d - 32) / d;
    g = g * (d - 32) / d;
    r = r * (d - 32) / d;
  } else if (d > 0) {
    b = std::min<uint32_t>(255, b * (d + 32) / d);
    g = std::min<uint32_t>(255, g * (d + 32) / d);
    r = std::min<uint32_t>(255, r * (d + 32) / d);
  } else {
    b = g = r = 32;
  }
  return (colour & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

void PaintBarRange(const YBarZoneBar& bar, YDrawer& drawer, double from, double to, YColor& colour) {
  const double span = bar.maximum - bar.minimum;
  // Empty and reversed stretches end here, as do NaN limits; the painters rely on this when low
  // lies beyond a zone's upper border.
  if (!ygraph::IsUsableSpan(span) || !(to - 1e-6 >= from)) return;
  double fa = (from - bar.minimum) / span;
  if (fa - 1e-10 > 1) return;
  double fb = (to - bar.minimum) / span;
  if (!(fb > 1e-10)) return;
  const YRect& c = bar.client;
  // Orientation 0 follows the longer side, and a square counts as vertical.
  const bool horizontal =
      bar.orientation == 1 || (bar.orientation == 0 && c.right - c.left > c.bottom - c.top);
  const int32_t n = std::max(1, bar.segmentSize > 0 ? bar.segmentSize : bar.metric29);
  // A size of 1 is not scaled, so a solid bar stays solid at any display scale.
  const int32_t m = n < 2 ? 1 : std::max(1, drawer.ScaleY(n));
  fa = std::clamp(fa, 0.0, 1.0);
  fb = std::clamp(fb, 0.0, 1.0);
  uint32_t alpha = colour >> 24;
  // A positive metric30 scales the alpha; otherwise only solid bars are dimmed, from 255 to 200.
  if (bar.metric30 > 0) {
    alpha = ((alpha + 1) * static_cast<uint32_t>(bar.metric30 & 0xFF)) / 256;
  } else if (m == 1) {
    alpha = ((alpha + 1) * 200) / 256;
  }
  colour = (colour & 0x00FFFFFFu) | (alpha << 24);
  const YColor edge = BarEdgeColor(colour);
  using ygraph::SaturatingRound;
  if (horizontal) {
    // Ends snap to whole segments: 100 pixels with m = 4 make 25 cells, and a fraction of 0.4
    // starts at left + 40.
    const int32_t cells = (c.right - c.left) / m;
    const int32_t x0 = c.left + m * SaturatingRound(fa * cells);
    const int32_t x1 = c.left + m * SaturatingRound(fb * cells);
    if (x1 - x0 > 9999) return;
    if (m == 1) {
      drawer.FillRectangle({x0, c.top, x1, c.bottom}, colour, kBlend);
    } else if (m == 2) {
      for (int32_t x = x0; x <= x1; x += 2) {
        drawer.FillRectangle({x, std::min(c.top, c.bottom), x, std::max(c.top, c.bottom)}, colour, kBlend);
      }
    } else {
      // Each segment covers m - 1 pixels and leaves one as a gap.
      for (int32_t x = x0; x <= x1; x += m) {
        drawer.FillRectangleGradient({x, c.top, x + m - 2, c.bottom}, colour, edge, 1, kBlend);
      }
    }
    return;
  }
  const int32_t cells = (c.bottom - c.top) / m;
  // Rows grow downwards, so the lower value gives the larger y.
  const int32_t y1 = c.bottom - m * SaturatingRound(fa * cells);
  const int32_t y0 = c.bottom - m * SaturatingRound(fb * cells);
  if (y1 - y0 > 9999) return;
  const int32_t l = std::min(c.left, c.right), r = std::max(c.left, c.right);
  if (m == 1) {
    drawer.FillRectangle({c.left, y0, c.right, y1}, colour, kBlend);
  } else if (m == 2) {
    for (int32_t y = y0; y <= y1; y += 2) drawer.FillRectangle({l, y, r, y}, colour, kBlend);
  } else if (m == 4) {
    // Three rows are drawn, edge, colour, edge, and the fourth stays free.
    for (int32_t y = y0; y <= y1; y += 4) {
      drawer.FillRectangle({c.left, y - 2, c.right, y - 2}, edge, kBlend);
      drawer.FillRectangle({c.left, y - 1, c.right, y - 1}, colour, kBlend);
      drawer.FillRectangle({c.left, y, c.right, y}, edge, kBlend);
    }
  } else {
    for (int32_t y = y0; y <= y1; y += m) {
      drawer.FillRectangleGradient({c.left, y - m + 2, c.right, y}, colour, edge, 2, kBlend);
    }
  }
}

void YTwoZoneBarPainter::Paint(const YBarZoneBar& bar, YDrawer& drawer) {
  YColor first = ZoneColor(bar, drawer, colourIds[0], modifiers[0]);
  // With low 0, high 0.8 and threshold 0.5 this paints 0 to 0.5, and the second zone 0.5 to 0.8.
  PaintBarRange(bar, drawer, low, std::min(threshold, high), first);
  if (high > threshold) {
    YColor second = ZoneColor(bar, drawer, colourIds[1], modifiers[1]);
    PaintBarRange(bar, drawer, std::max(low, threshold), high, second);
  }
}

void YThreeZoneBarPainter::Paint(const YBarZoneBar& bar, YDrawer& drawer) {
  YColor first = ZoneColor(bar, drawer, colourIds[0], modifiers[0]);
  PaintBarRange(bar, drawer, low, std::min(borders[0], high), first);
  if (high > borders[0]) {
    YColor second = ZoneColor(bar, drawer, colourIds[1], modifiers[1]);
    // Needs the borders in ascending order; with high at 0.5 this zone ends there and the third is
    // skipped.
    PaintBarRange(bar, drawer, std::max(low, borders[0]), std::min(high, borders[1]), second);
  }
  if (high > borders[1]) {
    YColor third = ZoneColor(bar, drawer, colourIds[2], modifiers[2]);
    PaintBarRange(bar, drawer, std::max(low, borders[1]), high, third);
  }
}
