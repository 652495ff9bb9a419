#pragma once
// The memory that the distortion destroyer's stereo tail kernel (DestroyerTailPair) reads and
// writes: the Reducer's phase, both channels' previous and latched values and both held
// values, as floats. Pure data only: this header reaches the wide-build files.
#include <cstdint>

namespace ydestroyer {

inline constexpr int32_t kPhase = 0;
// Left then right.
inline constexpr int32_t kPrevious = 1;
inline constexpr int32_t kLatched = 3;
inline constexpr int32_t kHeld = 5;
inline constexpr int32_t kMemorySize = 8;

// The stages the kernel runs, before its clamp to [-1, 1].
inline constexpr int32_t kReduce = 1;
inline constexpr int32_t kHold = 2;
// The Crusher at its whole amount on a whole-bit grid: by its float steps where the hold hands
// it a sample below 2^25 in magnitude (there those steps are its blend in doubles), by that
// blend elsewhere.
inline constexpr int32_t kCrush = 4;

}  // namespace ydestroyer
