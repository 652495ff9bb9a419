// The X11 window system among other clients and under a window manager (Debian's openbox,
// which ctest starts beside the tests): the manager's close, its resizes and size limits, a
// double click nobody takes, a capture the server ends, activation by a click and by
// another program, the cursors the server shows (read back through XFixes), the desktop's
// work area and the raising of the host an editor is embedded in. ctest runs these under
// xvfb-run (GuiUnderWindowManager); elsewhere they skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/ytimer.h"
#include "gui/style/ycursorimage.h"
#include "gui/style/ystyle.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/ywindows.h"
#include "gui/window/yx11windowsystem.h"
#include "io/yxmlitem.h"
#include "window_test_util.h"
#include "x11/cursors.h"
#include "x11/pointer.h"
#include "x11/window.h"
#include "x11_loop_util.h"
// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace {

using E = YControlEvent;
using windowtest::Environment;
using x11test::PumpUntil;

bool HaveDisplay() { return std::getenv("OMBRIVOX_TEST_DISPLAY") != nullptr; }
bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}
void RunTool(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// Polls another client's view of the server until done holds; bounded at about ten seconds
// (rounds of 20 ms).
template <typename Done>
bool WaitFor(Done done, int32_t rounds = 500) {
  for (int32_t round = 0; round < rounds && !done(); ++round)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

bool HasProperty(Display* display, Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  XSync(display, False);
  const bool read = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1,
                                       False, AnyPropertyType, &type, &format, &items, &after,
                                       &data) == Success;
  if (data != nullptr) XFree(data);
  return read && type != 0;
}

Window ActiveWindowOf(Display* display) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Window active = 0;
  XSync(display, False);
  if (XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                         &type, &format, &items, &after, &data) == Success &&
      data != nullptr) {
    if (items == 1) active = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
    XFree(data);
  }
  return active;
}

// The window manager (openbox) that ctest starts beside the tests on their display
// (with_window_manager.sh).
class WindowManager {
 public:
  explicit WindowManager(Display* watcher) : display(watcher) {
    running = WaitFor([&] {
      return HasProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
    });
    // The mark comes before the manager takes windows in: it is ready once it has framed one.
    // A window mapped while openbox still starts is never framed (a program started at once
    // beside it, as ctest starts these, meets that), so a probe that stays bare is replaced.
    for (int32_t round = 0; running && round < 10; ++round) {
      const Window probe =
          XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
      XMapWindow(display, probe);
      XSync(display, False);
      const bool framed = WaitFor(
          [&] { return HasProperty(display, probe, "WM_STATE"); }, 50);
      XDestroyWindow(display, probe);
      XSync(display, False);
      if (framed) return;
    }
    running = false;
  }

  // Until the manager has taken the window in (it sets WM_STATE then).
  bool Manages(Window window) const {
    return WaitFor([&] { return HasProperty(display, window, "WM_STATE"); });
  }
  // What a pager or a taskbar asks, and the title bar's close button does: the manager sends
  // the window its WM_DELETE_WINDOW.
  void Close(Window window) const {
    platform::x11::SendToWindowManager(display, window, "_NET_CLOSE_WINDOW", 0, 2);
    XSync(display, False);
  }

  Display* display;
  bool running = false;
};

// The name a log gives an event; null for the events it leaves out.
const char* Named(int32_t type) {
  switch (type) {
    case E::kLeftDown:
      return "down";
    case E::kLeftUp:
      return "up";
    case E::kLeftDoubleClick:
      return "double";
    case E::kMouseMove:
      return "move";
    case E::kMouseLeave:
      return "leave";
    default:
      return nullptr;
  }
}
// Presses and releases are taken, double clicks, moves and leaves left to the window system.
int32_t Takes(const E& event) {
  return event.type == E::kLeftDown || event.type == E::kLeftUp ? 1 : 0;
}

