#pragma once
// Filled polygons and triangles of the software drawer in pixels: one member per blend mode
// over the scan-line fill of ypolygonfill.h. Modes outside 1 to 26 draw nothing.
#include <cstdint>

#include "gui/image/ybitmap.h"
#include "gui/raster/ypolygonfill.h"

// Fills the edges (left sorted by top) with the colour at full coverage.
void FillPolygonEdges(int32_t mode, YBitmap& target, YPolygonEdgeList& edges, uint32_t colour);
