/*
 * Places members in a grid of cells with column and row spans, fixed or ratio sizes, and plastic
 * members whose one dimension follows from the other. Members fill the cells row by row at a
 * cursor, and their spans are packed into layoutData. ComputeSize derives the needed size and
 * leaves a height and a plastic mark on each row; Arrange reads those before replacing them, so it
 * depends on the pass before it. Both settle the column widths first and only then fit the rows
 * made up of plastic members.
 */
#include "gui/layout/ygridlayout.h"

#include <algorithm>
#include <limits>

#include "gui/style/ystyle.h"
#include "io/yxmlitem.h"

namespace {

// The largest span that fits the signed 16-bit half of layoutData it is stored in.
constexpr int32_t kMaxSpan = 32767;

int32_t Clamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Zero and negative spans become 1, so a member whose layoutData is 0 takes one cell; 70000
// becomes 32767.
int32_t SpanOf(int64_t n) { return static_cast<int32_t>(std::clamp<int64_t>(n, 1, kMaxSpan)); }

// The style's metric that holds the gap between columns.
constexpr int32_t kColumnGapMetric = 5;

}  // namespace

YGridLayout::YGridLayout(YControl* control, int32_t columnCount)
    : YLayout(control), columns(std::max(1, columnCount)) {
  AddRow();
}

// The low half of layoutData holds the columns and the high half the rows. Reading through int16_t
// makes 0xFFFF -1, which SpanOf turns into 1.
int32_t YGridLayout::HorizontalSpan(const YControl& m) {
  return SpanOf(static_cast<int16_t>(static_cast<uint32_t>(m.layoutData) & 0xFFFFu));
}

int32_t YGridLayout::VerticalSpan(const YControl& m) {
  return SpanOf(static_cast<int16_t>(static_cast<uint32_t>(m.layoutData) >> 16));
}

// Keeps the low half, so the horizontal span survives.
void YGridLayout::SetVerticalSpan(YControl& m, int32_t span) {
  const uint32_t low = static_cast<uint32_t>(m.layoutData) & 0xFFFFu;
  m.layoutData = static_cast<int32_t>(low | (static_cast<uint32_t>(SpanOf(span)) << 16));
}

// Null means a position outside the grid, an empty cell, or one covered by another member's span,
// as only a span's first cell holds its member.
YControl* YGridLayout::GetCell(int32_t column, int32_t row) const {
  if (column < 0 || column >= columns || row < 0 || row >= GetRowCount()) return nullptr;
  return cells[static_cast<size_t>(row) * columns + column];
}

void YGridLayout::AddRow() {
  rows.push_back(Row{});
  // Cells are stored row by row, so a new row is appended without moving the others.
  cells.resize(cells.size() + static_cast<size_t>(columns), nullptr);
  cursorRow = GetRowCount() - 1;
  cursorColumn = 0;
}

// The cursor may rest one row past the end. The row is added only when a cell in it is needed, so
// a full last row leaves no empty one behind.
void YGridLayout::Advance() {
  if (cursorRow == GetRowCount()) AddRow();
  if (++cursorColumn >= columns) {
    cursorColumn = 0;
    ++cursorRow;
  }
}

// The style is reached through the first member's window, so without a window or style only
// layoutspace counts. A negative sum gives no gap.
int32_t YGridLayout::ColumnGap() const {
  if (members.IsEmpty()) return 0;
  int64_t gap = layoutspace;
  const YControl* window = members[0]->window;
  YStyle* style = window != nullptr ? window->style : nullptr;
  if (style != nullptr) gap += style->GetMetric(kColumnGapMetric);
  return gap < 0 ? 0 : Clamp32(gap);
}

void YGridLayout::LoadDescription(const YXmlItem& element) {
  YLayout::LoadDescription(element);
  if (element.HasAttribute("columns")) {
    columns = std::max(1, element.GetAttribute().ToInt());
    // A new column count empties the cell table, so it has to be read before members are placed.
    cells.assign(static_cast<size_t>(columns) * rows.size(), nullptr);
    cursorColumn = std::min(cursorColumn, columns - 1);
  }
  if (element.HasAttribute("verticalfill"))
    verticalfill = element.GetAttribute().ToInt() != 0 ? 1 : 0;
}

void YGridLayout::LoadControlAttributes(YControl* member, const YXmlItem& element) {
  if (member == nullptr) return;
  if (element.HasAttribute("hspan")) {
    const int32_t n = element.GetAttribute().ToInt();
    // This moves the cursor over the covered cells, so it must run right after the member was
    // added and before the next one is.
    SetControlSpan(member, n, 1);
  }
  if (element.HasAttribute("vspan")) SetVerticalSpan(*member, element.GetAttribute().ToInt());
}

