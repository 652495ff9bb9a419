// The file selector's icons: a folder's own ".directoryicon" picture, or a built-in one.
#include <memory>

#include "core/yexception.h"
#include "core/yhashmap.h"
#include "core/ystring.h"
#include "gui/image/ybitmap.h"
#include "gui/image/ybuiltinicons.h"
#include "io/yfile.h"
#include "io/yfileicons.h"
#include "io/ystream.h"

namespace {

enum Icon { kHome, kDocuments, kDownloads, kDesktop, kFolder, kAudio, kImage, kText, kFile };

// Both caches own their bitmaps until the library is unloaded.
YPtrHashMap<YBitmap>& BuiltinCache() {
  static YPtrHashMap<YBitmap> cache;
  return cache;
}

YStringPointerMap<YBitmap, YOwnedValues<YBitmap>>& FolderIconCache() {
  static YStringPointerMap<YBitmap, YOwnedValues<YBitmap>> cache;
  return cache;
}

YBitmap* Builtin(Icon icon) {
  const YBuiltinIcon& stored = GetBuiltinFileIcons()[icon];
  const auto key = static_cast<int64_t>(reinterpret_cast<intptr_t>(stored.data));
  if (YBitmap* found = BuiltinCache().Find(key)) return found;
  auto bitmap = std::make_unique<YBitmap>();
  bitmap->ReadYImgFromMemory(stored.data, stored.size);
  bitmap->density = 2;
  BuiltinCache().Insert(key, bitmap.get());
  return bitmap.release();
}

// The icon file that decides for a folder: its own, else the nearest one above it; empty
// when there is none.
YString FindFolderIcon(YString folder) {
  while (folder.GetLength() > 0) {
    const YString candidate = YFile::CombinePath(folder, ".directoryicon");
    if (YFile::Exists(candidate)) return candidate;
    const YString parent = YFile::GetDirectory(folder);
    if (parent.GetLength() >= folder.GetLength()) break;  // the root is its own parent here
    folder = parent;
  }
  return YString();
}

bool IsSpecialFolder(const YString& folder, int32_t slot) {
  const YString special = YFile::GetSpecialFolder(slot);
  if (special.GetLength() == 0 || special.GetLength() != folder.GetLength()) return false;
  for (int32_t i = 0; i < folder.GetLength(); ++i) {
    if (folder.GetAt(i) != special.GetAt(i)) return false;
  }
  return true;
}

}  // namespace

void YBitmap::ReadYImgFromMemory(const uint8_t* data, int32_t size) {
  YMemoryStream stream;
  stream.Attach(data, size);
  ReadYImg(stream);
}

YBitmap* YFile::GetFileIcon(const YString& path) {
  if (!IsDirectory(path)) {
    switch (GetFileKind(path)) {
      case YFileKind::kAudio:
        return Builtin(kAudio);
      case YFileKind::kImage:
        return Builtin(kImage);
      case YFileKind::kText:
        return Builtin(kText);
      case YFileKind::kOther:
        return Builtin(kFile);
    }
  }
  if (DirectoryExists(path)) {
    const YString iconFile = FindFolderIcon(path);
    if (iconFile.GetLength() > 0) {
      if (YBitmap* found = FolderIconCache().Find(iconFile)) return found;
      auto bitmap = std::make_unique<YBitmap>();
      try {
        bitmap->LoadPng(iconFile);
      } catch (const YException&) {
        return nullptr;
      }
      if (bitmap->GetWidth() > 19) bitmap->density = 2;
      FolderIconCache().Insert(iconFile, bitmap.get());
      return bitmap.release();
    }
  }
  // Paths are equal here only unit for unit, as the file system compares them.
  if (IsSpecialFolder(path, kHomeFolder)) return Builtin(kHome);
  if (IsSpecialFolder(path, kDocumentsFolder)) return Builtin(kDocuments);
  if (IsSpecialFolder(path, kDownloadsFolder)) return Builtin(kDownloads);
  if (IsSpecialFolder(path, kDesktopFolder)) return Builtin(kDesktop);
  return Builtin(kFolder);
}
