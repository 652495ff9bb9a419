#include "gui/image/ysmoothline.h"

#include "gui/image/ybitmap.h"
#include "gui/raster/ylines.h"

// The rasterizer owns the integer line walk and the blend rules; the bitmap only lends it
// its pixels, so that the bytes are those of the drawer's own lines.
void DrawSmoothLine(YBitmap& bitmap, YPoint from, YPoint to, const uint8_t pen[5]) {
  DrawLineAverageAlphaFloor(bitmap, from, to, pen);
}
