/*
 * Drives the headless window system without a screen: modal and message loops, OpenGL set-up,
 * painting, and window geometry. Clicks, posted calls, paints and quits wait in a queue that
 * PumpMessages, RunModalLoop and RunMessageLoop work off, so most tests first queue something,
 * then run one of these and look at the result. The GPU settings and the OpenGL set-up are shared
 * by the process; tests that install a set-up remove it again before they end. Where an
 * Environment is used it is declared first, so it outlives the windows.
 */
#include "gui/window/yheadlesswindowsystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "gui/controlbase/yopenglwindowdrawer.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yopenglsetup.h"
#include "window_test_util.h"

namespace {

using windowtest::Environment;
using windowtest::QuestionWindow;
using windowtest::Warnings;

// ---- modal and message loops ----

TEST(YHeadlessWindowSystem, AModalWindowReturnsTheResultOfAScriptedClick) {
  Environment env;
  struct Case {
    int32_t x;
    int32_t result;
  };
  // The window is 100 wide; a click near its left end answers yes and one near its right end
  // answers no.
  for (const Case c : {Case{10, kModalYes}, Case{90, kModalNo}}) {
    YHeadlessWindowSystem windows;
    QuestionWindow box("Question");
    windows.CreateWindow(&box, YString("Question"), 1, 50, 60, 100, 40, false);
    // The modal loop hands the responder the window it is waiting on, which lets a script answer a
    // box that blocks its caller.
    windows.dialogResponder = [&](YWindowControl* window) {
      ASSERT_EQ(window, &box);
      windows.Click(&box, c.x, 20);
    };
    windows.RunModalLoop(&box);
    EXPECT_EQ(box.modalResult, c.result) << c.x;
    EXPECT_EQ(box.events, (std::vector<int32_t>{YNativeEvent::kMouseDown, YNativeEvent::kMouseUp}));
    // The click is given in window coordinates, the cursor in screen coordinates. With the window
    // at 50, 60, a click at 10, 20 puts the cursor at 60, 80.
    EXPECT_EQ(windows.GetCursorPos(), (YPoint{50 + c.x, 80}));
  }
}

TEST(YHeadlessWindowSystem, EndModalKeepsTheFirstResultAndPostsOnce) {
  Environment env;
  YHeadlessWindowSystem windows;
  QuestionWindow box("Box");
  windows.CreateWindow(&box, YString("Box"), 1, 0, 0, 10, 10, false);
  windows.EndModal(&box, kModalAccepted);
  // The second call changes neither the result nor the queue. A second posted end would be left
  // over after the loop that the first one finishes.
  windows.EndModal(&box, kModalCancelled);
  EXPECT_EQ(box.modalResult, kModalAccepted);
  EXPECT_EQ(windows.GetQueuedCount(), 1);
}

TEST(YHeadlessWindowSystem, AnEndPostedForAnotherWindowDoesNotEndTheLoop) {
  Environment env;
  YHeadlessWindowSystem windows;
  QuestionWindow box("Box");
  QuestionWindow other("Other");
  windows.CreateWindow(&box, YString("Box"), 1, 0, 0, 100, 10, false);
  windows.CreateWindow(&other, YString("Other"), 1, 0, 0, 100, 10, false);
  // From another thread, as a worker ends a box it opened.
  std::thread worker([&] { windows.EndModal(&other, kModalAccepted); });
  // Joining before the click fixes the order in the queue: the end meant for the other window
  // comes first, and the loop has to pass over it to reach the click that answers no.
  worker.join();
  windows.Click(&box, 80, 5);
  windows.RunModalLoop(&box);
  EXPECT_EQ(box.modalResult, kModalNo);
  EXPECT_EQ(other.modalResult, kModalAccepted);
}

TEST(YHeadlessWindowSystem, AModalWindowNothingCanAnswerEndsCancelled) {
  Environment env;
  YHeadlessWindowSystem windows;
  QuestionWindow box("Box");
  windows.CreateWindow(&box, YString("Box"), 1, 0, 0, 10, 10, false);
  // No responder is set and nothing is queued, so waiting would never finish. The loop ends the
  // window as cancelled instead.
  windows.RunModalLoop(&box);
  EXPECT_EQ(box.modalResult, kModalCancelled);
}

TEST(YHeadlessWindowSystem, AQuitPostedInsideNestedModalLoopsReachesTheOuterLoop) {
  Environment env;
  YHeadlessWindowSystem windows;
  QuestionWindow outer("Outer");
  QuestionWindow inner("Inner");
  windows.CreateWindow(&outer, YString("Outer"), 1, 0, 0, 10, 10, false);
  windows.CreateWindow(&inner, YString("Inner"), 1, 0, 0, 10, 10, false);
  std::vector<std::string> order;
  // Called once for each modal loop. The outer window's turn opens the inner one from inside the
  // outer loop, and the inner window's turn posts the quit while both loops are running.
  windows.dialogResponder = [&](YWindowControl* window) {
    if (window == &outer) {
      order.push_back("inner opens");
      windows.RunModalLoop(&inner);
      order.push_back("inner ended");
    } else if (window == &inner) {
      windows.PostQuit();
    }
  };
  // Posted rather than called directly, so that the modal loops run nested in the message loop.
  // The quit ends the inner loop, then the outer one, and must still be there for the message loop
  // to end on.
  windows.PostCall([&] {
    windows.RunModalLoop(&outer);
    order.push_back("outer ended");
  });
  windows.RunMessageLoop();
  EXPECT_TRUE(windows.messageLoopQuit);
  EXPECT_EQ(order, (std::vector<std::string>{"inner opens", "inner ended", "outer ended"}));
  // Both windows ended without a result, and the quit was consumed once, by the outer loop.
  EXPECT_EQ(outer.modalResult, 0);
  EXPECT_EQ(inner.modalResult, 0);
  EXPECT_EQ(windows.GetQueuedCount(), 0);
}

TEST(YHeadlessWindowSystem, PumpMessagesIsBoundedAndLeavesTheRestQueued) {
  Environment env;
  YHeadlessWindowSystem windows;
  QuestionWindow box("Box");
  windows.CreateWindow(&box, YString("Box"), 1, 0, 0, 10, 10, false);
  // Mouse moves are not merged: each injected one keeps its own place in the queue and reaches the
  // window.
  for (int32_t i = 0; i < 2000; ++i)
    windows.InjectEvent(&box, YNativeEvent{YNativeEvent::kMouseMove, 1, 1, 0});
  // One pump handles at most 1024 messages, so 976 of the 2000 stay for the next.
  EXPECT_EQ(windows.PumpMessages(), 1024);
  EXPECT_EQ(windows.GetQueuedCount(), 2000 - 1024);
  EXPECT_EQ(box.events.size(), 1024u);

  // Paints only: the pump returns after the eleventh in a row.
  YHeadlessWindowSystem paints;
  // Held by pointer because the window system is given their addresses, which must not change
  // while the vector grows.
  std::vector<std::unique_ptr<QuestionWindow>> boxes;
  for (int32_t i = 0; i < 20; ++i) {
    boxes.push_back(std::make_unique<QuestionWindow>("Paint"));
    paints.CreateWindow(boxes.back().get(), YString("Paint"), 1, 0, 0, 4, 4, false);
    paints.Invalidate(boxes.back().get(), nullptr);
  }
  // Paints have a much lower limit of their own: 11 of the 20 are done and 9 stay queued.
  EXPECT_EQ(paints.PumpMessages(), 11);
  EXPECT_EQ(paints.GetQueuedCount(), 9);
}

TEST(YHeadlessWindowSystem, AQuitWaitsInTheQueueForTheLoopThatEndsOnIt) {
  Environment env;
  YHeadlessWindowSystem windows;
  int calls = 0;
  windows.PostCall([&] { ++calls; });
  windows.PostQuit();
  windows.PostCall([&] { ++calls; });
  // The pump runs the first call and stops in front of the quit without removing it. The message
  // loop then ends on that quit at once, so the call queued behind it is not run and the count
  // stays at 1.
  EXPECT_EQ(windows.PumpMessages(), 1);
  windows.RunMessageLoop();
  EXPECT_TRUE(windows.messageLoopQuit);
  EXPECT_EQ(calls, 1);
}

// ---- windows, OpenGL and painting ----

// An OpenGL layer whose set-up gives a software drawer over a bitmap of its own.
class WorkingOpenGL : public YOpenGLSetup {
 public:
  // The caller gets a drawer made with new and has to hand it back to TearDown. The drawer paints
  // into the surface member, so this object must outlive it.
  YDrawer* SetUp(void*, int32_t) override {
    ++setups;
    surface.SetSize(YSize{8, 8});
    return new YDrawerToYBitmap(&surface);
  }
  // Deletes what SetUp made. The count lets a test see that each set-up is matched by one
  // tear-down.
  void TearDown(YDrawer* drawer) override {
    ++teardowns;
    delete drawer;
  }
  YBitmap surface;
  int setups = 0;
  int teardowns = 0;
};

TEST(YHeadlessWindowSystem, AFailedOpenGLSetUpSwitchesTheProcessToSoftwareWithOneWarning) {
  Environment env;
  // Both conditions are needed for the failure below: OpenGL is still enabled, and no set-up is
  // installed that could provide it.
  ASSERT_EQ(ygpu::Settings().Enable.load(), 2);
  ASSERT_EQ(yopengl::GetSetup(), nullptr);
  YHeadlessWindowSystem windows;
  QuestionWindow first("First", 0xFF102030u);
  QuestionWindow second("Second");
  windows.CreateWindow(&first, YString("First"), 1, 0, 0, 6, 4, false);
  windows.CreateWindow(&second, YString("Second"), 1, 0, 0, 6, 4, false);
  EXPECT_EQ(ygpu::Settings().Enable.load(), 0);
  // Two windows but one warning: the first failure sets Enable to 0, and the second window goes
  // straight to software.
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0],
            "Sorry, your system is out of GPU resources. The software will switch to CPU emulated "
            "mode. Please "
            "consider buying a modern graphics card. If this occurs commonly, use software "
            "settings to disable "
            "GPU acceleration permanently.\n\nInformation: OpenGL is not available.");
  // The window paints into its back buffer.
  YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&first);
  EXPECT_EQ(data->openGLDrawer, nullptr);
  windows.Invalidate(&first, nullptr);
  windows.PumpMessages();
  // The back buffer is checked after the paint. Row 3, pixel 5 is the last pixel of a 6 by 4
  // window, so its colour shows that the fill reached the far corner.
  ASSERT_EQ(data->backBuffer.GetWidth(), 6);
  ASSERT_EQ(data->backBuffer.GetHeight(), 4);
  EXPECT_EQ(data->backBuffer.GetRow(3)[5], 0xFF102030u);
  EXPECT_EQ(windows.GetDrawer(&first), &data->bitmapDrawer);

  // Once OpenGL works again the switch stays off: the next window does not try it.
  WorkingOpenGL gl;
  yopengl::SetSetup(&gl);
  QuestionWindow third("Third");
  windows.CreateWindow(&third, YString("Third"), 1, 0, 0, 6, 4, false);
  // Enable is still 0, so the working set-up is not even asked.
  EXPECT_EQ(gl.setups, 0);
  EXPECT_EQ(Warnings().size(), 1u);
  // The installed pointer is process-wide and refers to a local object, so it is cleared before
  // that object goes away.
  yopengl::SetSetup(nullptr);
}

