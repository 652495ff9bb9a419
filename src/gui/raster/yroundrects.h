#pragma once
// Rounded rectangles of the software drawer in pixels: one member per blend mode over the
// shared walks of yroundrectwalk.h. Modes outside 1 to 26 draw nothing.
#include <cstdint>

#include "gui/image/ybitmap.h"
#include "plugin/ygeometry.h"

// The rectangle is normalised; the radius is clamped to the rectangle by the walk.
void DrawRoundRectangle(int32_t mode, YBitmap& target, const YRect& rect, int32_t radius,
                        uint32_t colour);
void FillRoundRectangle(int32_t mode, YBitmap& target, const YRect& rect, int32_t radius,
                        uint32_t colour);
