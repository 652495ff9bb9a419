/*
 * Owns the pixel storage of a bitmap and the clip arithmetic done before drawing into it. Storage
 * is one block of 32-bit words, either one word per pixel or 256 palette entries followed by
 * packed index bytes, and the palette flag decides how the block is read. SetSize, SetSizePalette
 * and CopyFrom free the old block, allocate, and store the size last, so a failed allocation
 * leaves an empty bitmap instead of a size without pixels. CopyRect and FillRect refuse the
 * palette form, clip the caller's rectangle in place, write row by row and then set the changed
 * flag.
 */
#include "gui/image/ybitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/yintlimits.h"
#include "gui/raster/yblendrows.h"
#include "gui/raster/youtlineruns.h"

YBitmapBase::~YBitmapBase() = default;

void YBitmapBase::ResetSize() {
  width_ = 0;
  height_ = 0;
  clip_ = YRect{};
}

void YBitmapBase::SetSizeAndClip(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  clip_ = YRect{0, 0, width - 1, height - 1};
}

int32_t YBitmapBase::CheckedCount(int32_t width, int32_t height) {
  // Counts and byte offsets are formed in 32 bits elsewhere; a size beyond them is refused
  // before anything is allocated.
  const int64_t count = static_cast<int64_t>(width) * height;
  // INT32_MAX / 4 is 536870911 pixels, so four bytes for each still fit a signed 32-bit offset:
  // 23170 by 23170 passes, 23171 by 23171 throws.
  if (width <= 0 || height <= 0 || count > INT32_MAX / 4) throw std::bad_alloc();
  return static_cast<int32_t>(count);
}

bool YBitmapBase::ClipRectangle(YRect& rect) const {
  rect.left = std::max(rect.left, clip_.left);
  rect.top = std::max(rect.top, clip_.top);
  rect.right = std::min(rect.right, clip_.right);
  rect.bottom = std::min(rect.bottom, clip_.bottom);
  return rect.IsEmpty();
}

bool YBitmapBase::ClipBlit(YRect& rect, YSize sourceSize, YPoint& position) const {
  if (rect.IsEmpty()) return true;
  // The edges move in 64 bits: a rectangle or position near the ends of the int32 range must
  // not wrap round into the bitmap.
  int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
  int64_t px = position.x, py = position.y;
  // Cutting the left edge skips as many source columns: rect 0 to 9, clip left 4 and position 0
  // give left 4 and px 4.
  if (clip_.left > left) px += clip_.left - left, left = clip_.left;
  if (clip_.top > top) py += clip_.top - top, top = clip_.top;
  // Done after the clip step, because this only moves an edge further right or down and so cannot
  // leave the clip on that side.
  if (px < 0) left -= px, px = 0;
  if (py < 0) top -= py, py = 0;
  right = std::min<int64_t>(right, clip_.right);
  bottom = std::min<int64_t>(bottom, clip_.bottom);
  // The last column read would be px + (right - left). With px 4, left 4, right 9 and a source 8
  // wide that is 9, so right becomes 4 + 8 - 4 - 1 = 7 and columns 4 to 7 are read.
  if (px + (right - left) >= sourceSize.width) right = left + sourceSize.width - px - 1;
  if (py + (bottom - top) >= sourceSize.height) bottom = top + sourceSize.height - py - 1;
  if (right < left || bottom < top) {
    rect = YRect{};
    return true;
  }
  rect = YRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
               static_cast<int32_t>(bottom)};
  position = YPoint{static_cast<int32_t>(px), static_cast<int32_t>(py)};
  return false;
}

