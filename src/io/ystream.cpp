#include "io/ystream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/yexception.h"

namespace {

constexpr int64_t kZeroBlock = 1024;
constexpr int64_t kSkipBlock = 1024;
constexpr int64_t kCopyBlock = 65536;
constexpr int64_t kTextBlock = 256;
constexpr int64_t kHexBlock = 128;
constexpr int64_t kLineChunk = 256;

// Appends bytes widened to the units of the same value (Latin-1, no decoding). A text holds
// at most INT32_MAX units; a longer result is a lack of memory, not a wrapped length.
void AppendLatin1(YString& out, const uint8_t* bytes, int64_t n) {
  if (n <= 0) return;
  const int64_t old = out.GetLength();
  if (old + n > INT32_MAX) throw std::bad_alloc();
  const int32_t total = static_cast<int32_t>(old + n);
  out.Reserve(total);
  char16_t* to = out.GetBuffer() + old;
  for (int64_t i = 0; i < n; ++i) to[i] = bytes[i];
  out.SetLength(total);
}

// The smallest power of two not below n (n >= 1); n itself when no such int64 exists.
int64_t PowerOfTwoAtLeast(int64_t n) {
  int64_t p = 1;
  while (p < n) {
    if (p > INT64_MAX / 2) return n;
    p <<= 1;
  }
  return p;
}

// a + b and a - b held at the int64 limits.
int64_t SaturatingSum(int64_t a, int64_t b) {
  int64_t sum;
  if (__builtin_add_overflow(a, b, &sum)) return b < 0 ? INT64_MIN : INT64_MAX;
  return sum;
}
int64_t SaturatingDifference(int64_t a, int64_t b) {
  int64_t difference;
  if (__builtin_sub_overflow(a, b, &difference)) return b > 0 ? INT64_MIN : INT64_MAX;
  return difference;
}

}  // namespace

// ---- the base defaults ------------------------------------------------------------------

YStream::~YStream() = default;

YStream* YStream::ReturnSubstream() { ThrowNotImplemented("return substream"); }

void YStream::Write(const void*, int64_t) { ThrowNotImplemented("write to stream"); }

void YStream::WriteZeros(int64_t count) {
  static const uint8_t zeros[kZeroBlock] = {};
  while (count > 0) {
    const int64_t n = count < kZeroBlock ? count : kZeroBlock;
    Write(zeros, n);
    count -= n;
  }
}

int64_t YStream::Read(void*, int64_t) { ThrowNotImplemented("read from stream"); }

int YStream::ReadLine(char* buffer, int64_t capacity) {
  if (capacity < 0) ThrowYException("Trying to read a string of negative size.");
  if (capacity == 0) return kLineComplete;
  int64_t stored = 0;
  while (capacity - stored > 1) {
    uint8_t byte;
    if (Read(&byte, 1) <= 0) {
      buffer[stored] = 0;
      return stored == 0 ? kLineEndOfStream : kLineComplete;
    }
    if (byte == 0x0D) continue;
    if (byte == 0x0A || byte == 0) {
      buffer[stored] = 0;
      return kLineComplete;
    }
    buffer[stored++] = static_cast<char>(byte);
  }
  buffer[stored] = 0;
  return kLineBufferFull;
}

void WriteUtf8(YStream& stream, const YString& text) {
  YMemoryBuffer utf8 = YString::ToUtf8(text, false);
  // The buffer has no destructor: release it whatever Write does.
  struct Release {
    YMemoryBuffer& buffer;
    ~Release() { buffer.Clear(); }
  } release{utf8};
  stream.Write(utf8.data, utf8.size);
}

void YStream::WriteString(const YString& text) {
  if (text.IsNarrow()) {
    Write(text.GetNarrow(), text.GetLength());
    return;
  }
  WriteUtf8(*this, text);
}

void YStream::WriteLine(const YString& text) {
  WriteString(text);
  static const uint8_t crlf[2] = {0x0D, 0x0A};
  Write(crlf, 2);
}

