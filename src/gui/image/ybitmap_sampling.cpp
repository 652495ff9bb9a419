/*
 * Resamples, flips, rotates and edge-fills bitmaps in software, working on 32-bit pixels with
 * alpha in the top byte. A float position becomes a base index plus an offset from it, and the
 * bilinear and bicubic samplers mix the neighbouring pixels from there. Rows that share a
 * horizontal scale can share one prepared set of columns, read either through a direct pointer or
 * through the row sampler. Stretching and rotated drawing walk the destination and sample the
 * source for each pixel, while halving combines 2 by 2 blocks itself. The samplers give 0 for a
 * palette bitmap, so resizing and turning expand a palette first.
 */
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gui/image/ybitmap.h"

namespace {

// Two 16-bit sums sharing a word, each divided by 255 and rounded. The weights of a mix add
// up to 255: dividing by 256 instead darkened every sample by up to a level per mix and left
// an opaque image translucent, unlike the OpenGL drawer's sampling.
uint32_t DivideBy255(uint32_t pairs) {
  // Adding 128 to each half rounds, and adding the high byte back turns a division by 256 into one
  // by 255. For 255 * 255 = 65025: 65153 + 254 = 65407, shifted down to 255. That stays below
  // 65536, so the low half never carries into the high one.
  const uint32_t t = pairs + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Two pixels mixed channel by channel, alpha included: 0 gives a, 255 gives b. Two channels
// share a word: each sum is at most 255 * 255, so neither reaches into the other.
uint32_t MixSample(uint32_t a, uint32_t b, uint32_t f) {
  if (f == 0) return a;
  if (f == 255) return b;
  const uint32_t g = 255 - f;
  const uint32_t rb = DivideBy255((b & 0xFF00FFu) * f + (a & 0xFF00FFu) * g);
  const uint32_t ag = DivideBy255(((b >> 8) & 0xFF00FFu) * f + ((a >> 8) & 0xFF00FFu) * g) << 8;
  return ag | rb;
}

// The base index of a sample position: 0 below the range (or not a number), at most last.
int32_t BaseIndex(float position, int32_t last) {
  // The negated test also catches NaN. Both range tests come before the cast because converting an
  // out-of-range float to an integer is undefined.
  if (!(position >= 0.0f)) return 0;
  if (position >= static_cast<float>(last)) return last;
  return static_cast<int32_t>(position);
}

// The 8-bit fraction round(255 * fraction), kept to its low 8 bits. The conversion rounds in
// the current mode (to nearest, ties to even) as nearbyint does, without a library call per
// sample.
uint32_t Fraction(float fraction) {
  // The clamp keeps the product within integer range for the conversion. An offset of exactly 1,
  // which the last pixel of a row gives, becomes 255 and so selects the right-hand neighbour
  // unmixed.
  const float scaled = std::clamp(255.0f * fraction, -1e6f, 1e6f);
  return static_cast<uint32_t>(_mm_cvtss_si32(_mm_set_ss(scaled))) & 255u;
}

// A Catmull-Rom curve through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slopes. It can
// leave the range of its inputs: 0, 255, 255, 0 at t = 0.5 gives about 287, so results go through
// ClampToByte.
float Cubic(float p0, float p1, float p2, float p3, float t) {
  return ((2.0f * p2 + p0 + 0.5f * (-5.0f * p1 - p3 + (p3 - p0 + 3.0f * (p1 - p2)) * t)) * t +
          0.5f * (p2 - p0)) *
             t +
         p1;
}

// Truncates rather than rounds: 254.9 gives 254. NaN fails the first test and gives 0.
uint32_t ClampToByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint32_t>(v);
}

}  // namespace

uint32_t YBitmap::GetPixelBilinear(float x, float y) const {
  if (palette_ || IsEmpty()) return 0;
  // Past either end the base stays on the bitmap: one-pixel-wide sources have no neighbour.
  const int32_t column = BaseIndex(x, width_ >= 2 ? width_ - 2 : 0);
  // The base stops one short of the last row so that the row below can be read. With a height of
  // 4, y = 3 gives row 2 and fraction 255, which is row 3 exactly.
  const int32_t row = BaseIndex(y, height_ >= 2 ? height_ - 2 : 0);
  const uint32_t fx = Fraction(x - static_cast<float>(column));
  const uint32_t fy = Fraction(y - static_cast<float>(row));
  const uint32_t* top = GetRow(row) + column;
  uint32_t upper = top[0];
  if (width_ >= 2) upper = MixSample(top[0], top[1], fx);
  if (height_ < 2) return upper;
  const uint32_t* below = top + width_;
  uint32_t lower = below[0];
  if (width_ >= 2) lower = MixSample(below[0], below[1], fx);
  return MixSample(upper, lower, fy);
}

