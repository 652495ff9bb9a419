/*
 * Lays out child controls in a grid of columns and rows whose separating bars can be dragged with
 * the mouse. Each track keeps its size as a double. A layout pass first derives the minima from
 * the cells, then fits the sizes to the room and places the controls. Painting, hit testing and
 * placement all take track positions from the same helper, so bars and cells agree to the pixel. A
 * drag moves size between the two tracks beside the bar and then triggers a new layout. The sizes
 * are also written to and read from the window state.
 */
#include "gui/controls/ysplitter.h"

#include <algorithm>
#include <cmath>

#include "core/yintlimits.h"
#include "core/yvariant.h"
#include "gui/layout/yguityperegistry.h"
#include "gui/layout/ylayout.h"
#include "gui/style/ystyle.h"
#include "io/yattributes.h"
#include "io/yxmlitem.h"
#include "plugin/ycontrolevent.h"

namespace {

// Track sizes up to this count as not set yet, so SetCellControl may give them a starting size.
constexpr double kUnset = 1e-10;

// Limits the value before the cast, since converting a double outside the range of int32_t is
// undefined.
int32_t Trunc(double value) {
  return static_cast<int32_t>(std::clamp(std::trunc(value), double{kInt32Min}, double{kInt32Max}));
}

// The first pixel of every track, the client edge at start, gap pixels between tracks.
std::vector<int32_t> TrackStarts(const std::vector<YSplitter::Track>& tracks, int32_t start, int32_t gap) {
  std::vector<int32_t> starts;
  int64_t at = start;
  for (const YSplitter::Track& track : tracks) {
    starts.push_back(static_cast<int32_t>(std::clamp<int64_t>(at, INT32_MIN, INT32_MAX)));
    // Fractions are cut track by track, so each start is a whole pixel while the stored sizes keep
    // their fractions. With sizes 50.5 and 30, a start of 0 and a gap of 5, the first track ends
    // at 49 and the second starts at 55. The sum is kept in 64 bits and limited only when stored.
    const int64_t last = Trunc(static_cast<double>(at) + track.size - 1);
    at = last + 1 + gap;
  }
  return starts;
}

// The bar after which track a coordinate lies in, -1 for none.
int32_t BarAt(const std::vector<YSplitter::Track>& tracks, int32_t start, int32_t gap, int32_t at) {
  const std::vector<int32_t> starts = TrackStarts(tracks, start, gap);
  // The last track has no bar after it. The whole gap counts as the bar, including the spacing on
  // both sides: a track of 50 from 0 with a gap of 10 is hit from 50 to 59.
  for (size_t c = 0; c + 1 < tracks.size(); ++c) {
    const double from = starts[c] + tracks[c].size;
    if (at >= from && at < starts[c + 1]) return static_cast<int32_t>(c);
  }
  return -1;
}

// "row0", "columns1" ...: a track's attribute in the window state.
YString TrackKey(const char* prefix, size_t index) {
  YString key = YString::ConstructFromAscii(prefix);
  key.Append(YString::FromInteger(static_cast<int64_t>(index)));
  return key;
}

class SplitterCreator : public YGuiTypeCreator {
 public:
  SplitterCreator() : YGuiTypeCreator(YString::ConstructFromAscii("splitter")) {}
  using YGuiTypeCreator::Create;
  // The splitter joins the parent's layout before its own description is loaded. Without a parent
  // nothing is created.
  void Create(YControl* parent, const YXmlItem& element, bool addToLayout) override {
    if (parent == nullptr) return;
    auto* splitter = new YSplitter(parent, element.GetAttributeText("name", YString()), false);
    YGuiTypeRegistry::JoinLayout(parent, splitter, element, addToLayout);
    // The children come with the description, so the cells are filled there.
    splitter->LoadDescription(element);
  }
};

}  // namespace

YSplitter::YSplitter(YControl* parentControl, const YString& controlName, bool framed)
    : YControl(parentControl, controlName) {
  controlType = framed ? kControlPanel : kControlNoBackground;
  flags.tabStop = 0;
  flags.useParentHelp = framed ? 0 : 1;
  flags.hotTracking = 1;
  flags.showsPressed = 1;
  // The cells give the minimal size, not the children's places.
  flags.minimalSizeFromChildren = 0;
}

