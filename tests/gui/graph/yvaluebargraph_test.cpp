// The bar graphs over a graph editor: pointer sequences that set and sweep bars, fine
// adjustment, resets, the bar geometry and the octave marks of the harmonics rows.
#include "gui/graph/yvaluebargraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "graph_test_util.h"

namespace {

using E = YControlEvent;
using graphtest::EditorScreen;

// Feeds presses, moves and releases to bar graphs on an editor and reads the outcome from arrays
// the test owns, from the indexes passed to the change event and from the recorded drawing calls.
// A press picks the bar under the pointer and sets, fine-tunes or resets it; moves carry this on
// until a release or a loss of focus. The screens connect values and count to the graph before
// adding it, and apply the zoomers before any position is computed. Step graphs use doubles, by
// default from -1 to 1, and harmonics use floats from 0 to 1.
struct Recorder : YEventReceiver {
  void OnChange(YBarIndexArgs* args) { indexes.push_back(args->index); }
  std::vector<int32_t> indexes;
};

struct BarScreen : EditorScreen {
  explicit BarScreen(int32_t bars = 8) : EditorScreen(320, 240) {
    // The graph holds pointers to the count and the values, so a test can change either later
    // without telling the graph.
    count = bars;
    graph.Values = values;
    graph.Count = &count;
    editor->AddGraph(&graph, false);
    editor->ApplyZoomers();
    graph.ChangeEvent.AddHandler(&changes, &Recorder::OnChange);
  }
  // A point in the middle of bar i at the height of value v (range -1..1).
  YPoint At(int32_t i, double v) {
    // Turns a bar and a value into fractions of the plot: bar 2 of 8 gives 2.5 / 8 = 0.3125
    // across, and the value 0.5 in -1..1 gives 0.75 up. It needs a count above zero and a range
    // that is not empty.
    return PlotPoint((i + 0.5) / count, (v - graph.Minimum) / (graph.Maximum - graph.Minimum));
  }
  // Room for 32 bars, the largest number a test here uses.
  double values[32] = {};
  int32_t count;
  YStepSequencerGraph graph;
  Recorder changes;
};

TEST(YValueBarGraph, APressSetsTheBarUnderThePointerToASinglePrecisionValue) {
  // Levels, the height pressed at, the value stored.
  const struct {
    int32_t levels;
    double height;
    double expected;
    // A free value is only as fine as the pixel rows and needs a tolerance. With levels it goes to
    // the nearest one and must match exactly: 3 levels turn 0.4 into 0 and 0.6 into 1.
    double tolerance;
  } cases[] = {{1, 0.1, 0.1, 0.02}, {1, -0.7, -0.7, 0.02}, {3, 0.4, 0, 0}, {3, 0.6, 1, 0}, {3, -0.8, -1, 0},
               {5, 0.3, 0.5, 0}};
  for (const auto& c : cases) {
    BarScreen s;
    s.graph.Levels = c.levels;
    const YPoint p = s.At(2, c.height);
    EXPECT_EQ(s.Press(E::kLeftDown, p.x, p.y), 1);
    EXPECT_NEAR(s.values[2], c.expected, c.tolerance) << c.levels << " " << c.height;
    // Casting to float and back changes nothing only if the value was already rounded to single
    // precision.
    EXPECT_EQ(s.values[2], static_cast<double>(static_cast<float>(s.values[2]))) << "stored in single precision";
    EXPECT_EQ(s.changes.indexes, std::vector<int32_t>{2});
    EXPECT_EQ(s.values[1], 0);
    EXPECT_EQ(s.values[3], 0);
  }
}

TEST(YValueBarGraph, ADragSweepsEveryBarItCrossesUntilTheRelease) {
  BarScreen s;
  s.graph.Levels = 3;
  const YPoint start = s.At(1, 1);
  s.Press(E::kLeftDown, start.x, start.y);
  for (int32_t i = 2; i <= 5; ++i) {
    // One move per bar, so this covers bars the pointer really stops on, not ones skipped in a
    // fast jump.
    const YPoint p = s.At(i, 1);
    s.Move(p.x, p.y);
  }
  EXPECT_EQ(s.Press(E::kLeftUp, start.x, start.y), 1);
  const YPoint after = s.At(7, -1);
  // Aims at the lowest value of bar 7, so a drag that is still active would leave a -1 behind.
  s.Move(after.x, after.y);
  const double expected[8] = {0, 1, 1, 1, 1, 1, 0, 0};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(s.values[i], expected[i]) << i;
  EXPECT_EQ(s.changes.indexes, (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

TEST(YValueBarGraph, ACtrlDragMovesOnlyTheLockedBarByATenthOfAPercentPerPixel) {
  BarScreen s;
  s.values[3] = 0.25;
  // Pressed at the height of 0.5 while the bar stands at 0.25; a plain press would make the bar
  // jump there.
  const YPoint p = s.At(3, 0.5);
  s.Press(E::kLeftDown, p.x, p.y, E::kControl);
  EXPECT_FLOAT_EQ(static_cast<float>(s.values[3]), 0.25f) << "a Ctrl press that has not moved changes nothing";
  const YPoint other = s.At(6, 0.5);
  // Moves to another bar's column and 10 pixels up; only the vertical part counts. Each pixel is
  // 0.001 of the range of 2, so 0.25 grows by 0.02.
  s.Move(other.x, p.y - 10, E::kControl);
  EXPECT_NEAR(s.values[3], 0.25 + 10 * 0.001 * 2, 1e-6);
  EXPECT_EQ(s.values[6], 0) << "the other bars are ignored";
  // A single entry for press and move together: the press that changed nothing raised no event.
  EXPECT_EQ(s.changes.indexes, std::vector<int32_t>{3});
}

TEST(YValueBarGraph, CtrlRightClickResetsAndASweepWithItResetsEveryBarCrossed) {
  BarScreen s;
  for (double& v : s.values) v = 0.5;
  s.graph.Default = 0.1;
  const YPoint a = s.At(1, 0);
  s.Press(E::kRightDown, a.x, a.y, E::kControl);
  for (int32_t i = 2; i <= 3; ++i) {
    const YPoint p = s.At(i, 0);
    s.Move(p.x, p.y, E::kControl);
  }
  s.Press(E::kRightUp, a.x, a.y);
  // Ctrl is still held here, so only the release of the button can have ended the sweep.
  const YPoint later = s.At(5, 0);
  s.Move(later.x, later.y, E::kControl);
  for (int32_t i = 0; i < 8; ++i) {
    // The default goes through single precision as well, so the expected number is 0.1f widened to
    // double, not 0.1.
    EXPECT_EQ(s.values[i], (i >= 1 && i <= 3) ? static_cast<double>(0.1f) : 0.5) << i;
  }
}

TEST(YValueBarGraph, AnEditWritesTheSelectedShapeIntoTheGenerator) {
  BarScreen s;
  YSignalGenerator generator;
  s.graph.Generator = &generator;
  s.graph.SelectedShape = 7;
  const YPoint p = s.At(4, 0.5);
  s.Press(E::kLeftDown, p.x, p.y);
  EXPECT_EQ(generator.StepTypes[4], 7);
  EXPECT_EQ(generator.StepTypes[3], 0);
  // With -1 no shape is selected, and an edit then leaves the step's shape as it was.
  s.graph.SelectedShape = -1;
  s.graph.ResetToDefault(*s.editor, 5);
  EXPECT_EQ(generator.StepTypes[5], 0);
}

TEST(YValueBarGraph, LosingTheFocusEndsTheDrag) {
  BarScreen s;
  const YPoint p = s.At(0, 0.5);
  s.Press(E::kLeftDown, p.x, p.y);
  YControlEvent lost;
  lost.type = E::kFocusLost;
  // Returns 0, so the event counts as not handled even though it ends the drag.
  EXPECT_EQ(s.graph.ProcessEvent(*s.editor, lost), 0);
  const YPoint q = s.At(6, 0.5);
  s.Move(q.x, q.y);
  EXPECT_EQ(s.values[6], 0);
  EXPECT_EQ(s.graph.GetCursorAt(*s.editor, q), -1);
}

TEST(YValueBarGraph, NoBarsOrARangeThatCannotDivideNeitherPaintNorEdit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Bar count, minimum, maximum.
  const struct {
    int32_t count;
    double minimum, maximum;
  } cases[] = {{0, -1, 1}, {-3, -1, 1}, {8, 0.5, 0.5}, {8, nan, 1}, {8, 0, std::numeric_limits<double>::infinity()}};
  for (const auto& c : cases) {
    BarScreen s;
    s.count = c.count;
    s.graph.Minimum = c.minimum;
    s.graph.Maximum = c.maximum;
    graphtest::StyleDrawer drawer(320, 240);
    s.graph.Paint(*s.editor, drawer);
    EXPECT_TRUE(graphtest::Fills(drawer.GetLog()).empty()) << c.count << " " << c.minimum;
    // Uses the plot fraction directly, as the bar helper would itself divide by the bad count or
    // range.
    const YPoint p = s.PlotPoint(0.3, 0.5);
    s.Press(E::kLeftDown, p.x, p.y);
    // The reset takes another way through the code than the press and needs the same guard.
    s.Press(E::kRightDown, p.x, p.y, E::kControl);
    for (double v : s.values) EXPECT_EQ(v, 0);
  }
}

TEST(YValueBarGraph, ThirtyTwoBarsAreNarrowedOnlyWhenThreeColumnsOrWider) {
  // Plot width (right - left), the widths the bars may take.
  const struct {
    int32_t span;
    // At a span of 100 a bar has 100 / 32, about 3 columns, and gives up 2 for the gap, leaving 1
    // or 2. At 64 it has only about 2 and keeps them, so the bars touch.
    std::set<int32_t> widths;
  } cases[] = {{100, {1, 2}}, {64, {1, 2}}};
  for (const auto& c : cases) {
    BarScreen s(32);
    // The case gives right minus left, while the screen takes the number of columns, which is one
    // more.
    s.SetPlotWidth(c.span + 1, 240);
    s.editor->ApplyZoomers();
    for (int32_t i = 0; i < 32; ++i) s.values[i] = 1;
    graphtest::StyleDrawer drawer(s.editor->size.x, 240);
    s.graph.Paint(*s.editor, drawer);
    const auto fills = graphtest::Fills(drawer.GetLog());
    ASSERT_EQ(fills.size(), 32u) << c.span;
    std::set<int32_t> widths;
    // Stops before the last bar, which has no right neighbour to measure a gap to.
    for (size_t i = 0; i + 1 < fills.size(); ++i) {
      widths.insert(fills[i].r - fills[i].l + 1);
      const int32_t gap = fills[i + 1].l - fills[i].r - 1;
      EXPECT_EQ(gap, c.span == 100 ? 2 : 0) << c.span << " bar " << i;
    }
    EXPECT_EQ(widths, c.widths) << c.span;
    // Worked out: 201 * 220 = 44220, and shifting by 8 leaves an alpha of 172.
    EXPECT_EQ(fills[0].colour >> 24, ((200u + 1) * 220) >> 8) << "the alpha factor scales the bar colour";
  }
}

TEST(YStepSequencerGraph, WithAGeneratorThePaintFillsAndTracesTheStepCurve) {
  BarScreen s;
  YSignalGenerator generator;
  generator.StepItemCount = 8;
  // Alternating between both limits gives the curve its full height, which puts the bounds below
  // to a real test.
  for (int32_t i = 0; i < 8; ++i) generator.EditedSettings.StepValues[i] = i % 2 == 0 ? 1 : -1;
  s.graph.Generator = &generator;
  graphtest::StyleDrawer drawer(320, 240);
  s.graph.Paint(*s.editor, drawer);
  bool filled = false, traced = false;
  for (const std::string& line : drawer.GetLog()) {
    // The flags are combined with or, because the log holds other calls in between and the order
    // does not matter here.
    filled |= line.rfind("PaintHorizontalGraph", 0) == 0;
    traced |= line.rfind("PaintHorizontalPolyLine", 0) == 0;
  }
  EXPECT_TRUE(filled);
  EXPECT_TRUE(traced);
  const YRect& plot = s.editor->PlotRect;
  EXPECT_EQ(s.graph.CurvePoints.count, plot.right - plot.left + 1) << "one point per column";
  for (int32_t i = 0; i < s.graph.CurvePoints.count; ++i) {
    // The tiny margin allows for rounding where the curve touches the plot's edge.
    EXPECT_GE(s.graph.CurvePoints[i].y, plot.top - 1e-9);
    EXPECT_LE(s.graph.CurvePoints[i].y, plot.bottom + 1e-9);
  }
}

struct HarmonicsScreen : EditorScreen {
  explicit HarmonicsScreen(int32_t n) : EditorScreen(320, 240), count(n) {
    graph.Values = values;
    graph.Count = &count;
    editor->AddGraph(&graph, false);
    editor->ApplyZoomers();
  }
  // Floats, unlike the doubles of the step graph, so this screen needs its own storage.
  float values[256] = {};
  int32_t count;
  YHarmonicsGraph graph;
};

TEST(YHarmonicsGraph, OctaveBarsGetABandAndAFundamentalOrOctaveLabel) {
  controlstest::MonoFont mono;
  for (int32_t n : {16, 1}) {
    HarmonicsScreen s(n);
    for (int32_t i = 0; i < n; ++i) s.values[i] = 0.5f;
    graphtest::StyleDrawer drawer(320, 240);
    drawer.font = &mono.font;
    s.graph.Paint(*s.editor, drawer);
    std::vector<int32_t> labelled;
    std::vector<std::string> texts;
    for (const auto& [bar, label] : s.graph.Labels) {
      labelled.push_back(bar);
      char text[64] = {};
      // Copies the wide text into a zeroed buffer and stops at 63 characters, so a terminating
      // zero always remains.
      for (int32_t k = 0; k < label->text.GetLength() && k < 63; ++k) text[k] = static_cast<char>(label->text.GetWide()[k]);
      texts.push_back(text);
    }
    if (n == 16) {
      // Bar i is harmonic i + 1, so the octaves 1, 2, 4, 8 and 16 are at the indexes 0, 1, 3, 7
      // and 15.
      EXPECT_EQ(labelled, (std::vector<int32_t>{0, 1, 3, 7, 15}));
      EXPECT_EQ(texts, (std::vector<std::string>{"Fundamental", "+1 oct", "+2 oct", "+3 oct", "+4 oct"}));
    } else {
      EXPECT_EQ(labelled, std::vector<int32_t>{0});
    }
    const size_t octaves = n == 16 ? 5 : 1;
    // For 16 bars that is 16 + 5 = 21 fills, and for a single bar 1 + 1 = 2.
    EXPECT_EQ(graphtest::Fills(drawer.GetLog()).size(), n + octaves) << "every bar plus one band per octave";
  }
}

TEST(YHarmonicsGraph, OctaveAndLabelColoursFollowTheHighlightAndTheLuminance) {
  YColor octave = 0, band = 0;
  ComputeOctaveColours(0xB0FFFFFFu, 0x02FF0000u, octave, band);
  EXPECT_EQ(octave, 0xB0FFFFFFu) << "a highlight below alpha 3 leaves the bar colour";
  // The band still gets a trace of the highlight: alpha 2 gives 3 * 100 >> 8 = 1.
  EXPECT_EQ(band >> 24, (3u * 100) >> 8);
  ComputeOctaveColours(0xB0000000u, 0xFFFF0000u, octave, band);
  // Gives 17920 >> 8 = 70 as the mixing weight. Red then becomes 255 * 70 >> 8 = 69, while the
  // alpha 0xB0 of the bar is kept.
  const uint32_t i = (255 * 70 + 70) >> 8;
  EXPECT_EQ(octave, 0xB0000000u | (((255 * i) >> 8) << 16));
  // Fill colour, text colour; the weights add up to 65535, so a grey of 128 stays just below bit 23.
  const YColor cases[][2] = {
      {0xC0FFFFFFu, 0xC0000000u}, {0xC0000000u, 0xC0FFFFFFu}, {0xFF818181u, 0xFF000000u}, {0xFF808080u, 0xFFFFFFFFu}};
  // The switch lies between the greys 0x80 and 0x81: the darker one gets white text, the lighter
  // one black. The text takes over the fill's alpha.
  for (const auto& c : cases) EXPECT_EQ(LabelTextColour(c[0]), c[1]) << std::hex << c[0];
}

TEST(YHarmonicsGraph, ACtrlRightClickSetsTheBarToZeroAndADragStoresSinglePrecision) {
  HarmonicsScreen s(8);
  s.values[2] = 0.7f;
  // The middle of bar 2 at a third of the height; with a range of 0 to 1 the height is the value
  // itself.
  const YPoint p = s.PlotPoint(2.5 / 8, 0.33);
  s.Press(E::kRightDown, p.x, p.y, E::kControl);
  EXPECT_EQ(s.values[2], 0.0f);
  // Ends the reset gesture first, so that the next press starts a plain edit of the same bar.
  s.Press(E::kRightUp, p.x, p.y);
  s.Press(E::kLeftDown, p.x, p.y);
  EXPECT_NEAR(s.values[2], 0.33, 0.02);
  EXPECT_EQ(s.values[3], 0.0f);
}

}  // namespace
