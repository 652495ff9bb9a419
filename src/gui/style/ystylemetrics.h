#pragma once
// The named sizes and amounts of a style: their keys on the definition root, their defaults
// and the axis each is scaled along.
#include <cstdint>

enum class YMetricScaling : uint8_t { kNone, kX, kY };

struct YStyleMetricRow {
  const char* key;
  int32_t defaultValue;
  YMetricScaling scaling;
};

inline constexpr int32_t kStyleMetricCount = 50;
// Indexes that the style itself uses.
inline constexpr int32_t kMetricDefLayoutSpace = 4;
inline constexpr int32_t kMetricWindowBorderSizeX = 24;
inline constexpr int32_t kMetricWindowBorderSizeY = 25;
inline constexpr int32_t kMetricNoColor2ForTextAndShapes = 26;
inline constexpr int32_t kMetricAutoColorInvertLimit = 27;
inline constexpr int32_t kMetricAutoColorInvertPhysical = 28;

extern const YStyleMetricRow kStyleMetrics[kStyleMetricCount];

// Icons are drawn in two sets; the large one serves from this scaled size on.
inline constexpr int32_t kLargeIconSize = 18;
inline constexpr int32_t kBaseIconSize = 13;