// A stream that cannot seek can still move forward by reading. The result is the new
// position when the start position was read (origins 0 and 2); from the current position
// the stream may not know where it is, and the result is the distance skipped.
int64_t YStream::Seek(int64_t offset, int origin) {
  int64_t start = 0;
  int64_t distance;
  switch (origin) {
    case kSeekFromStart:
      start = GetPosition();
      distance = SaturatingDifference(offset, start);
      break;
    case kSeekFromPosition:
      distance = offset;
      break;
    case kSeekFromEnd:
      start = GetPosition();
      distance = SaturatingDifference(SaturatingSum(GetSize(), offset), start);
      break;
    default:
      ThrowYException("Invalid seek origin.", kErrorInvalidArgument);
  }
  if (distance < 0) ThrowNotImplemented("backward seek in a stream");
  uint8_t scratch[kSkipBlock];
  int64_t skipped = 0;
  while (distance > 0) {
    const int64_t want = distance < kSkipBlock ? distance : kSkipBlock;
    const int64_t got = Read(scratch, want);
    if (got > 0) {
      skipped += got;
      distance -= got;
    }
    if (got != want) break;
  }
  return origin == kSeekFromPosition ? skipped : start + skipped;
}

int64_t YStream::GetPosition() { ThrowNotImplemented("get stream position"); }

void YStream::Flush() { ThrowNotImplemented("flush stream"); }

bool YStream::IsEnd() { ThrowNotImplemented("end of stream test"); }

void YStream::Truncate() { ThrowNotImplemented("truncate stream"); }

int64_t YStream::GetSize() { ThrowNotImplemented("stream size detection"); }

bool YStream::IsValid() { return true; }

// ---- helpers on any stream ------------------------------------------------------------

void ThrowStreamReadError() {
  ThrowYException("Could not read the required data from stream.", kErrorStreamData);
}

// A NUL byte that a stream stores inside a line ends that chunk's text.
bool ReadTextLine(YStream& stream, YString& out) {
  out = YString();
  char chunk[kLineChunk];
  int result;
  do {
    result = stream.ReadLine(chunk, kLineChunk);
    AppendLatin1(out, reinterpret_cast<const uint8_t*>(chunk),
                 static_cast<int64_t>(strnlen(chunk, kLineChunk)));
  } while (result == kLineBufferFull);
  return !(result == kLineEndOfStream && out.IsEmpty());
}

YString& ReadAllText(YStream& stream, YString& out, bool rewind) {
  if (rewind) stream.Seek(0, 0);
  out = YString();
  uint8_t block[kTextBlock];
  for (;;) {
    const int64_t n = stream.Read(block, kTextBlock);
    if (n <= 0) break;
    for (int64_t i = 0; i < n; ++i) {
      if (block[i] == 0) block[i] = 0x0A;
    }
    AppendLatin1(out, block, n);
  }
  out.RemoveControlCharacters();
  return out;
}

YString& ReadAllHex(YStream& stream, YString& out, bool rewind) {
  static const char digits[] = "0123456789ABCDEF";
  if (rewind) stream.Seek(0, 0);
  out = YString();
  uint8_t block[kHexBlock];
  uint8_t text[2 * kHexBlock];
  for (;;) {
    const int64_t n = stream.Read(block, kHexBlock);
    if (n <= 0) break;
    for (int64_t i = 0; i < n; ++i) {
      text[2 * i] = static_cast<uint8_t>(digits[block[i] >> 4]);
      text[2 * i + 1] = static_cast<uint8_t>(digits[block[i] & 0x0F]);
    }
    AppendLatin1(out, text, 2 * n);
  }
  return out;
}

int64_t CopyStream(YStream& source, YStream& target, int64_t maxCount) {
  if (maxCount <= 0) return 0;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyBlock]);
  int64_t total = 0;
  while (maxCount > 0) {
    const int64_t want = maxCount < kCopyBlock ? maxCount : kCopyBlock;
    const int64_t got = source.Read(buffer.get(), want);
    if (got <= 0) break;
    target.Write(buffer.get(), got);
    total += got;
    maxCount -= got;
    if (got != kCopyBlock) break;
  }
  return total;
}

