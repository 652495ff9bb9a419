#pragma once
// Points the data folders at a temporary folder whose "Fonts" folder holds copies of the
// given font files, so that the system font list is exactly those; the list and the folders
// are reset on both ends.
#include <filesystem>
#include <initializer_list>
#include <string>

#include "gui/image/yfont.h"
#include "io/file_test_util.h"
#include "io/yfile.h"
#include "temp_files.h"
#include "text_util.h"

namespace testutil {

class TestFonts {
 public:
  explicit TestFonts(std::initializer_list<const char*> files) {
    ydatafolders::ResetSpecialFolders();
    YFont::DeleteSystemFonts();
    const std::string fonts =
        S(YFile::CombinePath(YFile::GetSpecialFolder(YFile::kGlobalDataFolder), "Fonts"));
    std::filesystem::create_directories(fonts);
    for (const char* file : files) {
      std::filesystem::copy_file(file,
                                 fonts + "/" + std::filesystem::path(file).filename().string());
    }
  }
  ~TestFonts() {
    YFont::DeleteSystemFonts();
    ydatafolders::ResetSpecialFolders();
  }
  TestFonts(const TestFonts&) = delete;
  TestFonts& operator=(const TestFonts&) = delete;

 private:
  TempFolder temp_;
  ScopedEnv data_{"OMBRIVOX_DATA_HOME", temp_ / "data"};
};

}  // namespace testutil
