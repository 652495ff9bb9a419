#pragma once
// The AlphaBlend blit row with AVX2, eight pixels at a time, for processors at level 8 or
// above. It computes the same integers as AlphaBlendSourceRow in yblendrows.h and leaves the
// last n % 8 pixels to it, so that no inline function of the rules is built with AVX2 flags.
#include <cstdint>

namespace yblend::avx2 {

// Mixes the first n - n % 8 pixels of from into row and returns how many it mixed.
int32_t AlphaBlendSourceRowWide(uint32_t* row, const uint32_t* from, int32_t n, uint32_t g);

}  // namespace yblend::avx2
