#pragma once
// The geometry of rounded rectangles: the one-pixel outline with anti-aliased quarter arcs and
// the filled shape with anti-aliased corner rows. Each hands its pixel sites inside the clip
// rectangle to a sink (x, y, coverage 0 to 255), in drawing order. The rectangle is
// normalised by the caller.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gui/raster/ycirclewalk.h"
#include "gui/raster/ysitespan.h"
#include "plugin/ygeometry.h"

namespace yroundrects {

// The outline: top, bottom, left and right runs, the four end pixels that complete them, then
// the arcs stepping from the axes to the diagonal of each corner.
template <typename Sink>
void WalkRoundRectangle(const YRect& clip, const YRect& rect, int32_t radius, Sink&& sink) {
  const int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  // A negative radius would push the runs past the rectangle's corners.
  const int64_t a =
      std::max<int64_t>(0, std::min<int64_t>({radius, (right - left) / 2, (bottom - top) / 2}));
  const auto plot = [&](int64_t x, int64_t y, uint32_t k) {
    if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
      sink(static_cast<int32_t>(x), static_cast<int32_t>(y), k);
  };
  const int64_t x0 = std::max<int64_t>(clip.left, left + a);
  const int64_t x1 = std::min<int64_t>(clip.right, right - a - 1);
  const int64_t y0 = std::max<int64_t>(clip.top, top + a);
  const int64_t y1 = std::min<int64_t>(clip.bottom, bottom - a - 1);
  for (const int64_t y : {top, bottom}) {
    if (y >= clip.top && y <= clip.bottom)
      for (int64_t x = x0; x <= x1; ++x)
        sink(static_cast<int32_t>(x), static_cast<int32_t>(y), 255u);
  }
  for (const int64_t x : {left, right}) {
    if (x >= clip.left && x <= clip.right)
      for (int64_t y = y0; y <= y1; ++y)
        sink(static_cast<int32_t>(x), static_cast<int32_t>(y), 255u);
  }
  plot(right - a, bottom, 255);
  plot(right - a, top, 255);
  plot(right, bottom - a, 255);
  plot(left, bottom - a, 255);
  // Past the 32-bit products of the arc the corners are left open: they belong to rectangles
  // of more than 92,680 pixels a side, and a walk of that length would freeze the painter.
  if (a < 1 || a > ycircles::kMaxOutlineRadius) return;
  const int64_t xl = left + a, xr = right - a, yt = top + a, yb = bottom - a;
  const auto corners = [&](int64_t p, int64_t q, uint32_t k) {
    plot(xr + p, yb + q, k);
    plot(xr + p, yt - q, k);
    plot(xl - p, yb + q, k);
    plot(xl - p, yt - q, k);
  };
  for (int64_t v = 1;; ++v) {
    const ycircles::OutlineStep step = ycircles::StepAt(a, v);
    const int64_t u = step.g;
    if (u > v + 1) {
      corners(v, u, step.u);
      corners(u, v, step.u);
      corners(v, u - 1, 255 - step.u);
      corners(u - 1, v, 255 - step.u);
      continue;
    }
    if (u == v + 1) {
      corners(v, u, step.u);
      corners(u, v, step.u);
      corners(v, v, 255 - step.u);
    } else if (u == v) {
      corners(v, v, step.u);
    }
    // For a few radii the single-precision root drops two pixels in the last step (u = v - 1):
    // the step before already drew both sides of the diagonal, so the walk ends there.
    return;
  }
}

// The extent of the corner row at the row offset dy from the corner's centre row.
inline int64_t CornerExtent(int64_t r, int64_t dy) {
  const float a = static_cast<float>(dy < 0 ? -dy : dy) + -0.5f;
  const float c = static_cast<float>(r * r) - a * a;
  return static_cast<int64_t>(std::sqrt(c) + 0.99f);
}

// The filled shape: three hard-edged bands, then the corner rows, whose outermost pixels (every
// pixel of the top and bottom rows) get the coverage of their distance from the corner centre.
template <typename Sink>
void WalkFilledRoundRectangle(const YRect& clip, const YRect& rect, int32_t radius, Sink&& sink) {
  const int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  const int64_t r = std::min<int64_t>({radius, (right - left) / 2, (bottom - top) / 2});
  // Hard-edged rows from x0 to x1 of the rows y0 to y1, cut to the clip first.
  const auto band = [&](int64_t y0, int64_t y1, int64_t x0, int64_t x1) {
    y0 = std::max<int64_t>(y0, clip.top);
    y1 = std::min<int64_t>(y1, clip.bottom);
    x0 = std::max<int64_t>(x0, clip.left);
    x1 = std::min<int64_t>(x1, clip.right);
    for (int64_t y = y0; y <= y1; ++y) ysites::FullSpan(sink, x0, x1, y);
  };
  if (r < 1) {
    band(top, bottom, left, right);
    return;
  }
  const int64_t cl = left + r, cr = right - r, ct = top + r, cb = bottom - r;
  band(top, top + r - 1, cl, cr - 1);
  band(cb, bottom, cl, cr - 1);
  band(ct, cb - 1, left, right);
  const auto plot = [&](int64_t x, int64_t y, uint32_t k) {
    if (x >= clip.left && x <= clip.right)
      sink(static_cast<int32_t>(x), static_cast<int32_t>(y), k);
  };
  const auto rowInClip = [&](int64_t y) { return y >= clip.top && y <= clip.bottom; };
  // The edge row: every pixel its own coverage, the left part then the right part.
  const auto edgeRow = [&](int64_t y, int64_t dy) {
    if (!rowInClip(y)) return;
    const int64_t n = CornerExtent(r, dy);
    for (int64_t dx = std::max<int64_t>(-n, clip.left - cl);
         dx <= std::min<int64_t>(-1, clip.right - cl); ++dx)
      plot(cl + dx, y, ycircles::RimCoverage(r, dx, dy));
    for (int64_t dx = std::max<int64_t>(0, clip.left - cr);
         dx <= std::min<int64_t>(n, clip.right - cr); ++dx)
      plot(cr + dx, y, ycircles::RimCoverage(r, dx, dy));
  };
  // An inner corner row: its outermost pixel at each end with the rim coverage, hard between.
  const auto innerRows = [&](int64_t centre, int64_t dyFirst, int64_t dyLast) {
    dyFirst = std::max<int64_t>(dyFirst, static_cast<int64_t>(clip.top) - centre);
    dyLast = std::min<int64_t>(dyLast, static_cast<int64_t>(clip.bottom) - centre);
    for (int64_t dy = dyFirst; dy <= dyLast; ++dy) {
      const int64_t y = centre + dy;
      const int64_t u = CornerExtent(r, dy);
      const uint32_t kr = ycircles::RimCoverage(r, u, dy);
      plot(cl - u, y, kr);
      band(y, y, cl - u + 1, cl - 1);
      band(y, y, cr, cr + u - 1);
      plot(cr + u, y, kr);
    }
  };
  edgeRow(top, -r);
  innerRows(ct, 1 - r, -1);
  innerRows(cb, 0, r - 1);
  edgeRow(bottom, r);
}

}  // namespace yroundrects
