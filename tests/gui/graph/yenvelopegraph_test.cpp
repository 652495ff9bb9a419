// The envelope graph over a 101 x 101 plot that maps pixel (px, py) to (px / 100,
// (100 - py) / 100): hit tests, scripted edits and what they announce.
#include "gui/graph/yenvelopegraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graph_test_util.h"
#include "io/ystream.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using E = YControlEvent;
using P = YEnvelopePoint;

// Checks every Changed event: its index names a point of the envelope, or is -1.
class ChangeLog : public YEventReceiver {
 public:
  // Records from construction on; changes announced earlier leave no entry. It keeps a reference,
  // so the watched envelope has to outlive it, as it does when the log is declared after the
  // screen.
  explicit ChangeLog(YEnvelope& watched) : envelope(watched) { envelope.Changed.AddHandler(this, &ChangeLog::On); }
  void On(YEnvelopeChangeArgs* args) {
    ++count;
    indices.push_back(args->pointIndex);
    // The count is read while the event runs, so an index left over from before a deletion fails
    // here, at the moment it is announced.
    EXPECT_TRUE(args->pointIndex == -1 || (args->pointIndex >= 0 && args->pointIndex < envelope.GetPointCount()))
        << args->pointIndex << " of " << envelope.GetPointCount();
  }
  YEnvelope& envelope;
  int32_t count = 0;
  std::vector<int32_t> indices;
};

// The common start of these tests: a two-point envelope rising from (0, 0) to (1, 1), with a lock,
// shown by one graph in an editor without decorations.
struct EnvelopeScreen : graphtest::EditorScreen {
  EnvelopeScreen() : EditorScreen(101, 101) {
    editor->HideDecorations();
    editor->Options2 &= static_cast<uint8_t>(~YGraphEditor::AxisLines);
    // Has to follow the two settings above, since the tests' pixel positions rest on a plot of
    // exactly 0 to 100 both ways. The first test asserts that rectangle.
    editor->UpdateGeometry();
    envelope.Lock = &lock;
    Line(0, 0, 1, 1);
    graph.SetEnvelope(&envelope, false);
    editor->AddGraph(&graph, true);
  }
  // Replaces the whole envelope by two points through direct calls, bypassing the graph, and bumps
  // the change counter once at the end.
  void Line(double x0, double y0, double x1, double y1) {
    envelope.DeletePoints(true);
    envelope.AddPoint(P(x0, y0, 0));
    envelope.AddPoint(P(x1, y1, 0));
    envelope.BumpChangeCounter();
  }
  // Pixel of a value.
  static int32_t X(double x) { return static_cast<int32_t>(x * 100 + 0.5); }
  static int32_t Y(double y) { return static_cast<int32_t>((1 - y) * 100 + 0.5); }
  // Sends a press, a single move and a release. The move must carry the left-button flag besides
  // the keys to count as a drag; the release leaves it out.
  void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t keys = 0) {
    Press(E::kLeftDown, x0, y0, keys);
    Move(x1, y1, keys | E::kLeftButton);
    Press(E::kLeftUp, x1, y1, keys);
  }
  // Gives the points in order with two decimals and " s" for a selected one. Curvature and
  // smoothing do not appear, so tests check those fields separately.
  std::string Points() {
    std::string out;
    char text[96];
    for (int32_t i = 0; i < envelope.GetPointCount(); ++i) {
      const P& p = envelope.GetPoint(i);
      std::snprintf(text, sizeof(text), "(%.2f %.2f%s)", p.x, p.y, p.Has(P::Selected) ? " s" : "");
      out += text;
    }
    return out;
  }

  // The members are destroyed in reverse order: the graph goes before the envelope it was given,
  // and the envelope before its lock.
  YReadWriteLock lock;
  YEnvelope envelope;
  YEnvelopeGraph graph;
};

TEST(YEnvelopeGraph, ThePlotMapsPixelsOntoTheEnvelopeAndBack) {
  EnvelopeScreen s;
  ASSERT_EQ(s.editor->PlotRect, (YRect{0, 0, 100, 100}));
  EXPECT_NEAR(s.graph.ToPixelX(0.25), 25, 1e-9);
  EXPECT_NEAR(s.graph.ToPixelY(0.25), 75, 1e-9);
  EXPECT_NEAR(s.graph.PixelToX(*s.editor, 40, false), 0.4, 1e-12);
  EXPECT_NEAR(s.graph.PixelToY(*s.editor, 40, false), 0.6, 1e-12);
  s.editor->XStart.Put(0.5);
  s.editor->ApplyZoomers();
  s.graph.SetFlag(YGraph::GraphFollowViewX, true);
}

