#pragma once
// The arrow rule of the controls that keep one selected item in a row (tab sets, selectors,
// order controls): Right and Left move the selection to the neighbour, and both keys are
// taken even at the ends, so that they never move the focus instead.
#include <cstdint>

#include "plugin/ycontrolevent.h"

namespace yarrowkeys {

inline bool IsArrow(int32_t key) { return key == YControlEvent::kVkRight || key == YControlEvent::kVkLeft; }

// For a key-down or key-up of Left or Right: calls select with the neighbour when there is
// one (key down only) and answers true; false for any other event, which the caller hands on.
template <typename Select>
bool Step(const YControlEvent& event, int32_t selected, int32_t count, Select&& select) {
  if ((event.type != YControlEvent::kKeyDown && event.type != YControlEvent::kKeyUp) || !IsArrow(event.key)) return false;
  if (event.type == YControlEvent::kKeyUp) return true;
  const int32_t next = selected + (event.key == YControlEvent::kVkRight ? 1 : -1);
  if (next >= 0 && next < count) select(next);
  return true;
}

}  // namespace yarrowkeys
