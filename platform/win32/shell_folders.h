#pragma once
// Stand-in for SHGetFolderPathW and GetTempPathW: the well-known folders of the user and of
// the system, found the way Linux desktops find them. Paths are UTF-8.
//
//   application data (per user)  $OMBRIVOX_DATA_HOME, else ${XDG_DATA_HOME:-$HOME/.local/share}
//   application data (all users) $OMBRIVOX_DATA_HOME, else /var/lib
//   home                         $HOME, else the home folder of the user's account
//   documents, desktop, music,   the XDG user folders (user-dirs.dirs under
//   videos, pictures, downloads  ${XDG_CONFIG_HOME:-$HOME/.config}), else $HOME/Documents ...
//   program files (both)         /usr/lib (where plug-in folders such as vst3 live)
//   fonts                        /usr/share/fonts
//   temporary files              ${TMPDIR:-/tmp}
//
// The other folders (public documents, start menus, the all-users desktop, the Windows
// folder) mean nothing here and are never found. OMBRIVOX_DATA_HOME exists so that tests
// and sandboxed runs keep every data file away from the real home.
//
// A HOME that is set but not an absolute path counts as unknown: nothing is guessed then,
// so that no folder derived from it lands in the current directory.
#include <string>

namespace platform {

constexpr int CSIDL_PROGRAMS = 2;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_STARTMENU = 11;
constexpr int CSIDL_MYMUSIC = 13;
constexpr int CSIDL_MYVIDEO = 14;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_FONTS = 20;
constexpr int CSIDL_COMMON_STARTMENU = 22;
constexpr int CSIDL_COMMON_PROGRAMS = 23;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_COMMON_APPDATA = 35;
constexpr int CSIDL_WINDOWS = 36;
constexpr int CSIDL_PROGRAM_FILES = 38;
constexpr int CSIDL_MYPICTURES = 39;
constexpr int CSIDL_PROFILE = 40;
constexpr int CSIDL_PROGRAM_FILES_COMMON = 43;
constexpr int CSIDL_COMMON_DOCUMENTS = 46;
// Windows has no CSIDL for the downloads folder; the XDG user folders do have one.
constexpr int FOLDER_DOWNLOADS = 0x10000;

// The folder's path without a trailing '/', or false when the folder is unknown or means
// nothing on this system. Reads the environment and user-dirs.dirs on every call.
bool SHGetFolderPath(int folder, std::string& path);

// The folder for temporary files; there always is one.
bool GetTempPath(std::string& path);

}  // namespace platform
