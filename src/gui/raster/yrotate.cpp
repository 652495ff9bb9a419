/*
 * Draws a source rectangle turned by an angle, or the part of a stretched one that lies between
 * two angles. The entry points turn away palette and empty bitmaps, then dispatch on the blend
 * mode. Both routines clip the destination, walk it row by row and map each pixel back to a source
 * position, so turning leaves no holes and blends no pixel twice. The rotation mixes four
 * neighbours, in groups of four columns where possible, while the arc takes a single source pixel.
 */
#include "gui/raster/yrotate.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gui/raster/yblendrules.h"

namespace {

template <int Mode>
void Put(uint32_t& px, uint32_t s, uint32_t g) {
  // The pixel's own alpha and the blit's alpha g are combined first, and the blend weighs the
  // colour by the result.
  yblend::Blend<Mode>(px, s, yblend::EffectiveAlpha(s >> 24, g));
}

// Four bilinear samples at once, the same integers as YBitmap::GetPixelBilinear on a source of
// at least 2 x 2 pixels: the base index truncated and held to the bitmap, the fractions
// rounded to nearest even (as nearbyint in the default mode), each channel mixed as
// (b * f + a * (255 - f)) / 255 rounded, which fits 16-bit lanes, with f = 0 and 255
// taking a and b.
struct FourSamples {
  // Gives the left or upper index of the pair to mix. Lanes below zero become 0 and lanes at or
  // past last become last, so index + 1 stays inside the bitmap. With a width of 10, last is 8:
  // position 9.0 gives index 8 and fraction 1.0, which takes column 9 alone.
  static __m128i BaseIndex(__m128 position, int32_t last) {
    const __m128i truncated = _mm_cvttps_epi32(position);
    const __m128i atLeastZero = _mm_castps_si128(_mm_cmpge_ps(position, _mm_setzero_ps()));
    const __m128i atLast =
        _mm_castps_si128(_mm_cmpge_ps(position, _mm_set1_ps(static_cast<float>(last))));
    const __m128i inside = _mm_and_si128(truncated, atLeastZero);
    return _mm_or_si128(_mm_andnot_si128(atLast, inside),
                        _mm_and_si128(atLast, _mm_set1_epi32(last)));
  }
  static __m128i Fraction(__m128 fraction) {
    // Lanes outside the source rectangle are sampled too and dropped afterwards; the limits keep
    // their scaled fractions within what the conversion to int32 can hold. A fraction of 0.5
    // becomes 127.5 and rounds to 128.
    const __m128 scaled =
        _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_set1_ps(255.0f), fraction), _mm_set1_ps(-1e6f)),
                   _mm_set1_ps(1e6f));
    return _mm_and_si128(_mm_cvtps_epi32(scaled), _mm_set1_epi32(255));
  }
  static __m128i Mix(__m128i a, __m128i b, __m128i f) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i twice = _mm_or_si128(f, _mm_slli_epi32(f, 16));
    const __m128i full = _mm_set1_epi16(255);
    // Each sum divided by 255 and rounded, as the one-by-one mix does.
    const auto half = [&](__m128i pa, __m128i pb, __m128i w) {
      // The sum is at most 255 * 255 + 128 = 65153, so it fits an unsigned lane. For a = 0, b =
      // 255 and w = 128 it is 32768; adding its upper byte, 128, before the last shift gives 128.
      const __m128i t = _mm_add_epi16(
          _mm_add_epi16(_mm_mullo_epi16(pb, w), _mm_mullo_epi16(pa, _mm_sub_epi16(full, w))),
          _mm_set1_epi16(128));
      return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                            _mm_unpacklo_epi32(twice, twice));
    const __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                            _mm_unpackhi_epi32(twice, twice));
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    const __m128i takeA = _mm_cmpeq_epi32(f, zero);
    const __m128i takeB = _mm_cmpeq_epi32(f, _mm_set1_epi32(255));
    return _mm_or_si128(_mm_andnot_si128(_mm_or_si128(takeA, takeB), mixed),
                        _mm_or_si128(_mm_and_si128(takeA, a), _mm_and_si128(takeB, b)));
  }
  static void Sample(const YBitmap& source, __m128 x, __m128 y, uint32_t out[4]) {
    const int32_t w = source.GetWidth();
    const __m128i column = BaseIndex(x, w - 2);
    const __m128i row = BaseIndex(y, source.GetHeight() - 2);
    const __m128i fx = Fraction(_mm_sub_ps(x, _mm_cvtepi32_ps(column)));
    const __m128i fy = Fraction(_mm_sub_ps(y, _mm_cvtepi32_ps(row)));
    alignas(16) int32_t c[4], r[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(c), column);
    _mm_store_si128(reinterpret_cast<__m128i*>(r), row);
    alignas(16) uint32_t p00[4], p01[4], p10[4], p11[4];
    for (int i = 0; i < 4; ++i) {
      // The lower neighbours are read w pixels further on, so the source's rows have to follow one
      // another in memory without padding.
      const uint32_t* top = source.GetRow(r[i]) + c[i];
      p00[i] = top[0];
      p01[i] = top[1];
      p10[i] = top[w];
      p11[i] = top[w + 1];
    }
    const auto load = [](const uint32_t* v) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(v));
    };
    const __m128i upper = Mix(load(p00), load(p01), fx);
    const __m128i lower = Mix(load(p10), load(p11), fx);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Mix(upper, lower, fy));
  }
};