void YGridLayout::SetControlSpan(YControl* member, int32_t span, int32_t advance) {
  if (member == nullptr) return;
  const int32_t n = SpanOf(span);
  const uint32_t high = static_cast<uint32_t>(member->layoutData) & 0xFFFF0000u;
  member->layoutData = static_cast<int32_t>(high | static_cast<uint32_t>(n));
  if (advance != 0) {
    // The cursor stands just after the member's cell. The cells it covers stay empty; a
    // span past the row's end covers no more, so a huge span cannot add rows without end.
    const int32_t memberColumn = (cursorColumn + columns - 1) % columns;
    // With 4 columns, a member in column 1 leaves the cursor at 2, and a span of 5 covers min(5,
    // 3) = 3 cells. The two extra steps take the cursor to the start of the next row. layoutData
    // still holds 5, and the passes clip it to the grid.
    const int32_t covered = std::min(n, columns - memberColumn);
    for (int32_t i = 1; i < covered; ++i) Advance();
  }
}

// Only the cell is emptied: the cursor and the other members stay where they are.
void YGridLayout::RemoveControl(YControl* member) {
  YLayout::RemoveControl(member);
  const auto found = std::find(cells.begin(), cells.end(), member);
  if (found != cells.end() && member != nullptr) *found = nullptr;
}

void YGridLayout::AddControlDefault(YControl* member) {
  if (member == nullptr) return;
  if (cursorRow == GetRowCount()) AddRow();
  YControl*& cell = cells[static_cast<size_t>(cursorRow) * columns + cursorColumn];
  // A control already in the cell leaves the layout before the new one takes its place.
  if (cell != nullptr) RemoveControl(cell);
  cells[static_cast<size_t>(cursorRow) * columns + cursorColumn] = member;
  AddControl(member);
  // Spans left in layoutData from earlier use are reset to one cell. The cursor is not moved here,
  // as the step below does that.
  SetControlSpan(member, 1, 0);
  SetVerticalSpan(*member, 1);
  if (++cursorColumn >= columns) {
    cursorColumn = 0;
    ++cursorRow;
  }
}

// Gives rows of plastic members the height they need at the column widths just found. It must
// therefore run after the widths are final and before any row positions or totals are added up.
// Members that span several rows are left out.
void YGridLayout::FitPlasticRows(const std::vector<int64_t>& width) {
  for (int32_t r = 0; r < GetRowCount(); ++r) {
    if (!rows[r].allPlastic) continue;
    int64_t height = 0;
    for (int32_t c = 0; c < columns; ++c) {
      YControl* m = GetCell(c, r);
      if (m == nullptr || !m->flags.visible || !m->flags.plastic || VerticalSpan(*m) > 1) continue;
      height = std::max<int64_t>(height, PlasticLength(*m, 0, Clamp32(width[c])));
    }
    rows[r].height = Clamp32(height);
  }
}

uint8_t YGridLayout::GetPlasticFlags() {
  return SharedPlasticFlags(members, verticalfill ? 3 : 1);
}

