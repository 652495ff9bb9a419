#pragma once
// The AlphaBlend rows with AVX2, eight pixels at a time, for processors at level 8 or above.
// Each computes the same integers as its namesake in yblendrows.h and leaves the last n % 8
// pixels to it, so that no inline function of the rules is built with AVX2 flags.
#include <cstdint>

namespace yblend::avx2 {

// The colour mixed by the one weight m (1 to 254) into the first n - n % 8 pixels; returns
// how many it mixed.
int32_t AlphaBlendSolidRowWide(uint32_t* row, int32_t n, uint32_t colour, uint32_t m);

// The colour mixed by its alpha a folded with each coverage byte into the first n - n % 8
// pixels of each of the rows, or into all n where the rows have room (pixels from row on) for
// a last whole block; returns how many pixels of each row it mixed.
int32_t AlphaBlendMaskRowsWide(uint32_t* row, int64_t rowStride, const uint8_t* coverage,
                               int64_t coverageStride, int32_t rows, int32_t n, int32_t room,
                               uint32_t colour, uint32_t a);

// Mixes the first n - n % 8 pixels of from into row and returns how many it mixed.
int32_t AlphaBlendSourceRowWide(uint32_t* row, const uint32_t* from, int32_t n, uint32_t g);

}  // namespace yblend::avx2
