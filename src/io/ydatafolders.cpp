// The special-folder table, the brand's data folders and the creation of folder paths.
#include <cstdint>
#include <string>

#include "core/yexception.h"
#include "core/yformatter.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "core/ysystem.h"
#include "io/yfile.h"
#include "io/ysystempath.h"
#include "win32/files.h"
#include "win32/shell_folders.h"

namespace {

struct SpecialFolderTable {
  YString slots[YFile::kSpecialFolderCount];
  bool filled = false;
};

YCriticalSection& TableLock() {
  static YCriticalSection lock;
  return lock;
}

SpecialFolderTable& Table() {
  static SpecialFolderTable table;
  return table;
}

YString Lookup(int folder) {
  std::string path;
  if (!platform::SHGetFolderPath(folder, path)) return YString();
  return YFile::GetAbsolutePath(ysystempath::FromSystem(path.data(), path.size()));
}

YString WithBrand(const YString& root) {
  if (root.IsEmpty()) return root;
  return YFile::CombinePath(root, YString(kBrandName));
}

// Needs the table lock held.
void Fill(SpecialFolderTable& table) {
  table.filled = true;
  YString* slots = table.slots;

  slots[YFile::kUserDataFolder] = WithBrand(Lookup(platform::CSIDL_APPDATA));
  // The all-users folder is a system folder here that ordinary users may not write to;
  // such users keep their "global" data in their own data folder instead.
  const YString global = WithBrand(Lookup(platform::CSIDL_COMMON_APPDATA));
  bool globalWritable = false;
  if (!global.IsEmpty()) {
    const ysystempath::SystemName name(global);
    globalWritable = platform::IsWritableFolder(name.Get());
  }
  slots[YFile::kGlobalDataFolder] = globalWritable ? global : slots[YFile::kUserDataFolder];

  // The XDG documents folder need not lie in the home folder, nor the downloads folder
  // beside it, so both are asked for on their own.
  slots[YFile::kHomeFolder] = Lookup(platform::CSIDL_PROFILE);
  slots[YFile::kDocumentsFolder] = Lookup(platform::CSIDL_PERSONAL);
  slots[YFile::kPublicDocumentsFolder] = Lookup(platform::CSIDL_COMMON_DOCUMENTS);
  if (slots[YFile::kPublicDocumentsFolder].IsEmpty()) {
    slots[YFile::kPublicDocumentsFolder] = slots[YFile::kDocumentsFolder];
  }
  slots[YFile::kProgramFilesFolder] = Lookup(platform::CSIDL_PROGRAM_FILES);
  slots[YFile::kCommonProgramFilesFolder] = Lookup(platform::CSIDL_PROGRAM_FILES_COMMON);
  slots[YFile::kCommonStartMenuFolder] = Lookup(platform::CSIDL_COMMON_STARTMENU);
  slots[YFile::kStartMenuFolder] = Lookup(platform::CSIDL_STARTMENU);
  slots[YFile::kCommonProgramsFolder] = Lookup(platform::CSIDL_COMMON_PROGRAMS);
  slots[YFile::kProgramsFolder] = Lookup(platform::CSIDL_PROGRAMS);
  slots[YFile::kCommonDesktopFolder] = Lookup(platform::CSIDL_COMMON_DESKTOPDIRECTORY);
  slots[YFile::kDesktopFolder] = Lookup(platform::CSIDL_DESKTOPDIRECTORY);
  slots[YFile::kWindowsFolder] = Lookup(platform::CSIDL_WINDOWS);
  if (!slots[YFile::kGlobalDataFolder].IsEmpty()) {
    slots[YFile::kSharedLibraryFolder] =
        YFile::CombinePath(slots[YFile::kGlobalDataFolder], YString("LIB"));
  }
  slots[YFile::kFontsFolder] = Lookup(platform::CSIDL_FONTS);
  slots[YFile::kDownloadsFolder] = Lookup(platform::FOLDER_DOWNLOADS);
  slots[YFile::kMusicFolder] = Lookup(platform::CSIDL_MYMUSIC);
  slots[YFile::kVideosFolder] = Lookup(platform::CSIDL_MYVIDEO);
  slots[YFile::kPicturesFolder] = Lookup(platform::CSIDL_MYPICTURES);

  std::string temp;
  if (platform::GetTempPath(temp)) {
    slots[YFile::kTempFolder] =
        YFile::GetAbsolutePath(ysystempath::FromSystem(temp.data(), temp.size()));
  } else if (!slots[YFile::kWindowsFolder].IsEmpty()) {
    slots[YFile::kTempFolder] = YFile::CombinePath(slots[YFile::kWindowsFolder], YString("temp"));
  }
  // Never joined to an empty folder: "!temp" alone would be made in the current directory.
  if (!slots[YFile::kUserDataFolder].IsEmpty()) {
    slots[YFile::kPrivateTempFolder] =
        YFile::CombinePath(slots[YFile::kUserDataFolder], YString("!temp"));
  }
}

[[noreturn]] void ThrowCreateFailure(const YString& path, const YString& reason) {
  ysystempath::ThrowPathFailure(YString("Could not create path \"{0}\"."), path, reason);
}

YString DataPath(int32_t slot, const YString& subFolder, const char* operation,
                 const YString& unknown) {
  const YString folder = YFile::GetSpecialFolder(slot);
  if (folder.IsEmpty()) ThrowYException(unknown);
  const YString path = YFile::GetAbsolutePath(YFile::CombinePath(folder, subFolder));
  // A folder that cannot be made is the caller's to find out when it writes there.
  GuardedRun(operation, [&path] { YFile::CreatePath(path); });
  return path;
}

}  // namespace

