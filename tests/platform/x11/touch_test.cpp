// Touch through XInput 2.2. The phases need no display; the selection needs one: ctest runs
// it under xvfb-run (X11UnderXvfb), elsewhere it skips with the reason.
#include "x11/touch.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

using platform::x11::TouchInput;
using platform::x11::TouchPhaseOf;
using platform::x11::TouchReport;

TEST(X11TouchPhases, OnlyTheThreeTouchEventsAreTouches) {
  const struct {
    int type;
    bool touch;
    TouchReport::Phase phase;
  } cases[] = {
      {XI_TouchBegin, true, TouchReport::kBegin},   {XI_TouchUpdate, true, TouchReport::kUpdate},
      {XI_TouchEnd, true, TouchReport::kEnd},       {XI_Motion, false, TouchReport::kBegin},
      {XI_ButtonPress, false, TouchReport::kBegin}, {XI_TouchOwnership, false, TouchReport::kBegin},
  };
  for (const auto& c : cases) {
    TouchReport::Phase phase = TouchReport::kBegin;
    EXPECT_EQ(TouchPhaseOf(c.type, phase), c.touch) << c.type;
    EXPECT_EQ(phase, c.phase) << c.type;
  }
}

TEST(X11Touch, AWindowIsSelectedForTheTouchesOfEveryMasterDevice) {
  if (std::getenv("OMBRIVOX_TEST_DISPLAY") == nullptr)
    GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  TouchInput touch(display);
  ASSERT_TRUE(touch.IsAvailable());
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  touch.Select(window);
  int count = 0;
  XIEventMask* masks = XIGetSelectedEvents(display, window, &count);
  ASSERT_NE(masks, nullptr);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(masks[0].deviceid, XIAllMasterDevices);
  for (const int type : {XI_TouchBegin, XI_TouchUpdate, XI_TouchEnd})
    EXPECT_TRUE(masks[0].mask_len * 8 > type && XIMaskIsSet(masks[0].mask, type)) << type;
  EXPECT_FALSE(XIMaskIsSet(masks[0].mask, XI_Motion));
  XFree(masks);
  // No event of another kind is taken for a touch.
  XEvent expose{};
  expose.type = Expose;
  TouchReport report;
  EXPECT_FALSE(touch.Decode(&expose, report));
  XDestroyWindow(display, window);
  XCloseDisplay(display);
}

}  // namespace
