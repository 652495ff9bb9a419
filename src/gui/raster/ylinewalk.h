#pragma once
// The geometry of the one-pixel lines: the Cohen-Sutherland clips and the two walks that turn
// a clipped segment into pixel sites with coverages. A walk hands each site that lies inside
// the clip rectangle to a sink (x, y, coverage 0 to 255), in drawing order; the blend modes
// are sinks over one walk, so all of them touch the same pixels in the same order, and tests
// record the sites directly.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "plugin/ygeometry.h"

// Cuts the segment to the inclusive rectangle and orders its ends by x (p1.x <= p2.x). False
// when nothing of it lies inside; the points are then not to be used. The cuts truncate toward
// zero and are formed in 64 bits, so ends far outside the bitmap cannot overflow.
bool ClipSegmentToRect(const YRect& rect, YPoint& p1, YPoint& p2);
// The same in double precision. A rectangle without extent (right <= left or bottom <= top,
// an integer clip one pixel wide or high) lets nothing through.
bool ClipSegmentToRectF(const YRectF& rect, YPointF& p1, YPointF& p2);

namespace ylines {

inline bool Inside(const YRect& clip, int32_t x, int32_t y) {
  return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

// The integer line: each step lights the pixel nearest to the ideal line and its neighbour on
// the line's side with complementary coverages taken from the error term; both ends get full
// coverage, and the sites do not depend on the order of the ends.
template <typename Sink>
void WalkLine(const YRect& clip, YPoint from, YPoint to, Sink&& sink) {
  if (!ClipSegmentToRect(clip, from, to)) return;
  const auto paint = [&](int32_t x, int32_t y, int32_t c) {
    if (Inside(clip, x, y)) sink(x, y, static_cast<uint32_t>(c));
  };
  // The clipped ends lie inside the clip, so every difference and error fits 32 bits; the
  // 64-bit error keeps 256 * (D + err) exact for clips of any size.
  const int64_t dx = static_cast<int64_t>(to.x) - from.x;
  const int64_t dy = static_cast<int64_t>(to.y) - from.y;
  const int64_t d = std::llabs(dx), e = std::llabs(dy);
  const int32_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
  const int32_t sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
  int32_t x = from.x, y = from.y;
  if (d > e) {
    const int32_t s = sy != 0 ? sy : 1;
    int64_t err = -d;
    do {
      const int32_t b = static_cast<int32_t>((256 * (d + err)) / (2 * d));
      paint(x, y, 255 - std::abs(b));
      if (b > 0) paint(x, y + s, b);
      if (b < 0) paint(x, y - s, -b);
      err += 2 * e;
      x += sx;
      if (err >= 0) {
        y += s;
        err -= 2 * d;
      }
    } while (x != to.x);
  } else if (dy != 0) {
    const int32_t s = sx != 0 ? sx : 1;
    int64_t err = -e;
    do {
      const int32_t b = static_cast<int32_t>((256 * (e + err)) / (2 * e));
      paint(x, y, 255 - std::abs(b));
      if (b > 0) paint(x + s, y, b);
      if (b < 0) paint(x - s, y, -b);
      err += 2 * d;
      y += sy;
      if (err >= 0) {
        x += s;
        err -= 2 * e;
      }
    } while (y != to.y);
  }
  paint(x, y, 255);
}

// The bilinear splat of one sample over the two by two pixels around it, in the fixed order
// lower right, upper right, lower left, upper left; weights below one coverage step are skipped.
template <typename Sink>
void Splat(const YRect& clip, double x, double y, Sink& sink) {
  const int32_t ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
  const int32_t fx = static_cast<int32_t>((x - ix) * 255.0);
  const int32_t fy = static_cast<int32_t>((y - iy) * 255.0);
  const auto put = [&](int32_t px, int32_t py, int32_t w) {
    if (w >= 256 && Inside(clip, px, py)) sink(px, py, static_cast<uint32_t>(w >> 8));
  };
  put(ix + 1, iy + 1, (fx + 1) * fy);
  put(ix + 1, iy, (fx + 1) * (255 - fy));
  put(ix, iy + 1, (256 - fx) * fy);
  put(ix, iy, (256 - fx) * (255 - fy));
}

inline bool Finite(const YPointF& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The float line: samples one pixel length apart from the clipped start (or, near vertical,
// from the end with the smaller y), each splatted. The ends are changed by the clip.
template <typename Sink>
void WalkLineF(const YRect& clip, YPointF& from, YPointF& to, Sink&& sink) {
  // Non-finite ends would pass every region test, and ends beyond about 1e154 overflow the
  // cut to NaN; neither may reach the walk, whose stop test never holds for NaN.
  if (!Finite(from) || !Finite(to)) return;
  const YRectF rect{static_cast<double>(clip.left), static_cast<double>(clip.top),
                    static_cast<double>(clip.right), static_cast<double>(clip.bottom)};
  if (!ClipSegmentToRectF(rect, from, to) || !Finite(from) || !Finite(to)) return;
  constexpr double kEndTolerance = static_cast<double>(1.2e-38f);
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double len = std::sqrt(dy * dy + dx * dx);
  double sx = 1, sy = 0;
  if (len != 0) {
    const double q = 1 / len;
    sx = q * dx;
    sy = dy * q;
  }
  // A clipped segment has at most the clip's diagonal in samples; the bound keeps a walk
  // that rounding might stretch from ever running on.
  int64_t budget = static_cast<int64_t>(clip.right) - clip.left + clip.bottom - clip.top + 3;
  if (std::fabs(sx) >= 0.001) {
    double x = from.x, y = from.y;
    do {
      Splat(clip, x, y, sink);
      x += sx;
      y += sy;
    } while (!(x > to.x + kEndTolerance) && --budget > 0);
    return;
  }
  double x = from.x, y = from.y, stop = to.y;
  if (to.y < from.y) {
    x = to.x;
    y = to.y;
    sx = -sx;
    sy = -sy;
    stop = from.y;
  }
  do {
    Splat(clip, x, y, sink);
    x += sx;
    y += sy;
  } while (!(y > stop + kEndTolerance) && --budget > 0);
}

}  // namespace ylines
