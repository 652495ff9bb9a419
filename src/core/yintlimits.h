#pragma once
// The ends of the 32-bit integer range, and the names that value takes where it stands for
// something else: no limit at all, or a count that runs to the end of any text.
#include <cstdint>

inline constexpr int32_t kInt32Max = 2147483647;
inline constexpr int32_t kInt32Min = -kInt32Max - 1;
// A size, count or length limit that never binds.
inline constexpr int32_t kNoLimit = kInt32Max;
// A character count that reaches the end of any text (YString's compare and copy).
inline constexpr int32_t kWholeLength = kInt32Max;