// Does the horizontal half of GetPixelBilinear once for a run of columns. The bases are limited by
// this bitmap's width, so they must be used with a bitmap of the same width. A negative count
// gives an empty set.
void YBitmap::PrepareBilinearColumns(float x0, float step, int32_t count, BilinearColumns& columns) const {
  columns.count = std::max(count, 0);
  columns.base = std::make_unique<int32_t[]>(static_cast<size_t>(columns.count));
  columns.fraction = std::make_unique<uint8_t[]>(static_cast<size_t>(columns.count));
  for (int32_t i = 0; i < columns.count; ++i) {
    // The position as a stretch computes it for its column, so the sample is the same.
    const float x = x0 + static_cast<float>(i) * step;
    const int32_t column = BaseIndex(x, width_ >= 2 ? width_ - 2 : 0);
    columns.base[i] = column;
    columns.fraction[i] = static_cast<uint8_t>(Fraction(x - static_cast<float>(column)));
  }
  // True when the columns are an unmixed, consecutive run of source pixels. Starting at 2 with
  // step 1 gives bases 2, 3, 4 and qualifies. A run reaching the last column of a wider bitmap
  // does not, since that column is held as the base before it with fraction 255.
  columns.whole = columns.count > 0;
  for (int32_t i = 0; i < columns.count && columns.whole; ++i) {
    columns.whole = columns.fraction[i] == 0 && columns.base[i] == columns.base[0] + i;
  }
}

// Returns a pointer into the bitmap's own pixels when the row needs no mixing, which saves a copy;
// null means the row has to be sampled. The pointer lasts only as long as the pixel storage does.
const uint32_t* YBitmap::WholeBilinearRow(float y, const BilinearColumns& columns) const {
  if (!columns.whole || palette_ || IsEmpty()) return nullptr;
  const int32_t row = BaseIndex(y, height_ >= 2 ? height_ - 2 : 0);
  if (height_ >= 2 && Fraction(y - static_cast<float>(row)) != 0) return nullptr;
  return GetRow(row) + columns.base[0];
}

// Writes columns.count pixels to out, each equal to what GetPixelBilinear gives at that position,
// including 0 for a palette or empty bitmap.
void YBitmap::SampleBilinearRow(float y, const BilinearColumns& columns, uint32_t* out) const {
  if (palette_ || IsEmpty()) {
    std::fill(out, out + columns.count, 0u);
    return;
  }
  const int32_t row = BaseIndex(y, height_ >= 2 ? height_ - 2 : 0);
  const uint32_t fy = Fraction(y - static_cast<float>(row));
  const uint32_t* top = GetRow(row);
  const uint32_t* below = height_ >= 2 ? top + width_ : nullptr;
  const bool pairs = width_ >= 2;
  for (int32_t i = 0; i < columns.count; ++i) {
    const int32_t c = columns.base[i];
    const uint32_t fx = columns.fraction[i];
    const uint32_t upper = pairs ? MixSample(top[c], top[c + 1], fx) : top[c];
    // A zero fraction mixes in nothing of the row below.
    if (below == nullptr || fy == 0) {
      out[i] = upper;
      continue;
    }
    const uint32_t lower = pairs ? MixSample(below[c], below[c + 1], fx) : below[c];
    out[i] = MixSample(upper, lower, fy);
  }
}

uint32_t YBitmap::GetPixelBicubic(float x, float y) const {
  if (palette_ || IsEmpty()) return 0;
  // Unlike the bilinear base, this one may be the last pixel, because col and rowOf hold every
  // neighbour on the bitmap. At column 0 the left neighbour is column 0 again.
  const int32_t i = BaseIndex(x, width_ - 1);
  const int32_t j = BaseIndex(y, height_ - 1);
  // A position that is not a number samples the base pixel.
  const auto unit = [](float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; };
  const float t = unit(x - static_cast<float>(i));
  const float u = unit(y - static_cast<float>(j));
  const auto col = [&](int32_t k) { return std::clamp(i + k, 0, width_ - 1); };
  const auto rowOf = [&](int32_t k) { return std::clamp(j + k, 0, height_ - 1); };
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float rows[4];
    for (int32_t k = 0; k < 4; ++k) {
      const uint32_t* r = GetRow(rowOf(k - 1));
      const auto p = [&](int32_t c) { return static_cast<float>((r[col(c)] >> shift) & 255); };
      // Each of the four rows is reduced to a whole byte before the vertical pass, so an overshoot
      // in one row is cut before it can affect the others.
      rows[k] = static_cast<float>(ClampToByte(Cubic(p(-1), p(0), p(1), p(2), t)));
    }
    out |= ClampToByte(Cubic(rows[0], rows[1], rows[2], rows[3], u)) << shift;
  }
  return out;
}