TEST(YEnvelopeGraph, HitTestsFindPointsHandlesLinesAndSmoothingBars) {
  EnvelopeScreen s;
  YGraphEditor& e = *s.editor;
  // Point 0 is at pixel (0,100). Six pixels off in both directions still hits, seven across
  // misses, and with touch twelve off in both directions hits.
  EXPECT_EQ(s.graph.HitTestPoint(e, false, {6, 94}), 0);
  EXPECT_EQ(s.graph.HitTestPoint(e, false, {7, 94}), -1);
  EXPECT_EQ(s.graph.HitTestPoint(e, true, {12, 88}), 0) << "touch doubles the tolerance";
  EXPECT_EQ(s.graph.HitTestCurvatureHandle(e, false, {50, 50}), 0);
  // At x 30 the line runs through row 70, so row 71 is one pixel off and row 60 is ten. The
  // returned index is that of the point where the segment starts.
  EXPECT_EQ(s.graph.HitTestLine(e, false, {30, 71}), 0);
  EXPECT_EQ(s.graph.HitTestLine(e, false, {30, 60}), -1);
  // Starts as true so that the false expected below can only come from the call.
  bool left = true;
  EXPECT_EQ(s.graph.HitTestSmoothing(e, false, {0, 100}, left), 0);
  EXPECT_FALSE(left) << "at the point's own column the right handle is hit";
  s.Line(0, 0, 0.5, 0);
  s.envelope.GetPoint(0).Flags &= static_cast<uint8_t>(~P::Proportional);
  double l = 0, r = 0;
  s.envelope.GetSmoothingReach(0, l, r);
  // The reaches are x positions, not distances. Half the way from 0 to the neighbour at 0.5 is
  // 0.25, and the mirrored left side lies at 0 - 0.25.
  EXPECT_DOUBLE_EQ(l, -0.25) << "the first point mirrors its right reach";
  s.envelope.DeletePoints(true);
  s.envelope.AddPoint(P(0, 0, 0));
  s.envelope.AddPoint(P(0.2, 0, 0));
  s.envelope.AddPoint(P(0.8, 0, 0));
  // The neighbours of 0.2 are 0.2 and 0.6 away. Half the nearer distance is 0.1 and applies to
  // both sides, giving 0.2 - 0.1 and 0.2 + 0.1.
  s.envelope.GetSmoothingReach(1, l, r);
  EXPECT_DOUBLE_EQ(l, 0.1);
  EXPECT_DOUBLE_EQ(r, 0.3) << "a proportional point reaches half its nearer neighbour's distance";
}

TEST(YEnvelopeGraph, UnitScalesOverrideTheAxesOnlyForThreeToAHundredUnits) {
  EnvelopeScreen s;
  // Pairs of a unit count and whether the override is expected, taken from both sides of each
  // limit.
  const int32_t cases[][2] = {{2, 0}, {3, 1}, {100, 1}, {101, 0}};
  for (const auto& c : cases) {
    s.envelope.OverrideUnitsX = c[0];
    // The override is set up or removed here, so this call has to follow each change of the unit
    // count.
    s.graph.UpdateTransform(*s.editor);
    EXPECT_EQ(s.editor->XScaleOverride != nullptr, c[1] != 0) << c[0];
  }
  // The loop ended on 101, which leaves no override, so a valid count is set again before the
  // scale's items are counted.
  s.envelope.OverrideUnitsX = 3;
  s.graph.UpdateTransform(*s.editor);
  ASSERT_EQ(s.graph.UnitScales[0].GetItemCount(), 3);
}

