/*
 * Sends drawing calls through wrapping drawers into a recording drawer and compares the lines of
 * text that come out. Calls are given in the wrapper's coordinates, while the log shows what
 * reached the inner drawer. Clearing the log between steps keeps each expectation down to the
 * calls just made.
 */
#include <gtest/gtest.h>

#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/yflatteststyle.h"
#include "gui/draw/yforwardingdrawer.h"
#include "gui/draw/yrecordingdrawer.h"

namespace {

TEST(OffsetDrawer, MovesEveryPositionOnceAndReportsItsOwnSize) {
  YRecordingDrawer inner(200, 100);
  YOffsetDrawer d(&inner, -10, -20);
  // The size is the inner one less the shift, 200 - (-10) = 210 and 100 - (-20) = 120, so the
  // inner drawer's far edge stays reachable.
  EXPECT_EQ(d.GetWidth(), 210);
  EXPECT_EQ(d.GetHeight(), 120);
  // A size given to the constructor takes the place of the derived one.
  YOffsetDrawer sized(&inner, 5, 5, 30, 40);
  EXPECT_EQ(sized.GetWidth(), 30);
  inner.SetClipRect({10, 10, 50, 50});
  inner.Clear();
  // Whatever shift GetClipRect applies, SetClipRect must undo, so reading the clip and setting it
  // again leaves the inner clip as it was.
  d.SetClipRect(d.GetClipRect());
  EXPECT_EQ(inner.GetLog(), std::vector<std::string>{"SetClipRect({10,10,50,50})"});
  inner.Clear();
  YPointArray points;
  points.Add({1, 2});
  // Every corner moves by (-10, -20), which turns {10,20,30,40} into {0,0,20,20}.
  d.FillRectangle({10, 20, 30, 40}, 0xFF000000u, 1);
  d.AlignedTextOut(nullptr, {10, 20, 30, 40}, YString("x"), 0, 0xFF000000u, 1);
  // The shift goes into the offset argument, (3 - 10, 4 - 20) = (-7, -16), and the caller's points
  // stay unchanged, as the last check confirms.
  d.FillPolygon(points, 0xFF000000u, 1, {3, 4});
  // Arrives as a plain AlphaMask, moved once to {2,2,3,3}. Moving it in both forms would give
  // {-8,-18,-7,-17}.
  d.AlphaMask2({12, 22, 13, 23}, nullptr, {0, 0}, 0xFF000000u, 1);
  // Only the target moves; the source rectangle refers to the image and stays {0,0,1,1}.
  d.StretchBlt(YRectF{10.5, 20.5, 11.5, 21.5}, nullptr, {0, 0, 1, 1}, 255, 1);
  const std::vector<std::string> expected{
      "FillRectangle({0,0,20,20},0xff000000,1)",
      "AlignedTextOut(null,{0,0,20,20},\"x\",0,0xff000000,1)",
      "FillPolygon(points[1],0xff000000,1,(-7,-16))",
      "AlphaMask({2,2,3,3},null,(0,0),0xff000000,1)",
      "StretchBlt({0.5,0.5,1.5,1.5},null,{0,0,1,1},255,1)",
  };
  EXPECT_EQ(inner.GetLog(), expected);
  EXPECT_EQ(points[0], (YPoint{1, 2}));
}

TEST(ForwardingDrawer, AsksTheStyleForTheControlAndKeepsItsOwnState) {
  YRecordingDrawer inner(200, 100);
  YFlatTestStyle style;
  YForwardingDrawer none(&inner, 20, 0, 0, 0, nullptr, 1, &style);
  // Shifted by 20, so 200 - 20 = 180 columns remain.
  EXPECT_EQ(none.GetWidth(), 180);
  EXPECT_EQ(none.GetColor(0), 0xFF000000u);
  // The same colour index gives black before this call and grey after it, so the answer follows
  // the drawer's current state.
  none.SetState(0);
  EXPECT_EQ(none.GetState(), 0);
  EXPECT_EQ(none.GetColor(0), 0xFF808080u);
  // Without a style the answers are neutral.
  YForwardingDrawer bare(&inner, 0, 0, 0, 0, nullptr, 1, nullptr);
  EXPECT_EQ(bare.GetFont(-1), nullptr);
  EXPECT_EQ(bare.ScaleX(7), 7);
}

TEST(RecordingDrawer, LogsEveryDrawingOperationThroughTheBaseForms) {
  YRecordingDrawer d(50, 50);
  // Is recorded under the name of its base form, BitBlt.
  d.BitBlt2({1, 1, 2, 2}, nullptr, {0, 0}, 255, 1);
  d.Line(YPointF{0.5, 0.5}, YPointF{1, 1}, YPen{});
  d.EndLineToF();
  EXPECT_EQ(d.Count("BitBlt"), 1);
  EXPECT_EQ(d.Count("Line"), 1);
  EXPECT_EQ(d.GetLog()[1], "Line((0.5,0.5),(1,1),pen(0xff000000,1,1))");
  // A new drawer's clip is its whole area, with the last column and row, 49, included.
  EXPECT_EQ(d.GetClipRect(), (YRect{0, 0, 49, 49}));
}

// The named modes are a second spelling of the int32 operations: each form must reach the
// operation of its own name with the mode's value, a value that names no mode included, on
// a drawer that overrides the int32 forms.
TEST(RecordingDrawer, NamedModesReachTheirOperationsWithTheirValues) {
  // mode is a function that turns a number into the argument type, so one body is compiled once
  // against the int32 forms and once against the named ones. Each call has its own number, so an
  // operation that swapped or lost its mode would show in the log.
  const auto draw = [](YOffsetDrawer& d, auto mode) {
    YPointArray points;
    points.Add({1, 2});
    YPointFArray fpoints;
    fpoints.Add({1.5, 2.5});
    const YRect r{1, 2, 3, 4};
    d.PatBlt(r, nullptr, r, 9, mode(1));
    d.BitBlt(r, nullptr, {0, 0}, 9, mode(2));
    d.AlphaMask(r, nullptr, {0, 0}, 0xFF000000u, mode(3));
    d.StretchBlt(r, nullptr, r, 9, mode(4));
    d.StretchBlt(YRectF{1, 2, 3, 4}, nullptr, r, 9, mode(5));
    d.AlphaMask2(r, nullptr, {0, 0}, 0xFF000000u, mode(6));
    d.BitBlt2(r, nullptr, {0, 0}, 9, mode(7));
    d.StretchBltH(r, nullptr, r, 9, mode(8));
    d.StretchBltV(r, nullptr, r, 9, mode(9));
    d.RotatedBlt(r, nullptr, r, 0.5f, 9, mode(10));
    d.StretchBltArc(r, nullptr, r, 0.5, 1.5, 9, mode(11));
    d.AlignedTextOut(nullptr, r, YString("x"), 0, 0xFF000000u, mode(12));
    d.Rectangle(r, 0xFF000000u, mode(13));
    d.FillRectangle(r, 0xFF000000u, mode(14));
    d.FillRectangleGradient(r, 0xFF000000u, 0xFFFFFFFFu, 1, mode(15));
    d.RoundRectangle(r, 2, 0xFF000000u, mode(16));
    d.FillRoundRectangle(r, 2, 0xFF000000u, mode(17));
    d.Circle({5, 5}, 2, 0xFF000000u, mode(18));
    d.FillCircle({5, 5}, 2, 0xFF000000u, mode(19));
    d.FillTriangle({0, 0}, {4, 0}, {0, 4}, 0xFF000000u, mode(20));
    d.FillPolygon(points, 0xFF000000u, mode(21), {0, 0});
    d.FillPolygon(fpoints, 0xFF000000u, mode(22), {0, 0});
    d.PaintHorizontalGraph(fpoints, 3, nullptr, mode(26), {0, 0});
    // 99 belongs to no named mode and must still come through as 99.
    d.PaintHorizontalIntervalGraph(fpoints, fpoints, 0xFF000000u, mode(99), {0, 0});
  };
  YRecordingDrawer byValue(50, 50), byName(50, 50);
  // With no shift the two logs can differ only through the type of the mode.
  YOffsetDrawer valueDrawer(&byValue, 0, 0), nameDrawer(&byName, 0, 0);
  draw(valueDrawer, [](int32_t v) { return v; });
  draw(nameDrawer, [](int32_t v) { return ToBlendMode(v); });
  EXPECT_EQ(byName.GetLog(), byValue.GetLog());
  // The modes 1 to 22, then 26 and 99, make 24 calls. Asserted, because the entries 11 and 23 are
  // read next.
  ASSERT_EQ(byName.GetLog().size(), 24u);
  EXPECT_EQ(byName.GetLog()[11], "AlignedTextOut(null,{1,2,3,4},\"x\",0,0xff000000,12)");
  // 29 characters are the operation's name with its opening bracket.
  EXPECT_EQ(byName.GetLog()[23].substr(0, 29), "PaintHorizontalIntervalGraph(");
  EXPECT_NE(byName.GetLog()[23].find(",99,"), std::string::npos);
  // Ties two names to their numbers, which the comparison of the logs alone would not do.
  EXPECT_EQ(ToBlendMode(12), YBlendMode::Copy);
  EXPECT_EQ(BlendModeValue(YBlendMode::DarkenByContrast), 26);
}

}  // namespace
