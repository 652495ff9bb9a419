/*
 * Builds the read-only mapping calls from POSIX descriptors and heap memory. A mapping takes its
 * own duplicate of the file's descriptor and records the size at that moment; a view allocates
 * that many bytes and fills them from the duplicate. Handle, mapping and view are therefore
 * released separately, in any order, each by its own call.
 */
#include "win32/file_mapping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace platform {

struct FileMapping {
  int fd;  // a descriptor of its own: the mapping outlives the file handle it was made from
  int64_t size;
};

FileHandle OpenFileForMapping(const char* utf8Path) {
  const int fd = open(utf8Path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kInvalidFileHandle;
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    close(fd);
    errno = error;
    return kInvalidFileHandle;
  }
  // The non-blocking flag only served the open itself, so it is taken off again for later reads.
  // If either fcntl fails, the handle is still returned.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool GetFileSize64(FileHandle file, int64_t* size) {
  struct stat info;
  if (fstat(file, &info) != 0) return false;
  *size = static_cast<int64_t>(info.st_size);
  return true;
}

FileMapping* CreateReadOnlyMapping(FileHandle file) {
  struct stat info;
  if (fstat(file, &info) != 0) return nullptr;
  if (!S_ISREG(info.st_mode)) {
    errno = ENODEV;
    return nullptr;
  }
  if (info.st_size <= 0) {
    errno = EINVAL;
    return nullptr;
  }
  auto* mapping = new (std::nothrow) FileMapping;
  if (mapping == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  mapping->fd = fcntl(file, F_DUPFD_CLOEXEC, 0);
  if (mapping->fd < 0) {
    const int error = errno;
    delete mapping;
    errno = error;
    return nullptr;
  }
  mapping->size = static_cast<int64_t>(info.st_size);
  return mapping;
}

int64_t GetMappingSize(const FileMapping* mapping) { return mapping->size; }

const void* MapReadOnlyView(FileMapping* mapping) {
  // Checked before the narrowing cast: with a 32-bit size_t, a size of 4294967297 would become 1
  // and give a one-byte view.
  if (static_cast<uint64_t>(mapping->size) > PTRDIFF_MAX) {
    errno = ENOMEM;
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(mapping->size);
  auto* bytes = static_cast<uint8_t*>(std::malloc(size));
  if (bytes == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  std::size_t done = 0;
  while (done < size) {
    // The duplicate shares its file offset with the caller's handle; pread takes an explicit
    // position and leaves that offset alone. A short read just advances done, and the loop asks
    // for the rest.
    const ssize_t n = pread(mapping->fd, bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Zero bytes before the recorded size means the file now ends earlier, and errno holds
      // nothing for that case.
      const int error = n < 0 ? errno : ENODATA;
      std::free(bytes);
      errno = error;
      return nullptr;
    }
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

void UnmapView(const void* view) { std::free(const_cast<void*>(view)); }

void CloseMapping(FileMapping* mapping) {
  if (mapping == nullptr) return;
  close(mapping->fd);
  delete mapping;
}

void CloseFileHandle(FileHandle file) {
  if (file != kInvalidFileHandle) close(file);
}

}  // namespace platform
