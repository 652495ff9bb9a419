/*
 * Blends neighbouring entries of Stops into the colour for a position along the graph; the
 * constructor fills them with one shared alpha, which ScaleAlpha later changes in place.
 */
#include "gui/analysis/yrainbowfill.h"

#include <algorithm>
#include <cmath>

YRainbowFill::YRainbowFill(YColor base, uint32_t stopAlpha) : YGraphFill(base, base) {
  const uint32_t alpha = std::min(stopAlpha, 255u);
  for (int i = 0; i < kStops; ++i) Stops[i] = (kStopColors[i] & 0x00FFFFFFu) | (alpha << 24);
}

YColor YRainbowFill::GetFirstColor(double position) const {
  // NaN counts as the left end.
  const double a = position > 0 ? std::min(8.0, 9 * position) : 0.0;
  // The cap at 7 keeps Stops[i + 1] inside the array: position 1 gives a = 8, i = 7, t = 255.
  const int i = std::min(7, static_cast<int>(a));
  const auto t = static_cast<uint32_t>(std::lround((a - i) * 255));
  if (t == 255) return Stops[i + 1];
  if (t == 0) return Stops[i];
  YColor out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t from = (Stops[i] >> shift) & 0xFF;
    const uint32_t to = (Stops[i + 1] >> shift) & 0xFF;
    out |= ((to * t + from * (255 - t)) / 256) << shift;
  }
  return out;
}

void YRainbowFill::ScaleAlpha(double factor) {
  for (YColor& stop : Stops) stop = Scaled(stop, factor);
}