// Negative counts become 0. Cells whose column and row exist in both grids keep their contents,
// and tracks that remain keep their sizes.
void YSplitter::SetCellCount(int32_t columnCount, int32_t rowCount) {
  columnCount = std::max(columnCount, 0);
  rowCount = std::max(rowCount, 0);
  std::vector<Cell> resized(static_cast<size_t>(columnCount) * static_cast<size_t>(rowCount));
  for (int32_t r = 0; r < std::min(rowCount, GetRowCount()); ++r) {
    for (int32_t c = 0; c < std::min(columnCount, GetColumnCount()); ++c) {
      // Cells are stored row by row, so an index changes with the column count: going from 2 to 3
      // columns moves column 1 of row 1 from index 3 to 4. The old count is needed here, which is
      // why the tracks are resized only after the copy.
      resized[static_cast<size_t>(r) * columnCount + c] = cells[static_cast<size_t>(r) * GetColumnCount() + c];
    }
  }
  cells = std::move(resized);
  columns.resize(static_cast<size_t>(columnCount));
  rows.resize(static_cast<size_t>(rowCount));
  Relayout();
}

// Places outside the grid are ignored, and null empties a cell without touching its tracks. The
// first control with a positive layout ratio gives an unset track its starting size, and later
// ones in that track no longer change it. No layout is started here.
void YSplitter::SetCellControl(int32_t column, int32_t row, YControl* control) {
  if (column < 0 || row < 0 || column >= GetColumnCount() || row >= GetRowCount()) return;
  cells[static_cast<size_t>(row) * GetColumnCount() + column].control = control;
  if (control == nullptr) return;
  Track& x = columns[static_cast<size_t>(column)];
  if (x.size <= kUnset) {
    x.size = control->layoutRatio.x;
    x.changed = true;
  }
  Track& y = rows[static_cast<size_t>(row)];
  if (y.size <= kUnset) {
    y.size = control->layoutRatio.y;
    y.changed = true;
  }
}

// The base loads the children first, since the cells are filled from them, row by row. With 2
// columns, 2 rows and 3 children the last cell stays empty. Children beyond the number of cells
// get no cell.
void YSplitter::LoadDescription(const YXmlItem& element) {
  YControl::LoadDescription(element);
  if (element.HasAttribute("background")) {
    controlType = element.GetAttribute().ToBool() != 0 ? kControlControl : kControlNoBackground;
  }
  const int32_t columnCount = yxml::ReadInt(element, "columns", 1);
  const int32_t rowCount = yxml::ReadInt(element, "rows", 1);
  SetCellCount(columnCount, rowCount);
  if (columnCount < 1 || rowCount < 1) return;
  int32_t next = 0;
  for (int32_t r = 0; r < rowCount && next < children.GetCount(); ++r) {
    for (int32_t c = 0; c < columnCount && next < children.GetCount(); ++c) {
      SetCellControl(c, r, children[next++]);
    }
  }
}

// No style or a negative metric counts as 0, so a gap never gets narrower than its spacing through
// the style.
int32_t YSplitter::Metric(int32_t index) const {
  const YStyle* activeStyle = GetStyle();
  return activeStyle != nullptr ? std::max(activeStyle->GetMetric(index), 0) : 0;
}

// The spacing is kept free on both sides of the bar: a bar of 4 with a spacing of 3 makes a gap of
// 10.
int32_t YSplitter::ColumnGap() const { return Metric(kMetricVSplitterSize) + 2 * spacing; }
int32_t YSplitter::RowGap() const { return Metric(kMetricHSplitterSize) + 2 * spacing; }

// A track's minimum is the largest need among its cells plus one pixel. A control 40 wide with a
// border of 3 needs 46, so its column gets 47. Empty cells and hidden controls count as 1. The
// minima are reset first, so they can shrink again when a control is hidden.
void YSplitter::ComputeMinima() {
  for (Track& t : columns) t.minimum = 1;
  for (Track& t : rows) t.minimum = 1;
  const int32_t columnCount = GetColumnCount();
  for (size_t i = 0; i < cells.size(); ++i) {
    Cell& cell = cells[i];
    const YControl* k = cell.control;
    if (k != nullptr && k->flags.visible) {
      cell.minimalWidth = Trunc(k->minimalSize.x + 2.0 * k->effectiveLayoutBorder.x);
      cell.minimalHeight = Trunc(k->minimalSize.y + 2.0 * k->effectiveLayoutBorder.y);
    } else {
      cell.minimalWidth = cell.minimalHeight = 1;
    }
    Track& column = columns[i % static_cast<size_t>(columnCount)];
    Track& row = rows[i / static_cast<size_t>(columnCount)];
    column.minimum = std::max(column.minimum, Trunc(1.0 + cell.minimalWidth));
    row.minimum = std::max(row.minimum, Trunc(1.0 + cell.minimalHeight));
  }
}

