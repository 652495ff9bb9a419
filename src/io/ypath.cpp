// The path texts of YFile and the existence tests.
#include <cstdint>
#include <string>

#include "core/yarray.h"
#include "core/ystring.h"
#include "io/yfile.h"
#include "io/ysystempath.h"
#include "win32/files.h"

namespace {

int32_t FindLast(const YString& text, char16_t unit, int32_t before) {
  for (int32_t i = before - 1; i >= 0; --i) {
    if (text.GetAt(i) == unit) return i;
  }
  return -1;
}

int32_t FindLastSeparator(const YString& text) { return FindLast(text, u'/', text.GetLength()); }

bool EndsWith(const YString& text, const YString& tail) {
  const int32_t n = text.GetLength();
  const int32_t m = tail.GetLength();
  if (m > n) return false;
  for (int32_t i = 0; i < m; ++i) {
    if (text.GetAt(n - m + i) != tail.GetAt(i)) return false;
  }
  return true;
}

bool StartsWith(const YString& text, const YString& head) {
  const int32_t m = head.GetLength();
  if (m > text.GetLength()) return false;
  for (int32_t i = 0; i < m; ++i) {
    if (text.GetAt(i) != head.GetAt(i)) return false;
  }
  return true;
}

bool IsRoot(const YString& path) { return path.GetLength() == 1 && path.GetAt(0) == u'/'; }

// Removes one trailing '/', except from the root.
void DropTrailingSeparator(YString& path) {
  const int32_t n = path.GetLength();
  if (n > 1 && path.GetAt(n - 1) == u'/') path.Delete(n - 1, 1);
}

uint32_t AttributesOf(const YString& path) {
  const ysystempath::SystemName name(path);
  return platform::GetFileAttributes(name.Get());
}

}  // namespace

YString YFile::GetAbsolutePath(const YString& path) {
  if (path.IsEmpty()) return path;
  YString result;
  if (path.GetAt(0) == u'/') {
    result = path;
  } else {
    std::string current;
    if (platform::GetCurrentDirectory(current)) {
      result = GetAbsolutePath(ysystempath::FromSystem(current.data(), current.size()));
      if (!IsRoot(result)) result.Append(YString("/"));
      result.Append(path);
    } else {
      result = path;
    }
  }
  DropTrailingSeparator(result);
  return result;
}

YString YFile::CombinePath(const YString& first, const YString& second) {
  if (first.IsEmpty()) return second;
  if (second.IsEmpty() || IsRoot(second)) return first;

  YString head(first);
  if (head.GetAt(head.GetLength() - 1) != u'/') head.Append(YString("/"));
  YString tail(second);
  if (tail.GetAt(0) == u'/') tail.Delete(0, 1);

  const YString parent("..");
  const YString parentSlash("../");
  const YString parentSegment("/../");
  while (head.GetLength() >= 2 && (StartsWith(tail, parentSlash) || tail == parent) &&
         !(head == parentSlash) && !EndsWith(head, parentSegment)) {
    tail.Delete(0, 3);
    const int32_t slash = FindLast(head, u'/', head.GetLength() - 1);
    head = slash >= 0 ? head.Mid(0, slash + 1) : YString();
  }
  head.Append(tail);
  return head;
}

YString YFile::GetDirectory(const YString& path) {
  const int32_t slash = FindLastSeparator(path);
  if (slash < 0) return YString();
  // The root is a folder of its own name, and it has no folder above it.
  if (slash == 0) return path.GetLength() > 1 ? YString("/") : YString();
  return path.Mid(0, slash);
}

YString YFile::GetFileName(const YString& path) {
  const int32_t slash = FindLastSeparator(path);
  if (slash < 0) return path;
  return path.Mid(slash + 1, path.GetLength());
}

YString YFile::GetExtension(const YString& path) {
  const YString name = GetFileName(path);
  const int32_t dot = FindLast(name, u'.', name.GetLength());
  if (dot < 0) return YString();
  return name.Mid(dot + 1, name.GetLength());
}

YString YFile::GetNameWithoutExtension(const YString& path) {
  const YString name = GetFileName(path);
  const int32_t dot = FindLast(name, u'.', name.GetLength());
  if (dot < 0) return name;
  return name.Mid(0, dot);
}

YString YFile::ChangeExtension(const YString& path, const YString& extension) {
  const int32_t slash = FindLastSeparator(path);
  const int32_t dot = FindLast(path, u'.', path.GetLength());
  YString result;
  if (dot >= 0 && dot > slash) {
    result = path.Mid(0, dot + 1);
  } else {
    result = path;
    result.Append(YString("."));
  }
  result.Append(extension);
  return result;
}

YString YFile::ChangeFileName(const YString& path, const YString& fileName) {
  return CombinePath(GetDirectory(path), fileName);
}

YString YFile::GetRelativePath(const YString& path, const YString& base) {
  if (path == base) return YString();
  if (base.IsEmpty()) return path;
  YStringArray pathSegments;
  YStringArray baseSegments;
  path.Split(u'/', pathSegments, YString());
  base.Split(u'/', baseSegments, YString());
  const int32_t pathCount = pathSegments.GetCount();
  const int32_t baseCount = baseSegments.GetCount();
  int32_t common = 0;
  while (common < pathCount && common < baseCount &&
         pathSegments[common] == baseSegments[common]) {
    ++common;
  }
  if (common == 0) return path;
  YString result;
  for (int32_t i = common; i < baseCount; ++i) result = CombinePath(result, YString(".."));
  for (int32_t i = common; i < pathCount; ++i) result = CombinePath(result, pathSegments[i]);
  return result;
}

bool YFile::Exists(const YString& path) {
  if (path.IsEmpty()) return true;
  return AttributesOf(path) != platform::INVALID_FILE_ATTRIBUTES;
}

bool YFile::IsDirectory(const YString& path) {
  if (path.IsEmpty()) return true;
  const uint32_t attributes = AttributesOf(path);
  return attributes != platform::INVALID_FILE_ATTRIBUTES &&
         (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool YFile::DirectoryExists(const YString& path) { return IsDirectory(path); }
