// Table rows and their cells: a row shares its width out among its cells (fixed and
// autosized cells first, then percentages of what is left) and is as high as its tallest
// cell; list items are rows of a bullet cell and a text cell.
#include <algorithm>
#include <cstdint>

#include "core/yintlimits.h"
#include "gui/draw/ydrawer.h"
#include "gui/richtext/yrichtext.h"

namespace {

constexpr int32_t kUnlimited = kNoLimit;

// Sums are formed in 64 bits and brought back here, so a size near the integer limit stays at that
// limit instead of wrapping to a negative one.
int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Padding plus border, scaled with the display on both axes.
int32_t Inset(YDrawer& d, int16_t padding, int16_t border) {
  return d.ScaleX(padding) + d.ScaleX(border);
}

YRect Shrunk(YRect rect, int32_t by) {
  return {Clamp32(int64_t{rect.left} + by), Clamp32(int64_t{rect.top} + by),
          Clamp32(int64_t{rect.right} - by), Clamp32(int64_t{rect.bottom} - by)};
}

// Smallest shared width whose truncated percentage still covers the used pixels: 50 pixels at 30
// percent need 167, since 167 * 30 / 100 gives 50 but 166 gives only 49. The percentage must be
// above zero, which both callers check first.
int64_t CeilPercent(int64_t used, int32_t percent) {
  return (used * 100 + percent - 1) / percent;
}

// Autosize outranks the width mode, so an autosized cell takes no part in sharing out percentages
// even when its mode is kPercent.
bool IsFixed(const YRichTextCell& cell) {
  return cell.autosize != 0 || cell.width.mode != YRichTextSize::kPercent;
}

}  // namespace

// ---- cells ----

std::unique_ptr<YRichTextItem> YRichTextCell::Clone() const {
  return std::make_unique<YRichTextCell>(*this);
}

int32_t YRichTextCell::Layout(YRichTextPaintContext& context, int32_t w, int32_t h) {
  const int32_t in = 2 * Inset(*context.drawer, padding, border);
  const int32_t inside = YRichTextElement::Layout(context, w - in, std::max(0, h - in));
  // The height is kept because Paint aligns the contents by it. Contents of 60 with insets of 8
  // under a limit of 50 give 50, not 68.
  height = std::min(Clamp32(static_cast<int64_t>(inside) + in), h);
  return height;
}

int32_t YRichTextCell::GetHeightForWidth(YRichTextPaintContext& context, int32_t w,
                                         int32_t& usedWidth) {
  const int32_t in = 2 * Inset(*context.drawer, padding, border);
  const int32_t h = YRichTextElement::GetHeightForWidth(context, Clamp32(int64_t{w} - in), usedWidth);
  usedWidth = Clamp32(int64_t{usedWidth} + in);
  return Clamp32(int64_t{h} + in);
}

int32_t YRichTextCell::GetMinimalWidth(YRichTextPaintContext& context) {
  YDrawer& d = *context.drawer;
  int32_t w = YRichTextElement::GetMinimalWidth(context);
  // A declared width is a floor under the minimum of the contents. It excludes padding and border,
  // which are added afterwards, as in the row's width computation.
  if (width.mode == YRichTextSize::kPixels) {
    w = std::max(w, d.ScaleX(width.number));
  } else if (width.mode == YRichTextSize::kMetric) {
    w = std::max(w, d.GetMetric(width.metric));
  }
  return Clamp32(int64_t{w} + 2 * Inset(d, padding, border));
}

int32_t YRichTextCell::GetMinimalHeight(YRichTextPaintContext& context) {
  return Clamp32(int64_t{YRichTextElement::GetMinimalHeight(context)} +
                 2 * Inset(*context.drawer, padding, border));
}

void YRichTextCell::Paint(YRichTextPaintContext& context, YRect rect, bool selected) {
  YDrawer& d = *context.drawer;
  const int32_t b = d.ScaleX(border), in = Inset(d, padding, border);
  const bool s = PaintBackground(context, rect, selected, b, borderAlpha);
  const YRect inner = Shrunk(rect, in);
  const int32_t c = height - 2 * in;
  int32_t top = inner.top;
  // Rectangles include their last row, hence the + 1: inner rows 10..49 with contents 10 high
  // start at 40. Contents taller than the cell start at the inner top, so their beginning stays in
  // view.
  if (valign == 2) {
    top = std::max(inner.top, inner.bottom - c + 1);
  } else if (valign == 1) {
    // With rows 0..49 and contents 10 high, (0 + 49 - 10 + 2) / 2 gives 20, which leaves 20 free
    // rows on either side.
    const auto centred =
        static_cast<int32_t>((static_cast<int64_t>(rect.top) + rect.bottom - c + 2) / 2);
    if (centred > inner.top) top = centred;
  }
  PaintChildren(context, inner, top, s);
}

