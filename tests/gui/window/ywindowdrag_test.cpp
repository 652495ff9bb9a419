/*
 * Checks how a window is moved, resized, minimized and closed with the mouse, on a headless window
 * system where the tests set the cursor by hand. A press that starts a drag takes the capture,
 * later steps read the cursor's screen position rather than the event's, and the end of the drag
 * gives the capture back. The move test calls the drag functions directly, while the resize test
 * sends its events through the window.
 */
#include "gui/window/ywindowdrag.h"

#include <gtest/gtest.h>

#include "gui/window/ycontrolwindow.h"
#include "window_test_util.h"

namespace {

using windowtest::Environment;
using windowtest::QuestionWindow;

// The window system is declared before the window and so is destroyed after it. Software drawing
// and the size are both set before the native window is created.
struct DragScreen {
  DragScreen() {
    ygpu::Settings().Enable = 0;
    windows.workArea = {0, 0, 1279, 719};
    window.size = YExtent{400, 600};
    ycontrolwindow::CreateNativeWindow(&window, 1, false);
    window.resizeBorderSize = 24;
  }
  YHeadlessWindowSystem windows;
  QuestionWindow window{"Window"};
};

TEST(YWindowDrag, BorderZonesAreWideAtTheCornersAndNarrowAlongTheEdges) {
  Environment env;
  DragScreen screen;
  using namespace ywindowdrag;
  struct Case {
    YPoint point;
    uint8_t zone;
  };
  // With a border of 24, a corner reaches the full 24 px but a plain edge only 24 / 4 = 6. So 400
  // - 395 = 5 hits the right edge and 400 - 390 = 10 misses it, unless the bottom is near as well.
  const Case cases[] = {
      {{395, 300}, kZoneRight},                // 5 inside the right edge, halfway down
      {{390, 300}, 0},                         // 10 inside: only a quarter applies here
      {{390, 590}, kZoneRight | kZoneBottom},  // 10 inside both: a corner
      {{3, 10}, kZoneLeft | kZoneTop},
      {{200, 300}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetBorderZone(&screen.window, c.point), c.zone) << c.point.x << "," << c.point.y;
  }
  EXPECT_EQ(GetZoneCursor(kZoneRight), 12);
  EXPECT_EQ(GetZoneCursor(kZoneTop), 11);
  EXPECT_EQ(GetZoneCursor(kZoneRight | kZoneBottom), 10);

  // Embedded: no left or top zones. Collapsed or maximized: none.
  screen.window.flags.embedded = 1;
  EXPECT_EQ(GetBorderZone(&screen.window, YPoint{3, 10}), 0);
  EXPECT_EQ(GetBorderZone(&screen.window, YPoint{395, 300}), kZoneRight);
  // Cleared first, so the 0 below comes from maximizing alone.
  screen.window.flags.embedded = 0;
  screen.windows.Maximize(&screen.window);
  EXPECT_EQ(GetBorderZone(&screen.window, YPoint{3, 10}), 0);
}

TEST(YWindowDrag, APressStartsAMoveThatFollowsThePointerUntilTheRelease) {
  Environment env;
  DragScreen screen;
  screen.window.flags.moveFromCaption = 0;
  screen.windows.SetPosition(&screen.window, YPoint{100, 50});
  YControlEvent press;
  press.type = YControlEvent::kLeftDown;
  press.position = YPoint{200, 20};
  EXPECT_EQ(ywindowdrag::ProcessWindowPress(&screen.window, press, false), 1);
  EXPECT_TRUE(screen.window.flags.moving);
  EXPECT_EQ(screen.windows.captureWindow, &screen.window);
  // The window was grabbed at (200, 20) inside itself, so its corner goes to 350 - 200 = 150 and
  // 90 - 20 = 70.
  screen.windows.cursorPos = YPoint{350, 90};
  EXPECT_TRUE(ywindowdrag::ContinueWindowDrag(&screen.window));
  EXPECT_EQ(screen.windows.GetRect(&screen.window).left, 150);
  EXPECT_EQ(screen.windows.GetRect(&screen.window).top, 70);
  EXPECT_TRUE(ywindowdrag::EndWindowDrag(&screen.window));
  // A second end finds no drag under way and answers false.
  EXPECT_FALSE(ywindowdrag::EndWindowDrag(&screen.window));
  EXPECT_EQ(screen.windows.captureWindow, nullptr);

  // Only from the caption when the window asks for it; never embedded.
  screen.window.flags.moveFromCaption = 1;
  EXPECT_EQ(ywindowdrag::ProcessWindowPress(&screen.window, press, false), 0);
  EXPECT_EQ(ywindowdrag::ProcessWindowPress(&screen.window, press, true), 1);
  ywindowdrag::EndWindowDrag(&screen.window);
  screen.window.flags.embedded = 1;
  EXPECT_EQ(ywindowdrag::ProcessWindowPress(&screen.window, press, true), 0);
}

TEST(YWindowDrag, APressOnABorderResizesTheWindowThroughItsEvents) {
  struct Case {
    const char* what;
    YPoint press;
    int32_t moveTo;   // the pointer's x on the screen while dragging
    int32_t releaseAt;
    YRect moved;      // the native rectangle after the move
    YRect released;
  };
  // The window lies at (100, 50), 400 x 600; the right edge follows the grab offset, the
  // left edge moves the window and keeps its right edge, and the minimal width holds.
  const Case cases[] = {
      {"right edge", {395, 300}, 550, 400, {100, 50, 554, 649}, {100, 50, 404, 649}},
      {"left edge", {3, 300}, 53, 560, {53, 50, 499, 649}, {400, 50, 499, 649}},
  };
  // Pressed at 395 of 0 to 399, the right edge stays 4 px ahead of the pointer: 550 + 4 = 554. The
  // left edge goes to the pointer itself, 53, while the right one is held at 499. At 560 the
  // pointer has passed that edge, and the minimal width of 100 stops the left edge at 499 - 99 =
  // 400.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment env;
    DragScreen screen;
    screen.window.flags.resizableX = 1;
    screen.window.flags.resizableY = 1;
    screen.window.minimalSize = YExtent{100, 100};
    screen.window.maximalSize = YExtent{2000, 2000};
    screen.windows.SetPosition(&screen.window, YPoint{100, 50});
    YControlEvent press;
    press.type = YControlEvent::kLeftDown;
    press.position = c.press;
    screen.window.DispatchEvent(press);
    EXPECT_NE(screen.window.resizeZone, 0);
    EXPECT_EQ(screen.windows.captureWindow, &screen.window);

    YControlEvent move;
    move.type = YControlEvent::kMouseMove;
    // The height stays at that of the press, 50 + 300, so only x can change the rectangle. The
    // event itself is given no position.
    screen.windows.cursorPos = YPoint{c.moveTo, 350};
    screen.window.DispatchEvent(move);
    EXPECT_EQ(screen.windows.GetRect(&screen.window), c.moved);

    YControlEvent release;
    release.type = YControlEvent::kLeftUp;
    // The release is a last step of the resize: the cursor has moved on since the move event, and
    // the rectangle follows it before the capture ends.
    screen.windows.cursorPos = YPoint{c.releaseAt, 350};
    screen.window.DispatchEvent(release);
    EXPECT_EQ(screen.windows.GetRect(&screen.window), c.released);
    EXPECT_EQ(screen.window.resizeZone, 0);
    EXPECT_EQ(screen.windows.captureWindow, nullptr);
  }
}