// Makes the tracks fill the available pixels in up to three steps: raise sizes to their minima,
// scale the stretchable tracks into what the fixed ones leave, then even out tracks that scaling
// pushed below their minimum. Without any room the sizes are left alone, so they are still there
// when the room returns.
void YSplitter::DistributeSizes(int32_t available, std::vector<Track>& tracks) {
  if (available < 1) return;
  double stretchTotal = 0;
  double fixedTotal = 0;
  for (Track& t : tracks) {
    if (t.size < t.minimum) {
      t.size = t.minimum;
      t.changed = true;
    }
    if (t.stretchable) {
      // Fixed tracks always go back to their minimum, so only stretchable ones keep a proportion
      // from one layout to the next.
      stretchTotal += std::max(t.size, 1.0);
    } else {
      t.size = t.minimum;
      t.changed = true;
      fixedTotal += std::max(t.minimum, 1);
    }
  }
  if (stretchTotal >= 1) {
    const double free = std::max(available - fixedTotal, 0.0);
    if (free != stretchTotal) {
      for (Track& t : tracks) {
        if (!t.stretchable) continue;
        // Scaling keeps the proportions: with 240 pixels free, sizes of 100 and 60 become 150 and
        // 90. The limits keep a track between one pixel and the free room, with one pixel winning
        // when nothing is free.
        t.size = std::max(std::min(t.size * free / stretchTotal, free), 1.0);
        t.changed = true;
      }
    }
  } else {
    int64_t left = available;
    auto remaining = static_cast<int64_t>(tracks.size());
    for (Track& t : tracks) {
      // With no stretchable track the room is shared evenly. Dividing what is left by the tracks
      // still to come leaves no remainder over: 100 pixels for 3 tracks give 33, 33 and 34.
      const int64_t share = left / remaining--;
      t.size = static_cast<double>(share);
      t.changed = true;
      left -= share;
    }
  }
  // Give tracks below their minimum what the others have beyond theirs, when that covers it.
  double deficit = 0;
  double surplus = 0;
  for (const Track& t : tracks) {
    // Only whole pixels count, so a fraction left by scaling starts no correction.
    const double d = std::trunc(t.size - t.minimum);
    if (d < 0) deficit -= d;
    if (d > 0) surplus += d;
  }
  // When the surplus cannot cover the deficit, the scaled sizes stand and some tracks stay below
  // their minimum.
  if (deficit < 1 || surplus < deficit) return;
  for (Track& t : tracks) {
    if (t.size < t.minimum) t.size = t.minimum;
  }
  for (Track& t : tracks) {
    if (deficit <= 0) break;
    if (!t.stretchable || t.size <= t.minimum) continue;
    // Earlier tracks give first, each down to its minimum at most. Sizes of 20 and 180 with minima
    // of 50 and 40 have a deficit of 30 and end at 50 and 150.
    const double given = std::min(t.size - t.minimum, deficit);
    t.size -= given;
    deficit -= given;
    t.changed = true;
  }
}

// The minima are recomputed first, so the answer reflects the children's present state. The sums
// use 64 bits and are capped at the end.
YExtent YSplitter::GetMinimalSize() {
  ComputeMinima();
  int64_t width = std::max<int64_t>(GetColumnCount() - 1, 0) * ColumnGap();
  int64_t height = std::max<int64_t>(GetRowCount() - 1, 0) * RowGap();
  for (const Track& t : columns) width += t.minimum;
  for (const Track& t : rows) height += t.minimum;
  return {static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)),
          static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX))};
}

// Bit 1 stands for the horizontal and bit 2 for the vertical direction. One visible control with a
// positive ratio is enough to set a bit.
uint8_t YSplitter::GetPlasticFlags() {
  uint8_t bits = 0;
  for (const Cell& cell : cells) {
    const YControl* k = cell.control;
    if (k == nullptr || !k->flags.visible) continue;
    if (k->layoutRatio.x > 0) bits |= 1;
    if (k->layoutRatio.y > 0) bits |= 2;
  }
  return bits;
}

