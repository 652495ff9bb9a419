// The XY pad's drag, its held values, Escape, the wheel, the disc and the keys.
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/yxypad.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gui/draw/yrecordingdrawer.h"
#include "value_test_util.h"
#include "text_util.h"

namespace {

using testutil::T;
using E = YControlEvent;

// A pad of 100 x 100 pixels at (10, 10) in the bench's owner, with both values starting at the
// normalised middle, 0.5. The tests send mouse positions local to the pad and Send adds the
// offset.
struct Pad {
  explicit Pad(int32_t corners = 4) {
    // Both values run 0..4000 in units of 1 from the middle.
    pad = new YXYPad(&b.owner, T("Pad"), T("X"), valuetest::Units(), T("Y"), valuetest::Units(), true, true,
                     corners);
    controlstest::Place(pad, 10, 10, 100, 100);
    // Place has moved the pad, so the window positions are refreshed before any mouse event is
    // sent.
    b.owner.UpdateWindowPositions();
  }
  double X() const { return pad->value->GetNormalized(); }
  // The pad keeps its Y value in the maximum member, next to X in value.
  double Y() const { return pad->maximum->GetNormalized(); }
  // Local (x, y) in the owner's coordinates.
  int32_t Send(int32_t type, int32_t x, int32_t y, uint8_t modifiers = 0) { return b.Send(type, 10 + x, 10 + y, modifiers); }
  valuetest::Bench b;
  YXYPad* pad = nullptr;
};

TEST(YXYPad, ASmallPadDragsAPixelAsOneTwoHundredthAndAFifthOfThatWithCtrl) {
  struct Case {
    uint8_t modifiers;
    double perPixel;
  };
  // Ten pixels right and five up give X 0.55 and Y 0.525; with Ctrl they give 0.51 and 0.505. The
  // movement counts from the press, not from the pad's edge.
  for (const Case c : {Case{0, 0.005}, Case{E::kControl, 0.001}}) {
    Pad p;
    p.Send(E::kLeftDown, 50, 50);
    p.Send(E::kMouseMove, 60, 45, c.modifiers);
    EXPECT_NEAR(p.X(), 0.5 + 10 * c.perPixel, 1e-12);
    // Y grows upwards: the pad's Y is inverted from the start.
    EXPECT_NEAR(p.Y(), 0.5 + 5 * c.perPixel, 1e-12);
  }
}

TEST(YXYPad, AltHoldsTheValueOfTheOtherHalfAndEscapeRestoresTheStart) {
  {
    Pad p;  // (90, 90) lies in the lower-right half: only X moves.
    // Alt is down only for the press, and the following move comes without it. The held axis is
    // thus chosen at the press and stays held for the drag. Ten pixels left take X from 0.5 to
    // 0.45.
    p.Send(E::kLeftDown, 90, 90, E::kAlt);
    p.Send(E::kMouseMove, 80, 80);
    EXPECT_NEAR(p.X(), 0.45, 1e-12);
    EXPECT_EQ(p.Y(), 0.5);
  }
  Pad p;  // (10, 10): the upper-left half, only Y moves.
  p.Send(E::kLeftDown, 10, 10, E::kAlt);
  p.Send(E::kMouseMove, 20, 20);
  EXPECT_EQ(p.X(), 0.5);
  EXPECT_NEAR(p.Y(), 0.45, 1e-12);
  // Escape is reported as handled and puts Y back to its value at the press, but it does not end
  // the drag.
  EXPECT_EQ(p.b.Key(p.pad, 27), 1);
  EXPECT_EQ(p.Y(), 0.5);
  EXPECT_NE(p.pad->padOptions & YXYPad::kPadDragging, 0) << "the drag goes on";
}

TEST(YXYPad, TheWheelStepsTheHalfsValueByFourIncrementsANotch) {
  struct Case {
    int32_t delta;
    double units;
  };
  // A full notch of 120 moves four units and two notches move eight. A delta of 30 is less than a
  // notch but still counts as one. From the middle, 2000, one notch up gives 2004 / 4000 = 0.501.
  for (const Case c : {Case{120, 4}, Case{30, 4}, Case{240, 8}, Case{-120, -4}}) {
    Pad p;
    p.b.Send(E::kMouseWheel, 10 + 90, 10 + 90);
    YControlEvent wheel;
    wheel.type = E::kMouseWheel;
    // (90, 90) inside the pad is in the lower-right half, so the wheel moves X and Y must stay
    // exactly 0.5.
    wheel.position = {10 + 90, 10 + 90};
    wheel.wheelDelta = c.delta;
    p.pad->ProcessEvent(wheel);
    EXPECT_NEAR(p.X(), (2000 + c.units) / 4000.0, 1e-12) << c.delta;
    EXPECT_EQ(p.Y(), 0.5);
  }
}

TEST(YXYPad, InDiscModeADragTowardsACornerStopsOnTheCircle) {
  Pad p(3);
  EXPECT_NE(p.pad->shape & YXYPad::kDisc, 0);
  p.Send(E::kLeftDown, 50, 50);
  // At 0.005 a pixel, 300 pixels would carry each axis 1.5 past the middle. Limiting each axis
  // alone would end in a corner, about 0.707 from the centre; the disc has to stop at 0.5.
  p.Send(E::kMouseMove, 50 + 300, 50 + 300);
  const double u = p.X() - 0.5;
  const double v = (1 - p.Y()) - 0.5;
  EXPECT_NEAR(std::hypot(u, v), 0.5, 1e-12);
}

TEST(YXYPad, EndInTheUpperLeftHalfPutsYAtTheTop) {
  Pad p;
  YControlEvent end;
  end.type = E::kKeyDown;
  end.key = 35;
  // The position picks the value here as well: (5, 5) is in the upper-left half, so the key acts
  // on Y. Y at its maximum puts the handle at pixel 0, because Y is inverted, while X stays at
  // pixel 50.
  end.position = {10 + 5, 10 + 5};
  EXPECT_EQ(p.pad->ProcessEvent(end), 1);
  EXPECT_EQ(p.Y(), 1);
  double x = 0;
  double y = 0;
  p.pad->GetHandlePosition(x, y);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(x, 50);
}

TEST(YXYPad, FourCornersDrawTheLineToTheStrongestCornerAtFullAlpha) {
  Pad p;
  p.pad->padOptions &= static_cast<uint8_t>(~YXYPad::kShowValueText);
  // Pad (0.25, 0.75) is X 0.25 and, inverted, Y 0.25.
  p.pad->value->SetNormalized(0.25);
  p.pad->maximum->SetNormalized(0.25);
  p.pad->cornerColours.assign(4, 0);
  YRecordingDrawer drawer{100, 100};
  p.pad->PaintOverlay(drawer, 0xC8102030u, true, false);
  std::vector<std::string> lines;
  for (const std::string& call : drawer.GetLog()) {
    if (call.rfind("Line(", 0) == 0) lines.push_back(call);
  }
  // Stops the test here if the count is wrong, because the checks below index into the list.
  // Corner 2 has the weight 0.75 * 0.75 = 0.5625 and keeps the full alpha 200; corner 1 has a
  // ninth of that, so 200 / 9 gives 22, or 0x16.
  ASSERT_EQ(lines.size(), 4u);
  // Weights 0.1875, 0.0625, 0.5625, 0.1875 over the largest: alphas 66, 22, 200 and 66.
  EXPECT_NE(lines[2].find("0xc8102030"), std::string::npos) << lines[2];
  EXPECT_NE(lines[1].find("0x16102030"), std::string::npos) << lines[1];
}

// The hand shows where a click opens the text entry: Shift held over a pad that allows it.
TEST(YXYPad, ShiftShowsTheHandWhereAClickOpensTheTextEntry) {
  struct Case {
    bool entry;
    bool shift;
    int32_t cursor;
  };
  // The hand, cursor 4, needs both the option and Shift. With either one missing the pad shows
  // cursor 9.
  for (const Case c : {Case{true, true, 4}, Case{false, true, 9}, Case{true, false, 9}}) {
    Pad p;
    p.pad->options = static_cast<uint8_t>(c.entry ? p.pad->options | YValueControl::kTextEntry
                                                  : p.pad->options & ~YValueControl::kTextEntry);
    // Shift is set as the key state of the window system, since no event is sent here.
    p.b.windows.mouseKeys = c.shift ? E::kShift : 0;
    EXPECT_EQ(controltest::CursorAt(*p.pad, {50, 50}), c.cursor) << c.entry << c.shift;
  }
}

TEST(YXYPad, TheCachedLabelGoesWithTheStyleResources) {
  Pad p;
  // Giving the mask a size by hand fills the cache without having to paint the pad first.
  p.pad->labelMask.SetSize({8, 8});
  p.pad->ReleaseStyleResources();
  EXPECT_EQ(p.pad->labelMask.GetWidth(), 0);
}

}  // namespace
