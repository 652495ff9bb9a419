/*
 * Cuts a segment to a rectangle, in integers or doubles, by the same steps. The ends are ordered
 * by x and rejected if both lie beyond one edge, then cut left and right, classified again, and
 * cut above and below. After each rejection test at most one end is beyond a given edge, so the
 * divisors are not zero.
 */
#include "gui/raster/ylinewalk.h"

#include <utility>

namespace {

enum : uint32_t { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8 };

// The edges are inclusive: a coordinate equal to one sets no bit.
template <typename Rect, typename Value>
uint32_t RegionCode(const Rect& r, Value x, Value y) {
  uint32_t code = 0;
  if (x < r.left) code |= kLeft;
  if (x > r.right) code |= kRight;
  if (y < r.top) code |= kAbove;
  if (y > r.bottom) code |= kBelow;
  return code;
}

}  // namespace

bool ClipSegmentToRect(const YRect& rect, YPoint& p1, YPoint& p2) {
  if (rect.right < rect.left || rect.bottom < rect.top) return false;
  if (p1.x > p2.x) std::swap(p1, p2);
  uint32_t c1 = RegionCode(rect, p1.x, p1.y), c2 = RegionCode(rect, p2.x, p2.y);
  if ((c1 & c2) != 0) return false;
  // Every cut is one product of two differences and one division truncating toward zero, in
  // 64 bits; each result lies between the segment's ends, so it fits 32 bits again.
  int64_t x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
  uint32_t c = c1 | c2;
  // Only the first end can be left of the rectangle. Its y is cut before x because the formula
  // needs the old x: from (-10, 0) to (10, 5) with left 0, y becomes 0 + 5 * 10 / 20 = 2.
  if (c & kLeft) {
    y1 = y1 + (y2 - y1) * (rect.left - x1) / (x2 - x1);
    x1 = rect.left;
  }
  if (c & kRight) {
    y2 = y2 - (y2 - y1) * (x2 - rect.right) / (x2 - x1);
    x2 = rect.right;
  }
  // The side cuts moved y, so a segment passing outside a corner may show up only now.
  c1 = RegionCode(rect, x1, y1);
  c2 = RegionCode(rect, x2, y2);
  if ((c1 & c2) != 0) return false;
  c = c1 | c2;
  if (c & kAbove) {
    if (y1 < rect.top) {
      x1 = x1 + (rect.top - y1) * (x2 - x1) / (y2 - y1);
      y1 = rect.top;
    } else {
      x2 = x2 + (x2 - x1) * (rect.top - y2) / (y2 - y1);
      y2 = rect.top;
    }
  }
  // The codes still hold here, since the cut above moves no end that was below.
  if (c & kBelow) {
    if (y1 > rect.bottom) {
      x1 = x1 - (x2 - x1) * (y1 - rect.bottom) / (y2 - y1);
      y1 = rect.bottom;
    } else {
      x2 = x2 - (x2 - x1) * (y2 - rect.bottom) / (y2 - y1);
      y2 = rect.bottom;
    }
  }
  p1 = {static_cast<int32_t>(x1), static_cast<int32_t>(y1)};
  p2 = {static_cast<int32_t>(x2), static_cast<int32_t>(y2)};
  return true;
}

bool ClipSegmentToRectF(const YRectF& rect, YPointF& p1, YPointF& p2) {
  // The negated comparisons also reject a NaN edge.
  if (!(rect.right > rect.left + 1e-10) || !(rect.bottom > rect.top + 1e-10)) return false;
  if (p1.x > p2.x) std::swap(p1, p2);
  uint32_t c1 = RegionCode(rect, p1.x, p1.y), c2 = RegionCode(rect, p2.x, p2.y);
  if ((c1 & c2) != 0) return false;
  uint32_t c = c1 | c2;
  if (c & kLeft) {
    p1.y = p1.y + (p2.y - p1.y) * (rect.left - p1.x) / (p2.x - p1.x);
    p1.x = rect.left;
  }
  if (c & kRight) {
    p2.y = p2.y + (p1.y - p2.y) * (p2.x - rect.right) / (p2.x - p1.x);
    p2.x = rect.right;
  }
  c1 = RegionCode(rect, p1.x, p1.y);
  c2 = RegionCode(rect, p2.x, p2.y);
  // The points are cut in place here, so a rejection can leave them changed.
  if ((c1 & c2) != 0) return false;
  c = c1 | c2;
  if (c & kAbove) {
    if (p1.y < rect.top) {
      p1.x = (rect.top - p1.y) * (p2.x - p1.x) / (p2.y - p1.y) + p1.x;
      p1.y = rect.top;
    } else {
      p2.x = (p2.x - p1.x) * (rect.top - p2.y) / (p2.y - p1.y) + p2.x;
      p2.y = rect.top;
    }
  }
  if (c & kBelow) {
    if (p1.y > rect.bottom) {
      p1.x = (p2.x - p1.x) * (p1.y - rect.bottom) / (p1.y - p2.y) + p1.x;
      p1.y = rect.bottom;
    } else {
      p2.x = (p2.x - p1.x) * (p2.y - rect.bottom) / (p1.y - p2.y) + p2.x;
      p2.y = rect.bottom;
    }
  }
  return true;
}
