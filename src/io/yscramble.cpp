#include "io/yscramble.h"

void ScrambleBytes(uint8_t* data, int32_t length, uint8_t* key) {
  if (length <= 0) return;
  uint8_t k = *key;
  for (int32_t i = 0; i < length; ++i) {
    data[i] ^= k;
    k = static_cast<uint8_t>(static_cast<uint8_t>(k + kScrambleStepAdd) ^ kScrambleStepXor);
  }
  *key = k;
}
