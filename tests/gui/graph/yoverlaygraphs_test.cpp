// Markers and the range graph over a graph editor: grabbing, dragging, fine mode, tags and
// intervals.
#include "gui/graph/yoverlaygraphs.h"

#include <gtest/gtest.h>

#include "graph_test_util.h"
#include "text_util.h"

namespace {

using E = YControlEvent;
using graphtest::EditorScreen;

// Sends pointer events through a screen to markers and a range graph that edit doubles owned by
// the test, so a result is read straight from the variable. A press decides whether something is
// grabbed, moves then change the value and raise the change event, and the release ends the drag.
// The marker screen starts with the value 5 in a range of 0 to 10, which leaves equal room on both
// sides.
struct MarkerScreen : EditorScreen {
  MarkerScreen() : EditorScreen(320, 240) {
    marker.XRange[0] = 0;
    marker.XRange[1] = 10;
    // The marker edits this variable in place. As members of the derived struct, both are
    // destroyed before the editor in the base.
    marker.Value = &value;
    editor->AddGraph(&marker, false);
    marker.ChangeEvent.AddHandler(&changes, &controlstest::Counter::OnEvent);
  }
  // Drops the fraction of the line's position, so tests that start from here allow for an error of
  // up to one pixel.
  int32_t LineX() { return static_cast<int32_t>(marker.LinePixel()); }
  int32_t MidY() { return (editor->PlotRect.top + editor->PlotRect.bottom) / 2; }
  double value = 5;
  YPositionMarker marker;
  controlstest::Counter changes;
};

TEST(YPositionMarker, AMarkerWithoutAValueDrawsNothingAndTakesNothing) {
  MarkerScreen s;
  // A null Value switches the marker off: no drawing, the press reported as not handled, and no
  // cursor of its own.
  s.marker.Value = nullptr;
  graphtest::StyleDrawer drawer(320, 240);
  s.marker.Paint(*s.editor, drawer);
  EXPECT_TRUE(drawer.GetLog().empty());
  YControlEvent press;
  press.type = E::kLeftDown;
  EXPECT_EQ(s.marker.ProcessEvent(*s.editor, press), 0);
  EXPECT_EQ(s.marker.GetCursorAt(*s.editor, {0, 0}), -1);
}

TEST(YPositionMarker, APressWithinEightPixelsGrabsAndADragFollowsWithinTheRange) {
  // The grab distance is exclusive: 7 pixels on either side still grabs, 8 does not.
  for (int32_t offset : {7, -7, 8}) {
    MarkerScreen s;
    const int32_t x = s.LineX() + offset;
    const bool grabs = std::abs(offset) < 8;
    EXPECT_EQ(s.marker.GetCursorAt(*s.editor, {x, s.MidY()}), grabs ? 12 : -1) << offset;
    s.Press(E::kLeftDown, x, s.MidY());
    EXPECT_EQ(s.marker.DragPointer >= 0, grabs) << offset;
    if (!grabs) continue;
    s.Move(x + 30, s.MidY());
    // The line moves by the pointer's 30 pixels rather than jumping to the pointer, which was
    // pressed 7 pixels off.
    EXPECT_NEAR(s.value, 5 + 30 * s.marker.Transform.UnitsPerPixelX, s.marker.Transform.UnitsPerPixelX)
        << "the grab offset is kept";
    s.Move(5000, s.MidY());
    EXPECT_EQ(s.value, 10);
    s.Move(-5000, s.MidY());
    EXPECT_EQ(s.value, 0);
    // One event for each of the three moves; the press on its own changes nothing and raises none.
    EXPECT_EQ(s.changes.count, 3);
    EXPECT_EQ(s.Press(E::kLeftUp, 0, s.MidY()), 1);
    EXPECT_EQ(s.marker.DragPointer, -1);
  }
}

TEST(YPositionMarker, ACtrlDragMovesInFineStepsOfTheRangeAndStaysInIt) {
  MarkerScreen s;
  const int32_t x = s.LineX();
  s.Press(E::kLeftDown, x, s.MidY());
  s.Move(x + 100, s.MidY(), E::kControl);
  // Fine mode ignores the plot's width: 100 pixels times 0.0002 of a range of 10 is 0.2, so 5
  // becomes 5.2.
  EXPECT_NEAR(s.value, 5 + 100 * 0.0002 * 10, 1e-12) << "0.02 of the range per hundred pixels";
  // Steps are measured from DragPoint, which follows the pointer, so each move adds 1000 * 0.0002
  // * 10 = 2. The third move passes 10, and the remaining ones push against the limit.
  for (int i = 0; i < 40; ++i) s.Move(s.marker.DragPoint.x + 1000, s.MidY(), E::kControl);
  EXPECT_EQ(s.value, 10);
}

TEST(YPositionMarker, TheTagTextIsWhiteOnDarkAndBlackOnLightColours) {
  controlstest::MonoFont mono;
  // The two greys lie on opposite sides of the brightness at which the text colour switches.
  for (YColor own : {0xFF202020u, 0xFF818181u}) {
    MarkerScreen s;
    s.marker.Name = testutil::T("Start");
    s.marker.Color = own;
    s.marker.AlphaFactor = 1;
    graphtest::StyleDrawer drawer(320, 240);
    drawer.font = &mono.font;
    s.marker.Paint(*s.editor, drawer);
    ASSERT_FALSE(graphtest::Texts(drawer.GetLog()).empty());
    std::string text;
    for (const std::string& line : drawer.GetLog()) {
      // Keeps the last aligned text call, so the colour is checked on the text painted last.
      if (line.rfind("AlignedTextOut", 0) == 0) text = line;
    }
    EXPECT_NE(text.find(own == 0xFF202020u ? ",0xc8ffffff," : ",0xc8000000,"), std::string::npos) << text;
    EXPECT_FALSE(s.marker.LabelRect.IsEmpty());
    s.marker.Name = YString();
    s.marker.Paint(*s.editor, drawer);
    // Painting without a name has to clear the rectangle left by the earlier paint, or the old tag
    // area would remain.
    EXPECT_TRUE(s.marker.LabelRect.IsEmpty());
  }
}

TEST(YLevelMarkerGraph, TheLevelAxisRunsFromMinus80DecibelsToZero) {
  YLevelMarkerGraph marker;
  const double cases[][2] = {{-80, 0}, {-40, 0.5}, {0, 1}};
  for (const auto& c : cases) {
    // The mapping is linear, (level + 80) / 80, so -40 lands on 0.5; the inverse is checked on the
    // same pairs.
    EXPECT_DOUBLE_EQ(marker.ToAxis(c[0]), c[1]);
    EXPECT_DOUBLE_EQ(marker.FromAxis(c[1]), c[0]);
  }
}

TEST(YRangeGraph, APressStartsAnIntervalInTheOwnersStorageWithoutJoiningTheEnds) {
  EditorScreen s(320, 240);
  YRangeGraph range;
  range.Interactive = true;
  double start = 0.1, end = 0.9;
  range.Start = &start;
  range.End = &end;
  s.editor->AddGraph(&range, false);
  const YPoint a = s.PlotPoint(0.25, 0.5);
  const YPoint b = s.PlotPoint(0.75, 0.5);
  EXPECT_EQ(s.Press(E::kLeftDown, a.x, a.y), 1);
  // The press makes both values equal, but the pointers must still lead to two separate variables,
  // or the drag could not move one end alone.
  EXPECT_EQ(range.Start, &start);
  EXPECT_EQ(range.End, &end);
  EXPECT_DOUBLE_EQ(start, end);
  s.Move(b.x, b.y);
  EXPECT_NEAR(start, 0.25, 0.01);
  EXPECT_NEAR(end, 0.75, 0.01);
  s.Press(E::kLeftUp, b.x, b.y);
  // A move back to the first point after the release would pull the end to 0.25 if the drag were
  // still active.
  s.Move(a.x, a.y);
  EXPECT_NEAR(end, 0.75, 0.01) << "the drag ended with the release";
  // With Interactive off, even a press at the interval's start must leave both ends alone.
  range.Interactive = false;
  s.Press(E::kLeftDown, a.x, a.y);
  EXPECT_NEAR(start, 0.25, 0.01);
  EXPECT_NEAR(end, 0.75, 0.01);
}

}  // namespace

namespace {

TEST(YMeterGraphs, TheFourCurveGraphsStartWithTheCurveGraphDefaults) {
  YMeterGraphs meters;
  // Checks each element of the array, so a graph that was set up differently from its neighbours
  // shows up.
  for (const YCurveGraph& g : meters.graphs) {
    EXPECT_EQ(g.ColorId, 1);
    EXPECT_EQ(g.Color, 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(g.AlphaFactor, 0.9f);
    EXPECT_EQ(g.Flags, 0x73);
    EXPECT_EQ(g.XRange[1], 1);
    EXPECT_EQ(g.YRange[1], 1);
    EXPECT_EQ(g.DragPointer, -1);
    EXPECT_EQ(g.Value, nullptr);
    EXPECT_TRUE(g.Name.IsEmpty());
  }
}

}  // namespace