// An OpenGL drawer that paints into a bitmap and says whether it keeps its frame.
class FramedDrawer : public YDrawerToYBitmap, public YOpenGLWindowDrawer {
 public:
  FramedDrawer(YBitmap* surface, bool keepsFrame) : YDrawerToYBitmap(surface), keeps(keepsFrame) {}
  // The return value says whether the drawer keeps its last frame. If it does, the window may
  // repaint parts; if not, the window is marked for full repaints, as old pixels would be lost.
  bool AttachToWindow(YControl* window) override {
    attachedTo = window;
    return keeps;
  }
  bool keeps;
  YControl* attachedTo = nullptr;
};

class FramedOpenGL : public WorkingOpenGL {
 public:
  explicit FramedOpenGL(bool keepsFrame) : keeps(keepsFrame) {}
  YDrawer* SetUp(void*, int32_t) override {
    ++setups;
    surface.SetSize(YSize{8, 8});
    made = new FramedDrawer(&surface, keeps);
    return made;
  }
  bool keeps;
  // Borrowed: the inherited TearDown deletes the drawer, so this may be read only while its window
  // exists.
  FramedDrawer* made = nullptr;
};

TEST(YHeadlessWindowSystem, AnOpenGLDrawerGetsItsWindowAndDecidesHowTheWindowRepaints) {
  Environment env;
  for (const bool keeps : {true, false}) {
    FramedOpenGL gl(keeps);
    yopengl::SetSetup(&gl);
    {
      // The inner scope ends the window and its system while the set-up is still installed, so the
      // drawer goes back to the object that made it.
      YHeadlessWindowSystem windows;
      QuestionWindow window("GL");
      windows.CreateWindow(&window, YString("GL"), 1, 0, 0, 8, 8, false);
      ASSERT_NE(gl.made, nullptr);
      EXPECT_EQ(gl.made->attachedTo, &window);
      EXPECT_NE(window.GetPainter(), nullptr);
      EXPECT_EQ(window.flags.fullRepaint, keeps ? 0 : 1) << keeps;
    }
    yopengl::SetSetup(nullptr);
  }
}

