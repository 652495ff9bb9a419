/*
 * Implements byte streams over buffered file handles, over the console, and over a size-limited
 * window of another stream. A file stream opens one handle for both reading and writing, and its
 * operations turn failures into exceptions that carry the path and the system's error text.
 * Closing runs through one routine, which decides whether pending output is completed or discarded
 * and whether an error still has to be reported. The console stream borrows the process's standard
 * handles and must let go of them before the common clean-up. The window stream counts the bytes
 * passed through and refuses to write beyond its limit.
 */
#include "io/yfilestream.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "win32/crt_file.h"
#include "win32/system_error.h"

namespace {

constexpr const char* kReadError = "Error reading from file \"{0}\", error \"{1}\".";
constexpr const char* kWriteError = "Error writing to file \"{0}\", error \"{1}\".";
constexpr const char* kSeekError = "Error performing seek \"{0}\", error \"{1}\".";

// A negative count from the formatter selects the fallback, which names the number instead:
// "Unknown error 9999".
YString ErrorText(int error) {
  char16_t units[512];
  const int32_t n = platform::FormatSystemError(error, units, 512);
  if (n >= 0) return YString(units, n);
  YString text("Unknown error ");
  text.Append(YString::FromInteger(error));
  return text;
}

// The UTF-8 bytes of a path with their terminator. A path with a NUL unit in it would name
// a different file once the system cuts it there, so it is refused (EINVAL).
struct SystemPath {
  explicit SystemPath(const YString& path) {
    for (int32_t i = 0; i < path.GetLength(); ++i) {
      // Leaves bytes unfilled. Open takes the null from Get as a refusal, does not call the system
      // and reports its preset EINVAL.
      if (path.GetAt(i) == 0) return;
    }
    bytes = YString::ToUtf8(path, true);
  }
  ~SystemPath() { bytes.Clear(); }
  SystemPath(const SystemPath&) = delete;
  SystemPath& operator=(const SystemPath&) = delete;

  // The pointer is good only while this object lives, as the destructor clears the bytes.
  const char* Get() const { return reinterpret_cast<const char*>(bytes.data); }

  YMemoryBuffer bytes;
};

}  // namespace

YString GetErrnoText() { return ErrorText(platform::GetLastSystemError()); }

// ---- YFileStream --------------------------------------------------------------------------

YFileStream::YFileStream(const YString& path, uint8_t flags) { Open(path, flags); }

// The result of closing is dropped here, since a destructor must not throw. A caller who needs to
// know that the last bytes were written has to call Close.
YFileStream::~YFileStream() { ReleaseHandles(); }

// The error number is passed in, so callers can save it before clean-up calls change the system's
// last error. path_ outlives the handles, which lets a failing Close still name its file.
void YFileStream::ThrowFileError(const char* pattern, int error) const {
  const YString text = ErrorText(error);
  throw YException(YString(), YFormatter(YString::ConstructFromAscii(pattern)).Arg(path_).Arg(text),
                   kErrorStreamData);
}

// The members are nulled before anything is closed, so a repeated call finds nothing to do and
// returns 0.
int YFileStream::ReleaseHandles() noexcept {
  platform::CrtFile* read = readHandle_;
  platform::CrtFile* write = writeHandle_;
  readHandle_ = nullptr;
  writeHandle_ = nullptr;
  // An exception that unwinds past the stream before it was closed cut its writing short.
  const bool abandoned = std::uncaught_exceptions() > exceptionsAtOpen_;
  const bool reported = writeErrorReported_;
  writeErrorReported_ = false;
  int error = 0;
  // Open stores the same handle in both members; the second is replaced by null here so that it is
  // not closed twice.
  for (platform::CrtFile* handle : {read, write == read ? nullptr : write}) {
    if (handle == nullptr) continue;
    if (abandoned) {
      platform::CrtDiscard(handle);
    } else {
      const int result = platform::CrtClose(handle);
      if (error == 0) error = result;
    }
  }
  // A failure that Write, Flush or Truncate has already thrown is not returned again, so a Close
  // after it does not throw a second time for the same trouble.
  return reported ? 0 : error;
}

