// The TGA reader: colour-mapped, grey and true-colour images, plain or run-length encoded,
// stored top row or bottom row first.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/yexception.h"
#include "gui/image/ybitmap.h"
#include "io/yresourcelibrary.h"
#include "io/ystream.h"

namespace {

[[noreturn]] void ThrowInvalidHeader() {
  ThrowYException("Invalid file contents. Invalid TGA header.", 256);
}

[[noreturn]] void ThrowCorrupt() { ThrowYException("TGA image file is corrupt."); }

void ReadSmall(YStream& stream, uint8_t* bytes, int count) {
  if (stream.Read(bytes, count) != count) ThrowStreamReadError();
}

void ReadBulk(YStream& stream, void* bytes, int64_t count) {
  if (stream.Read(bytes, count) != count) ThrowCorrupt();
}

// The bytes left in the stream, or -1 when the stream cannot tell.
int64_t Remaining(YStream& stream) {
  try {
    const int64_t size = stream.GetSize();
    const int64_t position = stream.GetPosition();
    return size >= position && position >= 0 ? size - position : -1;
  } catch (const YException&) {
    return -1;
  }
}

uint32_t DecodePixel(const uint8_t* v, int depth) {
  switch (depth) {
    case 8:
      return 0xFF000000u | uint32_t{v[0]} << 16 | uint32_t{v[0]} << 8 | v[0];
    case 16: {
      const uint32_t c = uint32_t{v[0]} | uint32_t{v[1]} << 8;
      const uint32_t b = (c & 31) * 8, g = ((c >> 5) & 31) * 8, r = ((c >> 10) & 31) * 8;
      return ((c & 0x8000) ? 0x80000000u : 0u) | r << 16 | g << 8 | b;
    }
    case 24:
      return 0xFF000000u | uint32_t{v[2]} << 16 | uint32_t{v[1]} << 8 | v[0];
    default:
      return uint32_t{v[3]} << 24 | uint32_t{v[2]} << 16 | uint32_t{v[1]} << 8 | v[0];
  }
}

}  // namespace

void YBitmap::ReadTga(YStream& stream) {
  Free();
  uint8_t h[18];
  if (stream.Read(h, 18) != 18) {
    ThrowYException("Invalid file contents. No TGA header present.", 256);
  }
  const int idLength = h[0];
  const bool mapped = h[1] != 0;
  const int imageType = h[2];
  const bool rle = (imageType & 8) != 0;
  const int mapLength = h[5] | h[6] << 8;
  const int entrySize = h[7];
  const int32_t width = h[12] | h[13] << 8;
  const int32_t height = h[14] | h[15] << 8;
  const int depth = h[16];
  const bool topFirst = (h[17] & 0x20) != 0;

  if (mapped && (mapLength > 256 || entrySize < 24 || entrySize > 127)) ThrowInvalidHeader();
  // Every file of an unknown extension and every failed PNG, YIMG or JPEG file comes here,
  // so a header is accepted only when it names data this reader decodes: a colour map of
  // 24- or 32-bit entries, the depths the table knows, one of the six image types, and no
  // more pixels than a bitmap holds. Anything else would load as a white image.
  if (mapped && entrySize != 24 && entrySize != 32) ThrowInvalidHeader();
  if (!mapped && depth != 8 && depth != 16 && depth != 24 && depth != 32) ThrowInvalidHeader();
  if ((imageType & 7) < 1 || (imageType & 7) > 3 || (imageType & ~11) != 0) ThrowInvalidHeader();
  if (static_cast<int64_t>(width) * height > INT32_MAX / 4) ThrowInvalidHeader();

  if (idLength > 0) stream.Seek(idLength, kSeekFromPosition);
  if (width == 0 || height == 0) return;
  const int64_t count = static_cast<int64_t>(width) * height;
  const int bytesPerValue = mapped ? 1 : (depth + 7) / 8;
  // The pixel data must be there before the image is allocated: plain data has a fixed size,
  // and run-length data holds at least one packet of one value per 128 pixels.
  const int64_t mapBytes = mapped ? static_cast<int64_t>(mapLength) * (entrySize / 8) : 0;
  const int64_t least =
      mapBytes + (rle ? (count + 127) / 128 * (1 + bytesPerValue) : count * bytesPerValue);
  const int64_t remaining = Remaining(stream);
  if (remaining >= 0 && remaining < least) ThrowCorrupt();

  if (mapped) {
    uint32_t entries[256];
    std::fill_n(entries, 256, 0xFFFFFFFFu);
    const int entryBytes = entrySize / 8;
    for (int i = 0; i < mapLength; ++i) {
      uint8_t e[4] = {0, 0, 0, 255};
      for (int b = 0; b < entryBytes; ++b) ReadSmall(stream, e + b, 1);
      entries[i] = uint32_t{e[3]} << 24 | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
    }
    SetSizePalette({width, height});
    std::memcpy(GetPalette(), entries, sizeof entries);
    uint8_t* indexes = GetIndexes();
    if (!rle) {
      ReadBulk(stream, indexes, count);
    } else {
      for (int64_t done = 0; done < count;) {
        uint8_t packet;
        ReadSmall(stream, &packet, 1);
        // A packet that runs past the last pixel is cut there.
        const int64_t n = std::min<int64_t>((packet & 0x7F) + 1, count - done);
        if (packet & 0x80) {
          uint8_t value;
          ReadSmall(stream, &value, 1);
          std::memset(indexes + done, value, static_cast<size_t>(n));
        } else {
          ReadBulk(stream, indexes + done, n);
          // The values past the image are read and dropped, so the next packet is found.
          for (int64_t rest = (packet & 0x7F) + 1 - n; rest > 0; --rest) {
            uint8_t dropped;
            ReadSmall(stream, &dropped, 1);
          }
        }
        done += n;
      }
    }
  } else {
    SetSize({width, height});
    uint32_t* pixels = GetPixels();
    uint8_t v[4];
    if (!rle && depth == 32) {
      ReadBulk(stream, pixels, count * 4);
    } else if (!rle) {
      for (int64_t i = 0; i < count; ++i) {
        ReadSmall(stream, v, bytesPerValue);
        pixels[i] = DecodePixel(v, depth);
      }
    } else {
      for (int64_t done = 0; done < count;) {
        uint8_t packet;
        ReadSmall(stream, &packet, 1);
        const int total = (packet & 0x7F) + 1;
        if (packet & 0x80) {
          ReadSmall(stream, v, bytesPerValue);
          const uint32_t pixel = DecodePixel(v, depth);
          const int64_t n = std::min<int64_t>(total, count - done);
          std::fill_n(pixels + done, n, pixel);
          done += n;
        } else {
          for (int k = 0; k < total; ++k) {
            ReadSmall(stream, v, bytesPerValue);
            if (done < count) pixels[done++] = DecodePixel(v, depth);
          }
        }
      }
    }
  }
  if (!topFirst) FlipVertical();
  SetClipRect({0, 0, width - 1, height - 1});
}

void YBitmap::ReadTgaResource(YResourceEntry& entry) {
  // The entry keeps the stream.
  ReadTga(*entry.OpenStream());
}
