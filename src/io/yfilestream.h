#pragma once
// Streams that sit on something outside memory: a file of the C runtime, the process's
// standard input and output, and a window of a fixed number of bytes on another stream.
#include <cstdint>

#include "io/ystream.h"

namespace platform {
struct CrtFile;
}

// The C runtime's message for its current error number.
YString GetErrnoText();

// A stream over a file, opened for reading or created for reading and writing.
//
// Creating a file (flags 6) never harms the file already there: the new content goes to a
// file of its own beside it, which takes the old one's place only when the stream is closed
// normally (by Close, a new Open or the destructor). A write, flush or truncation that
// failed, or a stream that an exception unwinds past before it is closed, leaves the old
// file whole and removes the new one. A write-protected file is not replaced: creating over
// it fails with the could-not-be-created error.
class YFileStream : public YStream {
 public:
  // Open flags; callers pass kOpenRead or kOpenReadWrite | kOpenCreate.
  static constexpr uint8_t kOpenRead = 1;
  static constexpr uint8_t kOpenReadWrite = 2;
  static constexpr uint8_t kOpenCreate = 4;

  YFileStream() = default;
  // Constructs a closed stream and opens it; throws what Open throws.
  YFileStream(const YString& path, uint8_t flags);
  // Closes as Close does, but throws nothing.
  ~YFileStream() override;
  YFileStream(const YFileStream&) = delete;
  YFileStream& operator=(const YFileStream&) = delete;

  void Write(const void* bytes, int64_t count) override;
  int64_t Read(void* buffer, int64_t count) override;
  // Returns the new position.
  int64_t Seek(int64_t offset, int origin) override;
  int64_t GetPosition() override;
  // A flush that fails throws the write error.
  void Flush() override;
  // The position against the size taken at opening (writing does not change that size).
  bool IsEnd() override;
  // Ends the file at the position; a failure throws the write error.
  void Truncate() override;
  int64_t GetSize() override;
  bool IsValid() override;

  // Closes first, then opens the file: flag 1 an existing file for reading, 2 for reading and
  // writing, 4 with 2 a new empty file. An empty path opens the stored path again. Returns
  // the file's size.
  int64_t Open(const YString& path, uint8_t flags);
  // Closes the handles (both become null); the path stays. A created file takes its target's
  // place now. When the file cannot be completed (bytes still buffered do not reach it, or the
  // created file cannot take its target's place), the created file is dropped, the old one
  // stays whole and the write error is thrown, unless a write error of this file reached the
  // caller already. While an exception unwinds past the opener, a created file is dropped
  // and nothing is thrown. Owners that close in a destructor guard the call.
  void Close();
  // Throws "File stream is not initialized." (code 258) when no handle is open.
  void CheckOpen() const;

  const YString& GetPath() const { return path_; }
  int64_t GetCachedSize() const { return cachedSize_; }

 protected:
  // Releases the handles; returns the first error of a close that was not reported yet.
  int ReleaseHandles() noexcept;
  [[noreturn]] void ThrowFileError(const char* pattern, int error) const;
  platform::CrtFile* ReadHandle() const {
    return readHandle_ != nullptr ? readHandle_ : writeHandle_;
  }
  platform::CrtFile* WriteHandle() const {
    return writeHandle_ != nullptr ? writeHandle_ : readHandle_;
  }

  YString path_;
  int64_t cachedSize_ = 0;
  platform::CrtFile* readHandle_ = nullptr;
  platform::CrtFile* writeHandle_ = nullptr;

 private:
  // Exceptions in flight when the file was opened: more at closing means it was abandoned.
  int exceptionsAtOpen_ = 0;
  // A write error already reached the caller, so closing need not report it again.
  bool writeErrorReported_ = false;
};

// The process's standard input and output as a file stream. It writes UTF-8 bytes only, and
// never closes the standard streams: they belong to the process.
class YConsoleStream : public YFileStream {
 public:
  YConsoleStream();
  ~YConsoleStream() override;

  void Write(const void* bytes, int64_t count) override;
  int64_t Read(void* buffer, int64_t count) override;
  // Reads at most capacity - 1 bytes of one line; the line end is cut off. 2 when nothing
  // could be read, else 0: a console line is never reported as continuing.
  int ReadLine(char* buffer, int64_t capacity) override;
  // Any text as UTF-8 (an 8-bit text widened first).
  void WriteString(const YString& text) override;
  // The text, then one LF.
  void WriteLine(const YString& text) override;
};

// A window of limit bytes on another stream, so that a reader of an embedded block cannot run
// past its end.
class YSizeStream : public YStream {
 public:
  YSizeStream() = default;
  ~YSizeStream() override;
  YSizeStream(const YSizeStream&) = delete;
  YSizeStream& operator=(const YSizeStream&) = delete;

  YStream* ReturnSubstream() override { return inner_.get(); }
  void Write(const void* bytes, int64_t count) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, int origin) override;
  int64_t GetPosition() override { return count_; }
  void Flush() override;
  bool IsEnd() override { return count_ == limit_; }
  int64_t GetSize() override { return limit_; }
  bool IsValid() override { return inner_ != nullptr; }

  // Starts a window of limit bytes at the inner stream's position. A stream attached before
  // is let go first (deleted when owned).
  void Attach(YStream* inner, int64_t limit, bool seekable, bool owns);
  // Deletes the inner stream when owned; inner becomes null either way.
  void Detach();

  YStream* GetInner() const { return inner_.get(); }
  bool OwnsInner() const { return inner_.get_deleter().owns; }
  bool IsSeekable() const { return seekable_; }
  int64_t GetStart() const { return start_; }

 private:
  int64_t Room() const { return limit_ > count_ ? limit_ - count_ : 0; }

  YInnerStream inner_;
  bool seekable_ = false;
  int64_t start_ = 0;
  int64_t count_ = 0;
  int64_t limit_ = 0;
};
