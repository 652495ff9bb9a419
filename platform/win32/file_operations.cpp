#include "win32/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

namespace platform {
namespace {

// Keeps errno across clean-up calls that may change it.
class SavedError {
 public:
  SavedError() : error_(errno) {}
  ~SavedError() { errno = error_; }
  SavedError(const SavedError&) = delete;
  SavedError& operator=(const SavedError&) = delete;

 private:
  int error_;
};

FileTime FromStatx(const struct statx_timestamp& stamp) {
  return FileTime{stamp.tv_sec, stamp.tv_nsec};
}

FileTime FromTimespec(const struct timespec& stamp) {
  return FileTime{static_cast<int64_t>(stamp.tv_sec), static_cast<uint32_t>(stamp.tv_nsec)};
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Two names of one entry are one entry under two spellings when it cannot have a second
// name of its own: a folder, or a file with one link.
bool IsOtherSpellingOfItself(const char* from, const char* to) {
  struct stat a;
  struct stat b;
  if (lstat(from, &a) != 0 || lstat(to, &b) != 0) return false;
  return SameEntry(a, b) && (S_ISDIR(a.st_mode) || a.st_nlink == 1);
}

bool Exists(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0;
}

// The no-replace move where the file system cannot do it in one call: a hard link fails on
// an existing target by itself; a folder (which takes no hard link) is tested first.
bool MoveWithoutReplacing(const char* from, const char* to) {
  if (link(from, to) == 0) {
    if (unlink(from) == 0) return true;
    SavedError saved;
    unlink(to);
    return false;
  }
  if (errno == EEXIST) return false;
  if (errno == EXDEV) return MoveAcrossFileSystems(from, to);
  if (Exists(to)) {
    errno = EEXIST;
    return false;
  }
  if (rename(from, to) == 0) return true;
  return errno == EXDEV && MoveAcrossFileSystems(from, to);
}

bool ReadLink(const char* path, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink(path, buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    if (buffer.size() > (1u << 20)) {
      errno = ENAMETOOLONG;
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool WriteAll(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(descriptor, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool CopyContents(int source, int target) {
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t n = read(source, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!WriteAll(target, buffer.data(), static_cast<std::size_t>(n))) return false;
  }
}

// Copies a regular file to a new file that must not exist yet; removes the new file again
// when anything fails.
bool CopyRegularFile(const char* from, const char* to, const struct stat& info) {
  const int source = open(from, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (source < 0) return false;
  const int target = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (target < 0) {
    SavedError saved;
    close(source);
    return false;
  }
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  bool ok = CopyContents(source, target) && fchmod(target, info.st_mode & 07777) == 0 &&
            futimens(target, times) == 0 && fsync(target) == 0;
  {
    SavedError saved;
    close(source);
  }
  if (close(target) != 0) ok = false;
  if (!ok) {
    SavedError saved;
    unlink(to);
  }
  return ok;
}

// A name beside path that no other caller picks.
std::string TemporarySibling(const char* path, int attempt) {
  static std::atomic<unsigned> counter{0};
  char suffix[64];
  std::snprintf(suffix, sizeof(suffix), ".~link%d.%u.%d", static_cast<int>(getpid()),
                counter.fetch_add(1, std::memory_order_relaxed), attempt);
  return std::string(path) + suffix;
}

void AppendSegment(std::string& path, const std::string& segment) {
  if (segment.empty() || segment == ".") return;
  if (segment == "..") {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
      path.clear();
    } else {
      path.resize(slash == 0 ? 1 : slash);
    }
    return;
  }
  if (path.empty() || path.back() != '/') path += '/';
  path += segment;
}

bool RealPath(const std::string& path, std::string& out) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  out.assign(real);
  free(real);
  return true;
}

}  // namespace

bool GetFileTimes(const char* path, FileTimes& times) {
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct statx extended;
  bool ok = statx(descriptor, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &extended) == 0;
  if (ok) {
    times.lastAccess = FromStatx(extended.stx_atime);
    times.lastWrite = FromStatx(extended.stx_mtime);
    const bool born = (extended.stx_mask & STATX_BTIME) != 0 &&
                      (extended.stx_btime.tv_sec != 0 || extended.stx_btime.tv_nsec != 0);
    times.creation = FromStatx(born ? extended.stx_btime : extended.stx_ctime);
  } else if (errno == ENOSYS) {
    struct stat info;
    ok = fstat(descriptor, &info) == 0;
    if (ok) {
      times.lastAccess = FromTimespec(info.st_atim);
      times.lastWrite = FromTimespec(info.st_mtim);
      times.creation = FromTimespec(info.st_ctim);
    }
  }
  SavedError saved;
  close(descriptor);
  return ok;
}

bool FileTimeToSystemTime(const FileTime& time, SystemTime& out) {
  // 1601-01-01 00:00 and the last second of a positive 64-bit count of 100 ns from then
  // (in September 30828): what the Windows call converts.
  constexpr int64_t kFirst = -11644473600;
  constexpr int64_t kLast = 910692730085;
  if (time.seconds < kFirst || time.seconds > kLast || time.nanoseconds >= 1000000000u) {
    errno = EOVERFLOW;
    return false;
  }
  const time_t seconds = static_cast<time_t>(time.seconds);
  struct tm fields;
  if (gmtime_r(&seconds, &fields) == nullptr) return false;
  out.year = static_cast<uint16_t>(fields.tm_year + 1900);
  out.month = static_cast<uint16_t>(fields.tm_mon + 1);
  out.dayOfWeek = static_cast<uint16_t>(fields.tm_wday);
  out.day = static_cast<uint16_t>(fields.tm_mday);
  out.hour = static_cast<uint16_t>(fields.tm_hour);
  out.minute = static_cast<uint16_t>(fields.tm_min);
  out.second = static_cast<uint16_t>(fields.tm_sec);
  out.milliseconds = static_cast<uint16_t>(time.nanoseconds / 1000000u);
  return true;
}

bool DeleteFile(const char* path) { return unlink(path) == 0; }

bool RemoveDirectory(const char* path) { return rmdir(path) == 0; }

bool MoveFile(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  switch (errno) {
    case EEXIST:
      if (IsOtherSpellingOfItself(from, to)) return rename(from, to) == 0;
      errno = EEXIST;
      return false;
    case EXDEV:
      return MoveAcrossFileSystems(from, to);
    case EINVAL:
    case ENOSYS:
    case EOPNOTSUPP:
      // The file system does not take the no-replace flag (or the move itself is invalid,
      // which the plain move below reports again).
      return MoveWithoutReplacing(from, to);
    default:
      return false;
  }
}

bool ReplaceFile(const char* from, const char* to) { return rename(from, to) == 0; }

bool MoveAcrossFileSystems(const char* from, const char* to) {
  struct stat info;
  if (lstat(from, &info) != 0) return false;
  if (Exists(to)) {
    errno = EEXIST;
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    std::string target;
    if (!ReadLink(from, target) || symlink(target.c_str(), to) != 0) return false;
  } else if (S_ISREG(info.st_mode)) {
    if (!CopyRegularFile(from, to, info)) return false;
  } else {
    errno = EXDEV;
    return false;
  }
  if (unlink(from) == 0) return true;
  SavedError saved;
  unlink(to);
  return false;
}

bool CopySymbolicLink(const char* from, const char* to) {
  std::string target;
  if (!ReadLink(from, target)) return false;
  if (symlink(target.c_str(), to) == 0) return true;
  if (errno != EEXIST) return false;
  // Something is there: the new link is made beside it and takes its place in one step.
  for (int attempt = 0;; ++attempt) {
    const std::string temporary = TemporarySibling(to, attempt);
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST && attempt < 100) continue;
      return false;
    }
    if (rename(temporary.c_str(), to) == 0) return true;
    SavedError saved;
    unlink(temporary.c_str());
    return false;
  }
}

bool ResolvePath(const char* path, std::string& resolved) {
  std::string existing(path);
  std::vector<std::string> missing;
  std::string real;
  while (!RealPath(existing.empty() ? std::string(".") : existing, real)) {
    // Up one segment; the segments taken off are put back below without resolving.
    while (existing.size() > 1 && existing.back() == '/') existing.pop_back();
    const std::size_t slash = existing.rfind('/');
    if (existing.empty() || existing == "/") return false;
    if (slash == std::string::npos) {
      missing.push_back(existing);
      existing.clear();
    } else {
      missing.push_back(existing.substr(slash + 1));
      existing.resize(slash == 0 ? 1 : slash);
    }
  }
  for (auto segment = missing.rbegin(); segment != missing.rend(); ++segment) {
    AppendSegment(real, *segment);
  }
  resolved = real.empty() ? std::string("/") : real;
  return true;
}

}  // namespace platform
