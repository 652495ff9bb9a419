#pragma once
// The byte-stream base of the framework. Every reader and writer of bytes derives from it;
// the defaults throw for what a stream does not support, and the line, zero-writing and
// skipping defaults work on any stream that can Read, Write, GetPosition and GetSize.
#include <cstdint>
#include <memory>

#include "core/ymemorybuffer.h"
#include "core/ystring.h"

class YStream {
 public:
  virtual ~YStream();

  // The inner stream of a wrapping stream (not owned by the caller).
  virtual YStream* ReturnSubstream();
  virtual void Write(const void* bytes, int64_t count);
  // Writes count zero bytes in blocks of at most 1024; count <= 0 writes nothing.
  virtual void WriteZeros(int64_t count);
  virtual int64_t Read(void* buffer, int64_t count);
  // Result 0: a line was completed; 1: the buffer filled first; 2: the stream ended before
  // any character. The buffer always gets a NUL unless capacity is 0.
  virtual int ReadLine(char* buffer, int64_t capacity);
  // An 8-bit text goes out as its bytes, any other as UTF-8 without a terminator.
  virtual void WriteString(const YString& text);
  // The text as WriteString writes it, then CR LF.
  virtual void WriteLine(const YString& text);
  // Origin 0: from the start, 1: from the position, 2: from the end. The default skips
  // forward only.
  virtual int64_t Seek(int64_t offset, int origin);
  virtual int64_t GetPosition();
  virtual void Flush();
  virtual bool IsEnd();
  virtual void Truncate();
  virtual int64_t GetSize();
  virtual bool IsValid();
};

// The inner stream of a wrapping stream: lent by the caller, or handed over and then deleted
// when the wrapper lets go of it (owns).
struct YInnerStreamDeleter {
  bool owns = false;
  void operator()(YStream* stream) const {
    if (owns) delete stream;
  }
};
using YInnerStream = std::unique_ptr<YStream, YInnerStreamDeleter>;

// The origins of Seek. Seek keeps its int parameter, so a caller may pass either.
enum YSeekOrigin : int { kSeekFromStart = 0, kSeekFromPosition = 1, kSeekFromEnd = 2 };

// The position Seek(offset, origin) reaches in a stream of `end` bytes that stands at
// `position`, held to 0 .. end (a sum that overflows gives the bound it runs to). Any other
// origin throws "Invalid seek origin." (code 2).
int64_t ClampedSeekTarget(int64_t offset, int origin, int64_t position, int64_t end);

// Writes the text's UTF-8 bytes (an 8-bit text widened first), without a terminator.
void WriteUtf8(YStream& stream, const YString& text);

// Line results of ReadLine.
enum YLineResult : int { kLineComplete = 0, kLineBufferFull = 1, kLineEndOfStream = 2 };

// Throws "Could not read the required data from stream." (code 256).
[[noreturn]] void ThrowStreamReadError();

// One text line of any length, bytes widened as Latin-1. False only when the stream was
// already at its end and nothing was read.
bool ReadTextLine(YStream& stream, YString& out);
// The whole rest of the stream as text (NUL becomes LF, control units but TAB/LF removed).
YString& ReadAllText(YStream& stream, YString& out, bool rewind);
// The whole rest of the stream as upper-case hexadecimal digits.
YString& ReadAllHex(YStream& stream, YString& out, bool rewind);
// Copies up to maxCount bytes; returns the number copied.
int64_t CopyStream(YStream& source, YStream& target, int64_t maxCount);

// The growable in-memory stream over owned or borrowed bytes.
class YMemoryStream : public YStream {
 public:
  YMemoryStream() = default;
  ~YMemoryStream() override;
  YMemoryStream(const YMemoryStream&) = delete;
  YMemoryStream& operator=(const YMemoryStream&) = delete;

  void Write(const void* bytes, int64_t count) override;
  int64_t Read(void* buffer, int64_t count) override;
  int ReadLine(char* buffer, int64_t capacity) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t GetPosition() override { return position_; }
  void Flush() override {}
  bool IsEnd() override { return position_ >= size_; }
  int64_t GetSize() override { return size_; }
  bool IsValid() override { return true; }

  // Borrows bytes that the caller keeps alive while the stream reads them.
  void Attach(const void* bytes, int64_t count);
  // Reads a buffer's bytes in place, as Attach does.
  void AttachBuffer(const YMemoryBuffer& buffer) { Attach(buffer.data, buffer.size); }
  // Drops borrowed bytes or frees the owned block; the stream is empty and owning again.
  void ReleaseBlock();
  // Hands the bytes out as a buffer of exactly size bytes and leaves the stream empty.
  YMemoryBuffer DetachBuffer();

  const uint8_t* GetData() const { return buffer_.data; }
  int64_t GetCapacity() const { return buffer_.size; }
  bool IsBorrowed() const { return buffer_.borrowed; }

 private:
  YMemoryBuffer buffer_;  // data, capacity, borrowed flag
  int64_t size_ = 0;
  int64_t position_ = 0;
};
