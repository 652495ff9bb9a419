#include "io/ymappedfilestream.h"

#include <cerrno>
#include <cstring>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/ysystem.h"
#include "win32/system_error.h"

namespace {

// Read the system's text first: building the message could overwrite the last error.
[[noreturn]] void ThrowMappingError(const char* pattern, const YString& path) {
  const YString reason = GetSystemErrorText();
  throw YException(YString(),
                   YFormatter(YString::ConstructFromAscii(pattern)).Arg(path).Arg(reason),
                   kErrorGeneral);
}

}  // namespace

YMappedFileStream::~YMappedFileStream() { Close(); }

void YMappedFileStream::Close() {
  if (view_ != nullptr) platform::UnmapView(view_);
  view_ = nullptr;
  platform::CloseMapping(mapping_);
  mapping_ = nullptr;
  platform::CloseFileHandle(file_);
  file_ = platform::kInvalidFileHandle;
  path_ = YString();
  size_ = 0;
  position_ = 0;
}

void YMappedFileStream::Open(const YString& path) {
  Close();
  path_ = path;
  // The separator is '/' here already. A NUL unit would cut the name short at the system,
  // naming another file, so such a path names none.
  bool valid = true;
  for (int32_t i = 0; i < path.GetLength(); ++i) valid = valid && path.GetAt(i) != 0;
  {
    YMemoryBuffer name = YString::ToUtf8(path, true);
    if (valid) file_ = platform::OpenFileForMapping(reinterpret_cast<const char*>(name.data));
    const int error = platform::GetLastSystemError();
    name.Clear();
    platform::SetLastSystemError(valid ? error : EINVAL);
  }
  if (file_ == platform::kInvalidFileHandle)
    ThrowMappingError("Could not open file {0} for mapping. Error: {1}", path_);
  if (!platform::GetFileSize64(file_, &size_))
    ThrowMappingError("Could not retrieve size of file {0} for mapping. Error: {1}", path_);
  mapping_ = platform::CreateReadOnlyMapping(file_);
  if (mapping_ == nullptr)
    ThrowMappingError("Could not create file mapping for {0}. Error: {1}", path_);
  view_ = static_cast<const uint8_t*>(platform::MapReadOnlyView(mapping_));
  if (view_ == nullptr) ThrowMappingError("Could not map file {0} to memory. Error: {1}", path_);
  // The file may have changed between taking its size and mapping it; the view is what
  // can be read.
  const int64_t viewSize = platform::GetMappingSize(mapping_);
  if (size_ > viewSize) size_ = viewSize;
}

int64_t YMappedFileStream::Read(void* buffer, int64_t count) {
  if (count < 0) ThrowYException("Trying to read a block of negative size.");
  const int64_t left = size_ > position_ ? size_ - position_ : 0;
  const int64_t n = count < left ? count : left;
  if (n <= 0 || view_ == nullptr) return 0;
  std::memcpy(buffer, view_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t YMappedFileStream::Seek(int64_t offset, int origin) {
  position_ = ClampedSeekTarget(offset, origin, position_, size_);
  return position_;
}
