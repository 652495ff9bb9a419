#pragma once
// Stand-in for the C runtime's file streams as the framework uses them: _wfopen with "rb",
// "r+b" and "w+b", fread, fwrite, _fseeki64, _ftelli64, fflush, _chsize_s on the stream's
// descriptor, fclose, the standard input and output, and byte and line I/O on them.
//
// Differences from a plain FILE that the framework relies on:
// - Paths are UTF-8.
// - A read may follow a write on the same file directly (and a write a read), as the
//   Windows runtime allows; the C rule wants a flush or a seek in between, so each file
//   remembers the direction it last moved in and puts one in when it changes.
// - Creating a file ("w+b") writes a new file beside the target, in the same folder, and
//   only a successful close puts it in the target's place (flushed, synced, renamed), so an
//   existing file stays whole until its replacement is complete. An existing file without
//   any write permission bit, or that the caller may not write, is write-protected: creating
//   over it fails with EACCES and leaves it alone. Through a symbolic link the file the link
//   leads to is replaced, and the link stays. Devices and pipes, and a writable file in a
//   folder where no new file may be made, are written in place as fopen would.
// - Closing the standard streams flushes them and leaves them open: they belong to the
//   process.
// Failures return null, -1 or an error number, with errno set as the system left it.
#include <cstddef>
#include <cstdint>

namespace platform {

struct CrtFile;

enum class CrtOpenMode {
  kRead,     // "rb": an existing file, reading only
  kUpdate,   // "r+b": an existing file, reading and writing in place
  kReplace,  // "w+b": a new empty file, reading and writing, replacing the target on close
};

CrtFile* CrtOpen(const char* utf8Path, CrtOpenMode mode);

// Closes the file and returns 0 or an error number: the first error of a write, flush or
// truncation since the file was opened, or that of the close itself. A replacement is
// committed only when there was none and its flush, sync and rename succeed; otherwise the
// new file is removed and the target stays as it was.
int CrtClose(CrtFile* file);

// Closes a replacement without committing it (the new file is removed, the target stays);
// any other file is closed as CrtClose does. Never fails.
void CrtDiscard(CrtFile* file);

std::size_t CrtRead(void* buffer, std::size_t count, CrtFile* file);
// A short count means the write failed. From then on every write and flush of the file fails
// with the same error: bytes were lost, and what follows would not join up with what came
// before.
std::size_t CrtWrite(const void* bytes, std::size_t count, CrtFile* file);
// origin 0 start, 1 current, 2 end; returns 0 or -1.
int CrtSeek(CrtFile* file, int64_t offset, int origin);
// The position, or -1.
int64_t CrtTell(CrtFile* file);
// Returns 0 or EOF.
int CrtFlush(CrtFile* file);
// The end-of-file and error indicators of the last reads.
bool CrtAtEnd(CrtFile* file);
bool CrtHasError(CrtFile* file);
void CrtClearError(CrtFile* file);
// Flushes, then sets the file's length; returns 0 or the error number.
int CrtTruncate(CrtFile* file, int64_t length);

// The process's standard input and output; never closed through this layer.
CrtFile* CrtStandardInput();
CrtFile* CrtStandardOutput();

// One byte in or out (the value, or EOF), and fgets.
int CrtPutByte(int byte, CrtFile* file);
int CrtGetByte(CrtFile* file);
char* CrtGetLine(char* buffer, int capacity, CrtFile* file);

}  // namespace platform
