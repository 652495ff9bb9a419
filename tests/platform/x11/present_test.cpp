// The back buffer shown in a real X window. These tests need an X display: ctest runs them
// under xvfb-run (X11UnderXvfb); elsewhere they skip with the reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "x11/present.h"
// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Bool  // the test's ::testing::Bool

namespace {

int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

// The connection stays open for the process, as the window system's does.
Display* Connection() {
  static Display* const display =
      std::getenv("OMBRIVOX_TEST_DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
  return display;
}

std::vector<uint32_t> Picture(int32_t width, int32_t height, uint32_t salt) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] =
          0xFF000000u | (static_cast<uint32_t>(x * 7 + salt) & 0xFF) << 16 |
          (static_cast<uint32_t>(y * 5) & 0xFF) << 8 | (static_cast<uint32_t>(x ^ y) & 0xFF);
  return pixels;
}

class X11Present : public ::testing::TestWithParam<bool> {};

// The whole buffer, then one rectangle of another picture: the window shows the first
// picture everywhere but in that rectangle, to the pixel.
TEST_P(X11Present, WindowShowsTheBackBufferExactly) {
  Display* display = Connection();
  if (display == nullptr) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  g_xErrors = 0;
  auto* previous = XSetErrorHandler(&CountXError);
  constexpr int32_t kWidth = 90, kHeight = 50;
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  {
    platform::x11::Presenter presenter(display, window, GetParam());
    const std::vector<uint32_t> first = Picture(kWidth, kHeight, 0);
    const std::vector<uint32_t> second = Picture(kWidth, kHeight, 99);
    ASSERT_TRUE(presenter.Present(first.data(), kWidth, kHeight, 0, 0, kWidth, kHeight))
        << presenter.GetError();
    ASSERT_TRUE(presenter.Present(second.data(), kWidth, kHeight, 20, 10, 30, 15))
        << presenter.GetError();
    // A rectangle reaching past the buffer is clipped to it.
    ASSERT_TRUE(presenter.Present(second.data(), kWidth, kHeight, 80, 45, 500, 500))
        << presenter.GetError();
    if (GetParam()) {
      EXPECT_TRUE(presenter.UsesSharedMemory()) << "Xvfb is local and offers MIT-SHM";
    }
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int32_t wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const bool replaced = (x >= 20 && x < 50 && y >= 10 && y < 25) || (x >= 80 && y >= 45);
        const uint32_t expected =
            (replaced ? second : first)[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFFu;
        wrong += (XGetPixel(image, x, y) & 0xFFFFFFu) != expected;
      }
    }
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0);
  }
  XDestroyWindow(display, window);
  XSync(display, False);
  EXPECT_EQ(g_xErrors, 0);
  XSetErrorHandler(previous);
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryOrNot, X11Present, ::testing::Bool());

}  // namespace
