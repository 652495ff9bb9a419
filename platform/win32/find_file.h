#pragma once
// Stand-ins for FindFirstFileW, FindNextFileW and FindClose, and for
// GetLogicalDriveStringsW. Names are UTF-8.
//
// A search lists one folder; the Windows pattern "folder\*" is the folder itself here, as
// every entry is wanted. Entries come in the order the system returns them, "." and ".."
// included, as Windows returns them too. Each entry's attributes are those of
// GetFileAttributes (files.h) for the entry itself: a symbolic link is REPARSE_POINT, with
// DIRECTORY when its target is a folder, and is never followed otherwise.
#include <cstdint>
#include <string>

namespace platform {

struct FindData {
  uint32_t fileAttributes = 0;
  std::string fileName;
};

struct FindHandle;

// Opens the folder and reads its first entry into data. Null, with errno set, when the
// folder cannot be opened or holds no entry at all.
FindHandle* FindFirstFile(const char* folder, FindData& data);
// The next entry into data; false at the end of the folder or on a read error (errno is 0
// at the end).
bool FindNextFile(FindHandle* handle, FindData& data);
// Closes the search; null is ignored.
void FindClose(FindHandle* handle);

// Fills buffer with the roots of the file systems as NUL-terminated strings followed by one
// more NUL, and returns the number of units written without that last NUL; 0 when capacity
// is too small. Linux has one root above every mounted file system, so the list is "/".
uint32_t GetLogicalDriveStrings(uint32_t capacity, char16_t* buffer);

}  // namespace platform
