/*
 * Draws the enabled areas of the EQ model as labelled bars. Paint first settles a vertical
 * position for each area and a common row height, then maps the edges through the editor's X zoom
 * and draws fill, border and name. The results go into each item's Position field, which is shared
 * with the model, so the rows' lock is held throughout.
 */
#include "gui/eq/yeqrowsgraph.h"

#include <algorithm>
#include <cmath>

#include "core/ylock.h"
#include "dsp/eq/yarearows.h"
#include "gui/draw/yclipguard.h"
#include "gui/draw/ydrawer.h"
#include "gui/graph/ygrapheditor.h"
#include "gui/graph/ygraphguard.h"
#include "gui/image/yfont.h"

namespace {

constexpr YBlendMode kBlend = YBlendMode::AlphaBlend;
constexpr int32_t kRowFont = 3;
constexpr int32_t kRowPalette = 1;
// Centred in both directions.
constexpr uint8_t kCentred = 9;

uint32_t Alpha(YColor c) { return c >> 24; }
YColor WithAlpha(YColor c, uint32_t a) { return (c & 0x00FFFFFFu) | (std::min(a, 255u) << 24); }

// An edge as a fraction of the graph's full X range.
double EdgePosition(double value) {
  const double span = YAreaRow::kMaxEdge - YAreaRow::kMinEdge;
  // Edges beyond the range are pinned to its ends, and a NaN becomes 0.
  const double t = (value - YAreaRow::kMinEdge) / span;
  return t > 0 ? std::min(1.0, t) : 0.0;
}

bool IsEnabled(const YAreaRow& row) { return row.Flags != 0; }

}  // namespace

YPointGraph::YPointGraph(YAreaRows& rows) : Rows(rows) {}

void YPointGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  YLock lock(&Rows.Lock, true, true);
  YOwnedPointerArray<YAreaRow>& items = Rows.Items;
  if (items.GetCount() == 0) return;
  YClipGuard guard(drawer, editor.PlotRect, true);
  if (guard.IsEmpty()) return;
  const YRect& plot = editor.PlotRect;

  YFont* font = drawer.GetFont(kRowFont);
  const YColor palette = drawer.GetColor(kRowPalette);
  const auto a = static_cast<uint32_t>(std::clamp(Rows.Alpha * 255, 0.0, 255.0));
  const auto b = static_cast<uint32_t>(std::clamp(Rows.BorderAlpha * 255, 0.0, 255.0));
  double h = drawer.ScaleY(Rows.RowHeight);
  const double gap = drawer.ScaleY(0);

  // Starting again from Row keeps the inversion and the shift below from adding up over successive
  // paints.
  for (YAreaRow* item : items) item->Position = item->Row;
  if (Rows.InvertRows || Rows.MaximizeRows) {
    bool any = false;
    int32_t lo = 0, hi = 0;
    for (const YAreaRow* item : items) {
      // Disabled areas take no part in the range, so they neither shift the visible rows nor
      // shrink them.
      if (!IsEnabled(*item)) continue;
      lo = any ? std::min(lo, item->Row) : item->Row;
      hi = any ? std::max(hi, item->Row + item->Height) : item->Row + item->Height;
      any = true;
    }
    if (!any) return;
    if (Rows.InvertRows) {
      // Mirrors each bar within lo .. hi: with a range of 0 to 5, a bar over rows 1 to 3 moves to
      // rows 2 to 4.
      for (YAreaRow* item : items) item->Position = lo + hi - (item->Row + item->Height);
    }
    if (Rows.MaximizeRows && hi > lo) {
      for (YAreaRow* item : items) item->Position -= lo;
      // The used rows share the plot's height: three rows in 300 pixels with no gap get 100 each.
      // The test for hi > lo keeps the divisor above zero.
      h = (plot.bottom - (plot.top + (hi - lo - 1) * gap)) / (hi - lo);
    }
  }
  int32_t base = plot.bottom;
  if (Rows.FromTop) {
    base = plot.top;
    // Rows are stacked by subtracting from base, so a negative height makes them run down from the
    // top edge.
    h = -h;
  }
  const double pitch = gap + h;
  const double zx0 = editor.XStart.Get(), zx1 = editor.XEnd.Get();
  const double zoom = zx1 - zx0;
  if (!ygraph::IsUsableSpan(zoom)) return;

  for (const YAreaRow* item : items) {
    if (!IsEnabled(*item)) continue;
    const auto column = [&](double value) {
      // With a zoom of 0.25 to 0.75 and a plot 400 pixels wide starting at 0, an edge at 0.5 lands
      // at pixel 200.
      return ygraph::SaturatingInt((EdgePosition(value) - zx0) * (plot.right - plot.left) / zoom + plot.left);
    };
    const int32_t x1 = column(item->Min), x2 = column(item->Max);
    const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
    const int32_t y1 = base - ygraph::SaturatingRound(item->Position * pitch);
    const int32_t y2 = base - ygraph::SaturatingRound((item->Position + item->Height) * pitch);
    // The sign of the pitch depends on FromTop, so either y can be the upper one.
    const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);

    const YColor colour = item->Color;
    // Adding 1 lets an opaque colour take on the row alpha exactly: 255 with a = 127 gives 127.
    const uint32_t fillAlpha = ((Alpha(colour) + 1) * a) / 256;
    drawer.FillRectangle({left, top, right, bottom}, WithAlpha(colour, fillAlpha), kBlend);
    YColor border;
    YColor text;
    // A mostly opaque fill decides the contrast itself; through a fainter one the background
    // shows, so the palette colour is used.
    if (fillAlpha >= 128) {
      const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, bl = colour & 0xFF;
      // The weights add up to 65535, and the shift leaves the top bit of the 8-bit brightness.
      // Pure green counts as bright and gets black, pure red does not and gets white.
      const bool bright = ((r * 19595 + g * 38469 + bl * 7471) >> 23) == 1;
      const YColor grey = bright ? 0x000000u : 0xFFFFFFu;
      border = WithAlpha(grey, ((a + 1) * b) / 256);
      text = WithAlpha(grey, a);
    } else {
      border = WithAlpha(palette, ((Alpha(palette) + 1) * b) / 256);
      text = WithAlpha(palette, Alpha(palette));
    }
    drawer.Rectangle({left, top, right, bottom}, border, kBlend);

    if (font == nullptr || item->Name.IsEmpty()) continue;
    const int32_t space = item->Name.Find(YString(" "));
    // Only the first word is measured, and a name without a space takes the other branch whatever
    // its width.
    const bool fits = space >= 0 && font->GetTextWidth(item->Name.Mid(0, space)) <= right - left - 1;
    if (fits) {
      drawer.AlignedTextOut(font, {left + 1, top + 1, right - 1, bottom - 1}, item->Name, kCentred, text, kBlend);
    } else {
      YString lines = item->Name;
      lines.Replace(u' ', u'\n');
      // Wider than the bar: centred on it without being cut to its width.
      drawer.AlignedTextOut(font, {left - 999, top + 1, right + 999, bottom - 1}, lines, kCentred, text, kBlend);
    }
  }
}