void YFileStream::Close() {
  const int error = ReleaseHandles();
  if (error != 0) ThrowFileError(kWriteError, error);
}

int64_t YFileStream::Open(const YString& path, uint8_t flags) {
  // Runs before path_ changes, so an error in finishing the previous file is reported under that
  // file's name.
  Close();
  // An empty path reopens the file used last; it is an error only when there was none.
  if (!path.IsEmpty()) path_ = path;
  if (path_.IsEmpty())
    ThrowYException("Empty filename cannot be created. This is an internal error.");
  platform::CrtOpenMode mode = platform::CrtOpenMode::kRead;
  if ((flags & kOpenReadWrite) != 0) {
    mode = (flags & kOpenCreate) != 0 ? platform::CrtOpenMode::kReplace
                                      : platform::CrtOpenMode::kUpdate;
  }
  platform::CrtFile* file = nullptr;
  int error = EINVAL;
  {
    const SystemPath system(path_);
    if (system.Get() != nullptr) {
      file = platform::CrtOpen(system.Get(), mode);
      // Fetched at once, before the destructor of the path buffer runs and could disturb the last
      // error.
      if (file == nullptr) error = platform::GetLastSystemError();
    }
  }
  if (file == nullptr) {
    const YString text = ErrorText(error);
    const YString pattern =
        (flags & kOpenCreate) != 0
            ? YString(
                  "File \"{0}\" could not be created. Make sure there is no write-protected "
                  "file already existing.\nError: \"{1}\".")
            : YString(
                  "File \"{0}\" could not be opened. Make sure that it exists.\nError: "
                  "\"{1}\".");
    throw YException(YString(), YFormatter(pattern).Arg(path_).Arg(text), kErrorOpen);
  }
  readHandle_ = file;
  writeHandle_ = file;
  // Makes a stream opened during unwinding behave normally: opened at a count of 1 and closed at
  // 1, it is completed. One opened at 0 and destroyed at 1 is discarded.
  exceptionsAtOpen_ = std::uncaught_exceptions();
  writeErrorReported_ = false;
  // The constructor calls Open, and an object whose constructor throws gets no destructor call, so
  // the handle has to be released here.
  try {
    cachedSize_ = GetSize();
  } catch (...) {
    // A file that cannot tell its size (a pipe) cannot be used as a file stream.
    ReleaseHandles();
    throw;
  }
  return cachedSize_;
}

void YFileStream::CheckOpen() const {
  if (readHandle_ == nullptr && writeHandle_ == nullptr)
    ThrowYException("File stream is not initialized.", kErrorNotInitialized);
}

int64_t YFileStream::Read(void* buffer, int64_t count) {
  CheckOpen();
  if (count <= 0) return 0;
  platform::CrtFile* file = ReadHandle();
  const std::size_t n = platform::CrtRead(buffer, static_cast<std::size_t>(count), file);
  // Fewer bytes than asked for are no error at the end of the file; YFile::CopyFile takes a short
  // count as its sign to stop. The error number is saved before the flag is cleared.
  if (n < static_cast<std::size_t>(count) && !platform::CrtAtEnd(file) &&
      platform::CrtHasError(file)) {
    const int error = platform::GetLastSystemError();
    platform::CrtClearError(file);
    ThrowFileError(kReadError, error);
  }
  return static_cast<int64_t>(n);
}

