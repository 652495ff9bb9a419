// The conversions of a text into byte buffers: 8-bit, UTF-16 and UTF-8.
#include <cstdlib>
#include <new>

#include "core/yfold.h"
#include "core/ymemorybuffer.h"
#include "core/ystring.h"
#include "win32/utf8.h"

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
  platform::utf8::EncodeUnits(
      length, [&text](int64_t i) { return text.GetAt(static_cast<int32_t>(i)); },
      [out, &n](uint8_t byte) { out[n++] = byte; }, true);
  if (terminate) out[n++] = 0;
  buffer.Resize(n);
  return buffer;
}