// ---- rows ----

std::unique_ptr<YRichTextItem> YRichTextRow::Clone() const {
  return std::make_unique<YRichTextRow>(*this);
}

// Sets computedWidth on the cells: the fixed ones first, whose sum is returned, then the
// percentage ones from the remainder. The result leaves out the row's inset and the gaps, which
// callers add. Layout, measuring and painting run it anew because a call with another row width
// overwrites the widths.
int32_t YRichTextRow::ComputeCellWidths(YRichTextPaintContext& context, int32_t rowWidth) {
  YDrawer& d = *context.drawer;
  int64_t fixed = 0;
  int32_t percentSum = 0, unsized = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    YRichTextCell& cell = *Cell(i);
    const int32_t in = 2 * Inset(d, cell.padding, cell.border);
    if (cell.autosize != 0) {
      int32_t used = 0;
      cell.GetHeightForWidth(context, kUnlimited, used);
      cell.computedWidth = Clamp32(int64_t{used} + in);
      fixed += cell.computedWidth;
    } else if (cell.width.mode != YRichTextSize::kPercent) {
      const int32_t w = cell.width.mode == YRichTextSize::kPixels ? d.ScaleX(cell.width.number)
                                                                  : d.GetMetric(cell.width.metric);
      cell.computedWidth = Clamp32(int64_t{w} + in);
      fixed += cell.computedWidth;
    } else {
      percentSum += cell.width.number;
      if (cell.width.number == 0) ++unsized;
    }
  }
  if (unsized > 0) {
    int32_t rest = 100 - percentSum;
    for (size_t i = 0; i < children.size() && unsized > 0; ++i) {
      YRichTextCell& cell = *Cell(i);
      if (IsFixed(cell) || cell.width.number != 0) continue;
      // Dividing the rest by the cells still waiting spreads the rounding: three cells sharing 100
      // get 33, 33 and 34. The share is written into the cell's width, so later calls treat a
      // nonzero one as a declared percentage.
      const int32_t share = rest / unsized;
      cell.width.number = share;
      rest -= share;
      --unsized;
    }
  }
  const int32_t in = 2 * Inset(d, padding, border);
  const int64_t n = static_cast<int64_t>(children.size());
  // Percentages apply to what insets, fixed cells and gaps leave over: a row of 400 without inset,
  // with 100 fixed and two gaps of 5, leaves 290, so a 50 percent cell gets 145. The value is
  // negative when those parts exceed the row.
  const int64_t base = int64_t{rowWidth} - in - fixed - (n > 0 ? (n - 1) * cellSpaces : 0);
  for (size_t i = 0; i < children.size(); ++i) {
    YRichTextCell& cell = *Cell(i);
    if (!IsFixed(cell)) cell.computedWidth = Clamp32(base * cell.width.number / 100);
  }
  return Clamp32(fixed);
}

int32_t YRichTextRow::Layout(YRichTextPaintContext& context, int32_t w, int32_t h) {
  YDrawer& d = *context.drawer;
  ComputeCellWidths(context, w);
  const int32_t in = 2 * Inset(d, padding, border);
  int32_t tallest = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    YRichTextCell& cell = *Cell(i);
    tallest = std::max(tallest, cell.Layout(context, cell.computedWidth, std::max(0, h - in)));
  }
  height = Clamp32(int64_t{tallest} + in);
  // A given height can only enlarge the row: 50 percent of 300 asks for 150, but cells that need
  // 180 keep it at 180.
  if (rowHeight.IsGiven()) {
    int32_t wanted;
    if (rowHeight.mode == YRichTextSize::kPercent) {
      wanted = Clamp32(int64_t{rowHeight.number} * h / 100);
    } else if (rowHeight.mode == YRichTextSize::kMetric) {
      wanted = std::min(h, d.GetMetric(rowHeight.metric));
    } else {
      wanted = std::min(h, d.ScaleY(rowHeight.number));
    }
    if (wanted >= height) height = wanted;
  }
  return height;
}

