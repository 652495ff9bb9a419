/*
 * Translates raw X key symbols, button numbers and press times into the codes the rest of the
 * program works with. The two translation functions keep no state and give 0 or kNone for input
 * they do not know. DoubleClicks is the one stateful part: it remembers the last press and
 * compares the next one with it, so it has to see the presses in order.
 */
#include "x11/input.h"

#include <X11/keysym.h>

#include <cstdlib>

namespace platform::x11 {

namespace {

struct KeyEntry {
  uint64_t keysym;
  int32_t vk;
};

// Searched from the front after the range checks have failed. Left and right variants share one
// code, and the keypad's navigation symbols get the same codes as the separate keys.
constexpr KeyEntry kKeys[] = {
    {XK_BackSpace, 8},    {XK_Tab, 9},           {XK_ISO_Left_Tab, 9}, {XK_Return, 13},
    {XK_KP_Enter, 13},    {XK_Shift_L, 16},      {XK_Shift_R, 16},     {XK_Control_L, 17},
    {XK_Control_R, 17},   {XK_Alt_L, 18},        {XK_Alt_R, 18},       {XK_Meta_L, 18},
    {XK_Meta_R, 18},      {XK_Pause, 19},        {XK_Caps_Lock, 20},   {XK_Escape, 27},
    {XK_space, 32},       {XK_Prior, 33},        {XK_Next, 34},        {XK_End, 35},
    {XK_Home, 36},        {XK_Left, 37},         {XK_Up, 38},          {XK_Right, 39},
    {XK_Down, 40},        {XK_Insert, 45},       {XK_Delete, 46},      {XK_KP_Prior, 33},
    {XK_KP_Next, 34},     {XK_KP_End, 35},       {XK_KP_Home, 36},     {XK_KP_Left, 37},
    {XK_KP_Up, 38},       {XK_KP_Right, 39},     {XK_KP_Down, 40},     {XK_KP_Insert, 45},
    {XK_KP_Delete, 46},   {XK_KP_Multiply, 106}, {XK_KP_Add, 107},     {XK_KP_Subtract, 109},
    {XK_KP_Decimal, 110}, {XK_KP_Divide, 111},   {XK_Num_Lock, 144},   {XK_Scroll_Lock, 145},
};

}  // namespace

// Each range is consecutive in both numberings, so an offset is enough: XK_c and XK_C both give
// 67, XK_KP_7 gives 103 and XK_F5 gives 116.
int32_t KeySymToVirtualKey(uint64_t keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<int32_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<int32_t>('A' + (keysym - XK_A));
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<int32_t>('0' + (keysym - XK_0));
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<int32_t>(96 + (keysym - XK_KP_0));
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<int32_t>(112 + (keysym - XK_F1));
  for (const KeyEntry& entry : kKeys) {
    if (entry.keysym == keysym) return entry.vk;
  }
  return 0;
}

PointerButton TranslateButton(uint32_t xButton, bool press) {
  PointerButton result;
  switch (xButton) {
    case 1:
    case 2:
    case 3:
      result.kind = PointerButton::kPress;
      // X counts left, middle, right while index counts left, right, middle, so 2 and 3 swap
      // places. The kind is kPress for a release as well; the caller knows which it passed.
      result.index = xButton == 1 ? 0 : (xButton == 3 ? 1 : 2);
      break;
    case 4:
    case 5:
      if (press) {
        result.kind = PointerButton::kWheel;
        result.wheelDelta = xButton == 4 ? 120 : -120;
      }
      break;
    default:
      // Horizontal wheel and extra buttons have no event of their own.
      break;
  }
  return result;
}

// Both limits are inclusive and the distance is taken per axis. Stamps 4294967290 and 10 are 16 ms
// apart.
bool DoubleClicks::Press(int32_t index, uint32_t time, int32_t x, int32_t y) {
  // Unsigned difference, so a stamp that wrapped still gives the true interval.
  const bool pairs = armed && index == lastIndex && time - lastTime <= kIntervalMs &&
                     std::abs(x - lastX) <= kDistance && std::abs(y - lastY) <= kDistance;
  // A press that does not pair still arms, so it can be the first half of the next double click.
  armed = !pairs;
  lastIndex = index;
  lastTime = time;
  lastX = x;
  lastY = y;
  return pairs;
}

}  // namespace platform::x11
