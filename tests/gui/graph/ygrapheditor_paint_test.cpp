// The graph editor's painting: the built-in labels and grid, the graph passes and the
// helpers graphs call while they paint.
#include <gtest/gtest.h>

#include <algorithm>

#include "graph_test_util.h"
#include "gui/graph/ygrapheditor.h"

namespace {

using graphtest::EditorScreen;

// Paints a real editor into a drawer that records its calls as text, then reads rectangles and
// labels back out of that log, so the pixel expectations need no bitmap. Small probe classes take
// the place of a graph or a drawer to show the order of the passes or the editor's state in the
// middle of a paint. Each test builds its own screen, and a font has to be set on the drawer
// before labels are expected.
class NamedGraph : public YGraph {
 public:
  NamedGraph(std::vector<int>* paintLog, int graphId) : log(paintLog), id(graphId) {}
  void Paint(YGraphEditor& editor, YDrawer& drawer) override {
    static_cast<void>(editor);
    static_cast<void>(drawer);
    log->push_back(id);
  }
  // Points at the test's vector, which graphs share so that their entries interleave in paint
  // order; it must outlive the graph.
  std::vector<int>* log;
  int id;
};

TEST(YGraphEditorPaint, WithoutAScaleA300PixelPlotHas39GridColumnsAndLabelsEvery60Pixels) {
  controlstest::MonoFont mono;
  EditorScreen s(400, 200);
  s.SetPlotWidth(300, 200);
  s.font = &mono.font;
  const YRect p = s.editor->PlotRect;
  // PlotRect includes its right and bottom edges, hence the + 1.
  ASSERT_EQ(p.right - p.left + 1, 300);
  const auto log = s.Paint();

  std::vector<graphtest::Rect> columns;
  for (const auto& r : graphtest::Fills(log)) {
    // Grid columns are the fills one pixel wide and exactly as tall as the plot; the plot's own
    // left edge has the same shape and is left out.
    if (r.l == r.r && r.t == p.top && r.b == p.bottom && r.l != p.left) columns.push_back(r);
  }
  ASSERT_EQ(columns.size(), 39u);
  for (int i = 1; i <= 39; ++i) {
    EXPECT_EQ(columns[i - 1].l, p.left + i * 300 / 40) << i;
    const bool major = i % 4 == 0;
    EXPECT_EQ(columns[i - 1].colour == columns[3].colour, major) << i;
  }
  std::vector<graphtest::Label> below;
  for (const auto& t : graphtest::Texts(log)) {
    if (t.t == p.bottom + 1) below.push_back(t);
  }
  // The two end labels are painted first, then the four inner ones, which is why the loop reads
  // from index k + 1.
  ASSERT_EQ(below.size(), 6u);
  EXPECT_EQ(below[0].text, "0.00%");
  EXPECT_EQ(below[1].text, "100.0%");
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ((below[k + 1].l + below[k + 1].r) / 2, p.left + 60 * k) << k;
    EXPECT_EQ(below[k + 1].text, std::to_string(20 * k) + ".0%");
  }
}

TEST(YGraphEditorPaint, AnEmptyPlotPaintsNothingAndGraphsPaintInTwoPassesFromTheLast) {
  EditorScreen s(300, 200);
  std::vector<int> order;
  NamedGraph a(&order, 1), b(&order, 2), c(&order, 3), hidden(&order, 4);
  a.Flags |= YGraph::GraphOnTop;
  // Being on top as well as invisible, this graph would add a 4 to the second pass if visibility
  // were ignored there.
  hidden.Flags = static_cast<uint8_t>((hidden.Flags | YGraph::GraphOnTop) & ~YGraph::GraphVisible);
  for (YGraph* g : {static_cast<YGraph*>(&a), static_cast<YGraph*>(&b), static_cast<YGraph*>(&c),
                    static_cast<YGraph*>(&hidden)}) {
    s.editor->AddGraph(g, false);
  }
  controlstest::Counter painted;
  s.editor->PaintEvent.AddHandler(&painted, &controlstest::Counter::OnEvent);
  s.Paint();
  // The first pass runs backwards over the graphs not on top (3, then 2); the on-top graph 1
  // follows although it was added first.
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(painted.count, 1);
  order.clear();
  // At 20 by 20 the margins leave no plot, and then the paint event stays silent too.
  s.Resize(20, 20);
  ASSERT_TRUE(s.editor->PlotRect.IsEmpty());
  EXPECT_TRUE(s.Paint().empty());
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(painted.count, 1);
}

TEST(YGraphEditorPaint, AStyleThatScalesToNothingStillPaints) {
  class ZeroScale : public graphtest::StyleDrawer {
   public:
    ZeroScale() : StyleDrawer(300, 200) {}
    // Any spacing derived from a scaled width becomes 0 here, so the paint has to finish without
    // relying on a positive step.
    int32_t ScaleX(int32_t) override { return 0; }
  };
  EditorScreen s(300, 200);
  ZeroScale drawer;
  s.editor->Paint(drawer);
  EXPECT_GT(drawer.Count("FillRectangle"), 0);
}

TEST(YGraphEditorPaint, TheSelectionRectangleAndTheContrastColourFollowTheirRules) {
  graphtest::StyleDrawer drawer(100, 100);
  // The corners are passed swapped on purpose: right 10 is less than left 30, and both logged
  // calls show them in order.
  YGraphEditor::DrawSelectionRect(drawer, {30, 40, 10, 20}, 3);
  ASSERT_EQ(drawer.GetLog().size(), 2u);
  EXPECT_EQ(drawer.GetLog()[0], "FillRectangle({10,20,30,40},0x322040a0,1)");
  EXPECT_EQ(drawer.GetLog()[1], "Rectangle({10,20,30,40},0xff030000,1)");
  EXPECT_EQ(YGraphEditor::ContrastColor(0x80FFFFFFu), 0x80000000u);
  EXPECT_EQ(YGraphEditor::ContrastColor(0x40000000u), 0x40FFFFFFu);
  // Alpha stays, and the red to green ratio of 1:2 survives the brightening: 0x20 * 255 / 0x40
  // gives 0x7F.
  EXPECT_EQ(YGraphEditor::ContrastColor(0xFF204000u), 0xFF7FFF00u);
}

// A drawer that notes the editor's upper-case flag whenever a font is asked for.
class CaseWatchingDrawer : public graphtest::StyleDrawer {
 public:
  CaseWatchingDrawer(YGraphEditor& watched, int32_t w, int32_t h) : StyleDrawer(w, h), editor(watched) {}
  YFont* GetFont(int32_t id) override {
    // Noted before the base class returns the font, so it is the flag's value at the moment of the
    // request.
    seen.push_back(editor.flags.upperCase);
    return StyleDrawer::GetFont(id);
  }
  YGraphEditor& editor;
  std::vector<int> seen;
};

TEST(YGraphEditorPaint, AxisLabelsAreFetchedWithUpperCaseOffAndTheFlagComesBack) {
  controlstest::MonoFont mono;
  EditorScreen s(400, 200);
  s.editor->flags.upperCase = 1;
  CaseWatchingDrawer drawer(*s.editor, s.editor->size.x, s.editor->size.y);
  drawer.font = &mono.font;
  s.editor->Paint(drawer);
  // Without a font request the loop below would pass without checking anything.
  ASSERT_FALSE(drawer.seen.empty());
  for (int flag : drawer.seen) EXPECT_EQ(flag, 0);
  EXPECT_EQ(s.editor->flags.upperCase, 1);
  EXPECT_FALSE(graphtest::Texts(drawer.GetLog()).empty());
}

}  // namespace