YString YFile::GetSpecialFolder(int32_t index) {
  if (index < 0 || index >= kSpecialFolderCount) return YString();
  YString folder;
  {
    YLock lock(&TableLock(), true, true);
    SpecialFolderTable& table = Table();
    if (!table.filled) Fill(table);
    folder = table.slots[index];
  }
  if (index == kPrivateTempFolder) {
    if (folder.IsEmpty()) ThrowYException("The private temporary folder could not be determined.");
    CreatePath(folder);
  }
  return folder;
}

void YFile::CreatePath(const YString& path) {
  if (IsDirectory(path)) return;
  const int32_t length = path.GetLength();
  for (int32_t i = 0; i <= length; ++i) {
    if (i < length && path.GetAt(i) != u'/') continue;
    const YString prefix = i < length ? path.Mid(0, i) : path;
    if (IsDirectory(prefix)) continue;
    const ysystempath::SystemName name(prefix);
    if (!platform::CreateDirectory(name.Get())) {
      const YString reason = GetSystemErrorText();
      // Another thread or process may have made it in the meantime.
      if (IsDirectory(prefix)) continue;
      ThrowCreateFailure(path, reason);
    }
  }
  if (!IsDirectory(path)) ThrowCreateFailure(path, GetSystemErrorText());
}

YString YDataFolders::GetDataPath_Global(const YString& subFolder) {
  return DataPath(YFile::kGlobalDataFolder, subFolder, "YModule::GetDataPath_Global",
                  "The global data folder could not be determined.");
}

YString YDataFolders::GetDataPath_User(const YString& subFolder) {
  return DataPath(YFile::kUserDataFolder, subFolder, "YModule::GetDataPath_User",
                  "The user data folder could not be determined.");
}

YString YDataFolders::GetDataPath_File_User(const YString& fileName) {
  return YFile::CombinePath(GetDataPath_User(YString()), fileName);
}

YString YDataFolders::GetDataPath_File_Global(const YString& fileName) {
  return YFile::CombinePath(GetDataPath_Global(YString()), fileName);
}

YString YDataFolders::GetDataPath_File_User(const YString& subFolder, const YString& fileName) {
  return YFile::CombinePath(GetDataPath_User(subFolder), fileName);
}

YString YDataFolders::GetDataPath_File_Global(const YString& subFolder,
                                              const YString& fileName) {
  return YFile::CombinePath(GetDataPath_Global(subFolder), fileName);
}

namespace ydatafolders {

void ResetSpecialFolders() {
  YLock lock(&TableLock(), true, true);
  SpecialFolderTable& table = Table();
  for (YString& slot : table.slots) slot = YString();
  table.filled = false;
}

}  // namespace ydatafolders
