// Element records turned into drawer calls, seen through the recording drawer: which state
// and alpha a visual state paints, value strips, arcs and rotation, the shape's colours and
// blend modes, the colorize cache, and the inversion a state gives its control.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/controlbase/ycontrol.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/style/ystyleelement.h"
#include "gui/style/ytexturedstyle.h"

namespace {

// The pixels are one opaque colour because the tests look at which calls and source rectangles the
// drawer logs, not at the picture's content.
std::unique_ptr<YStyleImage> Picture(int32_t width, int32_t height) {
  auto image = std::make_unique<YStyleImage>();
  image->bitmap.SetSize({width, height});
  image->bitmap.Fill(0xFF406080u);
  return image;
}

// The state's shape is left out: no colour.
YStyleState PlainState() {
  // Marks the state as present but gives it no colours, so a test that adds an image finds the
  // image call first in the log. Tests that want the shape too set rectangle.color themselves.
  YStyleState s;
  s.loaded = 1;
  s.rectangle.color = 0;
  s.rectangle.rectanglecolor = 0;
  return s;
}

// The window takes root.get() as its parent, so root is declared first: it is built before the
// window and destroyed after it.
struct Tree {
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  YControl window{root.get(), YString::ConstructFromAscii("w")};
};

TEST(StylePainting, TheStateAndAlphaFollowTheVisualState) {
  // Present: normal, hl, focused; absent: focusedhl, clicked, clickedhl, disabled.
  YStyleElement e;
  // The slots run 0 normal, 1 focused, 2 highlighted, 3 focused and highlighted, 4 clicked, 5
  // clicked and highlighted, 6 disabled, as the table below shows. Three are present, so the other
  // visual states have to fall back.
  for (int32_t i : {0, 1, 2}) e.states[i].loaded = 1;
  // Each slot gets an alpha that names it, 10 for slot 0 up to 16 for slot 6, including the slots
  // whose state is absent. An expected alpha therefore tells which slot was picked.
  for (int32_t i = 0; i < YStyleElement::kStateCount; ++i) e.stateAlpha[i] = static_cast<uint8_t>(10 + i);
  struct Case {
    uint8_t visual;
    int32_t state;
    uint8_t alpha;
  };
  // The state falls back when its slot is absent, but the alpha does not. Clicked and focused, for
  // instance, paints state 1, yet takes 14 from slot 4. A change that reads the alpha from the
  // chosen state would give 11 there and fail.
  const Case cases[] = {
      {0, 0, 16},                                                   // disabled without its state
      {kStateEnabled, 0, 10},
      {kStateEnabled | kStateHighlighted, 2, 12},
      {kStateEnabled | kStateFocused, 1, 11},
      {kStateEnabled | kStateFocused | kStateHighlighted, 1, 13},   // focusedhl absent: focused
      {kStateEnabled | kStateClicked | kStateHighlighted, 2, 15},   // no clicked state: hl, ClickedHL alpha
      {kStateEnabled | kStateClicked, 0, 14},
      {kStateEnabled | kStateClicked | kStateFocused, 1, 14},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e.ChooseState(c.visual), c.state) << int{c.visual};
    EXPECT_EQ(e.ChooseAlpha(c.visual), c.alpha) << int{c.visual};
  }
  // Once the exact states are present, the fallbacks must give way: visual state 0 moves from slot
  // 0 to 6, and clicked with highlight from 2 to 5.
  e.states[6].loaded = 1;
  e.states[5].loaded = 1;
  EXPECT_EQ(e.ChooseState(0), 6);
  EXPECT_EQ(e.ChooseState(kStateEnabled | kStateClicked | kStateHighlighted), 5);
}

TEST(StylePainting, GradientEndsMoveTowardsTheMiddle) {
  // Expected ends from a numpy transcription of the rule (integer channels, the largest
  // channel m moved by the gradient towards the middle, each channel scaled by t / m).
  struct Case {
    uint32_t fill;
    int32_t gradient;
    uint32_t end;
  };
  // For 0x80C86432 and 16 the largest channel is 200, which moves down to 184; the others become
  // 100 * 184 / 200 = 92 and 50 * 184 / 200 = 46, giving B85C2E. 7F still moves up and 80 already
  // moves down. Movement stops at 0 and 255, and the fill's alpha is kept. Black has no channel to
  // scale by, so all three become the gradient.
  const Case cases[] = {
      {0xFF000000u, 16, 0xFF101010u},  {0x80C86432u, 16, 0x80B85C2Eu},  {0xFF7F7F7Fu, 40, 0xFFA7A7A7u},
      {0xFF808080u, 40, 0xFF585858u},  {0x40FF0000u, 300, 0x40000000u}, {0xFF010203u, 255, 0xFF55AAFFu},
      {0xC865ADA8u, 83, 0xC8345A57u},  {0x8F208C54u, 26, 0x8F1A7244u},  {0x71D4B934u, 103, 0x716D5F1Au},
      {0x9DC44F33u, 60, 0x9D883623u},  {0xBAA380A9u, 120, 0xBA2F2531u}, {0xADD6CCAEu, 86, 0xAD807A68u},
  };
  YStyleState s;
  for (const Case& c : cases) {
    s.rectangle.gradient = c.gradient;
    EXPECT_EQ(s.GetGradientColor(c.fill), c.end) << std::hex << c.fill;
  }
  // Without a gradient both ends are the same colour.
  s.rectangle.gradient = 0;
  EXPECT_EQ(s.GetGradientColor(0xFF123456u), 0xFF123456u);
}

