// The window procedure's translation of X pointer events, fed hand-made events: no display.
#include "gui/window/yx11windowprocedure.h"

#include <gtest/gtest.h>

#include <vector>

// Xlib last: its macros (None, Bool, Status) would rename names of the headers above.
#include <X11/Xlib.h>

namespace {

using E = YControlEvent;

XEvent Button(int type, unsigned button, unsigned long time, int x, int y, unsigned state = 0) {
  XEvent event{};
  event.xbutton.type = type;
  event.xbutton.button = button;
  event.xbutton.time = time;
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.state = state;
  return event;
}

struct Step {
  int xType;
  unsigned button;
  unsigned long time;
  int x;
  // The event type that comes of it, or -100 for none.
  int32_t expected;
  int32_t wheelDelta;
};

TEST(YX11WindowProcedure, ButtonsBecomePressesReleasesDoubleClicksAndWheelSteps) {
  const std::vector<Step> steps = {
      {ButtonPress, 1, 1000, 10, E::kLeftDown, 0},
      {ButtonRelease, 1, 1050, 10, E::kLeftUp, 0},
      // Again within 500 ms and 4 pixels: the press is the double click.
      {ButtonPress, 1, 1400, 14, E::kLeftDoubleClick, 0},
      {ButtonRelease, 1, 1450, 14, E::kLeftUp, 0},
      // The double click ended the pair: a third press starts afresh.
      {ButtonPress, 1, 1500, 14, E::kLeftDown, 0},
      // Too late for a pair.
      {ButtonPress, 1, 2001, 14, E::kLeftDown, 0},
      // Too far for a pair.
      {ButtonPress, 1, 2100, 19, E::kLeftDown, 0},
      {ButtonPress, 3, 3000, 0, E::kRightDown, 0},
      {ButtonRelease, 3, 3010, 0, E::kRightUp, 0},
      {ButtonPress, 2, 4000, 0, E::kMiddleDown, 0},
      {ButtonPress, 2, 4100, 0, E::kMiddleDoubleClick, 0},
      {ButtonPress, 4, 5000, 0, E::kMouseWheel, 120},
      {ButtonRelease, 4, 5001, 0, -100, 0},
      {ButtonPress, 5, 5002, 0, E::kMouseWheel, -120},
      {ButtonRelease, 5, 5003, 0, -100, 0},
  };
  YX11WindowProcedure procedure;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    XEvent event = Button(s.xType, s.button, s.time, s.x, 7);
    std::vector<E> out;
    procedure.Translate(&event, out);
    if (s.expected == -100) {
      EXPECT_TRUE(out.empty()) << "step " << i;
      continue;
    }
    ASSERT_EQ(out.size(), 1u) << "step " << i;
    EXPECT_EQ(out[0].type, s.expected) << "step " << i;
    EXPECT_EQ(out[0].wheelDelta, s.wheelDelta) << "step " << i;
    EXPECT_EQ(out[0].position, (YPoint{s.x, 7})) << "step " << i;
  }
}

TEST(YX11WindowProcedure, StateMasksBecomeModifierBits) {
  EXPECT_EQ(YX11WindowProcedure::Modifiers(0), 0);
  EXPECT_EQ(YX11WindowProcedure::Modifiers(Button1Mask | ShiftMask), E::kLeftButton | E::kShift);
  EXPECT_EQ(YX11WindowProcedure::Modifiers(Button2Mask | Button3Mask | ControlMask | Mod1Mask),
            E::kMiddleButton | E::kRightButton | E::kControl | E::kAlt);
  // Caps Lock and the other locks change no modifier.
  EXPECT_EQ(YX11WindowProcedure::Modifiers(LockMask | Mod2Mask), 0);

  YX11WindowProcedure procedure;
  XEvent motion{};
  motion.xmotion.type = MotionNotify;
  motion.xmotion.x = 3;
  motion.xmotion.y = 4;
  motion.xmotion.state = Button1Mask | ControlMask;
  std::vector<E> out;
  procedure.Translate(&motion, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, E::kMouseMove);
  EXPECT_EQ(out[0].modifiers, E::kLeftButton | E::kControl);
}

TEST(YX11WindowProcedure, OnlyACrossingTheUserMadeEntersOrLeaves) {
  struct Case {
    int type;
    int mode;
    int32_t expected;
  };
  for (const Case c :
       {Case{EnterNotify, NotifyNormal, E::kMouseEnter},
        Case{LeaveNotify, NotifyNormal, E::kMouseLeave}, Case{LeaveNotify, NotifyGrab, -100},
        Case{EnterNotify, NotifyUngrab, -100}}) {
    YX11WindowProcedure procedure;
    XEvent event{};
    event.xcrossing.type = c.type;
    event.xcrossing.mode = c.mode;
    std::vector<E> out;
    procedure.Translate(&event, out);
    if (c.expected == -100) {
      EXPECT_TRUE(out.empty()) << c.type << " " << c.mode;
    } else {
      ASSERT_EQ(out.size(), 1u);
      EXPECT_EQ(out[0].type, c.expected);
    }
  }
}

}  // namespace
