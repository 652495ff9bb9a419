#pragma once
// The framework's file-system class. It has no instances: every operation is a static
// function on texts. This header holds the path texts, the special and data folders, and the
// opening of documents, folders, web pages and mail, the file lists (with yfilelist.h) and
// the operations on files and folders.
//
// Paths follow POSIX: '/' is the only separator (a backslash belongs to a name), a path is
// absolute when it starts with '/', and the root is "/". The canonical form, made by
// GetAbsolutePath, is absolute and has no trailing '/' except for the root itself. The empty
// path stands for the list of drives, which here is the root. Two paths are equal only
// when they are equal unit for unit, because Linux file systems tell case apart.
#include <cstdint>

#include "core/ystring.h"

class YBitmap;
class YFileFilters;
class YFolderTest;
class YStream;
class YStringArray;
struct YDateTime;

// The name of the brand's folder inside the application-data folders; the host adapters
// report the same text as the vendor name.
inline constexpr char kBrandName[] = "Brisvane";

class YFile {
 public:
  YFile() = delete;

  // ---- path texts (never throw) ----

  // The canonical absolute form: a relative path is joined to the current directory; one
  // trailing '/' is removed unless the path is the root. Dot segments stay. The empty path
  // stays empty. When the current directory cannot be read, a relative path stays relative.
  static YString GetAbsolutePath(const YString& path);
  // The two joined with one '/'. An empty one, or a second of exactly "/", gives the other
  // unchanged. One leading '/' of the second is dropped, and its leading "../" segments
  // take folders off the end of the first ("/a/b" and "../../z" give "/z").
  static YString CombinePath(const YString& first, const YString& second);
  // The text before the last '/'; the root for a path directly under it ("/x" gives "/");
  // the empty text for the root itself and for a path without '/'.
  static YString GetDirectory(const YString& path);
  // The text after the last '/'; the whole path when it has none.
  static YString GetFileName(const YString& path);
  // The text after the last '.' of the file name; empty when the name has no dot.
  static YString GetExtension(const YString& path);
  // The file name up to its last '.'; the whole name when it has no dot.
  static YString GetNameWithoutExtension(const YString& path);
  // The extension (given without the dot) of the file name replaced, or appended after a
  // new '.' when the name has no dot. An empty extension leaves the path ending in '.'.
  static YString ChangeExtension(const YString& path, const YString& extension);
  // The new name joined to the folder of the path.
  static YString ChangeFileName(const YString& path, const YString& fileName);
  // The path written relative to the base folder: empty when the two are equal, the path
  // itself when the base is empty or the two share no leading segment.
  static YString GetRelativePath(const YString& path, const YString& base);

  // ---- existence (never throw; false whenever the system cannot tell) ----

  // An existing file, folder or other entry; a symbolic link counts even when its target is
  // gone. The empty path (the root above everything) exists.
  static bool Exists(const YString& path);
  // An existing folder, or a link to one; the empty path is one.
  static bool IsDirectory(const YString& path);
  // The same test: there are no drives whose medium could be missing.
  static bool DirectoryExists(const YString& path);

  // ---- special and data folders ----

  // The slots of the special-folder table.
  enum SpecialFolder : int32_t {
    kGlobalDataFolder = 0,     // the all-users data folder, with the brand folder
    kUserDataFolder = 1,       // the per-user data folder, with the brand folder
    kHomeFolder = 2,
    kPublicDocumentsFolder = 3,  // the documents folder where there is no public one
    kDocumentsFolder = 4,
    kProgramFilesFolder = 5,
    kCommonProgramFilesFolder = 6,
    kCommonStartMenuFolder = 7,
    kStartMenuFolder = 8,
    kCommonProgramsFolder = 9,
    kProgramsFolder = 10,
    kCommonDesktopFolder = 11,
    kDesktopFolder = 12,
    kWindowsFolder = 13,
    kSharedLibraryFolder = 14,  // "LIB" in the global data folder
    kFontsFolder = 15,
    kDownloadsFolder = 16,
    kMusicFolder = 17,
    kVideosFolder = 18,
    kPicturesFolder = 19,
    kTempFolder = 20,
    kPrivateTempFolder = 21,  // "!temp" in the user data folder, created on every request
    kSpecialFolderCount = 22,
  };

