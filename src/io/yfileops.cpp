// The operations of YFile that look at or change files and folders: the hidden-entry test,
// sizes and times, deleting, renaming, the tree walk, and copying files and trees; and the
// line reader that fails at the end of a stream.
//
// The walks stay inside the tree they were given: a symbolic link is handled as an entry of
// its own (removed, or copied as a link) and never entered, so that deleting a tree cannot
// reach what a link inside it leads to, and a link back up cannot make a walk go round.
#include <cstdint>
#include <memory>
#include <string>

#include "core/yarray.h"
#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/ystring.h"
#include "core/ysystem.h"
#include "io/yfile.h"
#include "io/yfilelist.h"
#include "io/yfilestream.h"
#include "io/ystream.h"
#include "io/ysystempath.h"
#include "win32/file_operations.h"
#include "win32/files.h"

namespace {

constexpr int64_t kCopyBlock = 65536;

// The message made from the pattern and the paths, then one space and the system's text
// for the error that the failing call left.
[[noreturn]] void ThrowSystemFailure(const YString& pattern, const YString& first,
                                     const YString* second = nullptr) {
  const YString reason = GetSystemErrorText();
  YFormatter format(pattern);
  format.Arg(first);
  if (second != nullptr) format.Arg(*second);
  YString message = format.GetText();
  if (!reason.IsEmpty()) {
    message.Append(YString(" "));
    message.Append(reason);
  }
  throw YException(YString(), message, kErrorGeneral);
}

// The attributes of the entry itself: a link is not followed.
uint32_t AttributesOf(const YString& path) {
  const ysystempath::SystemName name(path);
  return platform::GetFileAttributes(name.Get());
}

bool IsLink(uint32_t attributes) {
  return attributes != platform::INVALID_FILE_ATTRIBUTES &&
         (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A folder of the tree itself, not a link to one.
bool IsRealFolder(uint32_t attributes) {
  return attributes != platform::INVALID_FILE_ATTRIBUTES && !IsLink(attributes) &&
         (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void FillDateTime(YDateTime* record, const platform::FileTime& time) {
  if (record == nullptr) return;
  platform::SystemTime calendar;
  YDateTime result;
  if (platform::FileTimeToSystemTime(time, calendar)) {
    result.hour = static_cast<uint8_t>(calendar.hour);
    result.minute = static_cast<uint8_t>(calendar.minute);
    result.second = static_cast<uint8_t>(calendar.second);
    result.microseconds = 0;
    result.year = static_cast<int16_t>(calendar.year);
    result.month = static_cast<uint8_t>(calendar.month);
    result.day = static_cast<uint8_t>(calendar.day);
  }
  *record = result;
}

void DeleteEntry(const YString& path, int64_t, bool isFolder) {
  if (isFolder) {
    YFile::RemoveDirectory(path);
  } else {
    YFile::Delete(path);
  }
}

void CopyLink(const YString& from, const YString& to) {
  const ysystempath::SystemName source(from);
  const ysystempath::SystemName target(to);
  if (!platform::CopySymbolicLink(source.Get(), target.Get())) {
    ThrowSystemFailure(YString("Could not copy link \"{0}\" to \"{1}\"."), from, &to);
  }
}

// The real path behind a name, for telling whether one folder lies inside another; empty
// when it cannot be found.
std::string Resolved(const YString& path) {
  const ysystempath::SystemName name(YFile::GetAbsolutePath(path));
  std::string real;
  if (!platform::ResolvePath(name.Get(), real)) real.clear();
  return real;
}

bool LiesInside(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  if (folder == "/") return true;
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

// Copies the folder from into to. Every level checks its target again: a link already in
// the target could lead back into the source, and copying there would never end.
void CopyFolder(const YString& from, const YString& to, const std::string& sourceRoot) {
  if (LiesInside(Resolved(to), sourceRoot)) {
    YFormatter format(YString("Could not copy folder \"{0}\" into \"{1}\", which lies inside it."));
    format.Arg(from);
    format.Arg(to);
    throw YException(YString(), format, kErrorGeneral);
  }
  YFile::CreatePath(to);
  YStringArray names;
  YFile::GetFileList(true, true, from, from, false, names, nullptr, nullptr);
  for (const YString& name : names) {
    const YString source = YFile::CombinePath(from, name);
    const YString target = YFile::CombinePath(to, name);
    const uint32_t attributes = AttributesOf(source);
    if (IsLink(attributes)) {
      CopyLink(source, target);
    } else if (IsRealFolder(attributes)) {
      CopyFolder(source, target, sourceRoot);
    } else if (attributes != platform::INVALID_FILE_ATTRIBUTES &&
               (attributes & platform::FILE_ATTRIBUTE_DEVICE) != 0) {
      // A pipe or device holds no data to copy, and opening one may block for ever.
      continue;
    } else {
      YFile::CopyFile(source, target);
    }
  }
}

}  // namespace

bool YFile::IsHiddenEntry(const YString& folder, const YString& name) {
  // Below two units is the drive level, whose entries are drives; the root "/" is a
  // folder like any other here.
  if (folder.GetLength() < 2 && !(folder == YString("/"))) return false;
  // Linux keeps no hidden or system attribute: a leading '.' is what hides an entry.
  return name.IsEmpty() || name.GetAt(0) == u'.';
}

int64_t YFile::GetFileSize(const YString& path) {
  try {
    YFileStream stream(path, YFileStream::kOpenRead);
    const int64_t size = stream.Seek(0, 2);
    stream.Seek(0, 0);
    stream.Close();
    return size;
  } catch (const YException&) {
    return -1;
  }
}

bool YFile::GetFileTimes(const YString& path, YDateTime* created, YDateTime* modified,
                         YDateTime* accessed) {
  platform::FileTimes times;
  {
    const ysystempath::SystemName name(path);
    if (!platform::GetFileTimes(name.Get(), times)) {
      ThrowSystemFailure(YString("Cannot retrieve file time of  \"{0}\"."), path);
    }
  }
  FillDateTime(created, times.creation);
  FillDateTime(modified, times.lastWrite);
  FillDateTime(accessed, times.lastAccess);
  return true;
}

void YFile::Delete(const YString& path) {
  // Windows clears the read-only attribute first; unlinking here never looks at the file's
  // own permissions, so there is nothing to clear.
  const ysystempath::SystemName name(path);
  if (!platform::DeleteFile(name.Get())) {
    ThrowSystemFailure(YString("Could not delete file \"{0}\"."), path);
  }
}

void YFile::Rename(const YString& from, const YString& to) {
  // Names are told apart unit for unit: "Resume" and "résumé" are two files here.
  if (from == to) return;
  const ysystempath::SystemName source(from);
  const ysystempath::SystemName target(to);
  if (!platform::MoveFile(source.Get(), target.Get())) {
    ThrowSystemFailure(YString("Could not rename file \"{0}\" to \"{1}\"."), from, &to);
  }
}

void YFile::ReplaceFile(const YString& from, const YString& to) {
  const ysystempath::SystemName source(from);
  const ysystempath::SystemName target(to);
  if (!platform::ReplaceFile(source.Get(), target.Get())) {
    ThrowSystemFailure(YString("Could not rename file \"{0}\" to \"{1}\"."), from, &to);
  }
}

void YFile::RemoveDirectory(const YString& path) {
  const ysystempath::SystemName name(path);
  if (!platform::RemoveDirectory(name.Get())) {
    ThrowSystemFailure(YString("Could not remove directory \"{0}\"."), path);
  }
}

void YFile::ForEachInTree(const YString& path, TreeFunction function, int64_t value,
                          bool skipRoot) {
  if (!IsRealFolder(AttributesOf(path))) {
    function(path, value, false);
    return;
  }
  {
    YFileFinder finder(path, true, true, nullptr);
    YFileFinderEntry entry;
    while (finder.Next(entry)) {
      const YString full = CombinePath(path, entry.name);
      if (entry.isDirectory) {
        // A link to a folder is taken apart from real folders by the first step.
        ForEachInTree(full, function, value, false);
      } else {
        function(full, value, false);
      }
    }
  }
  if (!skipRoot) function(path, value, true);
}

void YFile::DeleteRecursive(const YString& path) { ForEachInTree(path, DeleteEntry, 0, false); }

void YFile::CopyFile(const YString& from, const YString& to) {
  YFileStream source(from, YFileStream::kOpenRead);
  YFileStream target(to, YFileStream::kOpenReadWrite | YFileStream::kOpenCreate);
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyBlock]);
  for (;;) {
    const int64_t n = source.Read(buffer.get(), kCopyBlock);
    if (n > 0) target.Write(buffer.get(), n);
    if (n < kCopyBlock) break;
  }
  target.Close();
  source.Close();
}

void YFile::CopyRecursive(const YString& from, const YString& to) {
  const uint32_t attributes = AttributesOf(from);
  if (IsLink(attributes)) {
    CopyLink(from, to);
  } else if (IsRealFolder(attributes)) {
    CopyFolder(from, to, Resolved(from));
  } else {
    CopyFile(from, to);
  }
}

YString ReadLineOrThrow(YStream& stream) {
  YString line;
  if (!ReadTextLine(stream, line)) {
    ThrowYException(YString("Could not load a line from stream."), kErrorStreamData);
  }
  return line;
}
