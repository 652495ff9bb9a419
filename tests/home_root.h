#pragma once
// A home of its own for a test, so that the documents, configuration and data folders the
// product finds are temporary ones; the previous variables come back when it goes.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "io/yfile.h"
#include "temp_files.h"

namespace testutil {

class HomeRoot {
 public:
  HomeRoot() {
    std::string pattern = TempDirectory() + "/ombrivox_home_XXXXXX";
    char* made = mkdtemp(pattern.data());
    root = made != nullptr ? made : "";
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "OMBRIVOX_DATA_HOME"}) {
      const char* old = getenv(name);
      saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
    }
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
    setenv("OMBRIVOX_DATA_HOME", (root + "/data").c_str(), 1);
    ydatafolders::ResetSpecialFolders();
  }
  ~HomeRoot() {
    for (const Saved& s : saved) {
      if (s.had) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
    ydatafolders::ResetSpecialFolders();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  HomeRoot(const HomeRoot&) = delete;
  HomeRoot& operator=(const HomeRoot&) = delete;
  // The main section's preset root below the documents folder.
  std::string Presets() const { return root + "/Documents/Brisvane/Ombrivox"; }
  std::string root;

 private:
  struct Saved {
    const char* name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved;
};

}  // namespace testutil