TEST(YWindowDrag, MinimizingAPopupMinimizesItsOwnersUnlessOneIsEmbedded) {
  Environment env;
  DragScreen screen;
  QuestionWindow popup("Popup");
  popup.size = YExtent{50, 50};
  ycontrolwindow::CreateWindow(&popup, &screen.window, YString(), 1, YPoint{}, YExtent{}, false);
  popup.flags.popup = 1;
  EXPECT_TRUE(popup.IsFreeStanding());
  ywindowdrag::Minimize(&popup);
  EXPECT_TRUE(screen.windows.IsMinimized(&popup));
  EXPECT_TRUE(screen.windows.IsMinimized(&screen.window));

  // Both are restored so that the checks below show a refusal and not a state left from before.
  screen.windows.Restore(&popup);
  screen.windows.Restore(&screen.window);
  screen.window.flags.embedded = 1;
  EXPECT_FALSE(popup.IsFreeStanding());
  ywindowdrag::Minimize(&popup);
  EXPECT_FALSE(screen.windows.IsMinimized(&popup));
  EXPECT_FALSE(screen.windows.IsMinimized(&screen.window));

  // Maximizing works even for a window that is not free-standing, and each call flips the state.
  ywindowdrag::ToggleMaximize(&popup);
  EXPECT_TRUE(screen.windows.IsMaximized(&popup));
  ywindowdrag::ToggleMaximize(&popup);
  EXPECT_FALSE(screen.windows.IsMaximized(&popup));
}