  // A copy of the slot, the table being filled on the first request and kept for the life
  // of the library. Empty for a folder that is unknown or means nothing on this system, and
  // for an index outside the table. For the private temporary folder the folder is created
  // (throws the creation's YException); when the user data folder is unknown, that request
  // throws "The private temporary folder could not be determined." instead.
  static YString GetSpecialFolder(int32_t index);

  // The small picture of a path in the file selector: a ".directoryicon" PNG file of the
  // folder or the nearest folder above it, else a built-in image by the kind of folder or
  // file. The bitmap belongs to a cache and lives as long as the library; null when the
  // folder icon file cannot be read. Defined by the image system, so only code that links
  // it calls this; only the user-interface thread calls it.
  static YBitmap* GetFileIcon(const YString& path);

  // Creates the folder and every missing folder above it; nothing when it is a folder
  // already. Throws YException "Could not create path \"<path>\"." with the system's reason.
  static void CreatePath(const YString& path);

  // ---- opening ----

  // Opens the document, folder or address with the desktop's associated program; the text
  // reaches the opener unchanged, as one argument. 0 when the opener was started. Throws
  // YException "Could not execute file \"<path>\"." with the system's reason otherwise.
  static int32_t Execute(const YString& path);
  // Opens a web address; nothing for an empty text. Failures are dropped.
  static void ExecuteWWW(const YString& address);
  // Opens a new mail to the address, "mailto:" followed by the address and, for a subject,
  // "?subject=" and the subject percent-encoded. Failures are dropped.
  static void ExecuteMail(const YString& address, const YString& subject);
  // The file dialogs' way of opening pages and folders: ExecuteWWW.
  static void OpenWithShell(const YString& text);

  // ---- file lists (never throw for a folder that cannot be read) ----

  // Appends the entries under path to list, each written relative to root (the canonical
  // path is the base; an empty root gives full paths), and sorts the whole list naturally
  // (CompareTextsNatural: case and accents folded, numbers by value). recursive enters
  // every folder, but never through a symbolic link: a link is listed, its target not.
  // filter (or null) is asked about files; folderTest (or null) about every folder before
  // it is listed. A path that is a file gives that file alone, when wantFiles is set, the
  // file exists and the filter accepts it (nothing is sorted then). The empty path lists
  // the drives and the user's main folders. Whatever cannot be read adds nothing.
  static void GetFileList(bool wantDirectories, bool wantFiles, const YString& root,
                          const YString& path, bool recursive, YStringArray& list,
                          const YFileFilters* filter, YFolderTest* folderTest);
  // The step of GetFileList on one folder, whose entries are listed as prefix joined with
  // their names; parents come before their contents. Unsorted.
  static void GetFileListRecursed(bool wantDirectories, bool wantFiles, const YString& folder,
                                  const YString& prefix, bool recursive, YStringArray& list,
                                  const YFileFilters* filter, YFolderTest* folderTest);
  // Appends the canonical path of every drive: "/" here.
  static void GetDriveList(YStringArray& list);

  // ---- attributes, times and operations ----
  // A failing system call throws YException (code 0) with a message naming the path,
  // followed by one space and the system's reason.

