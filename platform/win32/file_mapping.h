#pragma once
// Stand-in for the read-only file mapping calls: CreateFileW (GENERIC_READ, shared for
// reading and writing, existing files only), GetFileSizeEx, CreateFileMappingW (PAGE_READONLY,
// the whole file), MapViewOfFile (FILE_MAP_READ, the whole mapping), UnmapViewOfFile and
// CloseHandle.
//
// Windows keeps a mapped file from being shortened; Linux does not, and touching a mapped
// page past a shortened end raises SIGBUS in the whole process, which here is the host. So a
// view is the file's content read into memory when the view is made: its bytes never change
// and never fault, whatever happens to the file afterwards. As with a real view, it stays
// valid after its mapping and file are closed, until it is unmapped.
// Failures return the invalid value with errno set.
#include <cstdint>

namespace platform {

using FileHandle = int;
inline constexpr FileHandle kInvalidFileHandle = -1;

struct FileMapping;

// Opens an existing file for reading; a folder is refused (EISDIR), and opening never waits
// for the other end of a pipe.
FileHandle OpenFileForMapping(const char* utf8Path);
bool GetFileSize64(FileHandle file, int64_t* size);
// A mapping of the whole file as it is now. An empty file cannot be mapped (EINVAL), nor can
// anything but a plain file (ENODEV).
FileMapping* CreateReadOnlyMapping(FileHandle file);
// The number of bytes a view of the mapping holds (the file's size when it was made).
int64_t GetMappingSize(const FileMapping* mapping);
// The whole mapping. Fails with ENOMEM when the bytes do not fit in memory and with ENODATA
// when the file has become shorter than its mapping.
const void* MapReadOnlyView(FileMapping* mapping);
void UnmapView(const void* view);
void CloseMapping(FileMapping* mapping);
void CloseFileHandle(FileHandle file);

}  // namespace platform
