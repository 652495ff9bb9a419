/*
 * Checks how a scroller ties its two scroll bars to the content control it moves. Showing the
 * window runs the layout, which sizes the content and sets each bar's range and page; a bar's
 * position then becomes the content's negative offset. Bars are therefore checked after Show,
 * except where a test looks at what loading alone did.
 */
#include "gui/controls/yscroller.h"

#include <gtest/gtest.h>

#include "gui/controlbase/control_test_util.h"
#include "gui/controls/yscrollbar.h"
#include "gui/controls/ystatic.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::T;
using controltest::Tree;

// A window filled by a scroller whose content holds one free control of the given size.
struct Scrolled {
  Tree t{200, 200};
  YScroller* scroller;
  // The mask picks the directions that scroll. The scroller becomes the window's client control,
  // so it takes the full 200 x 200, and contentSize belongs to the control inside its content.
  explicit Scrolled(uint8_t mask, YExtent contentSize) {
    t.window->flags.autoMinimalWidth = 1;
    t.window->flags.autoMinimalHeight = 1;
    t.window->flags.ignorePlasticFlags = 1;
    scroller = new YScroller(t.window, T("scroller"), mask, kControlEmpty);
    scroller->flags.layoutSaveRatioX = 0;
    scroller->flags.layoutSaveRatioY = 0;
    t.window->SetClientControl(scroller);
    t.Add(scroller->content, "inside", 0, 0, contentSize.x, contentSize.y);
  }
};

}  // namespace

// The range is the content's height and the page is the visible height, 500 and 200 here, so
// position 300 moves the content up by 300.
TEST(Scroller, ContentTallerThanTheScrollerScrollsWithTheVerticalBar) {
  Scrolled s(YScroller::kVerticalBar, {100, 500});
  s.t.Show();
  YScrollBar* bar = s.scroller->vScrollBar;
  EXPECT_TRUE(bar->flags.visible);
  EXPECT_FALSE(s.scroller->hScrollBar->flags.visible);
  EXPECT_EQ(bar->minimum, 0);
  EXPECT_EQ(bar->maximum, 500);
  EXPECT_EQ(bar->page, 200);
  EXPECT_EQ(s.scroller->content->size.y, 500);
  bar->SetPosition(300, true);
  EXPECT_EQ(s.scroller->content->offset.y, -300);
  EXPECT_EQ(s.scroller->content->windowPosition.y, -300);
  // The bar sits at the right edge, the content's width is what the bar leaves.
  EXPECT_EQ(bar->position.x + bar->size.x, 200);
  EXPECT_EQ(s.scroller->content->size.x, 200 - bar->size.x);
}

TEST(Scroller, ContentThatFitsLeavesTheBarWithNothingToScroll) {
  Scrolled s(YScroller::kVerticalBar | YScroller::kHorizontalBar, {50, 60});
  s.t.Show();
  EXPECT_EQ(s.scroller->vScrollBar->scrollPos, 0);
  EXPECT_EQ(s.scroller->content->offset.y, 0);
  EXPECT_EQ(s.scroller->content->offset.x, 0);
  // The content fills the room the bars leave.
  EXPECT_GE(s.scroller->content->size.x, 50);
  EXPECT_GE(s.scroller->content->size.y, 60);
}

// The description can switch the horizontal bar on, but layout applies the mask again and hides
// it.
TEST(Scroller, OnlyTheMaskDecidesWhichBarsShow) {
  Scrolled s(YScroller::kVerticalBar, {100, 500});
  YXmlItem element;
  YVariant on;
  on.SetText(T("1"));
  element.SetAttribute("hscrollbar", on);
  s.scroller->LoadDescription(element);
  EXPECT_TRUE(s.scroller->hScrollBar->flags.visible);
  s.t.Show();
  EXPECT_FALSE(s.scroller->hScrollBar->flags.visible);
  // A direction that scrolls asks for no room; the other asks for the content's.
  EXPECT_EQ(s.scroller->GetMinimalSize(), (YExtent{100, 0}));
}

// One notch down is sent three times: plain, with Shift, and plain again once the option is set.
// Only the first is ignored.
TEST(Scroller, TheWheelScrollsOnlyWithAModifierUnlessAsked) {
  Scrolled s(YScroller::kVerticalBar, {100, 500});
  s.t.Show();
  YControlEvent wheel;
  wheel.type = YControlEvent::kMouseWheel;
  wheel.wheelDelta = -120;
  s.scroller->ProcessEvent(wheel);
  EXPECT_EQ(s.scroller->vScrollBar->scrollPos, 0);
  wheel.modifiers = YControlEvent::kShift;
  s.scroller->ProcessEvent(wheel);
  // Kept because the last check needs a further move from here, not just a position other than 0.
  const int32_t withShift = s.scroller->vScrollBar->scrollPos;
  EXPECT_NE(withShift, 0);
  s.scroller->options |= YScroller::kWheelWithoutModifier;
  wheel.modifiers = 0;
  s.scroller->ProcessEvent(wheel);
  EXPECT_NE(s.scroller->vScrollBar->scrollPos, withShift);
}