// One long chain: each step works on the envelope the previous one left, so changing a step shifts
// the pixels and values expected by those after it.
TEST(YEnvelopeGraph, ScriptedEditsGiveTheExpectedEnvelope) {
  EnvelopeScreen s;
  ChangeLog changes(s.envelope);
  // Insert a point off the line, then drag it.
  s.Press(E::kLeftDoubleClick, 50, 20);
  s.Press(E::kLeftUp, 50, 20);
  EXPECT_EQ(s.Points(), "(0.00 0.00)(0.50 0.80)(1.00 1.00)");
  s.Drag(50, 20, 40, 30);
  EXPECT_EQ(s.Points(), "(0.00 0.00)(0.40 0.70)(1.00 1.00)");
  // An area selection from empty space picks the middle and the last point.
  s.Drag(20, 60, 100, 0);
  // The dragged rectangle spans x 0.2 to 1 and y 0.4 to 1. That takes in (0.4, 0.7) and (1, 1) and
  // leaves out (0, 0).
  EXPECT_EQ(s.Points(), "(0.00 0.00)(0.40 0.70 s)(1.00 1.00 s)");
  // Dragging a selected point moves the whole selection.
  s.Drag(40, 30, 40, 40);
  // The drag goes straight down by 10 pixels, which is 0.1 in y, so both selected points drop by
  // 0.1 and keep their x.
  EXPECT_EQ(s.Points(), "(0.00 0.00)(0.40 0.60 s)(1.00 0.90 s)");
  // The curvature handle of the first segment, dragged up by 20 pixels.
  s.Press(E::kLeftDown, 100, 0);
  // The last point has moved to pixel (100,10), so this click ten rows above it does not grab it.
  s.Press(E::kLeftUp, 100, 0);
  const YPointF handle = s.graph.GetCurvatureHandle(0);
  // The cast cuts off the fraction and can land one pixel beside the handle, which is well within
  // the hit tolerance.
  const int32_t hx = static_cast<int32_t>(handle.x * 100), hy = static_cast<int32_t>((1 - handle.y) * 100);
  s.Drag(hx, hy, hx, hy - 20);
  // Upwards is negative on this rising segment: 20 pixels change the curvature by 0.1.
  EXPECT_NEAR(s.envelope.GetPoint(0).c, -0.1, 1e-12);
  // Two wheel notches over the middle point's smoothing bar.
  s.Wheel(40, 40, 240);
  // A notch is a delta of 120 and adds 0.05, so 240 adds 0.1. Both sides of the point change
  // together.
  EXPECT_NEAR(s.envelope.GetPoint(1).SmoothX1, 0.1, 1e-12);
  EXPECT_NEAR(s.envelope.GetPoint(1).SmoothX2, 0.1, 1e-12);
  // A drawn stroke with Ctrl replaces the last point by points along the stroke.
  s.Press(E::kLeftDown, 80, 50, E::kControl);
  s.Move(90, 50, E::kControl | E::kLeftButton);
  s.Move(100, 50, E::kControl | E::kLeftButton);
  s.Press(E::kLeftUp, 100, 50, E::kControl);
  // The stroke runs from x 0.8 to 1 at row 50, level 0.5. It overwrites the old end at (1, 0.9),
  // and its middle point adds nothing to a straight line.
  EXPECT_EQ(s.Points(), "(0.00 0.00)(0.40 0.60)(0.80 0.50)(1.00 0.50)") << "the collinear 0.90 went";
  // Ctrl with the right button erases.
  s.Press(E::kRightDown, 78, 50, E::kControl);
  s.Press(E::kRightUp, 78, 50, E::kControl);
  // The erasing press at column 78 is two pixels beside the point at column 80 and still removes
  // it.
  EXPECT_EQ(s.Points(), "(0.00 0.00)(0.40 0.60)(1.00 0.50)");
  YXmlItem item;
  item.name = testutil::T("Envelope");
  YArchive archive{YArchive::Storing, &item};
  s.envelope.Store(archive, true);
  YMemoryStream stream;
  YXmlItem::WriteXml(item, stream, false, true);
  // The string is built from the stream's data and its size, so the buffer needs no terminating
  // zero.
  const std::string xml(reinterpret_cast<const char*>(stream.GetData()), static_cast<size_t>(stream.GetSize()));
  // Some values are left out of the text: the first point has no x or y because both are 0, and
  // the middle point has no SmoothX2 although it is 0.1 like SmoothX1.
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<Envelope><Point c=\"-0.1\" Type=\"Mode 2\" FlagsB=\"-116\"/>\n"
            "<Point x=\"0.4\" y=\"0.6\" FlagsB=\"-116\" SmoothX1=\"0.1\"/>\n"
            "<Point x=\"1\" y=\"0.5\" FlagsB=\"-116\"/>\n"
            "</Envelope>\n");
  EXPECT_GT(changes.count, 10);
  // A double click on a point deletes it.
  s.Press(E::kLeftDoubleClick, 40, 40);
  s.Press(E::kLeftUp, 40, 40);
  EXPECT_EQ(s.Points(), "(0.00 0.00)(1.00 0.50)");
}

