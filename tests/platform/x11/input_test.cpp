/*
 * Feeds made-up key symbols, button numbers and press times to the input translation and compares
 * the results, without an X display. Key symbols and buttons are mapped by functions that take all
 * they need as arguments. DoubleClicks instead remembers earlier presses, so the order of its
 * Press calls decides each result.
 */
#include "x11/input.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

using platform::x11::DoubleClicks;
using platform::x11::KeySymToVirtualKey;
using platform::x11::PointerButton;
using platform::x11::TranslateButton;

TEST(X11Input, KeySymbolsMapToTheVirtualKeysOfTheKeyTables) {
  // Letters give the upper-case code whatever the symbol's case (XK_a is 65), and the keypad 7 has
  // its own code, 103, apart from the digit row's. Zero and a value wider than 32 bits both give
  // 0.
  const struct {
    uint64_t keysym;
    int32_t vk;
  } cases[] = {
      {XK_Tab, 9},
      {XK_ISO_Left_Tab, 9},
      {XK_Escape, 27},
      {XK_Return, 13},
      {XK_BackSpace, 8},
      {XK_Delete, 46},
      {XK_Left, 37},
      {XK_Down, 40},
      {XK_Home, 36},
      {XK_Next, 34},
      {XK_F1, 112},
      {XK_F12, 123},
      {XK_a, 65},
      {XK_Z, 90},
      {XK_h, 72},
      {XK_0, 48},
      {XK_9, 57},
      {XK_KP_7, 103},
      {XK_Shift_R, 16},
      {XK_Control_L, 17},
      {XK_Alt_L, 18},
      {XK_space, 32},
      // Symbols without a key code of their own reach controls as characters only.
      {XK_EuroSign, 0},
      {XK_odiaeresis, 0},
      {0, 0},
      {0xFFFFFFFFFFull, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KeySymToVirtualKey(c.keysym), c.vk) << std::hex << c.keysym;
}

TEST(X11Input, ButtonsBecomePressesAndTheWheelStepsOnItsPressOnly) {
  // X numbers the middle button 2 and the right one 3, but the index puts right at 1 and middle at
  // 2. A release keeps the kind kPress. X sends a press and a release for each wheel notch, so
  // counting both would scroll twice.
  const struct {
    uint32_t button;
    bool press;
    PointerButton::Kind kind;
    int32_t index;
    int32_t delta;
  } cases[] = {
      {1, true, PointerButton::kPress, 0, 0},    {3, false, PointerButton::kPress, 1, 0},
      {2, true, PointerButton::kPress, 2, 0},    {4, true, PointerButton::kWheel, 0, 120},
      {5, true, PointerButton::kWheel, 0, -120}, {4, false, PointerButton::kNone, 0, 0},
      {6, true, PointerButton::kNone, 0, 0},     {0, true, PointerButton::kNone, 0, 0},
  };
  for (const auto& c : cases) {
    const PointerButton b = TranslateButton(c.button, c.press);
    EXPECT_EQ(b.kind, c.kind) << c.button;
    EXPECT_EQ(b.index, c.index) << c.button;
    EXPECT_EQ(b.wheelDelta, c.delta) << c.button;
  }
}

TEST(X11Input, ASecondPressIsADoubleClickOnlyWhenQuickNearAndTheSameButton) {
  // The limits are inclusive: 500 ms and 4 pixels on each axis still pair, 501 ms or 5 pixels do
  // not.
  const struct {
    uint32_t dt;
    int32_t dx;
    int32_t dy;
    int32_t index;
    bool pairs;
  } cases[] = {
      {500, 4, -4, 0, true},  {501, 0, 0, 0, false}, {100, 5, 0, 0, false},
      {100, 0, -5, 0, false}, {100, 0, 0, 1, false}, {0, 0, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dt);
    // A new object for each case, so no press of the case before can pair with this one.
    DoubleClicks clicks;
    EXPECT_FALSE(clicks.Press(0, 1000, 50, 50));
    EXPECT_EQ(clicks.Press(c.index, 1000 + c.dt, 50 + c.dx, 50 + c.dy), c.pairs);
  }
}

TEST(X11Input, AThirdPressStartsAfreshAndTheServerClockMayWrap) {
  DoubleClicks clicks;
  EXPECT_FALSE(clicks.Press(0, 0xFFFFFF00u, 10, 10));
  // Unsigned subtraction carries over the wrap: 0x00000010 - 0xFFFFFF00 is 0x110, or 272 ms,
  // within the limit.
  EXPECT_TRUE(clicks.Press(0, 0x00000010u, 10, 10));
  // Only 16 ms later, yet no double click: the pair used up both presses, so this one is a first
  // press again.
  EXPECT_FALSE(clicks.Press(0, 0x00000020u, 10, 10));
  EXPECT_TRUE(clicks.Press(0, 0x00000030u, 10, 10));
  clicks.Reset();
  EXPECT_FALSE(clicks.Press(0, 0x00000040u, 10, 10));
}

}  // namespace
