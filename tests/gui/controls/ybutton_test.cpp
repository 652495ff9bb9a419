/*
 * Drives push buttons and repeater buttons with window events and direct calls, and counts the
 * clicks that come out. A click is normally only posted, so the tests run the pending events of
 * GlobalEventQueue before they read a counter. A button with a nonzero modalValue is different:
 * its action runs inside Click. Input sent through the window uses window coordinates while
 * handlers get control coordinates, so a button placed at (10, 10) reports both numbers less by
 * 10.
 */
#include "gui/controls/ybutton.h"

#include <gtest/gtest.h>

#include <memory>

#include "controls_test_util.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using controlstest::Counter;
using controlstest::ManualTime;
using testutil::T;
using controlstest::Place;
using controltest::Tree;

constexpr uint8_t kCtrl = YControlEvent::kControl;
constexpr uint8_t kAlt = YControlEvent::kAlt;
constexpr uint8_t kShift = YControlEvent::kShift;

// The button covers (10, 10) to (49, 29) of a 100 x 60 window, which leaves room for a release
// outside it, such as at (90, 50). The handler is added before the window is shown, and clicks
// reach the counter only through Deliver.
struct ButtonWindow {
  ButtonWindow() {
    button = Place(new YButton(t.window, T("B"), YCaptionHandle(YString("Go"), 24)), 10, 10, 40, 20);
    button->buttonClickEvent.AddHandler(&clicks, &Counter::OnPosition);
    t.Show();
  }
  void Deliver() { GlobalEventQueue.ExecutePendingEvents(); }
  Tree t{100, 60};
  YButton* button;
  Counter clicks;
};

// The press and the release differ by one pixel to show which of them is reported: (21, 16) less
// (10, 10) is (11, 6), the place of the release, where the press would have given (10, 5).
TEST(YButton, APressAndReleaseInsideClicksOnceWithTheLocalPosition) {
  ButtonWindow w;
  w.t.native->Press(YControlEvent::kLeftDown, 20, 15);
  w.t.native->Press(YControlEvent::kLeftUp, 21, 16);
  w.Deliver();
  EXPECT_EQ(w.clicks.count, 1);
  EXPECT_EQ(w.clicks.last, (YPoint{11, 6}));
}

TEST(YButton, AReleaseOutsideCancelsThePressAndDropsTheOnLook) {
  ButtonWindow w;
  w.t.native->Press(YControlEvent::kLeftDown, 20, 15);
  uint8_t state = 0;
  // Bit 8 of the visual state is the pressed look, and it must be there while the mouse button is
  // still down, before any click is posted.
  w.button->GetVisualState(state);
  EXPECT_NE(state & 8, 0);
  w.t.native->MouseMove(90, 50, YControlEvent::kLeftButton);
  w.t.native->Press(YControlEvent::kLeftUp, 90, 50);
  w.Deliver();
  EXPECT_EQ(w.clicks.count, 0);
  // The byte goes in again with bit 8 still set from the first read, so GetVisualState has to
  // clear the bit and not merely refrain from setting it.
  w.button->GetVisualState(state);
  EXPECT_EQ(state & 8, 0);
}

TEST(YButton, AReleaseOrKeyUpWithoutItsPressClicksNothing) {
  ButtonWindow w;
  w.button->SetFocus();
  // An Enter pressed elsewhere (which opened this window) releases here.
  w.t.native->Key(YControlEvent::kKeyUp, YControlEvent::kVkEnter);
  // The release goes straight to the button, past the window's own mouse handling. The event is
  // static because the lambda returns its address, which would dangle for a local.
  w.button->ProcessEvent(*[] {
    static YControlEvent up;
    up.type = YControlEvent::kLeftUp;
    up.position = {20, 15};
    return &up;
  }());
  w.Deliver();
  EXPECT_EQ(w.clicks.count, 0);
  // The same key with its press does click, which shows that the count of 0 above came from the
  // lacking press and not from Enter being ignored.
  w.t.native->Key(YControlEvent::kKeyDown, YControlEvent::kVkEnter);
  w.t.native->Key(YControlEvent::kKeyUp, YControlEvent::kVkEnter);
  w.Deliver();
  EXPECT_EQ(w.clicks.count, 1);
}

