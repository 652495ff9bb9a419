/*
 * Holds one coverage byte per pixel, in rows of width_ bytes without padding, and draws, scales,
 * rotates and loads such masks. SetSize gives a mask its buffer, and Read, ResizeFrom and the
 * rotations go through it, so whatever the mask held before is gone. Circles, round rectangles and
 * StretchFrom overwrite the coverage they reach, while AddMask, which also draws text glyph by
 * glyph, adds to it and stops at 255. GetColoredBitmap turns the coverage into a picture of one
 * colour and keeps it for the next call with that colour.
 */
#include "gui/image/yalphamask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/yexception.h"
#include "gui/image/ytextlayout.h"
#include "io/ycompressedstream.h"
#include "io/ystream.h"

YAlphaMask::~YAlphaMask() { Free(); }

// Key and bitmap go together; GetColoredBitmap also tests the pointer, so a request for colour
// 0xFFFFFFFF is not taken for a hit after this.
void YAlphaMask::DropDerived() {
  colored_.reset();
  coloredKey_ = 0xFFFFFFFFu;
}

void YAlphaMask::Free() {
  coverage_.reset();
  DropDerived();
  texture.reset();
  ResetSize();
}

// The new bytes are not initialised, so a caller must fill or overwrite them all before they are
// read. A width or height of 0 or less leaves the mask empty.
void YAlphaMask::SetSize(YSize size) {
  Free();
  if (size.width <= 0 || size.height <= 0) return;
  const int32_t count = CheckedCount(size.width, size.height);
  coverage_.reset(new uint8_t[count]);
  SetSizeAndClip(size.width, size.height);
}

// Sets the whole buffer, whatever the clip is.
void YAlphaMask::Fill(uint8_t value) {
  if (coverage_) std::memset(coverage_.get(), value, static_cast<size_t>(width_) * height_);
  DropDerived();
}

void YAlphaMask::FillCircle(int32_t cx, int32_t cy, int32_t radius, uint8_t intensity) {
  // A radius of 0 or less has no row: its half-width would be the root of a negative number.
  if (radius <= 0 || !coverage_) return;
  // 64-bit values keep x + r and the squares from overflowing for a centre or radius near the
  // 32-bit limits.
  const int64_t r = radius, x = cx, y = cy;
  if (x + r < clip_.left || x - r > clip_.right || y + r < clip_.top || y - r > clip_.bottom)
    return;
  const uint32_t a = intensity;
  // Coverage falls from 1 to 0 over the one pixel beyond the radius. With r = 10 and intensity
  // 255, distance 10 gives 255, distance 10.5 gives 128 and distance 11 gives 0.
  const auto edge = [&](int64_t dx, int64_t dy) {
    const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    float c = std::min(static_cast<float>(r) - distance + 1.0f, 1.0f);
    c = std::max(c, 0.0f);
    const uint32_t level = static_cast<uint32_t>(std::nearbyint(c * 255.0f)) & 255u;
    return static_cast<uint8_t>(((a + 1) * level) >> 8);
  };
  const uint8_t full = static_cast<uint8_t>(((a + 1) * 255) >> 8);
  const int64_t firstRow = std::max(-r, clip_.top - y);
  const int64_t lastRow = std::min(r, clip_.bottom - y);
  const double r2 = static_cast<double>(r) * static_cast<double>(r);
  for (int64_t dy = firstRow; dy <= lastRow; ++dy) {
    // The half-width is taken half a pixel nearer the centre, so the outermost row is not empty.
    // For r = 3 and dy = 3 the offset is 2.5, the root of 2.75 is about 1.66, and w becomes 2:
    // five pixels.
    const double offset = static_cast<double>(dy < 0 ? -dy : dy) - 0.5;
    const int64_t w =
        static_cast<int64_t>(std::sqrt(static_cast<float>(r2 - offset * offset)) + 0.5f);
    const int64_t first = std::max(-w, clip_.left - x);
    const int64_t last = std::min(w, clip_.right - x);
    // The outermost rows and the ends of each row go through edge. Where the clip has cut the
    // circle, such an end may lie well inside it; edge then yields level 255, the same value as
    // full, so no seam shows.
    const bool edgeRow = (dy == firstRow && dy < 0) || dy == lastRow;
    uint8_t* row = coverage_.get() + (y + dy) * width_ + x;
    for (int64_t dx = first; dx <= last; ++dx) {
      row[dx] = edgeRow || dx == first || dx == last ? edge(dx, dy) : full;
    }
  }
}

