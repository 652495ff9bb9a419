#include "win32/crt_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>

namespace platform {

struct CrtFile {
  enum Direction { kNone, kReading, kWriting };

  FILE* stream = nullptr;
  bool borrowed = false;  // a standard stream of the process
  Direction last = kNone;
  int failure = 0;  // the first error of a write, flush or truncation
  // A replacement: the new file is written at `temporary` and renamed to `target`.
  bool replacement = false;
  std::string target;
  std::string temporary;
};

namespace {

void RecordFailure(CrtFile* file, int error) {
  if (file->failure == 0) file->failure = error != 0 ? error : EIO;
}

// The C rule: output may not be followed by input without a flush or a seek between them,
// and input not by output without a seek (unless the input met the end).
bool TurnTo(CrtFile* file, CrtFile::Direction direction) {
  if (file->last == direction || file->last == CrtFile::kNone) {
    file->last = direction;
    return true;
  }
  if (file->last == CrtFile::kWriting) {
    if (fflush(file->stream) != 0) {
      RecordFailure(file, errno);
      return false;
    }
  } else {
    // Unseekable streams (pipes) cannot reposition; they keep separate buffers anyway.
    const int saved = errno;
    fseeko(file->stream, 0, SEEK_CUR);
    errno = saved;
  }
  file->last = direction;
  return true;
}

CrtFile* Wrap(FILE* stream) {
  CrtFile* file = new (std::nothrow) CrtFile;
  if (file == nullptr) {
    fclose(stream);
    errno = ENOMEM;
    return nullptr;
  }
  file->stream = stream;
  return file;
}

// fopen opens a folder for reading; the Windows runtime refuses it, and so does this.
CrtFile* OpenExisting(const char* path, const char* mode) {
  FILE* stream = fopen(path, mode);
  if (stream == nullptr) return nullptr;
  struct stat info;
  if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
    fclose(stream);
    errno = EISDIR;
    return nullptr;
  }
  return Wrap(stream);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A name no other opener picks: process id, a counter and the clock, tried with O_EXCL.
std::string TemporaryName(const std::string& folder, const std::string& base, int attempt) {
  static std::atomic<uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t mix = (static_cast<uint64_t>(getpid()) << 40) ^
                       (counter.fetch_add(1, std::memory_order_relaxed) << 20) ^
                       static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(attempt);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(mix));
  // Keeps the name below the usual 255-byte limit of one path component.
  const std::string shortBase = base.size() > 200 ? base.substr(0, 200) : base;
  return folder + "/." + shortBase + suffix;
}

CrtFile* OpenReplacement(const char* path) {
  std::string target = path;
  struct stat info;
  bool exists = false;
  if (lstat(path, &info) == 0) {
    exists = true;
    if (S_ISLNK(info.st_mode)) {
      char* resolved = realpath(path, nullptr);
      if (resolved == nullptr) return nullptr;
      target = resolved;
      std::free(resolved);
      if (stat(target.c_str(), &info) != 0) return nullptr;
    }
  } else if (errno != ENOENT) {
    return nullptr;
  }
  const std::size_t slash = target.rfind('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty() || (exists && S_ISDIR(info.st_mode))) {
    errno = EISDIR;
    return nullptr;
  }
  // Devices and pipes are written in place: a rename would put a plain file in their place.
  if (exists && !S_ISREG(info.st_mode)) return OpenExisting(path, "w+b");
  if (exists) {
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      errno = EACCES;
      return nullptr;
    }
    if (access(target.c_str(), W_OK) != 0) return nullptr;
  }

  const std::string folder = FolderOf(target);
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryName(folder, base, attempt);
    fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      // A writable file in a folder that takes no new names can still be rewritten in place.
      if (errno == EACCES && exists) return OpenExisting(target.c_str(), "w+b");
      return nullptr;
    }
  }
  if (fd < 0) return nullptr;
  if (exists) {
    // The replacement keeps the old file's permissions, and its owner where that is allowed.
    fchmod(fd, info.st_mode & 07777);
    if (fchown(fd, info.st_uid, info.st_gid) != 0) {
      // Only a privileged caller may give a file away; anyone else keeps it as their own.
    }
  }
  FILE* stream = fdopen(fd, "w+b");
  if (stream == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temporary.c_str());
    errno = error;
    return nullptr;
  }
  CrtFile* file = Wrap(stream);
  if (file == nullptr) {
    unlink(temporary.c_str());
    errno = ENOMEM;
    return nullptr;
  }
  file->replacement = true;
  file->target = std::move(target);
  file->temporary = std::move(temporary);
  return file;
}

// Makes the rename itself durable; a folder that cannot be synced is no failure of the save.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

