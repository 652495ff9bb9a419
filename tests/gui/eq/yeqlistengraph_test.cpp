// The listen cursor, the cut-frequency markers and the rows of named areas.
#include <gtest/gtest.h>

#include <cmath>

#include "core/yvalueformat.h"
#include "eq_test_util.h"
#include "plugin/ycontrolevent.h"

namespace {

using E = YControlEvent;
using eqtest::EqScreen;

// Sends the event straight to the listen graph. The point is used as it is, which holds because
// the editor sits at the window's origin.
int32_t Listen(EqScreen& s, int32_t type, YPoint p, uint8_t keys = 0) {
  YControlEvent e;
  e.type = type;
  e.position = p;
  e.modifiers = keys;
  return s.display->ListenGraph.ProcessEvent(*s.screen.editor, e);
}

}  // namespace

TEST(YEqListenGraph, ShiftOrAutoListenStartsABandPassThatFollowsTheMouse) {
  EqScreen s;
  const YRect& plot = s.screen.editor->PlotRect;
  const YPoint middle{(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2};
  // Without Shift and with auto listen off, the press is left to others and starts nothing.
  EXPECT_EQ(Listen(s, E::kLeftDown, middle), 0);
  EXPECT_FALSE(s.eq.Listening);
  EXPECT_EQ(Listen(s, E::kLeftDown, middle, E::kShift), 1);
  EXPECT_TRUE(s.eq.Listening);
  EXPECT_TRUE(s.eq.Dirty);
  struct Case {
    YPoint at;
    double hertz, width;
  };
  // X gives the frequency and height the width, from 0 at the bottom of the plot to 1 at its top.
  // Points 50 pixels outside are held at the nearest edge.
  const Case cases[] = {{{plot.left - 50, plot.bottom + 50}, 20, 0},
                        {{plot.right + 50, plot.top - 50}, 20000, 1},
                        {{plot.left, plot.top}, 20, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Listen(s, E::kMouseMove, c.at), 1);
    EXPECT_NEAR(s.eq.ListenFrequency, c.hertz, 1e-9 * c.hertz);
    EXPECT_EQ(s.eq.ListenWidth, c.width);
  }
  // While listening, the single band pass replaces the sections of the six bands. After the
  // release the count is 6 again without another call of this method.
  s.eq.UpdateFilters();
  EXPECT_EQ(s.eq.FilterCount, 1);
  // The release brings the EQ's own sections back at once.
  EXPECT_EQ(Listen(s, E::kLeftUp, middle), 1);
  EXPECT_FALSE(s.eq.Listening);
  EXPECT_EQ(s.eq.FilterCount, 6);
  EXPECT_EQ(Listen(s, E::kMouseMove, middle), 0);

  // Zoomed to the upper half of the axis, the plot's left edge is 20 * 1000^0.5 Hz.
  s.screen.editor->XStart.Put(0.5);
  // With auto listen on, a plain press is enough to start listening.
  s.eq.AutoListenEnabled = true;
  EXPECT_EQ(Listen(s, E::kLeftDown, {plot.left, plot.bottom}), 1);
  EXPECT_NEAR(s.eq.ListenFrequency, 632.4555320336759, 1e-9);
}

TEST(YEqListenGraph, TheRubberBandIsOffWhileAutoListenIsOn) {
  EqScreen s;
  s.eq.AutoListenEnabled = true;
  // The flag is brought up to date by painting, so each change of the option needs a paint before
  // it can be read.
  s.screen.Paint();
  EXPECT_FALSE(s.Points().RubberBandEnabled);
  s.eq.AutoListenEnabled = false;
  s.screen.Paint();
  EXPECT_TRUE(s.Points().RubberBandEnabled);
}

TEST(YEqFrequencyMarker, ValuesAreDecimalLogarithmsOfHertz) {
  struct Case {
    double value, position;
  };
  // The position is (value - log10(20)) / 3. For 632.46 Hz that is (2.801 - 1.301) / 3 = 0.5. The
  // values 0 and 6, which are 1 Hz and 1 MHz, lie off the axis and are held at its ends.
  const Case cases[] = {{std::log10(20.0), 0}, {std::log10(20000.0), 1}, {std::log10(632.4555320336759), 0.5},
                        {0, 0}, {6, 1}};
  for (const Case& c : cases) EXPECT_NEAR(YEqFrequencyMarker::ValueToPosition(c.value), c.position, 1e-12);
  EXPECT_DOUBLE_EQ(YEqFrequencyMarker::PositionToValue(-1), std::log10(20.0));
  EXPECT_DOUBLE_EQ(YEqFrequencyMarker::PositionToValue(2), std::log10(20000.0));
  EqScreen s;
  YEqFrequencyMarker marker;
  // The value 3 stands for 10^3 = 1000 Hz, and the text must show the frequency and not the
  // logarithm.
  EXPECT_TRUE(marker.GetValueText(*s.screen.editor, 3) == FormatFrequency(1000));
}

TEST(YPointGraph, RowsFillThePlotAndBordersContrast) {
  EqScreen s;
  YAreaRows& rows = s.eq.Areas;
  auto add = [&](int32_t row, YColor colour, double low, double high) {
    auto* area = new YAreaRow();
    area->Row = row;
    area->Color = colour;
    area->Min = std::log10(low);
    area->Max = std::log10(high);
    rows.Items.Add(area);
  };
  // Dark and opaque, then light and opaque; the second reversed.
  add(3, 0xFF101010u, 100, 1000);
  add(4, 0xFFF0F0F0u, 10000, 1000);
  rows.Alpha = 1;
  graphtest::StyleDrawer drawer(700, 400);
  s.display->Areas.Paint(*s.screen.editor, drawer);
  const std::vector<graphtest::Rect> fills = graphtest::Fills(drawer.GetLog());
  ASSERT_EQ(fills.size(), 2u);
  const YRect& plot = s.screen.editor->PlotRect;
  // The lower row sits on the base line, the upper one reaches the top.
  EXPECT_EQ(fills[0].b, plot.bottom);
  EXPECT_EQ(fills[1].t, plot.top);
  // This area was given with its minimum above its maximum, yet its rectangle must still run from
  // left to right.
  EXPECT_LT(fills[1].l, fills[1].r);
  EXPECT_NE(drawer.GetLog()[2].find("Rectangle({"), std::string::npos);
  // The border contrasts with the fill: white around the dark area in entry 2, black around the
  // light one in entry 4.
  EXPECT_NE(drawer.GetLog()[2].find(",0xffffffff,"), std::string::npos) << drawer.GetLog()[2];
  EXPECT_NE(drawer.GetLog()[4].find(",0xff000000,"), std::string::npos) << drawer.GetLog()[4];

  // All off: nothing at all.
  for (YAreaRow* area : rows.Items) area->Flags = 0;
  graphtest::StyleDrawer empty(700, 400);
  s.display->Areas.Paint(*s.screen.editor, empty);
  EXPECT_EQ(empty.Count("FillRectangle"), 0);
}