TEST(YHeadlessWindowSystem, AWorkingOpenGLSetUpGivesTheWindowItsDrawer) {
  Environment env;
  WorkingOpenGL gl;
  yopengl::SetSetup(&gl);
  {
    YHeadlessWindowSystem windows;
    QuestionWindow window("GL");
    windows.CreateWindow(&window, YString("GL"), 1, 0, 0, 8, 8, false);
    YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
    ASSERT_NE(data->openGLDrawer, nullptr);
    EXPECT_EQ(windows.GetDrawer(&window), data->openGLDrawer);
    windows.Invalidate(&window, nullptr);
    windows.PumpMessages();
    // With an OpenGL drawer the window paints straight to it and never needs a back buffer. The
    // pixel checked next is the last one of the 8 by 8 surface.
    EXPECT_TRUE(data->backBuffer.IsEmpty());
    EXPECT_EQ(gl.surface.GetRow(7)[7], 0xFF336699u);
    EXPECT_EQ(ygpu::Settings().Enable.load(), 2);
    EXPECT_TRUE(Warnings().empty());
  }
  // Checked after the inner scope, because the drawer is returned only when the window goes.
  EXPECT_EQ(gl.teardowns, 1);
  yopengl::SetSetup(nullptr);
}

TEST(YHeadlessWindowSystem, AWindowThatCannotBeMadeWarnsAndHasNoNativeWindow) {
  Environment env;
  // With OpenGL off, the single warning can come only from the failed window creation.
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  QuestionWindow window("None");
  windows.windowCreationFails = true;
  windows.CreateWindow(&window, YString("None"), 1, 0, 0, 8, 8, false);
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0],
            "Sorry, your system is out of resources.\n\nInformation: Could not create a window.");
  EXPECT_FALSE(windows.HasNativeWindow(&window));
  // The window data exists even though the native window does not, so queries still work and give
  // an empty rectangle, and DestroyWindow is still needed to drop the data.
  EXPECT_NE(YHeadlessWindowSystem::GetWindowData(&window), nullptr);
  EXPECT_EQ(windows.GetRect(&window), YRect());
  windows.DestroyWindow(&window);
  EXPECT_EQ(YHeadlessWindowSystem::GetWindowData(&window), nullptr);
}

