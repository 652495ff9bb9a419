// The EQ's band point graph in a graph editor: drags, group edits, the width bars and the
// wheel, double clicks, the rubber band and what it reports to the EQ.
#include <gtest/gtest.h>

#include <cmath>

#include "eq_test_util.h"
#include "io/yxmlitem.h"
#include "plugin/ycontrolevent.h"

namespace {

using E = YControlEvent;
using eqtest::EqScreen;

// Keeps the index of every event it receives in order, so a test can check both which band was
// reported and how often.
class Reports : public YEventReceiver {
 public:
  void OnPoint(YPointEventArgs* args) { indices.push_back(args->index); }
  std::vector<int32_t> indices;
};

// An event straight to the band graph, at a point of the editor.
int32_t Send(EqScreen& s, int32_t type, YPoint p, uint8_t keys = 0, int32_t delta = 0) {
  // Goes round the editor, so the return value is the graph's own answer: 1 when it consumed the
  // event, 0 when it left it. The point is given in editor coordinates, so the editor's window
  // position is added first.
  YControlEvent e;
  e.type = type;
  e.position = {p.x + s.screen.editor->windowPosition.x, p.y + s.screen.editor->windowPosition.y};
  e.modifiers = keys;
  e.wheelDelta = delta;
  return s.Points().ProcessEvent(*s.screen.editor, e);
}

}  // namespace

TEST(YEqBandPointGraph, DragMovesABandWithinTheLimitsAndReportsIt) {
  EqScreen s;
  YPointEditGraph& g = s.Points();
  const YPoint a = s.At(2);
  const double x0 = s.Band(2).X, y0 = s.Band(2).Y;
  EXPECT_EQ(s.screen.Press(E::kLeftDown, a.x, a.y), 1);
  EXPECT_EQ(s.eq.SelectedBand, 2);
  EXPECT_TRUE(s.Band(2).Selected);
  // The press may already have marked the EQ, so the flag is cleared here; the check below then
  // proves that the move itself sets it.
  s.eq.Dirty = false;
  EXPECT_EQ(s.screen.Move(a.x + 10, a.y - 20), 1);
  EXPECT_NEAR(s.Band(2).X, x0 + 10 * g.Transform.UnitsPerPixelX, 1e-9);
  // Screen rows grow downwards, so 20 pixels up must raise the gain. The absolute value keeps the
  // expectation free of the sign of the vertical scale.
  EXPECT_NEAR(s.Band(2).Y, y0 + 20 * std::fabs(g.Transform.UnitsPerPixelY), 1e-9);
  EXPECT_TRUE(s.eq.Dirty);
  // The hint reads the band's place and its Q.
  s.screen.Paint();
  EXPECT_GT(s.screen.editor->HintText.Find(YString("\nQ 0.71")), 0);
  // Shift keeps X, Alt keeps Y.
  const double x1 = s.Band(2).X, y1 = s.Band(2).Y;
  // The mouse goes 20 pixels further right at the same height, so an X that still equals x1 can
  // only come from the key. The Alt step below does the same for Y by going back down 20 pixels.
  s.screen.Move(a.x + 30, a.y - 20, E::kShift);
  EXPECT_EQ(s.Band(2).X, x1);
  s.screen.Move(a.x + 30, a.y, E::kAlt);
  EXPECT_EQ(s.Band(2).Y, y1);
  // Far past the right edge: 20 kHz.
  s.screen.Move(5000, a.y);
  // X is the decimal logarithm of the frequency, so the limit is log10(20000), about 4.301, and
  // not 20000 itself.
  EXPECT_DOUBLE_EQ(s.Band(2).X, std::log10(20000.0));
  EXPECT_EQ(s.screen.Press(E::kLeftUp, 5000, a.y), 1);
  EXPECT_EQ(s.eq.SelectedBand, -1);
  EXPECT_FALSE(s.eq.ListenHeld);
}