TEST(StylePainting, ValueStripsPickTheirFrameByTheValue) {
  struct Case {
    int32_t height;
    double value;
    std::string source;
  };
  // Frames of the picture's size are copied from their corner, others stretched.
  // 10 wide; a strip of 35 rows holds 3 whole frames, one of 6 rows one (cut short).
  const Case cases[] = {
      {35, 0.0, ",(0,0),"}, {35, 0.5, ",(0,10),"}, {35, 1.0, ",(0,20),"}, {6, 1.0, ",{0,0,9,5},"}};
  // The value picks among whole frames: with three frames 0.5 gives the second, whose top row is
  // 10, and 1.0 gives the last rather than a fourth beyond the strip. The rectangles include their
  // last pixel, so {0,0,9,5} covers all six rows of the short picture.
  for (const Case& c : cases) {
    YStyleState s = PlainState();
    s.images.push_back(Picture(10, c.height));
    double value = c.value;
    // The state keeps the address, not the number, so value has to stay alive until Paint has run.
    s.valueRef = &value;
    YRecordingDrawer drawer(50, 50);
    s.Paint(nullptr, drawer, {0, 0, 9, 9}, 255, true);
    ASSERT_FALSE(drawer.GetLog().empty());
    // The image is the first thing painted, so its call is entry 0 of the log.
    EXPECT_NE(drawer.GetLog()[0].find(c.source), std::string::npos) << drawer.GetLog()[0];
  }
}

TEST(StylePainting, ArcsSweepFromTheirStartToTheValue) {
  YStyleState s = PlainState();
  s.images.push_back(Picture(10, 20));
  double value = 1;
  double start = 0;
  s.valueRef = &value;
  s.arcStartRef = &start;
  s.arc = 1;
  // The base angle is left free at both ends of the turn, which is why the sweep is shorter by
  // twice 0.5.
  s.baseangle = 0.5;
  YRecordingDrawer drawer(50, 50);
  s.Paint(nullptr, drawer, {0, 0, 9, 9}, 255, true);
  EXPECT_EQ(drawer.Count("StretchBlt"), 1);  // the whole arc is the whole frame
  // Emptying the log makes the arc call of the second paint entry 0. The state itself is not
  // touched: it reads the new start and value through its pointers.
  drawer.Clear();
  start = 0.5;
  value = 0.75;
  s.Paint(nullptr, drawer, {0, 0, 9, 9}, 255, true);
  ASSERT_EQ(drawer.Count("StretchBltArc"), 1);
  // sweep = 2 pi - 1; from 0.5 sweep + 0.5 to 0.75 sweep + 0.5
  EXPECT_NE(drawer.GetLog()[0].find(",3.14159,4.46239,"), std::string::npos) << drawer.GetLog()[0];
}

TEST(StylePainting, RotationTurnsTheWholePicture) {
  YStyleState s = PlainState();
  s.images.push_back(Picture(8, 8));
  double value = 0.5;
  s.valueRef = &value;
  s.enablerotation = 1;
  s.baseangle = 0.25;
  YRecordingDrawer drawer(50, 50);
  s.Paint(nullptr, drawer, {0, 0, 7, 7}, 255, true);
  ASSERT_EQ(drawer.Count("RotatedBlt"), 1);
  // The angle is negative and a base angle short of half a turn: pi - 0.25 = 2.89159.
  EXPECT_NE(drawer.GetLog()[0].find(",-2.89159,"), std::string::npos) << drawer.GetLog()[0];
}

