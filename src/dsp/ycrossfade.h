#pragma once
// The gain pair of a crossfade between an outgoing and an incoming signal, by one of eight
// curves. The ratio module mixes its main input and side-chain with it, once per block or once
// per sample while the ratio moves.
#include <cstdint>

inline constexpr uint32_t kCrossfadeCurveCount = 8;

// The curve names, by curve type, as the ratio module's "Mode" choice lists them.
inline constexpr const char* kCrossfadeCurveNames[kCrossfadeCurveCount] = {
    "Squared", "Linear", "Constant power", "Transition",
    "Fade",    "Fade smooth", "Cut", "Cut smooth"};

// x is the mix position: 0 only the outgoing signal, 1 only the incoming one; it is not
// clamped. Writes the incoming signal's gain to gainIn and the outgoing one's to gainOut,
// computed in double. A curve type of 8 or more leaves both gains as they are.
void GetCrossfadeGains(const uint32_t& curveType, double x, float& gainIn, float& gainOut);