// The mask owns the returned bitmap. The pointer is good until a call with another colour or until
// the cache is dropped.
const YBitmap* YAlphaMask::GetColoredBitmap(uint32_t color) {
  if (colored_ && coloredKey_ == color) return colored_.get();
  auto bitmap = std::make_unique<YBitmap>(GetSize());
  if (!bitmap->IsEmpty()) {
    uint32_t* pixels = bitmap->GetPixels();
    const uint32_t rgb = color & 0xFFFFFFu, a = color >> 24;
    for (int32_t i = 0, n = width_ * height_; i < n; ++i) {
      // Only the alpha byte is scaled; red, green and blue are not premultiplied. Colour
      // 0x80FF0000 at coverage 255 gives (129 * 255) >> 8 = 128, so the pixel is the colour
      // itself.
      pixels[i] = rgb | ((((a + 1) * coverage_[i]) >> 8) << 24);
    }
  }
  colored_ = std::move(bitmap);
  coloredKey_ = color;
  return colored_.get();
}

// Clips rect in place, so the caller sees the area really drawn. Its left and top pixels sample
// the source at x0 and y0, and each further pixel steps by sx or sy.
void YAlphaMask::StretchFrom(YRect& rect, const YAlphaMask& source, float x0, float y0, float x1,
                             float y1, uint8_t intensity, int32_t quality) {
  if (!coverage_ || !source.coverage_) return;
  float sx, sy;
  if (!ClipStretch(rect, source.GetSize(), x0, y0, x1, y1, sx, sy)) return;
  const int32_t w = source.width_, h = source.height_;
  const uint32_t a = intensity;
  const auto at = [&](int32_t c, int32_t r) -> uint32_t {
    return source.coverage_[static_cast<int64_t>(r) * w + c];
  };
  // Bilinear sampling reads the column and row after the current one, so a source less than 2 wide
  // or high falls back to nearest. Qualities 1 and 2 sample alike here; other non-zero values draw
  // nothing.
  const bool nearest = quality == 0 || w < 2 || h < 2;
  if (!nearest && quality != 1 && quality != 2) return;
  for (int32_t Y = rect.top; Y <= rect.bottom; ++Y) {
    const float fy = static_cast<float>(Y - rect.top) * sy + y0;
    uint8_t* row = coverage_.get() + static_cast<int64_t>(Y) * width_;
    for (int32_t X = rect.left; X <= rect.right; ++X) {
      const float fx = static_cast<float>(X - rect.left) * sx + x0;
      uint32_t v;
      if (nearest) {
        const int32_t c = std::clamp(static_cast<int32_t>(std::nearbyint(fx)), 0, w - 1);
        const int32_t r = std::clamp(static_cast<int32_t>(std::nearbyint(fy)), 0, h - 1);
        v = at(c, r);
      } else {
        // Stopping at w - 2 keeps c + 1 inside the row. At the last column of a source 4 wide, fx
        // = 3 gives c = 2 and t = 1, which takes column 3 in full.
        const int32_t c = std::clamp(static_cast<int32_t>(fx), 0, w - 2);
        const int32_t r = std::clamp(static_cast<int32_t>(fy), 0, h - 2);
        const float t = fx - static_cast<float>(c), u = fy - static_cast<float>(r);
        const uint32_t upper =
            static_cast<uint32_t>(static_cast<int32_t>((1 - t) * static_cast<float>(at(c, r)) +
                                                       t * static_cast<float>(at(c + 1, r)))) &
            255u;
        const uint32_t lower =
            static_cast<uint32_t>(static_cast<int32_t>((1 - t) * static_cast<float>(at(c, r + 1)) +
                                                       t * static_cast<float>(at(c + 1, r + 1)))) &
            255u;
        v = static_cast<uint32_t>(
                static_cast<int32_t>((static_cast<float>(lower) - static_cast<float>(upper)) * u +
                                     static_cast<float>(upper))) &
            255u;
      }
      row[X] = static_cast<uint8_t>((a * (v + 1)) >> 8);
    }
  }
}

