// The two- and three-zone painters of a bar meter.
#include "gui/graph/ybarzonepainters.h"

#include <gtest/gtest.h>

#include "graph_test_util.h"
#include "text_util.h"

namespace {

// A horizontal meter 101 pixels wide, so that a level maps onto x 0 to 100 and reads directly as a
// percentage.
struct MeterScreen {
  MeterScreen() : tree(200, 40) {
    meter = new YBarMeter(tree.window, testutil::T("Meter"));
    controlstest::Place(meter, 0, 0, 101, 10);
    meter->orientation = 1;
    meter->lineSize = 1;
  }
  std::vector<std::string> Paint(YBarMeterLayer& layer) {
    graphtest::StyleDrawer drawer(101, 10);
    layer.Update();
    layer.Paint(*meter, drawer);
    return drawer.GetLog();
  }
  controltest::Tree tree;
  YBarMeter* meter;
};

TEST(YTwoZoneBarPainter, ALevelAboveTheThresholdPaintsBothZones) {
  struct Case {
    double level;
    std::vector<std::string> starts;
  };
  // The second zone starts at half the width. Level 0.7 fills 0 to 50 and then 50 to 70, level 0.4
  // ends inside the first zone and gives one rectangle, and level 0 draws nothing.
  const Case cases[] = {
      {0.7, {"FillRectangle({0,0,50,9}", "FillRectangle({50,0,70,9},0xc800c000"}},
      {0.4, {"FillRectangle({0,0,40,9}"}},
      {0.0, {}},
  };
  for (const Case& c : cases) {
    MeterScreen s;
    YTwoZoneBarPainter painter;
    painter.highSourceValue = c.level;
    const auto log = s.Paint(painter);
    ASSERT_EQ(log.size(), c.starts.size()) << c.level;
    // rfind from position 0 can match only at the start, so each expected text is a prefix and
    // whatever follows it in the logged call is left unchecked.
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].rfind(c.starts[i], 0), 0u) << log[i];
  }
}

TEST(YThreeZoneBarPainter, EachBorderPassedAddsAZoneAndModifiersRecolourIt) {
  MeterScreen s;
  YThreeZoneBarPainter painter;
  painter.highSourceValue = 0.9;
  painter.modifiers[2] = 0x800000FFu;
  const auto log = s.Paint(painter);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "FillRectangle({67,0,90,9},0x640000ff,1)") << "alpha 255 x 129 / 256, then the bar's 200/256";
}

}  // namespace
