// The EQ's curve graphs: the colour sources of their fill, the sampled curve on the gain axis,
// the split fill and the stroke.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "eq_test_util.h"
#include "gui/analysis/yrainbowfill.h"

namespace {

using eqtest::EqScreen;

// A drawer at a display scale of two.
class DoubleScaleDrawer : public graphtest::StyleDrawer {
 public:
  using StyleDrawer::StyleDrawer;
  int32_t ScaleX(int32_t n) override { return 2 * n; }
  YColor GetColor(int32_t id) override { return id == 1 ? paletteOne : StyleDrawer::GetColor(id); }
  YColor paletteOne = 0xC8FFFFFFu;
};

std::string PenOf(const std::vector<std::string>& log) {
  for (const std::string& line : log) {
    if (line.rfind("PaintHorizontalPolyLine(", 0) == 0) return line;
  }
  return std::string();
}

}  // namespace

TEST(YRainbowFill, StopsAcrossTheWidthAndOnlyTheirAlphaScales) {
  YRainbowFill fill(0x80123456u, 255);
  struct Case {
    double position;
    YColor colour;
  };
  // 0.5: a = 4.5 between stops 4 and 5 with weight 128; beyond 8/9 the last stop.
  const Case cases[] = {{0, 0xFF500000u},     {1.0 / 9, 0xFFFF0000u}, {0.5, 0xFE0CC993u},
                        {8.0 / 9, 0xFFB40AEEu}, {1, 0xFFB40AEEu}, {-3, 0xFF500000u}, {NAN, 0xFF500000u}};
  for (const Case& c : cases) EXPECT_EQ(fill.GetFirstColor(c.position), c.colour) << c.position;
  EXPECT_TRUE(fill.IsUniform());
  fill.ScaleAlpha(0.5);
  EXPECT_EQ(fill.GetFirstColor(0) >> 24, 127u);
  EXPECT_EQ(fill.GetSecondColor(0), 0x80123456u);
}