// The source must be another mask: SetSize frees this one's bytes before the source is read.
void YAlphaMask::ResizeFrom(const YAlphaMask& source, YSize size, int32_t quality) {
  if (size == source.GetSize()) {
    // No rescaling is needed: a plain copy.
    SetSize(size);
    if (coverage_)
      std::memcpy(coverage_.get(), source.coverage_.get(), static_cast<size_t>(width_) * height_);
  } else {
    SetSize(size);
    // Widening with nearest sampling is raised to bilinear; only the width decides this.
    if (size.width > source.width_ && quality < 2) quality = 1;
    YRect rect{0, 0, width_ - 1, height_ - 1};
    StretchFrom(rect, source, 0, 0, static_cast<float>(source.width_ - 1),
                static_cast<float>(source.height_ - 1), 255, quality);
  }
  MarkChanged();
}

// Scales into a temporary, because ResizeFrom cannot read from its own target, then takes over its
// buffer.
void YAlphaMask::Resize(YSize size, int32_t quality) {
  if (size == GetSize()) return;
  YAlphaMask scaled;
  scaled.ResizeFrom(*this, size, quality);
  Free();
  coverage_ = std::move(scaled.coverage_);
  SetSizeAndClip(scaled.width_, scaled.height_);
  // The temporary has given its bytes away, so it must not keep a size that promises them.
  scaled.ResetSize();
  MarkChanged();
}

// The header is five 32-bit fields: the tag "MASK", width, height and two that are read but not
// used. The tag is tested as soon as it arrives, and the old content stays until the whole header
// has passed.
void YAlphaMask::Read(YStream& stream) {
  int32_t header[5];
  for (int32_t& field : header) {
    if (stream.Read(&field, 4) != 4) ThrowStreamReadError();
    if (&field == header && std::memcmp(&field, "MASK", 4) != 0) {
      ThrowYException(YString("Alphamask stream content is invalid."), 0);
    }
  }
  const int32_t width = header[1], height = header[2];
  // The product is taken in 64 bits, as 65536 * 65536 would wrap to 0 in 32. The limit also lets
  // four bytes per pixel be counted in a signed 32-bit integer.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > INT32_MAX / 4) {
    ThrowYException(YString("Alphamask stream content is invalid."), 0);
  }
  SetSize({width, height});
  // A truncated mask would keep uninitialised bytes as coverage.
  const int64_t count = static_cast<int64_t>(width) * height;
  if (stream.Read(coverage_.get(), count) != count) {
    Free();
    ThrowStreamReadError();
  }
}

// Tries the bytes as a zlib stream if told to, then as plain data. An error from the plain attempt
// reaches the caller.
void YAlphaMask::LoadFromMemory(YAlphaMask& mask, const void* bytes, int64_t count,
                                bool compressed) {
  if (compressed) {
    try {
      YMemoryStream memory;
      memory.Attach(bytes, count);
      YZlibStream inflater;
      inflater.Open(&memory, false, 0);
      mask.Read(inflater);
      return;
    } catch (const YException&) {
      // Plain data passed with the compressed flag set reads as it is.
    }
  }
  YMemoryStream memory;
  memory.Attach(bytes, count);
  mask.Read(memory);
}

// The top left of the result comes from the top right of the source: for a source 3 wide and 2
// high, (0, 0) takes (2, 0). The destination must be another mask, since it is freed first.
void YAlphaMask::RotateCounterClockwiseInto(YAlphaMask& destination) const {
  destination.Free();
  if (width_ < 1 || height_ < 1) return;
  destination.SetSize({height_, width_});
  for (int32_t y = 0; y < width_; ++y) {
    for (int32_t x = 0; x < height_; ++x) destination.At(x, y) = At(width_ - 1 - y, x);
  }
}