void YBitmap::StretchCopyFrom(YRect& rect, const YBitmap& source, float x0, float y0, float x1,
                              float y1, uint32_t color, int32_t quality) {
  if (palette_ || IsEmpty() || source.palette_ || source.IsEmpty()) return;
  // A source under two pixels wide or high is copied by nearest pixel whatever the quality. For
  // larger sources a quality other than 0, 1 or 2 draws nothing.
  const bool nearest = quality == 0 || source.width_ < 2 || source.height_ < 2;
  if (!nearest && quality != 1 && quality != 2) return;
  float sx, sy;
  // The loops index rows and columns unchecked, so they rely on the clipped rectangle lying inside
  // this bitmap.
  if (!ClipStretch(rect, source.GetSize(), x0, y0, x1, y1, sx, sy)) return;
  const uint32_t a = color >> 24;
  for (int32_t Y = rect.top; Y <= rect.bottom; ++Y) {
    const float fy = static_cast<float>(Y - rect.top) * sy + y0;
    uint32_t* row = GetRow(Y);
    for (int32_t X = rect.left; X <= rect.right; ++X) {
      const float fx = static_cast<float>(X - rect.left) * sx + x0;
      uint32_t s;
      if (nearest) {
        s = source.PixelAt(BaseIndex(std::nearbyint(fx), source.width_ - 1),
                           BaseIndex(std::nearbyint(fy), source.height_ - 1));
      } else if (quality == 1) {
        s = source.GetPixelBilinear(fx, fy);
      } else {
        s = source.GetPixelBicubic(fx, fy);
      }
      // Overwrites the destination without blending. Only the alpha of color counts, and the + 1
      // makes 255 neutral: a source alpha of 128 gives 129 * 255 >> 8 = 128.
      row[X] = (s & 0xFFFFFFu) | ((((s >> 24) + 1) * a) >> 8 << 24);
    }
  }
}

void YBitmap::HalveFrom(const YBitmap& source) {
  // The target is resized before the source is read, so halving a bitmap into itself has to read
  // from a copy.
  if (&source == this) {
    const YBitmap copy(source);
    HalveFrom(copy);
    return;
  }
  // Odd sides round down: a width of 5 gives 2, and the last source column is never read.
  const YSize half{source.width_ / 2, source.height_ / 2};
  if (source.palette_) {
    SetSizePalette(half);
    if (!IsEmpty()) {
      std::memcpy(GetPalette(), source.GetPalette(), 1024);
      for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* from = source.GetIndexes() + static_cast<int64_t>(2 * y) * source.width_;
        uint8_t* to = GetIndexes() + static_cast<int64_t>(y) * width_;
        // Indexes cannot be averaged, so the top-left pixel of each block stands for all four.
        for (int32_t x = 0; x < width_; ++x) to[x] = from[2 * x];
      }
    }
  } else {
    SetSize(half);
    for (int32_t y = 0; y < height_; ++y) {
      const uint32_t* r0 = source.GetRow(2 * y);
      const uint32_t* r1 = r0 + source.width_;
      uint32_t* to = GetRow(y);
      for (int32_t x = 0; x < width_; ++x) {
        const uint32_t p[4] = {r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]};
        uint32_t sumA = 0;
        for (const uint32_t q : p) sumA += q >> 24;
        uint32_t out;
        if (sumA == 4 * 255) {
          out = 0xFF000000u;
          for (int shift = 0; shift < 24; shift += 8) {
            uint32_t sum = 0;
            for (const uint32_t q : p) sum += (q >> shift) & 255;
            out |= (sum >> 2) << shift;
          }
        } else if (sumA > 0) {
          // Colours are weighted by alpha so that transparent pixels do not tint the result. One
          // opaque red pixel among three transparent ones has sumA 255: alpha becomes 63, while
          // red stays 65025 / 255 = 255.
          out = (sumA >> 2) << 24;
          for (int shift = 0; shift < 24; shift += 8) {
            uint32_t sum = 0;
            for (const uint32_t q : p) sum += ((q >> shift) & 255) * (q >> 24);
            out |= (sum / sumA) << shift;
          }
        } else {
          out = p[0] & 0xFFFFFFu;
        }
        to[x] = out;
      }
    }
  }
  MarkChanged();
}

