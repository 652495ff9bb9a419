// Stretches of a text control's bar and their two- and three-zone painters.
#include "gui/graph/ybarzonepainters.h"

#include <gtest/gtest.h>

#include "graph_test_util.h"

namespace {

YBarZoneBar Bar(int32_t segment) {
  YBarZoneBar bar;
  bar.segmentSize = segment;
  bar.orientation = 1;
  bar.client = {0, 0, 100, 9};
  bar.barColour = 0xFF4080C0u;
  return bar;
}

TEST(PaintBarRange, StretchesOutsideTheRangeOrEmptyPaintNothing) {
  struct Case {
    double from, to;
    int fills;
  };
  const Case cases[] = {{-1, 0, 0}, {1.5, 2, 0}, {0.5, 0.5, 0}, {0.2, 0.6, 1}, {-5, 5, 1}};
  for (const Case& c : cases) {
    graphtest::StyleDrawer drawer(200, 20);
    YColor colour = 0xFF000000u;
    PaintBarRange(Bar(1), drawer, c.from, c.to, colour);
    EXPECT_EQ(drawer.Count("FillRectangle"), c.fills) << c.from << ".." << c.to;
  }
  graphtest::StyleDrawer drawer(200, 20);
  YColor colour = 0xFF000000u;
  PaintBarRange(Bar(1), drawer, 0.2, 0.6, colour);
  EXPECT_EQ(colour >> 24, 200u) << "a solid bar is drawn at 200/256 of the alpha";
  EXPECT_EQ(drawer.GetLog()[0], "FillRectangle({20,0,60,9},0xc8000000,1)");
}

TEST(PaintBarRange, SegmentsHaveOnePixelGapsAndBlackEdgesBecomeGrey) {
  graphtest::StyleDrawer drawer(200, 20);
  YColor colour = 0xFF000000u;
  PaintBarRange(Bar(5), drawer, 0, 0.3, colour);
  EXPECT_EQ(drawer.Count("FillRectangleGradient"), 7);
  EXPECT_EQ(drawer.GetLog()[1], "FillRectangleGradient({5,0,8,9},0xff000000,0xff202020,1,1)");
  EXPECT_EQ(BarEdgeColor(0xFF000000u), 0xFF202020u);
  EXPECT_EQ(BarEdgeColor(0x80FF0000u), 0x80DF0000u);
  EXPECT_EQ(BarEdgeColor(0x80400000u), 0x80600000u);
}

TEST(YTwoZonePainter, ALevelAboveTheThresholdPaintsBothZones) {
  const double cases[][2] = {{0.7, 2}, {0.4, 1}};
  for (const auto& c : cases) {
    YTwoZonePainter painter;
    painter.highSourceValue = c[0];
    painter.Update();
    graphtest::StyleDrawer drawer(200, 20);
    painter.Paint(Bar(1), drawer);
    ASSERT_EQ(drawer.Count("FillRectangle"), static_cast<int>(c[1])) << c[0];
    const std::string zone1 = c[0] > 0.5 ? "FillRectangle({0,0,50,9},0x" : "FillRectangle({0,0,40,9},0x";
    EXPECT_EQ(drawer.GetLog()[0].substr(0, 27), zone1) << "zone 1 ends at the threshold or the level";
  }
  YThreeZonePainter three;
  three.highSourceValue = 0.9;
  three.Update();
  graphtest::StyleDrawer drawer(200, 20);
  three.Paint(Bar(1), drawer);
  EXPECT_EQ(drawer.Count("FillRectangle"), 3);
}

}  // namespace