// A default button sees Enter through ProcessGlobalEvent without having the focus. It has to
// remember the key down: the key that opened a dialog is often released only once the dialog is
// up, and must not confirm it.
TEST(YButton, ADefaultButtonClicksOnlyForAnEnterItSawGoDown) {
  ButtonWindow w;
  w.button->SetDefaultButton();
  EXPECT_EQ(w.button->font, 1);
  YControlEvent up;
  up.type = YControlEvent::kKeyUp;
  up.key = YControlEvent::kVkEnter;
  EXPECT_EQ(w.button->ProcessGlobalEvent(up), 0);
  w.Deliver();
  EXPECT_EQ(w.clicks.count, 0);
  // The copy keeps the Enter key and changes only the type, so press and release belong together.
  YControlEvent down = up;
  down.type = YControlEvent::kKeyDown;
  w.button->ProcessGlobalEvent(down);
  w.button->ProcessGlobalEvent(up);
  w.Deliver();
  EXPECT_EQ(w.clicks.count, 1);
}

// Ctrl and Alt together block the press, but adding Shift lets it through again, and Ctrl alone
// does not block. A test for the two bits alone would therefore wrongly swallow the case with all
// three.
TEST(YButton, CtrlAltPressesAreSwallowedButCtrlAltShiftPresses) {
  struct Case {
    uint8_t modifiers;
    int32_t clicks;
  };
  for (const Case c : {Case{kCtrl | kAlt, 0}, Case{kCtrl | kAlt | kShift, 1}, Case{kCtrl, 1}}) {
    // A new window for each case keeps the clicks of one from adding to the next.
    ButtonWindow w;
    w.t.native->Press(YControlEvent::kLeftDown, 20, 15, c.modifiers);
    w.t.native->Press(YControlEvent::kLeftUp, 20, 15, c.modifiers);
    w.Deliver();
    // The cast makes the message print a number, since a uint8_t would be streamed as a character.
    EXPECT_EQ(w.clicks.count, c.clicks) << int(c.modifiers);
  }
}

// The second press arrives as kLeftDoubleClick and not as kLeftDown. The button must take it as a
// press too, or the second release would have nothing to complete and the count would stay at 1.
TEST(YButton, ADoubleClickClicksTwice) {
  ButtonWindow w;
  w.t.native->Press(YControlEvent::kLeftDown, 20, 15);
  w.t.native->Press(YControlEvent::kLeftUp, 20, 15);
  w.t.native->Press(YControlEvent::kLeftDoubleClick, 20, 15);
  w.t.native->Press(YControlEvent::kLeftUp, 20, 15);
  w.Deliver();
  EXPECT_EQ(w.clicks.count, 2);
}

TEST(YButton, SwitchingAloneAndInAGroup) {
  ButtonWindow w;
  YButton* b = w.button;
  // Not switchable: the flag stays, the events still come.
  Counter changes;
  b->changeEvent.AddHandler(&changes, &Counter::OnEvent);
  b->Click({});
  w.Deliver();
  EXPECT_FALSE(b->IsOn());
  EXPECT_EQ(changes.count, 1);
  EXPECT_EQ(w.clicks.count, 1);

  // From here on the state is read without Deliver, because Click changes it at once and posts
  // only the events.
  b->buttonFlags |= YButton::kSwitchable;
  b->Click({});
  EXPECT_TRUE(b->IsOn());
  b->Click({});
  EXPECT_FALSE(b->IsOn());

  int32_t group = 0;
  // With a group variable the button is on when the variable equals its switched value. The
  // variable starts at 0 and the value is 3, so the button is off, and a click selects it by
  // writing 3.
  b->SetGroupVariable(&group);
  b->SetSwitchedValue(3);
  b->Click({});
  EXPECT_EQ(group, 3);
  b->Click({});
  EXPECT_EQ(group, 3) << "a selected member stays selected";
  // This flag lets a click on the selected member clear the group. The variable then becomes -1,
  // which does not match the value 3, so the button reads as off.
  b->buttonFlags |= YButton::kUnswitchable;
  b->Click({});
  EXPECT_EQ(group, -1);
  EXPECT_FALSE(b->IsOn());
}