bool YBitmapBase::ClipStretch(YRect& rect, YSize sourceSize, float& x0, float& y0, float& x1,
                              float& y1, float& stepX, float& stepY) const {
  // The negated comparisons reject a NaN coordinate along with a reversed source range.
  if (rect.IsEmpty() || !(x0 <= x1) || !(y0 <= y1)) return false;
  const auto span = [](int32_t a, int32_t b) {
    return static_cast<float>(static_cast<int64_t>(b) - a);
  };
  // Both ends are inclusive: the first destination pixel samples x0 and the last x1, so rect 0 to
  // 10 over source 0 to 5 steps by 0.5. A single column has no distance to divide by and gets step
  // 0.
  stepX = rect.right == rect.left ? 0.0f : (x1 - x0) / span(rect.left, rect.right);
  stepY = rect.bottom == rect.top ? 0.0f : (y1 - y0) / span(rect.top, rect.bottom);
  const float ix = stepX == 0.0f ? 0.0f : 1.0f / stepX;
  const float iy = stepY == 0.0f ? 0.0f : 1.0f / stepY;
  // An edge moved by a source distance that leaves the int32 range draws nothing.
  const auto moved = [](int32_t edge, float delta, int32_t& out) {
    // A double holds each int32 value exactly. The range test, which NaN also fails, must precede
    // the cast because converting an out-of-range value is undefined.
    const double v = static_cast<double>(edge) + std::trunc(static_cast<double>(delta));
    if (!(v >= double{kInt32Min} && v <= double{kInt32Max})) return false;
    out = static_cast<int32_t>(v);
    return true;
  };
  // The steps were fixed from the unclipped rectangle, so clipping keeps the scale: at step 0.5,
  // cutting 4 columns moves x0 on by 2.
  if (rect.left < clip_.left) x0 += span(rect.left, clip_.left) * stepX, rect.left = clip_.left;
  if (rect.top < clip_.top) y0 += span(rect.top, clip_.top) * stepY, rect.top = clip_.top;
  if (!(x0 >= 0)) {
    if (!moved(rect.left, -(x0 * ix), rect.left)) return false;
    x0 = 0;
  }
  if (!(y0 >= 0)) {
    if (!moved(rect.top, -(y0 * iy), rect.top)) return false;
    y0 = 0;
  }
  if (rect.right > clip_.right)
    x1 -= span(clip_.right, rect.right) * stepX, rect.right = clip_.right;
  if (rect.bottom > clip_.bottom)
    y1 -= span(clip_.bottom, rect.bottom) * stepY, rect.bottom = clip_.bottom;
  const float w = static_cast<float>(sourceSize.width), h = static_cast<float>(sourceSize.height);
  // The right edge is counted again from the left one: source width 4, x0 0 and ix 2 give right =
  // left + 6, which samples column 3.
  if (w <= x1 && !moved(rect.left, (w - 1 - x0) * ix, rect.right)) return false;
  if (h <= y1 && !moved(rect.top, (h - 1 - y0) * iy, rect.bottom)) return false;
  return !rect.IsEmpty();
}

YBitmap::YBitmap(YSize size) { SetSize(size); }

YBitmap::YBitmap(const YBitmap& source) : YBitmapBase() { CopyFrom(source); }

YBitmap::~YBitmap() { Free(); }

void YBitmap::Free() {
  pixels_.reset();
  texture.reset();
  palette_ = false;
  ResetSize();
}

void YBitmap::SetSize(YSize size) {
  if (size.width == width_ && size.height == height_ && !palette_ && pixels_) {
    MarkChanged();
    return;
  }
  Free();
  if (size.width <= 0 || size.height <= 0) return;
  const int32_t count = CheckedCount(size.width, size.height);
  pixels_.reset(new uint32_t[count]);
  std::fill_n(pixels_.get(), count, 0xFFFFFFFFu);
  SetSizeAndClip(size.width, size.height);
  MarkChanged();
}

void YBitmap::SetSizePalette(YSize size) {
  if (size.width == width_ && size.height == height_ && palette_) {
    MarkChanged();
    return;
  }
  Free();
  if (size.width < 1 || size.height < 1) return;
  const int32_t count = CheckedCount(size.width, size.height);
  // Index bytes are packed into words, rounded up: 10 pixels take 3 words after the 256 entries.
  pixels_.reset(new uint32_t[256 + (count + 3) / 4]);
  palette_ = true;
  SetSizeAndClip(size.width, size.height);
  MarkChanged();
}

void YBitmap::CopyFrom(const YBitmap& source) {
  Free();
  if (source.IsEmpty()) return;
  const int32_t count = source.width_ * source.height_;
  const int32_t words = source.palette_ ? 256 + (count + 3) / 4 : count;
  pixels_.reset(new uint32_t[words]);
  std::memcpy(pixels_.get(), source.pixels_.get(), static_cast<size_t>(words) * 4);
  palette_ = source.palette_;
  SetSizeAndClip(source.width_, source.height_);
  MarkChanged();
}

void YBitmap::Assign(const YBitmap& source) {
  // CopyFrom frees this bitmap before reading the source, so assigning a bitmap to itself would
  // lose its pixels.
  if (&source == this) return;
  Free();
  CopyFrom(source);
}