TEST(StylePainting, NoImageFitsAndOnlyTheShapeIsPainted) {
  YStyleState s = PlainState();
  // The target is 10 by 10, below the least size of either image. Two images are used so that the
  // search must reject both and not settle for the last one.
  for (int32_t min : {40, 30}) {
    s.images.push_back(Picture(4, 4));
    s.images.back()->settings.minw = min;
    s.images.back()->settings.minh = min;
  }
  // PlainState has no colour, so without this nothing at all would be painted and the last check
  // could not tell a skipped image from a skipped state.
  s.rectangle.color = 0xFF808080u;
  s.rectangle.gradient = 0;
  s.rectangle.cornertype = 0;
  YRecordingDrawer drawer(50, 50);
  s.Paint(nullptr, drawer, {0, 0, 9, 9}, 255, true);
  for (const std::string& line : drawer.GetLog()) EXPECT_EQ(line.find("Blt"), std::string::npos) << line;
  EXPECT_GT(drawer.Count("FillRectangle"), 0);
}

TEST(StylePainting, CopyOverImagesBlendsAHalfTransparentFill) {
  YStyleState s = PlainState();
  s.images.push_back(Picture(4, 4));
  s.rectangle.op = YBlendMode::Copy;
  // Alpha 0x80 is what matters here: a plain copy would replace the image's pixels beneath the
  // fill instead of letting them show through.
  s.rectangle.color = 0x80808080u;
  s.rectangle.gradient = 0;
  s.rectangle.cornertype = 0;
  s.rectangle.gradienttype = 0;
  YRecordingDrawer drawer(50, 50);
  s.Paint(nullptr, drawer, {0, 0, 9, 9}, 255, true);
  // The last argument of the logged call is the blend flag. Starting from false means that a paint
  // without any FillRectangle call fails too, and with several calls the last one decides.
  bool blended = false;
  for (const std::string& line : drawer.GetLog())
    if (line.rfind("FillRectangle(", 0) == 0) blended = line.ends_with(",1)");
  EXPECT_TRUE(blended);
}

TEST(StylePainting, TheColorizeCacheKeepsAtMostThirtyThreeCopies) {
  Tree t;
  YStyleState s = PlainState();
  s.images.push_back(Picture(2, 2));
  s.settings.colorization.changecolorbycolorize = 255;
  YRecordingDrawer drawer(10, 10);
  // The steps of 5 end at 39 * 5 = 195, which fits the blue byte, so all 40 colours differ and
  // none can be served from an earlier copy. The size is checked after each paint, not just at the
  // end.
  for (uint32_t i = 0; i < 40; ++i) {
    t.window.colorize = 0xFF000000u | (i * 5u);
    s.Paint(&t.window, drawer, {0, 0, 1, 1}, 255, true);
    EXPECT_LE(s.images[0]->colorizeCache.size(), 33u);
  }
  // The newest copy sits at the front, here that of the last turn, so it is the older ones that
  // were dropped.
  EXPECT_EQ(s.images[0]->colorizeCache.front().color, 0xFF000000u | 195u);
}

TEST(StylePainting, AutomaticInversionComparesTheFillWithTheLimit) {
  Tree t;
  YTexturedStyle style;
  style.metrics[kMetricAutoColorInvertLimit] = 128;
  YStyleState s;
  s.rectangle.inversion = kInvertedAutomatic;
  struct Case {
    uint32_t fill;
    int32_t physical;
    uint8_t inverted;
  };
  // The comparison is strict: 0x81 is 129 and inverts, 0x80 is 128 and does not. Pure blue passes
  // the limit with the physical metric at 0 and stays below it at 1, so the metric changes how
  // brightness is measured.
  const Case cases[] = {{0xFF818181u, 1, 1}, {0xFF808080u, 1, 0}, {0xFF0000FFu, 0, 1}, {0xFF0000FFu, 1, 0}};
  for (const Case& c : cases) {
    s.rectangle.color = c.fill;
    style.metrics[kMetricAutoColorInvertPhysical] = c.physical;
    // The result is false even where the hint becomes 1. It is true below, where the hint is taken
    // from the parent, so it does not tell whether the control is inverted.
    EXPECT_FALSE(s.ApplyInversion(&t.window, style));
    EXPECT_EQ(t.window.flags.styleHint, c.inverted) << std::hex << c.fill;
  }
  s.rectangle.inversion = kInvertedByParent;
  YControl child(&t.window, YString());
  // The hint is set by hand so that the child has something to take over that its own fill did not
  // produce.
  t.window.flags.styleHint = 1;
  EXPECT_TRUE(s.ApplyInversion(&child, style));
  EXPECT_EQ(child.flags.styleHint, 1);
  EXPECT_FALSE(s.ApplyInversion(&t.window, style));  // no parent
  // The 1 set by hand above is cleared, not left standing, when there is nothing to inherit.
  EXPECT_EQ(t.window.flags.styleHint, 0);
}

}  // namespace
