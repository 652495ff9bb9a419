// AVX2 build of the byte scrambler. The running key makes every byte depend on the one
// before, so there is nothing for the vector lanes: one byte per step, four steps per pass,
// the same bytes as every other build.
#include <cstdint>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/yresample_kernels.h"

namespace ykernels::avx2 {
namespace {

inline uint8_t NextKey(uint8_t k) {
  return static_cast<uint8_t>(static_cast<uint8_t>(k + kScrambleStepAdd) ^ kScrambleStepXor);
}

}  // namespace

void ScrambleBytes(uint8_t* data, int32_t length, uint8_t* key) {
  if (length <= 0) return;
  uint8_t k = *key;
  int32_t i = 0;
  for (; i + 4 <= length; i += 4) {
    data[i] ^= k;
    k = NextKey(k);
    data[i + 1] ^= k;
    k = NextKey(k);
    data[i + 2] ^= k;
    k = NextKey(k);
    data[i + 3] ^= k;
    k = NextKey(k);
  }
  for (; i < length; ++i) {
    data[i] ^= k;
    k = NextKey(k);
  }
  *key = k;
}

}  // namespace ykernels::avx2
