#pragma once
// The parameter blocks of the envelope segment kernels. A segment object keeps its block as
// consecutive doubles and passes the address of the first one; these are the block lengths
// and the positions the evaluator and the pair shapes rely on.
#include <cstdint>

// Doubles in each shape's block (slots the kernels ignore included).
inline constexpr int32_t kLinearSegmentParameters = 3;
inline constexpr int32_t kQuadraticSegmentParameters = 3;
inline constexpr int32_t kBezierSegmentParameters = 9;
inline constexpr int32_t kCubicSegmentParameters = 4;
inline constexpr int32_t kQuarticSegmentParameters = 6;
inline constexpr int32_t kPowerSegmentParameters = 6;
inline constexpr int32_t kStairsSegmentParameters = 6;
inline constexpr int32_t kPulsesSegmentParameters = 6;
inline constexpr int32_t kSawSegmentParameters = 5;
inline constexpr int32_t kTrianglesSegmentParameters = 6;
inline constexpr int32_t kSinesSegmentParameters = 6;

// A pair block holds the first curve at 0, the second at kPairSecondHalf and the split x at
// kPairSplit; x at or above the split belongs to the second curve.
inline constexpr int32_t kPairSecondHalf = 6;
inline constexpr int32_t kPairSplit = 12;
inline constexpr int32_t kPairSegmentParameters = 13;

// The fills that write their x values first and map them in place (power, stairs, sines) put
// x0 into every element when abs(dx) is below this, instead of ramping.
inline constexpr double kSegmentRampMinStep = 1e-10;
