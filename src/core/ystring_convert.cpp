// The conversions of a text into byte buffers: 8-bit, UTF-16 and UTF-8.
#include <cstdlib>
#include <new>

#include "core/yfold.h"
#include "core/ymemorybuffer.h"
#include "core/ystring.h"

namespace {

YMemoryBuffer OwnedBuffer(int64_t bytes) {
  YMemoryBuffer buffer;
  buffer.data = static_cast<uint8_t*>(std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1));
  if (buffer.data == nullptr) throw std::bad_alloc();
  buffer.size = bytes;
  buffer.borrowed = false;
  return buffer;
}

YMemoryBuffer BorrowedBuffer(const void* bytes, int64_t size) {
  YMemoryBuffer buffer;
  buffer.data = static_cast<uint8_t*>(const_cast<void*>(bytes));
  buffer.size = size;
  buffer.borrowed = true;
  return buffer;
}

// One byte per unit: a unit beyond Latin-1 gives the low byte of its base letter, which is
// the intended letter for accented Latin text and an arbitrary byte otherwise.
void NarrowUnits(const YString& text, uint8_t* to) {
  const char16_t* units = text.GetWide();
  const int32_t length = text.GetLength();
  for (int32_t i = 0; i < length; ++i) {
    const char16_t unit = units[i];
    to[i] = static_cast<uint8_t>(unit < 256 ? unit : FoldAccent(unit) & 0xFF);
  }
}

YMemoryBuffer CopyAnsi(const YString& text, bool terminate) {
  const int32_t length = text.GetLength();
  YMemoryBuffer buffer = OwnedBuffer(static_cast<int64_t>(length) + (terminate ? 1 : 0));
  if (text.IsNarrow()) {
    const char* bytes = text.GetNarrow();
    for (int32_t i = 0; i < length; ++i) buffer.data[i] = static_cast<uint8_t>(bytes[i]);
  } else {
    NarrowUnits(text, buffer.data);
  }
  if (terminate) buffer.data[length] = 0;
  return buffer;
}

inline bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

YMemoryBuffer YString::ToAnsiBuffer(bool terminate) const {
  if (kind_ == YTextKind::kBorrowed)
    return BorrowedBuffer(narrow_, static_cast<int64_t>(length_) + (terminate ? 1 : 0));
  return CopyAnsi(*this, terminate);
}

YMemoryBuffer YString::ToAnsiBytes(const YString& text, bool terminate) {
  return CopyAnsi(text, terminate);
}

YMemoryBuffer YString::CopyToWideBuffer(bool terminate) const {
  const int64_t units = static_cast<int64_t>(length_) + (terminate ? 1 : 0);
  if (kind_ != YTextKind::kBorrowed) return BorrowedBuffer(GetWide(), 2 * units);
  YMemoryBuffer buffer = OwnedBuffer(2 * units);
  char16_t* to = reinterpret_cast<char16_t*>(buffer.data);
  for (int32_t i = 0; i < length_; ++i) to[i] = static_cast<unsigned char>(narrow_[i]);
  if (terminate) to[length_] = 0;
  return buffer;
}

YMemoryBuffer YString::ToUtf8(const YString& text, bool terminate) {
  const int32_t length = text.GetLength();
  // A unit never takes more than three bytes: a surrogate pair takes four for two units.
  YMemoryBuffer buffer = OwnedBuffer(3 * static_cast<int64_t>(length) + 1);
  uint8_t* out = buffer.data;
  int64_t n = 0;
  auto put3 = [&](uint32_t cp) {
    out[n++] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    out[n++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  };
  for (int32_t i = 0; i < length; ++i) {
    const uint32_t unit = text.GetAt(i);
    if (unit < 0x80) {
      out[n++] = static_cast<uint8_t>(unit);
    } else if (unit < 0x800) {
      out[n++] = static_cast<uint8_t>(0xC0 | (unit >> 6));
      out[n++] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
    } else if (IsHighSurrogate(static_cast<char16_t>(unit)) && i + 1 < length &&
               IsLowSurrogate(text.GetAt(i + 1))) {
      const uint32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (text.GetAt(i + 1) - 0xDC00u);
      ++i;
      if (cp >= 0x10FE01 && cp <= 0x10FEFF) {
        // U+10FE01 to U+10FEFF carry a raw byte in their low 8 bits and give it back as is.
        out[n++] = static_cast<uint8_t>(cp & 0xFF);
      } else {
        out[n++] = static_cast<uint8_t>(0xF0 | (cp >> 18));
        out[n++] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
        out[n++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        out[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
      }
    } else if (IsHighSurrogate(static_cast<char16_t>(unit)) ||
               IsLowSurrogate(static_cast<char16_t>(unit))) {
      // A lone surrogate is marked, and the unit after it is kept.
      put3(0xFFFD);
    } else {
      put3(unit);
    }
  }
  if (terminate) out[n++] = 0;
  buffer.Resize(n);
  return buffer;
}