// Deletes the dragged point in the middle of a drag and then goes on dragging. ChangeLog also
// checks the index in each event raised on the way.
TEST(YEnvelopeGraph, TheDeleteKeyKeepsFixedPointsAndAStaleDragIndexIsNeverUsed) {
  EnvelopeScreen s;
  ChangeLog changes(s.envelope);
  s.envelope.AddPoint(P(0.5, 0.2, 0));
  // The new point was appended behind x 1, and the envelope needs its points in order of x.
  s.envelope.Sort();
  s.envelope.GetPoint(0).Flags |= P::FixedX;
  s.envelope.BumpChangeCounter();
  // The last point is being dragged when Ctrl+A and Delete take it away.
  s.Press(E::kLeftDown, 100, 0);
  s.Move(98, 2, E::kLeftButton);
  YControlEvent key;
  // The graph acts on the release of a key, so no key-down event is sent. The same event object
  // serves for both keys.
  key.type = E::kKeyUp;
  key.key = 65;
  key.modifiers = E::kControl;
  EXPECT_EQ(s.graph.ProcessEvent(*s.editor, key), 1);
  key.key = 46;
  key.modifiers = 0;
  EXPECT_EQ(s.graph.ProcessEvent(*s.editor, key), 1);
  // Select all marked three points and Delete removed the two that are not fixed. The fixed one
  // stays, and stays selected.
  EXPECT_EQ(s.Points(), "(0.00 0.00 s)");
  // The drag began on the third point and one point is left. The move, the paint and the release
  // must each cope with an index that no longer exists.
  s.Move(90, 10, E::kLeftButton);
  s.Paint();
  s.Press(E::kLeftUp, 90, 10);
  EXPECT_EQ(s.Points(), "(0.00 0.00 s)");
}

TEST(YEnvelopeGraph, TheCursorTellsWhatAPressWouldGrab) {
  EnvelopeScreen s;
  YGraphEditor& e = *s.editor;
  s.Line(0, 0, 1, 0.5);
  const struct {
    YPoint at;
    int32_t cursor;
  } cases[] = {{{0, 100}, 9}, {{50, 75}, 4}, {{20, 90}, 11}, {{50, 20}, 0}, {{8, 100}, 12}};
  // On a line from (0, 0) to (1, 0.5) the cases are the first point, the handle in the middle, the
  // line itself at (0.2, 0.1), empty space, and a place beside the first point but outside its
  // 6-pixel reach.
  for (const auto& c : cases) EXPECT_EQ(s.graph.GetCursorAt(e, c.at), c.cursor) << c.at.x << "," << c.at.y;
  s.envelope.DrawingMode = true;
  // The pixel that gave 9 for the point now gives 6: drawing mode takes priority over what lies
  // under the cursor.
  EXPECT_EQ(s.graph.GetCursorAt(e, {0, 100}), 6);
}

}  // namespace

namespace {

TEST(YEnvelopeGraph, PresetsCarryTheRangesAndWindowStateCarriesTheEnvelope) {
  EnvelopeScreen s;
  s.envelope.MaxY = 2;
  YXmlItem preset;
  preset.name = testutil::T("Preset");
  EXPECT_TRUE(s.graph.SavePreset(preset, 0, nullptr, true, YString()));
  // The preset carries the value ranges as four attributes next to the points.
  for (const char* key : {"minx", "maxx", "miny", "maxy"}) {
    EXPECT_TRUE(preset.HasAttribute(YXmlKey(YString::ConstructFromAscii(key)))) << key;
  }
  ChangeLog changes(s.envelope);
  s.Line(0, 1, 1, 0);
  EXPECT_TRUE(s.graph.LoadPreset(preset, nullptr));
  EXPECT_EQ(s.Points(), "(0.00 0.00)(1.00 1.00)");
  // Rebuilding the points with Line and loading the preset must together announce exactly one
  // change, and -1 means no single point.
  EXPECT_EQ(changes.indices, std::vector<int32_t>{-1});

  YXmlItem state;
  EXPECT_TRUE(s.editor->SaveWindowState(state));
  // Overwrites the points after the state was saved, so the diagonal expected below can only come
  // from loading it.
  s.Line(0, 0.5, 1, 0.5);
  s.editor->LoadWindowState(state);
  EXPECT_EQ(s.Points(), "(0.00 0.00)(1.00 1.00)");
  YXmlItem help;
  s.graph.StoreHelpInfo(help);
  EXPECT_TRUE(help.GetAttributeText(YXmlKey("controlname"), YString()) == YString("Envelope graph"));
}

}  // namespace