TEST(YHeadlessWindowSystem, AResizedSoftwareWindowRepaintsWhollyAndItsScreenShotIsOpaque) {
  Environment env;
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  QuestionWindow window("Sized", 0x80FF0000u);
  windows.CreateWindow(&window, YString("Sized"), 1, 0, 0, 400, 300, false);
  windows.Invalidate(&window, nullptr);
  windows.PumpMessages();
  const YRect part{10, 10, 19, 19};
  // After one full paint, a small request repaints just that part. This is the baseline for the
  // resize below.
  windows.Invalidate(&window, &part);
  windows.PumpMessages();
  YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&window);
  EXPECT_EQ(data->lastPaint, part);
  windows.SetRect(&window, YRect{0, 0, 499, 299});
  // The same small request now repaints everything: the buffer grew from 400 to 500 wide, and the
  // rest of it holds no valid pixels yet.
  windows.Invalidate(&window, &part);
  windows.PumpMessages();
  EXPECT_EQ(data->lastPaint, (YRect{0, 0, 499, 299}));
  EXPECT_EQ(data->backBuffer.GetWidth(), 500);
  // One entry only: the resize is reported to the window, its creation is not.
  EXPECT_EQ(window.sizes, (std::vector<std::pair<int32_t, int32_t>>{{500, 300}}));

  YBitmap shot;
  ASSERT_TRUE(windows.GetScreenShot(&window, shot));
  EXPECT_EQ(shot.GetWidth(), 500);
  // The window fills itself with half-transparent red, yet the top byte, the alpha, is full in the
  // screen shot.
  EXPECT_EQ(shot.GetRow(299)[499] >> 24, 0xFFu);
}

