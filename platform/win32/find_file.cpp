/*
 * Lists a folder through a directory stream that the search handle owns from the first entry until
 * FindClose. Both the first and the following entries pass through ReadEntry, which fills in name
 * and attributes and keeps errno meaningful, since it alone tells the end of the folder from a
 * failed read.
 */
#include "win32/find_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "win32/files.h"

namespace platform {

struct FindHandle {
  DIR* folder = nullptr;
};

namespace {

// The entry's attributes without following it; d_type saves the lstat where the file
// system fills it in.
uint32_t EntryAttributes(DIR* folder, const dirent* entry) {
  const int descriptor = dirfd(folder);
  struct stat info;
  switch (entry->d_type) {
    case DT_DIR:
      return FILE_ATTRIBUTE_DIRECTORY;
    case DT_REG:
      return FILE_ATTRIBUTE_NORMAL;
    case DT_LNK: {
      // Without the no-follow flag this looks at the link's target; a dangling link fails here and
      // is reported without the folder flag.
      const bool folderTarget = fstatat(descriptor, entry->d_name, &info, 0) == 0 &&
                                S_ISDIR(info.st_mode);
      return AttributesFromMode(S_IFLNK, folderTarget);
    }
    // The file system gave no type, so the entry's mode has to be queried below.
    case DT_UNKNOWN:
      break;
    default:
      return FILE_ATTRIBUTE_DEVICE;
  }
  if (fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // Gone since the folder was read: reported as a plain file, which any later operation
    // on it will find missing.
    return FILE_ATTRIBUTE_NORMAL;
  }
  bool folderTarget = false;
  if (S_ISLNK(info.st_mode)) {
    struct stat target;
    folderTarget = fstatat(descriptor, entry->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
  }
  return AttributesFromMode(info.st_mode, folderTarget);
}

bool ReadEntry(DIR* folder, FindData& data) {
  // readdir returns null both at the end and on an error, and sets errno only for the error, so it
  // must be cleared first.
  errno = 0;
  const dirent* entry = readdir(folder);
  if (entry == nullptr) return false;
  // Looking up the attributes can fail harmlessly, for example on a dangling link; that errno must
  // not reach the caller.
  const int saved = errno;
  data.fileAttributes = EntryAttributes(folder, entry);
  data.fileName.assign(entry->d_name);
  errno = saved;
  return true;
}

}  // namespace

FindHandle* FindFirstFile(const char* folder, FindData& data) {
  DIR* stream = opendir(folder);
  if (stream == nullptr) return nullptr;
  if (!ReadEntry(stream, data)) {
    // An errno of 0 means the stream ended without an entry, which still needs an error code. It
    // is held in a local because closedir may change errno.
    const int error = errno != 0 ? errno : ENOENT;
    closedir(stream);
    errno = error;
    return nullptr;
  }
  FindHandle* handle = new (std::nothrow) FindHandle;
  if (handle == nullptr) {
    closedir(stream);
    errno = ENOMEM;
    return nullptr;
  }
  handle->folder = stream;
  return handle;
}

bool FindNextFile(FindHandle* handle, FindData& data) {
  if (handle == nullptr) {
    errno = EBADF;
    return false;
  }
  return ReadEntry(handle->folder, data);
}

void FindClose(FindHandle* handle) {
  if (handle == nullptr) return;
  // Lets a caller close the search first and still read why FindNextFile stopped.
  const int saved = errno;
  closedir(handle->folder);
  delete handle;
  errno = saved;
}

uint32_t GetLogicalDriveStrings(uint32_t capacity, char16_t* buffer) {
  // "/", its NUL and the NUL that ends the list.
  if (buffer == nullptr || capacity < 3) {
    errno = ERANGE;
    return 0;
  }
  buffer[0] = u'/';
  buffer[1] = 0;
  buffer[2] = 0;
  // Counts the slash and its own NUL, but not the NUL ending the list.
  return 2;
}

}  // namespace platform
