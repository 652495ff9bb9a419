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

#include "core/ytimer.h"
#include "gui/draw/ydrawer.h"
#include "gui/draw/ydraweropengl.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/yedit.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ymessagebox.h"
#include "gui/window/yopenglsetup.h"
#include "window_test_util.h"
// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
                         static_cast<int32_t>(YBlendMode::Copy));
    drawer.FillRectangle({10, 10, 29, 19}, 0xFFE0C040u, static_cast<int32_t>(YBlendMode::Copy));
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

// Runs the loop until done holds; the bound only ends a run whose input never comes.
template <typename Done>
bool PumpUntil(YX11WindowSystem& windows, Done done) {
  for (int32_t round = 0; round < 3000 && !done(); ++round) windows.WaitAndDispatch(100);
  return done();
}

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

TEST(X11WindowSystem, AnEditorInAForeignWindowMovesWithIt) {
  if (!HaveDisplay()) GTEST_SKIP() << "No test display (ctest runs this under xvfb-run).";
  Screen s;
  // The host is another client, as a plug-in host is.
  Display* host = XOpenDisplay(nullptr);
  ASSERT_NE(host, nullptr);
  const Window hostWindow =
      XCreateSimpleWindow(host, DefaultRootWindow(host), 300, 200, 400, 300, 0, 0, 0);
  XMapWindow(host, hostWindow);
  XSync(host, False);
  LoggedWindow window;
  ShowWindow(s, window, 0, 0);
  s.windows.SetNativeParent(&window, reinterpret_cast<void*>(static_cast<uintptr_t>(hostWindow)),
                            0);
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
  XMoveWindow(host, hostWindow, 350, 260);
  XSync(host, False);
  EXPECT_EQ(origin(), (YPoint{350, 260}));
  // Back out of the host before it goes.
  s.windows.SetNativeParent(&window, nullptr, 0);
  XSync(display, False);
  ASSERT_NE(XQueryTree(display, editor, &root, &parent, &children, &count), 0);
  if (children != nullptr) XFree(children);
  EXPECT_EQ(parent, root);
  XDestroyWindow(host, hostWindow);
  XCloseDisplay(host);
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
  // xclip waits for our answer, which the GUI thread's loop gives.
  std::atomic<bool> done{false};
  std::string printed;
  std::thread reader([&] {
    if (FILE* xclip = popen("xclip -selection clipboard -o", "r")) {
      char buffer[64];
      size_t n = 0;
      while ((n = fread(buffer, 1, sizeof buffer, xclip)) > 0) printed.append(buffer, n);
      pclose(xclip);
    }
    done.store(true);
  });
  EXPECT_TRUE(PumpUntil(s.windows, [&] { return done.load(); }));
  reader.join();
  EXPECT_EQ(printed, "h\xc3\xa9llo");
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
  YBitmap image;
  ASSERT_TRUE(EnsureBackBuffer(image, {16, 16}));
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