  // Whether a folder entry is hidden: its name is empty or starts with '.'. Never at the
  // drive level (a folder of fewer than two units other than the root "/"). Never throws.
  static bool IsHiddenEntry(const YString& folder, const YString& name);
  // The size of the file in bytes (a link followed), or -1 when it cannot be opened.
  static int64_t GetFileSize(const YString& path);
  // Fills each record given (null ones are skipped) with the creation, last-write and last-
  // access time in UTC, whole seconds; creation is the birth time where the file system
  // keeps one, else the time of the entry's last status change. Returns true. Throws
  // "Cannot retrieve file time of  \"<path>\"." when the file cannot be opened or read.
  static bool GetFileTimes(const YString& path, YDateTime* created, YDateTime* modified,
                           YDateTime* accessed);
  // Deletes a file or a symbolic link (a read-only file too). Throws "Could not delete file
  // \"<path>\".".
  static void Delete(const YString& path);
  // Moves a file or folder to a new name; nothing when the two are the same text unit for
  // unit (a change of case or accents alone is carried out). An existing target is never
  // replaced. A file moves to another file system by copy and delete, a folder does not.
  // Throws "Could not rename file \"<from>\" to \"<to>\".".
  static void Rename(const YString& from, const YString& to);
  // Moves a file over another in the same folder, replacing it in one step: a reader finds
  // the old file or the new one, never neither. Throws "Could not rename file \"<from>\" to
  // \"<to>\".".
  static void ReplaceFile(const YString& from, const YString& to);
  // Removes an empty folder. Throws "Could not remove directory \"<path>\".".
  static void RemoveDirectory(const YString& path);

  // The function of the tree walk: an entry's full path, the walk's value, and whether the
  // entry is a folder.
  using TreeFunction = void (*)(const YString& path, int64_t value, bool isFolder);
  // Calls function for every entry of the tree at path, each folder after all its contents
  // and the root last (unless skipRoot). A symbolic link is an entry like a file and is
  // never entered, also as the root; so is the empty path. Stops at the first exception
  // (of the function, or "Could not access path ..." of the listing) and lets it through.
  static void ForEachInTree(const YString& path, TreeFunction function, int64_t value,
                            bool skipRoot);
  // Deletes a file or link, or a folder with everything in it; a link inside is removed,
  // never what it leads to. Stops at the first failure; what was deleted stays deleted.
  static void DeleteRecursive(const YString& path);
  // Copies the bytes of one file; an existing target is replaced once the copy is whole.
  // Attributes and times are not copied. Throws the errors of the file streams.
  static void CopyFile(const YString& from, const YString& to);
  // Copies a file, or a folder with everything in it, creating the target folder and its
  // missing parents. A symbolic link is copied as a link (also as the source itself); pipes,
  // sockets and devices inside a folder are left out. A target inside the source folder is
  // refused with "Could not copy folder \"<from>\" into \"<to>\", which lies inside it.".
  // Stops at the first failure; what was copied stays.
  static void CopyRecursive(const YString& from, const YString& to);
};

// The next text line of the stream (bytes as Latin-1, the line end removed). Throws
// "Could not load a line from stream." (code 256) at the end of the stream.
YString ReadLineOrThrow(YStream& stream);

// The data folders of the brand. The module object's data-path operations are these; its
// member forms pass the module's data folder name as the sub-folder. Sub-folder and file
// names may contain '/'; an empty sub-folder gives the data folder itself.
//
// When the data folder itself is unknown each of them throws YException "The user data
// folder could not be determined." or "The global data folder could not be determined."
// (code 0, empty context), so that nothing is ever written into the current directory.
// A folder that cannot be created is not an error: the path is returned all the same.
class YDataFolders {
 public:
  YDataFolders() = delete;

  // The sub-folder of the global data folder, absolute, created when missing.
  static YString GetDataPath_Global(const YString& subFolder);
  // The sub-folder of the user data folder, absolute, created when missing.
  static YString GetDataPath_User(const YString& subFolder);
  // The path of a file directly in the user data folder (created when missing); the file
  // itself is neither created nor tested.
  static YString GetDataPath_File_User(const YString& fileName);
  // The same in the global data folder.
  static YString GetDataPath_File_Global(const YString& fileName);
  // The member forms of the module: the file in the sub-folder, which is created.
  static YString GetDataPath_File_User(const YString& subFolder, const YString& fileName);
  static YString GetDataPath_File_Global(const YString& subFolder, const YString& fileName);
};

namespace ydatafolders {
// Empties the special-folder table, so that the next request fills it again from the
// environment as it is then. For tests, which point the folders at temporary ones.
void ResetSpecialFolders();
}  // namespace ydatafolders
