// The framework's own image format (only read, never written) and the row-delta decoders
// that the styles' frame strips share with it.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/yexception.h"
#include "gui/image/ybitmap.h"
#include "io/ycompressedstream.h"
#include "io/yfilestream.h"
#include "io/ystream.h"

namespace {

constexpr int32_t kMaxYImgSide = 262144;
constexpr int32_t kAlphaChunk = 4096;

struct YImgHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t referenceRows = 0;
  int32_t type = 0;
  int32_t colorSize = 0;
  int32_t alphaSize = 0;
};

[[noreturn]] void ThrowCorrupt() { ThrowYException("YIMG file is corrupt."); }

int32_t LittleEndian32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

void ReadExactly(YStream& stream, void* buffer, int64_t count) {
  if (stream.Read(buffer, count) != count) ThrowStreamReadError();
}

YImgHeader ReadHeader(YStream& stream) {
  uint8_t bytes[36];
  ReadExactly(stream, bytes, sizeof bytes);
  YImgHeader header;
  header.width = LittleEndian32(bytes + 4);
  header.height = LittleEndian32(bytes + 8);
  header.referenceRows = LittleEndian32(bytes + 12);
  header.type = LittleEndian32(bytes + 16);
  header.colorSize = LittleEndian32(bytes + 20);
  header.alphaSize = LittleEndian32(bytes + 24);
  if (std::memcmp(bytes, "YIMG", 4) != 0 || header.width < 0 || header.height < 0 ||
      header.width > kMaxYImgSide || header.height > kMaxYImgSide) {
    ThrowCorrupt();
  }
  // Each side may be large, but no bitmap holds more pixels than a 32-bit byte count
  // addresses; such a header cannot be read and is corrupt rather than an allocation failure.
  if (static_cast<int64_t>(header.width) * header.height > INT32_MAX / 4) ThrowCorrupt();
  return header;
}

// Reads width × height alpha bytes into the pixels' alpha bytes, each chunk complete.
void ReadAlphaPlane(YBitmap& bitmap, YStream& stream) {
  uint32_t* pixels = bitmap.GetPixels();
  const int64_t count = static_cast<int64_t>(bitmap.GetWidth()) * bitmap.GetHeight();
  uint8_t chunk[kAlphaChunk];
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min<int64_t>(kAlphaChunk, count - done);
    ReadExactly(stream, chunk, n);
    for (int64_t i = 0; i < n; ++i) {
      pixels[done + i] = (pixels[done + i] & 0x00FFFFFFu) | uint32_t{chunk[i]} << 24;
    }
    done += n;
  }
}

inline uint32_t AddAlpha(uint32_t pixel, uint32_t reference) {
  const uint32_t alpha = ((pixel >> 24) + (reference >> 24) + 128) & 0xFF;
  return (pixel & 0x00FFFFFFu) | alpha << 24;
}

}  // namespace

YSize YBitmap::ReadYImgHeader(YStream& stream) {
  const YImgHeader header = ReadHeader(stream);
  return {header.width, header.height};
}

void YBitmap::ReadYImg(YStream& stream) {
  const YImgHeader header = ReadHeader(stream);
  switch (header.type) {
    case 0: {
      Free();
      SetSize({header.width, header.height});
      if (IsEmpty()) return;
      YZlibStream zlib;
      zlib.Open(&stream, false, 0);
      ReadExactly(zlib, GetPixels(), static_cast<int64_t>(width_) * height_ * 4);
      zlib.Close();
      return;
    }
    case 1:
      ReadJpeg(stream);
      return;
    case 2: {
      if (header.colorSize < 0 || header.alphaSize < 0) ThrowCorrupt();
      YSizeStream color;
      color.Attach(&stream, header.colorSize, false, false);
      ReadJpeg(color);
      // The alpha plane fills exactly the pixels the header names, so the colour part must
      // have that size too.
      if (width_ != header.width || height_ != header.height) ThrowCorrupt();
      // The alpha part starts where the colour part ends, also when the JPEG decoder
      // stopped short of that end.
      uint8_t skip[kAlphaChunk];
      while (color.Read(skip, sizeof skip) > 0) {
      }
      YSizeStream alphaPart;
      alphaPart.Attach(&stream, header.alphaSize, false, false);
      YZlibStream zlib;
      zlib.Open(&alphaPart, false, 0);
      ExpandPalette();
      ReadAlphaPlane(*this, zlib);
      const int64_t count = static_cast<int64_t>(width_) * height_;
      const int64_t reference = static_cast<int64_t>(header.referenceRows) * width_;
      if (header.referenceRows > 0 && reference < count) {
        uint32_t* pixels = GetPixels();
        for (int64_t i = reference, j = 0; i < count; ++i) {
          pixels[i] = AddAlpha(pixels[i], pixels[j]);
          if (++j == reference) j = 0;
        }
      }
      MarkChanged();
      zlib.Close();
      return;
    }
    default:
      ThrowYException("Unknown YIMG file type. Please update the software.");
  }
}

void YBitmap::DecodeFrameDeltas(int32_t rows) {
  ExpandPalette();
  // A frame height below 1 names no earlier frame to decode against.
  if (rows < 1 || IsEmpty()) return;
  const int64_t count = static_cast<int64_t>(width_) * height_;
  const int64_t frame = static_cast<int64_t>(rows) * width_;
  if (frame >= count) return;
  auto* bytes = reinterpret_cast<uint8_t*>(GetPixels());
  for (int64_t k = frame * 4; k < count * 4; ++k) {
    bytes[k] = static_cast<uint8_t>(bytes[k] + bytes[k - frame * 4] + 128);
  }
  MarkChanged();
}

void YBitmap::ReadFrameDeltaAlpha(int32_t rows, YStream& stream) {
  ExpandPalette();
  if (IsEmpty()) return;
  ReadAlphaPlane(*this, stream);
  MarkChanged();
  const int64_t frame = static_cast<int64_t>(rows) * width_;
  if (rows >= height_ || frame <= 0) return;
  uint32_t* pixels = GetPixels();
  const int64_t count = static_cast<int64_t>(width_) * height_;
  for (int64_t e = rows; e < height_; e += rows) {
    const int64_t start = e * width_;
    const int64_t end = std::min(start + frame, count);
    for (int64_t i = start; i < end; ++i) pixels[i] = AddAlpha(pixels[i], pixels[i - start]);
  }
}
