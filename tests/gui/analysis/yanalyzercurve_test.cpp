// The analyzer's curves in a graph editor: display levels, samplers, bars, peak labels and
// colour strips, and a real analyzer's 1 kHz tone at its place on the frequency axis.
#include "gui/analysis/yanalyzercurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../graph/graph_test_util.h"
#include "gui/analysis/yanalyzergraphs.h"

namespace {

using graphtest::EditorScreen;
using graphtest::StyleDrawer;

// Keeps the points of the curve's line.
class LineDrawer : public StyleDrawer {
 public:
  using StyleDrawer::StyleDrawer;
  // Each call replaces the stored points, so the line of the last one painted remains. The call is
  // passed on so that the base drawer still handles it.
  void PaintHorizontalPolyLine(YPointFArray& p, YPen pen, YPoint offset) override {
    line.assign(p.GetData(), p.GetData() + p.GetCount());
    StyleDrawer::PaintHorizontalPolyLine(p, pen, offset);
  }
  std::vector<YPointF> line;
};

// A curve with given values: a test fills source, which starts at zero, and FetchValues hands out
// a copy.
class FixedCurve : public AnalyzerCurve {
 public:
  void FetchValues(float* out) override { std::copy(source, source + kPoints, out); }
  float source[kPoints] = {};
};

TEST(AnalyzerCurve, DisplayLevelsRunFromTheFloorToZeroDecibels) {
  // The expected level is 1 - db / floor, held to 0..1: -40 over -80 gives 0.5, -120 would give
  // -0.5 and becomes 0, and 6 would give 1.075 and becomes 1.
  struct Case {
    double db;
    double floor;
    float level;
  } cases[] = {{0, -80, 1.0f},   {-80, -80, 0.0f}, {-120, -80, 0.0f},
               {-40, -80, 0.5f}, {6, -80, 1.0f},   {-30, -60, 0.5f}};
  for (const Case& c : cases) {
    float v[kDisplayPoints];
    std::fill(v, v + kDisplayPoints, static_cast<float>(std::pow(10.0, c.db / 20)));
    float out[kDisplayPoints];
    AnalyzerCurve::ToDisplayLevels(v, out, c.floor);
    // All points hold the same amplitude, so one index stands for the whole array.
    EXPECT_NEAR(out[7], c.level, 1e-5) << c.db << " dB over " << c.floor;
  }
}

TEST(AnalyzerCurve, TheSamplerFollowsThePointsPerColumn) {
  // Fewer columns mean more points for each and a wider window. 342 and 341 columns sit on either
  // side of the step from 0 to 1.
  struct Case {
    int32_t columns;
    int32_t halfWindow;
  } cases[] = {{1024, -1}, {2000, -1}, {512, 0}, {342, 0}, {341, 1}, {100, 5}};
  FixedCurve curve;
  for (const Case& c : cases) {
    curve.ChooseSampler(1.0 * kDisplayPoints / c.columns);
    EXPECT_EQ(curve.halfWindow, c.halfWindow) << c.columns;
  }
}

TEST(AnalyzerCurve, PeaksAreTheFourHighestLocalMaximaInPointOrderWhenEqual) {
  float v[kDisplayPoints] = {};
  // Five equal maxima compete for four places; the one at 500 drops out because equal heights are
  // taken in point order.
  for (int32_t at : {100, 200, 300, 400, 500}) v[at] = 0.5f;
  int32_t found[4];
  ASSERT_EQ(AnalyzerCurve::FindPeaks(v, found), 4);
  EXPECT_EQ(std::vector<int32_t>(found, found + 4), (std::vector<int32_t>{100, 200, 300, 400}));
  // The higher maximum moves to the front although its index is larger; the equal ones follow in
  // point order, and 400 loses its place.
  v[450] = 0.9f;
  v[1] = 1.0f;  // too near the edge to count, yet it sets the tenth
  v[700] = 0.09f;
  ASSERT_EQ(AnalyzerCurve::FindPeaks(v, found), 4);
  EXPECT_EQ(std::vector<int32_t>(found, found + 4), (std::vector<int32_t>{450, 100, 200, 300}));
  float flat[kDisplayPoints] = {};
  EXPECT_EQ(AnalyzerCurve::FindPeaks(flat, found), 0);
}

TEST(AnalyzerCurve, ColourStripsBlendNeighbouringScaleColours) {
  // Colours are alpha, red, green, blue from the top byte down. A level is multiplied by 5 to find
  // its colour: 0.4 lands on colour 2, while 1.0 gives 5, past the end, and takes the last one.
  const uint32_t scale[5] = {0x00000000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  EXPECT_EQ(AnalyzerCurve::ScaleColour(scale, 1.0f), scale[4]);
  EXPECT_EQ(AnalyzerCurve::ScaleColour(scale, 0.4f), scale[2]);
  // 0.5: t = 2.5, colours 2 and 3 at q = 128.
  const uint32_t half = AnalyzerCurve::ScaleColour(scale, 0.5f);
  // The weights 128 and 127 add up to 255 but the shift divides by 256, so opaque colours blend to
  // alpha 254, with red 127 and green 126: 0xFE7F7E00.
  EXPECT_EQ(half, ((0xFFu * 128 + 0xFFu * 127) >> 8) << 24 | ((0xFFu * 128) >> 8) << 16 |
                      ((0xFFu * 127) >> 8) << 8);
}

TEST(AnalyzerCurve, ViewTypeOneDrawsThirtyBarsAndNoPeakLabels) {
  EditorScreen s(420, 240);
  Analyzer analyzer;
  analyzer.ViewType = 1;
  FixedCurve curve;
  curve.owner = &analyzer;
  // The curve keeps a pointer to the analyzer's field, so the analyzer has to outlive it; here it
  // is declared first and destroyed later.
  curve.shaping.viewType = &analyzer.ViewType;
  curve.ownPeaks = true;
  // Point 600 is a clear maximum and peaks are switched on, so the absence of circles below comes
  // from the view type.
  for (int32_t i = 0; i < kDisplayPoints; ++i) curve.values[i] = i == 600 ? 1.0f : 0.01f;
  s.editor->AddGraph(&curve, false);
  StyleDrawer drawer(420, 240);
  curve.Paint(*s.editor, drawer);
  EXPECT_EQ(drawer.Count("FillRectangleGradient"), 30);
  EXPECT_EQ(drawer.Count("FillCircle"), 0);
  EXPECT_EQ(drawer.Count("PaintHorizontalPolyLine"), 0);
  // Each bar starts two pixels after the previous one ends.
  std::vector<int32_t> lefts, rights;
  for (const std::string& line : drawer.GetLog()) {
    int l, t, r, b;
    // Only a log line that yields all four edges counts; other calls give fewer matches and are
    // skipped.
    if (std::sscanf(line.c_str(), "FillRectangleGradient({%d,%d,%d,%d}", &l, &t, &r, &b) == 4) {
      lefts.push_back(l);
      rights.push_back(r);
    }
  }
  ASSERT_EQ(lefts.size(), 30u);
  for (size_t i = 1; i < lefts.size(); ++i) EXPECT_EQ(lefts[i], rights[i - 1] + 2);
  EXPECT_EQ(rights.back(), s.editor->PlotRect.right);
}

TEST(AnalyzerCurve, AnEmptyPlotOrAZeroCurveDrawsNoLabels) {
  EditorScreen s(300, 200);
  Analyzer analyzer;
  FixedCurve curve;
  curve.owner = &analyzer;
  curve.ownPeaks = true;
  curve.showColorValues = false;
  s.editor->AddGraph(&curve, false);
  StyleDrawer drawer(300, 200);
  curve.Paint(*s.editor, drawer);
  EXPECT_EQ(drawer.Count("FillCircle"), 0);
  // A curve of zeros still gets its line; only the labels are left out.
  EXPECT_EQ(drawer.Count("PaintHorizontalPolyLine"), 1);
  StyleDrawer clipped(300, 200);
  // This rectangle lies wholly outside the plot, so the same curve now has nothing to paint.
  clipped.SetClipRect({-10, -10, -5, -5});
  clipped.Clear();
  curve.Paint(*s.editor, clipped);
  EXPECT_EQ(clipped.Count("PaintHorizontalPolyLine"), 0);
  EXPECT_EQ(clipped.Count("PaintHorizontalGraph"), 0);
}

// A 1 kHz tone through a real analyzer: its curve peaks, and its highest peak label sits, at
// the tone's place on the 20 Hz to 20 kHz logarithmic axis.
TEST(AnalyzerCurve, AOneKilohertzToneShowsItsPeakAtItsFrequency) {
  EditorScreen s(1100, 300);
  YEditorAnalyzer display;
  Analyzer& analyzer = display.analyzer;
  analyzer.Slope = 0.0;
  analyzer.TraceStyles[0].Peaks = true;
  display.Setup(48000, false);
  YGraphEditor& editor = *display.graphs.CreateDisplay(s.tree.window);
  controlstest::Place(&editor, 0, 0, 1100, 300);
  editor.UpdateGeometry();
  std::vector<float> tone(48000);
  // One second at 48 samples per period, at the rate given to Setup; another rate would move the
  // peak along the axis.
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / 48000));
  float* buffers[1] = {tone.data()};
  analyzer.FeedSource(buffers, static_cast<int32_t>(tone.size()), 1, -1);

  LineDrawer drawer(1100, 300);
  editor.Paint(drawer);
  const YRect& p = editor.PlotRect;
  // 20 Hz to 20 kHz spans three decades, so 1 kHz lies at log10(50) / 3, about 0.566 of the plot's
  // width.
  const double expected = p.left + std::log10(1000.0 / 20.0) / 3.0 * (p.right - p.left);
  ASSERT_FALSE(drawer.line.empty());
  // Screen y grows downwards, so the curve's highest point has the smallest y.
  const auto top = std::min_element(drawer.line.begin(), drawer.line.end(),
                                    [](const YPointF& a, const YPointF& b) { return a.y < b.y; });
  EXPECT_NEAR(top->x, expected, 2.0);
  // Every circle in the log overwrites these, which leaves the last one drawn. Without any circle
  // x stays -1 and the check fails.
  int x = -1, y = -1;
  for (const std::string& line : drawer.GetLog())
    std::sscanf(line.c_str(), "FillCircle((%d,%d)", &x, &y);
  EXPECT_NEAR(x, expected, 1.5) << "the highest label, drawn last, marks the tone";
  // The test deletes the editor itself, while the display and the window it was created with still
  // exist; p refers into it and is invalid afterwards.
  delete &editor;
}

}  // namespace