// A framework window that fills itself with one colour and logs what its tree hands it;
// its client control (when made) logs the same under its own name.
class Logged : public YControl {
 public:
  Logged(YControl* owner, std::vector<std::string>& sharedLog, const char* controlName)
      : YControl(owner, YString::ConstructFromAscii(controlName)),
        log(sharedLog),
        prefix(controlName) {}
  int32_t ProcessEvent(E& event) override {
    const char* entry = Named(event.type);
    if (entry == nullptr) return YControl::ProcessEvent(event);
    log.push_back(prefix + " " + entry);
    positions.push_back(event.position);
    return Takes(event);
  }
  std::vector<std::string>& log;
  std::string prefix;
  std::vector<YPoint> positions;
};

class TestWindow : public YWindowControl {
 public:
  explicit TestWindow(YControl* owner = nullptr)
      : YWindowControl(dynamic_cast<YWindowControl*>(owner), YString("TestWindow")) {}
  void Paint(YDrawer& drawer) override {
    drawer.FillRectangle({0, 0, GetDisplayedWidth() - 1, GetDisplayedHeight() - 1}, 0xFF2060A0u,
                         YBlendMode::Copy);
  }
  int32_t ProcessEvent(E& event) override {
    // The window's own leaves are the pointer crossing its frame: its child's tell the story.
    const char* entry = event.type == E::kMouseLeave ? nullptr : Named(event.type);
    if (entry == nullptr) return YWindowControl::ProcessEvent(event);
    log.push_back(std::string("window ") + entry);
    positions.push_back(event.position);
    return Takes(event);
  }
  void UpdateGeometry() override {
    YWindowControl::UpdateGeometry();
    layouts.push_back(size);
  }
  // Makes the window, unshown, at (x, y) with its size; the child fills it when asked for.
  void Make(int32_t x, int32_t y, int32_t width, int32_t height, bool withChild = false) {
    if (withChild) {
      child = std::make_unique<Logged>(this, log, "child");
      clientControl = child.get();
    }
    // Where it is asked to be, not in the middle of the screen.
    flags.moveToScreenCenter = 0;
    ycontrolwindow::CreateWindow(this, nullptr, YString("TestWindow"), 1, YPoint{x, y},
                                 YExtent{width, height}, false);
  }
  std::vector<std::string> log;
  std::vector<YPoint> positions;
  std::vector<YExtent> layouts;
  std::unique_ptr<Logged> child;
};

struct Screen {
  Screen() {
    ygpu::Settings().Enable = 0;
    other = XOpenDisplay(nullptr);
  }
  ~Screen() {
    if (other != nullptr) XCloseDisplay(other);
  }
  Window Xid(const YWindowControl& window) const { return windows.GetXWindow(&window); }
  // Until the server has painted the shown window once.
  bool Painted(const YWindowControl& window) {
    return PumpUntil(windows, [&] {
      const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
      return data != nullptr && data->paints > 0;
    });
  }
  std::pair<int32_t, int32_t> ServerSize(Window xid) const {
    XWindowAttributes attributes{};
    XSync(other, False);
    XGetWindowAttributes(other, xid, &attributes);
    return {attributes.width, attributes.height};
  }
  // Makes the window at (x, y) with its size and shows it as a framework window does; true
  // once the server has painted it.
  bool ShowAt(TestWindow& window, int32_t x, int32_t y, int32_t width, int32_t height,
              bool withChild = false) {
    window.Make(x, y, width, height, withChild);
    ycontrolwindow::ShowWindow(&window);
    return Painted(window);
  }
  Environment env;
  YX11WindowSystem windows;
  Display* other = nullptr;
};

#define REQUIRE_DISPLAY()                                                                  \
  do {                                                                                     \
    if (!HaveDisplay() || !Have("xdotool"))                                                  \
      GTEST_SKIP() << "No test display or xdotool (ctest runs this under xvfb-run)."; \
  } while (false)