TEST(YEqBandPointGraph, FineDragMovesAFixedShareOfTheRange) {
  EqScreen s;
  const YPoint a = s.At(3);
  const double x0 = s.Band(3).X;
  s.screen.Press(E::kLeftDown, a.x, a.y);
  s.screen.Move(a.x + 4, a.y, E::kControl);
  // The axis spans three decades, 20 Hz to 20 kHz. With Control held each pixel is worth 0.0005 of
  // that span, so 4 pixels give 3 * 0.0005 * 4 = 0.006, whatever the width of the plot.
  EXPECT_NEAR(s.Band(3).X, x0 + 3 * 0.0005 * 4, 1e-12);
}

TEST(YEqBandPointGraph, AGroupMovesTogetherAndEachBandStopsOnItsOwn) {
  EqScreen s;
  // Only 4 dB below the limit of 24. The drag below is worth more than 5 dB, so this band stops at
  // 24 while bands 3 and 4 go on by the full amount.
  s.Band(1).Y = 20;
  s.Band(4).Y = 0;
  for (int32_t i : {1, 3, 4}) s.Band(i).Selected = true;
  s.screen.Paint();
  const YPoint a = s.At(3);
  const double y3 = s.Band(3).Y, y4 = s.Band(4).Y;
  s.screen.Press(E::kLeftDown, a.x, a.y);
  s.screen.Move(a.x, a.y - 40);
  const double moved = s.Band(3).Y - y3;
  EXPECT_GT(moved, 5);
  EXPECT_NEAR(s.Band(4).Y - y4, moved, 1e-9);
  EXPECT_EQ(s.Band(1).Y, 24);
  // Band 0 was not selected, so the group's move must leave it alone.
  EXPECT_EQ(s.Band(0).Y, 0);
}

TEST(YEqBandPointGraph, PressesPickEnabledHandlesAndShiftTogglesTheSelection) {
  EqScreen s;
  Reports selected;
  s.Points().PointSelected.AddHandler(&selected, &Reports::OnPoint);
  // Band 0 lies on band 1 and is switched off: the press takes band 1.
  s.Band(0).X = s.Band(1).X;
  s.Band(0).Y = s.Band(1).Y;
  s.Band(0).Enabled = false;
  const YPoint a = s.At(1);
  s.screen.Press(E::kLeftDown, a.x, a.y);
  s.screen.Press(E::kLeftUp, a.x, a.y);
  EXPECT_EQ(selected.indices, std::vector<int32_t>{1});
  // Shift on the selected band takes it out and selects nothing.
  s.screen.Press(E::kLeftDown, a.x, a.y, E::kShift);
  s.screen.Press(E::kLeftUp, a.x, a.y, E::kShift);
  EXPECT_FALSE(s.Band(1).Selected);
  // The count is still the one from the plain press: taking a band out of the selection reports
  // nothing.
  EXPECT_EQ(selected.indices.size(), 1u);
}

TEST(YEqBandPointGraph, RubberBandSelectsTheEnabledBandsInside) {
  EqScreen s;
  // Band 2 lies between bands 1 and 3, inside the rectangle drawn below, so only its being
  // disabled can keep it out of the selection.
  s.Band(2).Enabled = false;
  const YPoint first = s.At(1), last = s.At(3);
  // Empty space below the bands.
  EXPECT_EQ(Send(s, E::kLeftDown, {first.x - 5, first.y + 40}), 0);
  // The press was answered with 0, yet it started the rubber band: this move is consumed, and the
  // selection is already up to date before the button is released.
  EXPECT_EQ(Send(s, E::kMouseMove, {last.x + 5, last.y - 40}), 1);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(s.Band(i).Selected, i == 1 || i == 3) << i;
  Send(s, E::kLeftUp, {last.x + 5, last.y - 40});
}

