#pragma once
// Constants shared by every build of the element-wise kernels, so that the wider builds
// agree with the baseline on them.

// Normalize2D divides by the square root of the squared length, but never of less than
// this: a zero vector stays (0, 0) instead of becoming 0 / 0.
inline constexpr double kNormalizeSquaredLengthFloor = 1e-10;
