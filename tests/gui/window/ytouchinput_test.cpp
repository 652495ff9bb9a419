/*
 * Drives YTouchInput with made-up contacts over a small control tree and checks which mouse events
 * the touched control receives. Each test sends contacts through Touch::Send with its own
 * timestamps, so no real time passes, and then looks at the pad's log. The pad's answer decides
 * whether it took an event, which can change what is sent next. One YTouchInput per fixture
 * remembers earlier taps and held contacts, so the order of calls within a test matters.
 */
#include "gui/window/ytouchinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../controlbase/control_test_util.h"
#include "core/yexception.h"

using controltest::LoggingControl;
using controltest::Tree;

namespace {

using E = YControlEvent;
using C = YTouchContact;

// Logs where each press and release arrived and whether controls could move the cursor then.
class TouchTarget : public LoggingControl {
 public:
  using LoggingControl::LoggingControl;
  // Records before it throws or delegates, so a failing handler's press is still listed. The range
  // test relies on the button events lying together in the enumeration; events outside it leave
  // the lists alone.
  int32_t ProcessEvent(YControlEvent& event) override {
    if (event.type >= E::kLeftDown && event.type <= E::kMiddleDoubleClick) {
      positions.push_back(event.position);
      contacts.push_back(event.contact);
      if (cursorFlag != nullptr) cursorAllowed.push_back(*cursorFlag);
    }
    if (throwOnEvent) ThrowYException(YString::ConstructFromAscii("broken"));
    return LoggingControl::ProcessEvent(event);
  }
  std::vector<YPoint> positions;
  std::vector<int32_t> contacts;
  std::vector<bool> cursorAllowed;
  bool* cursorFlag = nullptr;
  bool throwOnEvent = false;
};

// The pad covers 0 to 249 both ways in a window of 300 by 300, so a contact at (280, 280) misses
// it. As the pad starts at the origin, window and pad coordinates are the same.
struct Touch : Tree {
  Touch() : Tree(300, 300) {
    pad = new TouchTarget(window, "pad", &log);
    pad->position = {0, 0};
    pad->size = {250, 250};
    pad->contentRect = {0, 0, 249, 249};
    Show();
  }
  int32_t Send(C::Phase phase, int64_t id, int32_t x, int32_t y, uint64_t now,
               bool inContact = true, int32_t button = 0) {
    C contact;
    contact.phase = phase;
    contact.pointerId = id;
    contact.position = {x, y};
    contact.inContact = inContact;
    contact.button = button;
    return touch.ProcessTouch(window, contact, now, surroundings);
  }
  // Only the presses and releases the pad itself saw: the focus that follows a press and the
  // window's own handling are the control tree's.
  std::vector<std::string> PadLog() const {
    std::vector<std::string> own;
    for (const std::string& entry : log) {
      if (entry.rfind("pad:", 0) == 0 && entry.find("Focus") == std::string::npos)
        own.push_back(entry);
    }
    return own;
  }
  TouchTarget* pad;
  YTouchInput touch;
  YTouchSurroundings surroundings;
};

TEST(TouchInput, ASecondTapIsADoubleClickOnlyWhenQuickAndNearAfterTheFirstLifted) {
  struct Case {
    uint64_t dt;
    int32_t dx;
    int32_t answer;
    std::vector<std::string> second;
  };
  // The last two rows each change one value of the first: 450 ms is too late and 16 px too far.
  // The limits therefore lie between 300 and 450 ms and between 10 and 16 px.
  const Case cases[] = {
      {300, 10, 1, {"pad:LeftDouble"}},
      // Nobody takes the double click, so it is handed over again as a press. Each unhandled
      // hand-over reaches the pad directly and once more through the window's dispatch.
      {300, 10, 0, {"pad:LeftDouble", "pad:LeftDouble", "pad:LeftDown", "pad:LeftDown"}},
      {450, 10, 1, {"pad:LeftDown"}},
      {300, 16, 1, {"pad:LeftDown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dt) + " ms, " + std::to_string(c.dx) + " px");
    Touch t;
    t.pad->answer = c.answer;
    // The two taps use different pointer ids, so the match rests on time and place and not on the
    // id.
    t.Send(C::kDown, 7, 20, 20, 1000);
    t.Send(C::kUp, 7, 20, 20, 1050);
    t.log.clear();
    t.Send(C::kDown, 8, 20 + c.dx, 20, 1000 + c.dt);
    EXPECT_EQ(t.PadLog(), c.second);
  }
}

TEST(TouchInput, ADoubleClickIsNotRepeatedByAThirdQuickTap) {
  Touch t;
  t.pad->answer = 1;
  // The third tap comes 100 ms after the second, well within the time limit, but the double click
  // has used up the pair, so it counts as a plain press.
  for (uint64_t now : {1000u, 1100u, 1200u}) {
    t.Send(C::kDown, 1, 20, 20, now);
    t.Send(C::kUp, 1, 20, 20, now + 20);
  }
  const std::vector<std::string> expected{"pad:LeftDown", "pad:LeftUp",   "pad:LeftDouble",
                                          "pad:LeftUp",   "pad:LeftDown", "pad:LeftUp"};
  EXPECT_EQ(t.PadLog(), expected);
}

TEST(TouchInput, AQuickSecondFingerIsARightClick) {
  for (bool firstLiftsFirst : {true, false}) {
    SCOPED_TRACE(firstLiftsFirst ? "first finger lifts first" : "second finger lifts first");
    Touch t;
    t.pad->answer = 1;
    t.Send(C::kDown, 1, 10, 10, 1000);
    EXPECT_EQ(t.Send(C::kDown, 2, 110, 10, 1150), 1);
    // The lifts are sent at (0, 0), so a release taken from the lift's position instead of the
    // press's would fail the check of positions[1].
    t.Send(C::kUp, firstLiftsFirst ? 1 : 2, 0, 0, 1300);
    t.Send(C::kUp, firstLiftsFirst ? 2 : 1, 0, 0, 1310);
    const std::vector<std::string> expected{"pad:LeftDown", "pad:LeftUp", "pad:RightDown",
                                            "pad:RightUp"};
    EXPECT_EQ(t.PadLog(), expected);
    ASSERT_GE(t.pad->positions.size(), 3u);
    // The first finger's press is released where it went down.
    EXPECT_EQ(t.pad->positions[1].x, 10);
    EXPECT_EQ(t.pad->positions[2].x, 10);
    EXPECT_EQ(t.pad->contacts[2], 2);
  }
}

TEST(TouchInput, ASlowOrFarSecondFingerIsItsOwnPress) {
  const struct {
    // A right click came from 150 ms and 100 px. The first row only adds time and the second only
    // distance, and either is enough for a separate press.
    uint64_t dt;
    int32_t x;
  } cases[] = {{250, 110}, {150, 160}};
  for (const auto& c : cases) {
    Touch t;
    t.pad->answer = 1;
    t.Send(C::kDown, 1, 10, 10, 1000);
    t.Send(C::kDown, 2, c.x, 10, 1000 + c.dt);
    t.Send(C::kUp, 2, c.x, 10, 1000 + c.dt + 10);
    const std::vector<std::string> expected{"pad:LeftDown", "pad:LeftDown", "pad:LeftUp"};
    EXPECT_EQ(t.PadLog(), expected);
  }
}

TEST(TouchInput, ASixteenthContactFreesEverySlotAndTakesTheFirst) {
  Touch t;
  t.pad->answer = 1;
  // The presses come 10 seconds apart, so none pairs with the one before it as a double or right
  // click.
  for (int64_t id = 1; id <= YTouchInput::kSlots; ++id) t.Send(C::kDown, id, 10, 10, 10000 * id);
  EXPECT_EQ(t.touch.GetContactCount(), YTouchInput::kSlots);
  t.Send(C::kDown, 16, 10, 10, 500000);
  EXPECT_EQ(t.touch.GetSlotPointer(0), 16);
  EXPECT_EQ(t.touch.GetContactCount(), 1);
  t.log.clear();
  // A freed contact's lift reaches nobody.
  EXPECT_EQ(t.Send(C::kUp, 3, 10, 10, 500100), 0);
  EXPECT_TRUE(t.PadLog().empty());
}

TEST(TouchInput, HoverWithoutContactAndContactsBesideEveryControlReachNobody) {
  Touch t;
  EXPECT_EQ(t.Send(C::kUpdate, 4, 10, 10, 1000, false), 0);
  EXPECT_EQ(t.Send(C::kDown, 4, 10, 10, 1000, false), 0);
  EXPECT_EQ(t.touch.FindPointerSlot(4, false), -1);
  // Down outside the pad: the contact holds a slot but its moves and lift go nowhere.
  t.Send(C::kDown, 5, 280, 280, 2000);
  // Both points lie over the pad, so the empty log shows that the target is settled at the press
  // and not looked up again.
  t.Send(C::kUpdate, 5, 20, 20, 2010);
  t.Send(C::kUp, 5, 20, 20, 2020);
  EXPECT_TRUE(t.PadLog().empty());
  EXPECT_EQ(t.touch.FindPointerSlot(5, false), -1);
}

TEST(TouchInput, ButtonsPickTheirEventsAndControlsCannotMoveTheCursorMeanwhile) {
  Touch t;
  bool cursorMoves = true;
  // ProcessTouch and the pad share this flag: it is false while an event is delivered and true
  // again afterwards.
  t.surroundings.cursorMovesAllowed = &cursorMoves;
  t.pad->cursorFlag = &cursorMoves;
  t.pad->answer = 1;
  t.Send(C::kDown, 1, 10, 10, 1000, true, 2);
  t.Send(C::kUp, 1, 10, 10, 1010, true, 2);
  const std::vector<std::string> expected{"pad:MiddleDown", "pad:MiddleUp"};
  EXPECT_EQ(t.PadLog(), expected);
  EXPECT_EQ(t.pad->cursorAllowed, (std::vector<bool>{false, false}));
  EXPECT_TRUE(cursorMoves);
}

TEST(TouchInput, AFailingHandlerGivesNoResultAndLeavesTheSlotsUsable) {
  Touch t;
  bool cursorMoves = true;
  t.surroundings.cursorMovesAllowed = &cursorMoves;
  // The exception stays inside ProcessTouch, which answers 0, restores the cursor flag and still
  // frees the slot on the lift.
  t.pad->throwOnEvent = true;
  EXPECT_EQ(t.Send(C::kDown, 1, 10, 10, 1000), 0);
  EXPECT_EQ(t.Send(C::kUp, 1, 10, 10, 1010), 0);
  EXPECT_TRUE(cursorMoves);
  EXPECT_EQ(t.touch.GetContactCount(), 0);
}

TEST(TouchInput, AForgottenControlGetsNoMoreEvents) {
  Touch t;
  t.pad->answer = 1;
  t.Send(C::kDown, 1, 10, 10, 1000);
  t.touch.ForgetControl(t.pad);
  t.log.clear();
  t.Send(C::kUpdate, 1, 12, 10, 1010);
  EXPECT_EQ(t.Send(C::kUp, 1, 12, 10, 1020), 0);
  EXPECT_TRUE(t.PadLog().empty());
}

}  // namespace