void YFileStream::Write(const void* bytes, int64_t count) {
  CheckOpen();
  platform::CrtFile* file = WriteHandle();
  const auto* from = static_cast<const uint8_t*>(bytes);
  // The handle may take only part of the bytes: if 60 of 100 are accepted, the next round offers
  // the other 40. Taking none counts as failure.
  while (count > 0) {
    const std::size_t n = platform::CrtWrite(from, static_cast<std::size_t>(count), file);
    if (n == 0) {
      const int error = platform::GetLastSystemError();
      writeErrorReported_ = true;
      ThrowFileError(kWriteError, error);
    }
    from += n;
    count -= static_cast<int64_t>(n);
  }
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end. Returns the new
// position from the start.
int64_t YFileStream::Seek(int64_t offset, int origin) {
  CheckOpen();
  if (origin < 0 || origin > 2) ThrowYException("Invalid seek origin.", kErrorInvalidArgument);
  if (platform::CrtSeek(ReadHandle(), offset, origin) != 0)
    ThrowFileError(kSeekError, platform::GetLastSystemError());
  return GetPosition();
}

int64_t YFileStream::GetPosition() {
  CheckOpen();
  const int64_t position = platform::CrtTell(ReadHandle());
  if (position < 0) ThrowFileError(kSeekError, platform::GetLastSystemError());
  return position;
}

void YFileStream::Flush() {
  CheckOpen();
  if (platform::CrtFlush(WriteHandle()) != 0) {
    const int error = platform::GetLastSystemError();
    writeErrorReported_ = true;
    ThrowFileError(kWriteError, error);
  }
}

// Compares with the size that Open measured; Write and Truncate do not update it.
bool YFileStream::IsEnd() { return GetPosition() >= cachedSize_; }

void YFileStream::Truncate() {
  CheckOpen();
  // Cuts at the current position: at 100 in a file of 250 bytes, 100 remain. The error number
  // comes back as the result, not through the last system error.
  const int error = platform::CrtTruncate(WriteHandle(), GetPosition());
  if (error != 0) {
    writeErrorReported_ = true;
    ThrowFileError(kWriteError, error);
  }
}

int64_t YFileStream::GetSize() {
  const int64_t position = GetPosition();
  platform::CrtFile* file = ReadHandle();
  if (platform::CrtSeek(file, 0, 2) != 0)
    ThrowFileError(kSeekError, platform::GetLastSystemError());
  const int64_t size = platform::CrtTell(file);
  // Saved before the seek back, which may overwrite it. The position is restored before a failed
  // tell is reported, so the caller's place is kept in that case too.
  const int tellError = platform::GetLastSystemError();
  if (platform::CrtSeek(file, position, 0) != 0)
    ThrowFileError(kSeekError, platform::GetLastSystemError());
  if (size < 0) ThrowFileError(kSeekError, tellError);
  return size;
}

bool YFileStream::IsValid() { return readHandle_ != nullptr || writeHandle_ != nullptr; }

// ---- YConsoleStream -----------------------------------------------------------------------

YConsoleStream::YConsoleStream() {
  readHandle_ = platform::CrtStandardInput();
  writeHandle_ = platform::CrtStandardOutput();
}

YConsoleStream::~YConsoleStream() {
  // Runs before the base destructor, whose ReleaseHandles would otherwise close the standard input
  // and output of the whole process.
  readHandle_ = nullptr;
  writeHandle_ = nullptr;
}

void YConsoleStream::Write(const void* bytes, int64_t count) {
  CheckOpen();
  platform::CrtFile* out = WriteHandle();
  const auto* from = static_cast<const uint8_t*>(bytes);
  for (int64_t i = 0; i < count; ++i) platform::CrtPutByte(from[i], out);
}

int64_t YConsoleStream::Read(void* buffer, int64_t count) {
  CheckOpen();
  platform::CrtFile* in = ReadHandle();
  auto* to = static_cast<uint8_t*>(buffer);
  int64_t n = 0;
  while (n < count) {
    // Kept as an int so that the byte 255 stays distinct from EOF. At the end of input the bytes
    // read so far are returned.
    const int c = platform::CrtGetByte(in);
    if (c == EOF) break;
    to[n++] = static_cast<uint8_t>(c);
  }
  return n;
}

int YConsoleStream::ReadLine(char* buffer, int64_t capacity) {
  CheckOpen();
  if (capacity < 0) ThrowYException("Trying to read a string of negative size.");
  // No room even for the terminator: neither the buffer nor the input is touched.
  if (capacity == 0) return kLineComplete;
  buffer[0] = 0;
  const int size = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
  if (platform::CrtGetLine(buffer, size, ReadHandle()) == nullptr) {
    buffer[0] = 0;
    return kLineEndOfStream;
  }
  // For "ab\r\n" the cut at the CR already drops the LF; for "ab\n" only the second step applies.
  if (char* cr = std::strrchr(buffer, '\r')) *cr = 0;
  if (char* lf = std::strrchr(buffer, '\n')) *lf = 0;
  return kLineComplete;
}

void YConsoleStream::WriteString(const YString& text) {
  CheckOpen();
  WriteUtf8(*this, text);
}

void YConsoleStream::WriteLine(const YString& text) {
  WriteString(text);
  platform::CrtPutByte('\n', WriteHandle());
}

// ---- YSizeStream --------------------------------------------------------------------------

YSizeStream::~YSizeStream() { Detach(); }

void YSizeStream::Attach(YStream* inner, int64_t limit, bool seekable, bool owns) {
  // Attaching the stream already held only renews the settings; going through Detach would delete
  // an owned stream that is about to be used again.
  if (inner != inner_.get()) {
    Detach();
    inner_.reset(inner);
  }
  inner_.get_deleter().owns = owns;
  limit_ = limit;
  seekable_ = seekable;
  count_ = 0;
  // Offset 0 of the window is where the inner stream stands now. Its position is asked for only
  // when seeking is wanted, since other streams may be unable to tell it.
  start_ = seekable && inner != nullptr ? inner->GetPosition() : 0;
}

void YSizeStream::Detach() {
  // The deleter must still see the old owns flag here; clearing it first would leak an owned
  // stream.
  inner_.reset();
  inner_.get_deleter().owns = false;
}

int64_t YSizeStream::Read(void* buffer, int64_t count) {
  const int64_t want = count < Room() ? count : Room();
  if (inner_ == nullptr || want == 0) return 0;
  const int64_t n = inner_->Read(buffer, want);
  // Counts what was really delivered, not what was asked for, so a short read uses up no extra
  // room.
  if (n > 0) count_ += n;
  return n;
}

void YSizeStream::Write(const void* bytes, int64_t count) {
  if (count <= 0) return;
  const int64_t room = inner_ != nullptr ? Room() : 0;
  const int64_t fit = count < room ? count : room;
  // The part that fits is written before the exception: with room for 3 and a count of 5, three
  // bytes reach the inner stream and are counted. Without an inner stream nothing fits.
  if (fit > 0) {
    inner_->Write(bytes, fit);
    count_ += fit;
  }
  if (count > fit)
    ThrowYException("The stream cannot be written, because its size is out of range.",
                    kErrorStreamData);
}

int64_t YSizeStream::Seek(int64_t offset, int origin) {
  if (!seekable_) {
    // Without seeking, the one accepted offset is the current count, whatever the origin, and it
    // moves nothing.
    if (offset != count_)
      ThrowYException("Seeking operation is forbidden for the size-stream.", kErrorStreamData);
    return count_;
  }
  const int64_t target = ClampedSeekTarget(offset, origin, count_, limit_);
  // With start_ at 100, target 20 puts the inner stream at 120. count_ follows only afterwards, so
  // it stays as it was if the inner seek throws.
  if (inner_ != nullptr) inner_->Seek(start_ + target, kSeekFromStart);
  count_ = target;
  return count_;
}

void YSizeStream::Flush() {
  if (inner_ != nullptr) inner_->Flush();
}
