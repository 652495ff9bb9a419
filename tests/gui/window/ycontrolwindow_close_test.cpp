// Ending windows: closing with a result, cancelling, Escape, a popup that loses the
// activation, the first focus of a shown window and giving up the native window.
#include <gtest/gtest.h>

#include <vector>

#include "gui/window/ycontrolwindow.h"
#include "gui/window/ypopupwindow.h"
#include "window_test_util.h"

namespace {

using windowtest::Environment;
using windowtest::QuestionWindow;

// An owner window on screen and a box it owns, not yet shown.
struct Screen : windowtest::SoftwareScreen {
  // The owner is shown and the box only created, so each test chooses how the box appears. The
  // empty extent passed to CreateWindow keeps the size of 100 by 40 set just before.
  Screen() {
    owner.size = YExtent{400, 300};
    ycontrolwindow::CreateNativeWindow(&owner, 1, false);
    ycontrolwindow::ShowWindow(&owner);
    box.size = YExtent{100, 40};
    ycontrolwindow::CreateWindow(&box, &owner, YString("Box"), 1, YPoint{}, YExtent{}, false);
  }
  // The owner comes first so that the box, which it owns, is destroyed before it.
  QuestionWindow owner{"Owner"};
  QuestionWindow box{"Box"};
};

// Counts the posts of a window's closeEvent once the queue runs.
struct CloseCounter : YEventReceiver {
  // The handler must be attached before the window ends, or the post would be missed.
  explicit CloseCounter(YControl& control) {
    control.closeEvent.AddHandler(this, &CloseCounter::OnClose);
  }
  // The event's data is kept, not just a count, so a test can check which window was reported.
  void OnClose(YEventArgs* args) { closed.push_back(args->data); }
  std::vector<void*> closed;
};

YControlEvent Escape() {
  YControlEvent event;
  event.type = YControlEvent::kKeyDown;
  event.key = YControlEvent::kVkEscape;
  return event;
}

TEST(YControlWindowClose, EndingAWindowStoresItsResultHidesItAndTellsItsHandlers) {
  enum Way { kClose, kCancel };
  struct Case {
    const char* what;
    bool modeless;
    Way way;
    int32_t expected;
  };
  // CloseWindow stores the given result either way. CancelWindow stores kModalCancelled only for a
  // window shown with ShowModeless; one shown with ShowWindow keeps 0.
  const Case cases[] = {
      {"modeless closed", true, kClose, kModalAccepted},
      {"modeless cancelled", true, kCancel, kModalCancelled},
      {"plain window closed", false, kClose, kModalAccepted},
      {"plain window cancelled", false, kCancel, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment env;
    Screen screen;
    CloseCounter counter(screen.box);
    if (c.modeless) {
      ycontrolwindow::ShowModeless(&screen.box);
    } else {
      ycontrolwindow::ShowWindow(&screen.box);
    }
    ASSERT_TRUE(screen.windows.IsVisible(&screen.box));
    if (c.way == kClose) {
      screen.box.CloseWindow(kModalAccepted);
    } else {
      screen.box.CancelWindow();
    }
    EXPECT_EQ(screen.box.modalResult, c.expected);
    EXPECT_FALSE(screen.windows.IsVisible(&screen.box));
    EXPECT_FALSE(screen.box.flags.shown);
    // Ending the box hands the activation back to its owner.
    EXPECT_EQ(screen.windows.GetActiveWindow(), &screen.owner);
    // The closeEvent is posted, not called directly: the handler runs only once the queue does.
    GlobalEventQueue.ExecutePendingEvents();
    // One entry, the box itself, for a close and a cancel alike.
    EXPECT_EQ(counter.closed, std::vector<void*>{&screen.box});
  }
}

TEST(YControlWindowClose, CancellingAnOwnerCancelsWhatItOwnsFirst) {
  Environment env;
  Screen screen;
  ycontrolwindow::ShowModeless(&screen.box);
  screen.owner.CancelWindow();
  // The stored result shows that the box was cancelled in its own right and not merely hidden
  // along with its owner.
  EXPECT_EQ(screen.box.modalResult, kModalCancelled);
  EXPECT_FALSE(screen.windows.IsVisible(&screen.box));
  EXPECT_FALSE(screen.windows.IsVisible(&screen.owner));
}

TEST(YControlWindowClose, EscapeCancelsAModalWindowOnlyWhenItMayClose) {
  struct Case {
    const char* what;
    bool closeOnEscape;
    bool confirmClose;
    int32_t expected;
  };
  // A window that keeps Escape or wants its closing confirmed answers the click instead.
  const Case cases[] = {
      {"closes on Escape", true, false, kModalCancelled},
      {"keeps Escape", false, false, kModalYes},
      {"asks before closing", true, true, kModalYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment env;
    Screen screen;
    screen.box.flags.closeOnEscape = c.closeOnEscape ? 1 : 0;
    screen.box.flags.confirmClose = c.confirmClose ? 1 : 0;
    // The modal loop calls this once the box is up, so both the key and the click arrive while it
    // runs.
    screen.windows.dialogResponder = [&](YWindowControl* window) {
      YControlEvent escape = Escape();
      window->DispatchEvent(escape);
      // A loop that nobody answers ends as cancelled, which would look just like a closing Escape.
      // The click gives kModalYes instead, so that result proves the key was kept.
      if (window->modalResult == 0) screen.windows.Click(window, 10, 20);
    };
    EXPECT_EQ(ycontrolwindow::ShowModal(&screen.box), c.expected);
  }
}

TEST(YControlWindowClose, ADeactivatedPopupClosesUnlessItsOwnPopupIsShowing) {
  Environment env;
  Screen screen;
  // This flag makes the loss of activation cancel the window.
  screen.box.flags.closeWhenDeactivated = 1;
  ycontrolwindow::ShowModeless(&screen.box);
  QuestionWindow inner("Inner");
  inner.size = YExtent{50, 20};
  // The inner window is owned by the box, which is what lets the box stay open when the activation
  // moves there.
  ycontrolwindow::CreateWindow(&inner, &screen.box, YString("Inner"), 1, YPoint{}, YExtent{},
                               false);
  ycontrolwindow::ShowModeless(&inner);
  YControlEvent deactivated;
  deactivated.type = YControlEvent::kActivation;
  deactivated.activated = 0;
  // The box loses the activation while its own popup is visible, so it has to stay.
  screen.box.DispatchEvent(deactivated);
  EXPECT_TRUE(screen.windows.IsVisible(&screen.box));

  ycontrolwindow::HideWindow(&inner);
  // The same event again: only the hidden inner window differs, and now the box is cancelled.
  screen.box.DispatchEvent(deactivated);
  EXPECT_FALSE(screen.windows.IsVisible(&screen.box));
  EXPECT_EQ(screen.box.modalResult, kModalCancelled);
}

TEST(YControlWindowClose, AShownWindowFocusesItsFirstFocusableControlAndBringsBackItsOwned) {
  Environment env;
  Screen screen;
  YControl label(&screen.box, YString("Label"));
  // The label is the first child but takes no tab stop, so the search for a focus must pass over
  // it to the field.
  label.flags.tabStop = 0;
  YControl field(&screen.box, YString("Field"));
  ycontrolwindow::ShowModeless(&screen.box);
  EXPECT_EQ(screen.box.focusedControl, &field);
  EXPECT_EQ(screen.windows.GetActiveWindow(), &screen.box);

  // Hiding the owner hides the box; showing it again brings the box back.
  ycontrolwindow::HideWindow(&screen.owner);
  ASSERT_FALSE(screen.windows.IsVisible(&screen.box));
  // Nothing shows the box directly here; showing the owner is enough.
  ycontrolwindow::ShowWindow(&screen.owner);
  EXPECT_TRUE(screen.windows.IsVisible(&screen.box));
}

TEST(YControlWindowClose, DetachingTheNativeWindowForgetsTheWindowEverywhere) {
  Environment env;
  Screen screen;
  ycontrolwindow::DetachNativeWindow(&screen.box);
  EXPECT_FALSE(screen.box.flags.hasNativeWindow);
  EXPECT_EQ(screen.box.GetNativeWindow(), nullptr);
  // The owner drops the box from its list too, so later hiding or cancelling of the owner no
  // longer reaches it.
  EXPECT_EQ(screen.owner.ownedWindows.GetCount(), 0);
  // Without its native window the window can no longer be ended.
  screen.box.CloseWindow(kModalAccepted);
  EXPECT_EQ(screen.box.modalResult, 0);
}

TEST(YControlWindowClose, APopupOpensAtThePointerInsideTheWorkAreaAndEndsWhenDeactivated) {
  Environment env;
  Screen screen;
  YPopupWindow popup(&screen.owner, YString("Menu"));
  EXPECT_EQ(popup.ownerWindow, &screen.owner);
  EXPECT_EQ(popup.controlType, kControlMenu);
  popup.size = YExtent{100, 50};
  // A popup of 100 by 50 at this point would cross the right and bottom edges of the 1280 by 720
  // work area. It is moved back to x = 1280 - 100 = 1180 and y = 720 - 50 = 670.
  screen.windows.SetCursorPos(nullptr, YPoint{1270, 715});
  // Starts outside the screen, so an unset value can't pass for a placement.
  YPoint placed{-1, -1};
  screen.windows.dialogResponder = [&](YWindowControl* window) {
    // The rectangle is read while the popup is up, before the deactivation ends it.
    const YRect rect = screen.windows.GetRect(window);
    placed = YPoint{rect.left, rect.top};
    YControlEvent deactivated;
    deactivated.type = YControlEvent::kActivation;
    deactivated.activated = 0;
    window->DispatchEvent(deactivated);
  };
  // No flag is set for this in the test: a popup window ends on deactivation as it is built, and
  // its loop returns the cancelled result.
  EXPECT_EQ(popup.ShowAtMouse(), kModalCancelled);
  EXPECT_EQ(placed.x, 1180);
  EXPECT_EQ(placed.y, 670);
  EXPECT_FALSE(screen.windows.IsVisible(&popup));
}

TEST(YControlWindowClose, TheCloseTheWindowSystemAsksForCancelsTheWindow) {
  // The base window's answer: QuestionWindow keeps every native event to itself.
  struct PlainWindow : YWindowControl {
    PlainWindow() : YWindowControl(nullptr, YString("Plain")) {}
  };
  const YNativeEvent close{YNativeEvent::kClose, 0, 0, 0};
  for (const bool modal : {true, false}) {
    SCOPED_TRACE(modal ? "modal" : "modeless");
    Environment env;
    Screen screen;
    PlainWindow window;
    window.size = YExtent{80, 40};
    ycontrolwindow::CreateWindow(&window, &screen.owner, YString("Plain"), 1, YPoint{}, YExtent{},
                                 false);
    if (modal) {
      // The loop would end as cancelled by itself once nothing answers: the close ends it
      // before the responder is asked again.
      int32_t asked = 0;
      screen.windows.dialogResponder = [&](YWindowControl* shown) {
        // The close is sent on the first call only. If it failed to end the loop, the responder
        // would be asked again and the count of 1 below would not hold.
        if (shown == &window && asked++ == 0) screen.windows.InjectEvent(&window, close);
      };
      EXPECT_EQ(ycontrolwindow::ShowModal(&window), kModalCancelled);
      EXPECT_EQ(asked, 1);
    } else {
      ycontrolwindow::ShowModeless(&window);
      // A modeless window has no loop of its own to deliver the event, so the handler is called
      // directly.
      EXPECT_EQ(window.OnNativeEvent(close), 1);
      EXPECT_EQ(window.modalResult, kModalCancelled);
    }
    EXPECT_FALSE(screen.windows.IsVisible(&window));
  }
}

}  // namespace
