// The X11 window system on a real display: windows, their pixels, xdotool's input through the
// window procedure into the control tree, the pointer warp, embedding in a foreign window and
// the GUI thread's loops. ctest runs these under xvfb-run (GuiUnderXvfb); elsewhere they skip.
#include "gui/window/yx11windowsystem.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/ymemorybuffer.h"
#include "core/ytimer.h"
#include "gui/controlbase/yflatteststyle.h"
#include "gui/draw/ydrawer.h"
#include "gui/draw/ydraweropengl.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/yedit.h"
#include "gui/style/ycursorimage.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/yopenglsetup.h"
#include "window_test_util.h"
#include "x11_loop_util.h"
// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

namespace {

using E = YControlEvent;
using windowtest::Environment;

bool HaveDisplay() { return std::getenv("OMBRIVOX_TEST_DISPLAY") != nullptr; }
bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

// A window that paints one colour and logs the control events its tree hands it.
class LoggedWindow : public YWindowControl {
 public:
  LoggedWindow() : YWindowControl(nullptr, YString("Logged")) {}
  void Paint(YDrawer& drawer) override {
    drawer.FillRectangle({0, 0, GetDisplayedWidth() - 1, GetDisplayedHeight() - 1}, 0xFF2060A0u,
                         YBlendMode::Copy);
    drawer.FillRectangle({10, 10, 29, 19}, 0xFFE0C040u, YBlendMode::Copy);
  }
  int32_t ProcessEvent(E& event) override {
    std::string entry;
    switch (event.type) {
      case E::kLeftDown:
        entry = "down";
        break;
      case E::kLeftUp:
        entry = "up";
        break;
      case E::kLeftDoubleClick:
        entry = "double";
        break;
      case E::kMouseLeave:
        entry = "leave";
        break;
      case E::kMouseWheel:
        entry = "wheel " + std::to_string(event.wheelDelta);
        break;
      case E::kKeyDown:
        entry = "key " + std::to_string(event.key);
        break;
      case E::kCharacter:
        entry = std::string("char ") + static_cast<char>(event.character);
        break;
      default:
        return 0;
    }
    log.push_back(entry);
    return 1;
  }
  std::vector<std::string> log;
};

using x11test::PumpUntil;

void RunTool(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

struct Screen {
  Screen() { ygpu::Settings().Enable = 0; }
  Environment env;
  YX11WindowSystem windows;
};

// A shown window at (x, y), painted and on the server.
void ShowWindow(Screen& s, LoggedWindow& window, int32_t x, int32_t y) {
  s.windows.CreateWindow(&window, YString("Logged"), 1, x, y, 120, 80, false);
  s.windows.Show(&window);
  XSync(static_cast<Display*>(s.windows.GetDisplay()), False);
  ASSERT_TRUE(PumpUntil(s.windows, [&] {
    const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
    return data != nullptr && data->paints > 0;
  }));
}

TEST(X11WindowSystem, AShownWindowShowsItsBackBufferExactly) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  ASSERT_TRUE(s.windows.IsConnected());
  const int32_t errors = YX11WindowSystem::GetXErrorCount();
  LoggedWindow window;
  ShowWindow(s, window, 40, 30);
  const unsigned long xid = s.windows.GetXWindow(&window);
  ASSERT_NE(xid, 0u);
  EXPECT_EQ(s.windows.GetNativeHandle(&window), reinterpret_cast<void*>(xid));
  Display* display = static_cast<Display*>(s.windows.GetDisplay());
  XSync(display, False);
  const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
  ASSERT_EQ(data->backBuffer.GetWidth(), 120);
  XImage* image = XGetImage(display, xid, 0, 0, 120, 80, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  int32_t wrong = 0;
  for (int32_t y = 0; y < 80; ++y)
    for (int32_t x = 0; x < 120; ++x)
      wrong += (XGetPixel(image, x, y) & 0xFFFFFFu) != (data->backBuffer.PixelAt(x, y) & 0xFFFFFFu);
  XDestroyImage(image);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(data->backBuffer.PixelAt(15, 15) & 0xFFFFFFu, 0xE0C040u);
  s.windows.DestroyWindow(&window);
  XSync(display, False);
  EXPECT_EQ(YX11WindowSystem::GetXErrorCount(), errors);
}

TEST(X11WindowSystem, XdotoolInputReachesTheControlTree) {
  if (!HaveDisplay() || !HaveXdotool()) GTEST_SKIP() << "No test display or no xdotool.";
  Screen s;
  const int32_t errors = YX11WindowSystem::GetXErrorCount();
  LoggedWindow window;
  ShowWindow(s, window, 100, 100);
  s.windows.Activate(&window);
  const std::string id = std::to_string(s.windows.GetXWindow(&window));
  RunTool("xdotool mousemove --window " + id + " 20 20 click 1");
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return window.log.size() >= 3; }));
  // Double clicks hang on the server's time between two presses, which a loaded machine
  // stretches: YX11WindowProcedure's tests pair presses of given times instead.
  RunTool("xdotool click 4 click 5");
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return window.log.size() >= 5; }));
  RunTool("xdotool type 'hi there'");
  RunTool("xdotool key Tab Escape");
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return window.log.size() >= 23; }));
  // The press activates the window first, which takes the tree's hover away.
  const std::vector<std::string> expected = {
      "leave",  "down",   "up",     "wheel 120", "wheel -120", "key 72", "char h", "key 73",
      "char i", "key 32", "char  ", "key 84",    "char t",     "key 72", "char h", "key 69",
      "char e", "key 82", "char r", "key 69",    "char e",     "key 9",  "key 27"};
  EXPECT_EQ(window.log, expected);
  EXPECT_EQ(YX11WindowSystem::GetXErrorCount(), errors);
}

