/*
 * Places the corners of a morph in the unit square and turns a point into one weight for each.
 * Four corners blend bilinearly from x and y alone; other counts take the inverse of the distance
 * raised to an exponent, scaled to sum to 1.
 */
#include "control/ycornerweights.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTiny = 1e-10;

// Exact forms for the exponents users pick, so that those give the plain formulas.
double RaiseDistance(double d, double p) {
  if (std::fabs(p - 1) < kTiny) return d;
  if (std::fabs(p - 2) < kTiny) return d * d;
  if (std::fabs(p - 3) < kTiny) return d * d * d;
  if (std::fabs(p - 4) < kTiny) return (d * d) * (d * d);
  if (std::fabs(p - 0.5) < kTiny) return std::sqrt(d);
  return std::pow(d, p);
}

}  // namespace

void GetCornerPositions(int32_t count, double* positions) {
  if (count <= 0) return;
  if (count == 4) {
    const double square[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    for (int32_t i = 0; i < 8; ++i) positions[i] = square[i];
    return;
  }
  // Three corners start at the top, (0.5, 0), and step backwards by 120 degrees: with y downwards
  // the second is the lower left, about (0.067, 0.75), and the third the lower right.
  double step = 2 * kPi / count;
  if (count == 3) step = -step;
  const double start = count == 3 ? -kPi / 2 : 0;
  for (int32_t i = 0; i < count; ++i) {
    const double angle = std::fabs(step) < kTiny ? start : start + i * step;
    positions[2 * i] = (std::cos(angle) + 1) * 0.5;
    positions[2 * i + 1] = (std::sin(angle) + 1) * 0.5;
  }
}

void ComputeXYWeights(int32_t count, double x, double y, double* weights, double power) {
  if (count <= 0) return;
  if (count == 4) {
    // Same corner order as GetCornerPositions. The point (0.25, 0.5) gives 0.375, 0.125, 0.375,
    // 0.125.
    weights[0] = (1 - y) * (1 - x);
    weights[1] = (1 - y) * x;
    weights[2] = (1 - x) * y;
    weights[3] = x * y;
    return;
  }
  // At most a handful of corners on the GUI and the audio side; beyond the buffer the
  // corners get no weight rather than a write past it.
  constexpr int32_t kMaximumCorners = 64;
  const int32_t n = count < kMaximumCorners ? count : kMaximumCorners;
  double positions[2 * kMaximumCorners];
  GetCornerPositions(n, positions);
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double raised = RaiseDistance(std::hypot(x - positions[2 * i], y - positions[2 * i + 1]), power);
    // A point exactly on a corner has distance 0. The floor turns that into a weight of 1e10
    // instead of a division by zero, and after scaling that corner takes nearly everything.
    weights[i] = 1.0 / (raised > kTiny ? raised : kTiny);
    sum += weights[i];
  }
  const double scale = 1.0 / (sum > kTiny ? sum : kTiny);
  for (int32_t i = 0; i < n; ++i) weights[i] *= scale;
  for (int32_t i = n; i < count; ++i) weights[i] = 0;
}

void ComputeCornerWeights(int32_t count, double x, double y, double* weights, double* positions, double exponent) {
  if (count <= 0) return;
  if (positions != nullptr) GetCornerPositions(count, positions);
  ComputeXYWeights(count, x, y, weights, exponent);
}
