// The folder finder, the file lists built on it, and the drive list.
#include "io/yfilelist.h"

#include <cerrno>
#include <cstdint>

#include "core/yarray.h"
#include "core/yexception.h"
#include "core/yfold.h"
#include "core/yformatter.h"
#include "core/ystring.h"
#include "core/ysystem.h"
#include "io/yfile.h"
#include "io/yfilefilters.h"
#include "io/ysystempath.h"
#include "win32/files.h"
#include "win32/find_file.h"
#include "win32/system_error.h"

namespace {

// The special folders that follow the drives, in their order.
constexpr int32_t kSpecialEntries[YFileFinder::kSpecialEntryCount] = {
    YFile::kHomeFolder, YFile::kDesktopFolder, YFile::kDocumentsFolder,
    YFile::kDownloadsFolder};

// Room for the drive strings of the finder, and of the drive list.
constexpr uint32_t kFinderDriveRoom = 520;
constexpr uint32_t kDriveListRoom = 1023;

// Quotes the system's last error as it stands at the call, so come here straight after the call
// that failed, or set the error first.
[[noreturn]] void ThrowInaccessible(const YString& path) {
  ysystempath::ThrowPathFailure(YString("Could not access path \"{0}\" to get file list."), path,
                                GetSystemErrorText());
}

// The result keeps the NULs between the roots as ordinary units. For the single root "/" the
// buffer holds '/', NUL, NUL and n is 2, so three units are returned. A failed call or a list that
// does not fit gives the empty string, never a cut list.
YString ReadDriveStrings(uint32_t room) {
  char16_t units[kDriveListRoom + 1];
  if (room > kDriveListRoom) room = kDriveListRoom;
  const uint32_t n = platform::GetLogicalDriveStrings(room, units);
  if (n == 0 || n >= room) return YString();
  // The list's own end: the NUL after the last string.
  return YString(units, static_cast<int32_t>(n + 1));
}

}  // namespace

// ---- entries ----

YFileFinderEntry::~YFileFinderEntry() = default;

