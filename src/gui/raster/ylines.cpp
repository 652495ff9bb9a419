/*
 * Draws one-pixel segments into a 32-bit bitmap or adds them to a coverage mask. Each function
 * gives a walk a sink that handles one site, so the walk alone decides which pixels are touched.
 * The bitmap functions draw nothing into a palette or empty target.
 */
#include "gui/raster/ylines.h"

#include <algorithm>

#include "gui/raster/yblendrules.h"
#include "gui/raster/ylinewalk.h"
#include "gui/raster/ysitepainter.h"

namespace {

template <int Mode>
struct LineRoutine {
  static void Run(YBitmap& target, YPoint from, YPoint to, uint32_t colour) {
    ylines::WalkLine(target.GetClip(), from, to, yblend::SitePainter<Mode>{target, colour});
  }
};

template <int Mode>
struct LineFRoutine {
  static void Run(YBitmap& target, YPointF& from, YPointF& to, uint32_t colour) {
    ylines::WalkLineF(target.GetClip(), from, to, yblend::SitePainter<Mode>{target, colour});
  }
};

bool Drawable(const YBitmap& target) { return !target.IsPalette() && !target.IsEmpty(); }

}  // namespace

void DrawLine(int32_t mode, YBitmap& target, YPoint from, YPoint to, uint32_t colour) {
  if (Drawable(target)) yblend::Dispatch<LineRoutine>(mode, target, from, to, colour);
}

void DrawLineF(int32_t mode, YBitmap& target, YPointF& from, YPointF& to, uint32_t colour) {
  if (Drawable(target)) yblend::Dispatch<LineFRoutine>(mode, target, from, to, colour);
}

void DrawLineAverageAlphaFloor(YBitmap& target, YPoint from, YPoint to, const uint8_t colour[5]) {
  if (!Drawable(target)) return;
  // The cast keeps a high alpha byte from being shifted into the sign bit of an int.
  const uint32_t word =
      colour[0] | (colour[1] << 8) | (colour[2] << 16) | (static_cast<uint32_t>(colour[3]) << 24);
  const uint32_t floor = colour[4];
  ylines::WalkLine(target.GetClip(), from, to, [&](int32_t x, int32_t y, uint32_t c) {
    uint32_t& px = target.PixelAt(x, y);
    yblend::Blend<yblend::kAverage>(px, word, yblend::EffectiveAlpha(word >> 24, c));
    // Reads the alpha after the blend, so the floor can only lift it. A floor of 200 gives 201 *
    // 255 >> 8 = 200 at coverage 255 and 100 at coverage 128.
    const uint32_t raised = std::max(px >> 24, ((floor + 1) * c) >> 8);
    px = (px & 0xFFFFFFu) | (raised << 24);
  });
}

void DrawLineF(YAlphaMask& mask, YPointF& from, YPointF& to, uint8_t intensity) {
  if (mask.GetCoverage() == nullptr) return;
  ylines::WalkLineF(mask.GetClip(), from, to, [&](int32_t x, int32_t y, uint32_t c) {
    uint8_t& byte = mask.At(x, y);
    // Adding one lets intensity 255 pass the coverage unchanged, while 0 adds nothing.
    const uint32_t k = (c * (intensity + 1u)) >> 8;
    byte = static_cast<uint8_t>(std::min<uint32_t>(byte + k, 255));
  });
}