TEST(WindowManagerX11, TheManagersCloseEndsAWindowAndAModalLoopAsCancelled) {
  REQUIRE_DISPLAY();
  Screen s;
  WindowManager manager(s.other);
  ASSERT_TRUE(manager.running);
  // A modeless window and a plain one are cancelled and hidden.
  for (const bool modeless : {true, false}) {
    SCOPED_TRACE(modeless ? "modeless" : "plain");
    TestWindow window;
    window.Make(200, 150, 240, 160);
    if (modeless) {
      ycontrolwindow::ShowModeless(&window);
    } else {
      ycontrolwindow::ShowWindow(&window);
    }
    ASSERT_TRUE(s.Painted(window));
    ASSERT_TRUE(manager.Manages(s.Xid(window)));
    manager.Close(s.Xid(window));
    EXPECT_TRUE(PumpUntil(s.windows, [&] { return !s.windows.IsVisible(&window); }));
    EXPECT_EQ(window.flags.shown, 0u);
    EXPECT_EQ(window.modalResult, modeless ? kModalCancelled : 0);
  }
  // The close that comes while the modal loop runs ends it.
  TestWindow dialog;
  dialog.Make(220, 170, 200, 120);
  bool asked = false;
  s.windows.PostCall([&] {
    asked = manager.Manages(s.Xid(dialog));
    manager.Close(s.Xid(dialog));
  });
  EXPECT_EQ(ycontrolwindow::ShowModal(&dialog), kModalCancelled);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(s.windows.IsVisible(&dialog));
}

TEST(WindowManagerX11, TheManagersResizeLaysOutAndStopsAtTheMinimalSize) {
  REQUIRE_DISPLAY();
  Screen s;
  TestWindow window;
  window.flags.autoMinimalWidth = 0;
  window.flags.autoMinimalHeight = 0;
  window.minimalSize = YExtent{100, 50};
  window.Make(120, 100, 240, 160);
  ycontrolwindow::ShowWindow(&window);
  ASSERT_TRUE(s.Painted(window));
  const Window xid = s.Xid(window);
  // The manager hears of the limits.
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_NE(XGetWMNormalHints(s.other, xid, &hints, &supplied), 0);
  EXPECT_TRUE((hints.flags & PMinSize) != 0);
  EXPECT_EQ(hints.min_width, 100);
  EXPECT_EQ(hints.min_height, 50);
  EXPECT_EQ(hints.win_gravity, StaticGravity);
  // The manager's resizes, larger and below the minimal size.
  WindowManager manager(s.other);
  ASSERT_TRUE(manager.running);
  ASSERT_TRUE(manager.Manages(xid));
  const struct {
    int32_t width, height, expectedWidth, expectedHeight;
  } cases[] = {{300, 200, 300, 200}, {5, 5, 100, 50}, {400, 30, 400, 50}, {260, 180, 260, 180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    window.layouts.clear();
    RunTool("xdotool windowsize " + std::to_string(xid) + " " + std::to_string(c.width) + " " +
            std::to_string(c.height));
    const YExtent expected{c.expectedWidth, c.expectedHeight};
    EXPECT_TRUE(PumpUntil(s.windows, [&] {
      return window.size == expected &&
             s.ServerSize(xid) == std::pair<int32_t, int32_t>{c.expectedWidth, c.expectedHeight};
    }));
    ASSERT_FALSE(window.layouts.empty());
    EXPECT_EQ(window.layouts.back(), expected);
  }
}

TEST(WindowManagerX11, ADoubleClickNoControlTakesArrivesAsAPress) {
  REQUIRE_DISPLAY();
  Screen s;
  TestWindow window;
  ASSERT_TRUE(s.ShowAt(window, 300, 300, 160, 100));
  const std::string id = std::to_string(s.Xid(window));
  RunTool("xdotool mousemove --window " + id + " 30 40 click --repeat 2 --delay 60 1");
  EXPECT_TRUE(PumpUntil(s.windows, [&] {
    return std::count(window.log.begin(), window.log.end(), "window up") == 2;
  }));
  std::vector<std::string> presses;
  for (size_t i = 0; i < window.log.size(); ++i) {
    if (window.log[i] == "window move") continue;
    presses.push_back(window.log[i]);
    if (window.log[i] == "window down") {
      EXPECT_EQ(window.positions[i], (YPoint{30, 40}));
    }
  }
  EXPECT_EQ(presses, (std::vector<std::string>{"window down", "window up", "window double",
                                               "window down", "window up"}));
}

TEST(WindowManagerX11, ACaptureTheServerEndsEndsTheDrag) {
  REQUIRE_DISPLAY();
  Screen s;
  TestWindow window;
  ASSERT_TRUE(s.ShowAt(window, 100, 400, 200, 120, true));
  const std::string id = std::to_string(s.Xid(window));
  RunTool("xdotool mousemove --window " + id + " 50 50 mousedown 1");
  ASSERT_TRUE(PumpUntil(s.windows, [&] { return window.captureChild == window.child.get(); }));
  EXPECT_EQ(s.windows.captureWindow, &window);
  // Another client takes the window off the screen, which ends the pointer grab.
  window.log.clear();
  XUnmapWindow(s.other, s.Xid(window));
  XSync(s.other, False);
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return window.captureChild == nullptr; }));
  EXPECT_EQ(s.windows.captureWindow, nullptr);
  EXPECT_EQ(window.child->flags.hovered, 0u);
  EXPECT_EQ(window.hoverChild, nullptr);
  EXPECT_NE(std::find(window.log.begin(), window.log.end(), "child leave"), window.log.end());
  // The pointer is free: another client can take it.
  EXPECT_EQ(XGrabPointer(s.other, DefaultRootWindow(s.other), False, ButtonPressMask,
                         GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime),
            GrabSuccess);
  XUngrabPointer(s.other, CurrentTime);
  RunTool("xdotool mouseup 1");
}