TEST(X11WindowSystem, ThePointerLeavingTheWindowLeavesItsTree) {
  if (!HaveDisplay() || !HaveXdotool()) GTEST_SKIP() << "No test display or no xdotool.";
  Screen s;
  LoggedWindow window;
  ShowWindow(s, window, 300, 300);
  // Over an inactive window the pointer's moves reach no control.
  window.ActivateWindow();
  window.log.clear();
  const std::string id = std::to_string(s.windows.GetXWindow(&window));
  RunTool("xdotool mousemove --window " + id + " 20 20");
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return window.flags.hovered != 0; }));
  RunTool("xdotool mousemove 1000 900");
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return !window.log.empty(); }));
  EXPECT_EQ(window.log, std::vector<std::string>{"leave"});
  EXPECT_EQ(window.flags.hovered, 0u);
}

TEST(X11WindowSystem, AWarpMovesThePointerThatAnotherClientSees) {
  if (!HaveDisplay() || !HaveXdotool()) GTEST_SKIP() << "No test display or no xdotool.";
  Screen s;
  LoggedWindow window;
  ShowWindow(s, window, 200, 150);
  ASSERT_TRUE(s.windows.SetCursorPos(&window, YPoint{30, 40}));
  XSync(static_cast<Display*>(s.windows.GetDisplay()), False);
  std::string line(128, '\0');
  if (FILE* xdotool = popen("xdotool getmouselocation", "r")) {
    if (fgets(line.data(), static_cast<int>(line.size()), xdotool) == nullptr) line.clear();
    pclose(xdotool);
  }
  EXPECT_EQ(line.rfind("x:230 y:190 ", 0), 0u) << line;
  EXPECT_EQ(s.windows.GetCursorPos(), (YPoint{230, 190}));
  EXPECT_EQ(s.windows.GetCursorPosInWindow(&window), (YPoint{30, 40}));
}

YRect Geometry(Display* display, Window window) {
  Window root = 0;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
  return YRect{x, y, x + static_cast<int32_t>(width) - 1, y + static_cast<int32_t>(height) - 1};
}

// A plug-in host's window at (300, 200), 400 x 300, of another client, as a host's is.
struct ForeignHost {
  ForeignHost() : display(XOpenDisplay(nullptr)) {
    if (display == nullptr) return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 300, 200, 400, 300, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
  }
  ~ForeignHost() {
    if (display == nullptr) return;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  void* Handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }
  Display* display;
  Window window = 0;
};

TEST(X11WindowSystem, AnEditorInAForeignWindowMovesWithIt) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  ForeignHost foreign;
  ASSERT_NE(foreign.display, nullptr);
  Display* host = foreign.display;
  const Window hostWindow = foreign.window;
  LoggedWindow window;
  ShowWindow(s, window, 0, 0);
  s.windows.SetNativeParent(&window, foreign.Handle(), 0);
  Display* display = static_cast<Display*>(s.windows.GetDisplay());
  const Window editor = s.windows.GetXWindow(&window);
  XSync(display, False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  ASSERT_NE(XQueryTree(display, editor, &root, &parent, &children, &count), 0);
  if (children != nullptr) XFree(children);
  EXPECT_EQ(parent, hostWindow);
  const auto origin = [&] {
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, editor, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return YPoint{x, y};
  };
  EXPECT_EQ(origin(), (YPoint{300, 200}));
  // The record keeps the screen place, never the place in the host.
  EXPECT_EQ(s.windows.GetRect(&window), (YRect{300, 200, 419, 279}));
  // The host places the editor in its window; the record follows on the root.
  XMoveWindow(host, editor, 10, 20);
  XSync(host, False);
  EXPECT_TRUE(PumpUntil(s.windows, [&] {
    return s.windows.GetRect(&window) == YRect{310, 220, 429, 299};
  }));
  // A place given on the screen lands there inside the host.
  s.windows.SetRect(&window, YRect{320, 230, 419, 309});
  XSync(display, False);
  EXPECT_EQ(origin(), (YPoint{320, 230}));
  XMoveWindow(host, hostWindow, 350, 260);
  XSync(host, False);
  EXPECT_EQ(origin(), (YPoint{370, 290}));
  // Inside the host it takes the pointer's input as any window does.
  if (HaveXdotool()) {
    RunTool("xdotool mousemove --window " + std::to_string(editor) + " 12 8 click 1");
    // The pointer's way there may leave the window first; the click is what counts.
    EXPECT_TRUE(
        PumpUntil(s.windows, [&] { return !window.log.empty() && window.log.back() == "up"; }));
    ASSERT_GE(window.log.size(), 2u);
    EXPECT_EQ(window.log[window.log.size() - 2], "down");
  }
  // Back out of the host before it goes.
  s.windows.SetNativeParent(&window, nullptr, 0);
  XSync(display, False);
  ASSERT_NE(XQueryTree(display, editor, &root, &parent, &children, &count), 0);
  if (children != nullptr) XFree(children);
  EXPECT_EQ(parent, root);
}