int32_t YRichTextRow::GetHeightForWidth(YRichTextPaintContext& context, int32_t w,
                                        int32_t& usedWidth) {
  YDrawer& d = *context.drawer;
  // A pixel or metric height settles the answer without measuring at w. A percentage needs an
  // available height, which is not passed here, so such a row is measured by its cells.
  if ((rowHeight.mode == YRichTextSize::kPixels && rowHeight.number != 0) ||
      rowHeight.mode == YRichTextSize::kMetric) {
    usedWidth = GetMinimalWidth(context);
    return rowHeight.mode == YRichTextSize::kPixels ? d.ScaleY(rowHeight.number)
                                                    : d.GetMetric(rowHeight.metric);
  }
  const int32_t fixed = ComputeCellWidths(context, w);
  const int32_t in = 2 * Inset(d, padding, border);
  int32_t tallest = 0;
  int64_t widestShare = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    YRichTextCell& cell = *Cell(i);
    int32_t used = 0;
    tallest = std::max(tallest, cell.GetHeightForWidth(context, cell.computedWidth, used));
    if (!IsFixed(cell) && cell.width.number > 0) {
      // Each percentage cell implies a shared width, and the largest one satisfies them all. Cells
      // using 60 at 25 percent and 50 at 50 percent imply 240 and 100, so 240 is kept.
      widestShare = std::max(widestShare, CeilPercent(used, cell.width.number));
    }
  }
  const int64_t n = static_cast<int64_t>(children.size());
  usedWidth = Clamp32((n > 0 ? (n - 1) * cellSpaces : 0) + in + fixed + widestShare);
  return Clamp32(int64_t{tallest} + in);
}

int32_t YRichTextRow::GetMinimalWidth(YRichTextPaintContext& context) {
  // Width 0 is enough here, as the call serves for the fixed sum and for filling in unset
  // percentages. The computedWidth it leaves on percentage cells is of no use until a call with a
  // real width.
  const int32_t fixed = ComputeCellWidths(context, 0);
  int64_t widestShare = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    YRichTextCell& cell = *Cell(i);
    if (!IsFixed(cell) && cell.width.number > 0) {
      widestShare =
          std::max(widestShare, CeilPercent(cell.GetMinimalWidth(context), cell.width.number));
    }
  }
  const int64_t n = static_cast<int64_t>(children.size());
  return Clamp32(int64_t{fixed} + widestShare + 2 * Inset(*context.drawer, padding, border) +
                 (n > 0 ? (n - 1) * cellSpaces : 0));
}

int32_t YRichTextRow::GetMinimalHeight(YRichTextPaintContext& context) {
  YDrawer& d = *context.drawer;
  if (rowHeight.mode == YRichTextSize::kPixels && rowHeight.number != 0) {
    return d.ScaleY(rowHeight.number);
  }
  if (rowHeight.mode == YRichTextSize::kMetric) return d.GetMetric(rowHeight.metric);
  int32_t tallest = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    tallest = std::max(tallest, Cell(i)->GetMinimalHeight(context));
  }
  return Clamp32(int64_t{tallest} + 2 * Inset(d, padding, border));
}

void YRichTextRow::Paint(YRichTextPaintContext& context, YRect rect, bool selected) {
  YDrawer& d = *context.drawer;
  const bool s = PaintBackground(context, rect, selected, d.ScaleX(border), borderAlpha);
  const YRect inner = Shrunk(rect, Inset(d, padding, border));
  ComputeCellWidths(context, rect.right - rect.left + 1);
  int64_t x = inner.left;
  for (size_t i = 0; i < children.size(); ++i) {
    YRichTextCell& cell = *Cell(i);
    // Cells without a positive width, or whose right edge would pass the integer range, are not
    // painted but still move x on. x has 64 bits, so the test itself cannot overflow.
    if (cell.computedWidth > 0 && x + cell.computedWidth - 1 <= INT32_MAX) {
      cell.Paint(context,
                 {static_cast<int32_t>(x), inner.top, static_cast<int32_t>(x + cell.computedWidth - 1),
                  inner.bottom},
                 s);
    }
    x += int64_t{cell.computedWidth} + cellSpaces;
  }
}