template <int Mode>
struct RotatedRoutine {
  static void Run(YBitmap& target, YRect dest, const YBitmap& source, const YRect& s, float angle,
                  uint32_t g) {
    // The mapping counts from the unclipped edges, so clipping dest below hides pixels without
    // shifting or rescaling the picture.
    const YRect whole = dest;
    // A destination one pixel wide or high has no step (0 / 0 would sample at NaN), and a
    // source rectangle read from a style file is held inside the source bitmap.
    if (whole.right == whole.left || whole.bottom == whole.top || !std::isfinite(angle)) return;
    const float sl = std::max(static_cast<float>(s.left), 0.0f);
    const float st = std::max(static_cast<float>(s.top), 0.0f);
    const float sr =
        std::min(static_cast<float>(s.right), static_cast<float>(source.GetWidth() - 1));
    const float sb =
        std::min(static_cast<float>(s.bottom), static_cast<float>(source.GetHeight() - 1));
    if (!(sl <= sr) || !(st <= sb)) return;
    const float sn = std::sin(angle), cs = std::cos(angle);
    if (target.ClipRectangle(dest)) return;
    const float cx = (sl + sr) * 0.5f, cy = (st + sb) * 0.5f;
    // Edges map to edges: destination columns 0 to 100 over source columns 0 to 50 give cx = 25
    // and half a source pixel per column. Column 50 then has u = 0, the centre, and column 100 has
    // u = 25, which unturned is source column 50.
    const float rx = 1.0f / static_cast<float>(static_cast<int64_t>(whole.right) - whole.left);
    const float ry = 1.0f / static_cast<float>(static_cast<int64_t>(whole.bottom) - whole.top);
    // Four columns at a time where the column offsets fit the lanes and the source has the
    // neighbours the samples mix; the same float operations in the same order as one by one.
    const bool four = source.GetWidth() >= 2 && source.GetHeight() >= 2 &&
                      static_cast<int64_t>(dest.right) - whole.left <= INT32_MAX;
    const __m128 scaleU = _mm_set1_ps(sr - sl), stepU = _mm_set1_ps(rx),
                 startU = _mm_set1_ps(sl - cx);
    const __m128 vcs = _mm_set1_ps(cs), vsn = _mm_set1_ps(sn), vcx = _mm_set1_ps(cx),
                 vcy = _mm_set1_ps(cy);
    const __m128 left = _mm_set1_ps(sl), right = _mm_set1_ps(sr), top = _mm_set1_ps(st),
                 bottom = _mm_set1_ps(sb);
    for (int32_t row = dest.top; row <= dest.bottom; ++row) {
      const float v =
          static_cast<float>(static_cast<int64_t>(row) - whole.top) * (sb - st) * ry + (st - cy);
      uint32_t* out = target.GetRow(row);
      int32_t col = dest.left;
      if (four) {
        const __m128 vSin = _mm_set1_ps(v * sn), vCos = _mm_set1_ps(v * cs);
        for (; col + 3 <= dest.right; col += 4) {
          const int32_t offset = static_cast<int32_t>(static_cast<int64_t>(col) - whole.left);
          const __m128 c =
              _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(offset), _mm_set_epi32(3, 2, 1, 0)));
          const __m128 u = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(c, scaleU), stepU), startU);
          const __m128 x = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(u, vcs), vcx), vSin);
          const __m128 y = _mm_add_ps(vCos, _mm_add_ps(_mm_mul_ps(u, vsn), vcy));
          const int inside = _mm_movemask_ps(
              _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(x, left), _mm_cmple_ps(x, right)),
                         _mm_and_ps(_mm_cmpge_ps(y, top), _mm_cmple_ps(y, bottom))));
          if (inside == 0) continue;
          uint32_t samples[4];
          FourSamples::Sample(source, x, y, samples);
          for (int i = 0; i < 4; ++i)
            if (inside & (1 << i)) Put<Mode>(out[col + i], samples[i], g);
        }
      }
      // Finishes the columns the groups of four leave over, or the whole row when four is false.
      // The turn runs from destination to source: at a quarter turn (sn = 1, cs = 0) the middle of
      // the right edge gets x = cx and y = cy + u, so it shows the lower part of the source.
      for (; col <= dest.right; ++col) {
        const float u =
            static_cast<float>(static_cast<int64_t>(col) - whole.left) * (sr - sl) * rx + (sl - cx);
        const float x = u * cs + cx - v * sn;
        if (x < sl || x > sr) continue;
        const float y = v * cs + (u * sn + cy);
        if (y < st || y > sb) continue;
        Put<Mode>(out[col], source.GetPixelBilinear(x, y), g);
      }
    }
  }
};

