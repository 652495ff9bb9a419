#pragma once
// The pixel buffers of the GUI. YBitmapBase is what bitmaps and 8-bit coverage masks share
// (size, inclusive clip rectangle, change flag, display density, texture); YBitmap holds
// 32-bit pixels (bytes blue, green, red, alpha; straight alpha; rows of exactly `width`
// pixels) or, in palette form, 256 palette entries and one index byte per pixel.
#include <cstdint>
#include <memory>

#include "gui/draw/yopengltexture.h"
#include "plugin/ygeometry.h"

struct YSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const YSize&) const = default;
};

class YBitmapBase {
 public:
  // Bits of the flag byte.
  static constexpr uint8_t kChanged = 0x01;        // pixels or size changed since the upload
  static constexpr uint8_t kTextureOption = 0x02;  // copied into the texture record
  static constexpr uint8_t kScaledWithDisplay = 0x04;

  YBitmapBase() = default;
  YBitmapBase(const YBitmapBase&) = delete;
  YBitmapBase& operator=(const YBitmapBase&) = delete;
  virtual ~YBitmapBase();

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  YSize GetSize() const { return {width_, height_}; }
  const YRect& GetClip() const { return clip_; }

  uint8_t flags = kScaledWithDisplay;
  uint8_t density = 1;
  std::unique_ptr<YOpenGLTexture> texture;

  bool IsChanged() const { return (flags & kChanged) != 0; }
  void MarkChanged() { flags |= kChanged; }
  void ClearChanged() { flags &= static_cast<uint8_t>(~kChanged); }

  // Size 0 by 0 and an empty clip; frees nothing.
  void ResetSize();

  // The rectangle intersected with the clip rectangle in place; true when nothing is left.
  bool ClipRectangle(YRect& rect) const;
  // Clips a blit of a source of sourceSize read from position onwards into rect: the left and
  // top edges come inside the clip (the position moving with them), a negative position
  // moves the destination instead, and the right and bottom stop where the source ends. True
  // when nothing remains to be drawn.
  bool ClipBlit(YRect& rect, YSize sourceSize, YPoint& position) const;
  // Clips a stretch of the source rectangle (x0, y0)-(x1, y1) of a source of sourceSize onto
  // rect: the source start moves with the left and top edges, a negative start moves the
  // destination instead, and the right and bottom stop at the source's last pixel. The steps
  // per destination pixel come back in stepX and stepY. False when nothing is left to draw.
  bool ClipStretch(YRect& rect, YSize sourceSize, float& x0, float& y0, float& x1, float& y1,
                   float& stepX, float& stepY) const;

 protected:
  // Stores the size and makes the clip the whole area.
  void SetSizeAndClip(int32_t width, int32_t height);
  // The pixel count of a size, refused with std::bad_alloc when it does not fit in 32 bits.
  static int32_t CheckedCount(int32_t width, int32_t height);

  int32_t width_ = 0;
  int32_t height_ = 0;
  YRect clip_;
};

struct YColorizeSettings;
class YStream;
class YResourceEntry;
class YString;

class YBitmap : public YBitmapBase {
 public:
  YBitmap() = default;
  explicit YBitmap(YSize size);
  // A copy of the source's size, form and pixels; density and the display flag stay at their
  // defaults.
  YBitmap(const YBitmap& source);
  YBitmap& operator=(const YBitmap&) = delete;
  ~YBitmap() override;

  bool IsPalette() const { return palette_; }
  bool IsEmpty() const { return width_ == 0; }
  // 32-bit form: width * height pixels, rows top to bottom. Null when empty or in palette form.
  uint32_t* GetPixels() { return palette_ ? nullptr : pixels_.get(); }
  const uint32_t* GetPixels() const { return palette_ ? nullptr : pixels_.get(); }
  uint32_t* GetRow(int32_t y) { return pixels_.get() + static_cast<int64_t>(y) * width_; }
  const uint32_t* GetRow(int32_t y) const {
    return pixels_.get() + static_cast<int64_t>(y) * width_;
  }
  uint32_t& PixelAt(int32_t x, int32_t y) { return GetRow(y)[x]; }
  uint32_t PixelAt(int32_t x, int32_t y) const { return GetRow(y)[x]; }
  // Palette form: the 256 entries and the index rows (stride width). Null otherwise.
  uint32_t* GetPalette() { return palette_ ? pixels_.get() : nullptr; }
  const uint32_t* GetPalette() const { return palette_ ? pixels_.get() : nullptr; }
  uint8_t* GetIndexes() {
    return palette_ ? reinterpret_cast<uint8_t*>(pixels_.get() + 256) : nullptr;
  }
  const uint8_t* GetIndexes() const {
    return palette_ ? reinterpret_cast<const uint8_t*>(pixels_.get() + 256) : nullptr;
  }

  // Releases the pixels and the texture; density and flags stay.
  void Free();
  // 32-bit pixels, new ones opaque white. The same size in the same form keeps the pixels
  // and only marks the bitmap changed; a non-positive dimension leaves it empty.
  void SetSize(YSize size);
  // Palette form with uninitialised palette and indexes.
  void SetSizePalette(YSize size);
  // Copies size, form, palette and pixels into this bitmap, which must be empty.
  virtual void CopyFrom(const YBitmap& source);
  void Assign(const YBitmap& source);
  // The clip kept inside the bitmap; not otherwise normalised.
  void SetClipRect(const YRect& rect);
  void SetAlpha(uint8_t alpha);
  void Fill(uint32_t color);

