// Editors set up their GUI with the module's style, which reads and may write the style
// settings in the per-user data folder. A test program never touches the real one: without
// OMBRIVOX_DATA_HOME it gets a fresh temporary folder for the whole run, removed at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "io/yfile.h"

namespace {

class DataHomeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* const current = std::getenv("OMBRIVOX_DATA_HOME");
    if (current != nullptr && *current != '\0') return;
    std::string pattern = (std::filesystem::temp_directory_path() / "ombrivox-tests-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      FAIL() << "no temporary data folder could be made";
    }
    folder = pattern;
    setenv("OMBRIVOX_DATA_HOME", (folder / "data").c_str(), 1);
    ydatafolders::ResetSpecialFolders();
  }
  void TearDown() override {
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

 private:
  std::filesystem::path folder;
};

[[maybe_unused]] ::testing::Environment* const g_dataHome =
    ::testing::AddGlobalTestEnvironment(new DataHomeEnvironment);

}  // namespace
