/*
 * Exercises reading, clamping and saving of the GPU settings through a real XML file. The settings
 * are one process-wide object, so a reference taken from ygpu::Settings() keeps showing the
 * current values across reads and resets. Each test first makes an Environment, through which it
 * writes the file that ReadGpuSettings then loads.
 */
#include "gui/window/ygpusettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "io/yxmlbinary.h"
#include "window_test_util.h"

namespace {

using testutil::S;
using testutil::U;

TEST(YGpuSettings, StartValuesWithoutAFileAndIfAbsentValuesWithAnEmptyOne) {
  windowtest::Environment env;
  ygpu::ReadGpuSettings();
  YGpuSettings& s = ygpu::Settings();
  EXPECT_EQ(s.Enable.load(), 2);
  EXPECT_EQ(s.SampleMaxMemory, 10000);
  EXPECT_FALSE(s.EnablePluginKeyboardInput);
  EXPECT_TRUE(s.SampleRoot.IsEmpty());

  // There are two sets of defaults. Without a file the start values stay; with a file, a missing
  // attribute takes its if-absent value, so Enable goes from 2 to 1 and SampleMaxMemory from 10000
  // to 4000.
  env.WriteGpuFile("<GPU/>");
  ygpu::ReadGpuSettings();
  EXPECT_EQ(s.Enable.load(), 1);
  EXPECT_EQ(s.SampleMaxMemory, 4000);
  EXPECT_TRUE(s.EnablePluginKeyboardInput);
  EXPECT_EQ(s.SampleRoot, ygpu::DefaultSampleRoot());
  EXPECT_EQ(s.FPS, 40);
  EXPECT_EQ(ygpu::TimerPeriod(), 25);
}

TEST(YGpuSettings, FpsFromTheFileIsClampedToAUsablePeriod) {
  windowtest::Environment env;
  struct Case {
    const char* fps;
    int32_t kept;
    int32_t period;
  };
  // The period is 1000 / FPS in whole milliseconds, so 60 gives 16. Holding FPS within 1 to 1000
  // avoids a division by zero and a period of 0, which 5000 would give.
  const Case cases[] = {{"40", 40, 25},  {"60", 60, 16},    {"1000", 1000, 1}, {"0", 1, 1000},
                        {"-7", 1, 1000}, {"5000", 1000, 1}, {"abc", 1, 1000}};
  for (const Case& c : cases) {
    env.WriteGpuFile(std::string("<GPU FPS=\"") + c.fps + "\"/>");
    ygpu::ReadGpuSettings();
    EXPECT_EQ(ygpu::Settings().FPS, c.kept) << c.fps;
    EXPECT_EQ(ygpu::TimerPeriod(), c.period) << c.fps;
  }
}

TEST(YGpuSettings, SavingWritesOnlyChangedValuesAsXmlTextAndKeepsForeignAttributes) {
  windowtest::Environment env;
  env.WriteGpuFile("<Settings Theme=\"dark\" FPS=\"90\"><Extra/></Settings>");
  ygpu::ReadGpuSettings();
  YGpuSettings& s = ygpu::Settings();
  ASSERT_EQ(s.FPS, 90);
  // Back to the if-absent value: the FPS attribute already in the file has to be removed, not just
  // left unwritten.
  s.FPS = 40;
  s.Enable = 0;
  s.TabletMode = true;
  s.SampleMaxMemory = 4000;
  ygpu::SaveGpuSettingsFile();

  // An exit code of 0 from xmllint shows that the file is well-formed XML text.
  const std::string cmd = "/usr/bin/xmllint --noout '" + env.GpuFile() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << testutil::ReadFile(env.GpuFile());
  YXmlItem item;
  YXmlItem::LoadFromFile(item, ygpu::GpuSettingsPath());
  // The root was read under another name and is renamed on saving.
  EXPECT_EQ(S(item.name), "GPU");
  EXPECT_EQ(S(item.GetAttributeText(YHashedName("Theme"), YString())), "dark");
  EXPECT_TRUE(item.HasSubItem(YString("Extra")));
  EXPECT_EQ(S(item.GetAttributeText(YHashedName("Enable"), YString())), "0");
  EXPECT_EQ(S(item.GetAttributeText(YHashedName("TabletMode"), YString())), "1");
  // At their if-absent values: left out.
  for (const char* key : {"FPS", "SampleMaxMemory", "HDPI", "SampleRoot", "DisableYBX"}) {
    EXPECT_FALSE(item.HasAttribute(YHashedName(U(key)))) << key;
  }

  // Read back, every value is as it was saved.
  ygpu::ResetSettings();
  ygpu::ReadGpuSettings();
  EXPECT_EQ(s.Enable.load(), 0);
  EXPECT_TRUE(s.TabletMode);
  EXPECT_EQ(s.SampleMaxMemory, 4000);
  EXPECT_EQ(s.FPS, 40);
}

TEST(YGpuSettings, SampleRootMustNameAnExistingFolderAndIsKeptAbsolute) {
  windowtest::Environment env;
  const std::string existing = env.folder / "samples";
  std::filesystem::create_directories(existing);
  env.WriteGpuFile("<GPU SampleRoot=\"" + existing + "/\"/>");
  ygpu::ReadGpuSettings();
  EXPECT_EQ(S(ygpu::Settings().SampleRoot), existing);

  // A folder that does not exist falls back to the default root instead of keeping the earlier
  // one.
  env.WriteGpuFile("<GPU SampleRoot=\"" + existing + "/missing\"/>");
  ygpu::ReadGpuSettings();
  EXPECT_EQ(ygpu::Settings().SampleRoot, ygpu::DefaultSampleRoot());
}

TEST(YGpuSettings, DisableYbxIsTheXmlWritersOwnSwitch) {
  windowtest::Environment env;
  env.WriteGpuFile("<GPU DisableYBX=\"1\"/>");
  ygpu::ReadGpuSettings();
  // This switch is a global outside YGpuSettings, so a reset has to clear it too.
  EXPECT_TRUE(DisableYBX.load());
  ygpu::ResetSettings();
  EXPECT_FALSE(DisableYBX.load());
}

TEST(YGpuSettings, AnUnreadableFileKeepsTheValuesInForce) {
  windowtest::Environment env;
  ygpu::Settings().FPS = 55;
  // The element is never closed, so parsing fails and its 30 must not be applied.
  env.WriteGpuFile("<GPU FPS=\"30\"");
  ygpu::ReadGpuSettings();
  EXPECT_EQ(ygpu::Settings().FPS, 55);
  // Saving over it replaces it with a file of the current values.
  ygpu::SaveGpuSettingsFile();
  ygpu::ResetSettings();
  ygpu::ReadGpuSettings();
  EXPECT_EQ(ygpu::Settings().FPS, 55);
}

}  // namespace
