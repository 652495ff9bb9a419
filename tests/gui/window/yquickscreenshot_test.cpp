// Quick screenshots: the product's name without the brand prefix, the numbering that never
// replaces a picture, and a window saved as the next picture of its product.
#include "gui/window/yquickscreenshot.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "gui/window/yheadlesswindowsystem.h"
#include "gui/window/window_test_util.h"
#include "gui/window/ywindows.h"
#include "io/yxmlitem.h"
#include "io/yfile.h"
#include "temp_files.h"
#include "text_util.h"

namespace {

using testutil::S;

TEST(QuickScreenshot, TheProductNameLosesTheBrandPrefix) {
  const char* const cases[][2] = {
      {"Ombrivox", "Ombrivox"},
      {"Yorvane Ombrivox", "Ombrivox"},
      {"yorvane Ombrivox", "Ombrivox"},
      {"Yorvane Yorvane Ombrivox", "Ombrivox"},
      {"YorvaneOmbrivox", "YorvaneOmbrivox"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S(QuickScreenshotProduct(YString::ConstructFromAscii(c[0]))), c[1]) << c[0];
  }
}

TEST(QuickScreenshot, TheNextFreeNumberIsTakenAndNoneIsReplaced) {
  testutil::TempFolder folder;
  const YString path = YString::ConstructFromAscii(folder.Path().c_str());
  const YString product("Ombrivox");
  EXPECT_EQ(S(YFile::GetFileName(NextQuickScreenshotPath(path, product))), "Ombrivox00.png");
  testutil::WriteFile(folder / "Ombrivox00.png", "x");
  EXPECT_EQ(S(YFile::GetFileName(NextQuickScreenshotPath(path, product))), "Ombrivox01.png");
  testutil::WriteFile(folder / "Ombrivox01.png", "x");
  std::filesystem::remove(folder / "Ombrivox00.png");
  EXPECT_EQ(S(YFile::GetFileName(NextQuickScreenshotPath(path, product))), "Ombrivox00.png");
  for (int i = 0; i < 100; ++i) {
    testutil::WriteFile(folder / ("Ombrivox" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".png"), "x");
  }
  EXPECT_EQ(S(YFile::GetFileName(NextQuickScreenshotPath(path, product))), "Ombrivox100.png");
}

TEST(QuickScreenshot, AWindowGoesToTheProductsFolderInTheUserDataFolder) {
  windowtest::Environment env;
  auto* windows = new YHeadlessWindowSystem();
  YWindowsModule module;
  module.name = YString("Yorvane Ombrivox");
  windows->InitializeGUI(&module, YXmlItem());
  {
    YWindowControl window(windows->GetModuleParent(), YString("Shot"));
    windows->CreateWindow(&window, YString("Shot"), 1, 0, 0, 40, 30, false);
    const std::string first = S(SaveQuickScreenshot(&window));
    const std::string second = S(SaveQuickScreenshot(&window));
    EXPECT_NE(first.find("/SCREENSHOTS/Ombrivox/Ombrivox00.png"), std::string::npos) << first;
    EXPECT_NE(second.find("/SCREENSHOTS/Ombrivox/Ombrivox01.png"), std::string::npos) << second;
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(testutil::ReadFile(first).substr(1, 3), "PNG");
  }
  // The manager owns the system; it goes before the module that may keep the manager.
  module.CloseYWindows();
  delete windows;
}

}  // namespace