bool YFileFinderEntry::SetFindData(const YFindData& findData) {
  // Both flags are assigned, not merely raised, because the finder fills the caller's entry even
  // for entries it then passes over; nothing of those may stick to the next one.
  isDirectory = (findData.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
  isLink = (findData.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  return isDirectory;
}

// The caption shortens full paths only: "/home/ann/Music" becomes "Music", while a drive or a bare
// entry name is shown as it is.
YFileItem::YFileItem(const YFileFinderEntry& entry)
    : name(entry.name),
      caption(entry.nameIsPath ? YFile::GetFileName(entry.name) : entry.name),
      isDirectory(entry.isDirectory),
      nameIsPath(entry.nameIsPath),
      isSpecialFolder(entry.isSpecialFolder),
      isLink(entry.isLink) {}

YFileItem::~YFileItem() {
  // An attachment of another kind is left alone. Copying an item is deleted, so two items cannot
  // both come to delete one object.
  if (attachmentKind == kOwnedAttachment) delete attachment;
}

YFolderTest::~YFolderTest() = default;

// ---- the finder ----

YFileFinder::YFileFinder(const YString& path, bool wantDirectories, bool wantFiles,
                         const YFileFilters* filter)
    : path_(path), wantDirectories_(wantDirectories), wantFiles_(wantFiles), filter_(filter) {
  if (!path_.IsEmpty()) {
    const ysystempath::SystemName name(path_);
    if (!YFile::DirectoryExists(path_)) {
      // The reason of a failed look-up is the look-up's; an entry that is there but no
      // folder gets the system's word for that.
      if (platform::GetFileAttributes(name.Get()) != platform::INVALID_FILE_ATTRIBUTES) {
        platform::SetLastSystemError(ENOTDIR);
      }
      ThrowInaccessible(path_);
    }
    platform::FindData data;
    // The first entry is read here already, so findData_ holds the entry that Next will examine,
    // not the one it returned last.
    findHandle_ = platform::FindFirstFile(name.Get(), data);
    if (findHandle_ != nullptr) {
      findData_.attributes = data.fileAttributes;
      findData_.fileName = ysystempath::FromSystem(data.fileName.data(), data.fileName.size());
    }
    return;
  }
  // Drives and special folders are all folders. A finder that wants files only keeps driveCursor_
  // at -1 and has no search handle, so its first Next returns false.
  if (!wantDirectories_) return;
  driveStrings_ = ReadDriveStrings(kFinderDriveRoom);
  if (!driveStrings_.IsEmpty()) {
    driveCursor_ = 0;
    specialIndex_ = 0;
  }
}

YFileFinder::~YFileFinder() { CloseSearch(); }

void YFileFinder::CloseSearch() {
  platform::FindClose(findHandle_);
  // The null handle is what ends the loop in NextInFolder, and what keeps later calls of Next
  // returning false.
  findHandle_ = nullptr;
}

bool YFileFinder::Next(YFileFinderEntry& entry) {
  // Once the constructor has set the cursor to 0 it only grows, so a finder never changes from
  // drives to folder entries.
  if (driveCursor_ >= 0) return NextDrive(entry);
  return NextInFolder(entry);
}

bool YFileFinder::NextDrive(YFileFinderEntry& entry) {
  const int32_t length = driveStrings_.GetLength();
  // With "C:\" NUL "D:\" NUL NUL the first call gives "C:" and moves the cursor to 4, the second
  // gives "D:" and moves it to 8. The NUL found there ends the drives, and later calls go on to
  // the special folders.
  if (driveCursor_ < length && driveStrings_.GetAt(driveCursor_) != 0) {
    int32_t end = driveCursor_;
    while (end < length && driveStrings_.GetAt(end) != 0) ++end;
    // A Windows root "C:\" is shown as "C:"; the root "/" has nothing to cut.
    int32_t shown = end - driveCursor_;
    if (shown > 2) shown = 2;
    entry.name = driveStrings_.Mid(driveCursor_, shown);
    entry.isDirectory = true;
    driveCursor_ = end + 1;
    return true;
  }
  while (specialIndex_ >= 0) {
    const int32_t slot = kSpecialEntries[specialIndex_];
    // Steps on before the look-up, so that an unknown folder skipped by the continue below is not
    // tried again. After slot 3 the index becomes 4 and is turned into -1, which ends the loop for
    // good.
    ++specialIndex_;
    if (specialIndex_ >= kSpecialEntryCount) specialIndex_ = -1;
    const YString folder = YFile::GetSpecialFolder(slot);
    // A folder this system does not know is left out rather than shown without a name.
    if (folder.IsEmpty()) continue;
    entry.name = folder;
    entry.isDirectory = true;
    entry.nameIsPath = true;
    entry.isSpecialFolder = true;
    return true;
  }
  return false;
}

void YFileFinder::Advance() {
  platform::FindData data;
  if (platform::FindNextFile(findHandle_, data)) {
    findData_.attributes = data.fileAttributes;
    findData_.fileName = ysystempath::FromSystem(data.fileName.data(), data.fileName.size());
  } else {
    CloseSearch();
  }
}

bool YFileFinder::NextInFolder(YFileFinderEntry& entry) {
  while (findHandle_ != nullptr) {
    const YString& found = findData_.fileName;
    const bool dots = found == YString(".") || found == YString("..");
    bool taken = false;
    if (!dots) {
      entry.name = found;
      entry.SetFindData(findData_);
      if (entry.isDirectory) {
        taken = wantDirectories_;
      } else {
        taken = wantFiles_ && (filter_ == nullptr || filter_->Matches(entry.name));
      }
    }
    // Must come after the entry is filled, since found refers to findData_, which this call
    // overwrites. It also runs for rejected entries; otherwise the loop would meet the same one
    // for ever.
    Advance();
    if (taken) return true;
  }
  return false;
}

// ---- lists ----

void YFile::GetFileList(bool wantDirectories, bool wantFiles, const YString& root,
                        const YString& path, bool recursive, YStringArray& list,
                        const YFileFilters* filter, YFolderTest* folderTest) {
  const YString canonical = GetAbsolutePath(path);
  // The walk uses the absolute path, while the listed names are built on this prefix. Without a
  // root they are full paths; CopyFolder passes the folder as its own root to get names it can
  // join to either side.
  const YString prefix =
      root.IsEmpty() ? canonical : GetRelativePath(canonical, GetAbsolutePath(root));
  if (IsDirectory(canonical)) {
    GetFileListRecursed(wantDirectories, wantFiles, canonical, prefix, recursive, list, filter,
                        folderTest);
    // The finder delivers in system order. The list is not emptied first, so names the caller had
    // in it are sorted along with the new ones.
    list.SortWith(CompareTextsNatural);
    return;
  }
  // A path that is no folder yields at most itself, and a missing one adds nothing and throws
  // nothing. The filter gets the full path here, but bare names from the finder.
  if (wantFiles && Exists(canonical) && (filter == nullptr || filter->Matches(canonical))) {
    list.Add(prefix);
  }
}

void YFile::GetFileListRecursed(bool wantDirectories, bool wantFiles, const YString& folder,
                                const YString& prefix, bool recursive, YStringArray& list,
                                const YFileFilters* filter, YFolderTest* folderTest) {
  GuardedRun("YFile::GetFileListRecursed", [&] {
    // Asked for the starting folder as well, and before the finder is made, so a refused folder is
    // never opened.
    if (folderTest != nullptr && !folderTest->MayList(folder)) return;
    // A recursive walk needs to see the folders even when the caller wants only files; the
    // wantDirectories test below then keeps them out of the list.
    YFileFinder finder(folder, wantDirectories || recursive, wantFiles, filter);
    YFileFinderEntry entry;
    while (finder.Next(entry)) {
      const YString listed = CombinePath(prefix, entry.name);
      if (entry.isDirectory) {
        if (wantDirectories) list.Add(listed);
        // A link is listed as what it leads to, but never entered: the walk stays inside
        // the tree, and a link back up cannot make it go round.
        if (recursive && !entry.isLink) {
          GetFileListRecursed(wantDirectories, wantFiles, CombinePath(folder, entry.name),
                              listed, recursive, list, filter, folderTest);
        }
      } else {
        list.Add(listed);
      }
    }
  });
}

void YFile::GetDriveList(YStringArray& list) {
  const YString drives = ReadDriveStrings(kDriveListRoom);
  const int32_t length = drives.GetLength();
  int32_t start = 0;
  while (start < length && drives.GetAt(start) != 0) {
    int32_t end = start;
    while (end < length && drives.GetAt(end) != 0) ++end;
    // Passes on the whole root, so "C:\" keeps its backslash here, unlike in the finder's entries.
    list.Add(GetAbsolutePath(drives.Mid(start, end - start)));
    start = end + 1;
  }
}