// ---- memory stream --------------------------------------------------------------------

YMemoryStream::~YMemoryStream() { ReleaseBlock(); }

void YMemoryStream::Write(const void* bytes, int64_t count) {
  if (count < 0) ThrowYException("Trying to write a block of negative size.");
  if (count == 0) return;
  if (position_ > INT64_MAX - count) throw std::bad_alloc();
  const int64_t end = position_ + count;
  const int64_t needed = end > size_ ? end : size_;
  const int64_t capacity = buffer_.size;
  if (needed > capacity) {
    int64_t grown = needed;
    if (capacity > 0 && needed >= 3) {
      grown = PowerOfTwoAtLeast(needed);
      if (grown < capacity) grown = capacity;
    }
    if (buffer_.borrowed) {
      // The borrowed bytes are never reallocated: they move into a block of our own.
      auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(grown)));
      if (block == nullptr) throw std::bad_alloc();
      if (size_ > 0) std::memcpy(block, buffer_.data, static_cast<size_t>(size_));
      buffer_.data = block;
      buffer_.size = grown;
      buffer_.borrowed = false;
    } else {
      buffer_.Resize(grown);
    }
  }
  std::memcpy(buffer_.data + position_, bytes, static_cast<size_t>(count));
  position_ = end;
  if (position_ > size_) size_ = position_;
}

int64_t YMemoryStream::Read(void* buffer, int64_t count) {
  if (count < 0) ThrowYException("Trying to read a block of negative size.");
  const int64_t left = size_ - position_;
  const int64_t n = count < left ? count : left;
  if (n <= 0) return 0;
  std::memcpy(buffer, buffer_.data + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int YMemoryStream::ReadLine(char* buffer, int64_t capacity) {
  if (capacity < 0) ThrowYException("Trying to read a string of negative size.");
  if (capacity == 0) return kLineComplete;
  if (position_ >= size_) {
    buffer[0] = 0;
    return kLineEndOfStream;
  }
  // A full buffer ends the call before the next byte, whatever that byte is; the end of the
  // data completes the line.
  const uint8_t* data = buffer_.data;
  int64_t stored = 0;
  while (position_ < size_) {
    if (stored == capacity - 1) {
      buffer[stored] = 0;
      return kLineBufferFull;
    }
    const uint8_t byte = data[position_++];
    if (byte == 0x0D) continue;
    if (byte == 0x0A) break;
    buffer[stored++] = static_cast<char>(byte);
  }
  buffer[stored] = 0;
  return kLineComplete;
}

int64_t ClampedSeekTarget(int64_t offset, int origin, int64_t position, int64_t end) {
  int64_t base;
  switch (origin) {
    case kSeekFromStart:
      base = 0;
      break;
    case kSeekFromPosition:
      base = position;
      break;
    case kSeekFromEnd:
      base = end;
      break;
    default:
      ThrowYException("Invalid seek origin.", kErrorInvalidArgument);
  }
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : end;
  if (target < 0) target = 0;
  if (target > end) target = end;
  return target;
}

int64_t YMemoryStream::Seek(int64_t offset, int origin) {
  position_ = ClampedSeekTarget(offset, origin, position_, size_);
  return position_;
}

void YMemoryStream::Attach(const void* bytes, int64_t count) {
  if (count < 0 || bytes == nullptr) count = 0;
  buffer_.Attach(const_cast<void*>(bytes), count);
  size_ = count;
  position_ = 0;
}

void YMemoryStream::ReleaseBlock() {
  buffer_.Clear();
  size_ = 0;
  position_ = 0;
}

YMemoryBuffer YMemoryStream::DetachBuffer() {
  if (!buffer_.borrowed && buffer_.data != nullptr && buffer_.size != size_) {
    buffer_.Resize(size_);
  }
  YMemoryBuffer out(std::move(buffer_));
  out.size = size_;
  size_ = 0;
  position_ = 0;
  return out;
}
