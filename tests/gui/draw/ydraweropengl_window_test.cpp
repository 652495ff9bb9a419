// The OpenGL drawer on a real X window through GLX. These tests need an X display: ctest runs
// them under xvfb-run (GuiUnderXvfb); elsewhere they skip with the reason.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gui/draw/ydraweropengl.h"
#include "gui/image/ybitmap.h"
#include "gui/raster/ydrawertoybitmap.h"
// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

TEST(OpenGLWindow, ShowsTheFrameInTheWindowAndInItsScreenshot) {
  if (std::getenv("OMBRIVOX_TEST_DISPLAY") == nullptr)
    GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  // The connection stays open for the process, as the window system's does: closing it
  // unloads Mesa's driver, whose own allocations would then outlive their code.
  static Display* const display = XOpenDisplay(nullptr);
  if (display == nullptr) GTEST_SKIP() << "The X display does not open.";
  g_xErrors = 0;
  XSetErrorHandler(&CountXError);
  constexpr int kWidth = 64, kHeight = 40;
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
  XMapWindow(display, window);
  XSync(display, False);
  {
    YDrawerOpenGL drawer;
    if (!drawer.CreateWindowContext(display, window)) {
      const std::string reason = drawer.GetLastError();
      XDestroyWindow(display, window);
      GTEST_SKIP() << "No OpenGL on the display: " << reason;
    }
    const auto scene = [](YDrawer& d) {
      d.FillRectangle({0, 0, kWidth - 1, kHeight - 1}, 0xFF102030u,
                      YBlendMode::Copy);
      d.FillRectangle({5, 5, 5, 5}, 0xFFFF0000u, YBlendMode::AlphaBlend);
      d.FillRectangle({10, 20, 40, 30}, 0xFF40C080u, YBlendMode::AlphaBlend);
    };
    drawer.BeginFrame(kWidth, kHeight);
    scene(drawer);
    drawer.EndFrame();
    YBitmap shot;
    drawer.GetScreenShot(shot);

    YBitmap expected({kWidth, kHeight});
    YDrawerToYBitmap software(&expected);
    scene(software);
    ASSERT_EQ(shot.GetSize(), expected.GetSize());
    int32_t differing = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        differing += shot.PixelAt(x, y) != (expected.PixelAt(x, y) | 0xFF000000u);
    EXPECT_EQ(differing, 0);

    // What the window itself shows after the swap.
    XSync(display, False);
    XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int32_t shown = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        shown += (XGetPixel(image, x, y) & 0xFFFFFFu) == (expected.PixelAt(x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    EXPECT_EQ(shown, kWidth * kHeight);
    drawer.DestroyContext();
  }
  YDrawerOpenGL::ShutdownOpenGL();
  XDestroyWindow(display, window);
  XSync(display, False);
  EXPECT_EQ(g_xErrors, 0);
  XSetErrorHandler(nullptr);
}

}  // namespace
