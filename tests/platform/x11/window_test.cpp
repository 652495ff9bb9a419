// Native windows on a real X display. Needs an X display: ctest runs it under xvfb-run
// (X11UnderXvfb); elsewhere it skips with the reason.
#include "x11/window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using platform::x11::CreateNativeWindow;
using platform::x11::WindowParameters;

// The connection stays open for the process, as the window system's does.
Display* Connection() {
  // Initialised on the first call only, so each test gets the same connection, or the same null
  // and skips. Without the variable no connection is tried, even where DISPLAY is set.
  static Display* const display =
      std::getenv("OMBRIVOX_TEST_DISPLAY") != nullptr ? XOpenDisplay(nullptr) : nullptr;
  return display;
}

// Returns the items of a window's 32-bit property. A missing property, one of another format and a
// failed request all give an empty vector, so an empty result alone does not tell them apart.
std::vector<unsigned long> Property(Window window, const char* name) {
  Display* display = Connection();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  // Asks for up to 64 units of four bytes, leaves the property in place and accepts whatever type
  // it has. A property that does not exist still returns Success, but with null data.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands out format 32 items as C longs, which take eight bytes each on 64-bit Linux;
    // reading them as uint32_t would split every value in two there.
    if (format == 32)
      values.assign(reinterpret_cast<unsigned long*>(data),
                    reinterpret_cast<unsigned long*>(data) + count);
    XFree(data);
  }
  return values;
}

TEST(X11Window, TopLevelsCarryTheirManagerHints) {
  Display* display = Connection();
  if (display == nullptr) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  std::string error;
  WindowParameters owner;
  owner.width = 200;
  owner.height = 100;
  owner.title = "Ombrivox";
  const unsigned long main = CreateNativeWindow(display, owner, error);
  ASSERT_NE(main, 0u) << error;
  // A copy of the owner's parameters, so main and child differ only in the four fields set below.
  WindowParameters tool = owner;
  tool.decorated = false;
  tool.above = true;
  tool.utility = true;
  tool.transientFor = main;
  const unsigned long child = CreateNativeWindow(display, tool, error);
  ASSERT_NE(child, 0u) << error;

  // The five values are flags, functions, decorations, input mode and status. Flag 2 marks the
  // decorations field as valid. The main window keeps the default decoration and must carry no
  // such property at all.
  const std::vector<unsigned long> motif = Property(child, "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5u);
  EXPECT_EQ(motif[0], 2u);  // decorations given
  EXPECT_EQ(motif[2], 0u);  // and none
  EXPECT_TRUE(Property(main, "_MOTIF_WM_HINTS").empty());
  EXPECT_EQ(Property(child, "_NET_WM_STATE"),
            (std::vector<unsigned long>{XInternAtom(display, "_NET_WM_STATE_ABOVE", False)}));
  EXPECT_EQ(
      Property(child, "_NET_WM_WINDOW_TYPE"),
      (std::vector<unsigned long>{XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False)}));
  // The call returns zero when the hint is absent, so the hint's presence is asserted before its
  // value.
  Window transient = 0;
  ASSERT_NE(XGetTransientForHint(display, child, &transient), 0);
  EXPECT_EQ(transient, main);
  // Comparing whole vectors also proves that no other protocol is announced.
  EXPECT_EQ(Property(main, "WM_PROTOCOLS"),
            (std::vector<unsigned long>{platform::x11::DeleteWindowAtom(display)}));
  XWindowAttributes attributes;
  XGetWindowAttributes(display, main, &attributes);
  EXPECT_FALSE(attributes.override_redirect);
  XDestroyWindow(display, child);
  XDestroyWindow(display, main);
  XSync(display, False);
}

TEST(X11Window, PopupsAreOverrideRedirect) {
  Display* display = Connection();
  if (display == nullptr) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  std::string error;
  WindowParameters menu;
  menu.popup = true;
  menu.x = 30;
  menu.y = 40;
  menu.width = 80;
  menu.height = 120;
  const unsigned long popup = CreateNativeWindow(display, menu, error);
  ASSERT_NE(popup, 0u) << error;
  XMapWindow(display, popup);
  XSync(display, False);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, popup, &attributes);
  EXPECT_TRUE(attributes.override_redirect);
  // A window manager does not place an override-redirect window, so the requested position must
  // come through unchanged.
  EXPECT_EQ(attributes.x, 30);
  EXPECT_EQ(attributes.y, 40);
  EXPECT_TRUE(Property(popup, "WM_PROTOCOLS").empty());
  XDestroyWindow(display, popup);
  XSync(display, False);
}

// The editor as a child of a foreign window given by its XID moves with that window, and a
// window that does not exist is refused with a reason instead of an X error that ends us.
TEST(X11Window, AnEmbeddedEditorFollowsItsHostsMoves) {
  Display* display = Connection();
  if (display == nullptr) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  // Stands in for the foreign host: made with plain Xlib and without a border, so the editor's
  // place on screen is simply the sum of both offsets. A window manager could put the host
  // elsewhere, so the numbers count on a display without one.
  const Window host =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 50, 300, 200, 0, 0, 0);
  XMapWindow(display, host);
  std::string error;
  WindowParameters editor;
  editor.parent = host;
  editor.x = 10;
  editor.y = 20;
  editor.width = 200;
  editor.height = 150;
  const unsigned long window = CreateNativeWindow(display, editor, error);
  ASSERT_NE(window, 0u) << error;
  XMapWindow(display, window);
  XSync(display, False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_NE(XQueryTree(display, window, &root, &parent, &children, &count), 0);
  // Xlib allocates the list of children, and it is null when there are none; only the parent
  // matters here.
  if (children != nullptr) XFree(children);
  EXPECT_EQ(parent, host);
  // Asks the server where the editor's top left corner lies on the root window, so the answer
  // includes the host's position.
  auto onScreen = [&] {
    int x = 0, y = 0;
    Window ignored = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &ignored);
    return std::pair<int, int>(x, y);
  };
  // 100 + 10 and 50 + 20. After the host's move below, 400 + 10 and 300 + 20, although the editor
  // itself is never moved.
  EXPECT_EQ(onScreen(), (std::pair<int, int>(110, 70)));
  XMoveWindow(display, host, 400, 300);
  XSync(display, False);
  EXPECT_EQ(onScreen(), (std::pair<int, int>(410, 320)));
  // Destroying the host also destroys the editor inside it, so the editor needs no call of its
  // own.
  XDestroyWindow(display, host);
  XSync(display, False);

  // The other parameters are those that worked before, so the refusal can only come from the dead
  // parent.
  editor.parent = host;  // gone now
  EXPECT_EQ(CreateNativeWindow(display, editor, error), 0u);
  EXPECT_EQ(error, "The host's window does not take a child.");
}

}  // namespace