// ---- geometry, scale and embedding ----

TEST(YHeadlessWindowSystem, SetRectMovesOnlyWindowsThatAreNoToolWindows) {
  Environment env;
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  for (const bool tool : {true, false}) {
    QuestionWindow window("W");
    windows.CreateWindow(&window, YString("W"), 0, 300, 200, 50, 50, tool);
    // A tool window starts at 0, 0 whatever position it is given.
    EXPECT_EQ(windows.GetRect(&window), tool ? (YRect{0, 0, 49, 49}) : (YRect{300, 200, 349, 249}));
    windows.SetRect(&window, YRect{10, 20, 109, 219});
    // The size still applies to both kinds: 10 to 109 is 100 wide and 20 to 219 is 200 high, which
    // for a tool window becomes 0 to 99 and 0 to 199.
    EXPECT_EQ(windows.GetRect(&window), tool ? (YRect{0, 0, 99, 199}) : (YRect{10, 20, 109, 219}))
        << tool;
  }
}

TEST(YHeadlessWindowSystem, MaximizeFillsTheWorkAreaOnceAndRestoreGoesBack) {
  Environment env;
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  // Each monitor has its full area, its work area and its scale. The window at x 2000 lies on the
  // second, whose work area starts 40 pixels down.
  windows.monitors = {{YRect{0, 0, 1919, 1079}, YRect{0, 0, 1919, 1039}, 1.0},
                      {YRect{1920, 0, 3199, 1023}, YRect{1920, 40, 3199, 1023}, 1.0}};
  QuestionWindow window("W");
  windows.CreateWindow(&window, YString("W"), 1, 2000, 100, 300, 200, false);
  const YRect before = windows.GetRect(&window);
  windows.Maximize(&window);
  EXPECT_EQ(windows.GetRect(&window), (YRect{1920, 40, 3199, 1023}));
  // A second maximize must not store the maximized rectangle as the one to go back to, or the
  // restore below would change nothing.
  windows.Maximize(&window);
  EXPECT_TRUE(windows.IsMaximized(&window));
  windows.Restore(&window);
  EXPECT_FALSE(windows.IsMaximized(&window));
  EXPECT_EQ(windows.GetRect(&window), before);
  EXPECT_EQ(window.sizes.back(), (std::pair<int32_t, int32_t>{300, 200}));

  // Minimized, a restore only brings it back.
  windows.Minimize(&window);
  EXPECT_TRUE(windows.IsMinimized(&window));
  windows.Restore(&window);
  EXPECT_FALSE(windows.IsMinimized(&window));
  EXPECT_EQ(windows.GetRect(&window), before);
}