TEST(YEqBandPointGraph, WidthBarsAndTheWheelChangeTheWidth) {
  EqScreen s;
  YPointEditGraph& g = s.Points();
  const YPoint a = s.At(2);
  // Grabbed right of the handle: moving right widens by 0.005 a pixel.
  const double w0 = s.Band(2).Width;
  // Twenty pixels beyond the handle's radius, so the press takes the width bar and not the handle.
  const int32_t barX = a.x + g.Radius + 20;
  EXPECT_EQ(s.screen.Press(E::kLeftDown, barX, a.y), 1);
  s.screen.Move(barX - 10, a.y);
  // Ten pixels to the left at 0.005 each narrow the band by 0.05.
  EXPECT_NEAR(s.Band(2).Width, w0 - 0.05, 1e-9);
  s.screen.Press(E::kLeftUp, barX - 10, a.y);

  struct Case {
    int32_t type;
    int32_t delta;
    uint8_t keys;
    int32_t consumed;
    double change;
  };
  const double pixel = 1.0 / (g.S50 - g.S10);
  // A notch of 120 changes the width by one pixel's share, and a delta of 30 still counts as a
  // whole notch. With Control a notch is worth 0.0005, so -240 gives -0.001. The low pass and the
  // Alt key leave the event unconsumed and the width as it was.
  const Case cases[] = {{YEqBandType::Peak, 120, 0, 1, pixel},
                        {YEqBandType::Peak, -240, E::kControl, 1, -0.001},
                        {YEqBandType::Peak, 30, 0, 1, pixel},
                        {YEqBandType::LowPass6, 120, 0, 0, 0},
                        {YEqBandType::Peak, 120, E::kAlt, 0, 0}};
  for (const Case& c : cases) {
    s.Band(2).Type = c.type;
    s.Band(2).Width = 0.5;
    EXPECT_EQ(Send(s, E::kMouseWheel, a, c.keys, c.delta), c.consumed);
    EXPECT_NEAR(s.Band(2).Width, 0.5 + c.change, 1e-12) << c.delta;
  }
}

TEST(YEqBandPointGraph, DoubleClicksSwitchBandsAndReviveTheNearestAtTheMouse) {
  EqScreen s;
  const YPoint a = s.At(4);
  EXPECT_EQ(s.screen.Press(E::kLeftDoubleClick, a.x, a.y), 1);
  EXPECT_FALSE(s.Band(4).Enabled);
  // Empty space with a band off: that band comes back there as a plain peak.
  s.Band(4).Type = YEqBandType::Notch;
  // Type and width are set away from the defaults, so that the checks after the double click show
  // both being reset.
  s.Band(4).Width = 0.1;
  const YPoint empty{a.x + 3, a.y - 100};
  EXPECT_EQ(Send(s, E::kLeftDoubleClick, empty), 1);
  EXPECT_TRUE(s.Band(4).Enabled);
  EXPECT_EQ(s.Band(4).Type, YEqBandType::Peak);
  EXPECT_EQ(s.Band(4).Width, kEqDefaultWidth);
  // The revived band takes its frequency from the mouse, not from where it was when it was
  // switched off, 3 pixels to the left.
  EXPECT_EQ(s.At(4).x, empty.x);
  s.screen.Press(E::kLeftUp, empty.x, empty.y);
  // With every band on, a double click on empty space is left to the editor.
  EXPECT_EQ(Send(s, E::kLeftDoubleClick, {empty.x, empty.y + 60}), 0);
}

TEST(YEqBandPointGraph, ARightClickOnAHandleAsksForItsMenu) {
  EqScreen s;
  Reports menu;
  s.Points().PointContextRequested.AddHandler(&menu, &Reports::OnPoint);
  const YPoint a = s.At(1);
  s.screen.Press(E::kRightDown, a.x, a.y);
  // Released 200 pixels away from the handle, the click must not queue a request.
  s.screen.Press(E::kRightUp, a.x + 200, a.y);
  EXPECT_EQ(s.Points().PointContextRequested.GetPendingCount(), 0);
  s.screen.Press(E::kRightDown, a.x, a.y);
  s.screen.Press(E::kRightUp, a.x, a.y);
  // The request is queued and not delivered during the click, so the handler sees it only once the
  // pending events are run.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(menu.indices, std::vector<int32_t>{1});
}

