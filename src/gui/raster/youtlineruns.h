#pragma once
// One-pixel runs of a solid colour in one blend mode: the side edges of rectangle outlines
// and the overlay line of the bitmap. The colour's alpha is the effective alpha (the runs
// have full coverage). Each run is clipped once before its loop.
#include <algorithm>

#include "gui/image/ybitmap.h"
#include "gui/raster/yblendrules.h"

template <int Mode>
void YBitmap::PaintVerticalSpan(int32_t x, int32_t y0, int32_t y1, const uint32_t& color) {
  if (palette_ || x < clip_.left || x > clip_.right) return;
  const int32_t first = std::max(std::min(y0, y1), clip_.top);
  const int32_t last = std::min(std::max(y0, y1), clip_.bottom);
  const uint32_t c = color, m = color >> 24;
  for (int32_t y = first; y <= last; ++y) yblend::Blend<Mode>(PixelAt(x, y), c, m);
}

template <int Mode>
void YBitmap::PaintHorizontalSpan(int32_t x0, int32_t y, int32_t x1, const uint32_t& color) {
  if (palette_ || y < clip_.top || y > clip_.bottom) return;
  const int32_t first = std::max(std::min(x0, x1), clip_.left);
  const int32_t last = std::min(std::max(x0, x1), clip_.right);
  const uint32_t c = color, m = color >> 24;
  uint32_t* row = GetRow(y);
  for (int32_t x = first; x <= last; ++x) yblend::Blend<Mode>(row[x], c, m);
}