// The base must run first, as the client rectangle is read right after it. Sizes are then fitted
// to the room without the gaps, and only after that are the cells computed from them.
void YSplitter::UpdateGeometry() {
  YControl::UpdateGeometry();
  ComputeMinima();
  // The client rectangle is inclusive, hence the + 1. The 64-bit arithmetic keeps extreme
  // coordinates from overflowing.
  const int64_t width = static_cast<int64_t>(clientRect.right) - clientRect.left + 1;
  const int64_t height = static_cast<int64_t>(clientRect.bottom) - clientRect.top + 1;
  const int64_t columnRoom = width - std::max<int64_t>(GetColumnCount() - 1, 0) * ColumnGap();
  const int64_t rowRoom = height - std::max<int64_t>(GetRowCount() - 1, 0) * RowGap();
  DistributeSizes(static_cast<int32_t>(std::clamp<int64_t>(columnRoom, 0, INT32_MAX)), columns);
  DistributeSizes(static_cast<int32_t>(std::clamp<int64_t>(rowRoom, 0, INT32_MAX)), rows);
  // Cell rectangles count from the corner of the client area, so the tracks start at 0 here.
  // Painting and hit testing start at the client edge instead.
  const std::vector<int32_t> xs = TrackStarts(columns, 0, ColumnGap());
  const std::vector<int32_t> ys = TrackStarts(rows, 0, RowGap());
  const int32_t columnCount = GetColumnCount();
  for (size_t i = 0; i < cells.size(); ++i) {
    YControl* k = cells[i].control;
    if (k == nullptr) continue;
    const size_t c = i % static_cast<size_t>(columnCount);
    const size_t r = i / static_cast<size_t>(columnCount);
    const YRect cell{xs[c], ys[r], Trunc(xs[c] + columns[c].size - 1), Trunc(ys[r] + rows[r].size - 1)};
    SetLayoutRect(*k, cell);
  }
}

// Where a column gap crosses a row gap both bars are reported, so one drag can move both. A point
// outside the client area finds none and leaves the grab offsets alone.
void YSplitter::HitTestBars(int32_t x, int32_t y, bool remember, int32_t& columnBar, int32_t& rowBar) {
  columnBar = rowBar = -1;
  if (x < clientRect.left || x > clientRect.right || y < clientRect.top || y > clientRect.bottom) return;
  columnBar = BarAt(columns, clientRect.left, ColumnGap(), x);
  rowBar = BarAt(rows, clientRect.top, RowGap(), y);
  if (!remember) return;
  if (columnBar >= 0) {
    const size_t c = static_cast<size_t>(columnBar);
    // Remembers how far into the gap the press landed, so the bar does not jump under the pointer:
    // with a gap from 50, a press at 52 stores 2.
    grabX = x - Trunc(TrackStarts(columns, clientRect.left, ColumnGap())[c] + columns[c].size);
  }
  if (rowBar >= 0) {
    const size_t r = static_cast<size_t>(rowBar);
    grabY = y - Trunc(TrackStarts(rows, clientRect.top, RowGap())[r] + rows[r].size);
  }
}

void YSplitter::Paint(YDrawer& drawer) {
  YStyle* activeStyle = GetStyle();
  if (activeStyle == nullptr) return;
  const std::vector<int32_t> xs = TrackStarts(columns, clientRect.left, ColumnGap());
  const int32_t barWidth = Metric(kMetricVSplitterSize);
  for (size_t c = 0; c + 1 < columns.size(); ++c) {
    // The bar starts after the spacing, so it is thinner than the area that reacts to the mouse.
    const int32_t from = Trunc(xs[c] + columns[c].size) + spacing;
    activeStyle->PaintSplitter(this, drawer, {from, clientRect.top, from + barWidth - 1, clientRect.bottom},
                               kBarBetweenColumns, static_cast<int32_t>(c) == draggedColumn);
  }
  const std::vector<int32_t> ys = TrackStarts(rows, clientRect.top, RowGap());
  const int32_t barHeight = Metric(kMetricHSplitterSize);
  for (size_t r = 0; r + 1 < rows.size(); ++r) {
    const int32_t from = Trunc(ys[r] + rows[r].size) + spacing;
    activeStyle->PaintSplitter(this, drawer, {clientRect.left, from, clientRect.right, from + barHeight - 1},
                               kBarBetweenRows, static_cast<int32_t>(r) == draggedRow);
  }
}

