/*
 * Draws circle outlines and filled discs by joining a geometry walk to a pixel painter. The
 * run-time mode selects one template instance, and the walk passes that painter the clipped sites
 * with their coverage.
 */
#include "gui/raster/ycircles.h"

#include "gui/raster/ycirclewalk.h"
#include "gui/raster/ysitepainter.h"

namespace {

template <int Mode>
struct CircleRoutine {
  static void Run(YBitmap& target, YPoint centre, int32_t radius, uint32_t colour) {
    ycircles::WalkCircle(target.GetClip(), centre, radius,
                         yblend::SitePainter<Mode>{target, colour});
  }
};

template <int Mode>
struct DiscRoutine {
  static void Run(YBitmap& target, YPoint centre, int32_t radius, uint32_t colour) {
    ycircles::WalkFilledCircle(target.GetClip(), centre, radius,
                               yblend::SitePainter<Mode>{target, colour});
  }
};

// Tested ahead of the dispatch, so neither walk reads the clip of an empty bitmap or paints over
// palette indexes.
bool Drawable(const YBitmap& target) { return !target.IsPalette() && !target.IsEmpty(); }

}  // namespace

void DrawCircle(int32_t mode, YBitmap& target, YPoint centre, int32_t radius, uint32_t colour) {
  if (Drawable(target)) yblend::Dispatch<CircleRoutine>(mode, target, centre, radius, colour);
}

void FillCircle(int32_t mode, YBitmap& target, YPoint centre, int32_t radius, uint32_t colour) {
  if (Drawable(target)) yblend::Dispatch<DiscRoutine>(mode, target, centre, radius, colour);
}
