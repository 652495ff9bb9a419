// The graph editor's gestures: wheel zoom and scroll, Alt rectangle zoom, Alt+Ctrl scroll,
// Alt double clicks, arrow keys, and input offered to the graphs.
#include <gtest/gtest.h>

#include "graph_test_util.h"
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/yscrollbar.h"
#include "gui/controls/yzoomer.h"
#include "gui/graph/ygrapheditor.h"

namespace {

using E = YControlEvent;
using graphtest::EditorScreen;

struct View {
  double x0, x1, y0, y1;
};
View ViewOf(const YGraphEditor& e) { return {e.XStart.Get(), e.XEnd.Get(), e.YStart.Get(), e.YEnd.Get()}; }

TEST(YGraphEditorInput, TheWheelZoomsOneStepAroundThePointWhateverItsSize) {
  for (int32_t delta : {240, 120, 30, 0}) {
    EditorScreen s(320, 240);
    const YPoint at = s.PlotPoint(0.25, 0.5);
    const double fx = s.editor->FractionX(at.x);
    EXPECT_EQ(s.Wheel(at.x, at.y, delta), 1);
    const View v = ViewOf(*s.editor);
    EXPECT_NEAR(v.x1 - v.x0, 0.8, 1e-12) << delta;
    EXPECT_NEAR(v.y1 - v.y0, 0.8, 1e-12) << delta;
    EXPECT_NEAR(s.editor->FractionX(at.x), fx, 1e-2) << "the point under the mouse stays";
  }
  EditorScreen s(320, 240);
  const YPoint at = s.PlotPoint(0.5, 0.5);
  s.Wheel(at.x, at.y, 120);
  s.Wheel(at.x, at.y, -60);
  EXPECT_NEAR(ViewOf(*s.editor).x1 - ViewOf(*s.editor).x0, 1, 1e-12);
}

TEST(YGraphEditorInput, TheWheelOverALabelBandZoomsOnlyThatAxisEvenWhenLocked) {
  EditorScreen s(320, 240);
  YGraphEditor& e = *s.editor;
  e.ZoomerY->SetLock(YBoundBool::Value(1), false);
  s.Wheel(e.PlotRect.left - 10, (e.PlotRect.top + e.PlotRect.bottom) / 2, 120);
  View v = ViewOf(e);
  EXPECT_NEAR(v.y1 - v.y0, 0.8, 1e-12);
  EXPECT_DOUBLE_EQ(v.x1 - v.x0, 1);
  s.Wheel(e.PlotRect.left + 10, e.PlotRect.bottom + 5, 120);
  v = ViewOf(e);
  EXPECT_NEAR(v.x1 - v.x0, 0.8, 1e-12);
  const YPoint inside = s.PlotPoint(0.5, 0.5);
  s.Wheel(inside.x, inside.y, 120);
  v = ViewOf(e);
  EXPECT_NEAR(v.x1 - v.x0, 0.64, 1e-12);
  EXPECT_NEAR(v.y1 - v.y0, 0.8, 1e-12) << "inside the plot the lock holds";
}

TEST(YGraphEditorInput, ShiftAndCtrlWheelScrollByWholeSteps) {
  EditorScreen s(320, 240);
  YGraphEditor& e = *s.editor;
  e.ZoomerX->SetView(0, 1, 0.4, 0.2, true);
  e.ZoomerY->SetView(0, 1, 0.4, 0.2, true);
  const YPoint at = s.PlotPoint(0.5, 0.5);
  const int32_t stepX = e.ZoomerX->scrollBar->GetStep();
  const int32_t before = e.ZoomerX->scrollBar->scrollPos;
  EXPECT_EQ(s.Wheel(at.x, at.y, -360, E::kShift), 1);
  EXPECT_EQ(e.ZoomerX->scrollBar->scrollPos - before, 3 * stepX);
  EXPECT_NEAR(ViewOf(e).x0, e.ZoomerX->GetStart(), 1e-15);
  const double y0 = ViewOf(e).y0;
  s.Wheel(at.x, at.y, 120, E::kControl);
  EXPECT_NE(ViewOf(e).y0, y0);
  EXPECT_NEAR(ViewOf(e).x1 - ViewOf(e).x0, 0.2, 1e-9) << "no zoom";
}

TEST(YGraphEditorInput, AnAltDragZoomsIntoItsRectangleAndATinyOneOnlyEndsTheDrag) {
  EditorScreen s(320, 240);
  YGraphEditor& e = *s.editor;
  const YPoint a = s.PlotPoint(0.25, 0.75);
  const YPoint b = s.PlotPoint(0.5, 0.25);
  const double ax = e.FractionX(a.x), ay = e.FractionY(a.y), bx = e.FractionX(b.x), by = e.FractionY(b.y);
  EXPECT_EQ(s.Press(E::kLeftDown, a.x, a.y, E::kAlt), 1);
  EXPECT_TRUE(e.Option1(YGraphEditor::RectZoomDrag));
  EXPECT_EQ(controltest::CursorAt(e, a), 2);
  s.Move(b.x, b.y, E::kAlt);
  EXPECT_EQ(s.Press(E::kLeftUp, b.x, b.y, E::kAlt), 1);
  EXPECT_FALSE(e.Option1(YGraphEditor::RectZoomDrag));
  View v = ViewOf(e);
  EXPECT_NEAR(v.x0, ax, 1e-12);
  EXPECT_NEAR(v.x1, bx, 1e-12);
  EXPECT_NEAR(v.y0, by, 1e-12);
  EXPECT_NEAR(v.y1, ay, 1e-12);

  s.Press(E::kLeftDown, b.x, b.y, E::kAlt);
  s.Press(E::kLeftUp, b.x, b.y, E::kAlt);
  const View w = ViewOf(e);
  EXPECT_EQ(w.x0, v.x0);
  EXPECT_EQ(w.x1, v.x1);
  EXPECT_FALSE(e.Option1(YGraphEditor::RectZoomDrag));
}

TEST(YGraphEditorInput, AnAltCtrlDragMovesTheContentWithTheMouse) {
  EditorScreen s(320, 240);
  YGraphEditor& e = *s.editor;
  const YPoint start = s.PlotPoint(0.5, 0.5);
  s.Press(E::kLeftDown, start.x, start.y, E::kAlt | E::kControl);
  s.Move(start.x - 20, start.y, E::kAlt | E::kControl);
  EXPECT_DOUBLE_EQ(ViewOf(e).x0, 0) << "nothing to scroll at the whole range";
  s.Press(E::kLeftUp, start.x - 20, start.y, E::kAlt | E::kControl);
  e.ZoomerX->SetView(0, 1, 0.25, 0.5, true);
  const double under = e.FractionX(start.x);
  s.Press(E::kLeftDown, start.x, start.y, E::kAlt | E::kControl);
  EXPECT_EQ(controltest::CursorAt(e, start), 9);
  s.Move(start.x - 20, start.y, E::kAlt | E::kControl);
  EXPECT_NEAR(e.FractionX(start.x - 20), under, 1e-12) << "the grabbed value follows the mouse";
  EXPECT_GT(ViewOf(e).x0, 0.25);
  s.Press(E::kLeftUp, start.x - 20, start.y, E::kAlt | E::kControl);
  EXPECT_FALSE(e.Option1(YGraphEditor::ScrollDrag));
}

TEST(YGraphEditorInput, AltDoubleClicksZoomAndHiddenZoomersTakeNoGestures) {
  EditorScreen s(320, 240);
  YGraphEditor& e = *s.editor;
  const YPoint at = s.PlotPoint(0.5, 0.5);
  s.Press(E::kRightDoubleClick, at.x, at.y, E::kAlt);
  EXPECT_NEAR(ViewOf(e).x1 - ViewOf(e).x0, 0.8, 1e-12);
  s.Press(E::kLeftDoubleClick, at.x, at.y, E::kAlt);
  EXPECT_NEAR(ViewOf(e).x1 - ViewOf(e).x0, 1, 1e-12);

  e.Options1 &= static_cast<uint8_t>(~(YGraphEditor::ShowZoomerX | YGraphEditor::ShowZoomerY));
  e.UpdateGeometry();
  s.Press(E::kLeftDown, at.x, at.y, E::kAlt);
  EXPECT_FALSE(e.Option1(YGraphEditor::RectZoomDrag));
  s.Press(E::kLeftUp, at.x, at.y, E::kAlt);
  s.Wheel(at.x, at.y, 120);
  EXPECT_NEAR(ViewOf(e).x1 - ViewOf(e).x0, 1, 1e-12);
}

TEST(YGraphEditorInput, ArrowKeysMoveTheZoomersBySixteenthsOfAPage) {
  EditorScreen s(320, 240);
  YGraphEditor& e = *s.editor;
  e.ZoomerX->SetView(0, 1, 0.4, 0.2, true);
  YControlEvent key;
  key.type = E::kKeyDown;
  key.key = E::kVkRight;
  const int32_t before = e.ZoomerX->scrollBar->scrollPos;
  EXPECT_EQ(e.ProcessEvent(key), 1);
  EXPECT_EQ(e.ZoomerX->scrollBar->scrollPos - before, std::max(1, e.ZoomerX->scrollBar->page / 16));
  EXPECT_NEAR(ViewOf(e).x0, e.ZoomerX->GetStart(), 1e-15);
  key.type = E::kKeyUp;
  EXPECT_EQ(e.ProcessEvent(key), 1);
}

class Swallower : public YGraph {
 public:
  int32_t ProcessEvent(YGraphEditor& editor, YControlEvent& event) override {
    static_cast<void>(editor);
    if (event.type != E::kMouseWheel && event.type != E::kLeftDown) return 0;
    ++seen;
    return event.type == E::kMouseWheel ? 1 : 0;
  }
  int32_t seen = 0;
};

TEST(YGraphEditorInput, AGraphThatTakesTheWheelStopsTheZoomButNotTheAltGestures) {
  EditorScreen s(320, 240);
  Swallower graph;
  s.editor->AddGraph(&graph, false);
  const YPoint at = s.PlotPoint(0.5, 0.5);
  s.Wheel(at.x, at.y, 120);
  EXPECT_EQ(graph.seen, 1);
  EXPECT_DOUBLE_EQ(ViewOf(*s.editor).x1, 1);
  s.Press(E::kLeftDown, at.x, at.y, E::kAlt);
  EXPECT_EQ(graph.seen, 1);
  EXPECT_TRUE(s.editor->Option1(YGraphEditor::RectZoomDrag));
}

}  // namespace