TEST(WindowManagerX11, AClickActivatesAnInactiveWindowAndAMoveDoesNot) {
  REQUIRE_DISPLAY();
  Screen s;
  TestWindow first;
  TestWindow second;
  first.Make(100, 600, 160, 100);
  second.Make(400, 600, 160, 100);
  ycontrolwindow::ShowWindow(&second);
  ycontrolwindow::ShowWindow(&first);
  ASSERT_TRUE(s.Painted(first));
  ASSERT_TRUE(s.Painted(second));
  ASSERT_TRUE(PumpUntil(s.windows, [&] { return second.flags.windowActive == 0; }));
  const std::string id = std::to_string(s.Xid(second));
  RunTool("xdotool mousemove --window " + id + " 20 20 mousemove --window " + id + " 25 25");
  // Over the inactive window the pointer only shapes the cursor.
  PumpUntil(s.windows, [&] { return s.windows.GetQueuedCount() == 0; });
  for (int32_t i = 0; i < 20; ++i) s.windows.WaitAndDispatch(10);
  EXPECT_TRUE(second.log.empty());
  EXPECT_EQ(second.flags.windowActive, 0u);
  RunTool("xdotool click 1");
  EXPECT_TRUE(PumpUntil(s.windows, [&] {
    return std::count(second.log.begin(), second.log.end(), "window up") == 1;
  }));
  EXPECT_EQ(second.flags.windowActive, 1u);
  EXPECT_EQ(second.log.front(), "window down");
  EXPECT_EQ(s.windows.GetActiveWindow(), &second);
  Window focus = 0;
  int revert = 0;
  EXPECT_TRUE(PumpUntil(s.windows, [&] {
    XGetInputFocus(s.other, &focus, &revert);
    return focus == s.Xid(second);
  }));
}

