#pragma once
// How far the rounding of a corner may reach on each side of point i, and the interval it
// rounds with the point's smoothing widths. The envelope (points behind pointers) and its
// evaluator (copies in an array) share the rule through an accessor.
#include <algorithm>
#include <cstdint>

#include "dsp/envelope/yenvelopepoint.h"

namespace yenvelopesmoothing {

// point(k) gives the k-th of n points.
template <typename PointAt>
void GetReach(PointAt point, int32_t n, int32_t i, double& left, double& right) {
  const YEnvelopePoint& p = point(i);
  const double x = p.x;
  if (p.Has(YEnvelopePoint::Proportional)) {
    double d = 0.0;
    bool have = false;
    if (i > 0) {
      d = (x - point(i - 1).x) * 0.5;
      have = true;
    }
    if (i < n - 1) {
      const double dr = (point(i + 1).x - x) * 0.5;
      d = have ? std::min(d, dr) : dr;
    }
    left = x - d;
    right = x + d;
  } else {
    left = i > 0 ? (point(i - 1).x + x) * 0.5 : 0.0;
    right = i < n - 1 ? (x + point(i + 1).x) * 0.5 : 0.0;
    if (i == 0) left = 2.0 * x - right;
    if (i == n - 1) right = 2.0 * x - left;
  }
}

template <typename PointAt>
void GetInterval(PointAt point, int32_t n, int32_t i, double& xa, double& xb) {
  double left = 0, right = 0;
  GetReach(point, n, i, left, right);
  const YEnvelopePoint& p = point(i);
  const double s2 = p.Has(YEnvelopePoint::LockSides) ? p.SmoothX1 : p.SmoothX2;
  xa = p.x + (left - p.x) * p.SmoothX1;
  xb = p.x + (right - p.x) * s2;
}

}  // namespace yenvelopesmoothing
