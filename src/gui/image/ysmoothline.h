#pragma once
// The waveform traces' anti-aliased one-pixel line, for callers that draw into a bitmap
// without a drawer.
#include <cstdint>

#include "plugin/ygeometry.h"

class YBitmap;

// The Average blend, with every painted pixel's alpha raised to at least the pen's floor
// scaled by its coverage, clipped to the bitmap's clip rectangle. The pen holds blue, green,
// red, alpha and the floor. Neither current point of the bitmap is read or moved.
void DrawSmoothLine(YBitmap& bitmap, YPoint from, YPoint to, const uint8_t pen[5]);
