#pragma once
// Constants of the sample-position, resampling, spectral-tilt and byte-scrambler kernels.
#include <cstdint>

// One sample in the 32.32 fixed-point positions of FixedPositionRamp and ResampleCubic.
inline constexpr int64_t kFixedPositionOne = int64_t{1} << 32;

// The key every writer and reader of scrambled data starts from. Changing it, or the step
// constants below, makes every scrambled file written before unreadable.
inline constexpr uint8_t kScrambleInitialKey = 0xC3;
// Key step k = (k + add) XOR xor. An odd add with an even xor walks all 256 keys before a
// key repeats, so the keystream has no period shorter than 256 bytes.
inline constexpr uint8_t kScrambleStepAdd = 0x9D;
inline constexpr uint8_t kScrambleStepXor = 0x5A;