TEST(X11WindowSystem, AnEmbeddedToolWindowIsSizedButPlacedByItsHost) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  ForeignHost foreign;
  ASSERT_NE(foreign.display, nullptr);
  Display* host = foreign.display;
  LoggedWindow editor;
  s.windows.CreateWindow(&editor, YString("Editor"), 1, 0, 0, 120, 80, true);
  s.windows.SetNativeParent(&editor, foreign.Handle(), 0);
  s.windows.Show(&editor);
  const Window xid = s.windows.GetXWindow(&editor);
  XMoveWindow(host, xid, 10, 20);
  XSync(host, False);
  EXPECT_TRUE(PumpUntil(s.windows, [&] {
    return s.windows.GetRect(&editor) == YRect{310, 220, 429, 299};
  }));
  // A new size leaves the editor where the host put it.
  s.windows.SetRect(&editor, YRect{0, 0, 99, 59});
  s.windows.Sync();
  EXPECT_EQ(Geometry(static_cast<Display*>(s.windows.GetDisplay()), xid), (YRect{10, 20, 109, 79}));
  s.windows.SetNativeParent(&editor, nullptr, 0);
  s.windows.Sync();
}

TEST(X11WindowSystem, AChildWindowSitsInItsParentsWindow) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  LoggedWindow parent;
  LoggedWindow child;
  ShowWindow(s, parent, 100, 100);
  s.windows.CreateWindow(&child, YString("Child"), 1, 5, 6, 30, 20, false);
  s.windows.SetParentWindow(&child, &parent, true);
  s.windows.Show(&child);
  s.windows.Sync();
  Display* display = static_cast<Display*>(s.windows.GetDisplay());
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned count = 0;
  ASSERT_NE(XQueryTree(display, s.windows.GetXWindow(&child), &root, &up, &children, &count), 0);
  if (children != nullptr) XFree(children);
  EXPECT_EQ(up, s.windows.GetXWindow(&parent));
  int x = 0;
  int y = 0;
  Window under = 0;
  XTranslateCoordinates(display, s.windows.GetXWindow(&child), root, 0, 0, &x, &y, &under);
  EXPECT_EQ(x, 105);
  EXPECT_EQ(y, 106);
  // The parent's window takes the child's with it; the child's record then destroys nothing.
  const int32_t errors = YX11WindowSystem::GetXErrorCount();
  s.windows.DestroyWindow(&parent);
  s.windows.DestroyWindow(&child);
  s.windows.Sync();
  EXPECT_EQ(YX11WindowSystem::GetXErrorCount(), errors);
}

TEST(X11WindowSystem, AHostsRunLoopDrivesItThroughTheExposedFds) {
  if (!HaveDisplay() || !HaveXdotool()) GTEST_SKIP() << "No test display or no xdotool.";
  Screen s;
  LoggedWindow window;
  ShowWindow(s, window, 400, 100);
  // The wheel over an inactive window reaches no control.
  window.ActivateWindow();
  window.log.clear();
  const int fds[] = {s.windows.ConnectionFd(), s.windows.TimerFd(), s.windows.WakeFd()};
  for (const int fd : fds) EXPECT_GE(fd, 0);
  RunTool("xdotool mousemove --window " + std::to_string(s.windows.GetXWindow(&window)) +
          " 5 5 click 4");
  // The host polls the three and hands what is ready over; the bound only ends a run whose
  // input never comes.
  for (int32_t round = 0; round < 3000 && window.log.size() < 1; ++round) {
    pollfd polled[3] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {fds[2], POLLIN, 0}};
    if (poll(polled, 3, 100) > 0) s.windows.DispatchPending();
  }
  EXPECT_EQ(window.log, std::vector<std::string>{"wheel 120"});
  // A quit from another thread wakes the host's poll through the wake fd.
  std::thread([&] { s.windows.PostQuit(); }).join();
  pollfd wake{fds[2], POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 10000), 1);
}

TEST(X11WindowSystem, ACallPostedFromAnotherThreadWakesTheLoopAtOnce) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  // What woke the loop before is read away.
  s.windows.DispatchPending();
  bool ran = false;
  std::thread([&] { s.windows.PostCall([&] { ran = true; }); }).join();
  // The wake is there before any tick of the timer could be.
  pollfd wake{s.windows.WakeFd(), POLLIN, 0};
  EXPECT_EQ(poll(&wake, 1, 0), 1);
  EXPECT_TRUE(s.windows.WaitAndDispatch(0));
  EXPECT_TRUE(ran);
}

