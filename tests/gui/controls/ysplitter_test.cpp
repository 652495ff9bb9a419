/*
 * Exercises a splitter's size arithmetic, layout, bar dragging, saved state and XML description.
 * The distribution cases call the static size function directly, while the fixture lays out two
 * panels in a window whose style records painted bars instead of drawing them. Fixture tests start
 * from columns of 100 and 300 pixels in a 410-pixel splitter, the gap between them taking the
 * other 10, and drive it with native mouse events or with further layouts. The description tests
 * build splitters from XML items and look at the resulting cells and sizes.
 */
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/ysplitter.h"

#include <gtest/gtest.h>

#include <vector>

#include "controls_test_util.h"
#include "core/yvariant.h"
#include "gui/controls/ystatic.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::T;
using controlstest::Place;
using controltest::Tree;
using Track = YSplitter::Track;

// Bars 6 pixels wide, so two columns lie 6 + 2 x 2 pixels apart; painted bars are recorded.
class BarStyle : public YFlatTestStyle {
 public:
  // Metrics other than the two bar sizes are 0, so no other spacing read through this method
  // enters the expected positions.
  int32_t GetMetric(int32_t index) const override {
    return index == YSplitter::kMetricVSplitterSize || index == YSplitter::kMetricHSplitterSize ? 6 : 0;
  }
  void PaintSplitter(YControl*, YDrawer&, YRect rect, int32_t kind, bool dragged) override {
    bars.push_back({rect, kind, dragged});
  }
  struct Bar {
    YRect rect;
    int32_t kind;
    bool dragged;
  };
  std::vector<Bar> bars;
};

std::vector<Track> Tracks(std::initializer_list<std::pair<double, int32_t>> sizes, bool stretchable = true) {
  std::vector<Track> tracks;
  for (const auto& [size, minimum] : sizes) tracks.push_back({size, false, minimum, stretchable});
  return tracks;
}

std::vector<double> Sizes(const std::vector<Track>& tracks) {
  std::vector<double> out;
  for (const Track& t : tracks) out.push_back(t.size);
  return out;
}

TEST(SplitterSizes, DistributionScalesClampsAndSharesEvenly) {
  struct Case {
    std::vector<Track> tracks;
    int32_t available;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {Tracks({{100, 21}, {300, 21}}), 800, {200, 600}},
      // No surplus covers the deficit, so both stay below their minimum.
      {Tracks({{100, 80}, {100, 80}}), 100, {50, 50}},
      // Without stretchable tracks the last ones take the remainder.
      {Tracks({{5, 1}, {5, 1}, {5, 1}}, false), 10, {3, 3, 4}},
      // The first stretchable track above its minimum pays for the one below.
      {Tracks({{300, 10}, {10, 60}}), 300, {240, 60}},
      // Nothing to share.
      {Tracks({{100, 21}, {300, 21}}), 0, {100, 300}},
  };
  for (const Case& c : cases) {
    std::vector<Track> tracks = c.tracks;
    YSplitter::DistributeSizes(c.available, tracks);
    // The first case doubles both tracks, as 400 pixels become 800. In the fourth, 10 scaled by
    // 300/310 stays far below its minimum of 60, so it is raised to 60 and the first track is left
    // with 240. A room of 0 leaves the sizes as they were instead of collapsing them.
    EXPECT_EQ(Sizes(tracks), c.expected) << c.available;
  }
}