// The keywords match in other cases than their captions, as "no" does. Text that is no keyword
// gives 0 just like empty text, and that includes "close", although the standard Close button
// carries the result 2.
TEST(YButton, ModalValuesReadFromTheKeywordTable) {
  EXPECT_EQ(ParseModalValue(YString("Cancel")), 2);
  EXPECT_EQ(ParseModalValue(YString("OK")), 1);
  EXPECT_EQ(ParseModalValue(YString("no")), 4);
  EXPECT_EQ(ParseModalValue(YString("close")), 0);
  EXPECT_EQ(ParseModalValue(YString()), 0);
}

TEST(YButton, StandardButtonsCarryTheirCaptionAndResult) {
  Tree t;
  struct Case {
    YStandardButton kind;
    const char* caption;
    int32_t result;
  };
  // Close shares the result 2 with Cancel, so a dialog cannot tell them apart by result. Process
  // has 0, the value with which a click stays queued and does not run its action at once.
  for (const Case c : {Case{YStandardButton::kOk, "Ok", 1}, Case{YStandardButton::kCancel, "Cancel", 2},
                       Case{YStandardButton::kClose, "Close", 2}, Case{YStandardButton::kYes, "Yes", 3},
                       Case{YStandardButton::kNo, "No", 4}, Case{YStandardButton::kProcess, "Process", 0}}) {
    YButton b(t.window, T("S"), c.kind);
    EXPECT_EQ(b.modalValue, c.result) << c.caption;
    EXPECT_EQ(b.GetCaptionText(), YString::ConstructFromAscii(c.caption));
    EXPECT_EQ(b.minimalClientSize.y, 24);
    EXPECT_EQ(b.flags.upperCase, 0) << "a button's caption keeps its case";
  }
  YRepeaterButton repeater(t.window, T("R"), YCaptionHandle(YString("r"), 24));
  EXPECT_EQ(repeater.flags.upperCase, 0);
}

TEST(YButton, DescriptionAndWindowStateRoundTrip) {
  Tree t;
  int32_t group = 0;
  YButton b(t.window, T("B"), YCaptionHandle(YString("x"), 24));
  YXmlItem element;
  // SetAttribute returns the stored variant, which is then given its typed value. The modal value
  // is text and goes through the keywords, so "Yes" becomes 3.
  element.SetAttribute("switchable", YVariant()).SetInt8(1);
  element.SetAttribute("switchedvalue", YVariant()).SetInt32(5);
  element.SetAttribute("modalvalue", YVariant()).SetText(YString("Yes"));
  element.SetAttribute("showbackground", YVariant()).SetInt8(0);
  b.LoadDescription(element);
  EXPECT_NE(b.buttonFlags & YButton::kSwitchable, 0);
  EXPECT_EQ(b.switchedValue, 5);
  EXPECT_EQ(b.modalValue, 3);
  EXPECT_EQ(b.controlType, kControlNoBackground);

  b.SetGroupVariable(&group);
  // The group now holds the button's switched value 5, so the state is saved while the button is
  // on.
  group = 5;
  YXmlItem state;
  EXPECT_TRUE(b.SaveWindowState(state));
  // Another value takes the selection, so the 5 read after loading must have been written by
  // LoadWindowState.
  group = 1;
  b.LoadWindowState(state);
  EXPECT_EQ(group, 5);
  // A selected button stays selected.
  b.LoadWindowState(state);
  EXPECT_EQ(group, 5);
}