TEST(X11WindowSystem, OtherThreadsShowAndEndThroughTheGuiThreadsLoop) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  LoggedWindow window;
  s.windows.CreateWindow(&window, YString("Modal"), 1, 10, 10, 60, 40, false);
  // The show comes from another thread, and once it ran there, the end.
  std::thread other([&] { s.windows.Show(&window); });
  other.join();
  EXPECT_FALSE(s.windows.IsVisible(&window));
  s.windows.PostCall([&] {
    EXPECT_TRUE(s.windows.IsVisible(&window));
    std::thread([&] { s.windows.EndModal(&window, kModalAccepted); }).join();
  });
  s.windows.RunModalLoop(&window);
  EXPECT_EQ(window.modalResult, kModalAccepted);
  // A quit posted from another thread ends the message loop, which consumes it.
  std::thread([&] { s.windows.PostQuit(); }).join();
  s.windows.RunMessageLoop();
  EXPECT_TRUE(s.windows.messageLoopQuit);
}

TEST(X11WindowSystem, TheInformationBoxAndTextViewAreFrameworkDialogs) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  for (bool view : {false, true}) {
    SCOPED_TRACE(view);
    Screen s;
    YString title;
    YString shown;
    s.windows.PostCall([&] {
      auto* modal = dynamic_cast<YWindowControl*>(YControl::GetModalWindow());
      ASSERT_NE(modal, nullptr);
      title = modal->caption;
      if (auto* box = dynamic_cast<YMessageBoxWindow*>(modal)) {
        shown = box->messageControl->GetCaptionHandle().Get()->richText != nullptr
                    ? YString("rich")
                    : YString();
        box->buttons[0]->Click({});
      } else if (auto* dialog = dynamic_cast<YEditDialogWindow*>(modal)) {
        shown = dialog->GetEditText();
        dialog->GetOkButton()->Click({});
      }
    });
    if (view) {
      s.windows.ViewTextDialog(nullptr, YString("Log"), YString("line 1"));
    } else {
      s.windows.InformationBox(nullptr, YString("<b>Gain</b>"), YString("Help"));
    }
    EXPECT_EQ(title, YString::ConstructFromAscii(view ? "Log" : "Help"));
    EXPECT_EQ(shown, YString::ConstructFromAscii(view ? "line 1" : "rich"));
  }
}

TEST(X11WindowSystem, ConfigureExposeAndFocusReachTheWindow) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  LoggedWindow window;
  // A size from outside lays the window out, which would centre it on the screen first.
  window.flags.moveToScreenCenter = 0;
  ShowWindow(s, window, 50, 50);
  Display* display = static_cast<Display*>(s.windows.GetDisplay());
  const Window xid = s.windows.GetXWindow(&window);
  // Another client (a window manager, a host) moves and sizes the window.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XMoveResizeWindow(other, xid, 70, 80, 150, 90);
  XSync(other, False);
  EXPECT_TRUE(PumpUntil(s.windows, [&] {
    return s.windows.GetRect(&window) == YRect{70, 80, 219, 169};
  }));
  int32_t width = 0;
  int32_t height = 0;
  s.windows.GetSize(&window, width, height);
  EXPECT_EQ(width, 150);
  EXPECT_EQ(height, 90);
  // The new size repaints the window wholly, which it then shows.
  const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return data->backBuffer.GetWidth() == 150; }));
  // Covered and uncovered, the window paints what was exposed again.
  const int32_t paints = data->paints;
  const Window cover =
      XCreateSimpleWindow(other, DefaultRootWindow(other), 60, 70, 60, 40, 0, 0, 0);
  XMapWindow(other, cover);
  XSync(other, False);
  XDestroyWindow(other, cover);
  XSync(other, False);
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return data->paints > paints; }));
  XImage* image = XGetImage(display, xid, 0, 0, 150, 90, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(XGetPixel(image, 15, 15) & 0xFFFFFFu, 0xE0C040u);
  EXPECT_EQ(XGetPixel(image, 140, 80) & 0xFFFFFFu, 0x2060A0u);
  XDestroyImage(image);
  // The keyboard focus makes it the window that keys go to.
  s.windows.Activate(&window);
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return s.windows.focusWindow == &window; }));
  XSetInputFocus(other, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(other, False);
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return s.windows.focusWindow == nullptr; }));
  XCloseDisplay(other);
}

// An OpenGL set-up that fails as a driver without the context the drawer needs does.
class FailingSetup : public YOpenGLSetup {
 public:
  YDrawer* SetUp(void*, int32_t) override {
    ThrowYException(YString("The driver gives no context."));
  }
  void TearDown(YDrawer* drawer) override { delete drawer; }
};

