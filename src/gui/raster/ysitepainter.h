#pragma once
// The sink through which the walks of lines, circles and shapes paint: a site of coverage c
// gets the mode's rule with the colour as the source pixel and ((alpha + 1) * c) >> 8 as the
// effective alpha. The caller has clipped the site.
#include <cstdint>

#include "core/ysystem.h"
#include "gui/image/ybitmap.h"
#include "gui/raster/yblendrows.h"
#include "gui/raster/yblendrows_avx2.h"
#include "gui/raster/yblendrules.h"

namespace yblend {

template <int Mode>
struct SitePainter {
  YBitmap& target;
  uint32_t colour;
  bool wide = GetProcessorLevel() >= 8;

  void operator()(int32_t x, int32_t y, uint32_t c) const {
    Blend<Mode>(target.PixelAt(x, y), colour, EffectiveAlpha(colour >> 24, c));
  }
  // The sites x0 to x1 of row y at full coverage, the same pixels as site by site: AlphaBlend
  // takes the whole rows of its rule, which the filled shapes spend most of their time in.
  void Span(int32_t x0, int32_t x1, int32_t y) const {
    uint32_t* row = target.GetRow(y) + x0;
    const int32_t n = x1 - x0 + 1;
    const uint32_t m = EffectiveAlpha(colour >> 24, 255);
    if constexpr (Mode == kAlphaBlend) {
      if (m == 0) return;
      if (m < 255) {
        const int32_t done = wide ? avx2::AlphaBlendSolidRowWide(row, n, colour, m) : 0;
        AlphaBlendSolidRow(row + done, n - done, colour, m);
        return;
      }
    }
    for (int32_t i = 0; i < n; ++i) Blend<Mode>(row[i], colour, m);
  }
};

}  // namespace yblend
