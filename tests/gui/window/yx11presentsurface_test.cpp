// A window painted by the software drawer and shown through its X present surface. Needs an X
// display: ctest runs it under xvfb-run (GuiUnderXvfb); elsewhere it skips with the reason.
#include "gui/window/yx11presentsurface.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/image/ybitmap.h"
#include "gui/raster/ydrawertoybitmap.h"
// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

TEST(X11WindowPresent, WindowImageEqualsTheSoftwareBackBuffer) {
  // The connection stays open for the process, as the window system's does.
  static Display* const display =
      std::getenv("OMBRIVOX_TEST_DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
  if (display == nullptr) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  constexpr int32_t kWidth = 120, kHeight = 80;
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  YBitmap backBuffer;
  EXPECT_TRUE(EnsureBackBuffer(backBuffer, {kWidth, kHeight}));
  YDrawerToYBitmap drawer(&backBuffer);
  drawer.FillRectangle({0, 0, kWidth - 1, kHeight - 1}, 0xFFF0F0F0u,
                       YBlendMode::Copy);
  drawer.FillRoundRectangle({10, 10, 100, 60}, 12, 0xFF3060C0u,
                            YBlendMode::AlphaBlend);
  drawer.FillCircle({60, 40}, 15, 0x80FF8000u, YBlendMode::AlphaBlend);
  {
    YX11PresentSurface surface(display, window);
    surface.Present(backBuffer, {0, 0, kWidth - 1, kHeight - 1});
    EXPECT_TRUE(surface.GetError().empty()) << surface.GetError();
    XSync(display, False);
  }
  XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int32_t wrong = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      wrong += (XGetPixel(image, x, y) & 0xFFFFFFu) != (backBuffer.PixelAt(x, y) & 0xFFFFFFu);
  XDestroyImage(image);
  EXPECT_EQ(wrong, 0);
  XDestroyWindow(display, window);
  XSync(display, False);
}

}  // namespace