TEST(X11WindowSystem, AFailedOpenGLSetUpLeavesTheWindowOnItsBackBuffer) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  FailingSetup failing;
  YOpenGLSetup* const before = yopengl::SetSetup(&failing);
  {
    Screen s;
    // The set-up installed first stays.
    EXPECT_EQ(s.windows.GetOpenGLSetup(), nullptr);
    ygpu::Settings().Enable = 1;
    LoggedWindow window;
    ShowWindow(s, window, 20, 20);
    EXPECT_EQ(windowtest::Warnings().size(), 1u);
    EXPECT_EQ(ygpu::Settings().Enable.load(), 0);
    const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
    EXPECT_EQ(data->openGLDrawer, nullptr);
    Display* display = static_cast<Display*>(s.windows.GetDisplay());
    s.windows.Sync();
    XImage* image =
        XGetImage(display, s.windows.GetXWindow(&window), 0, 0, 120, 80, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 15, 15) & 0xFFFFFFu, 0xE0C040u);
    XDestroyImage(image);
  }
  yopengl::SetSetup(before);
}

TEST(X11WindowSystem, AnOpenGLWindowShowsItsFramesThroughGlx) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  const int32_t errors = YX11WindowSystem::GetXErrorCount();
  {
    Screen s;
    ASSERT_NE(s.windows.GetOpenGLSetup(), nullptr);
    ygpu::Settings().Enable = 1;
    LoggedWindow window;
    ShowWindow(s, window, 20, 20);
    const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
    if (data->openGLDrawer == nullptr)
      GTEST_SKIP() << "No OpenGL on the display: " << s.windows.GetOpenGLSetup()->GetLastError();
    EXPECT_TRUE(windowtest::Warnings().empty());
    s.windows.Sync();
    XImage* image = XGetImage(static_cast<Display*>(s.windows.GetDisplay()),
                              s.windows.GetXWindow(&window), 0, 0, 120, 80, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // Hard-edged fills come out exactly as the software drawer paints them.
    EXPECT_EQ(XGetPixel(image, 15, 15) & 0xFFFFFFu, 0xE0C040u);
    EXPECT_EQ(XGetPixel(image, 29, 19) & 0xFFFFFFu, 0xE0C040u);
    EXPECT_EQ(XGetPixel(image, 30, 20) & 0xFFFFFFu, 0x2060A0u);
    EXPECT_EQ(XGetPixel(image, 119, 79) & 0xFFFFFFu, 0x2060A0u);
    XDestroyImage(image);
  }
  YDrawerOpenGL::ShutdownOpenGL();
  EXPECT_EQ(YX11WindowSystem::GetXErrorCount(), errors);
}

// A style that dims inactive windows with black at half alpha.
class DimmingStyle : public YFlatTestStyle {
 public:
  YColor GetOverlayColor() override { return 0x80000000u; }
};

TEST(X11WindowSystem, AnInactiveOpenGLWindowIsDimmedUntilActivated) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  {
    Screen s;
    ygpu::Settings().Enable = 1;
    DimmingStyle style;
    LoggedWindow window;
    window.style = &style;
    ShowWindow(s, window, 20, 20);
    const YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
    if (data->openGLDrawer == nullptr)
      GTEST_SKIP() << "No OpenGL on the display: " << s.windows.GetOpenGLSetup()->GetLastError();
    Display* display = static_cast<Display*>(s.windows.GetDisplay());
    const auto pixel = [&] {
      s.windows.Sync();
      XImage* image =
          XGetImage(display, s.windows.GetXWindow(&window), 60, 50, 1, 1, AllPlanes, ZPixmap);
      const unsigned long value = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFFu : 0;
      if (image != nullptr) XDestroyImage(image);
      return value;
    };
    // 0x2060A0 under black at alpha 128: each channel times 127/255.
    const unsigned long dimmed = pixel();
    EXPECT_NEAR(static_cast<double>(dimmed >> 16), 16, 1);
    EXPECT_NEAR(static_cast<double>((dimmed >> 8) & 0xFF), 48, 1);
    EXPECT_NEAR(static_cast<double>(dimmed & 0xFF), 80, 1);
    const int32_t paints = data->paints;
    s.windows.Activate(&window);
    ASSERT_TRUE(PumpUntil(s.windows, [&] { return window.flags.windowActive != 0; }));
    // The GUI tick would flush the tree's dirty mark; here the repaint is asked for.
    s.windows.Invalidate(&window, nullptr);
    ASSERT_TRUE(PumpUntil(s.windows, [&] { return data->paints > paints; }));
    EXPECT_EQ(pixel(), 0x2060A0u);
    // An open child window dims it again, active as it is.
    LoggedWindow child;
    s.windows.CreateWindow(&child, YString("Child"), 1, 5, 6, 30, 20, false);
    s.windows.SetParentWindow(&child, &window, true);
    s.windows.Show(&child);
    const int32_t before = data->paints;
    s.windows.Invalidate(&window, nullptr);
    ASSERT_TRUE(PumpUntil(s.windows, [&] { return data->paints > before; }));
    EXPECT_NEAR(static_cast<double>(pixel() & 0xFF), 80, 1);
    s.windows.DestroyWindow(&child);
  }
  YDrawerOpenGL::ShutdownOpenGL();
}