template <int Mode>
struct ArcRoutine {
  static void Run(YBitmap& target, YRect dest, const YBitmap& source, const YRect& s, double angle1,
                  double angle2, uint32_t g) {
    // The centre is taken before ClipStretch cuts dest, so the sector stays centred on the full
    // rectangle when part of it is clipped.
    const double cx = (static_cast<double>(dest.left) + dest.right) * 0.5;
    const double cy = (static_cast<double>(dest.top) + dest.bottom) * 0.5;
    float x0 = static_cast<float>(s.left), y0 = static_cast<float>(s.top);
    float x1 = static_cast<float>(s.right), y1 = static_cast<float>(s.bottom);
    if (!(x0 < static_cast<float>(source.GetWidth())) ||
        !(y0 < static_cast<float>(source.GetHeight())))
      return;
    float kx, ky;
    // The loops count from the clipped dest, so x0 and y0 must now be the source position of its
    // top left corner.
    if (!target.ClipStretch(dest, source.GetSize(), x0, y0, x1, y1, kx, ky)) return;
    // The angles may come in either order: 5 and 1 paint from 1 to 5, without crossing straight
    // down, where psi starts over.
    const double low = std::min(angle1, angle2), high = std::max(angle1, angle2);
    const int32_t lastX = source.GetWidth() - 1, lastY = source.GetHeight() - 1;
    for (int32_t row = dest.top; row <= dest.bottom; ++row) {
      const double dy = row - cy;
      const float y = y0 + static_cast<float>(row - dest.top) * ky;
      const int32_t sy = std::clamp(static_cast<int32_t>(y), 0, lastY);
      uint32_t* out = target.GetRow(row);
      for (int32_t col = dest.left; col <= dest.right; ++col) {
        const double dx = col - cx;
        const double phi =
            (std::fabs(dx) < 1e-10 && std::fabs(dy) < 1e-10) ? 0.0 : std::atan2(dy, dx);
        // Turns the angle so that it starts just past straight down and grows clockwise on screen:
        // left is pi / 2, up is pi, right is 3 pi / 2 and straight down itself 2 pi. The centre
        // pixel, with phi = 0, counts as pointing right.
        double psi = phi + 4.71238898038469;
        if (psi > 6.283185307179586) psi = phi - 1.5707963267948966;
        if (psi < low || psi > high) continue;
        const float x = x0 + static_cast<float>(col - dest.left) * kx;
        const int32_t sx = std::clamp(static_cast<int32_t>(x), 0, lastX);
        Put<Mode>(out[col], source.PixelAt(sx, sy), g);
      }
    }
  }
};

// The routines address pixels as 32-bit colours, and the arc's clamp needs a last column and row
// of at least 0.
bool Usable(const YBitmap& b) { return !b.IsPalette() && !b.IsEmpty(); }

}  // namespace

void BlendRotated(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
                  const YRect& sourceRect, float angle, uint8_t alpha) {
  if (!Usable(target) || !Usable(source)) return;
  yblend::Dispatch<RotatedRoutine>(mode, target, dest, source, sourceRect, angle, uint32_t{alpha});
}

void BlendArc(int32_t mode, YBitmap& target, YRect dest, const YBitmap& source,
              const YRect& sourceRect, double angle1, double angle2, uint8_t alpha) {
  if (!Usable(target) || !Usable(source)) return;
  yblend::Dispatch<ArcRoutine>(mode, target, dest, source, sourceRect, angle1, angle2,
                               uint32_t{alpha});
}