TEST(YEqBandGraph, GainRangeFollowsTheOwner) {
  YEqGraph eq;
  double g = 12, lo = 0, hi = 0;
  struct Case {
    bool symmetric;
    double* source;
    double lo, hi;
  };
  const Case cases[] = {{true, &g, -12, 12}, {true, nullptr, -24, 24}, {false, &g, -60, 20}};
  for (const Case& c : cases) {
    eq.GainRangeSymmetric = c.symmetric;
    eq.GainRangeSource = c.source;
    GetEqGainRange(eq, lo, hi);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

TEST(YEqBandGraph, AFlatEqStrokesTheZeroLineAndACurveBeyondTheRangeStaysInThePlot) {
  EqScreen s;
  for (YEqBand* band : s.eq.Bands) band->Enabled = false;
  s.eq.Dirty = true;
  const std::vector<std::string> flat = s.screen.Paint();
  const YEqBandGraph& whole = s.display->LeftCurveGraph;
  const YRect& plot = s.screen.editor->PlotRect;
  ASSERT_EQ(whole.CurvePoints.GetCount(), plot.right - plot.left + 1);
  const double zero = whole.Transform.ToPixelY(0);
  EXPECT_NEAR(zero, (plot.top + plot.bottom) / 2.0, 0.5);
  for (const YPointF& p : whole.CurvePoints) EXPECT_EQ(p.y, zero);

  // Two +24 dB peaks at 1 kHz make +48 dB there: drawn at the top of the range.
  for (int32_t i : {1, 2}) {
    s.Band(i).Enabled = true;
    s.Band(i).X = 3;
    s.Band(i).Y = 24;
  }
  s.eq.SetSampleRate(1, 48000);
  s.screen.Paint();
  double top = 1e9;
  for (const YPointF& p : whole.CurvePoints) {
    EXPECT_GE(p.y, plot.top - 1e-9);
    EXPECT_LE(p.y, plot.bottom + 1e-9);
    top = std::min(top, p.y);
  }
  EXPECT_DOUBLE_EQ(top, plot.top);
  // The band's own curve shows +24 dB at its frequency.
  EXPECT_NEAR(s.display->BandCurves[1]->GetResponse(3), 24, 1e-9);
}

TEST(YEqBandGraph, SplitFillLiesBetweenTheZeroLineAndTheCurve) {
  for (const double gain : {6.0, -6.0}) {
    EqScreen s;
    for (YEqBand* band : s.eq.Bands) band->Enabled = false;
    s.Band(2).Enabled = true;
    s.Band(2).Y = gain;
    s.eq.SetSampleRate(1, 48000);
    YEqBandGraph& graph = s.display->LeftCurveGraph;
    graph.PaintFlags = YEqBandGraph::SplitFill;
    graphtest::StyleDrawer drawer(700, 400);
    graph.Paint(*s.screen.editor, drawer);
    EXPECT_EQ(drawer.Count("PaintHorizontalIntervalGraph"), 1);
    EXPECT_EQ(drawer.Count("PaintHorizontalGraph"), 0);
    const double zero = graph.Transform.ToPixelY(0);
    ASSERT_EQ(graph.LowerPoints.GetCount(), graph.CurvePoints.GetCount());
    int32_t apart = 0;
    for (int32_t i = 0; i < graph.CurvePoints.GetCount(); ++i) {
      const double upper = graph.CurvePoints[i].y, lower = graph.LowerPoints[i].y;
      // Screen rows grow downwards: the upper edge is never below the lower one.
      EXPECT_LE(upper, lower + 1e-9);
      EXPECT_DOUBLE_EQ(gain > 0 ? lower : upper, zero);
      apart += lower - upper > 5 ? 1 : 0;
    }
    EXPECT_GT(apart, 20) << gain;
  }
}

TEST(YEqBandGraph, StrokeWidthAndAlpha) {
  EqScreen s;
  YEqBandGraph& graph = s.display->LeftCurveGraph;
  struct Case {
    int32_t lineWidth;
    YColor palette;
    const char* pen;
  };
  // Widths from 2 follow the display scale; a palette entry without alpha still strokes.
  const Case cases[] = {{1, 0xC8FFFFFFu, "pen(0xc8ffffff,1,"},
                        {2, 0xC8FFFFFFu, "pen(0xc8ffffff,4,"},
                        {2, 0x00FFFFFFu, "pen(0x01ffffff,4,"}};
  for (const Case& c : cases) {
    DoubleScaleDrawer drawer(700, 400);
    drawer.paletteOne = c.palette;
    graph.LineWidth = c.lineWidth;
    graph.Paint(*s.screen.editor, drawer);
    EXPECT_NE(PenOf(drawer.GetLog()).find(c.pen), std::string::npos) << PenOf(drawer.GetLog());
  }
}

TEST(YEqBandGraph, NothingOutsideTheClipAndNothingThroughAMissingOwner) {
  EqScreen s;
  graphtest::StyleDrawer drawer(700, 400);
  drawer.SetClipRect({650, 395, 699, 399});
  drawer.Clear();
  s.display->LeftCurveGraph.Paint(*s.screen.editor, drawer);
  EXPECT_TRUE(drawer.GetLog().empty());

  // A curve whose band came from a load before it was linked draws the flat line.
  YEqBandGraph unlinked(nullptr, nullptr, 0);
  graphtest::StyleDrawer other(700, 400);
  unlinked.Paint(*s.screen.editor, other);
  EXPECT_EQ(unlinked.GetResponse(3), 0);
  // A muted band's own curve shows nothing of it.
  s.Band(1).Y = 10;
  s.Band(1).Mute = true;
  s.eq.Dirty = true;
  s.screen.Paint();
  EXPECT_EQ(s.display->BandCurves[1]->GetResponse(s.Band(1).X), 0);
}
