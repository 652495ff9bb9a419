#pragma once
// Stand-ins for the Windows calls of the file operations: CreateFileW for reading with
// GetFileTime, FileTimeToSystemTime, DeleteFileW, MoveFileW and RemoveDirectoryW, and the
// few calls that the tree copy needs on Linux besides (copying a symbolic link as a link,
// and the real path behind a name). Names are UTF-8 and NUL-terminated; a failing call
// returns false with errno set, as the system left it or as the Windows call would have
// failed.
#include <cstdint>
#include <string>

namespace platform {

// Seconds and nanoseconds since 1970-01-01 00:00 UTC.
struct FileTime {
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
};

struct FileTimes {
  // The birth time where the file system keeps one, else the time of the last change of
  // the entry's status (Linux keeps no other creation time).
  FileTime creation;
  FileTime lastAccess;
  FileTime lastWrite;
};

// Opens the file for reading (never blocking on a pipe, never taking a terminal), reads its
// three times and closes it again. A symbolic link is followed. A folder can be read too.
bool GetFileTimes(const char* path, FileTimes& times);

// The calendar form of a time, in UTC.
struct SystemTime {
  uint16_t year = 0;
  uint16_t month = 0;  // 1 to 12
  uint16_t dayOfWeek = 0;  // 0 is Sunday
  uint16_t day = 0;
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// False (EOVERFLOW) for a time before 1601 or beyond the 64-bit file times of Windows (in
// the year 30828), which the Windows call refuses too.
bool FileTimeToSystemTime(const FileTime& time, SystemTime& out);

// Removes a file or a symbolic link (never what a link leads to). A folder fails (EISDIR).
// The file's own permissions do not matter, only those of its folder.
bool DeleteFile(const char* path);

// Removes an empty folder; a link to a folder is not one (ENOTDIR).
bool RemoveDirectory(const char* path);

// Moves a file, folder or link to a new name. Like MoveFileW it never replaces an existing
// entry (EEXIST), except the entry itself under another spelling on a file system that
// ignores case, so that a change of case alone is carried out there too. A file or link is
// moved to another file system by copying it and removing the original (MoveAcrossFileSystems);
// a folder is not (EXDEV).
bool MoveFile(const char* from, const char* to);

// Moves a file over another of the same file system, replacing it in one step, as
// MoveFileExW with MOVEFILE_REPLACE_EXISTING does: the old file or the new one is there at
// every moment, never neither.
bool ReplaceFile(const char* from, const char* to);

// The move of a file or link by copying (contents, permission bits, access and modification
// times; a link as a link) and then removing the original. Never replaces an existing entry
// (EEXIST); a folder or a device fails (EXDEV). On failure the original is left as it was
// and nothing stays at the target.
bool MoveAcrossFileSystems(const char* from, const char* to);

// Makes a symbolic link at to that holds the same text as the link at from. An entry at to
// that is not a folder is replaced in one step; a folder there fails.
bool CopySymbolicLink(const char* from, const char* to);

// The path with every symbolic link and dot segment of the folders that exist resolved; the
// rest below the last existing folder is only cleaned of dot segments. False when not even
// a first segment can be resolved.
bool ResolvePath(const char* path, std::string& resolved);

}  // namespace platform
