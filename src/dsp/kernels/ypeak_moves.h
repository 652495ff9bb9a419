#pragma once
// The record that the transformer's move list kernel (PeakMoves) reads: the frame's settings
// of the partial loop, as doubles. Pure data only: this header reaches the wide-build files.
//
// Partial i (peak bin peaks[i], region bounds[i] .. bounds[i + 1], frequency frequencies[i],
// the frame's target targets[i] and level levels[i]) reaches the loop where its frequency is at
// least 10 Hz and not above 20 kHz unless kept; then its mapped frequency F = f + (g - f) x
// amount (f itself above 20 kHz), its factor (from the next of the generator's draws where
// varied, else 1) and its target T = F x factor x ratio + offset give its move as the
// transformer's partial loop forms it; where the whole numbers the target decides could differ
// within the targets' bound of it, the target is formed again from the caller's mapping, as the
// loop forms it from the runtime's functions. A move is appended at counts[0]: its three bins in
// moves, its level in values and its turn, wrapped into -pi .. pi less the peak's phase, room
// after it; counts[1] is the next draw. The peaks' phases come in their order, phases[i].
#include <cstdint>

namespace ypeakmoves {

inline constexpr int32_t kAmount = 0;     // the transform's amount
inline constexpr int32_t kRatio = 1;      // the pitch ratio
inline constexpr int32_t kOffset = 2;     // the frequency offset in Hz
inline constexpr int32_t kPerHz = 3;      // bins per Hz
inline constexpr int32_t kSpread = 4;     // the targets' bound, relative to |g| + |F|
inline constexpr int32_t kWidth = 5;      // Hz per bin
inline constexpr int32_t kAdvance = 6;    // the phase advance of bin 1 over a hop
inline constexpr int32_t kHalf = 7;       // N / 2
inline constexpr int32_t kKeepAbove = 8;  // 1 where partials above 20 kHz are kept, else 0
inline constexpr int32_t kVaried = 9;     // 1 where each partial takes a factor, else 0
inline constexpr int32_t kVariation = 10; // the factors' spread
inline constexpr int32_t kRoom = 11;      // the moves' room, the distance of the turns from the levels
inline constexpr int32_t kRecordSize = 12;

// Partials go through the kernel in groups of this many.
inline constexpr int32_t kGroup = 4;

}  // namespace ypeakmoves