int Commit(CrtFile* file) {
  int error = file->failure;
  if (error == 0 && fflush(file->stream) != 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && fsync(fileno(file->stream)) != 0) error = errno;
  if (fclose(file->stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (error == 0 && rename(file->temporary.c_str(), file->target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(file->temporary.c_str());
    return error;
  }
  SyncFolder(FolderOf(file->target));
  return 0;
}

// Never destroyed, since the process's streams outlive every user (a static destructor may
// still write to them), and kept in the library's own storage rather than on the heap, so a
// host that loads and unloads the library many times does not lose them at each unload.
CrtFile* Standard(FILE* stream, void* storage) {
  CrtFile* file = new (storage) CrtFile;
  file->stream = stream;
  file->borrowed = true;
  return file;
}

}  // namespace

CrtFile* CrtOpen(const char* utf8Path, CrtOpenMode mode) {
  try {
    switch (mode) {
      case CrtOpenMode::kRead:
        return OpenExisting(utf8Path, "rb");
      case CrtOpenMode::kUpdate:
        return OpenExisting(utf8Path, "r+b");
      case CrtOpenMode::kReplace:
        return OpenReplacement(utf8Path);
    }
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return nullptr;
  }
  errno = EINVAL;
  return nullptr;
}

int CrtClose(CrtFile* file) {
  if (file == nullptr) return 0;
  if (file->borrowed) {
    if (fflush(file->stream) != 0) RecordFailure(file, errno);
    const int error = file->failure;
    file->failure = 0;
    file->last = CrtFile::kNone;
    return error;
  }
  int error;
  if (file->replacement) {
    error = Commit(file);
  } else {
    error = file->failure;
    if (fclose(file->stream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  }
  delete file;
  if (error != 0) errno = error;
  return error;
}

void CrtDiscard(CrtFile* file) {
  if (file == nullptr) return;
  if (!file->replacement) {
    CrtClose(file);
    return;
  }
  fclose(file->stream);
  unlink(file->temporary.c_str());
  delete file;
}

std::size_t CrtRead(void* buffer, std::size_t count, CrtFile* file) {
  if (!TurnTo(file, CrtFile::kReading)) return 0;
  // The indicators then tell about this read only, not about an earlier write.
  clearerr(file->stream);
  return fread(buffer, 1, count, file->stream);
}

std::size_t CrtWrite(const void* bytes, std::size_t count, CrtFile* file) {
  // After a failed write the stream's buffer may take more bytes, but the file has lost some
  // in between: nothing more reaches it.
  if (file->failure != 0) {
    errno = file->failure;
    return 0;
  }
  if (!TurnTo(file, CrtFile::kWriting)) return 0;
  const std::size_t written = fwrite(bytes, 1, count, file->stream);
  if (written < count) RecordFailure(file, errno);
  return written;
}

int CrtSeek(CrtFile* file, int64_t offset, int origin) {
  const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  if (file->last == CrtFile::kWriting && fflush(file->stream) != 0) {
    RecordFailure(file, errno);
    return -1;
  }
  if (fseeko(file->stream, static_cast<off_t>(offset), whence) != 0) return -1;
  file->last = CrtFile::kNone;
  return 0;
}

int64_t CrtTell(CrtFile* file) { return static_cast<int64_t>(ftello(file->stream)); }

int CrtFlush(CrtFile* file) {
  if (file->failure != 0) {
    errno = file->failure;
    return EOF;
  }
  if (fflush(file->stream) != 0) {
    RecordFailure(file, errno);
    return EOF;
  }
  return 0;
}

bool CrtAtEnd(CrtFile* file) { return feof(file->stream) != 0; }

bool CrtHasError(CrtFile* file) { return ferror(file->stream) != 0; }

void CrtClearError(CrtFile* file) { clearerr(file->stream); }

int CrtTruncate(CrtFile* file, int64_t length) {
  int error = 0;
  if (fflush(file->stream) != 0) {
    error = errno != 0 ? errno : EIO;
  } else if (length < 0) {
    error = EINVAL;
  } else if (ftruncate(fileno(file->stream), static_cast<off_t>(length)) != 0) {
    error = errno;
  }
  if (error != 0) {
    RecordFailure(file, error);
    errno = error;
  }
  return error;
}

CrtFile* CrtStandardInput() {
  alignas(CrtFile) static unsigned char storage[sizeof(CrtFile)];
  static CrtFile* file = Standard(stdin, storage);
  return file;
}

CrtFile* CrtStandardOutput() {
  alignas(CrtFile) static unsigned char storage[sizeof(CrtFile)];
  static CrtFile* file = Standard(stdout, storage);
  return file;
}

int CrtPutByte(int byte, CrtFile* file) {
  if (!TurnTo(file, CrtFile::kWriting)) return EOF;
  return putc(byte, file->stream);
}

int CrtGetByte(CrtFile* file) {
  if (!TurnTo(file, CrtFile::kReading)) return EOF;
  return getc(file->stream);
}

char* CrtGetLine(char* buffer, int capacity, CrtFile* file) {
  if (!TurnTo(file, CrtFile::kReading)) return nullptr;
  return fgets(buffer, capacity, file->stream);
}

}  // namespace platform