TEST(WindowManagerX11, APopupKeepsItsActivationForAMomentAfterItsLoopBegan) {
  REQUIRE_DISPLAY();
  Screen s;
  TestWindow popup;
  popup.Make(500, 500, 120, 80);
  popup.flags.closeWhenDeactivated = 1;
  ycontrolwindow::ShowModeless(&popup);
  ASSERT_TRUE(s.Painted(popup));
  XEvent lost{};
  lost.xfocus.type = FocusOut;
  lost.xfocus.display = static_cast<Display*>(s.windows.GetDisplay());
  lost.xfocus.window = s.Xid(popup);
  lost.xfocus.mode = NotifyNormal;
  lost.xfocus.detail = NotifyNonlinear;
  // The focus that leaves while the loop comes up is still on its way to the popup.
  s.windows.modalLoopStart = GetMillisecondTime();
  EXPECT_TRUE(s.windows.HandleXEvent(&lost));
  EXPECT_TRUE(s.windows.IsVisible(&popup));
  EXPECT_EQ(popup.modalResult, 0);
  s.windows.modalLoopStart = GetMillisecondTime() - 150;
  EXPECT_TRUE(s.windows.HandleXEvent(&lost));
  EXPECT_FALSE(s.windows.IsVisible(&popup));
  EXPECT_EQ(popup.modalResult, kModalCancelled);
}

TEST(WindowManagerX11, AnotherProgramTakingTheFocusLeavesNoActiveWindow) {
  REQUIRE_DISPLAY();
  Screen s;
  TestWindow window;
  ASSERT_TRUE(s.ShowAt(window, 100, 100, 160, 100));
  ASSERT_TRUE(PumpUntil(s.windows, [&] { return s.windows.focusWindow == &window; }));
  EXPECT_EQ(s.windows.GetActiveWindow(), &window);
  const Window foreign =
      XCreateSimpleWindow(s.other, DefaultRootWindow(s.other), 600, 100, 80, 60, 0, 0, 0);
  XMapWindow(s.other, foreign);
  XSync(s.other, False);
  ASSERT_TRUE(WaitFor([&] {
    XWindowAttributes attributes;
    XGetWindowAttributes(s.other, foreign, &attributes);
    return attributes.map_state == IsViewable;
  }));
  XSetInputFocus(s.other, foreign, RevertToParent, CurrentTime);
  XSync(s.other, False);
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return s.windows.GetActiveWindow() == nullptr; }));
  EXPECT_EQ(window.flags.windowActive, 0u);
  XDestroyWindow(s.other, foreign);
  XSync(s.other, False);
}

TEST(WindowManagerX11, ActivatingAnEmbeddedEditorBringsItsHostToTheFront) {
  REQUIRE_DISPLAY();
  Screen s;
  WindowManager manager(s.other);
  ASSERT_TRUE(manager.running);
  const auto topLevel = [&](int32_t x) {
    const Window made =
        XCreateSimpleWindow(s.other, DefaultRootWindow(s.other), x, 200, 300, 200, 0, 0, 0);
    XMapWindow(s.other, made);
    XSync(s.other, False);
    return made;
  };
  const Window host = topLevel(100);
  const Window cover = topLevel(150);
  ASSERT_TRUE(manager.Manages(host));
  ASSERT_TRUE(manager.Manages(cover));
  RunTool("xdotool windowactivate --sync " + std::to_string(cover));
  ASSERT_TRUE(WaitFor([&] { return ActiveWindowOf(s.other) == cover; }));
  TestWindow editor;
  s.windows.CreateWindow(&editor, YString("Editor"), 0, 0, 0, 200, 120, true);
  s.windows.SetNativeParent(&editor, reinterpret_cast<void*>(host), 0);
  s.windows.Show(&editor);
  ASSERT_TRUE(s.Painted(editor));
  s.windows.Activate(&editor);
  EXPECT_TRUE(WaitFor([&] {
    s.windows.DispatchPending();
    return ActiveWindowOf(s.other) == host;
  }));
  s.windows.DestroyWindow(&editor);
  XDestroyWindow(s.other, host);
  XDestroyWindow(s.other, cover);
  XSync(s.other, False);
}

