#pragma once
// An 8-bit coverage image: one byte per pixel, 0 for nothing and 255 for full coverage, rows
// of exactly `width` bytes. Glyphs, style shapes and circle textures are masks; the
// rasterizer paints a mask in a colour, and a mask caches one coloured bitmap of itself.
#include <cstdint>
#include <memory>

#include "gui/image/ybitmap.h"

class YStream;
class YTextLayout;

class YAlphaMask : public YBitmapBase {
 public:
  YAlphaMask() = default;
  ~YAlphaMask() override;

  uint8_t* GetCoverage() { return coverage_.get(); }
  const uint8_t* GetCoverage() const { return coverage_.get(); }
  const uint8_t* GetRow(int32_t y) const {
    return coverage_.get() + static_cast<int64_t>(y) * width_;
  }
  uint8_t& At(int32_t x, int32_t y) { return coverage_[static_cast<int64_t>(y) * width_ + x]; }
  uint8_t At(int32_t x, int32_t y) const { return coverage_[static_cast<int64_t>(y) * width_ + x]; }

  // Frees, then width * height uninitialised bytes; a non-positive size leaves the mask empty.
  void SetSize(YSize size);
  void Fill(uint8_t value);
  void Free();
  // An anti-aliased disc of the radius written (not blended) into the mask, clipped.
  void FillCircle(int32_t cx, int32_t cy, int32_t radius, uint8_t intensity);
  // An anti-aliased rounded rectangle written (not blended) into the mask, clipped; the
  // OpenGL drawer's rounded corners are such a rectangle filling a 2r by 2r square.
  void FillRoundRectangle(YRect rect, int32_t radius, uint8_t alpha);
  // A bitmap of the mask's size in the colour, its alpha scaled by the coverage; kept until
  // the coverage changes or another colour is asked for. The mask owns it.
  const YBitmap* GetColoredBitmap(uint32_t color);
  // The source rectangle stretched into rect of this mask (rect is left clipped); quality 0
  // nearest, 1 and 2 bilinear.
  void StretchFrom(YRect& rect, const YAlphaMask& source, float x0, float y0, float x1, float y1,
                   uint8_t intensity, int32_t quality);
  void ResizeFrom(const YAlphaMask& source, YSize size, int32_t quality);
  void Resize(YSize size, int32_t quality);
  // Adds the source's coverage from origin into the clipped destination rectangle, each byte
  // d becoming min(255, d + ((alpha + 1) * s >> 8)) with s the source (255 - s inverted).
  void AddMask(YRect destination, const YAlphaMask& source, YPoint origin, uint8_t alpha,
               bool invert);
  // Adds every glyph the layout places.
  void DrawTextLayout(YTextLayout& layout, uint8_t alpha);
  // The mask turned a quarter turn into destination (remade as H wide and W high, clip
  // whole): counter-clockwise destination (x, y) is this (W-1-y, x), clockwise (y, H-1-x).
  void RotateCounterClockwiseInto(YAlphaMask& destination) const;
  void RotateClockwiseInto(YAlphaMask& destination) const;
  // The "MASK" stream form; throws on a bad magic, a short read or an impossible size.
  void Read(YStream& stream);
  static void LoadFromMemory(YAlphaMask& mask, const void* bytes, int64_t count, bool compressed);

 private:
  void DropDerived();

  std::unique_ptr<uint8_t[]> coverage_;
  std::unique_ptr<YBitmap> colored_;
  uint32_t coloredKey_ = 0xFFFFFFFFu;
};
