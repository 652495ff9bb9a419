#pragma once
// The geometry of circles: the anti-aliased outline walk and the filled disc, each handing its
// pixel sites (x, y, coverage 0 to 255) that lie inside the clip rectangle to a sink, in
// drawing order. The blend modes are sinks over these walks.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gui/raster/ysitespan.h"
#include "plugin/ygeometry.h"

namespace ycircles {

// The largest radius whose square the outline's 32-bit products hold; beyond it the outline
// draws nothing (a walk of a billion steps would freeze the painter).
inline constexpr int32_t kMaxOutlineRadius = 46340;

// One step of the outline at the offset k from an axis: the outer pixel's distance g and its
// coverage u, 255 times the fraction by which the circle reaches past the inner pixel.
struct OutlineStep {
  int32_t g;
  uint32_t u;
};

inline OutlineStep StepAt(int64_t r, int64_t k) {
  const float f = std::sqrt(static_cast<float>((r - k) * (r + k)));
  const int32_t g = static_cast<int32_t>(1.0f + f);
  const float d = std::fabs(static_cast<float>(g) - f);
  const float scaled = 255.0f * d;
  return {g, static_cast<uint32_t>(static_cast<int32_t>(255.0f - scaled))};
}

// The outline: the four axis points, then pairs of outer and inner pixels in eight-fold
// symmetry stepping from the axes towards the diagonals, then the pixels at the diagonal.
template <typename Sink>
void WalkCircle(const YRect& clip, YPoint centre, int32_t radius, Sink&& sink) {
  if (radius > kMaxOutlineRadius || radius < -kMaxOutlineRadius) return;
  const int64_t cx = centre.x, cy = centre.y, r = radius;
  if (cx - r > clip.right || cx + r < clip.left || cy - r > clip.bottom || cy + r < clip.top)
    return;
  const auto plot = [&](int64_t x, int64_t y, uint32_t a) {
    if (x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom)
      sink(static_cast<int32_t>(x), static_cast<int32_t>(y), a);
  };
  plot(cx, cy + r, 255);
  plot(cx, cy - r, 255);
  plot(cx + r, cy, 255);
  plot(cx - r, cy, 255);
  if (r == 0) return;
  const auto outer = [&](int64_t h, int64_t g, uint32_t u) {
    plot(cx + h, cy + g, u);
    plot(cx + h, cy - g, u);
    plot(cx - h, cy + g, u);
    plot(cx - h, cy - g, u);
  };
  const auto outerAcross = [&](int64_t h, int64_t g, uint32_t u) {
    plot(cx + g, cy + h, u);
    plot(cx + g, cy - h, u);
    plot(cx - g, cy + h, u);
    plot(cx - g, cy - h, u);
  };
  int64_t h = 1;
  OutlineStep step = StepAt(r, h);
  while (h + 1 < step.g) {
    outer(h, step.g, step.u);
    outerAcross(h, step.g, step.u);
    if (step.u != 255) {
      outer(h, step.g - 1, 255 - step.u);
      outerAcross(h, step.g - 1, 255 - step.u);
    }
    ++h;
    step = StepAt(r, h);
  }
  if (h < step.g) {
    outer(h, step.g, step.u);
    outerAcross(h, step.g, step.u);
    if (step.u != 255) outer(h, step.g - 1, 255 - step.u);
  } else if (step.g == h) {
    outer(h, h, step.u);
  }
  // For a few large radii the single-precision root drops by two pixels in the last step
  // (g = h - 1): the previous step's pair already lies on both sides of the diagonal, and the
  // pixels (h, h - 1) it drew must not be blended a second time.
}

// Rounded to the nearest integer, ties to even, as the coverage of the disc's rim is.
inline uint32_t RimCoverage(int64_t r, int64_t i, int64_t j) {
  float f = (static_cast<float>(r) - std::sqrt(static_cast<float>(i * i + j * j))) + 1.0f;
  if (f > 1.0f) f = 1.0f;
  if (f < 0.0f) return 0;
  return static_cast<uint32_t>(std::nearbyint(f * 255.0f));
}

// The half-width of the disc's row at the offset i, or -1 for an empty row.
inline int64_t HalfWidth(int64_t r, int64_t i) {
  const double ai = static_cast<double>(static_cast<float>(i < 0 ? -i : i));
  const double q = static_cast<double>(r * r) - (ai - 0.5) * (ai - 0.5);
  if (q < 0) return -1;
  return static_cast<int64_t>(std::sqrt(static_cast<float>(q)) + 0.5f);
}

// The disc, one span per row: the span's ends get their own coverage, the pixels between
// them full coverage, except in the first drawn row above the centre and in the last drawn
// row, where every pixel gets its own. Every pixel is visited once.
template <typename Sink>
void WalkFilledCircle(const YRect& clip, YPoint centre, int32_t radius, Sink&& sink) {
  const int64_t cx = centre.x, cy = centre.y, r = radius;
  if (cx - r > clip.right || cx + r < clip.left || cy - r > clip.bottom || cy + r < clip.top)
    return;
  const int64_t top = std::max<int64_t>(-r, clip.top - cy);
  const int64_t bottom = std::min<int64_t>(r, clip.bottom - cy);
  for (int64_t i = top; i <= bottom; ++i) {
    const int64_t h = HalfWidth(r, i);
    if (h < 0) continue;
    const int64_t a = std::max<int64_t>(-h, clip.left - cx);
    const int64_t b = std::min<int64_t>(h, clip.right - cx);
    if (a > b) continue;
    const int32_t y = static_cast<int32_t>(cy + i);
    const auto at = [&](int64_t j, uint32_t c) { sink(static_cast<int32_t>(cx + j), y, c); };
    if (i == bottom || (i == top && top < 0)) {
      for (int64_t j = a; j <= b; ++j) at(j, RimCoverage(r, i, j));
      continue;
    }
    at(a, RimCoverage(r, i, a));
    ysites::FullSpan(sink, cx + a + 1, cx + b - 1, y);
    if (b > a) at(b, RimCoverage(r, i, b));
  }
}

}  // namespace ycircles