// A window that takes dropped files and keeps their names.
class DropWindow : public LoggedWindow {
 public:
  DropWindow() { flags.acceptsDroppedFiles = 1; }
  bool AcceptFiles(const YStringArray& files) override {
    for (int32_t i = 0; i < files.GetCount(); ++i) {
      YMemoryBuffer utf8 = YString::ToUtf8(files[i], false);
      dropped.emplace_back(reinterpret_cast<const char*>(utf8.data),
                           static_cast<size_t>(utf8.size));
      utf8.Clear();
    }
    return true;
  }
  std::vector<std::string> dropped;
};

// The source side of a file drag, another client as a file manager is.
class DragSource {
 public:
  explicit DragSource(std::string uriList) : list_(std::move(uriList)) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, Intern("XdndSelection"), window_, CurrentTime);
    XSync(display_, False);
  }
  ~DragSource() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  bool IsValid() const { return display_ != nullptr; }
  Atom Intern(const char* name) { return XInternAtom(display_, name, False); }
  void Send(Window target, const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = Intern(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(window_);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display_, target, False, NoEventMask, &event);
    XFlush(display_);
  }
  void ListTypes(const std::vector<const char*>& names) {
    std::vector<Atom> atoms;
    for (const char* name : names) atoms.push_back(Intern(name));
    XChangeProperty(display_, window_, Intern("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
    XSync(display_, False);
  }
  // Serves the target's request for the files and looks for the message of that type.
  bool Take(const char* type, XClientMessageEvent& message) {
    XEvent event;
    while (XCheckTypedWindowEvent(display_, window_, SelectionRequest, &event)) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = request.requestor;
      reply.selection = request.selection;
      reply.target = request.target;
      reply.time = request.time;
      reply.property = request.property;
      XChangeProperty(display_, request.requestor, request.property, request.target, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(list_.data()),
                      static_cast<int>(list_.size()));
      XSendEvent(display_, request.requestor, False, NoEventMask,
                 reinterpret_cast<XEvent*>(&reply));
      XFlush(display_);
    }
    while (XCheckTypedWindowEvent(display_, window_, ClientMessage, &event)) {
      if (event.xclient.message_type == Intern(type)) {
        message = event.xclient;
        return true;
      }
    }
    return false;
  }

 private:
  std::string list_;
  Display* display_ = nullptr;
  Window window_ = 0;
};

TEST(X11WindowSystem, FilesDroppedThroughXdndReachTheWindowThatTakesThem) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  DropWindow window;
  ShowWindow(s, window, 200, 150);
  ASSERT_TRUE(s.windows.SetCursorPos(&window, YPoint{40, 30}));
  const Window target = s.windows.GetXWindow(&window);
  for (const bool takes : {true, false}) {
    window.flags.acceptsDroppedFiles = takes ? 1 : 0;
    window.dropped.clear();
    DragSource source("file:///tmp/a%20b.wav\r\n# note\r\nfile://localhost/x/y\r\n");
    ASSERT_TRUE(source.IsValid());
    if (takes) {
      // More than three types: the source lists them on its window.
      source.ListTypes({"text/plain", "UTF8_STRING", "text/x-moz-url", "text/uri-list"});
      source.Send(target, "XdndEnter", (5L << 24) | 1, 0, 0, 0);
    } else {
      source.Send(target, "XdndEnter", 5L << 24, static_cast<long>(source.Intern("text/uri-list")),
                  0, 0);
    }
    source.Send(target, "XdndPosition", 0, (240L << 16) | 180L, CurrentTime,
                static_cast<long>(source.Intern("XdndActionCopy")));
    // Taking a message consumes it, so the wait keeps what it saw.
    XClientMessageEvent status{};
    bool answered = false;
    ASSERT_TRUE(PumpUntil(
        s.windows, [&] { return answered = answered || source.Take("XdndStatus", status); }));
    EXPECT_EQ(static_cast<Window>(status.data.l[0]), target);
    EXPECT_EQ(status.data.l[1] & 1, takes ? 1 : 0);
    source.Send(target, "XdndDrop", 0, CurrentTime, 0, 0);
    XClientMessageEvent finished{};
    bool ended = false;
    ASSERT_TRUE(PumpUntil(s.windows,
                          [&] { return ended = ended || source.Take("XdndFinished", finished); }));
    EXPECT_EQ(finished.data.l[1] & 1, takes ? 1 : 0);
    const std::vector<std::string> files = {"/tmp/a b.wav", "/x/y"};
    EXPECT_EQ(window.dropped, takes ? files : std::vector<std::string>());
  }
  // Every window says it takes drops, in the protocol's fifth version.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Display* display = static_cast<Display*>(s.windows.GetDisplay());
  ASSERT_EQ(XGetWindowProperty(display, target, XInternAtom(display, "XdndAware", False), 0, 1,
                               False, XA_ATOM, &type, &format, &count, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*reinterpret_cast<unsigned long*>(data), 5u);
  XFree(data);
}