  // Pixel operations.
  // Copies the clipped rectangle from source at position, whole pixels; marks changed.
  void CopyRect(YRect& rect, const YBitmap& source, YPoint position);
  // Sets the clipped rectangle to the colour; marks changed when anything was written.
  void FillRect(YRect& rect, uint32_t color);
  // The one-pixel outline of rect replaced by the colour, rows first, clipped.
  void FrameRect(const YRect& rect, uint32_t color);
  // Column x from y0 to y1 (either order) in the overlay blend, clipped.
  void DrawVLineOverlay(int32_t x, int32_t y0, int32_t y1, uint32_t color);
  // A sample at a fractional position between pixel centres, all four channels.
  uint32_t GetPixelBilinear(float x, float y) const;
  uint32_t GetPixelBicubic(float x, float y) const;
  // One row of bilinear samples at y for the positions x0 + i * step (i from 0 to count - 1),
  // each exactly what GetPixelBilinear gives. A stretch samples every row at the same
  // positions: the columns' bases and fractions are worked out once (PrepareBilinearColumns)
  // and each row reads its pixel pairs without a float conversion per pixel.
  struct BilinearColumns {
    std::unique_ptr<int32_t[]> base;
    std::unique_ptr<uint8_t[]> fraction;
    int32_t count = 0;
    // Every fraction 0 and the bases one after another: a 1:1 copy along the row.
    bool whole = false;
  };
  void PrepareBilinearColumns(float x0, float step, int32_t count, BilinearColumns& columns) const;
  void SampleBilinearRow(float y, const BilinearColumns& columns, uint32_t* out) const;
  // The source pixels themselves when the row's samples are (whole columns and a zero
  // fraction at y); null otherwise.
  const uint32_t* WholeBilinearRow(float y, const BilinearColumns& columns) const;
  // The stretched copy without blending: the sample's alpha is folded with the colour's.
  void StretchCopyFrom(YRect& rect, const YBitmap& source, float x0, float y0, float x1, float y1,
                       uint32_t color, int32_t quality);
  void HalveFrom(const YBitmap& source);
  void ResizeFrom(const YBitmap& source, YSize size, int32_t quality);
  void Resize(YSize size, int32_t quality);
  void FlipVertical();
  void RotateClockwise();
  void RotatedBlt(YRect& rect, const YBitmap& source, float x0, float y0, float x1, float y1,
                  float angle, uint32_t color);
  void BleedTransparent();
  // This bitmap turned into the 32-bit form (palette entries looked up); nothing otherwise.
  void ExpandPalette();

  // Image files. Each reader replaces the bitmap and throws YException; after a failure the
  // bitmap may hold what was read so far. Grey and colour-mapped PNG files and colour-mapped
  // TGA files give the palette form.
  void ReadPng(YStream& stream);
  void WritePng(YStream& stream) const;
  // Opaque 32-bit pixels; grey and CMYK files are converted to colour.
  void ReadJpeg(YStream& stream);
  // The framework's own image format: zlib pixels, a JPEG file, or a JPEG file with a
  // delta-coded alpha plane.
  void ReadYImg(YStream& stream);
  // The same from a block of bytes that stays the caller's.
  void ReadYImgFromMemory(const uint8_t* data, int32_t size);
  // Reads and checks only the header of that format; the image's size.
  static YSize ReadYImgHeader(YStream& stream);
  void ReadTga(YStream& stream);
  void ReadTgaResource(YResourceEntry& entry);
  // Undoes the per-channel delta coding of a strip of frames `rows` rows high, each frame
  // coded against the one decoded before it.
  void DecodeFrameDeltas(int32_t rows);
  // Reads an alpha plane and undoes its delta coding against the first frame of `rows` rows.
  void ReadFrameDeltaAlpha(int32_t rows, YStream& stream);
  // Reads the file by its extension (png, yimg, jpg, jpeg; anything else as TGA), trying a
  // failed PNG, YIMG or JPEG file once more as TGA.
  void LoadImageFile(const YString& path);
  void LoadPng(const YString& path);
  void SavePng(const YString& path) const;

  // Colour operations (on the palette entries in palette form); alpha stays.
  void Colorize(const YColorizeSettings& settings);
  void ContrastBrightness(double contrast, double brightness);
  void AdjustHSV(double hue, double saturation, double value);
  void ScaleValue(int32_t offset, float factor);
  void InvertValue();
  void Invert();

  // One-pixel runs of a solid colour in one blend mode, clipped, either order of the ends;
  // defined with the blend rules (gui/raster/youtlineruns.h).
  template <int Mode>
  void PaintVerticalSpan(int32_t x, int32_t y0, int32_t y1, const uint32_t& color);
  template <int Mode>
  void PaintHorizontalSpan(int32_t x0, int32_t y, int32_t x1, const uint32_t& color);

  // Where the integer and the float line sequences drawn into this bitmap last ended; every
  // drawer bound to it shares them. They start at (0, 0), so a sequence left open by another
  // paint never continues from an undefined point.
  YPoint currentPoint;
  YPointF currentPointF;

 private:
  // Calls op on every colour entry: the pixels, or the 256 palette entries.
  template <typename Op>
  void ForEachColor(Op op) {
    if (!pixels_) return;
    uint32_t* colors = pixels_.get();
    const int32_t count = palette_ ? 256 : width_ * height_;
    for (int32_t i = 0; i < count; ++i) op(colors[i]);
  }
  void TakeOver(YBitmap& other);

  bool palette_ = false;
  std::unique_ptr<uint32_t[]> pixels_;
};
