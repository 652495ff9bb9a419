#pragma once
// Listing folders: the finder that enumerates one folder (or the drives followed by the
// user's main folders) entry by entry, the entries it fills, and the head of the file
// selector's tree items that is built from them. YFile::GetFileList and GetDriveList
// (yfile.h) collect whole lists with it.
#include <cstdint>

#include "core/yobject.h"
#include "core/ystring.h"

class YFileFilters;

namespace platform {
struct FindHandle;
}

// What the system reports of one folder entry: its attributes (the FILE_ATTRIBUTE_ bits of
// platform/win32/files.h, for the entry itself, a symbolic link not followed) and its name.
struct YFindData {
  uint32_t attributes = 0;
  YString fileName;
};

class YFileFinderEntry {
 public:
  YFileFinderEntry() = default;
  virtual ~YFileFinderEntry();

  // Sets isDirectory from the DIRECTORY attribute and isLink from the link attribute; a
  // link to a folder is a folder that the recursive walks list but never enter. Returns
  // isDirectory.
  virtual bool SetFindData(const YFindData& findData);

  // A bare entry name, a drive ("/") or, for a special folder, its full path.
  YString name;
  bool isDirectory = false;
  // The name is a full path.
  bool nameIsPath = false;
  bool isSpecialFolder = false;
  // The entry is a symbolic link (to a folder when isDirectory is set as well).
  bool isLink = false;
};

// Enumerates one folder, or with the empty path the drive list: the drives ("/" here, the
// root above every file system) followed by the home, desktop, documents and downloads
// folders as full paths. Belongs to one thread.
class YFileFinder {
 public:
  // Starts a listing. A non-empty path that is not an accessible folder throws YException
  // "Could not access path \"<path>\" to get file list." with the system's reason; a folder
  // that exists but cannot be read gives an empty listing. filter, when given, is asked
  // about files only, and must outlive the finder.
  YFileFinder(const YString& path, bool wantDirectories, bool wantFiles,
              const YFileFilters* filter);
  ~YFileFinder();
  YFileFinder(const YFileFinder&) = delete;
  YFileFinder& operator=(const YFileFinder&) = delete;

  // Fills the entry with the next wanted entry and returns true; false when none is left,
  // and from then on. Only the name and the flags that the entry's kind calls for are
  // written; the caller starts with an entry whose flags are all false. "." and ".." are
  // never returned; entries come in the order of the system.
  bool Next(YFileFinderEntry& entry);

  // The number of special folders that follow the drives.
  static constexpr int32_t kSpecialEntryCount = 4;

 private:
  bool NextDrive(YFileFinderEntry& entry);
  bool NextInFolder(YFileFinderEntry& entry);
  // Moves to the following entry; closes the search at the end.
  void Advance();
  void CloseSearch();

  YString path_;
  bool wantDirectories_;
  bool wantFiles_;
  const YFileFilters* filter_;
  // -1 when no special entry is left; else the next special folder after the drives.
  int32_t specialIndex_ = -1;
  platform::FindHandle* findHandle_ = nullptr;
  YFindData findData_;
  // The drive strings: NUL-terminated roots, then one more NUL.
  YString driveStrings_;
  // The unit of driveStrings_ where the next drive starts; -1 when drives are not listed.
  int32_t driveCursor_ = -1;
};

// The head of a node of the file selector's directory tree, made from a finder entry.
class YFileItem {
 public:
  explicit YFileItem(const YFileFinderEntry& entry);
  virtual ~YFileItem();
  YFileItem(const YFileItem&) = delete;
  YFileItem& operator=(const YFileItem&) = delete;

  // The attachment kind whose object the item owns and deletes.
  static constexpr int32_t kOwnedAttachment = 2;

  YString name;
  // The file name of a full path, else the name.
  YString caption;
  bool isDirectory;
  bool nameIsPath;
  bool isSpecialFolder;
  bool isLink;
  // The attachment slot: empty at creation.
  int32_t attachmentKind = 0;
  YObject* attachment = nullptr;
  uint32_t state = 0;
};

// The question that YFile::GetFileList asks before it lists a folder.
class YFolderTest {
 public:
  virtual ~YFolderTest();
  // Receives the folder's absolute path; false keeps the folder (and all below it) out.
  virtual bool MayList(const YString& folder) = 0;
};
