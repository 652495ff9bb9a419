#pragma once
// The one place where graph code turns doubles into pixels and divides by spans: ranges come
// from settings, presets and descriptions, so a span may be zero, tiny or not a number, and a
// mapped value may lie far outside any int32.
#include <cmath>
#include <cstdint>

#include "core/yintlimits.h"

namespace ygraph {

// Spans below this (or not finite) neither map nor paint.
inline constexpr double kMinimalSpan = 1e-300;

inline bool IsUsableSpan(double span) { return std::isfinite(span) && std::fabs(span) >= kMinimalSpan; }

// Truncation toward zero, held to the int32 range; NaN gives 0.
inline int32_t SaturatingInt(double value) {
  if (!(value == value)) return 0;
  if (value >= double{kInt32Max}) return kInt32Max;
  if (value <= double{kInt32Min}) return kInt32Min;
  return static_cast<int32_t>(value);
}

// The nearest integer (halves up), held to the int32 range; NaN gives 0.
inline int32_t SaturatingRound(double value) { return SaturatingInt(std::floor(value + 0.5)); }

// a / b, or fallback when b cannot divide.
inline double SafeRatio(double a, double b, double fallback) { return IsUsableSpan(b) ? a / b : fallback; }

}  // namespace ygraph
