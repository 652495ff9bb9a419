#pragma once
// Stand-ins for the file-system calls of the path and data-folder services: the attribute
// query of GetFileAttributesW, GetCurrentDirectoryW and CreateDirectoryW. Names are UTF-8
// and NUL-terminated. Failures leave errno set, as the system calls leave it. The listing
// of folders and the operations on files are in find_file.h and file_operations.h.
#include <cstdint>
#include <string>

namespace platform {

constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10u;
// A pipe, socket or device node: an entry whose bytes are not stored data, so that opening
// it may block or have effects.
constexpr uint32_t FILE_ATTRIBUTE_DEVICE = 0x40u;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80u;
constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400u;

// The attributes of the entry that the path names, or INVALID_FILE_ATTRIBUTES. Like the
// Windows call, a symbolic link is reported as itself (REPARSE_POINT), so a link whose
// target is gone still exists; it carries DIRECTORY when its target is a folder.
uint32_t GetFileAttributes(const char* path);

// The attributes of an entry from its lstat mode, for a link with whether its target is a
// folder.
uint32_t AttributesFromMode(uint32_t mode, bool linkTargetIsFolder);

// The current directory of the process, as the system gives it. False when it cannot be
// read (it was removed, or a folder above it may not be searched).
bool GetCurrentDirectory(std::string& path);

// Creates one folder with the default permissions (as the process's umask leaves them).
// False when it could not be made, also when something of that name is there already.
bool CreateDirectory(const char* path);

// True when the folder exists and the process may create entries in it, or when it is
// missing and the nearest folder above it that exists allows that.
bool IsWritableFolder(const char* path);

}  // namespace platform
