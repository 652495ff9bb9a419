#include <gtest/gtest.h>

#include <vector>

#include "control_test_util.h"
#include "core/yevent.h"
#include "gui/style/ycursorimage.h"
#include "gui/window/ycontrolhelp.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/ywindows.h"

using controltest::LoggingControl;
using controltest::Tree;

namespace {

using E = YControlEvent;

// Counts what handlers of control events and shortcuts receive.
class Counter : public YEventReceiver {
 public:
  // Keeps the position of the latest call only, while the count goes on over all calls.
  void OnPosition(YControlPositionArgs* args) {
    ++calls;
    x = args->x;
    y = args->y;
  }
  void OnKey(YKeyEventArgs*) { ++calls; }
  void OnRaw(YRawInputArgs* args) {
    ++calls;
    // Changing the type of the event itself is how a raw input handler tells the window to stop
    // passing it on.
    if (swallow) args->event->type = E::kSwallowed;
  }
  int32_t calls = 0;
  int32_t x = 0;
  int32_t y = 0;
  bool swallow = false;
};

// The window holds a from x 0 to 20 and b from 30 to 50, with a gap between them. The window is no
// tab stop, so the focus ring consists of its controls alone.
struct TwoButtons : Tree {
  TwoButtons() {
    a = Add(window, "a", 0, 0, 20, 20);
    b = Add(window, "b", 30, 0, 20, 20);
    window->flags.tabStop = 0;
    Show();
  }
  LoggingControl* a;
  LoggingControl* b;
};

TEST(ControlEvents, ScriptedInputReachesTheControlsInDispatchOrder) {
  TwoButtons t;
  t.native->MouseMove(5, 5);
  t.native->Press(E::kLeftDown, 5, 5, E::kLeftButton | E::kShift);
  EXPECT_EQ(t.a->lastModifiers, E::kLeftButton | E::kShift);
  t.native->MouseMove(6, 6, E::kLeftButton);
  t.native->Press(E::kLeftUp, 6, 6);
  t.native->Wheel(6, 6, 120);
  t.native->Key(E::kKeyDown, 65);
  t.native->Key(E::kKeyUp, 65);
  t.native->MouseMove(35, 5);
  // The move to 6,6 leaves no entry because the pointer stays within a. The keys go to a because
  // the press gave it the focus, and the window gets no leave when the pointer passes into a
  // child.
  const std::vector<std::string> expected{
      "Main:Enter", "a:Enter",  "a:FocusGained", "a:LeftDown", "a:LeftUp",
      // The wheel nobody takes falls back to the window's own handling.
      "a:Wheel120", "Main:Wheel120", "a:KeyDown65", "a:KeyUp", "a:Leave", "b:Enter"};
  EXPECT_EQ(t.log, expected);
}

TEST(ControlEvents, TheCaptureKeepsTheMouseAndAReleaseOutsideRaisesNoClick) {
  TwoButtons t;
  Counter clicks;
  t.a->clickEvent.AddHandler(&clicks, &Counter::OnPosition);
  t.native->MouseMove(5, 5);
  t.native->Press(E::kLeftDown, 5, 5);
  EXPECT_EQ(t.window->captureChild, t.a);
  EXPECT_TRUE(t.native->captured);
  t.log.clear();
  // The pointer is over b here, yet neither a leave nor an enter is logged, since the capture
  // keeps all mouse input at a until the release.
  t.native->MouseMove(35, 5);
  t.native->Press(E::kLeftUp, 35, 5);
  EXPECT_EQ(t.log, std::vector<std::string>{"a:LeftUp"});
  EXPECT_FALSE(t.native->captured);
  EXPECT_EQ(t.window->captureChild, nullptr);
  // Clicks are delivered from the queue, so a count of 0 means something only after a tick.
  t.native->Tick();
  EXPECT_EQ(clicks.calls, 0);
  // A press and release inside the content rectangle raise one click, in control coordinates.
  t.native->Press(E::kLeftDown, 36, 7);
  t.native->Press(E::kLeftUp, 36, 7);
  Counter bClicks;
  t.native->Press(E::kLeftDown, 4, 3);
  t.native->Press(E::kLeftUp, 4, 3);
  t.native->Tick();
  // The press at 36,7 lands on b, whose clicks this counter does not hear. Only the one at 4,3
  // counts.
  EXPECT_EQ(clicks.calls, 1);
  EXPECT_EQ(clicks.x, 4);
  EXPECT_EQ(clicks.y, 3);
}

TEST(ControlEvents, AReleaseWithoutAPressIsNotTheControlsAndHoverPairsUp) {
  TwoButtons t;
  Counter clicks;
  t.a->clickEvent.AddHandler(&clicks, &Counter::OnPosition);
  t.native->Press(E::kLeftUp, 5, 5);
  t.native->Tick();
  EXPECT_EQ(clicks.calls, 0);
  t.log.clear();
  for (int32_t x : {5, 35, 45, 5, 60}) t.native->MouseMove(x, 5);
  // The first move to 5 adds nothing, since the pointer was already over a. 35 leaves a and enters
  // b, 45 is still inside b, 5 goes back to a, and 60 lies beyond b's right edge, so only a leave
  // follows.
  const std::vector<std::string> expected{"a:Leave", "b:Enter", "b:Leave", "a:Enter", "a:Leave"};
  EXPECT_EQ(t.log, expected);
  EXPECT_EQ(t.window->hoverChild, nullptr);
}

TEST(ControlEvents, PressesOutsideTheContentCaptureButRaiseNoPress) {
  TwoButtons t;
  Counter presses;
  t.a->flags.clickable = 1;
  // The content is made smaller than the control, so 15,15 hits the control but not its content.
  t.a->contentRect = {0, 0, 9, 9};
  t.a->pressEvent.AddHandler(&presses, &Counter::OnPosition);
  t.native->Press(E::kLeftDown, 15, 15);
  EXPECT_TRUE(t.a->flags.leftPressed);
  EXPECT_EQ(t.window->captureChild, t.a);
  t.native->Press(E::kLeftUp, 15, 15);
  t.native->Press(E::kLeftDown, 5, 5);
  t.native->Tick();
  // Only the second press, at 5,5, lies inside the content.
  EXPECT_EQ(presses.calls, 1);
}

TEST(ControlEvents, UnhandledRightPressesCountAsHandledUnlessPartOfTheParent) {
  TwoButtons t;
  EXPECT_EQ(t.native->Press(E::kRightDown, 5, 5), 1);
  t.native->Press(E::kRightUp, 5, 5);
  t.a->flags.partOfParent = 1;
  t.window->flags.partOfParent = 1;
  // With the flag on both a and the window, nobody on the way up claims the press and the caller
  // gets 0.
  EXPECT_EQ(t.native->Press(E::kRightDown, 5, 5), 0);
}

// Stands in for the GUI module's help: records what the controls ask for.
class HelpRecorder : public YControlHelp {
 public:
  // Registers itself as the help for all controls and takes itself out again when destroyed, so
  // only one recorder can be in use at a time.
  HelpRecorder() { SetControlHelp(this); }
  ~HelpRecorder() override { SetControlHelp(nullptr); }
  int32_t ShowMenu(YControl* control, const YArray<YMenuEntry>& entries) override {
    menuOver = control;
    // The entries are copied, so the test can look at them after the call that passed them has
    // ended.
    menu.assign(entries.begin(), entries.end());
    return answer;
  }
  void ShowControlHelp(YControl* control) override { shown.push_back(control); }
  // Returned as the user's choice. 2 is the command of the Help entry, and 0 stands for a menu
  // closed without a choice.
  int32_t answer = 2;
  YControl* menuOver = nullptr;
  std::vector<YMenuEntry> menu;
  std::vector<YControl*> shown;
};

TEST(ControlEvents, ARightClickOnAControlWithHelpOffersItAndPickingItShowsIt) {
  TwoButtons t;
  HelpRecorder help;
  t.a->help = YString("Gain of the output.");
  EXPECT_EQ(t.native->Press(E::kRightDown, 5, 5), 1);
  t.native->Press(E::kRightUp, 5, 5);
  EXPECT_EQ(help.menuOver, t.a);
  ASSERT_EQ(help.menu.size(), 1u);
  EXPECT_TRUE(help.menu[0].caption == YString("Help"));
  EXPECT_TRUE(help.menu[0].tooltip == YString("Displays information about the control."));
  EXPECT_EQ(help.menu[0].icon, 30);
  EXPECT_EQ(help.menu[0].command, 2);
  EXPECT_EQ(help.shown, std::vector<YControl*>{t.a});

  // Closing the menu without a choice shows nothing.
  help.answer = 0;
  t.native->Press(E::kRightDown, 5, 5);
  t.native->Press(E::kRightUp, 5, 5);
  EXPECT_EQ(help.shown.size(), 1u);

  // No menu without help text, nor where the control uses the right click itself.
  help.menuOver = nullptr;
  t.native->Press(E::kRightDown, 35, 5);
  t.native->Press(E::kRightUp, 35, 5);
  EXPECT_EQ(help.menuOver, nullptr);
  Counter clicks;
  t.a->rightClickEvent.AddHandler(&clicks, &Counter::OnPosition);
  t.native->Press(E::kRightDown, 5, 5);
  t.native->Press(E::kRightUp, 5, 5);
  EXPECT_EQ(help.menuOver, nullptr);
}

TEST(ControlEvents, HelpKeysShowTheHelpOfTheControlUnderThePointer) {
  TwoButtons t;
  HelpRecorder help;
  t.native->MouseMove(35, 5);
  t.native->Key(E::kKeyDown, E::kVkF1);
  t.native->Key(E::kKeyDown, E::kVkH, E::kControl);
  t.native->Key(E::kKeyDown, E::kVkH);
  // F1 and Ctrl+H each show the help of b, where the pointer is. The plain H shows none, so there
  // are two entries and not three. No control was given the focus.
  EXPECT_EQ(help.shown, (std::vector<YControl*>{t.b, t.b}));
  // A window without help keys shows none.
  t.window->flags.helpKeys = 0;
  t.native->Key(E::kKeyDown, E::kVkF1);
  EXPECT_EQ(help.shown.size(), 2u);
}

TEST(ControlEvents, ASwallowingRawInputHandlerStopsTheMoveButNeverSeesKeys) {
  TwoButtons t;
  Counter raw;
  raw.swallow = true;
  t.window->rawInputEvent.AddHandler(&raw, &Counter::OnRaw);
  // The swallowed press is reported as handled, although a never gets it and no capture begins.
  EXPECT_EQ(t.native->Press(E::kLeftDown, 5, 5), 1);
  EXPECT_FALSE(t.a->flags.leftPressed);
  EXPECT_EQ(t.window->captureChild, nullptr);
  t.native->Key(E::kKeyDown, 65);
  // Still 1 from the mouse press: the key did not pass through this handler.
  EXPECT_EQ(raw.calls, 1);
}

TEST(ControlEvents, TabAndShiftTabCycleTheFocusRing) {
  TwoButtons t;
  YControl* c = t.Add(t.window, "c", 60, 0, 20, 20);
  t.window->RelayoutWindow();
  t.a->SetFocus();
  std::string order;
  for (int32_t i = 0; i < 4; ++i) {
    t.native->Key(E::kKeyDown, E::kVkTab);
    order += static_cast<char>(t.window->focusedControl->name.GetAt(0));
  }
  for (int32_t i = 0; i < 4; ++i) {
    t.native->Key(E::kKeyDown, E::kVkTab, E::kShift);
    order += static_cast<char>(t.window->focusedControl->name.GetAt(0));
  }
  // Starting from a, four Tabs give b, c, a, b. Four steps back from that b give a, c, b, a.
  EXPECT_EQ(order, "bcabacba");
  // Alone in the ring, the focused control keeps the focus and hears nothing.
  t.b->flags.tabStop = 0;
  c->flags.tabStop = 0;
  t.log.clear();
  t.native->Key(E::kKeyDown, E::kVkTab);
  EXPECT_EQ(t.window->focusedControl, t.a);
  // The key itself still reaches the control. What is missing is a pair of focus events.
  EXPECT_EQ(t.log, std::vector<std::string>{"a:KeyDown9"});
}

TEST(ControlEvents, AShortcutFiresOnceAndOnlyForItsModifiers) {
  TwoButtons t;
  Counter shortcut;
  // The third argument is false, so the modifiers have to match exactly: Ctrl with Shift is
  // refused below, Ctrl alone is taken.
  t.window->shortcuts.AddShortcut(83, kModifierCtrl, false, 0, &shortcut, &Counter::OnKey);
  t.a->SetFocus();
  EXPECT_EQ(t.native->Key(E::kKeyDown, 83, E::kControl | E::kShift), 0);
  EXPECT_EQ(t.native->Key(E::kKeyDown, 83, E::kControl), 1);
  t.native->Tick();
  EXPECT_EQ(shortcut.calls, 1);
  // A loose entry takes extra modifiers.
  Counter loose;
  t.window->shortcuts.AddShortcut(84, kModifierCtrl, true, 0, &loose, &Counter::OnKey);
  t.native->Key(E::kKeyDown, 84, E::kControl | E::kShift);
  t.native->Tick();
  EXPECT_EQ(loose.calls, 1);
  // A mouse button held does not count, and the shortcut's key-up counts as handled.
  EXPECT_EQ(t.native->Key(E::kKeyDown, 83, E::kControl | E::kLeftButton), 1);
  t.native->Tick();
  EXPECT_EQ(shortcut.calls, 2);
  t.log.clear();
  EXPECT_EQ(t.native->Key(E::kKeyUp, 83, E::kControl), 1);
  // An entry of the window's pre-processing stage takes the key before the focused control
  // sees it; it never matches during normal routing.
  Counter early;
  // One entry sits on the focused control and one on the window. Both are found in the early
  // stage, which makes two calls.
  t.a->shortcuts.AddShortcut(85, 0, false, 1, &early, &Counter::OnKey);
  t.window->shortcuts.AddShortcut(86, 0, false, 1, &early, &Counter::OnKey);
  EXPECT_EQ(t.native->Key(E::kKeyDown, 86), 1);
  EXPECT_EQ(t.native->Key(E::kKeyDown, 85), 1);
  t.native->Tick();
  EXPECT_EQ(early.calls, 2);
  // The one entry is the key-up of 83 sent after the log was cleared. Neither 85 nor 86 reached a
  // as a key-down.
  EXPECT_EQ(t.log, (std::vector<std::string>{"a:KeyUp"}));
}

TEST(ControlEvents, FocusChangesSendLostThenGainedAndTouchTakesNoFocus) {
  TwoButtons t;
  t.a->SetFocus();
  t.log.clear();
  t.b->SetFocus();
  EXPECT_EQ(t.log, (std::vector<std::string>{"a:FocusLost", "b:FocusGained"}));
  t.log.clear();
  t.b->SetFocus();
  // Setting the focus to the control that already has it sends no events.
  EXPECT_TRUE(t.log.empty());
  YControlEvent touch;
  touch.type = E::kLeftDown;
  touch.position = {5, 5};
  // A contact number other than 0 makes this a touch. The point lies over a, so a mouse press
  // there would have moved the focus away from b and started a capture.
  touch.contact = 1;
  t.window->DispatchEvent(touch);
  EXPECT_EQ(t.window->focusedControl, t.b);
  EXPECT_EQ(t.window->captureChild, nullptr);
}

TEST(ControlEvents, AHiddenControlTakesTheFocusOnlyWhileItsWindowIsNotOnScreen) {
  TwoButtons t;
  t.b->flags.visible = 0;
  t.native->visible = false;
  EXPECT_TRUE(t.b->CanTakeFocus());
  EXPECT_FALSE(t.window->IsNativeVisible());
  t.native->visible = true;
  EXPECT_FALSE(t.b->CanTakeFocus());
  // This asks about the native window and not the control, so it is true although b itself is
  // hidden.
  EXPECT_TRUE(t.b->IsNativeVisible());
}

}  // namespace