TEST(WindowManagerX11, TheWorkAreaLeavesOutTheDesktopsPanels) {
  REQUIRE_DISPLAY();
  Screen s;
  const int screen = DefaultScreen(s.other);
  const int32_t width = DisplayWidth(s.other, screen);
  const int32_t height = DisplayHeight(s.other, screen);
  EXPECT_EQ(s.windows.GetWorkAreaAt(nullptr), (YRect{0, 0, width - 1, height - 1}));
  WindowManager manager(s.other);
  ASSERT_TRUE(manager.running);
  // A panel of 40 pixels along the top, as a desktop's dock asks for it.
  const Window panel =
      XCreateSimpleWindow(s.other, DefaultRootWindow(s.other), 0, 0, width, 40, 0, 0, 0);
  const Atom dock = XInternAtom(s.other, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(s.other, panel, XInternAtom(s.other, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                  32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
  const long strut[12] = {0, 0, 40, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
  XChangeProperty(s.other, panel, XInternAtom(s.other, "_NET_WM_STRUT_PARTIAL", False),
                  XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(strut), 12);
  XMapWindow(s.other, panel);
  XSync(s.other, False);
  const YRect expected{0, 40, width - 1, height - 1};
  EXPECT_TRUE(WaitFor([&] { return s.windows.GetWorkAreaAt(nullptr) == expected; }));
  const YPoint far{width - 10, height - 10};
  EXPECT_EQ(s.windows.GetWorkAreaAt(&far), expected);
  TestWindow window;
  window.Make(100, 100, 160, 100);
  EXPECT_EQ(s.windows.GetWorkArea(&window), expected);
  XDestroyWindow(s.other, panel);
  XSync(s.other, False);
}

// The server's cursor over the pointer, as XFixes reports it.
struct ShownCursor {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hotX = 0;
  int32_t hotY = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const ShownCursor&) const = default;
};

ShownCursor CursorOnScreen(Display* display) {
  ShownCursor shown;
  XSync(display, False);
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) return shown;
  shown.width = image->width;
  shown.height = image->height;
  shown.hotX = image->xhot;
  shown.hotY = image->yhot;
  shown.pixels.assign(image->pixels, image->pixels + image->width * image->height);
  XFree(image);
  return shown;
}

// What the server shows of a system cursor type: the cursor on a window of the other client
// under the pointer.
ShownCursor SystemCursorShown(Display* display, int32_t type) {
  const Window probe =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 1200, 900, 100, 100, 0, 0, 0);
  const unsigned long cursor =
      platform::x11::LoadSystemCursor(display, platform::x11::SystemCursorFor(type));
  XDefineCursor(display, probe, cursor);
  XMapRaised(display, probe);
  XSync(display, False);
  WaitFor([&] {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, probe, &attributes);
    return attributes.map_state == IsViewable;
  });
  XWarpPointer(display, 0, probe, 0, 0, 0, 0, 50, 50);
  const ShownCursor shown = CursorOnScreen(display);
  XDestroyWindow(display, probe);
  platform::x11::FreeCursor(display, cursor);
  XSync(display, False);
  return shown;
}

// A GUI module on the X system, whose style draws the windows made under its root.
struct Gui {
  Gui() {
    ygpu::Settings().Enable = 0;
    windows = new YX11WindowSystem();
    module = std::make_unique<YWindowsModule>();
    module->InitializeGui(YXmlItem(), windows);
    other = XOpenDisplay(nullptr);
  }
  ~Gui() {
    if (other != nullptr) XCloseDisplay(other);
  }
  Environment env;
  YX11WindowSystem* windows;
  std::unique_ptr<YWindowsModule> module;
  Display* other = nullptr;
};

