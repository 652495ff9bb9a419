/*
 * Maps a folder number to a path by reading the environment, the account database and the user's
 * XDG folder file, keeping nothing between calls. SHGetFolderPath picks a source for each number:
 * a fixed path, the home folder, the data folder or a user folder looked up by key. The helpers
 * build on GetHome and report failure by returning false, which passes up to the caller. No folder
 * is created or checked for existence.
 */
#include "win32/shell_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Accepts null so that a getenv result can be passed straight in; an empty text fails too.
bool IsAbsolute(const char* text) { return text != nullptr && text[0] == '/'; }

// The size test keeps the root: "///" becomes "/", while "/data//" becomes "/data".
void DropTrailingSlashes(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
}

bool GetHome(std::string& home) {
  const char* variable = std::getenv("HOME");
  if (variable != nullptr) {
    // An empty or relative HOME ends the search here; the account entry is consulted only when
    // HOME is unset.
    if (!IsAbsolute(variable)) return false;
    home = variable;
    DropTrailingSlashes(home);
    return true;
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, hence the fallback size. The entry's strings
  // live in this buffer, so pw_dir has to be copied out before it goes.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  // A user without an account entry yields a return of 0 with found still null, so both are
  // tested.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || !IsAbsolute(found->pw_dir)) {
    return false;
  }
  home = found->pw_dir;
  DropTrailingSlashes(home);
  return true;
}

// An absolute path from the environment variable, or false.
bool GetAbsoluteVariable(const char* name, std::string& path) {
  const char* variable = std::getenv(name);
  if (!IsAbsolute(variable)) return false;
  path = variable;
  DropTrailingSlashes(path);
  return true;
}

// One line of user-dirs.dirs: XDG_<key>_DIR="$HOME/..." or XDG_<key>_DIR="/...", with
// blanks around the '=' and backslash escapes inside the quotes, as desktop libraries
// read it. Lines of another form are skipped, and so are "$HOME" lines without a home.
bool ParseUserDirLine(const char* line, const char* key, const std::string* home,
                      std::string& path) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  if (std::strncmp(p, "XDG_", 4) != 0) return false;
  p += 4;
  const std::size_t keyLength = std::strlen(key);
  if (std::strncmp(p, key, keyLength) != 0 || std::strncmp(p + keyLength, "_DIR", 4) != 0) {
    return false;
  }
  p += keyLength + 4;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '=') return false;
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '"') return false;
  ++p;
  std::string value;
  // The character after $HOME must end the name, so "$HOMEX/a" is refused.
  if (std::strncmp(p, "$HOME", 5) == 0 && (p[5] == '/' || p[5] == '"')) {
    if (home == nullptr) return false;
    p += 5;
    value = *home;
  } else if (*p != '/') {
    return false;
  }
  for (; *p != 0 && *p != '"' && *p != '\n'; ++p) {
    if (*p == '\\' && p[1] != 0 && p[1] != '\n') ++p;
    value += *p;
  }
  DropTrailingSlashes(value);
  // Written only on success, so a malformed later line leaves an earlier match intact.
  path = value;
  return true;
}

bool GetUserDir(const char* key, const char* fallbackName, std::string& path) {
  std::string home;
  const bool haveHome = GetHome(home);
  std::string config;
  if (!GetAbsoluteVariable("XDG_CONFIG_HOME", config)) {
    // Without a home, an absolute XDG_CONFIG_HOME still lets entries with absolute paths be found.
    if (!haveHome) return false;
    config = home + "/.config";
  }
  bool found = false;
  if (FILE* file = std::fopen((config + "/user-dirs.dirs").c_str(), "re")) {
    char* line = nullptr;
    std::size_t capacity = 0;
    // The file is shell code: a later assignment overrides an earlier one.
    while (getline(&line, &capacity, file) != -1) {
      // Unlike ||, the |= runs the parser on every line even after a match.
      found |= ParseUserDirLine(line, key, haveHome ? &home : nullptr, path);
    }
    std::free(line);
    std::fclose(file);
  }
  if (found) return true;
  if (!haveHome) return false;
  path = home + "/" + fallbackName;
  return true;
}

bool GetDataHome(std::string& path) {
  if (GetAbsoluteVariable("XDG_DATA_HOME", path)) return true;
  std::string home;
  if (!GetHome(home)) return false;
  path = home + "/.local/share";
  return true;
}

// The replacement root of both application-data folders; any non-empty text counts.
bool GetDataOverride(std::string& path) {
  const char* variable = std::getenv("OMBRIVOX_DATA_HOME");
  if (variable == nullptr || variable[0] == 0) return false;
  path = variable;
  DropTrailingSlashes(path);
  return true;
}

}  // namespace

bool SHGetFolderPath(int folder, std::string& path) {
  switch (folder) {
    case CSIDL_APPDATA:
      return GetDataOverride(path) || GetDataHome(path);
    case CSIDL_COMMON_APPDATA:
      if (GetDataOverride(path)) return true;
      path = "/var/lib";
      return true;
    case CSIDL_PROFILE:
      return GetHome(path);
    case CSIDL_PERSONAL:
      return GetUserDir("DOCUMENTS", "Documents", path);
    case CSIDL_DESKTOPDIRECTORY:
      return GetUserDir("DESKTOP", "Desktop", path);
    case CSIDL_MYMUSIC:
      return GetUserDir("MUSIC", "Music", path);
    case CSIDL_MYVIDEO:
      return GetUserDir("VIDEOS", "Videos", path);
    case CSIDL_MYPICTURES:
      return GetUserDir("PICTURES", "Pictures", path);
    case FOLDER_DOWNLOADS:
      return GetUserDir("DOWNLOAD", "Downloads", path);
    case CSIDL_PROGRAM_FILES:
    case CSIDL_PROGRAM_FILES_COMMON:
      path = "/usr/lib";
      return true;
    case CSIDL_FONTS:
      path = "/usr/share/fonts";
      return true;
    default:
      return false;
  }
}

bool GetTempPath(std::string& path) {
  // An unset, empty or relative TMPDIR selects /tmp.
  if (!GetAbsoluteVariable("TMPDIR", path)) path = "/tmp";
  return true;
}

}  // namespace platform