void YBitmap::ResizeFrom(const YBitmap& source, YSize size, int32_t quality) {
  if (&source == this) {
    const YBitmap copy(source);
    ResizeFrom(copy, size, quality);
    return;
  }
  // The exact-size and exact-half cases ignore quality. Going from 101 by 50 to 50 by 25 also
  // counts as a half, since the division rounds down.
  if (size == source.GetSize()) {
    Free();
    CopyFrom(source);
  } else if (size == YSize{source.width_ / 2, source.height_ / 2}) {
    HalveFrom(source);
  } else {
    SetSize(size);
    // The samplers read 32-bit pixels: a palette source is looked up first.
    const YBitmap* from = &source;
    YBitmap expanded;
    if (source.palette_) {
      expanded.CopyFrom(source);
      expanded.ExpandPalette();
      from = &expanded;
    }
    // Widening uses at least bilinear sampling; only the width is compared, so growing in height
    // alone keeps quality 0.
    if (size.width > source.width_ && quality < 2) quality = 1;
    YRect rect{0, 0, width_ - 1, height_ - 1};
    StretchCopyFrom(rect, *from, 0, 0, static_cast<float>(from->width_ - 1),
                    static_cast<float>(from->height_ - 1), 0xFFFFFFFFu, quality);
  }
  MarkChanged();
}

void YBitmap::Resize(YSize size, int32_t quality) {
  if (size == GetSize()) return;
  YBitmap scaled;
  // The result is built in a separate bitmap, so this one still holds its pixels while they are
  // read, and keeps them if the resize throws.
  scaled.ResizeFrom(*this, size, quality);
  Free();
  TakeOver(scaled);
  MarkChanged();
}

void YBitmap::FlipVertical() {
  if (!IsEmpty()) {
    if (palette_) {
      uint8_t* rows = GetIndexes();
      // Stopping at half the height leaves the middle row of an odd height in place: with 5 rows,
      // 0 and 4 then 1 and 3 change places. Going further would swap rows back.
      for (int32_t k = 0; k < height_ / 2; ++k) {
        std::swap_ranges(rows + static_cast<int64_t>(k) * width_,
                         rows + static_cast<int64_t>(k + 1) * width_,
                         rows + static_cast<int64_t>(height_ - 1 - k) * width_);
      }
    } else {
      for (int32_t k = 0; k < height_ / 2; ++k) {
        std::swap_ranges(GetRow(k), GetRow(k) + width_, GetRow(height_ - 1 - k));
      }
    }
  }
  MarkChanged();
}

void YBitmap::RotateClockwise() {
  if (IsEmpty()) {
    MarkChanged();
    return;
  }
  ExpandPalette();
  YBitmap turned({height_, width_});
  for (int32_t y = 0; y < turned.height_; ++y) {
    uint32_t* to = turned.GetRow(y);
    // Row y of the result is column y of the original read from the bottom up. A bitmap 3 wide and
    // 2 high becomes 2 wide and 3 high, and its top-left pixel comes from column 0, row 1.
    for (int32_t x = 0; x < turned.width_; ++x) to[x] = PixelAt(y, height_ - 1 - x);
  }
  Free();
  TakeOver(turned);
  MarkChanged();
}

