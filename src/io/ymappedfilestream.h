#pragma once
// A read-only stream over a whole file held in memory as one view. Its owner may read the
// view and the size directly, without copying.
//
// The view is a private snapshot of the file taken when it is opened, not a live mapping: on
// this system another process may shorten a file while it is mapped, and reading the mapped
// pages past the new end would bring down the process. The bytes therefore stay as they were
// at opening, whatever happens to the file afterwards.
#include <cstdint>

#include "io/ystream.h"
#include "win32/file_mapping.h"

class YMappedFileStream : public YStream {
 public:
  YMappedFileStream() = default;
  ~YMappedFileStream() override;
  YMappedFileStream(const YMappedFileStream&) = delete;
  YMappedFileStream& operator=(const YMappedFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  // As the memory stream's: the target is clamped to 0 ... size and returned.
  int64_t Seek(int64_t offset, int origin) override;
  int64_t GetPosition() override { return position_; }
  bool IsEnd() override { return position_ >= size_; }
  int64_t GetSize() override { return size_; }
  bool IsValid() override { return view_ != nullptr; }

  // Closes first, then opens the whole file read-only. Throws "Could not open file {0} for
  // mapping. Error: {1}", "Could not retrieve size of file {0} for mapping. Error: {1}",
  // "Could not create file mapping for {0}. Error: {1}" (also for a file of zero bytes) or
  // "Could not map file {0} to memory. Error: {1}" (code 0). What was opened before the
  // failing step stays until Close.
  void Open(const YString& path);
  // Releases the view, the mapping and the file; path, size and position are emptied.
  void Close();

  const YString& GetPath() const { return path_; }
  const uint8_t* GetView() const { return view_; }

 private:
  YString path_;
  platform::FileHandle file_ = platform::kInvalidFileHandle;
  platform::FileMapping* mapping_ = nullptr;
  const uint8_t* view_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
};