TEST(YButton, AFlatButtonTintsOnlyWhenHotOrOn) {
  ButtonWindow w;
  w.button->SetFramed(false);
  w.button->flags.hotTracking = 1;
  // Repaints the button alone and returns the fills that cover its whole area. The corners are
  // inclusive: 10 + 40 - 1 = 49 and 10 + 20 - 1 = 29. Clearing the recorder first keeps fills of
  // an earlier repaint out of the count.
  auto fills = [&] {
    w.t.native->recorder.Clear();
    w.button->Invalidate();
    w.t.native->Tick();
    std::vector<std::string> out;
    for (const std::string& line : w.t.native->recorder.GetLog()) {
      if (line.rfind("FillRectangle({10,10,49,29}", 0) == 0) out.push_back(line);
    }
    return out;
  };
  EXPECT_TRUE(fills().empty());
  w.button->flags.hovered = 1;
  // The flat style's colour 1 is opaque black: a hover tint of alpha 30.
  ASSERT_EQ(fills().size(), 1u);
  // The alpha is the top byte of the colour, and 30 is 0x1e. The size is asserted before this line
  // because indexing an empty vector is undefined.
  EXPECT_NE(fills()[0].find("0x1e"), std::string::npos) << fills()[0];
  w.button->flags.hovered = 0;
  w.button->buttonFlags |= YButton::kSwitchable;
  // The state is written directly, without a click, so the look is the only thing that changes.
  w.button->switched.Put(1);
  // On: black stretches to white at alpha 230.
  ASSERT_EQ(fills().size(), 1u);
  EXPECT_NE(fills()[0].find("0xe6ffffff"), std::string::npos) << fills()[0];
  // The button is still on, but a background alpha of 0 suppresses the fill altogether.
  w.button->backgroundAlpha = 0;
  EXPECT_TRUE(fills().empty());
}

// Counts how often it is told its action changed and what the action was then.
class ActionButton : public YButton {
 public:
  using YButton::YButton;
  // Reads the action back during the call, so a test can tell that the new action was already
  // stored when the notice came.
  void OnActionChanged() override {
    ++changes;
    seen = GetAction();
  }
  int32_t changes = 0;
  // This is a counted reference: it keeps the action alive and has to be included wherever a test
  // checks use_count.
  YButtonActionRef seen;
};

TEST(YButton, SetActionLetsTheOldActionGoAndSharesTheNewOne) {
  Tree t{100, 60};
  auto* button = Place(new ActionButton(t.window, T("B"), YCaptionHandle(YString("Go"), 24)), 10, 10, 40, 20);
  Counter first;
  Counter second;
  auto a = std::make_shared<YButtonAction>(
      YEventHandler::Make<YControlPositionArgs>(&first, &Counter::OnPosition));
  std::weak_ptr<YButtonAction> watchA = a;
  button->SetAction(a);
  EXPECT_EQ(button->changes, 1);
  EXPECT_EQ(button->seen, a);
  a.reset();
  // Drops the copy taken in OnActionChanged, which leaves the button as the only owner.
  button->seen.reset();
  // The button's reference keeps the action alive.
  ASSERT_FALSE(watchA.expired());
  button->Click({1, 2});
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(first.count, 1);

  auto b = std::make_shared<YButtonAction>(
      YEventHandler::Make<YControlPositionArgs>(&second, &Counter::OnPosition));
  button->SetAction(b);
  // The last reference to the old action was the button's.
  EXPECT_TRUE(watchA.expired());
  EXPECT_EQ(button->changes, 2);
  // The three owners are the local b, the button and the button's seen member, which
  // OnActionChanged has just refilled.
  EXPECT_EQ(b.use_count(), 3);
  button->Click({5, 6});
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(first.count, 1);
  EXPECT_EQ(second.count, 1);
  EXPECT_EQ(second.last, (YPoint{5, 6}));

  // A dialog button runs its action before it closes the window; an empty one runs nothing.
  button->modalValue = 1;
  // The queue is not run before the count is read, so the action must have run inside Click.
  button->Click({0, 0});
  EXPECT_EQ(second.count, 2);
  button->SetAction({});
  EXPECT_EQ(button->changes, 3);
  // Setting an empty action also refills seen with an empty reference, so only the local b is
  // left.
  EXPECT_EQ(b.use_count(), 1);
  button->modalValue = 0;
  button->Click({0, 0});
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(second.count, 2);
}

// Counts its calls where the count outlives it.
struct OutlivedReceiver : YEventReceiver {
  // The count is kept outside the object, so it can still be read after the receiver is deleted.
  explicit OutlivedReceiver(int32_t* counter) : calls(counter) {}
  void OnPosition(YControlPositionArgs*) { ++*calls; }
  int32_t* calls;
};

