#pragma once
// What the X11 backend's window procedure needs to turn X input into the framework's mouse
// and key events, kept free of the connection so tests feed it plain values: the key symbols
// mapped to the virtual key codes the key tables use, pointer buttons to presses and wheel
// steps, and double clicks, which X does not report, made from two presses.
#include <cstdint>

namespace platform::x11 {

// The virtual key code of a key symbol; 0 for a key without one.
int32_t KeySymToVirtualKey(uint64_t keysym);

struct PointerButton {
  enum Kind : int32_t { kNone, kPress, kWheel };
  Kind kind = kNone;
  // 0 left, 1 right, 2 middle, the order of the framework's event codes.
  int32_t index = 0;
  // 120 per notch, positive away from the user.
  int32_t wheelDelta = 0;
};

// X buttons 1 left, 2 middle, 3 right; 4 and 5 are the vertical wheel, which X reports as a
// press and release of their own: only the press counts as a step.
PointerButton TranslateButton(uint32_t xButton, bool press);

// Pairs presses into double clicks: the same button again within the interval and within a
// few pixels. A double click ends the pair, so a third press starts afresh.
class DoubleClicks {
 public:
  static constexpr uint32_t kIntervalMs = 500;
  static constexpr int32_t kDistance = 4;

  // time is the X server's millisecond stamp, which wraps around after 49 days.
  bool Press(int32_t index, uint32_t time, int32_t x, int32_t y);
  void Reset() { armed = false; }

 private:
  bool armed = false;
  int32_t lastIndex = 0;
  uint32_t lastTime = 0;
  int32_t lastX = 0;
  int32_t lastY = 0;
};

}  // namespace platform::x11
