/*
 * Checks when a control may move the mouse cursor, where the cursor is reported to be and what
 * resetting a window clears. Points go from the control through its place in the window to the
 * screen, and a move that is not made hands back the caller's fallback.
 */
#include "gui/window/ywindowpointer.h"

#include <gtest/gtest.h>

#include "gui/window/ycontrolwindow.h"
#include "window_test_util.h"

namespace {

using windowtest::Environment;
using windowtest::QuestionWindow;

TEST(YWindowPointer, ThePointerMovesForAControlOnlyWhenNothingKeepsItInPlace) {
  struct Case {
    const char* what;
    bool keep;
    bool tablet;
    bool refused;
    bool moved;
  };
  // The last three rows set one obstacle each, so each is enough on its own to keep the cursor
  // still.
  const Case cases[] = {
      {"moves", false, false, false, true},
      {"kept by the caller", true, false, false, false},
      {"tablet mode", false, true, false, false},
      {"refused by the window system", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment env;
    windowtest::SoftwareScreen screen;
    QuestionWindow window("Window");
    window.size = YExtent{400, 300};
    ycontrolwindow::CreateNativeWindow(&window, 1, false);
    screen.windows.SetPosition(&window, YPoint{100, 50});
    YControl child(&window, YString("Child"));
    child.windowPosition = YPoint{20, 10};
    // Written on every pass, so tablet mode cannot carry over from one row to the next.
    ygpu::Settings().TabletMode = c.tablet;
    screen.windows.cursorMovesAllowed = !c.refused;
    // The start at (7, 7) and a fallback unlike the requested point tell a refused move from one
    // that was made.
    screen.windows.cursorPos = YPoint{7, 7};
    const YPoint fallback{-1, -2};
    const YPoint result = ywindowpointer::MoveMouseCursor(&child, YPoint{5, 6}, fallback, c.keep);
    const YPoint expected = c.moved ? YPoint{5, 6} : fallback;
    EXPECT_EQ(result, expected);
    // The child's point lies at window (25, 16), on the screen at (125, 66).
    const YPoint screenPoint = c.moved ? YPoint{125, 66} : YPoint{7, 7};
    EXPECT_EQ(ywindowpointer::GetScreenMousePosition(&child), screenPoint);
  }
}

TEST(YWindowPointer, WithoutANativeWindowThePointerIsAtTheOriginAndStays) {
  Environment env;
  windowtest::SoftwareScreen screen;
  QuestionWindow window("Window");
  screen.windows.cursorPos = YPoint{7, 7};
  const YPoint origin{};
  const YPoint fallback{3, 3};
  const YPoint untouched{7, 7};
  EXPECT_EQ(ywindowpointer::GetScreenMousePosition(&window), origin);
  EXPECT_EQ(ywindowpointer::MoveMouseCursor(&window, YPoint{1, 1}, fallback, false), fallback);
  EXPECT_EQ(screen.windows.cursorPos, untouched);
}

TEST(YWindowPointer, ResettingAWindowForgetsItsFocusAndItsMinimalSizes) {
  Environment env;
  windowtest::SoftwareScreen screen;
  QuestionWindow window("Window");
  window.size = YExtent{400, 300};
  ycontrolwindow::CreateNativeWindow(&window, 1, false);
  YControl field(&window, YString("Field"));
  ycontrolwindow::ShowWindow(&window);
  // Showing the window has focused the field. Without this check the null below would prove
  // nothing.
  ASSERT_EQ(window.focusedControl, &field);
  window.flags.minimalSizeValid = 1;
  ywindowpointer::ResetInteractionState(&window);
  EXPECT_EQ(window.focusedControl, nullptr);
  EXPECT_FALSE(window.flags.minimalSizeValid);
}

}  // namespace
