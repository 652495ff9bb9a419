#pragma once
// The sink through which the walks of lines, circles and shapes paint: a site of coverage c
// gets the mode's rule with the colour as the source pixel and ((alpha + 1) * c) >> 8 as the
// effective alpha. The caller has clipped the site.
#include <cstdint>

#include "gui/image/ybitmap.h"
#include "gui/raster/yblendrules.h"

namespace yblend {

template <int Mode>
struct SitePainter {
  YBitmap& target;
  uint32_t colour;
  void operator()(int32_t x, int32_t y, uint32_t c) const {
    Blend<Mode>(target.PixelAt(x, y), colour, EffectiveAlpha(colour >> 24, c));
  }
};

}  // namespace yblend