TEST(YButton, AnActionWhoseReceiverDiedIsNotCalled) {
  Tree t{100, 60};
  // The same kind of action with a receiver that lives shows that the clicks do run actions.
  auto* button = Place(new YButton(t.window, T("B"), YCaptionHandle(YString("Go"), 24)), 10, 10, 40, 20);
  auto* other = Place(new YButton(t.window, T("C"), YCaptionHandle(YString("Go"), 24)), 50, 10, 40, 20);
  int32_t deadCalls = 0;
  int32_t liveCalls = 0;
  // Held by a unique_ptr so that the test can destroy it between the click and the run of the
  // queue.
  auto receiver = std::make_unique<OutlivedReceiver>(&deadCalls);
  OutlivedReceiver live(&liveCalls);
  button->SetAction(std::make_shared<YButtonAction>(
      YEventHandler::Make<YControlPositionArgs>(receiver.get(), &OutlivedReceiver::OnPosition)));
  other->SetAction(std::make_shared<YButtonAction>(
      YEventHandler::Make<YControlPositionArgs>(&live, &OutlivedReceiver::OnPosition)));
  button->Click({1, 1});
  other->Click({1, 1});
  receiver.reset();
  // The click posted before the receiver died must not reach it.
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(deadCalls, 0);
  EXPECT_EQ(liveCalls, 1);
  // Nor does a dialog button's click, which runs its action at once.
  button->modalValue = 1;
  other->modalValue = 1;
  button->Click({1, 1});
  other->Click({1, 1});
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(deadCalls, 0);
  EXPECT_EQ(liveCalls, 2);
}

// The press clicks at once, and each later delay is nine tenths of the one before, rounded down:
// 500, 450, 405, 364, 327, 294, 264, 237. Their running sums are the expected times, ending at
// 2841. The release at 2846 comes before the next click, due 213 later, and adds none itself.
TEST(YRepeaterButton, HeldItClicksAtTheShrinkingDelays) {
  ManualTime time;
  Tree t;
  auto* b = Place(new YRepeaterButton(t.window, T("R"), YCaptionHandle(YString("+"), 24)), 0, 0, 20, 20);
  Counter clicks;
  b->buttonClickEvent.AddHandler(&clicks, &Counter::OnPosition);
  t.Show();
  t.native->Press(YControlEvent::kLeftDown, 5, 5);
  GlobalEventQueue.ExecutePendingEvents();
  time.Advance(2846);
  t.native->Press(YControlEvent::kLeftUp, 5, 5);
  time.Advance(1000);
  EXPECT_EQ(clicks.times,
            (std::vector<int64_t>{0, 500, 950, 1355, 1719, 2046, 2340, 2604, 2841}));
  EXPECT_FALSE(b->timer.IsRunning());
}

TEST(YRepeaterButton, TheDelayNeverDropsBelowFortyMilliseconds) {
  ManualTime time;
  Tree t;
  YRepeaterButton b(t.window, T("R"), YCaptionHandle(YString("+"), 24));
  b.OnKeyPress({});
  // Calling OnTimer directly needs no time to pass. From 500, shrinking by a tenth goes below 40
  // within 24 steps, so 40 calls run well past the point where the limit has to hold.
  for (int32_t i = 0; i < 40; ++i) b.OnTimer();
  EXPECT_EQ(b.period, 40);
  b.OnKeyRelease({});
  EXPECT_FALSE(b.timer.IsRunning());
}

TEST(YRepeaterButton, ALayoutWhileHeldStopsTheRepeat) {
  ManualTime time;
  Tree t;
  auto* b = Place(new YRepeaterButton(t.window, T("R"), YCaptionHandle(YString("+"), 24)), 0, 0, 20, 20);
  Counter clicks;
  b->buttonClickEvent.AddHandler(&clicks, &Counter::OnPosition);
  t.Show();
  t.native->Press(YControlEvent::kLeftDown, 5, 5);
  GlobalEventQueue.ExecutePendingEvents();
  time.Advance(600);
  // The clicks so far came at 0 and 500, and the next would be due at 950. No release is sent, so
  // only the layout can have stopped the timer.
  ASSERT_EQ(clicks.count, 2);
  b->UpdateGeometry();
  EXPECT_FALSE(b->timer.IsRunning());
  time.Advance(2000);
  EXPECT_EQ(clicks.count, 2);
}

}  // namespace
