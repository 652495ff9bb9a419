#pragma once
// The cursor number a control answers at a point, for tests that look only at the number.
#include "gui/controlbase/ycontrol.h"

namespace controltest {

inline int32_t CursorAt(YControl& control, YPoint point) {
  const YCursorImage* description = nullptr;
  return control.GetCursorAt(point, description);
}

}  // namespace controltest
