/*
 * Floats a window's client control in a native window of its own and docks it again. Undock clears
 * the link to the parent and makes the old parent the owner; Redock restores the links and the
 * placed flag, gives up the native window and keeps the floating rectangle for the next Undock.
 * Without a floating control, Redock changes nothing.
 */
#include "gui/window/ycontroldock.h"

#include <gtest/gtest.h>

#include "gui/window/ycontrolwindow.h"
#include "window_test_util.h"

namespace {

using windowtest::Environment;
using windowtest::QuestionWindow;

TEST(YControlDock, AFloatedClientControlGoesBackAndFloatsAgainWhereItWas) {
  Environment env;
  windowtest::SoftwareScreen screen;
  QuestionWindow main("Main");
  main.size = YExtent{400, 300};
  ycontrolwindow::CreateNativeWindow(&main, 1, false);
  ycontrolwindow::ShowWindow(&main);
  QuestionWindow panel("Panel");
  panel.SetParent(&main);
  panel.size = YExtent{120, 80};
  panel.caption = YString("Panel");
  main.clientControl = &panel;
  panel.flags.layoutPlaced = 1;

  YControlDock dock;
  dock.Undock(&panel, &main, YString());
  EXPECT_EQ(dock.GetControl(), &panel);
  EXPECT_EQ(panel.parent, nullptr);
  EXPECT_EQ(main.clientControl, nullptr);
  EXPECT_EQ(panel.ownerWindow, &main);
  EXPECT_TRUE(screen.windows.IsVisible(&panel));
  // The native window and the control's own position are moved together, as a user's drag would
  // leave them.
  screen.windows.SetPosition(&panel, YPoint{300, 200});
  panel.position = YPoint{300, 200};

  dock.Redock();
  EXPECT_EQ(dock.GetControl(), nullptr);
  EXPECT_EQ(panel.parent, &main);
  EXPECT_EQ(panel.window, &main);
  EXPECT_EQ(main.clientControl, &panel);
  EXPECT_TRUE(panel.flags.layoutPlaced);
  EXPECT_FALSE(panel.flags.hasNativeWindow);
  EXPECT_EQ(main.ownedWindows.GetCount(), 0);
  ASSERT_TRUE(dock.HasRect());

  // Floating again puts the window where it was last docked from.
  dock.Undock(&panel, &main, YString());
  EXPECT_EQ(screen.windows.GetRect(&panel), dock.GetRect());
  EXPECT_EQ(dock.GetRect().left, 300);
  EXPECT_EQ(dock.GetRect().top, 200);
  // Docked again, so panel is main's child when the locals are destroyed.
  dock.Redock();
}

TEST(YControlDock, DockingWithNothingFloatingDoesNothing) {
  YControlDock dock;
  dock.Redock();
  EXPECT_EQ(dock.GetControl(), nullptr);
  EXPECT_FALSE(dock.HasRect());
}

}  // namespace