// Two columns of 100 and 300 pixels whose cells need 20 pixels each (minimum 21).
class SplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.window->style = &style;
    splitter = new YSplitter(t.window, T("S"), false);
    for (int32_t i = 0; i < 2; ++i) {
      panels[i] = new YPanel(splitter, T(i == 0 ? "A" : "B"), false);
      panels[i]->layoutPlacement = 16;
      panels[i]->flags.layoutSaveRatioX = panels[i]->flags.layoutSaveRatioY = 0;
    }
    splitter->SetCellCount(2, 1);
    splitter->SetCellControl(0, 0, panels[0]);
    splitter->SetCellControl(1, 0, panels[1]);
    // A width of 410 less the 10-pixel gap leaves exactly 400, so these two sizes pass through the
    // layout unscaled.
    splitter->columns[0].size = 100;
    splitter->columns[1].size = 300;
    splitter->rows[0].size = 50;
    Place(splitter, 0, 0, 410, 50);
    t.Show();
    // The cells' needs, as a sizing pass would have left them.
    for (YPanel* panel : panels) panel->minimalSize = {20, 20};
    // The column minima come from the panels' needs, which were set after the window was shown, so
    // the layout has to run once more.
    Layout(410);
  }
  // The window positions are updated last, because Drag reads them to turn splitter coordinates
  // into window coordinates.
  void Layout(int32_t width) {
    Place(splitter, 0, 0, width, 50);
    splitter->UpdateGeometry();
    splitter->UpdateWindowPositions();
  }
  // From and to in the splitter's coordinates.
  void Drag(int32_t from, int32_t to) {
    const YPoint at = splitter->windowPosition;
    t.native->Press(YControlEvent::kLeftDown, at.x + from, at.y + 10);
    t.native->MouseMove(at.x + to, at.y + 10);
    t.native->Press(YControlEvent::kLeftUp, at.x + to, at.y + 10);
  }

  // Declared before the tree and so destroyed after it, since the tree's window holds a pointer to
  // this style.
  BarStyle style;
  Tree t{600, 100};
  YSplitter* splitter = nullptr;
  YPanel* panels[2] = {};
};

TEST_F(SplitterTest, CellsArePlacedSideBySideWithTheBarRegionBetween) {
  EXPECT_EQ(splitter->columns[0].minimum, 21);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{100, 300}));
  EXPECT_EQ(panels[0]->position.x, 0);
  EXPECT_EQ(panels[0]->size.x, 100);
  // The second column starts after the first column, the bar and its margins: 100 + 2 + 6 + 2 =
  // 110.
  EXPECT_EQ(panels[1]->position.x, 110);
  EXPECT_EQ(panels[1]->size.x, 300);
  EXPECT_EQ(splitter->GetMinimalSize(), (YExtent{21 + 10 + 21, 21}));
  // Bars painted during setup are dropped, so that the count below covers a single paint.
  style.bars.clear();
  splitter->Invalidate();
  t.native->Tick();
  ASSERT_EQ(style.bars.size(), 1u);
  // Rectangles include their right and bottom edges: the gap covers 100 to 109 and the bar 102 to
  // 107, with two pixels free on each side.
  EXPECT_EQ(style.bars[0].rect, (YRect{102, 0, 107, 49}));
  EXPECT_EQ(style.bars[0].kind, YSplitter::kBarBetweenColumns);
  EXPECT_FALSE(style.bars[0].dragged);
}

TEST_F(SplitterTest, DraggingTheBarMovesSpaceBetweenItsColumnsWithinTheirMinima) {
  int32_t column = -1;
  int32_t row = -1;
  splitter->HitTestBars(104, 10, false, column, row);
  // A bar is named by the column before it; -1 means that no bar of that direction was hit.
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(controltest::CursorAt(*splitter, {104, 10}), YSplitter::kCursorColumns);
  Drag(104, 1000);
  // The two columns share 400 pixels, so the first can grow to 400 - 21 = 379 before the second
  // reaches its minimum.
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{379, 21}));
  // The gap now begins at 379, so the press has to follow the bar to its new place.
  Drag(379 + 4, -1000);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{21, 379}));
  // The grab offset keeps the bar where the pointer took it.
  Drag(21 + 1, 21 + 1 + 50);
  // The gap starts at 21 and the painted bar at 23, so the press at 22 shows that the margin takes
  // the drag as well. Moving by 50 gives 21 + 50 = 71.
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{71, 329}));
  EXPECT_EQ(splitter->draggedColumn, -1);
}

