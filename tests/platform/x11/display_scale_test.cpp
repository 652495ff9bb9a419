#include "x11/display_scale.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>

// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>

namespace {

using platform::x11::XftDpiOf;

TEST(X11DisplayScale, ReadsXftDpiFromTheResources) {
  struct Case {
    const char* resources;
    double dpi;
  };
  const Case cases[] = {
      {"Xft.dpi:\t192\n", 192},
      {"Xcursor.size:\t24\nXft.dpi:\t144\nXft.antialias:\t1\n", 144},
      {"Xft.dpi : 120", 120},
      {"Xft.dpi:\t96.5\n", 96.5},
      {"", 0},
      {"Xft.antialias:\t1\n", 0},
      {"Xft.dpi:\tlarge\n", 0},
      {"Xft.dpi:\t-96\n", 0},
      {"Xft.dpi:\t0\n", 0},
      {"Xft.dpi:\t192 dots\n", 0},
      {"MyXft.dpi:\t192\n", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(XftDpiOf(c.resources), c.dpi) << c.resources;
}

// Needs an X display with xrdb: ctest runs it under xvfb-run (X11UnderXvfb).
TEST(X11DisplayScale, Xft192GivesScaleTwo) {
  if (std::getenv("OMBRIVOX_TEST_DISPLAY") == nullptr || system("command -v xrdb >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "No X display or no xrdb (ctest runs this under xvfb-run).";
  ASSERT_EQ(system("echo 'Xft.dpi: 192' | xrdb -merge"), 0);
  // The resource string is read when the connection opens, so this one is opened after xrdb.
  static Display* const display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  EXPECT_DOUBLE_EQ(platform::x11::DisplayScale(display), 2.0);
}

}  // namespace