TEST(X11WindowSystem, EveryWindowHearsTheTouchesOnIt) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  LoggedWindow window;
  ShowWindow(s, window, 30, 30);
  int count = 0;
  XIEventMask* masks = XIGetSelectedEvents(static_cast<Display*>(s.windows.GetDisplay()),
                                           s.windows.GetXWindow(&window), &count);
  ASSERT_NE(masks, nullptr);
  ASSERT_EQ(count, 1);
  EXPECT_TRUE(XIMaskIsSet(masks[0].mask, XI_TouchBegin));
  EXPECT_TRUE(XIMaskIsSet(masks[0].mask, XI_TouchEnd));
  XFree(masks);
}

// The ClientMessage of that type another client sent to the root since the last look.
bool TakeRootMessage(Display* manager, const char* type, XClientMessageEvent& message) {
  XSync(manager, False);
  XEvent event;
  while (XCheckTypedEvent(manager, ClientMessage, &event)) {
    if (event.xclient.message_type == XInternAtom(manager, type, False)) {
      message = event.xclient;
      return true;
    }
  }
  return false;
}

TEST(X11WindowSystem, MaximizeAndMinimizeMoveTheWindowAndTellTheManager) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  // A stand-in window manager hears what is asked of the root.
  Display* manager = XOpenDisplay(nullptr);
  ASSERT_NE(manager, nullptr);
  XSelectInput(manager, DefaultRootWindow(manager), SubstructureNotifyMask);
  XSync(manager, False);
  LoggedWindow window;
  ShowWindow(s, window, 50, 50);
  Display* display = static_cast<Display*>(s.windows.GetDisplay());
  const Window xid = s.windows.GetXWindow(&window);
  const YRect work = s.windows.GetWorkArea(&window);
  s.windows.Maximize(&window);
  s.windows.Sync();
  EXPECT_EQ(Geometry(display, xid), work);
  XClientMessageEvent message{};
  ASSERT_TRUE(TakeRootMessage(manager, "_NET_WM_STATE", message));
  EXPECT_EQ(message.window, xid);
  EXPECT_EQ(message.data.l[0], 1);
  EXPECT_EQ(static_cast<Atom>(message.data.l[1]),
            XInternAtom(manager, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  EXPECT_EQ(static_cast<Atom>(message.data.l[2]),
            XInternAtom(manager, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  // A second maximize asks nothing more; the restore gives the exact place back.
  s.windows.Maximize(&window);
  s.windows.Sync();
  EXPECT_FALSE(TakeRootMessage(manager, "_NET_WM_STATE", message));
  s.windows.Restore(&window);
  s.windows.Sync();
  EXPECT_EQ(Geometry(display, xid), (YRect{50, 50, 169, 129}));
  ASSERT_TRUE(TakeRootMessage(manager, "_NET_WM_STATE", message));
  EXPECT_EQ(message.data.l[0], 0);
  // Minimized, the manager is asked to iconify it; restored, it is mapped again.
  s.windows.Minimize(&window);
  s.windows.Sync();
  ASSERT_TRUE(TakeRootMessage(manager, "WM_CHANGE_STATE", message));
  EXPECT_EQ(message.window, xid);
  EXPECT_EQ(message.data.l[0], IconicState);
  EXPECT_TRUE(s.windows.IsMinimized(&window));
  s.windows.Restore(&window);
  EXPECT_FALSE(s.windows.IsMinimized(&window));
  XWindowAttributes attributes;
  ASSERT_NE(XGetWindowAttributes(display, xid, &attributes), 0);
  EXPECT_EQ(attributes.map_state, IsViewable);
  // The manager's own iconify and restore (its WM_STATE) are what the record says.
  const Atom state = XInternAtom(manager, "WM_STATE", False);
  for (const long value : {long{IconicState}, long{NormalState}}) {
    const long property[2] = {value, 0};
    XChangeProperty(manager, xid, state, state, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(property), 2);
    XSync(manager, False);
    const bool iconic = value == IconicState;
    EXPECT_TRUE(PumpUntil(s.windows, [&] { return s.windows.IsMinimized(&window) == iconic; }));
  }
  XCloseDisplay(manager);
}

TEST(X11WindowSystem, ADragFrameDrawnTwiceLeavesTheScreenAsItWas) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  LoggedWindow window;
  ShowWindow(s, window, 100, 100);
  Display* display = static_cast<Display*>(s.windows.GetDisplay());
  const Window root = DefaultRootWindow(display);
  const auto grab = [&] { return XGetImage(display, root, 90, 90, 100, 80, AllPlanes, ZPixmap); };
  XImage* before = grab();
  ASSERT_NE(before, nullptr);
  // Over the window and the root beside it: four nested outlines, (x + i, y + i) to
  // (x + width - i, y + height - i).
  s.windows.DrawDragFrame(&window, 95, 105, 60, 40);
  s.windows.Sync();
  XImage* drawn = grab();
  ASSERT_NE(drawn, nullptr);
  const auto inverted = [&](int x, int y) {
    return (XGetPixel(drawn, x - 90, y - 90) & 0xFFFFFFu) ==
           ((XGetPixel(before, x - 90, y - 90) ^ 0xFFFFFFu) & 0xFFFFFFu);
  };
  EXPECT_TRUE(inverted(95, 105));
  EXPECT_TRUE(inverted(155, 145));
  EXPECT_TRUE(inverted(98, 120));
  EXPECT_TRUE(inverted(120, 142));
  EXPECT_FALSE(inverted(99, 120));
  EXPECT_FALSE(inverted(120, 125));
  s.windows.DrawDragFrame(&window, 95, 105, 60, 40);
  s.windows.Sync();
  XImage* after = grab();
  ASSERT_NE(after, nullptr);
  int32_t differing = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x)
      if (XGetPixel(after, x, y) != XGetPixel(before, x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  XDestroyImage(before);
  XDestroyImage(drawn);
  XDestroyImage(after);
}

TEST(X11WindowSystem, APopupIsLeftToNoWindowManager) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  for (const bool popup : {false, true}) {
    LoggedWindow window;
    s.windows.RequestSize(&window, 40, 30);
    ASSERT_EQ(s.windows.CreateNativeWindow(&window, 1, popup), 1);
    XWindowAttributes attributes;
    ASSERT_NE(XGetWindowAttributes(static_cast<Display*>(s.windows.GetDisplay()),
                                   s.windows.GetXWindow(&window), &attributes),
              0);
    EXPECT_EQ(attributes.override_redirect != 0, popup);
    EXPECT_EQ(attributes.width, 40);
    s.windows.DestroyWindow(&window);
  }
}

TEST(X11WindowSystem, TheClipboardServesXclipFromTheLoop) {
  if (!HaveDisplay() || std::system("command -v xclip >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "No test display or no xclip.";
  Screen s;
  const char16_t copied[] = u"h\u00e9llo";
  ASSERT_NO_THROW(s.windows.SetClipboardText(YString(copied, 5)));
  EXPECT_EQ(x11test::ReadClipboardWithXclip(s.windows), "h\xc3\xa9llo");
  EXPECT_EQ(s.windows.GetClipboardText(), YString(copied, 5));
}

}  // namespace

namespace {

TEST(X11WindowSystem, TheLoopDrivesTheGuiTimers) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  int32_t ticks = 0;
  YTimer timer([](void* context) { ++*static_cast<int32_t*>(context); }, &ticks);
  timer.Start(1);
  // The loop's own timer wakes it; nothing else comes meanwhile.
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return ticks >= 3; }));
  timer.Stop();
}

