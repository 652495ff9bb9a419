/*
 * Answers questions about paths with lstat, stat, getcwd and access, and creates single folders.
 * The translation from mode bits to attribute flags is a function of its own, so that callers
 * which already hold a mode need no second query.
 */
#include "win32/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

uint32_t AttributesFromMode(uint32_t mode, bool linkTargetIsFolder) {
  if (S_ISLNK(mode)) {
    return FILE_ATTRIBUTE_REPARSE_POINT | (linkTargetIsFolder ? FILE_ATTRIBUTE_DIRECTORY : 0u);
  }
  if (S_ISDIR(mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return S_ISREG(mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
}

uint32_t GetFileAttributes(const char* path) {
  struct stat info;
  if (lstat(path, &info) != 0) return INVALID_FILE_ATTRIBUTES;
  bool folder = false;
  if (S_ISLNK(info.st_mode)) {
    // A dangling link makes stat fail although the query as a whole succeeds, so errno is put
    // back.
    const int saved = errno;
    struct stat target;
    folder = stat(path, &target) == 0 && S_ISDIR(target.st_mode);
    errno = saved;
  }
  return AttributesFromMode(info.st_mode, folder);
}

bool GetCurrentDirectory(std::string& path) {
  // No length limit here: the buffer grows until the name fits.
  std::vector<char> buffer(512);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      path.assign(buffer.data());
      // Linux marks a directory that is not reachable from the process's root this way.
      if (path.empty() || path[0] != '/') {
        errno = ENOENT;
        return false;
      }
      return true;
    }
    // ERANGE alone means the buffer was too small. Doubling from 512 bytes, the last size tried is
    // 32 MiB.
    if (errno != ERANGE || buffer.size() > (1u << 24)) return false;
    buffer.resize(buffer.size() * 2);
  }
}

bool CreateDirectory(const char* path) { return mkdir(path, 0777) == 0; }

bool IsWritableFolder(const char* path) {
  std::string folder(path);
  while (!folder.empty()) {
    struct stat info;
    if (stat(folder.c_str(), &info) == 0) {
      // Adding an entry to a folder takes both write and search permission.
      return S_ISDIR(info.st_mode) && access(folder.c_str(), W_OK | X_OK) == 0;
    }
    // Only a missing name moves the search upward. "/data/new/" becomes "/data", and a bare "new"
    // becomes "."; the roots of both walks end it.
    if (errno != ENOENT || folder == "/" || folder == ".") return false;
    // Up one folder: drop trailing slashes, then the last name.
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos) {
      folder = ".";
    } else {
      folder.resize(slash == 0 ? 1 : slash);
    }
  }
  return false;
}

}  // namespace platform
