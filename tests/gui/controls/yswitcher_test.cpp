// The switcher's steps by wheel, keys and arrow buttons, and its right-click rule.
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/yswitcher.h"

#include <gtest/gtest.h>

#include "gui/controls/ybutton.h"
#include "value_test_util.h"
#include "text_util.h"

namespace {

using testutil::T;
using valuetest::Bench;
using valuetest::Steps;
using E = YControlEvent;

Steps Five() { return Steps({"A", "B", "C", "D", "E"}); }

// The unchecked cast holds because the tests here build the switcher's value from Steps, which
// makes a choice value.
int32_t Index(const YSwitcher* s) { return static_cast<YChoiceValue*>(s->value)->Get(); }

TEST(YSwitcher, WheelKeysAndButtonsStepOneValueAtATime) {
  Bench b;
  Steps steps = Five();
  auto* switcher = b.Put(new YSwitcher(&b.owner, T("S"), steps.Make(), true, true));
  ASSERT_NE(switcher->leftButton, nullptr);
  struct Case {
    int32_t delta;
    int32_t index;
  };
  // 60 is one notch and 360 three, which the value takes as one step; -240 is two.
  for (const Case c : {Case{60, 1}, Case{360, 2}, Case{-240, 1}}) {
    // Each case goes on from the index the one before it left: 0 to 1, to 2, and back to 1.
    b.Wheel(c.delta);
    EXPECT_EQ(Index(switcher), c.index) << c.delta;
  }
  switcher->rightButton->Click({});
  switcher->rightButton->Click({});
  // A click posts its step to the global queue, so the index moves when the queue runs. Both
  // clicks count: 1 becomes 3.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(Index(switcher), 3);
  b.Key(switcher, E::kVkUp);
  EXPECT_EQ(Index(switcher), 4);
  // Taken on the last step, 4, so that the next Up key can be shown to raise no change event.
  const int32_t before = b.changes.count;
  b.Key(switcher, E::kVkUp);
  EXPECT_EQ(Index(switcher), 4);
  EXPECT_EQ(b.changes.count, before) << "Up on the last step is no change";
  switcher->leftButton->Click({});
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(Index(switcher), 3);
}

TEST(YSwitcher, WithoutButtonsItHasNoChildrenAndTheKeysStillStep) {
  Bench b;
  Steps steps = Five();
  auto* switcher = b.Put(new YSwitcher(&b.owner, T("S"), steps.Make(), true, false));
  EXPECT_EQ(switcher->GetChildCount(), 0);
  b.Key(switcher, E::kVkDown);
  // Down on the first step stays at 0 and does not wrap round to the last.
  EXPECT_EQ(Index(switcher), 0);
  b.Key(switcher, E::kVkUp);
  EXPECT_EQ(Index(switcher), 1);
  EXPECT_EQ(controltest::CursorAt(*switcher, {1, 1}), 4);
}

TEST(YSwitcher, CtrlAloneResetsAndCtrlShiftOpensTheMenu) {
  Bench b;
  Steps steps = Five();
  auto* switcher = b.Put(new YSwitcher(&b.owner, T("S"), steps.Make(), true, false));
  int32_t menus = 0;
  // Stands in for a user and counts the windows that are opened.
  b.windows.dialogResponder = [&menus](YWindowControl* window) { menus += window != nullptr; };
  // Starts away from 0, so that a reset can be told from a click that does nothing.
  static_cast<YChoiceValue*>(switcher->value)->SetStep(3);
  b.Send(E::kRightDown, 30, 30, E::kRightButton | E::kControl | E::kShift);
  // The release no longer carries the button flag but still the keys, which are held through the
  // whole click.
  b.Send(E::kRightUp, 30, 30, E::kControl | E::kShift);
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(Index(switcher), 3);
  b.Send(E::kRightDown, 30, 30, E::kRightButton | E::kControl);
  b.Send(E::kRightUp, 30, 30, E::kControl);
  // Still one: the click with Ctrl alone opened no second menu.
  EXPECT_EQ(menus, 1);
  EXPECT_EQ(Index(switcher), 0);
}

}  // namespace
