#pragma once
// Circles of the software drawer in pixels: one member per blend mode over the shared walks
// of ycirclewalk.h. Modes outside 1 to 26 draw nothing.
#include <cstdint>

#include "gui/image/ybitmap.h"
#include "plugin/ygeometry.h"

void DrawCircle(int32_t mode, YBitmap& target, YPoint centre, int32_t radius, uint32_t colour);
void FillCircle(int32_t mode, YBitmap& target, YPoint centre, int32_t radius, uint32_t colour);