// The mirror case: (0, 0) takes the bottom left of the source, (0, height_ - 1). Here too the
// destination must be another mask.
void YAlphaMask::RotateClockwiseInto(YAlphaMask& destination) const {
  destination.Free();
  if (width_ < 1 || height_ < 1) return;
  destination.SetSize({height_, width_});
  for (int32_t y = 0; y < width_; ++y) {
    for (int32_t x = 0; x < height_; ++x) destination.At(x, y) = At(y, height_ - 1 - x);
  }
}

void YAlphaMask::AddMask(YRect destination, const YAlphaMask& source, YPoint origin,
                         uint8_t alpha, bool invert) {
  if (destination.right < destination.left || destination.bottom < destination.top) return;
  if (destination.left < clip_.left) {
    // Cutting the destination moves the origin by the same amount, so the picture stays in place.
    // With left = -3, a clip from 0 and origin.x = -5, the origin becomes -2 and left 0; the test
    // for a negative origin below then moves left to 2.
    origin.x += clip_.left - destination.left;
    destination.left = clip_.left;
  }
  if (destination.top < clip_.top) {
    origin.y += clip_.top - destination.top;
    destination.top = clip_.top;
  }
  destination.right = std::min(destination.right, clip_.right);
  destination.bottom = std::min(destination.bottom, clip_.bottom);
  if (origin.x < 0) {
    destination.left -= origin.x;
    origin.x = 0;
  }
  if (origin.y < 0) {
    destination.top -= origin.y;
    origin.y = 0;
  }
  destination.right = std::min(destination.right, destination.left + source.width_ - 1 - origin.x);
  destination.bottom =
      std::min(destination.bottom, destination.top + source.height_ - 1 - origin.y);
  if (destination.right < destination.left || destination.bottom < destination.top) return;
  // Adding 1 makes alpha 255 a factor of exactly 256 / 256, while alpha 0 still adds nothing, as
  // 255 >> 8 is 0.
  const int32_t w = alpha + 1;
  for (int32_t y = destination.top; y <= destination.bottom; ++y) {
    const uint8_t* in = source.GetRow(origin.y + y - destination.top) + origin.x;
    uint8_t* out = &At(destination.left, y);
    for (int32_t x = 0; x <= destination.right - destination.left; ++x) {
      const int32_t s = invert ? 255 - in[x] : in[x];
      out[x] = static_cast<uint8_t>(std::min(255, out[x] + ((w * s) >> 8)));
    }
  }
  DropDerived();
}

void YAlphaMask::DrawTextLayout(YTextLayout& layout, uint8_t alpha) {
  YGlyphPlacement placement;
  // Runs the layout to its end. Where glyphs overlap, their coverage adds up.
  while (layout.NextGlyph(placement)) {
    if (placement.mask == nullptr) continue;
    const YAlphaMask& glyph = *placement.mask;
    AddMask({placement.glyphX, placement.glyphY, placement.glyphX + glyph.GetWidth() - 1,
             placement.glyphY + glyph.GetHeight() - 1},
            glyph, {0, 0}, alpha, false);
  }
}

