#pragma once
// The AlphaBlend rows with AVX2, eight pixels at a time, for processors at level 8 or above.
// Each computes the same integers as its namesake in yblendrows.h and leaves the last n % 8
// pixels to it, so that no inline function of the rules is built with AVX2 flags.
#include <cstdint>

namespace yblend::avx2 {

// The colour mixed by the one weight m (1 to 254) into the first n - n % 8 pixels; returns
// how many it mixed.
int32_t AlphaBlendSolidRowWide(uint32_t* row, int32_t n, uint32_t colour, uint32_t m);

// Mixes the first n - n % 8 pixels of from into row and returns how many it mixed.
int32_t AlphaBlendSourceRowWide(uint32_t* row, const uint32_t* from, int32_t n, uint32_t g);

}  // namespace yblend::avx2
