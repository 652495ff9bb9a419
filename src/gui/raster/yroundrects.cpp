/*
 * Draws rounded rectangles, outlined or filled, by joining a geometry walk to the painter of the
 * requested blend mode. The walk finds the pixels inside the target's clip and their coverage, and
 * the painter receives each in turn.
 */
#include "gui/raster/yroundrects.h"

#include "gui/raster/yroundrectwalk.h"
#include "gui/raster/ysitepainter.h"

namespace {

template <int Mode>
struct OutlineRoutine {
  static void Run(YBitmap& target, const YRect& rect, int32_t radius, uint32_t colour) {
    yroundrects::WalkRoundRectangle(target.GetClip(), rect, radius,
                                    yblend::SitePainter<Mode>{target, colour});
  }
};

template <int Mode>
struct FillRoutine {
  static void Run(YBitmap& target, const YRect& rect, int32_t radius, uint32_t colour) {
    // A radius below 1 fills the plain rectangle. Too large a radius is cut: 8 with sides of 10
    // and 6 gives min(8, 5, 3) = 3.
    yroundrects::WalkFilledRoundRectangle(target.GetClip(), rect, radius,
                                          yblend::SitePainter<Mode>{target, colour});
  }
};

bool Drawable(const YBitmap& target) { return !target.IsPalette() && !target.IsEmpty(); }

}  // namespace

void DrawRoundRectangle(int32_t mode, YBitmap& target, const YRect& rect, int32_t radius,
                        uint32_t colour) {
  if (Drawable(target)) yblend::Dispatch<OutlineRoutine>(mode, target, rect, radius, colour);
}

void FillRoundRectangle(int32_t mode, YBitmap& target, const YRect& rect, int32_t radius,
                        uint32_t colour) {
  if (Drawable(target)) yblend::Dispatch<FillRoutine>(mode, target, rect, radius, colour);
}