void YAlphaMask::FillRoundRectangle(YRect rect, int32_t radius, uint8_t alpha) {
  if (coverage_ == nullptr) return;
  const int32_t l = rect.left, t = rect.top, rt = rect.right, b = rect.bottom;
  if (rt < l || b < t) return;
  // The radius is held to half the shorter side so that opposite corners cannot overlap, and a
  // negative one becomes 0. A rectangle from 0 to 9 allows at most 4.
  const int32_t R = static_cast<int32_t>(std::max<int64_t>(
      0, std::min<int64_t>({radius, (static_cast<int64_t>(rt) - l) / 2, (static_cast<int64_t>(b) - t) / 2})));
  const uint8_t full = static_cast<uint8_t>((alpha * 255 + 255) >> 8);
  auto edge = [alpha](float k) {
    const int64_t nearest = static_cast<int64_t>(std::nearbyint(std::max(k, 0.0f) * 255.0f));
    return static_cast<uint8_t>(((nearest & 0xFF) * (alpha + 1)) >> 8);
  };
  auto put = [this](int64_t x, int64_t y, uint8_t value) {
    if (x < clip_.left || x > clip_.right || y < clip_.top || y > clip_.bottom) return;
    At(static_cast<int32_t>(x), static_cast<int32_t>(y)) = value;
  };
  auto band = [&](int64_t y0, int64_t y1, int64_t x0, int64_t x1) {
    y0 = std::max<int64_t>(y0, clip_.top);
    y1 = std::min<int64_t>(y1, clip_.bottom);
    x0 = std::max<int64_t>(x0, clip_.left);
    x1 = std::min<int64_t>(x1, clip_.right);
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) At(static_cast<int32_t>(x), static_cast<int32_t>(y)) = full;
  };
  // The three bands leave just the corner squares. For 0 to 9 with R = 4 they fill column 4 of
  // rows 0 to 3 and 5 to 9, and all of row 4; corners adds columns 0 to 3 and 5 to 9.
  band(t, static_cast<int64_t>(t) + R - 1, static_cast<int64_t>(l) + R, static_cast<int64_t>(rt) - R - 1);
  band(static_cast<int64_t>(b) - R, b, static_cast<int64_t>(l) + R, static_cast<int64_t>(rt) - R - 1);
  band(static_cast<int64_t>(t) + R, static_cast<int64_t>(b) - R - 1, l, rt);
  const float r = static_cast<float>(R);
  // Single precision loses the small difference of two huge squares: it is held to 0 .. R.
  auto runLength = [R](float squared) {
    // Rounds nearly always up, so a partly covered pixel is kept, and stops at R so that no run
    // leaves the rectangle.
    const float length = std::sqrt(std::max(squared, 0.0f)) + 0.99f;
    return length >= static_cast<float>(R) ? R : static_cast<int32_t>(length);
  };
  auto corners = [&](int64_t row, int32_t dy) {
    const int64_t leftBase = static_cast<int64_t>(l) + R;
    const int64_t rightBase = static_cast<int64_t>(rt) - R;
    // In the outermost rows every pixel of the arc may be partial, so each gets its own value.
    // With R = 0 this writes just the bottom right pixel, which the bands leave out.
    if (std::abs(dy) == R) {
      const int32_t s = runLength(r * r - (r - 0.5f) * (r - 0.5f));
      for (int32_t dx = -s; dx <= -1; ++dx)
        put(leftBase + dx, row, edge(std::min(r + 1 - std::sqrt(r * r + static_cast<float>(dx * dx)), 1.0f)));
      for (int32_t dx = 0; dx <= s; ++dx)
        put(rightBase + dx, row, edge(std::min(r + 1 - std::sqrt(r * r + static_cast<float>(dx * dx)), 1.0f)));
      return;
    }
    const float ady = static_cast<float>(std::abs(dy));
    // Other rows have one soft pixel at each end and are solid between. For R = 4 and dy = 2, L is
    // 4 and the distance about 4.47, so at alpha 255 the end pixel gets 135.
    const int32_t L = runLength(r * r - (ady - 0.5f) * (ady - 0.5f));
    const uint8_t value =
        edge(std::min(r + 1 - std::sqrt(static_cast<float>(L) * L + static_cast<float>(dy) * dy), 1.0f));
    put(leftBase - L, row, value);
    band(row, row, leftBase - L + 1, leftBase - 1);
    band(row, row, rightBase, rightBase + L - 1);
    put(rightBase + L, row, value);
  };
  // Only rows inside the clip are visited, so a huge rectangle costs no more than the mask.
  for (int32_t dy = -R; dy <= -1; ++dy) {
    const int64_t row = static_cast<int64_t>(t) + R + dy;
    if (row < clip_.top) continue;
    if (row > clip_.bottom) break;
    corners(row, dy);
  }
  // Row dy = 0 belongs to the lower half alone, which is why the middle band ends at b - R - 1.
  for (int32_t dy = 0; dy <= R; ++dy) {
    const int64_t row = static_cast<int64_t>(b) - R + dy;
    if (row < clip_.top) continue;
    if (row > clip_.bottom) break;
    corners(row, dy);
  }
}