TEST(YHeadlessWindowSystem, WorkAreasComeFromTheMonitorNearestThePoint) {
  YHeadlessWindowSystem windows;
  windows.workArea = {0, 0, 1919, 1039};
  // With no monitors listed and no point given, the plain work area is the answer.
  EXPECT_EQ(windows.GetWorkAreaAt(nullptr), (YRect{0, 0, 1919, 1039}));
  windows.monitors = {{YRect{0, 0, 999, 999}, YRect{0, 0, 999, 959}, 1.0},
                      {YRect{1000, 0, 1999, 799}, YRect{1000, 0, 1999, 769}, 1.0}};
  struct Case {
    YPoint point;
    int32_t left;
  };
  // The last two points lie on no monitor. 5000, 300 is right of both and nearer the second; -50,
  // 2000 is below both and nearer the first.
  for (const Case c :
       {Case{{10, 10}, 0}, Case{{1500, 10}, 1000}, Case{{5000, 300}, 1000}, Case{{-50, 2000}, 0}}) {
    EXPECT_EQ(windows.GetWorkAreaAt(&c.point).left, c.left) << c.point.x << "," << c.point.y;
  }
}

TEST(YHeadlessWindowSystem, TheDefaultScaleFollowsThePrimaryMonitorOnlyWithHdpiInADpiAwareProcess) {
  Environment env;
  struct Case {
    bool hdpi;
    bool aware;
    double monitor;
    double scale;
  };
  // The monitor's scale counts only when HDPI is on and the process is DPI aware; otherwise it is
  // 1. A scale below 1, such as 0.75, is raised to 1.
  const Case cases[] = {{true, true, 2.0, 2.0},
                        {false, true, 2.0, 1.0},
                        {true, false, 2.0, 1.0},
                        {true, true, 0.75, 1.0}};
  for (const Case& c : cases) {
    ygpu::Settings().HDPI = c.hdpi;
    YHeadlessWindowSystem windows;
    windows.dpiAware = c.aware;
    windows.monitors = {{YRect{0, 0, 999, 999}, YRect{0, 0, 999, 999}, c.monitor}};
    // The settings, the awareness flag and the monitors are all in place before Initialize runs;
    // the default scale is read only afterwards.
    windows.Initialize(nullptr);
    EXPECT_DOUBLE_EQ(windows.GetDefaultScale(), c.scale) << c.hdpi << c.aware << c.monitor;
  }
}

TEST(YHeadlessWindowSystem, MovingAWindowToAnotherMonitorRescalesItOnce) {
  Environment env;
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  windows.monitors = {{YRect{0, 0, 999, 999}, YRect{0, 0, 999, 999}, 1.0},
                      {YRect{1000, 0, 1999, 999}, YRect{1000, 0, 1999, 999}, 1.5}};
  windows.Initialize(nullptr);
  QuestionWindow window("W");
  windows.CreateWindow(&window, YString("W"), 1, 100, 100, 200, 100, false);
  windows.SetPosition(&window, YPoint{1200, 100});
  // This move stays on the second monitor, so no second rescale may follow; otherwise the window
  // would grow with every move.
  windows.SetPosition(&window, YPoint{1300, 100});
  EXPECT_DOUBLE_EQ(windows.GetScale(&window), 1.5);
  EXPECT_EQ(window.rescales, (std::vector<std::pair<double, double>>{{1.0, 1.5}}));

  // A window of no class of its own follows with its displayed size, truncated.
  YWindowControl plain(nullptr, YString("Plain"));
  plain.size = YExtent{301, 101};
  ycontrolwindow::CreateNativeWindow(&plain, 1, false);
  windows.SetPosition(&plain, YPoint{1200, 100});
  // 301 * 1.5 is 451.5 and 101 * 1.5 is 151.5; both lose their fraction.
  EXPECT_EQ(plain.size, (YExtent{451, 151}));
  windows.SetPosition(&plain, YPoint{1300, 100});
  EXPECT_EQ(plain.size, (YExtent{451, 151}));
}