// Moves the block, form and size without copying and leaves the other bitmap empty. Textures,
// flags and density stay where they are.
void YBitmap::TakeOver(YBitmap& other) {
  pixels_ = std::move(other.pixels_);
  palette_ = other.palette_;
  SetSizeAndClip(other.width_, other.height_);
  other.palette_ = false;
  other.ResetSize();
}

void YBitmap::SetClipRect(const YRect& rect) {
  // A rectangle outside the bitmap gives an inverted clip: width 10 with columns 12 to 15 ends as
  // left 12, right 9, which ClipBlit treats as nothing to draw.
  clip_.left = std::max(rect.left, 0);
  clip_.top = std::max(rect.top, 0);
  clip_.right = std::min(rect.right, width_ - 1);
  clip_.bottom = std::min(rect.bottom, height_ - 1);
}

void YBitmap::SetAlpha(uint8_t alpha) {
  const uint32_t a = static_cast<uint32_t>(alpha) << 24;
  ForEachColor([a](uint32_t& c) { c = (c & 0xFFFFFFu) | a; });
  MarkChanged();
}

void YBitmap::Fill(uint32_t color) {
  ForEachColor([color](uint32_t& c) { c = color; });
  MarkChanged();
}

void YBitmap::CopyRect(YRect& rect, const YBitmap& source, YPoint position) {
  // The rectangle routines read and write 32-bit pixels only.
  if (palette_ || source.palette_ || IsEmpty()) return;
  if (ClipBlit(rect, source.GetSize(), position)) return;
  const size_t bytes = static_cast<size_t>(rect.right - rect.left + 1) * 4;
  for (int32_t y = rect.top; y <= rect.bottom; ++y) {
    std::memmove(GetRow(y) + rect.left, source.GetRow(position.y + y - rect.top) + position.x,
                 bytes);
  }
  MarkChanged();
}

void YBitmap::FillRect(YRect& rect, uint32_t color) {
  if (palette_ || IsEmpty() || ClipRectangle(rect)) return;
  const int32_t n = rect.right - rect.left + 1;
  for (int32_t y = rect.top; y <= rect.bottom; ++y) yblend::FillRow(GetRow(y) + rect.left, n, color);
  MarkChanged();
}

void YBitmap::FrameRect(const YRect& rect, uint32_t color) {
  if (palette_ || IsEmpty()) return;
  const int64_t cl = clip_.left, ct = clip_.top, cr = clip_.right, cb = clip_.bottom;
  const int64_t x0 = std::max<int64_t>(cl, std::min(rect.left, rect.right));
  const int64_t x1 = std::min<int64_t>(cr, std::max(rect.left, rect.right));
  for (const int32_t row : {rect.top, rect.bottom}) {
    if (row < ct || row > cb) continue;
    for (int64_t x = x0; x <= x1; ++x) PixelAt(static_cast<int32_t>(x), row) = color;
  }
  // The sides lie strictly between the two rows: a rectangle one or two rows tall has none,
  // its rows being the whole outline.
  const int64_t top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
  if (bottom - top < 2) return;
  // For rows 2 and 5 the sides cover rows 3 and 4. The 64-bit edges keep top + 1 from overflowing.
  const int64_t y0 = std::max(ct, top + 1);
  const int64_t y1 = std::min(cb, bottom - 1);
  for (const int32_t column : {rect.left, rect.right}) {
    if (column < cl || column > cr) continue;
    for (int64_t y = y0; y <= y1; ++y) PixelAt(column, static_cast<int32_t>(y)) = color;
  }
}

void YBitmap::DrawVLineOverlay(int32_t x, int32_t y0, int32_t y1, uint32_t color) {
  if (palette_ || IsEmpty()) return;
  PaintVerticalSpan<yblend::kOverlay>(x, y0, y1, color);
}

void YBitmap::ExpandPalette() {
  if (!palette_) return;
  const int32_t count = width_ * height_;
  // The entries and indexes live in pixels_, so the new block is filled before it replaces the old
  // one. If the allocation throws, the bitmap is unchanged.
  std::unique_ptr<uint32_t[]> expanded(new uint32_t[count]);
  const uint32_t* entries = GetPalette();
  const uint8_t* indexes = GetIndexes();
  for (int32_t i = 0; i < count; ++i) expanded[i] = entries[indexes[i]];
  pixels_ = std::move(expanded);
  palette_ = false;
  MarkChanged();
}