// Moves size between the two tracks beside the bar and leaves all others alone. An index of -1,
// for a direction that is not being dragged, changes nothing and returns false.
bool YSplitter::DragBar(std::vector<Track>& tracks, int32_t index, int32_t offset, int32_t gap) {
  if (index < 0 || static_cast<size_t>(index) + 1 >= tracks.size()) return false;
  double target = offset;
  // Takes off the tracks and gaps before the bar, cut to whole pixels just as in TrackStarts,
  // which leaves the wanted size of the track before it.
  for (int32_t k = 0; k < index; ++k) target -= std::trunc(tracks[static_cast<size_t>(k)].size + gap);
  Track& a = tracks[static_cast<size_t>(index)];
  Track& b = tracks[static_cast<size_t>(index) + 1];
  const double pair = std::trunc(a.size + b.size);
  // The pair's sum stays fixed. With sizes of 100 and 80, a minimum of 30 for the second and a
  // target of 170, the pair becomes 150 and 30. If the two minima do not fit together, the first
  // track's minimum wins.
  const double size = std::max(std::min(target, pair - b.minimum), static_cast<double>(a.minimum));
  const bool moved = size != a.size || pair - size != b.size;
  a.size = size;
  b.size = pair - size;
  a.changed = b.changed = true;
  return moved;
}

// Before the window has been laid out there is nothing to update. A splitter that is itself the
// window lays out all of it again, otherwise its own subtree is enough.
void YSplitter::Refit() {
  if (!window->flags.windowLaidOut) return;
  if (IsWindow()) {
    RelayoutWindow();
  } else {
    Invalidate();
    UpdateGeometryTree();
  }
}

// A press on a bar starts the drag, moves resize, and the release ends it. Presses, releases and
// moves are consumed even when no bar is involved.
int32_t YSplitter::ProcessEvent(YControlEvent& event) {
  const YPoint local{event.position.x - windowPosition.x, event.position.y - windowPosition.y};
  switch (event.type) {
    case YControlEvent::kLeftDown: {
      int32_t columnBar = -1;
      int32_t rowBar = -1;
      HitTestBars(local.x, local.y, true, columnBar, rowBar);
      if (columnBar >= 0 || rowBar >= 0) {
        draggedColumn = columnBar;
        draggedRow = rowBar;
        Invalidate();
      }
      return 1;
    }
    case YControlEvent::kLeftUp:
      draggedColumn = draggedRow = -1;
      Invalidate();
      return 1;
    case YControlEvent::kMouseMove: {
      if (flags.leftPressed == 0 || (draggedColumn < 0 && draggedRow < 0)) return 1;
      bool moved = DragBar(columns, draggedColumn, local.x - grabX - clientRect.left, ColumnGap());
      // DragBar stands before the || so that the rows are moved even when the columns already
      // have.
      moved = DragBar(rows, draggedRow, local.y - grabY - clientRect.top, RowGap()) || moved;
      if (moved) Refit();
      return 1;
    }
    default:
      return YControl::ProcessEvent(event);
  }
}

int32_t YSplitter::GetCursorAt(YPoint point, const YCursorImage*& description) {
  int32_t columnBar = draggedColumn;
  int32_t rowBar = draggedRow;
  // During a drag the cursor stays that of the dragged bars, even when the pointer leaves them.
  // The test passes false so that merely hovering does not overwrite the grab offsets.
  if (columnBar < 0 && rowBar < 0) HitTestBars(point.x, point.y, false, columnBar, rowBar);
  if (columnBar >= 0) return rowBar >= 0 ? kCursorBoth : kCursorColumns;
  if (rowBar >= 0) return kCursorRows;
  return YControl::GetCursorAt(point, description);
}

bool YSplitter::SaveWindowState(YXmlItem& state) {
  YControl::SaveWindowState(state);
  auto write = [&state](const char* prefix, const std::vector<Track>& tracks) {
    for (size_t i = 0; i < tracks.size(); ++i) {
      YVariant value;
      value.SetDouble(tracks[i].size);
      state.SetAttribute(YHashedName(TrackKey(prefix, i)), value);
    }
  };
  // These prefixes are the attribute names LoadWindowState looks for, so both places must change
  // together.
  write("row", rows);
  write("columns", columns);
  return true;
}

// Tracks without a stored size keep theirs, and stored sizes beyond the present tracks are
// ignored. The values go in as they are: the next UpdateGeometry fits them to the minima and the
// room.
void YSplitter::LoadWindowState(const YXmlItem& state) {
  YControl::LoadWindowState(state);
  auto read = [&state](const char* prefix, std::vector<Track>& tracks) {
    for (size_t i = 0; i < tracks.size(); ++i) {
      if (state.HasAttribute(YHashedName(TrackKey(prefix, i)))) {
        const double loaded = state.GetAttribute().ToDouble();
        // A size that is no number would poison every later layout.
        if (std::isfinite(loaded)) tracks[i].size = loaded;
      }
      tracks[i].changed = true;
    }
  };
  read("row", rows);
  read("columns", columns);
}

YGuiTypeCreator* MakeSplitterCreator() { return new SplitterCreator(); }
