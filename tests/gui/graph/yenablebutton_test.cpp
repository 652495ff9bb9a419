/*
 * Checks how a switch button drives a linked control. The constructor already applies the bound
 * flag to the control, and a click writes the new state to the flag and to the control.
 * kModeEnable changes the control's own enabled flag, kModeSubControls its enablesChildren flag.
 * Both the flag and the control may be null.
 */
#include "gui/graph/yenablebutton.h"

#include <gtest/gtest.h>

#include "../controlbase/control_test_util.h"

namespace {

YCaptionHandle Caption() { return YCaptionHandle(YString("Shape"), YCaptionHandle::kValueFlags); }

}  // namespace

TEST(YEnableButton, StaysUsableAheadOfThePresetButtonsAndAppliesItsStateAtOnce) {
  controltest::Tree tree;
  YControl* linked = tree.Add(tree.window, "Transform", 0, 0, 50, 40);
  bool on = false;
  YEnableButton button(&on, linked, YEnableButton::kModeEnable, Caption());
  EXPECT_EQ(YString("Enable"), button.name);
  EXPECT_EQ(button.flags & YEnableButton::kFollowsSubControls, 0);
  EXPECT_NE(button.flags2 & YEnableButton::kOpaqueCaption, 0);
  EXPECT_EQ(button.order, YEnableButton::kOrder);
  // The flag was false at construction, so the linked control is disabled before any click.
  EXPECT_FALSE(linked->flags.enabled);
  // A click stores the built button's state in the bound flag and applies it.
  button.OnClicked(true);
  EXPECT_TRUE(on);
  EXPECT_TRUE(linked->flags.enabled);
}

TEST(YEnableButton, TheSubControlModeSwitchesOnlyTheChildrensInput) {
  controltest::Tree tree;
  YControl* linked = tree.Add(tree.window, "Post", 0, 0, 50, 40);
  bool on = true;
  YEnableButton button(&on, linked, YEnableButton::kModeSubControls, Caption());
  EXPECT_EQ(linked->flags.enablesChildren, 1);
  button.OnClicked(false);
  EXPECT_FALSE(on);
  EXPECT_EQ(linked->flags.enablesChildren, 0);
  EXPECT_TRUE(linked->flags.enabled);
  // Without a linked control a click only keeps the state.
  YEnableButton alone(nullptr, nullptr, YEnableButton::kModeEnable, Caption());
  alone.OnClicked(true);
  EXPECT_TRUE(alone.switchState.Get());
}