namespace {

TEST(ControlFocus, AVisiblePopupOfTheChainTakesTheActivation) {
  Tree owner;
  Tree popup(40, 30);
  popup.window->flags.popup = 1;
  popup.window->ownerWindow = owner.window;
  // The link is made in both directions by hand: the popup knows its owner and the owner lists the
  // popup.
  owner.window->ownedWindows.Add(popup.window);
  owner.Show();
  popup.Show();
  // Returns the window that was really activated, which need not be the one it was called on.
  EXPECT_EQ(owner.window->ActivateWindow(), popup.window);
  EXPECT_EQ(popup.native->activations, 1);
  EXPECT_EQ(owner.native->activations, 0);
  // Without it, the window itself is activated and told so.
  popup.window->flags.visible = 0;
  EXPECT_EQ(owner.window->ActivateWindow(), owner.window);
  EXPECT_EQ(owner.native->activations, 1);
  EXPECT_TRUE(owner.window->flags.windowActive);
  EXPECT_EQ(owner.log.back(), "Main:WindowActivated");
  // Both links are cut before the trees go. The popup tree is destroyed first, and the owner would
  // otherwise still list its window.
  owner.window->ownedWindows.Clear();
  popup.window->ownerWindow = nullptr;
}

TEST(ControlFocus, ClearingTheInteractionDropsHoverAndFocus) {
  TwoButtons t;
  t.native->MouseMove(5, 5);
  t.a->SetFocus();
  // Hover and focus are both set up before this, so that each of the checks below sees something
  // being dropped.
  t.window->ClearInteraction();
  EXPECT_EQ(t.window->hoverChild, nullptr);
  EXPECT_FALSE(t.a->flags.hovered);
  EXPECT_EQ(t.window->focusedControl, nullptr);
  EXPECT_EQ(t.window->focusChild, nullptr);
}

// A style with a picture for every cursor number.
class PictureStyle : public YFlatTestStyle {
 public:
  // Gives null outside 0 to 15, so a number such as -1 has no picture in this style.
  YCursorImage* GetCursor(int32_t number) override {
    return number >= 0 && number < 16 ? &pictures[number] : nullptr;
  }
  // The pictures need no content, because the tests compare only their addresses.
  YCursorImage pictures[16];
};

// A window painted with the picture style, under a GUI module.
struct PictureTree {
  PictureTree() {
    style.framed = false;
    tree.window->style = &style;
  }
  // The special mode is reached through the module, so it has to exist first. As the first member
  // it also goes last, after the tree.
  YWindowsModule module;
  // Outlives the tree that paints with it.
  PictureStyle style;
  Tree tree;
};

TEST(ControlEvents, TheCursorFollowsTheSpecialModeTheActivationAndTheStylesPictures) {
  PictureTree screen;
  Tree& tree = screen.tree;
  PictureStyle& style = screen.style;
  LoggingControl* button = tree.Add(tree.window, "Button", 10, 10, 30, 20);
  button->flags.clickable = 1;
  tree.Show();
  YStandInWindow& native = *tree.native;
  // The cursor is chosen when the mouse moves, so each check moves to another x. All values used
  // stay inside the button, which reaches from 10 to 40.
  const auto over = [&](int32_t x) {
    native.MouseMove(x, 15);
    return native.cursor;
  };
  tree.window->flags.windowActive = 0;
  EXPECT_EQ(over(15), 0);
  tree.window->flags.windowActive = 1;
  EXPECT_EQ(over(16), 4);
  EXPECT_EQ(native.cursorImage, &style.pictures[4]);
  // A special mode shows the wait cursor over every control, and the cursor comes back after.
  YWindows::Get()->BeginSpecialMode();
  EXPECT_EQ(over(17), 1);
  EXPECT_EQ(native.cursorImage, &style.pictures[1]);
  YWindows::Get()->EndSpecialMode();
  EXPECT_EQ(over(18), 4);
  // The editor that leaves the keys to its host shows its controls' cursors while inactive.
  tree.window->flags.windowActive = 0;
  tree.window->flags.toolWindow = 1;
  // Off comes first and shows cursor 4 in the inactive window. Switched on, the same window is
  // treated like any other inactive one and shows 0.
  for (const bool keyboard : {false, true}) {
    SCOPED_TRACE(keyboard ? "keyboard input on" : "keyboard input off");
    ygpu::Settings().EnablePluginKeyboardInput = keyboard;
    EXPECT_EQ(over(keyboard ? 19 : 20), keyboard ? 0 : 4);
  }
  // The setting is shared by the whole process and must not stay changed for later tests.
  ygpu::Settings().EnablePluginKeyboardInput = false;
}

// Two controls over the same place: the one the pointer finds first and its sibling below,
// which is asked when the first passes. A picture of a control's own is shown with whatever
// number it gives; without one the style's picture of the number is shown.
TEST(ControlEvents, AControlsOwnCursorPictureIsShownAndOnlyABareMinusOnePassesOn) {
  PictureTree screen;
  Tree& tree = screen.tree;
  PictureStyle& style = screen.style;
  LoggingControl* below = tree.Add(tree.window, "Below", 10, 10, 30, 20);
  LoggingControl* above = tree.Add(tree.window, "Above", 10, 10, 30, 20);
  tree.Show();
  tree.window->flags.windowActive = 1;
  YStandInWindow& native = *tree.native;
  YCursorImage abovePicture;
  YCursorImage belowPicture;
  // Which of the two controls is found first is asked and not assumed, so the cases hold for
  // either stacking order.
  const YControl* first = tree.window->FindControlAt({15, 15}, true);
  ASSERT_TRUE(first == above || first == below);
  LoggingControl* asked = first == above ? above : below;
  LoggingControl* sibling = first == above ? below : above;
  asked->ownCursor = sibling->ownCursor = true;
  // A -1 passes the question on only when it comes without a picture: in the first case it is
  // shown together with the picture, in the fourth the sibling answers. If both pass, the result
  // is cursor 0 with the style's picture for it.
  const struct {
    int32_t askedNumber;
    const YCursorImage* askedPicture;
    int32_t siblingNumber;
    const YCursorImage* siblingPicture;
    int32_t shown;
    const YCursorImage* shownPicture;
  } cases[] = {
      {-1, &abovePicture, 4, &belowPicture, -1, &abovePicture},
      {3, &abovePicture, 4, nullptr, 3, &abovePicture},
      {3, nullptr, 4, nullptr, 3, &style.pictures[3]},
      {-1, nullptr, 4, &belowPicture, 4, &belowPicture},
      {-1, nullptr, 5, nullptr, 5, &style.pictures[5]},
      {-1, nullptr, -1, nullptr, 0, &style.pictures[0]},
  };
  int32_t x = 15;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.askedNumber * 10 + c.siblingNumber);
    asked->cursorNumber = c.askedNumber;
    asked->cursorPicture = c.askedPicture;
    sibling->cursorNumber = c.siblingNumber;
    sibling->cursorPicture = c.siblingPicture;
    // A new x for every case makes the window choose the cursor again. Six cases starting at 15
    // end at 20, still inside both controls.
    native.MouseMove(x++, 15);
    EXPECT_EQ(native.cursor, c.shown);
    EXPECT_EQ(native.cursorImage, c.shownPicture);
  }
}

}  // namespace
