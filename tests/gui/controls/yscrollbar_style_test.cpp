// A scroll bar under a textured style: the style asks the bar for its thumb with its own arrow
// length and smallest thumb, paints the whole bar, and routes presses and the cursor back with
// that arrow length. A style that never asks leaves the bar to its own look and geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../style/style_test_util.h"
#include "gui/controlbase/cursor_at.h"
#include "gui/controlbase/yflatteststyle.h"
#include "gui/controls/yscrollbar.h"
#include "gui/draw/yrecordingdrawer.h"
#include "gui/style/ytexturedstyle.h"

namespace {

using E = YControlEvent;

// A vertical bar of 16 x 116 over 0..99 with a page of 10, at position 50. The textured
// style's arrows are 4 pixels long and its thumb at least 20; the bar's own are 16 and 8.
struct BarScene {
  explicit BarScene(YStyle* style) {
    window.style = style;
    textured.vscrollbar.arrowSize[1] = 4;
    textured.vscrollbar.minLocatorSize[1] = 20;
    styletest::Mark(textured.vscrollbar.image, 0xFF111111u);
    styletest::Mark(textured.vscrollbar.locator, 0xFF222222u);
    bar->size = {16, 116};
    bar->clientRect = bar->contentRect = {0, 0, 15, 115};
    bar->SetPosition(50, false);
  }
  int32_t Count(const std::string& part) const {
    return static_cast<int32_t>(std::count_if(drawer.GetLog().begin(), drawer.GetLog().end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  void Press(int32_t y) {
    E down;
    down.type = E::kLeftDown;
    down.position = {5, y};
    down.modifiers = E::kLeftButton;
    bar->ProcessEvent(down);
    E up = down;
    up.type = E::kLeftUp;
    up.modifiers = 0;
    bar->ProcessEvent(up);
  }
  YTexturedStyle textured;
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
  YControl window{root.get(), YString::ConstructFromAscii("w")};
  YScrollBar* bar = new YScrollBar(&window, YString::ConstructFromAscii("bar"), 0, 0, 99, 0, 10);
  YRecordingDrawer drawer{16, 116};
};

}  // namespace

TEST(ScrollBarStyle, TheStylePaintsTheBarWithTheThumbItAskedFor) {
  BarScene s(nullptr);
  s.window.style = &s.textured;
  int32_t start = 0;
  int32_t end = 0;
  ASSERT_TRUE(StyleHooksOf(s.bar)->GetStyleThumb(4, 20, start, end));
  EXPECT_EQ(start, 53);
  EXPECT_EQ(end, 72);
  if (s.bar->PaintBackground(s.drawer)) s.bar->Paint(s.drawer);
  EXPECT_EQ(s.Count("FillRectangle({0,0,15,115},0xff111111"), 1);
  EXPECT_EQ(s.Count("FillRectangle({0,53,15,72},0xff222222"), 1);
  // None of the bar's own track, arrows or thumb.
  EXPECT_EQ(s.Count("0xff303030"), 0);
  EXPECT_EQ(s.Count("0xff707070"), 0);
}

TEST(ScrollBarStyle, PressesAndTheCursorUseTheArrowLengthOfTheStyleThatPaintsTheBar) {
  // Ten pixels down is inside the bar's own 16-pixel arrow, but on the track above the thumb
  // of a style whose arrows are 4 long: a step up there, a page up here.
  struct Case {
    bool textured;
    int32_t position;
    int32_t cursor;
  };
  for (const Case c : {Case{false, 49, YScrollBar::kCursorHand}, Case{true, 40, YScrollBar::kCursorArrow}}) {
    SCOPED_TRACE(c.textured ? "textured" : "flat");
    YFlatTestStyle flat;
    BarScene s(&flat);
    if (c.textured) s.window.style = &s.textured;
    EXPECT_EQ(controltest::CursorAt(*s.bar, {5, 10}), c.cursor);
    s.Press(10);
    EXPECT_EQ(s.bar->scrollPos, c.position);
    EXPECT_EQ(s.bar->dragging, 0);
  }
}

TEST(ScrollBarStyle, AFlatStylesBarPaintsItself) {
  YFlatTestStyle flat;
  BarScene s(&flat);
  if (s.bar->PaintBackground(s.drawer)) s.bar->Paint(s.drawer);
  EXPECT_EQ(s.Count("0xff303030"), 1);
  EXPECT_EQ(s.Count("0xff222222"), 0);
}