TEST_F(SplitterTest, APressAwayFromTheBarsIsConsumedAndStartsNothing) {
  // With the right cell's control hidden its area is the splitter's own.
  panels[1]->flags.visible = 0;
  const YPoint at = splitter->windowPosition;
  EXPECT_NE(t.native->Press(YControlEvent::kLeftDown, at.x + 200, at.y + 10), 0);
  EXPECT_EQ(splitter->draggedColumn, -1);
  t.native->MouseMove(at.x + 300, at.y + 10);
  t.native->Press(YControlEvent::kLeftUp, at.x + 300, at.y + 10);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{100, 300}));
}

TEST_F(SplitterTest, SavedSizesComeBackScaledToTheRoomAvailable) {
  YXmlItem state;
  splitter->columns[0].size = 150;
  splitter->columns[1].size = 250;
  splitter->SaveWindowState(state);
  ASSERT_TRUE(state.HasAttribute("columns1"));
  // HasAttribute also makes the found attribute the one that GetAttribute returns, so the two
  // calls belong together.
  EXPECT_DOUBLE_EQ(state.GetAttribute().ToDouble(), 250);
  ASSERT_TRUE(state.HasAttribute("row0"));
  // Equal sizes are put in first: if loading did nothing, the layout would give 400 and 400.
  splitter->columns[0].size = 10;
  splitter->columns[1].size = 10;
  // A size that is no number is not taken.
  state.SetAttribute("row0", YVariant()).SetText(YString("nan"));
  splitter->LoadWindowState(state);
  // The room is 810 - 10 = 800, twice the saved 150 + 250, so both columns double.
  Layout(810);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{300, 500}));
  EXPECT_EQ(splitter->rows[0].size, 50);
}

TEST(SplitterDescription, ChildrenFillTheCellsRowByRowAndGiveTheirRatios) {
  Tree t{300, 200};
  YXmlItem element;
  element.SetAttribute("columns", YVariant()).SetText(YString("2"));
  element.SetAttribute("rows", YVariant()).SetText(YString("2"));
  element.SetAttribute("background", YVariant()).SetText(YString("1"));
  for (const char* ratio : {"30", "70", "50"}) {
    YXmlItem* child = element.AppendSubItem(YString("splitter"));
    child->SetAttribute("layoutratiox", YVariant()).SetText(YString::ConstructFromAscii(ratio));
  }
  auto* splitter = new YSplitter(t.window, T("S"), false);
  splitter->LoadDescription(element);
  EXPECT_EQ(splitter->controlType, kControlControl);
  ASSERT_EQ(splitter->GetColumnCount(), 2);
  ASSERT_EQ(splitter->GetRowCount(), 2);
  ASSERT_EQ(splitter->children.GetCount(), 3);
  // Cells are numbered row by row, so index 2 is the first cell of the second row. Its ratio of 50
  // does not disturb the first column's 30.
  EXPECT_EQ(splitter->cells[2].control, splitter->children[2]);
  EXPECT_EQ(splitter->cells[3].control, nullptr);
  EXPECT_EQ(Sizes(splitter->columns), (std::vector<double>{30, 70}));
}

TEST(SplitterDescription, CountsBelowOneLeaveTheCellsEmpty) {
  Tree t;
  YXmlItem element;
  element.SetAttribute("columns", YVariant()).SetText(YString("0"));
  element.AppendSubItem(YString("panel"));
  auto* splitter = new YSplitter(t.window, T("S"), false);
  splitter->LoadDescription(element);
  EXPECT_TRUE(splitter->cells.empty());
  // Without columns the width is 0, while the height is still 1.
  EXPECT_EQ(splitter->GetMinimalSize(), (YExtent{0, 1}));
}

}  // namespace
