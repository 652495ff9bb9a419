#pragma once
// The integer and fractional rectangles and points of the drawing surface. Integer
// coordinates address pixel centres, and a rectangle's right and bottom are inclusive: its
// width is right - left + 1, and right < left or bottom < top make it empty.
#include <cstdint>
#include <utility>

#include "core/yarray.h"

struct YRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;

  bool IsEmpty() const { return right < left || bottom < top; }
  // Corners given in either order put in order; the drawing operations work on such a copy.
  void Normalize() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  bool operator==(const YRect&) const = default;
};

struct YRectF {
  double left = 0;
  double top = 0;
  double right = -1;
  double bottom = -1;
};

struct YPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const YPoint&) const = default;
};

struct YPointF {
  double x = 0;
  double y = 0;
};

// A colour 0xAARRGGBB with straight alpha; in memory the bytes blue, green, red, alpha.
using YColor = uint32_t;

// Lists of more than 32 points move to heap blocks aligned to 32 bytes.
using YPointArray = YArray<YPoint, 32, YArrayHeap::kAligned32>;
using YPointFArray = YArray<YPointF, 32>;
