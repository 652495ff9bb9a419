// A new window is centred on the work area at its first layout, never starting left of or
// above the screen's origin, and its native window is brought to its rectangle.
#include <gtest/gtest.h>

#include "gui/window/ycontrolwindow.h"
#include "window_test_util.h"

namespace {

using windowtest::Environment;
using windowtest::QuestionWindow;
using Screen = windowtest::SoftwareScreen;

}  // namespace

TEST(WindowCentring, TheFirstLayoutCentresTheWindowOnTheWorkAreaOnce) {
  struct Case {
    YRect area;
    YPoint expected;
  } cases[] = {
      {{0, 0, 799, 599}, {349, 279}},
      // Halves round toward zero; a window wider than the area starts at 0, not left of it.
      {{0, 0, 79, 599}, {0, 279}},
      {{100, 50, 899, 649}, {449, 329}},
  };
  for (const Case& c : cases) {
    Environment env;
    Screen screen;
    screen.windows.workArea = c.area;
    QuestionWindow w("Centred");
    w.size = YExtent{100, 40};
    ycontrolwindow::CreateNativeWindow(&w, 1, false);
    ycontrolwindow::ShowWindow(&w);
    EXPECT_EQ(w.position, c.expected);
    EXPECT_FALSE(w.flags.moveToScreenCenter);
    const YRect placed = screen.windows.GetRect(&w);
    EXPECT_EQ((YPoint{placed.left, placed.top}), c.expected);
    // Moved by the user, it stays where it is at the next layout.
    w.position = YPoint{5, 6};
    w.RelayoutWindow();
    EXPECT_EQ(w.position, (YPoint{5, 6}));
  }
}