TEST(X11WindowSystem, ACaptureHoldsThePointerUntilReleased) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  const int32_t errors = YX11WindowSystem::GetXErrorCount();
  LoggedWindow window;
  ShowWindow(s, window, 30, 30);
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  const auto otherGrab = [&] {
    const int result = XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask,
                                    GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(other, CurrentTime);
    XSync(other, False);
    return result;
  };
  s.windows.SetCapture(&window, true);
  s.windows.Sync();
  EXPECT_EQ(otherGrab(), AlreadyGrabbed);
  s.windows.SetCapture(&window, false);
  s.windows.Sync();
  EXPECT_EQ(otherGrab(), GrabSuccess);
  // Every cursor type, the hidden one and an image cursor, without an X error.
  YCursorImage image;
  image.bitmap = std::make_unique<YBitmap>();
  ASSERT_TRUE(EnsureBackBuffer(*image.bitmap, {16, 16}));
  for (int32_t type = 0; type <= 16; ++type) s.windows.SetCursor(&window, &image, type);
  // A capture that outlives its window goes with it.
  s.windows.SetCapture(&window, true);
  s.windows.DestroyWindow(&window);
  s.windows.Sync();
  EXPECT_EQ(otherGrab(), GrabSuccess);
  XCloseDisplay(other);
  EXPECT_EQ(YX11WindowSystem::GetXErrorCount(), errors);
}

}  // namespace

namespace {

// A window whose scale changes are recorded.
class ScaledWindow : public LoggedWindow {
 public:
  void RescaleWindow(double oldScale, double newScale) override {
    rescales.push_back({oldScale, newScale});
  }
  std::vector<std::pair<double, double>> rescales;
};

TEST(X11WindowSystem, TheDesktopsXftDpiScalesTheWindows) {
  if (!HaveDisplay() || std::system("command -v xrdb >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "No test display or no xrdb.";
  // The server's resources are the desktop's: they go again whatever the test finds. A
  // connection of ours keeps the server from resetting, and forgetting them, when xrdb, maybe
  // its only client then, disconnects.
  struct Resources {
    Resources() : hold(XOpenDisplay(nullptr)) { RunTool("echo 'Xft.dpi: 192' | xrdb -merge"); }
    ~Resources() {
      static_cast<void>(std::system("xrdb -remove"));
      if (hold != nullptr) XCloseDisplay(hold);
    }
    Display* hold;
  } resources;
  Screen s;
  s.windows.Initialize(nullptr);
  EXPECT_EQ(s.windows.GetDefaultScale(), 2.0);
  ScaledWindow window;
  s.windows.CreateWindow(&window, YString("Scaled"), 1, 0, 0, 100, 60, false);
  EXPECT_EQ(s.windows.GetScale(&window), 2.0);
  // The window opened at the default scale, which already was the screen's.
  EXPECT_TRUE(window.rescales.empty());
}

}  // namespace
