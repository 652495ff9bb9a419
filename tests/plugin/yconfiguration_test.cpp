/*
 * Checks how the plug-in switches and the global configuration are read from and written to disk.
 * Each test begins with a DataRoot, which points OMBRIVOX_DATA_HOME at a fresh folder and drops
 * the configuration already read in this process, so that files of the user or of another test
 * play no part. The switches are read into process-wide state and then queried, while the Load and
 * Save functions work on an item the caller passes.
 */
#include "plugin/yconfiguration.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/ymemorybuffer.h"
#include "core/ymodule.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "temp_files.h"

namespace {

// A data root of its own under the temporary folder, for the length of a test.
class DataRoot {
 public:
  DataRoot() {
    std::string pattern = testutil::TempDirectory() + "/ombrivox_cfg_XXXXXX";
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer.
    char* made = mkdtemp(pattern.data());
    path = made != nullptr ? made : "";
    const char* old = getenv("OMBRIVOX_DATA_HOME");
    hadOld = old != nullptr;
    // Copied before setenv runs, because the text behind the getenv pointer may not survive that
    // call.
    if (hadOld) previous = old;
    setenv("OMBRIVOX_DATA_HOME", path.c_str(), 1);
    ForgetPluginConfiguration();
  }
  ~DataRoot() {
    if (hadOld) {
      setenv("OMBRIVOX_DATA_HOME", previous.c_str(), 1);
    } else {
      unsetenv("OMBRIVOX_DATA_HOME");
    }
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ignored);
    ForgetPluginConfiguration();
  }
  std::string path;

 private:
  bool hadOld = false;
  std::string previous;
};

YVariant Int(int32_t x) {
  YVariant v;
  v.SetInt32(x);
  return v;
}

}  // namespace

TEST(YConfiguration, WithoutAFileTheSwitchesTakeTheirDefaults) {
  DataRoot root;
  EXPECT_FALSE(IsPluginConfigurationRead());
  ReadPluginConfiguration();
  EXPECT_TRUE(IsPluginConfigurationRead());
  EXPECT_EQ(GetPluginSwitch(YPluginSwitch::kACM), 0);
  EXPECT_EQ(GetPluginSwitch(YPluginSwitch::kSurround), 0);
  EXPECT_EQ(GetPluginSwitch(YPluginSwitch::kAmbisonics), 0);
  EXPECT_EQ(GetPluginSwitch(YPluginSwitch::kConfirmationEnabled), 1);
  EXPECT_EQ(GetPluginSwitch(YPluginSwitch::kDefaultColorsByType), 1);
  EXPECT_EQ(GetPluginSwitch(YPluginSwitch::kAllowStyleChangeToFit), 1);
}

TEST(YConfiguration, TheFileSetsTheSwitchesAndDamagedFilesAreIgnored) {
  DataRoot root;
  YXmlItem file;
  file.name = YString("Configuration");
  file.SetAttribute("Ambisonics", Int(1));
  file.SetAttribute("ConfirmationEnabled", Int(0));
  const YString path = YDataFolders::GetDataPath_File_User(YString("YPluginConfiguration.xml"));
  YXmlItem::SaveToFile(file, path, true);
  ReadPluginConfiguration();
  EXPECT_TRUE(IsPluginSwitchOn(YPluginSwitch::kAmbisonics));
  EXPECT_FALSE(IsPluginSwitchOn(YPluginSwitch::kConfirmationEnabled));
  EXPECT_FALSE(IsPluginSwitchOn(YPluginSwitch::kACM));

  // A file that is no configuration at all reads as an empty "Configuration".
  YMemoryBuffer utf8 = YString::ToUtf8(path, true);
  FILE* out = fopen(reinterpret_cast<const char*>(utf8.data), "wb");
  // Freed before the assertion, which leaves the test at once when it fails.
  utf8.Free();
  ASSERT_NE(out, nullptr);
  fputs("<<<not xml", out);
  fclose(out);
  YXmlItem item;
  LoadPluginConfiguration(item);
  EXPECT_TRUE(item.name == YString("Configuration"));
  EXPECT_EQ(item.attributes.count, 0);
}

TEST(YConfiguration, SavingTheGlobalConfigurationKeepsGUIAndDropsBandDefaults) {
  DataRoot root;
  YXmlItem item;
  item.SetAttribute("GUI", Int(2));
  item.AppendSubItem(YString("BandPluginDefaultSettings"));
  item.AppendSubItem(YString("Other"));
  // The second entry of this name stands behind another one, so dropping has to go on past the
  // first match: three sub-items go in, one comes back.
  item.AppendSubItem(YString("BandPluginDefaultSettings"));
  SaveGlobalConfiguration(item, nullptr);
  YXmlItem back;
  LoadGlobalConfiguration(back, nullptr, YString(), false);
  EXPECT_TRUE(back.name == YString("Configuration"));
  // HasAttribute also picks the attribute that GetAttribute, called without a name, then returns.
  ASSERT_TRUE(back.HasAttribute("GUI"));
  EXPECT_EQ(back.GetAttribute().ToInt(), 2);
  EXPECT_EQ(back.subItems.count, 1);
  // A plug-in name with no file gives the empty configuration.
  YXmlItem other;
  LoadGlobalConfiguration(other, nullptr, YString("Nothing"), true);
  EXPECT_EQ(other.attributes.count, 0);
}
