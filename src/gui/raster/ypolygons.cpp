/*
 * Fills polygon edges by feeding the scan-line fill's pixels to the painter of the requested blend
 * mode.
 */
#include "gui/raster/ypolygons.h"

#include "gui/raster/ysitepainter.h"

namespace {

template <int Mode>
struct PolygonRoutine {
  static void Run(YBitmap& target, YPolygonEdgeList& edges, uint32_t colour) {
    ypolygons::FillEdges(target.GetClip(), edges, yblend::SitePainter<Mode>{target, colour});
  }
};

}  // namespace

void FillPolygonEdges(int32_t mode, YBitmap& target, YPolygonEdgeList& edges, uint32_t colour) {
  // Returning here leaves the edges unsorted, since the sorting happens inside the fill.
  if (target.IsPalette() || target.IsEmpty()) return;
  yblend::Dispatch<PolygonRoutine>(mode, target, edges, colour);
}