TEST(YWindowDrag, OnlyAWindowThatOwnsNoEmbeddingThroughPopupsIsFreeStanding) {
  Environment env;
  DragScreen screen;
  QuestionWindow owned("Owned");
  ycontrolwindow::CreateWindow(&owned, &screen.window, YString(), 1, YPoint{}, YExtent{}, false);
  // In the last row the window's own embedded flag is enough, although its owner is not embedded.
  struct Case {
    bool ownerEmbedded;
    bool ownedPopup;
    bool ownedEmbedded;
    bool freeStanding;
  };
  // An embedded owner matters only to the popups it owns.
  for (const Case c : {Case{false, false, false, true}, Case{true, false, false, true},
                       Case{true, true, false, false}, Case{false, true, true, false}}) {
    screen.window.flags.embedded = c.ownerEmbedded ? 1 : 0;
    owned.flags.popup = c.ownedPopup ? 1 : 0;
    owned.flags.embedded = c.ownedEmbedded ? 1 : 0;
    EXPECT_EQ(owned.IsFreeStanding(), c.freeStanding)
        << c.ownerEmbedded << c.ownedPopup << c.ownedEmbedded;
  }
}

// Closes only when its question answers yes.
class AskingWindow : public QuestionWindow {
 public:
  AskingWindow() : QuestionWindow("Asking") {}
  bool QueryClose() override {
    ++questions;
    return consent;
  }
  bool consent = false;
  int32_t questions = 0;
};

TEST(YWindowDrag, TheCloseButtonClosesAWindowOnlyWithItsConsent) {
  Environment env;
  DragScreen screen;
  AskingWindow window;
  window.size = YExtent{200, 100};
  ycontrolwindow::CreateNativeWindow(&window, 1, false);
  ycontrolwindow::ShowWindow(&window);
  // After a refusal the window has only been asked and stays visible. With consent it is hidden
  // and its visible flag cleared, while the object itself lives on in the test.
  ywindowdrag::RequestClose(&window);
  EXPECT_EQ(window.questions, 1);
  EXPECT_TRUE(screen.windows.IsVisible(&window));
  window.consent = true;
  ywindowdrag::RequestClose(&window);
  EXPECT_FALSE(screen.windows.IsVisible(&window));
  EXPECT_FALSE(window.flags.visible);
}

TEST(YWindowDrag, TheAvailableSizeIsTheWorkAreaOfTheWindowsMonitor) {
  Environment env;
  DragScreen screen;
  // Rectangles include their last pixel, and the second of each pair is the work area. The right
  // monitor gives 3199 - 1280 + 1 = 1920 by 1039 + 1 = 1040, and x = 1400 puts the window there.
  screen.windows.monitors = {{YRect{0, 0, 1279, 719}, YRect{0, 0, 1279, 719}, 1.0},
                             {YRect{1280, 0, 3199, 1079}, YRect{1280, 0, 3199, 1039}, 1.0}};
  QuestionWindow placed("Placed");
  screen.windows.CreateWindow(&placed, YString("Placed"), 1, 1400, 100, 300, 200, false);
  EXPECT_EQ(ycontrolwindow::GetAvailableSize(&placed), (YExtent{1920, 1040}));
  // A control without a native window gets the primary monitor's.
  QuestionWindow unplaced("Unplaced");
  EXPECT_EQ(ycontrolwindow::GetAvailableSize(&unplaced), (YExtent{1280, 720}));
}

}  // namespace
