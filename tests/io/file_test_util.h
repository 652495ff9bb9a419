#pragma once
// Test helpers for the file-system services: scopes that change an environment variable or
// the current directory and restore them, and file names as the system sees them.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/ymemorybuffer.h"
#include "core/ystring.h"
#include "io/ysystempath.h"
#include "temp_files.h"

namespace testutil {

// Sets (or with no value, unsets) a variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& path) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~ScopedCurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
  ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

 private:
  std::filesystem::path old_;
};

// A file name as the system sees it, and back.
inline std::string SystemBytes(const YString& text) {
  YMemoryBuffer bytes = YString::ToUtf8(text, false);
  std::string out(reinterpret_cast<const char*>(bytes.data), static_cast<size_t>(bytes.size));
  bytes.Free();
  return out;
}
inline YString FromSystemBytes(const std::string& bytes) {
  return ysystempath::FromSystem(bytes.data(), bytes.size());
}

}  // namespace testutil