TEST(YHeadlessWindowSystem, EmbeddingRecordsTheForeignParentAndTwoSystemsHaveTheirOwnClass) {
  Environment env;
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  YHeadlessWindowSystem other;
  windows.Initialize(nullptr);
  other.Initialize(nullptr);
  // Each system has a class name of its own, though both begin with the same prefix; rfind from
  // position 0 is a starts-with test.
  EXPECT_NE(windows.className, other.className);
  EXPECT_EQ(testutil::S(windows.className).rfind("YWindow", 0), 0u);

  QuestionWindow editor("Editor");
  windows.CreateWindow(&editor, YString("Editor"), 0, 0, 0, 100, 100, true);
  // Only the address of this variable is used, in place of a host's window handle.
  int host = 0;
  windows.SetNativeParent(&editor, &host, 0);
  YHeadlessWindowData* data = YHeadlessWindowSystem::GetWindowData(&editor);
  EXPECT_EQ(data->foreignParent, &host);
  EXPECT_TRUE(data->child);
  EXPECT_NE(windows.GetNativeHandle(&editor), nullptr);
  // A null parent takes the window out of the host again.
  windows.SetNativeParent(&editor, nullptr, 0);
  EXPECT_FALSE(data->child);
}

// An editor that a host adapter embeds through its window control counts as embedded exactly
// while it has the host's window: an inactive embedded editor is no top-level window, which
// the OpenGL frame dimmed as one.
TEST(YHeadlessWindowSystem, AWindowEmbeddedThroughItsControlIsMarkedEmbedded) {
  Environment env;
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  windows.Initialize(nullptr);
  QuestionWindow editor("Editor");
  windows.CreateWindow(&editor, YString("Editor"), 0, 0, 0, 100, 100, true);
  int host = 0;
  // Goes through the control and not the window system, since it is the control that carries the
  // embedded flag.
  editor.SetNativeParent(&host);
  EXPECT_EQ(editor.flags.embedded, 1);
  editor.SetNativeParent(nullptr);
  EXPECT_EQ(editor.flags.embedded, 0);
}

TEST(YHeadlessWindowSystem, ShowFromAnotherThreadArrivesThroughTheQueue) {
  Environment env;
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  QuestionWindow window("W");
  windows.CreateWindow(&window, YString("W"), 1, 0, 0, 10, 10, false);
  std::thread worker([&] { windows.Show(&window); });
  worker.join();
  // The worker has already finished, so this is no matter of timing: Show from another thread only
  // queues, and the window appears when this thread pumps. Hide on this thread takes effect at
  // once.
  EXPECT_FALSE(windows.IsVisible(&window));
  windows.PumpMessages();
  EXPECT_TRUE(windows.IsVisible(&window));
  EXPECT_EQ(windows.GetActiveWindow(), &window);
  windows.Hide(&window);
  EXPECT_FALSE(windows.IsVisible(&window));
  EXPECT_EQ(windows.GetActiveWindow(), nullptr);
}

TEST(YHeadlessWindowSystem, TheEditorTakesNoKeyboardFocusWhileKeyboardInputIsOff) {
  Environment env;
  ygpu::Settings().Enable = 0;
  YHeadlessWindowSystem windows;
  QuestionWindow editor("Editor");
  QuestionWindow popup("Popup");
  windows.CreateWindow(&editor, YString("Editor"), 0, 0, 0, 10, 10, true);
  windows.CreateWindow(&popup, YString("Popup"), 1, 0, 0, 10, 10, false);
  // No settings file has been read, so the start value, off, is in force.
  ASSERT_FALSE(ygpu::Settings().EnablePluginKeyboardInput);
  windows.Activate(&editor);
  // Being active and having the keyboard are separate: the editor, made as a tool window, becomes
  // active without focus, while the ordinary popup gets both.
  EXPECT_EQ(windows.GetActiveWindow(), &editor);
  EXPECT_EQ(windows.focusWindow, nullptr);
  windows.Activate(&popup);
  EXPECT_EQ(windows.focusWindow, &popup);
}

TEST(YHeadlessWindowSystem, ADragFrameDrawnTwiceIsGone) {
  YHeadlessWindowSystem windows;
  windows.DrawDragFrame(nullptr, 5, 6, 70, 80);
  EXPECT_EQ(windows.dragFrames.size(), 1u);
  // The same rectangle again removes the frame instead of adding a second one, so a caller erases
  // a drag frame by repeating the call with unchanged numbers.
  windows.DrawDragFrame(nullptr, 5, 6, 70, 80);
  EXPECT_TRUE(windows.dragFrames.empty());
}

}  // namespace
