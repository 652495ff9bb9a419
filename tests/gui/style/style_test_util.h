#pragma once
// Style tests mark an element by a flat fill of its own colour, so a recording drawer's log
// shows which element went where.
#include <cstdint>

#include "gui/style/ystyleelement.h"

namespace styletest {

inline void Mark(YStyleElement& e, uint32_t colour, int32_t width = 0, int32_t height = 0) {
  YStyleState& s = e.states[0];
  s.loaded = 1;
  s.rectangle.color = colour;
  s.rectangle.rectanglecolor = 0;
  s.rectangle.gradient = 0;
  s.rectangle.gradienttype = 0;
  s.rectangle.cornertype = 0;
  s.rectangle.width = width;
  s.rectangle.height = height;
}

}  // namespace styletest