// Sizes columns from single-cell members, then from spans, then sizes the rows, shares out the
// free space, and finally places the members. Returns the rectangle with its top moved below the
// grid.
YRect YGridLayout::Arrange(YControl* control, YRect rect) {
  static_cast<void>(control);
  const int32_t rowCount = GetRowCount();
  const int32_t rowGap = members.IsEmpty() ? 0 : GetGap();
  const int32_t columnGap = ColumnGap();
  std::vector<int64_t> fixed(static_cast<size_t>(columns), 0);
  std::vector<int64_t> ratio(static_cast<size_t>(columns), 0);
  std::vector<uint8_t> covered(static_cast<size_t>(columns), 0);
  auto spanAt = [&](int32_t c, const YControl& m) {
    // Clips a span at the last column, so the loops over covered columns stay in range.
    return std::min(HorizontalSpan(m), columns - c);
  };
  auto rowSpanAt = [&](int32_t r, const YControl& m) {
    return std::min(VerticalSpan(m), rowCount - r);
  };
  auto ownWidth = [](const YControl& m) -> int64_t {
    const int64_t own = m.IsCollapsed() ? std::max(m.size.x, m.collapsedSize.x) : m.size.x;
    return 2 * static_cast<int64_t>(m.effectiveLayoutBorder.x) + own;
  };

  // Column widths of the members that span one column.
  for (int32_t r = 0; r < rowCount; ++r) {
    // These rows get their height from the column widths later, so they have no say in the widths
    // here.
    if (rows[r].allPlastic) continue;
    for (int32_t c = 0; c < columns; ++c) {
      YControl* m = GetCell(c, r);
      if (m == nullptr || !m->flags.visible) continue;
      const int32_t s = spanAt(c, *m);
      if (s <= 1) {
        if (m->flags.plastic) {
          // Uses the row height left by the previous pass, since this pass computes row heights
          // further down.
          fixed[c] = std::max<int64_t>(fixed[c], PlasticLength(*m, 1, rows[r].height));
        } else if (m->layoutRatio.x != 0) {
          // A member with a ratio claims a share of the free width and does not raise the column's
          // fixed width.
          ratio[c] = std::max<int64_t>(ratio[c], m->layoutRatio.x);
        } else {
          fixed[c] = std::max(fixed[c], ownWidth(*m));
        }
      }
      for (int32_t k = c; k < c + s; ++k) covered[k] = 1;
    }
  }
  // Members that span several columns widen the columns they cover.
  for (int32_t c = 0; c < columns; ++c) {
    for (int32_t r = 0; r < rowCount; ++r) {
      YControl* m = GetCell(c, r);
      if (m == nullptr || !m->flags.visible) continue;
      const int32_t s = spanAt(c, *m);
      if (s < 2) continue;
      const int64_t need =
          m->flags.plastic ? PlasticLength(*m, 1, rows[r].height) : m->minimalSize.x;
      int64_t b = 0, d = 0, most = 0, fixedWithout = 0;
      for (int32_t k = c; k < c + s; ++k) {
        b += fixed[k];
        d += ratio[k];
        most = std::max(most, ratio[k]);
        if (ratio[k] == 0) fixedWithout += fixed[k];
      }
      if (m->layoutRatio.x < 1 && need > b) {
        if (most < 1) {
          // Columns without ratios share the shortfall equally and the first takes the remainder:
          // 31 missing over 3 columns adds 10 to each and 1 more to the first.
          const int64_t add = (need - b) / s;
          for (int32_t k = c; k < c + s; ++k) fixed[k] += add;
          fixed[c] += (need - b) % s;
        } else {
          // Where ratios exist, only those columns grow. A need of 100 with 40 in the other
          // columns leaves 60, which ratios 1 and 2 split into 20 and 40.
          const int64_t rest = need - fixedWithout;
          for (int32_t k = c; k < c + s; ++k) {
            if (ratio[k] > 0) fixed[k] = std::max(fixed[k], rest * ratio[k] / d);
          }
        }
      }
      // A spanning member with a larger ratio than its columns hands that ratio to its first
      // column.
      if (m->layoutRatio.x > most) ratio[c] = m->layoutRatio.x;
    }
  }
  // Row heights and ratios of the members that span one row.
  for (int32_t r = 0; r < rowCount; ++r) {
    Row& row = rows[r];
    int64_t height = 0;
    int32_t rowRatio = 0;
    bool anySolid = false;
    for (int32_t c = 0; c < columns; ++c) {
      YControl* m = GetCell(c, r);
      if (m == nullptr || !m->flags.visible || VerticalSpan(*m) > 1) continue;
      const int64_t own = m->IsCollapsed() ? m->collapsedSize.y : m->size.y;
      height = std::max(height, 2 * static_cast<int64_t>(m->effectiveLayoutBorder.y) + own);
      rowRatio = std::max(rowRatio, m->layoutRatio.y);
      anySolid = anySolid || !m->flags.plastic;
    }
    row.height = Clamp32(height);
    row.ratio = rowRatio;
    // A row without a counted solid member is marked plastic, an empty one included.
    // FitPlasticRows reads the mark below, and so does the next pass.
    row.allPlastic = anySolid ? 0 : 1;
  }
  if (verticalfill) {
    // Rows without a ratio keep their height; the rest of the rectangle, less the gaps, is for the
    // ratio rows.
    int64_t freeHeight = static_cast<int64_t>(rect.bottom) - rect.top + 1;
    int64_t counted = 0;
    int64_t sum = 0;
    for (const Row& row : rows) {
      if (row.ratio <= 0) freeHeight -= row.height;
      if (row.ratio > 0 || row.height >= 1) ++counted;
      if (row.ratio > 0) sum += row.ratio;
    }
    freeHeight -= (counted - 1) * rowGap;
    for (Row& row : rows) {
      if (row.ratio <= 0 || sum <= 0) continue;
      // Free height and ratio sum both shrink as rows are served, so rounding loses no pixel: 100
      // over three equal ratios gives 33, 33 and 34.
      const int64_t height = std::max<int64_t>(0, freeHeight * row.ratio / sum);
      row.height = Clamp32(height);
      freeHeight -= height;
      sum -= row.ratio;
    }
  }
  // Column widths: the ratio columns share what the fixed ones and the gaps leave.
  int64_t coveredCount = 0;
  int64_t ratioSum = 0;
  int64_t share = static_cast<int64_t>(rect.right) - rect.left + 1;
  for (int32_t c = 0; c < columns; ++c) {
    coveredCount += covered[c];
    if (ratio[c] > 0) {
      ratioSum += ratio[c];
    } else {
      share -= fixed[c];
    }
  }
  share -= columnGap * std::max<int64_t>(0, coveredCount - 1);
  std::vector<int64_t> width(fixed);
  for (int32_t c = 0; c < columns; ++c) {
    if (ratio[c] <= 0) continue;
    // A ratio column never gets less than its fixed width, and later columns split what is really
    // left. With a share of 100, equal ratios and a first column that needs 70, the result is 70
    // and 30.
    width[c] = std::max(fixed[c], ratioSum > 0 ? share * ratio[c] / ratioSum : 0);
    share -= width[c];
    ratioSum -= ratio[c];
  }
  FitPlasticRows(width);
  // One entry more than there are columns, so that a span reaching the last column still finds its
  // end in start[c + s].
  std::vector<int64_t> start(static_cast<size_t>(columns) + 1, rect.left);
  for (int32_t c = 0; c < columns; ++c)
    start[c + 1] = start[c] + width[c] + (covered[c] ? columnGap : 0);

  int64_t y = rect.top;
  for (int32_t r = 0; r < rowCount; ++r) {
    // A row of no height takes no gap, and its members are not placed.
    if (rows[r].height <= 0) continue;
    for (int32_t c = 0; c < columns; ++c) {
      YControl* m = GetCell(c, r);
      if (m == nullptr || !m->flags.visible) continue;
      const int32_t s = spanAt(c, *m);
      const int32_t t = rowSpanAt(r, *m);
      int64_t height = static_cast<int64_t>(t - 1) * rowGap;
      for (int32_t k = r; k < r + t; ++k) height += rows[k].height;
      // start already includes the gap, so the right edge takes it off again. Widths 30 and 40
      // with a gap of 5 start at 0 and 35, and the first column ends at 35 - 5 - 1 = 29.
      const YRect cell{Clamp32(start[c]), Clamp32(y), Clamp32(start[c + s] - columnGap - 1),
                       Clamp32(y + height - 1)};
      SetLayoutRect(*m, cell);
    }
    y += static_cast<int64_t>(rows[r].height) + rowGap;
  }
  // The gap after the last row is already in y, so what follows starts clear of the grid.
  rect.top = Clamp32(y);
  return rect;
}