namespace {

// Globals, because the menu hook takes a plain function that cannot carry state. The start values
// differ from what the first menu check expects, so a menu that never ran fails.
int32_t menuPoints = -1;
bool menuInserts = true;
// Takes the place of the real menu: it notes what it was called with and returns at once, without
// opening a popup.
void RecordMenu(YGraphEditor&, YEnvelopeGraph&, YPoint, YArray<YEnvelopePoint*>& points, bool inserting) {
  menuPoints = points.count;
  menuInserts = inserting;
}

// Each block builds its own screen, so selections, snapping and smoothing from one case do not
// reach the next.
TEST(YEnvelopeGraph, EdgeCasesOfStrokesWheelCurvatureAndTheMenu) {
  {
    // With grid snapping a stroke keeps the points it passes and sets their level.
    EnvelopeScreen s;
    s.envelope.SnapToGridX = true;
    s.editor->GridValuesX.Add(0.5);
    s.Press(E::kLeftDown, 100, 30, E::kControl);
    s.Press(E::kLeftUp, 100, 30, E::kControl);
    // The stroke touches only column 100, so it sets the last point to (100 - 30) / 100 = 0.7. The
    // grid value at 0.5 gains no point.
    EXPECT_EQ(s.Points(), "(0.00 0.00)(1.00 0.70)");
  }
  {
    // A wheel delta below a notch counts as one step; the envelope's flat Stairs segment
    // drags its curvature straight to a bound.
    EnvelopeScreen s;
    s.envelope.GetPoint(0).SmoothX1 = 0.2;
    s.envelope.BumpChangeCounter();
    s.Wheel(0, 100, 60);
    // A delta of 60 is half a notch but still gives the full step: 0.2 + 0.05.
    EXPECT_NEAR(s.envelope.GetPoint(0).SmoothX1, 0.25, 1e-12);
    s.Line(0, 0.5, 1, 0.5);
    s.envelope.GetPoint(0).Type = kCurveStairs;
    s.envelope.BumpChangeCounter();
    const YPointF h = s.graph.GetCurvatureHandle(0);
    const int32_t hx = static_cast<int32_t>(h.x * 100), hy = static_cast<int32_t>((1 - h.y) * 100);
    s.Drag(hx, hy, hx, hy - 10);
    // The sign is left open: a flat segment has no rise to tell up from down, and either bound is
    // accepted.
    EXPECT_EQ(std::fabs(s.envelope.GetPoint(0).c), 1.0);
  }
  {
    // A right click on a point of a selection offers the menu for the whole selection without
    // inserting; on empty space for every point with inserting.
    EnvelopeScreen s;
    // The hook is reached through a static function and shared by all graphs in the program, so
    // the block has to set it back to null at its end.
    YEnvelopeGraph::MenuRunner() = &RecordMenu;
    s.envelope.AddPoint(P(0.5, 0.2, 0));
    s.envelope.Sort();
    s.envelope.GetPoint(0).Flags |= P::Selected;
    s.envelope.GetPoint(1).Flags |= P::Selected;
    s.envelope.BumpChangeCounter();
    // Pixel (50,80) is the point at (0.5, 0.2), one of the two selected ones.
    s.Press(E::kRightDown, 50, 80);
    s.Press(E::kRightUp, 50, 80);
    EXPECT_EQ(menuPoints, 2);
    EXPECT_FALSE(menuInserts);
    s.envelope.DeselectAll();
    s.Press(E::kRightDown, 20, 10);
    s.Press(E::kRightUp, 20, 10);
    EXPECT_EQ(menuPoints, 3);
    EXPECT_TRUE(menuInserts);
    YEnvelopeGraph::MenuRunner() = nullptr;
  }
}

}  // namespace
