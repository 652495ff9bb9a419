#pragma once
// The colour source with which a graph's area is filled: two colours, both given out
// whatever the position along the graph. Other sources (the rainbow of the analyzer and EQ
// curves) derive from it and give a colour that depends on the position.
#include <cstdint>

#include "plugin/ygeometry.h"

class YGraphFill {
 public:
  YGraphFill(YColor first, YColor second) : first_(first), second_(second) {}
  virtual ~YGraphFill() = default;
  YGraphFill(const YGraphFill&) = default;
  YGraphFill& operator=(const YGraphFill&) = default;

  virtual bool IsUniform() const { return first_ == second_; }
  // The colour at a position from 0 (left) to 1 (right) of the graph.
  virtual YColor GetFirstColor(double /*position*/) const { return first_; }
  // The end colour.
  virtual YColor GetSecondColor(double /*position*/) const { return second_; }
  // The alphas times factor, held to 0 .. 255.
  virtual void ScaleAlpha(double factor) {
    first_ = Scaled(first_, factor);
    second_ = Scaled(second_, factor);
  }

 protected:
  static YColor Scaled(YColor color, double factor) {
    double a = static_cast<double>(color >> 24) * factor;
    a = a < 0 ? 0 : (a > 255 ? 255 : a);
    return (color & 0xFFFFFFu) | (static_cast<uint32_t>(a) << 24);
  }

  YColor first_;
  YColor second_;
};
