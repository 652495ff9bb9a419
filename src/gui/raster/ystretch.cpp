/*
 * Scales a source rectangle onto a destination and blends each sample into the target. The entry
 * points turn away unusable bitmaps and pass their routine to yblend::Dispatch, which picks the
 * instance for the mode. Its Run has ClipStretch cut the destination and work out the source step
 * per pixel, then walks the rows, takes a sample per pixel through Sample or a prepared bilinear
 * row, and hands it to Put. The repeat routine does so along one axis and picks whole source lines
 * by a modulo along the other.
 */
#include "gui/raster/ystretch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "gui/raster/yblendrules.h"

namespace {

// Both limits are tested in float before the cast, so a huge position gives last and no
// out-of-range conversion takes place. The negated test also sends NaN to 0. In the default
// rounding mode ties go to the even index: 2.5 gives 2, 3.5 gives 4.
int32_t NearestIndex(float position, int32_t last) {
  const float r = std::nearbyint(position);
  if (!(r > 0)) return 0;
  return r >= static_cast<float>(last) ? last : static_cast<int32_t>(r);
}

// Any sampling other than 0 and 1 ends up bicubic here, so callers must limit the value first.
uint32_t Sample(const YBitmap& source, float x, float y, int32_t sampling) {
  if (sampling == 0 || source.GetWidth() < 2 || source.GetHeight() < 2)
    return source.PixelAt(NearestIndex(x, source.GetWidth() - 1),
                          NearestIndex(y, source.GetHeight() - 1));
  return sampling == 1 ? source.GetPixelBilinear(x, y) : source.GetPixelBicubic(x, y);
}

// Folds the sample's own alpha with g before blending: alpha 255 with g 128 gives (256 * 128) >> 8
// = 128.
template <int Mode>
void Put(uint32_t& px, uint32_t s, uint32_t g) {
  yblend::Blend<Mode>(px, s, yblend::EffectiveAlpha(s >> 24, g));
}

// A source rectangle that starts at or past the source's far edge reads nothing, also when a
// destination one pixel wide would otherwise sample it.
bool StartsInside(float start, int32_t size) { return start < static_cast<float>(size); }

template <int Mode>
struct StretchRoutine {
  static void Run(YBitmap& target, YRect dest, const YBitmap& source, const YRect& s, uint32_t g,
                  int32_t sampling) {
    float x0 = static_cast<float>(s.left), y0 = static_cast<float>(s.top);
    float x1 = static_cast<float>(s.right), y1 = static_cast<float>(s.bottom);
    if (!StartsInside(x0, source.GetWidth()) || !StartsInside(y0, source.GetHeight())) return;
    float kx, ky;
    // Both loops below count from the clipped dest.left and dest.top, so x0 and y0 must be the
    // source position of that clipped corner. kx and ky have no value until this call sets them.
    if (!target.ClipStretch(dest, source.GetSize(), x0, y0, x1, y1, kx, ky)) return;
    // The size test matches the fallback in Sample: a source one pixel wide or high takes the
    // general loop and its nearest pixel.
    if (sampling == 1 && source.GetWidth() >= 2 && source.GetHeight() >= 2) {
      // Every row samples the same columns: their bases and fractions are found once.
      const int32_t count = dest.right - dest.left + 1;
      YBitmap::BilinearColumns columns;
      source.PrepareBilinearColumns(x0, kx, count, columns);
      const auto samples = std::make_unique<uint32_t[]>(static_cast<size_t>(count));
      for (int32_t row = dest.top; row <= dest.bottom; ++row) {
        // Computed from the row number and not summed up step by step, so rounding errors do not
        // build up down the picture.
        const float y = y0 + static_cast<float>(row - dest.top) * ky;
        // A 1:1 row (the design-size background) reads the source pixels directly.
        const uint32_t* in = source.WholeBilinearRow(y, columns);
        if (in == nullptr) {
          source.SampleBilinearRow(y, columns, samples.get());
          in = samples.get();
        }
        uint32_t* out = target.GetRow(row) + dest.left;
        for (int32_t i = 0; i < count; ++i) Put<Mode>(out[i], in[i], g);
      }
      return;
    }
    for (int32_t row = dest.top; row <= dest.bottom; ++row) {
      const float y = y0 + static_cast<float>(row - dest.top) * ky;
      uint32_t* out = target.GetRow(row);
      for (int32_t col = dest.left; col <= dest.right; ++col)
        Put<Mode>(out[col],
                  Sample(source, x0 + static_cast<float>(col - dest.left) * kx, y, sampling), g);
    }
  }
};

// One axis scaled and clipped as the full stretch does; the other only cut to the clip, its
// source lines repeating from the destination's unclipped start.
template <int Mode, bool Across>
struct RepeatRoutine {
  static void Run(YBitmap& target, YRect dest, const YBitmap& source, const YRect& s, uint32_t g) {
    const int32_t w = source.GetWidth(), h = source.GetHeight();
    if (w <= 0 || h <= 0) return;
    // Scaled along x for H, along y for V.
    float a0 = static_cast<float>(Across ? s.left : s.top);
    float a1 = static_cast<float>(Across ? s.right : s.bottom);
    const int32_t scaledSize = Across ? w : h;
    // The repeated lines are the part of the source rectangle inside the bitmap: top -2 and bottom
    // 2 in a bitmap 10 high give first 0 and count 3.
    const int64_t first = std::max(Across ? s.top : s.left, 0);
    const int64_t count =
        static_cast<int64_t>(std::min(Across ? s.bottom : s.right, (Across ? h : w) - 1)) - first +
        1;
    // A count of 0 or less must not get past here, as count is the divisor of the modulo below.
    if ((Across ? s.bottom < s.top : s.right < s.left) || count <= 0) return;
    if (!StartsInside(a0, scaledSize)) return;
    const int64_t anchor = Across ? dest.top : dest.left;
    float b0 = 0, b1 = 0, ka, kb;
    bool visible;
    if constexpr (Across) {
      visible = target.ClipStretch(dest, {w, INT32_MAX}, a0, b0, a1, b1, ka, kb);
    } else {
      visible = target.ClipStretch(dest, {INT32_MAX, h}, b0, a0, b1, a1, kb, ka);
    }
    if (!visible) return;
    const bool nearest = w < 2 || h < 2;
    for (int32_t row = dest.top; row <= dest.bottom; ++row) {
      uint32_t* out = target.GetRow(row);
      for (int32_t col = dest.left; col <= dest.right; ++col) {
        const int64_t line = first + ((Across ? row : col) - anchor) % count;
        const float along =
            a0 + static_cast<float>((Across ? col - dest.left : row - dest.top)) * ka;
        const float x = Across ? along : static_cast<float>(line);
        const float y = Across ? static_cast<float>(line) : along;
        Put<Mode>(out[col], Sample(source, x, y, nearest ? 0 : 1), g);
      }
    }
  }
};

// Dispatch is given templates over the mode alone, so these two fix the axis and inherit Run.
template <int Mode>
struct StretchHRoutine : RepeatRoutine<Mode, true> {};
template <int Mode>
struct StretchVRoutine : RepeatRoutine<Mode, false> {};

bool Usable(const YBitmap& b) { return !b.IsPalette() && !b.IsEmpty(); }

}  // namespace

void BlendStretched(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
                    const YRect& sourceRect, uint8_t alpha, int32_t sampling) {
  // Sampling is checked here because the code below would take a stray value for bicubic.
  if (!Usable(target) || !Usable(source) || sampling < 0 || sampling > 2) return;
  yblend::Dispatch<StretchRoutine>(mode, target, dest, source, sourceRect, uint32_t{alpha},
                                   sampling);
}

void BlendStretchedH(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
                     const YRect& sourceRect, uint8_t alpha) {
  if (!Usable(target) || !Usable(source)) return;
  yblend::Dispatch<StretchHRoutine>(mode, target, dest, source, sourceRect, uint32_t{alpha});
}

void BlendStretchedV(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
                     const YRect& sourceRect, uint8_t alpha) {
  if (!Usable(target) || !Usable(source)) return;
  yblend::Dispatch<StretchVRoutine>(mode, target, dest, source, sourceRect, uint32_t{alpha});
}