// Measures through the getter and settles widths from the shortest spans to the longest, then adds
// the grid's height and raises the needed width.
void YGridLayout::ComputeSize(YControl* control, YSizeAccumulator& sizes,
                              const YLayoutSizeGetter& getter) {
  static_cast<void>(control);
  const int32_t rowCount = GetRowCount();
  const int32_t rowGap = members.IsEmpty() ? 0 : GetGap();
  const int32_t columnGap = ColumnGap();
  for (int32_t r = 0; r < rowCount; ++r) {
    Row& row = rows[r];
    // Heights and marks are rebuilt here, and the next Arrange starts out from them.
    row.height = 0;
    row.allPlastic = 1;
    for (int32_t c = 0; c < columns; ++c) {
      YControl* m = GetCell(c, r);
      if (m == nullptr || !m->flags.visible || VerticalSpan(*m) > 1) continue;
      row.height = std::max(row.height, getter.GetHeight(*m));
      if (!m->flags.plastic) row.allPlastic = 0;
    }
  }
  std::vector<int64_t> width(static_cast<size_t>(columns), 0);
  std::vector<int64_t> ratio(static_cast<size_t>(columns), 0);
  std::vector<uint8_t> used(static_cast<size_t>(columns), 0);
  auto spanAt = [&](int32_t c, const YControl& m) {
    return std::min(HorizontalSpan(m), columns - c);
  };
  bool any = false;
  int32_t fewest = std::numeric_limits<int32_t>::max();
  int32_t most = 0;
  for (int32_t c = 0; c < columns; ++c) {
    for (int32_t r = 0; r < rowCount; ++r) {
      YControl* m = GetCell(c, r);
      if (rows[r].allPlastic || m == nullptr || !m->flags.visible) continue;
      any = true;
      const int32_t s = spanAt(c, *m);
      fewest = std::min(fewest, s);
      most = std::max(most, s);
      used[c] = 1;
      if (s > 1) continue;
      const int64_t own =
          m->flags.plastic ? PlasticLength(*m, 1, rows[r].height) : getter.GetWidth(*m);
      width[c] = std::max(width[c], own);
      if (!m->flags.plastic) ratio[c] = std::max<int64_t>(ratio[c], m->layoutRatio.x);
    }
  }
  // Without a visible member in a row that is not all plastic, sizes stays as it came.
  if (!any) return;
  // Short spans go first, so a longer one sees the columns they widened and adds only what is
  // still missing.
  for (int32_t length = std::max(2, fewest); length <= most; ++length) {
    for (int32_t c = 0; c < columns; ++c) {
      for (int32_t r = 0; r < rowCount; ++r) {
        YControl* m = GetCell(c, r);
        if (rows[r].allPlastic || m == nullptr || !m->flags.visible || spanAt(c, *m) != length)
          continue;
        const int64_t need = getter.GetWidth(*m);
        int64_t total = 0, ratioTotal = 0, withoutRatio = 0;
        bool anyRatio = false;
        for (int32_t k = c; k < c + length; ++k) {
          total += width[k];
          ratioTotal += ratio[k];
          if (ratio[k] > 0)
            anyRatio = true;
          else
            withoutRatio += width[k];
        }
        if (anyRatio) {
          if (total >= need) continue;
          const int64_t rest = need - withoutRatio;
          for (int32_t k = c; k < c + length; ++k) {
            if (ratio[k] > 0) width[k] = std::max(width[k], rest * ratio[k] / ratioTotal);
          }
        } else if (total < need) {
          if (total > 0) {
            int64_t shortfall = need - total;
            // The shortfall is shared by current width, with both totals shrinking to avoid
            // rounding loss. Columns of 10 and 30 with a need of 60 lack 20; they get 5 and 15 and
            // end at 15 and 45.
            for (int32_t k = c; k < c + length && total > 0; ++k) {
              const int64_t add = shortfall * width[k] / total;
              shortfall -= add;
              total -= width[k];
              width[k] += add;
            }
          } else {
            // With no width to share by, the first column takes the whole need and the member's
            // ratio.
            width[c] = need;
            ratio[c] = std::max<int64_t>(ratio[c], m->layoutRatio.x);
          }
        }
      }
    }
  }
  int64_t ratioSum = 0;
  int64_t scale = 0;
  for (int32_t c = 0; c < columns; ++c) ratioSum += ratio[c];
  for (int32_t c = 0; c < columns; ++c) {
    // Finds the smallest common width at which every ratio column gets what it needs. Ratios 1 and
    // 2 with widths 20 and 30 ask for 60 and 45; 60 wins, and the widths become 20 and 40.
    if (ratio[c] > 0) scale = std::max(scale, ratioSum * width[c] / ratio[c]);
  }
  for (int32_t c = 0; c < columns; ++c) {
    if (ratio[c] > 0 && ratioSum > 0) width[c] = scale * ratio[c] / ratioSum;
  }
  FitPlasticRows(width);
  int64_t w = 0;
  int64_t nonEmpty = 0;
  for (int32_t c = 0; c < columns; ++c) {
    w += width[c];
    nonEmpty += used[c];
  }
  w += columnGap * std::max<int64_t>(0, nonEmpty - 1);
  int64_t h = 0;
  for (const Row& row : rows) {
    // Each row brings its own gap, the last one too, as in Arrange: heights of 20 and 30 with a
    // gap of 4 make 58.
    if (row.height >= 1) h += static_cast<int64_t>(row.height) + rowGap;
  }
  if (h == 0) h = rowGap;
  sizes.usedHeight = Clamp32(sizes.usedHeight + h);
  sizes.restHeight = Clamp32(sizes.restHeight - h);
  sizes.spaceLeft = 0;
  sizes.spaceRight = 0;
  // Has to read restHeight before it is raised to zero: the amount below zero, at most one row
  // gap, becomes spaceTop. A rest of -3 with a gap of 5 gives 3, and a positive rest gives 0.
  sizes.spaceTop = std::max(0, std::min(Clamp32(-static_cast<int64_t>(sizes.restHeight)), rowGap));
  sizes.restHeight = std::max(0, sizes.restHeight);
  sizes.restWidth = std::max(sizes.restWidth, Clamp32(w));
}
