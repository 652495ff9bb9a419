#pragma once
// The record that the transformer's peak level kernel (PeakLevels) reads: the frame's level
// settings, its straight level curve and its straight map, as doubles. Pure data only: this
// header reaches the wide-build files.
//
// A straight curve's value at z is below where z is not at least from (or is NaN), slope x z +
// offset below to, above from there. Peak i's share x = max(magnitude[peaks[i]] / largest,
// 1e-10) and the level curve's value y at sqrt(x) give its level (x + amount x (y^2 - x)) x
// wet / x; partial i's target is ExpDoubles of ln 10 x the map's value at log10 e x (LogDoubles
// of its frequency frequencies[i], which the targets' row itself may hold), each step rounded as
// the transformer's own loops round it, the logarithms and powers through the kernel table.
#include <cstdint>

namespace ypeaklevels {

inline constexpr int32_t kLargest = 0;  // the frame's largest magnitude, at least 1e-10
inline constexpr int32_t kAmount = 1;   // the level curve's amount
inline constexpr int32_t kWet = 2;      // the wet share
inline constexpr int32_t kFrom = 3;     // where the curve's line starts
inline constexpr int32_t kTo = 4;       // where it ends
inline constexpr int32_t kBelow = 5;    // the curve's value before the line
inline constexpr int32_t kAbove = 6;    // and from its end on
inline constexpr int32_t kSlope = 7;
inline constexpr int32_t kOffset = 8;
// The same of the map.
inline constexpr int32_t kMapFrom = 9;
inline constexpr int32_t kMapTo = 10;
inline constexpr int32_t kMapBelow = 11;
inline constexpr int32_t kMapAbove = 12;
inline constexpr int32_t kMapSlope = 13;
inline constexpr int32_t kMapOffset = 14;
inline constexpr int32_t kRecordSize = 15;

// The map's scales of the natural logarithms.
inline constexpr double kLog10e = 0.43429448190325182;
inline constexpr double kLn10 = 2.302585092994046;

}  // namespace ypeaklevels