TEST(WindowManagerX11, TheWaitCursorShowsDuringASpecialModeAndTheStylesWithItsHotSpot) {
  REQUIRE_DISPLAY();
  Gui gui;
  ASSERT_NE(gui.other, nullptr);
  int eventBase = 0;
  int errorBase = 0;
  if (!XFixesQueryExtension(gui.other, &eventBase, &errorBase))
    GTEST_SKIP() << "The server has no XFixes.";
  const ShownCursor arrow = SystemCursorShown(gui.other, 0);
  const ShownCursor wait = SystemCursorShown(gui.other, 1);
  ASSERT_NE(arrow, wait);
  TestWindow window(gui.module->GetRootControl());
  window.Make(100, 100, 200, 150);
  ycontrolwindow::ShowWindow(&window);
  const Window xid = gui.windows->GetXWindow(&window);
  ASSERT_TRUE(PumpUntil(*gui.windows, [&] {
    const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
    return data != nullptr && data->paints > 0;
  }));
  RunTool("xdotool mousemove --window " + std::to_string(xid) + " 60 60 mousemove --window " +
          std::to_string(xid) + " 61 61");
  EXPECT_TRUE(PumpUntil(*gui.windows, [&] { return CursorOnScreen(gui.other) == arrow; }));
  YWindows* manager = YWindows::Get();
  ASSERT_NE(manager, nullptr);
  manager->BeginSpecialMode();
  EXPECT_TRUE(PumpUntil(*gui.windows, [&] { return CursorOnScreen(gui.other) == wait; }));
  // It stays while the pointer moves over the window's controls.
  RunTool("xdotool mousemove --window " + std::to_string(xid) + " 80 70");
  for (int32_t i = 0; i < 10; ++i) gui.windows->WaitAndDispatch(10);
  EXPECT_EQ(CursorOnScreen(gui.other), wait);
  manager->EndSpecialMode();
  EXPECT_TRUE(PumpUntil(*gui.windows, [&] { return CursorOnScreen(gui.other) == arrow; }));

  // The style's picture of the drop that would be taken, which X has no cursor for, shows at
  // its hot spot and with its alpha threshold; it is made into an X cursor once.
  YStyle* style = window.GetStyle();
  ASSERT_NE(style, nullptr);
  YCursorImage* pin = style->GetStyleFor(&window)->GetCursor(14);
  ASSERT_NE(pin, nullptr);
  ASSERT_NE(pin->bitmap, nullptr);
  gui.windows->SetCursor(&window, pin, 14);
  const YTaggedObject* made = pin->tags.Find(kTagNativeCursor);
  ASSERT_NE(made, nullptr);
  gui.windows->SetCursor(&window, pin, 14);
  EXPECT_EQ(pin->tags.Find(kTagNativeCursor), made);
  // The server shows it once it has the window's requests, which another connection reads.
  ShownCursor shown;
  EXPECT_TRUE(PumpUntil(*gui.windows, [&] {
    shown = CursorOnScreen(gui.other);
    return shown.width == pin->bitmap->GetWidth() && shown.height == pin->bitmap->GetHeight();
  }));
  EXPECT_EQ(shown.width, pin->bitmap->GetWidth());
  EXPECT_EQ(shown.height, pin->bitmap->GetHeight());
  EXPECT_EQ(shown.hotX, pin->hotspotX);
  EXPECT_EQ(shown.hotY, pin->hotspotY);
  int32_t wrong = 0;
  for (int32_t y = 0; y < shown.height; ++y) {
    for (int32_t x = 0; x < shown.width; ++x) {
      const uint32_t pixel = pin->bitmap->PixelAt(x, y);
      const uint32_t expected =
          (pixel >> 24) < pin->alphaThreshold ? 0u : (0xFF000000u | (pixel & 0xFFFFFFu));
      wrong += (shown.pixels[static_cast<size_t>(y * shown.width + x)] & 0xFFFFFFFFu) != expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
