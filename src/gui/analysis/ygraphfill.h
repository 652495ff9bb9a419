#pragma once
// The colour source with which a graph's area is filled: two colours, both given out
// whatever the position along the graph.
#include <cstdint>

#include "gui/draw/ygeometry.h"

class YGraphFill {
 public:
  YGraphFill(YColor first, YColor second) : first_(first), second_(second) {}

  bool IsUniform() const { return first_ == second_; }
  YColor GetFirstColor(double /*position*/) const { return first_; }
  YColor GetSecondColor(double /*position*/) const { return second_; }
  // Both alphas times factor, held to 0 .. 255.
  void ScaleAlpha(double factor) {
    first_ = Scaled(first_, factor);
    second_ = Scaled(second_, factor);
  }

 private:
  static YColor Scaled(YColor color, double factor) {
    double a = static_cast<double>(color >> 24) * factor;
    a = a < 0 ? 0 : (a > 255 ? 255 : a);
    return (color & 0xFFFFFFu) | (static_cast<uint32_t>(a) << 24);
  }

  YColor first_;
  YColor second_;
};
