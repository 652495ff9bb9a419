// The graph editor's structure, view window and window state.
#include "gui/graph/ygrapheditor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gui/controls/yzoomer.h"
#include "graph_test_util.h"
#include "gui/window/ygpusettings.h"
#include "io/yxmlitem.h"

namespace {

using graphtest::EditorScreen;

// Drives the editor through its graphs, zoomers and stored state, and checks what comes out as
// ranges, rectangles and XML. The view window is held as fractions of the whole range, from 0 to
// 1; a zoomer change updates it, reaches the graphs as a transform update and is copied into a
// bound view. Views and graph states are written to an XML item and read back from it, with
// out-of-range input corrected on the way in. The graphs defined here supply fixed ranges, a
// transform counter or one stored number.
class RangedGraph : public YGraph {
 public:
  RangedGraph(double a, double b, double c, double d) : range{a, b, c, d} {}
  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override {
    minX = range[0];
    maxX = range[1];
    minY = range[2];
    maxY = range[3];
  }
  void UpdateTransform(YGraphEditor& editor) override {
    static_cast<void>(editor);
    ++transforms;
  }
  // Kept in the order of GetRange's parameters: minX, maxX, minY, maxY.
  double range[4];
  int32_t transforms = 0;
};

TEST(YGraphEditor, ANewEditorShowsTheWholeRangeAndTakesTheFirstGraphsRanges) {
  EditorScreen s(300, 200);
  YGraphEditor& e = *s.editor;
  EXPECT_EQ(e.XStart.Get(), 0);
  EXPECT_EQ(e.XEnd.Get(), 1);
  EXPECT_EQ(e.YStart.Get(), 0);
  EXPECT_EQ(e.YEnd.Get(), 1);
  EXPECT_TRUE(e.ZoomerX->flags.visible && e.ZoomerY->flags.visible);
  EXPECT_TRUE(e.Option1(YGraphEditor::ShowLabelsX) && e.Option1(YGraphEditor::ShowLabelsY));
  EXPECT_FALSE(e.Option1(YGraphEditor::ShowLabelsRight));
  RangedGraph a(2, 4, -1, 1), b(0, 100, 0, 100);
  e.AddGraph(&a, true);
  // Both graphs are added with true, yet the second one's 0..100 must not replace the ranges taken
  // from the first.
  e.AddGraph(&b, true);
  EXPECT_EQ(e.XRange[0], 2);
  EXPECT_EQ(e.XRange[1], 4);
  EXPECT_EQ(e.YRange[0], -1);
  EXPECT_EQ(e.YRange[1], 1);
  // Adding the graphs may already have updated the transform, so only the growth from here on
  // counts.
  const int32_t before = a.transforms;
  // The vertical zoomer counts from the top while the view counts from the bottom: offset 0.2 and
  // length 0.5 give an end of 1 - 0.2 = 0.8 and a start of 0.8 - 0.5 = 0.3.
  e.ZoomerY->SetView(0, 1, 0.2, 0.5, true);
  EXPECT_DOUBLE_EQ(e.YStart.Get(), 0.3);
  EXPECT_DOUBLE_EQ(e.YEnd.Get(), 0.8);
  EXPECT_GT(a.transforms, before) << "a view change reaches every graph";
}

TEST(YGraphEditor, AGraphTakenOutOutlivesTheEditorWithoutReachingIt) {
  // Declared outside the inner block so that it is destroyed after the editor. Its cleared Owner
  // shows that nothing ties it to the editor any longer.
  RangedGraph kept(0, 1, 0, 1);
  {
    EditorScreen s(300, 200);
    s.editor->AddGraph(&kept, false);
    s.editor->RemoveGraph(&kept);
    EXPECT_EQ(kept.Owner, nullptr);
    EXPECT_EQ(s.editor->GetGraphCount(), 0);
  }
  // The graph's own end comes after the editor's and leaves it alone.
}

TEST(YGraphEditor, ThePlotKeepsItsMarginsOnlyForWhatIsShown) {
  EditorScreen s(300, 200);
  YGraphEditor& e = *s.editor;
  e.HideDecorations();
  // The axis lines have their own bit and their own margin, so it is cleared separately before the
  // plot can fill the whole 300 by 200 area.
  e.Options2 &= static_cast<uint8_t>(~YGraphEditor::AxisLines);
  e.UpdateGeometry();
  EXPECT_EQ(e.PlotRect, (YRect{0, 0, 299, 199}));
  e.Options2 |= YGraphEditor::AxisLines;
  // Options2 is a plain field; the rectangles follow a change only once the geometry is updated.
  e.UpdateGeometry();
  EXPECT_EQ(e.PlotRect, (YRect{5, 5, 294, 194}));
  EXPECT_EQ(e.FrameRect, (YRect{3, 3, 296, 196}));
  // Children get the frame's left and bottom edges but reach the editor's own top and right edges,
  // so the rectangle is not symmetrical.
  EXPECT_EQ(e.ChildRect, (YRect{3, 0, 299, 196}));
}

// Lists the attribute names in stored order, each after a space, and leaves the values out. The
// narrowing cast suits the plain ASCII names used here.
std::string Xml(YXmlItem& item) {
  std::string out;
  for (const YXmlAttribute* a = item.attributes.first; a != nullptr; a = a->next) {
    out += " ";
    for (int32_t i = 0; i < a->key.name.GetLength(); ++i) out += static_cast<char>(a->key.name.GetAt(i));
  }
  return out;
}

TEST(YGraphView, ADefaultViewLeavesNoTraceAndLoadedWindowsStayInside) {
  YXmlItem root;
  YArchive save{YArchive::Storing, &root};
  YGraphView view;
  view.Store(save, "View");
  // A view that still has its defaults must not even create its element.
  EXPECT_EQ(root.FindSubItem(YString("View")), nullptr);

  struct Case {
    double minX, maxX, expectMin, expectMax;
  };
  // In turn: an end before the start is moved to just above it, a start past 1 is held just below
  // 1, a negative start becomes 0, and NaN falls back to the full range.
  const Case cases[] = {
      {0.5, 0.4, 0.5, 0.5 + 1e-10},
      {1.5, 2.0, 1 - 1e-10, 1.0},
      {-0.5, 0.5, 0.0, 0.5},
      {std::nan(""), std::nan(""), 0.0, 1.0},
  };
  for (const Case& c : cases) {
    YXmlItem state;
    YXmlItem* element = state.GetOrAddSubItem(YString("View"));
    element->SetAttribute(YXmlKey("MinX"), YVariant()).SetDouble(c.minX);
    element->SetAttribute(YXmlKey("MaxX"), YVariant()).SetDouble(c.maxX);
    // A mode without the Storing flag makes the same Store call read instead of write.
    YArchive load{0, &state};
    YGraphView loaded;
    loaded.Store(load, "View");
    EXPECT_DOUBLE_EQ(loaded.MinX, c.expectMin) << c.minX;
    EXPECT_DOUBLE_EQ(loaded.MaxX, c.expectMax) << c.maxX;
    // Strictly less: a window of zero width would leave nothing to divide by when positions are
    // scaled.
    EXPECT_LT(loaded.MinX, loaded.MaxX);
  }
}

TEST(YGraphView, ABoundViewRoundTripsThroughTheEditorsGestures) {
  EditorScreen s(300, 200);
  YGraphView view;
  s.editor->BindView(view);
  // Offset 0.25 and length 0.5 put the window's end at 0.75; horizontally the offset counts from
  // the start, with no flip.
  s.editor->ZoomerX->SetView(0, 1, 0.25, 0.5, true);
  s.editor->ZoomerY->SetLock(YBoundBool::Value(1), false);
  EXPECT_DOUBLE_EQ(view.MinX, 0.25);
  EXPECT_DOUBLE_EQ(view.MaxX, 0.75);
  EXPECT_EQ(view.LY, 1);
  YXmlItem root;
  YArchive save{YArchive::Storing, &root};
  view.Store(save, "View");
  // MinY, MaxY and LX still have their defaults and are left out; the leading space comes from the
  // helper.
  EXPECT_EQ(Xml(*root.FindSubItem(YString("View"))), " MinX MaxX LY");
  YGraphView back;
  YArchive load{0, &root};
  back.Store(load, "View");
  EXPECT_DOUBLE_EQ(back.MinX, 0.25);
  EXPECT_DOUBLE_EQ(back.MaxX, 0.75);
  EXPECT_DOUBLE_EQ(back.MinY, 0);
  EXPECT_EQ(back.LY, 1);
  EXPECT_EQ(back.LX, 0);
}

class StatefulGraph : public YGraph {
 public:
  bool SaveState(YXmlItem& item) override {
    item.SetAttribute(YXmlKey("v"), YVariant()).SetDouble(value);
    return true;
  }
  // Overwrites the value whenever it is called, so a graph that keeps its number shows that no
  // load reached it.
  void LoadState(const YXmlItem& item) override { value = item.GetAttributeText(YXmlKey("v"), YString()).ToDouble(); }
  double value = 0;
};

TEST(YGraphEditor, EachGraphKeepsItsWindowStateUnderItsIndex) {
  EditorScreen s(300, 200);
  StatefulGraph a, b;
  s.editor->AddGraph(&a, false);
  s.editor->AddGraph(&b, false);
  b.value = 7;
  YXmlItem state;
  EXPECT_TRUE(s.editor->SaveWindowState(state));
  ASSERT_NE(state.FindSubItem(YString("graph1")), nullptr);
  // Both values are changed after saving, so the load has to bring back the 7 while the 3 has to
  // survive it.
  b.value = 0;
  a.value = 3;
  // Removes the first graph's element only; the second must still be found by its own index, not
  // by its position among the elements left.
  state.RemoveSubItems(YString("graph0"));
  s.editor->LoadWindowState(state);
  EXPECT_EQ(b.value, 7);
  EXPECT_EQ(a.value, 3) << "a graph without an element keeps its state";
}

TEST(YGraphEditor, SnappingFindsTheNearestRecordedGridValue) {
  EditorScreen s(300, 200);
  YGraphEditor& e = *s.editor;
  // With no grid values recorded the input comes back unchanged, and the ends 0 and 1 do not
  // attract it either.
  EXPECT_EQ(e.SnapToGridX(0.3), 0.3);
  // Added in falling order, so the search cannot rely on sorted values.
  e.GridValuesX.Add(0.5);
  e.GridValuesX.Add(0.25);
  // Once values are recorded, 0 and 1 are candidates as well: 0.1 goes to 0 and 0.9 to 1. The
  // value 0.375 lies exactly between 0.25 and 0.5 and goes to 0.5; -1 ends at 0.
  const double cases[][2] = {{0.3, 0.25}, {0.4, 0.5}, {0.1, 0}, {0.9, 1}, {0.375, 0.5}, {-1, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(e.SnapToGridX(c[0]), c[1]) << c[0];
}

}  // namespace

namespace {

TEST(YGraphEditor, SoftwareDrawingGivesAGraphItsOwnPainterOnlyWhenItAsks) {
  EditorScreen s(300, 200);
  // The setting is shared by the whole process, so the old value is put back before the fatal
  // assertion below can leave the test early.
  const int32_t saved = ygpu::Settings().Enable.load();
  YGraph plain, own;
  own.Flags |= YGraph::GraphOwnChildPainter;
  ygpu::Settings().Enable = 1;
  s.editor->AddGraph(&own, false);
  EXPECT_EQ(own.ChildPainter, nullptr) << "never with GPU drawing";
  s.editor->RemoveGraph(&own);
  ygpu::Settings().Enable = 0;
  // Allocated on the heap so that the graph can be deleted while the editor is still alive and its
  // children can be counted.
  auto* painted = new YGraph;
  painted->Flags |= YGraph::GraphOwnChildPainter;
  s.editor->AddGraph(&plain, false);
  s.editor->AddGraph(painted, false);
  ygpu::Settings().Enable = saved;
  EXPECT_EQ(plain.ChildPainter, nullptr);
  ASSERT_NE(painted->ChildPainter, nullptr);
  const int32_t children = s.editor->GetChildCount();
  delete painted;
  EXPECT_EQ(s.editor->GetChildCount(), children - 1) << "the painter goes with its graph";
}

TEST(YGraphEditor, TheHelpPageCollectsTheZoomGesturesAndEachVisibleGraphsSection) {
  class Helpful : public YGraph {
   public:
    void StoreHelpInfo(YXmlItem& item) override {
      item.SetAttribute(YXmlKey("controlname"), YVariant()).SetText(YString("Curve"));
      item.AppendSubItem(YString("controlitem"))->SetAttribute(YXmlKey("text"), YVariant()).SetText(YString("Drag."));
    }
  };
  EditorScreen s(300, 200);
  Helpful graph;
  s.editor->AddGraph(&graph, false);
  YXmlItem page;
  s.editor->StoreHelpInfo(page);
  int32_t items = 0;
  for (const YXmlItem* i = page.subItems.first; i != nullptr; i = i->next) ++items;
  EXPECT_EQ(items, 4);
  const YString info = page.GetAttributeText(YXmlKey("info"), YString());
  // A graph fills an item of its own; its control name becomes the header and each entry's text a
  // list line, joined into the page's info attribute.
  EXPECT_TRUE(info == YString("<header1>Curve</header1><li>Drag.</li>"));
}

}  // namespace