void YBitmap::RotatedBlt(YRect& rect, const YBitmap& source, float x0, float y0, float x1, float y1,
                         float angle, uint32_t color) {
  if (palette_ || IsEmpty() || source.palette_ || source.IsEmpty()) return;
  // Kept from before clipping: scale and position are measured from the full rectangle, so
  // clipping hides part of the picture without shifting or rescaling it.
  const YRect whole = rect;
  // A destination one pixel wide or high has no step; a source rectangle from a style file
  // is held inside the source bitmap.
  if (whole.right == whole.left || whole.bottom == whole.top || !std::isfinite(angle)) return;
  x0 = std::max(x0, 0.0f);
  y0 = std::max(y0, 0.0f);
  x1 = std::min(x1, static_cast<float>(source.width_ - 1));
  y1 = std::min(y1, static_cast<float>(source.height_ - 1));
  // Written as negated comparisons so that NaN coordinates are rejected along with an empty source
  // rectangle.
  if (!(x0 <= x1) || !(y0 <= y1)) return;
  const float s = std::sin(angle), c = std::cos(angle);
  if (ClipRectangle(rect)) return;
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  const float kx =
      (x1 - x0) * (1.0f / static_cast<float>(static_cast<int64_t>(whole.right) - whole.left));
  const float ky =
      (y1 - y0) * (1.0f / static_cast<float>(static_cast<int64_t>(whole.bottom) - whole.top));
  const uint32_t a = color >> 24;
  for (int32_t Y = rect.top; Y <= rect.bottom; ++Y) {
    const float v = static_cast<float>(static_cast<int64_t>(Y) - whole.top) * ky + (y0 - cy);
    uint32_t* row = GetRow(Y);
    for (int32_t X = rect.left; X <= rect.right; ++X) {
      const float u = static_cast<float>(static_cast<int64_t>(X) - whole.left) * kx + (x0 - cx);
      // Works backwards from destination to source: u and v are offsets from the source centre,
      // rotated and moved back. With x0 = 0, x1 = 10 and a destination from 0 to 20, X = 20 gives
      // u = 5, and sx = 10 at angle 0.
      const float sx = u * c + cx - v * s;
      const float sy = u * s + cy + v * c;
      // Positions outside the source rectangle leave the destination pixel as it was, so the
      // corners around a turned picture keep their background.
      if (sx >= x0 && sx <= x1 && sy >= y0 && sy <= y1) {
        const uint32_t p = source.GetPixelBilinear(sx, sy);
        row[X] = (p & 0xFFFFFFu) | ((((p >> 24) + 1) * a) >> 8 << 24);
      }
    }
  }
}

// Gives fully transparent pixels the colour of nearby visible ones while their alpha stays 0. The
// bilinear and bicubic samplers mix colour without regard to alpha, so a stray colour there would
// show as a fringe along edges.
void YBitmap::BleedTransparent() {
  if (palette_ || IsEmpty()) return;
  // Stands for a transparent pixel with no colour yet. Pixels the spread never reaches keep it, as
  // does the whole of a fully transparent bitmap.
  constexpr uint32_t kMarker = 0x00FF0000u;
  uint32_t* px = pixels_.get();
  const int32_t w = width_, h = height_;
  for (int32_t i = 0, n = w * h; i < n; ++i) {
    if ((px[i] >> 24) == 0) px[i] = kMarker;
  }
  std::vector<YPoint> work;
  for (int32_t x = 0; x < w; ++x) {
    for (int32_t y = 0; y < h; ++y) {
      uint32_t& p = px[static_cast<int64_t>(y) * w + x];
      if ((p >> 24) != 0) continue;
      uint32_t best = 0;
      bool took = false;
      for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
        for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
          if ((nx == x && ny == y) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const uint32_t q = px[static_cast<int64_t>(ny) * w + nx];
          // Since best starts at 0, only visible neighbours count, not transparent ones filled
          // earlier in this pass. The most opaque wins, and the first one found wins a tie.
          if ((q >> 24) > best) {
            best = q >> 24;
            uint32_t rgb = q & 0xFFFFFFu;
            // Pure red with zero alpha would equal the marker, and the spread below would take the
            // pixel for an unfilled one.
            if (rgb == 0xFF0000u) rgb = 0xFE0000u;
            p = rgb;
            took = true;
          }
        }
      }
      if (took) work.push_back({x, y});
    }
  }
  const size_t limit = static_cast<size_t>(w) * h;
  for (size_t k = 0; k < work.size() && k < limit; ++k) {
    // Copied rather than referenced, because push_back below may move the vector's storage while
    // the point is still in use.
    const YPoint at = work[k];
    const uint32_t value = px[static_cast<int64_t>(at.y) * w + at.x];
    for (const YPoint d : {YPoint{-1, -1}, YPoint{1, -1}, YPoint{-1, 1}, YPoint{1, 1}}) {
      const int32_t nx = at.x + d.x, ny = at.y + d.y;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      uint32_t& q = px[static_cast<int64_t>(ny) * w + nx];
      // A filled pixel no longer equals the marker, so each one is queued at most once and the
      // spread ends.
      if (q != kMarker) continue;
      q = value;
      work.push_back({nx, ny});
    }
  }
}
