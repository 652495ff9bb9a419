// The pointer on a real X display. Needs an X display: ctest runs it under xvfb-run
// (X11UnderXvfb); elsewhere it skips with the reason.
#include "x11/pointer.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <string>

// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>

namespace {

using namespace platform::x11;

// The connection stays open for the process, as the window system's does.
Display* Connection() {
  static Display* const display =
      std::getenv("OMBRIVOX_TEST_DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
  return display;
}

int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

TEST(X11Pointer, AWarpPutsThePointerWhereAnotherClientSeesIt) {
  Display* display = Connection();
  if (display == nullptr) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  WarpPointer(display, 123, 45);
  XSync(display, False);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(GetPointerPosition(display, x, y));
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, 45);
  if (FILE* xdotool = popen("xdotool getmouselocation 2>/dev/null", "r")) {
    char line[128] = {};
    const bool read = fgets(line, sizeof line, xdotool) != nullptr;
    pclose(xdotool);
    if (read) {
      EXPECT_EQ(std::string(line).rfind("x:123 y:45 ", 0), 0u) << line;
    }
  }
}

TEST(X11Pointer, CaptureAndCursorsOfAWindow) {
  Display* display = Connection();
  if (display == nullptr) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  g_xErrors = 0;
  auto* previous = XSetErrorHandler(&CountXError);
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
  // An unmapped window cannot take the pointer.
  EXPECT_FALSE(CapturePointer(display, window));
  XMapWindow(display, window);
  XSync(display, False);
  EXPECT_TRUE(CapturePointer(display, window));
  ReleasePointer(display);

  for (const int32_t type : {0, 1, 13}) {
    const unsigned long cursor = LoadSystemCursor(display, SystemCursorFor(type));
    EXPECT_NE(cursor, 0u) << type;
    XDefineCursor(display, window, cursor);
    FreeCursor(display, cursor);
  }
  uint32_t argb[16];
  for (uint32_t& pixel : argb) pixel = 0xFF000000u;
  const unsigned long image = CreateImageCursor(display, argb, 4, 4, 9, -3);
  EXPECT_NE(image, 0u);
  EXPECT_EQ(CreateImageCursor(display, argb, 0, 4, 0, 0), 0u);
  XDefineCursor(display, window, image);
  FreeCursor(display, image);
  XDestroyWindow(display, window);
  XSync(display, False);
  EXPECT_EQ(g_xErrors, 0);
  XSetErrorHandler(previous);
}

}  // namespace
