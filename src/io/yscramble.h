#pragma once
// The byte scrambler of stored data (scrambled zlib streams and resource blocks). It XORs
// each byte with a one-byte running key and steps the key, so the same call with the same
// starting key undoes itself. This is the portable build; the vector kernel table binds it
// as the baseline of its scrambler slot.
#include <cstdint>

// The key every writer and reader of scrambled data starts from. Changing it, or the step
// constants below, makes every scrambled file written before unreadable.
inline constexpr uint8_t kScrambleInitialKey = 0xC3;
// Key step k = (k + add) XOR xor. An odd add with an even xor walks all 256 keys before a
// key repeats, so the keystream has no period shorter than 256 bytes.
inline constexpr uint8_t kScrambleStepAdd = 0x9D;
inline constexpr uint8_t kScrambleStepXor = 0x5A;

// Scrambles length bytes in place and leaves the advanced key in *key; a length of 0 or
// less changes nothing.
void ScrambleBytes(uint8_t* data, int32_t length, uint8_t* key);