TEST(YEqBandPointGraph, AltShiftDragHoldsTheBandForListeningAndChangesItsWidth) {
  EqScreen s;
  // With auto listen off, the listening checked below can only come from the Alt and Shift drag.
  s.eq.AutoListenEnabled = false;
  const YPoint a = s.At(2);
  const double w0 = s.Band(2).Width;
  s.screen.Press(E::kLeftDown, a.x, a.y, E::kAlt | E::kShift);
  s.screen.Move(a.x, a.y - 10, E::kAlt | E::kShift);
  EXPECT_TRUE(s.eq.ListenHeld);
  EXPECT_TRUE(s.eq.IsSoloing());
  // The drag is vertical here: 10 pixels up narrow the band by 10 * 0.005 = 0.05.
  EXPECT_NEAR(s.Band(2).Width, w0 - 0.05, 1e-9);
  s.screen.Press(E::kLeftUp, a.x, a.y - 10);
  EXPECT_FALSE(s.eq.ListenHeld);
  EXPECT_FALSE(s.eq.IsSoloing());
}

TEST(YEqBandPointGraph, ALoadKeepsTheBandCountAndRelinksTheCurves) {
  // No points, fewer than the six bands, and more than six.
  for (const int32_t points : {0, 3, 9}) {
    EqScreen s;
    YXmlItem item;
    for (int32_t i = 0; i < points; ++i) {
      YXmlItem* point = item.AppendSubItem(YString("point"));
      point->SetAttribute("X", YVariant()).SetText(YString("3"));
      // Below the range on purpose: the load must limit it to -24.
      point->SetAttribute("Y", YVariant()).SetText(YString("-100"));
    }
    s.Points().LoadState(item);
    ASSERT_EQ(s.eq.Bands.GetCount(), 6) << points;
    ASSERT_EQ(s.display->BandCurves.GetCount(), 6);
    for (int32_t i = 0; i < 6; ++i) {
      // Bands without a saved point are switched off: with 3 points bands 0 to 2 are on, with 9
      // all six are on and the last three points are dropped.
      EXPECT_EQ(s.Band(i).Enabled, i < points) << points << " " << i;
      // Curves refer to their band, and bands to their bitmap, by address, so after a load these
      // pointers must match the bands the EQ holds now.
      EXPECT_EQ(s.display->BandCurves[i]->Response.Band, &s.Band(i));
      EXPECT_EQ(s.Band(i).Bitmap, &s.display->BandBitmaps[i]);
      if (i < points) {
        EXPECT_EQ(s.Band(i).Y, -24);
      }
    }
    EXPECT_TRUE(s.eq.Dirty);
    s.screen.Paint();
  }
}

TEST(YEqBandPointGraph, CursorsAndHelpNameTheGestures) {
  EqScreen s;
  YEqBandPointGraph& g = s.Points();
  const YPoint a = s.At(2);
  struct Case {
    YPoint at;
    int32_t cursor;
  };
  // On the handle, on the width bar beside it, and on empty space, where the graph has no cursor
  // of its own.
  const Case cases[] = {{a, 9}, {{a.x + g.Radius + 20, a.y}, 12}, {{a.x, a.y + 80}, -1}};
  for (const Case& c : cases) EXPECT_EQ(g.GetCursorAt(*s.screen.editor, c.at), c.cursor);
  s.screen.Press(E::kLeftDown, a.x, a.y);
  // The same empty point gives 13 during a drag, since the held band decides the cursor and not
  // what lies under the mouse.
  EXPECT_EQ(g.GetCursorAt(*s.screen.editor, {a.x, a.y + 80}), 13);
  s.screen.Press(E::kLeftUp, a.x, a.y);

  YXmlItem help;
  g.StoreHelpInfo(help);
  ASSERT_EQ(help.subItems.count, 5);
  EXPECT_GT(help.subItems.last->GetAttributeText("text", YString()).Find(YString("filter type")), 0);
}
