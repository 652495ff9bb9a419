// The zoomer's view against its scroll bar and buttons.
#include "gui/controls/yzoomer.h"

#include <gtest/gtest.h>

#include "gui/controls/ybutton.h"
#include "gui/controls/yscrollbar.h"
#include "io/yxmlitem.h"
#include "plugin/ycaption.h"
#include "text_util.h"
#include "value_test_util.h"

namespace {

using testutil::T;
using valuetest::Bench;

YZoomer* Make(Bench& b, double minimum, double maximum, double minimalPage = 0) {
  return b.Put(new YZoomer(&b.owner, T("Z"), 1, minimum, maximum, YZoomer::kAllButtons, minimalPage));
}

TEST(YZoomer, TheFullViewFillsTheBarAndZoomingInKeepsTheCentre) {
  Bench b;
  YZoomer* z = Make(b, 0, 1);
  // The whole range maps onto 1073741823 bar units, which is 2^30 - 1, so a full view has a page
  // of that size.
  EXPECT_EQ(z->scrollBar->page, 1073741823);
  EXPECT_TRUE(z->scrollBar->IsEffectivelyEnabled());
  EXPECT_FALSE(z->zoomOutButton->IsEffectivelyEnabled());
  EXPECT_FALSE(z->zoomDefaultButton->IsEffectivelyEnabled());
  EXPECT_TRUE(z->zoomInButton->IsEffectivelyEnabled());
  const int32_t before = b.changes.count;
  z->ZoomIn(true, false);
  // A zoom step multiplies the page by 0.8. The centre 0.5 stays, so the start moves to 0.5 - 0.4
  // = 0.1. Zooming out divides by 0.8 again and restores the full view.
  EXPECT_DOUBLE_EQ(z->GetPage(), 0.8);
  EXPECT_DOUBLE_EQ(z->GetStart(), 0.1);
  EXPECT_EQ(b.changes.count, before + 1);
  EXPECT_TRUE(z->zoomOutButton->IsEffectivelyEnabled());
  z->ZoomOut(false, false);
  EXPECT_DOUBLE_EQ(z->GetPage(), 1);
  EXPECT_NEAR(z->GetStart(), 0, 1e-15);
}

TEST(YZoomer, TheViewMapsOntoTheBarBothWays) {
  Bench b;
  YZoomer* z = Make(b, 100, 200, 5);
  z->SetView(100, 200, 150, 10, false);
  // Position 150 is halfway through 100..200, and half of 1073741823 is 536870911.5, cut to
  // 536870911.
  EXPECT_EQ(z->scrollBar->scrollPos, 536870911);
  z->scrollBar->SetPosition(0, true);
  EXPECT_DOUBLE_EQ(z->GetStart(), 100);
  // The requested page of 2 is below the minimal page of 5 given to Make. At that limit there is
  // nothing left to zoom into, so the button is disabled.
  z->SetView(100, 200, 120, 2, false);
  EXPECT_DOUBLE_EQ(z->GetPage(), 5) << "raised to the minimal page";
  EXPECT_FALSE(z->zoomInButton->IsEffectivelyEnabled());
}

TEST(YZoomer, TheLockStopsZoomingUnlessForced) {
  Bench b;
  YZoomer* z = Make(b, 0, 1);
  // The lock is bound to this byte rather than copied from it. Clearing the byte further down
  // unlocks the zoomer without another SetLock call.
  uint8_t shared = 1;
  z->SetLock(YBoundBool::Bind(&shared), false);
  EXPECT_TRUE(z->IsLocked());
  z->ZoomIn(true, false);
  EXPECT_DOUBLE_EQ(z->GetPage(), 1);
  z->zoomInButton->Click({});
  // The click takes effect through the event queue. Unless the queue is run, the unchanged page
  // would prove nothing about the lock.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_DOUBLE_EQ(z->GetPage(), 1);
  // The second argument forces the zoom past the lock, so the page becomes 0.8. The click after
  // unlocking then gives 0.8 * 0.8 = 0.64.
  z->ZoomIn(true, true);
  EXPECT_DOUBLE_EQ(z->GetPage(), 0.8);
  shared = 0;
  z->zoomInButton->Click({});
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_NEAR(z->GetPage(), 0.64, 1e-15);
}

// The lock button paints its padlock in the highlight colour while the lock is on.
TEST(YZoomer, TheLockButtonShowsItsSwitchedCaptionWhileLocked) {
  Bench b;
  YZoomer* z = Make(b, 0, 1);
  // The icon and its colour index of the caption the button paints.
  const auto shown = [z] {
    const YCaption* c = z->lockButton->GetCaptionToPaint(nullptr, 0, 0).Get();
    return std::pair<int32_t, int32_t>(c->iconId, c->iconColorIndex);
  };
  // Keeps the icon and colour index by value, so that the caption can be compared again after the
  // lock has been on and off.
  const auto unlocked = shown();
  z->SetLock(YBoundBool::Value(true), false);
  EXPECT_EQ(shown().first, unlocked.first);
  EXPECT_EQ(shown().second, 2);
  EXPECT_NE(unlocked.second, 2);
  z->SetLock(YBoundBool::Value(false), false);
  EXPECT_EQ(shown(), unlocked);
}

TEST(YZoomer, ADescriptionHasEveryButtonAndTheStateKeepsTheView) {
  Bench b;
  // Built with no buttons, so that those found later must come from LoadDescription. It adds all
  // four, which with the scroll bar makes five children.
  auto* z = b.Put(new YZoomer(&b.owner, T("Z"), 1, 0, 1, 0, 0));
  EXPECT_EQ(z->zoomInButton, nullptr);
  YXmlItem element;
  element.SetAttribute("mmin", YVariant()).SetDouble(10);
  element.SetAttribute("mmax", YVariant()).SetDouble(20);
  element.SetAttribute("pagesize", YVariant()).SetDouble(4);
  element.SetAttribute("position", YVariant()).SetDouble(12);
  z->LoadDescription(element);
  ASSERT_NE(z->lockButton, nullptr);
  EXPECT_EQ(z->GetChildCount(), 5);
  EXPECT_FALSE(z->scrollBar->IsHorizontal()) << "vertical unless told otherwise";
  EXPECT_DOUBLE_EQ(z->GetStart(), 12);
  YXmlItem state;
  z->SaveWindowState(state);
  // Overwrites both the full range and the view, so the values checked afterwards can only come
  // from the saved state. That state has to hold the range as well as the page and start.
  z->SetView(0, 1, 0, 1, false);
  z->LoadWindowState(state);
  EXPECT_DOUBLE_EQ(z->fullMinimum, 10);
  EXPECT_DOUBLE_EQ(z->GetPage(), 4);
  EXPECT_DOUBLE_EQ(z->GetStart(), 12);
}

}  // namespace
