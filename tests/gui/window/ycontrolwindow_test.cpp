/*
 * Takes windows through creation, placement, modal and modeless showing, hiding and state saving
 * on a software window system. ShowModal blocks until the window has a result, so the modal tests
 * install a dialogResponder that plays the user from inside the loop. What the responder sees
 * there is stored in locals and checked once the loop is over. The screen is set up before the
 * windows in each test, so it outlives them.
 */
#include "gui/window/ycontrolwindow.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/ymodule.h"
#include "gui/window/ywindowstate.h"
#include "window_test_util.h"

namespace {

using windowtest::Environment;
using windowtest::QuestionWindow;

using Screen = windowtest::SoftwareScreen;

TEST(YControlWindow, AModalWindowReturnsItsClickAndHandsTheFocusBackToItsOwner) {
  Environment env;
  Screen screen;
  QuestionWindow owner("Owner");
  owner.size = YExtent{400, 300};
  ycontrolwindow::CreateNativeWindow(&owner, 1, false);
  ycontrolwindow::ShowWindow(&owner);
  // A leftover result on the owner; the 0 checked below shows that the modal run cleared it.
  owner.modalResult = 7;
  QuestionWindow box("Box");
  box.size = YExtent{100, 40};
  ycontrolwindow::CreateWindow(&box, &owner, YString("Question"), 1, YPoint{}, YExtent{}, false);
  EXPECT_EQ(box.ownerWindow, &owner);
  ASSERT_EQ(owner.ownedWindows.GetCount(), 1);
  EXPECT_FALSE(screen.windows.IsVisible(&box));
  screen.windows.dialogResponder = [&](YWindowControl* window) {
    EXPECT_TRUE(screen.windows.IsVisible(window));
    // QuestionWindow answers by where it is clicked: x = 80 of 100 gives kModalNo, x = 10 gives
    // kModalYes.
    screen.windows.Click(window, 80, 20);
  };
  EXPECT_EQ(ycontrolwindow::ShowModal(&box), kModalNo);
  EXPECT_FALSE(screen.windows.IsVisible(&box));
  EXPECT_EQ(owner.modalResult, 0);
  EXPECT_EQ(screen.windows.GetActiveWindow(), &owner);

  // Hiding the owner hides what it owns.
  ycontrolwindow::ShowModeless(&box);
  EXPECT_TRUE(screen.windows.IsVisible(&box));
  ycontrolwindow::HideWindow(&owner);
  EXPECT_FALSE(screen.windows.IsVisible(&box));
  EXPECT_FALSE(box.flags.visible);
}

TEST(YControlWindow, WhileAModalWindowRunsOnlyItTakesThePointerAndTheActivation) {
  Environment env;
  Screen screen;
  QuestionWindow owner("Owner");
  owner.size = YExtent{400, 300};
  ycontrolwindow::CreateNativeWindow(&owner, 1, false);
  ycontrolwindow::ShowWindow(&owner);
  QuestionWindow box("Box");
  box.size = YExtent{100, 40};
  ycontrolwindow::CreateWindow(&box, &owner, YString("Question"), 1, YPoint{}, YExtent{}, false);
  QuestionWindow inner("Inner");
  inner.size = YExtent{100, 40};
  // The inner window belongs to the box, so running it modally nests a second loop inside the
  // first.
  ycontrolwindow::CreateWindow(&inner, &box, YString("Inner"), 1, YPoint{}, YExtent{}, false);

  bool started = false;
  int32_t innerResult = 0;
  YControl* modalInside = nullptr;
  YControl* modalAfterInner = nullptr;
  YControl* activated = nullptr;
  size_t ownerEventsInside = 0;
  screen.windows.dialogResponder = [&](YWindowControl* window) {
    if (window == &inner) {
      screen.windows.Click(&inner, 10, 20);
      return;
    }
    // The loop may ask more than once; started makes the script below run a single time.
    if (window != &box || started) return;
    started = true;
    screen.windows.Click(&owner, 10, 10);
    // The call is posted behind the click on the owner, so the click has had its turn when the
    // call runs. A count of zero events then means the owner was kept from it.
    screen.windows.PostCall([&] {
      modalInside = YControl::GetModalWindow();
      ownerEventsInside = owner.events.size();
      // Asking the blocked owner for the activation gives it to the running modal window and
      // returns that window.
      activated = owner.ActivateWindow();
      innerResult = ycontrolwindow::ShowModal(&inner);
      // Once the inner loop ends, the box is the modal window again and still waits for its own
      // answer.
      modalAfterInner = YControl::GetModalWindow();
      screen.windows.Click(&box, 80, 20);
    });
  };
  EXPECT_EQ(YControl::GetModalWindow(), nullptr);
  EXPECT_EQ(ycontrolwindow::ShowModal(&box), kModalNo);
  EXPECT_EQ(modalInside, &box);
  EXPECT_EQ(ownerEventsInside, 0u);
  EXPECT_EQ(activated, &box);
  EXPECT_EQ(innerResult, kModalYes);
  EXPECT_EQ(modalAfterInner, &box);

  // Once the loop is over the owner takes the pointer again.
  EXPECT_EQ(YControl::GetModalWindow(), nullptr);
  screen.windows.dialogResponder = nullptr;
  screen.windows.Click(&owner, 10, 10);
  screen.windows.PumpMessages();
  // Just the two events of this last click: the one sent during the loop was dropped, not held
  // back for later.
  EXPECT_EQ(owner.events.size(), 2u);
}

TEST(YControlWindow, AWindowWithoutANativeWindowIsCancelledAtOnce) {
  Screen screen;
  QuestionWindow box("Box");
  // No native window was created, so there is no loop to enter and no responder is needed.
  EXPECT_EQ(ycontrolwindow::ShowModal(&box), kModalCancelled);
}

TEST(YControlWindow, CreationKeepsMenusAndANativeWindowIsNeverBelowSixteenPixels) {
  Environment env;
  Screen screen;
  QuestionWindow menu("Menu");
  menu.controlType = kControlMenu;
  menu.position = YPoint{30, 40};
  menu.size = YExtent{5, 3};
  ycontrolwindow::CreateWindow(&menu, nullptr, YString("Menu"), 1, YPoint{}, YExtent{}, false);
  EXPECT_EQ(menu.controlType, kControlMenu);
  EXPECT_EQ(menu.position, (YPoint{30, 40}));
  // Both sides grow to 16, and the edges are inclusive: 30 + 16 - 1 = 45 and 40 + 16 - 1 = 55. The
  // empty point and extent passed in leave the menu's own position as it was.
  EXPECT_EQ(screen.windows.GetRect(&menu), (YRect{30, 40, 45, 55}));

  QuestionWindow panel("Panel");
  panel.controlType = kControlPanel;
  ycontrolwindow::CreateWindow(&panel, nullptr, YString("Panel"), 1, YPoint{200, 100},
                               YExtent{300, 150}, false);
  // Types other than a menu don't survive as they are: the panel becomes a window.
  EXPECT_EQ(panel.controlType, kControlWindow);
  EXPECT_EQ(panel.size, (YExtent{300, 150}));
  EXPECT_EQ(screen.windows.GetRect(&panel), (YRect{200, 100, 499, 249}));
  EXPECT_EQ(testutil::S(panel.caption), "Panel");
}

TEST(YControlWindow, PlacingAndPopupsStayInsideTheWorkArea) {
  Environment env;
  Screen screen;
  QuestionWindow wide("Wide");
  wide.size = YExtent{2000, 100};
  ycontrolwindow::CreateNativeWindow(&wide, 1, false);
  ycontrolwindow::PlaceWindowAt(&wide, YPoint{300, 650});
  // At 2000 pixels the window is wider than the work area, so it starts at the left edge; its top
  // moves up to 720 - 100 = 620.
  EXPECT_EQ(screen.windows.GetRect(&wide).left, 0);
  EXPECT_EQ(screen.windows.GetRect(&wide).top, 620);

  QuestionWindow owner("Owner");
  owner.size = YExtent{1280, 720};
  ycontrolwindow::CreateNativeWindow(&owner, 1, false);
  QuestionWindow anchor("Anchor");
  anchor.size = YExtent{40, 20};
  anchor.SetParent(&owner);
  // The popup is placed from the anchor's position in the window, which has to be refreshed after
  // each move of the anchor.
  owner.UpdateWindowPositions();
  QuestionWindow popup("Popup");
  popup.size = YExtent{200, 100};
  ycontrolwindow::CreateWindow(&popup, &owner, YString(), 1, YPoint{}, YExtent{}, false);
  struct Case {
    YPoint anchorAt;
    YPoint expected;
  };
  // Near the bottom: moved up; near the left edge: from the work area's left edge on.
  for (const Case c :
       {Case{{600, 300}, {520, 320}}, Case{{600, 690}, {520, 620}}, Case{{5, 100}, {0, 120}}}) {
    anchor.position = c.anchorAt;
    owner.UpdateWindowPositions();
    // The popup is centred below the anchor: 600 + 20 - 100 = 520 and 300 + 20 = 320. With the
    // anchor at y 690 it would start at 710 and cross the bottom, so it goes to 720 - 100 = 620.
    // With the anchor at x 5 the centring gives -75, which becomes 0.
    ycontrolwindow::ShowPopupAt(&popup, &anchor, true);
    EXPECT_EQ(popup.position, c.expected) << c.anchorAt.x << "," << c.anchorAt.y;
  }
}

TEST(YControlWindow, HidingSavesTheStateOnlyAfterAnAcceptedAnswerWhenAskedTo) {
  Environment env;
  Screen screen;
  YModule module;
  module.dataFolderName = YString("Product");
  // The state file's path depends on this module, so it is set before any window is made.
  YControl::SetStateModule(&module);
  QuestionWindow box("Choice");
  box.size = YExtent{100, 40};
  box.flags.saveOnlyIfAccepted = 1;
  // Placed on purpose: not centred at its first layout.
  box.flags.moveToScreenCenter = 0;
  ycontrolwindow::CreateWindow(&box, nullptr, YString("Choice"), 1, YPoint{50, 50},
                               YExtent{100, 40}, false);
  const std::string path = testutil::S(box.GetStateFilePath());
  screen.windows.dialogResponder = [&](YWindowControl* window) {
    // Ends the loop with a chosen result, with no click involved.
    screen.windows.EndModal(window, kModalCancelled);
  };
  EXPECT_EQ(ycontrolwindow::ShowModal(&box), kModalCancelled);
  EXPECT_FALSE(std::filesystem::exists(path));
  screen.windows.dialogResponder = [&](YWindowControl* window) {
    screen.windows.EndModal(window, kModalAccepted);
  };
  EXPECT_EQ(ycontrolwindow::ShowModal(&box), kModalAccepted);
  EXPECT_TRUE(std::filesystem::exists(path));

  // The next window of that name opens where the first one was.
  QuestionWindow again("Choice");
  again.size = YExtent{100, 40};
  ycontrolwindow::CreateNativeWindow(&again, 1, false);
  ycontrolwindow::ShowWindow(&again);
  // This window was never given a position, so (50, 50) can only come from the saved state.
  EXPECT_EQ(screen.windows.GetRect(&again), (YRect{50, 50, 149, 89}));
  EXPECT_TRUE(again.flags.positionRestored);
  // The module is a local, so the pointer to it must be cleared before it goes out of scope.
  YControl::SetStateModule(nullptr);
}

}  // namespace
