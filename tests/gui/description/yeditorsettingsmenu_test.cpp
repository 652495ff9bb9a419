// The settings menu over a test editor: its entries in order, the zoom through the window's
// size, the settings through the clipboard with a foreign one refused in an error box, and
// the GPU switch that never writes 1.
#include "gui/description/yeditorsettingsmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/window/window_test_util.h"
#include "gui/window/ygpusettings.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "io/yxmlitem.h"
#include "text_util.h"

namespace {

using testutil::S;

// Stands in for the plug-in behind the menu. One integer, gain, is its whole state to save, and
// applied counts the calls to ApplySettings, so a test can tell a refused paste from one that
// happened to leave gain unchanged.
class Target : public YSettingsMenuTarget {
 public:
  explicit Target(YWindowControl* editorWindow) : window(editorWindow) {}
  YWindowControl* GetMenuWindow() override { return window; }
  // With this design size, 100 % at scale 1.0 is 600 x 400, half of each side, which is also the
  // size the Editor fixture opens its window at.
  void GetDesignSize(int32_t& width, int32_t& height) override {
    width = 1200;
    height = 800;
  }
  void StoreSettings(YXmlItem& item) override {
    YVariant value;
    value.SetText(YString::FromInteger(gain));
    item.SetAttribute(YHashedName(YString("Gain")), value);
  }
  // The call is counted before the attribute is looked up, so text without a Gain would show up
  // too. GetAttribute takes no name: it reads the attribute that HasAttribute has just found, so
  // the two must stay in this order.
  void ApplySettings(const YXmlItem& item) override {
    ++applied;
    if (item.HasAttribute(YHashedName(YString("Gain")))) gain = item.GetAttribute().ToInt();
  }
  YString GetPluginName() override { return YString("Ombrivox"); }
  void OpenHelpPage() override { ++helps; }
  void OpenSupportMail() override {}
  YString GetPresetFolder() override { return YString(); }
  bool CanSleepOnSilence() override { return canSleep; }
  bool IsSleeping() override { return false; }
  YString AskScreenshotPath(const YString&) override { return YString(); }

  YWindowControl* window;
  int32_t gain = 7;
  int applied = 0;
  int helps = 0;
  bool canSleep = false;
};

// Members are built in declaration order and destroyed in reverse: env and the window system exist
// before the window and outlive it. Keep that order when adding members.
struct Editor {
  Editor() : window(nullptr, YString("Editor")) {
    windows.CreateWindow(&window, YString("Editor"), 1, 0, 0, 600, 400, false);
  }
  windowtest::Environment env;
  YHeadlessWindowSystem windows;
  YWindowControl window;
};

// A negative command marks a separator, which becomes "-" whatever its caption holds.
std::vector<std::string> Captions(const YArray<YMenuEntry>& entries) {
  std::vector<std::string> captions;
  for (const YMenuEntry& entry : entries) captions.push_back(entry.command < 0 ? "-" : S(entry.caption));
  return captions;
}

TEST(SettingsMenu, TheEntriesInOrder) {
  Editor editor;
  Target target(&editor.window);
  YArray<YMenuEntry> entries;
  ysettingsmenu::BuildEntries(target, entries);
  EXPECT_EQ(Captions(entries),
            (std::vector<std::string>{"50%", "75%", "100%", "150%", "200%", "Copy settings",
                                      "Paste settings", "Save screenshot", "-", "WWW",
                                      "Documentation", "Contact support", "Open presets folder",
                                      "Version: 2.8", "-", "GPU acceleration", "Tablet mode"}));
  // A zoom entry's command equals its place in the list, which is why the zoom test can choose 150
  // % with command 3.
  EXPECT_EQ(entries[3].command, 3);
  EXPECT_EQ(entries[5].command, 220);
  EXPECT_EQ(entries[6].command, 221);
  EXPECT_GE(entries[0].icon, 0);
  // A plug-in that sleeps on silence gets the switch and, while it is on, the status line.
  target.canSleep = true;
  ygpu::Settings().PluginSleepOnSilence = true;
  YArray<YMenuEntry> sleeping;
  ysettingsmenu::BuildEntries(target, sleeping);
  // The switch takes index 16, where "Tablet mode" stood in the shorter list. The status reads
  // "Active" because Target::IsSleeping returns false.
  EXPECT_EQ(Captions(sleeping)[16], "Intelligent sleep on silence");
  EXPECT_EQ(Captions(sleeping)[17], "Current status: Active");
}

TEST(SettingsMenu, TheZoomAsksTheWindowForTheScaledDesignSize) {
  struct Case {
    int32_t percent;
    double scale;
    int32_t width;
    int32_t height;
  };
  // The result is half the design size times percent times scale: 1200 / 2 * 1.5 * 1.25 = 1125 and
  // 800 / 2 * 1.5 * 1.25 = 750.
  const Case cases[] = {{150, 1.0, 900, 600}, {150, 1.25, 1125, 750}, {100, 1.0, 600, 400},
                        {50, 1.0, 300, 200}};
  for (const Case& c : cases) {
    int32_t width = 0;
    int32_t height = 0;
    ysettingsmenu::ZoomSize(1200, 800, c.percent, c.scale, width, height);
    EXPECT_EQ(width, c.width) << c.percent << " " << c.scale;
    EXPECT_EQ(height, c.height) << c.percent << " " << c.scale;
  }
  int32_t width = 0;
  int32_t height = 0;
  // Exact halves go to the even neighbour: 300.5 gives 300 and 301.5 gives 302. Rounding halves up
  // would give 301 for the width, and truncating would give 301 for the height.
  ysettingsmenu::ZoomSize(1202, 1206, 50, 1.0, width, height);  // 300.5 and 301.5
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 302);

  Editor editor;
  Target target(&editor.window);
  // The headless window system answers the menu with this command, so Show runs through without a
  // user.
  editor.windows.chosenCommand = 3;  // 150 %
  ysettingsmenu::Show(target);
  EXPECT_EQ(editor.window.size, (YExtent{900, 600}));
  EXPECT_EQ(editor.windows.menu.size(), 17u);
  // The menu marks the zoom the window has: 100 % before, 150 % now, and none at a size
  // no entry gives.
  EXPECT_TRUE(editor.windows.menu[2].marked);
  YArray<YMenuEntry> entries;
  ysettingsmenu::BuildEntries(target, entries);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(entries[i].marked, i == 3) << i;
  // One pixel off the 150 % width is enough to lose the mark.
  editor.window.SetSize(901, 600);
  YArray<YMenuEntry> unzoomed;
  ysettingsmenu::BuildEntries(target, unzoomed);
  for (int32_t i = 0; i < 5; ++i) EXPECT_FALSE(unzoomed[i].marked) << i;
}

TEST(SettingsMenu, SettingsTravelThroughTheClipboardAndForeignTextIsRefused) {
  Editor editor;
  Target target(&editor.window);
  editor.windows.chosenCommand = 220;
  ysettingsmenu::Show(target);
  ASSERT_TRUE(editor.windows.clipboardHasText);
  EXPECT_EQ(S(editor.windows.clipboard).substr(0, 1), "$");
  // Moves gain away from the copied 7, so that reading 7 again can only come from the paste.
  target.gain = 1;
  editor.windows.chosenCommand = 221;
  ysettingsmenu::Show(target);
  EXPECT_EQ(target.gain, 7);
  EXPECT_EQ(target.applied, 1);
  // Command 221 is still chosen, so each pass pastes. The second text carries a readable Gain but
  // no leading "$"; if it were accepted, gain would become 3.
  for (const char* foreign : {"", "<preset Gain=\"3\"/>"}) {
    editor.windows.SetClipboardText(YString::ConstructFromAscii(foreign));
    ysettingsmenu::Show(target);
  }
  // Refused before anything was applied (the error box said so).
  EXPECT_EQ(target.applied, 1);
  EXPECT_EQ(target.gain, 7);
}

TEST(SettingsMenu, TheGpuSwitchGoesBetweenOffAndTwo) {
  Editor editor;
  Target target(&editor.window);
  // Starting from 1 shows that this value counts as on: the first switch gives 0, and the next
  // gives 2 instead of returning to 1.
  ygpu::Settings().Enable = 1;
  editor.windows.chosenCommand = 300;
  ysettingsmenu::Show(target);
  EXPECT_EQ(ygpu::Settings().Enable.load(), 0);
  ysettingsmenu::Show(target);
  EXPECT_EQ(ygpu::Settings().Enable.load(), 2);
  // Dismissed: nothing happens.
  editor.windows.chosenCommand = -1;
  // A toggle here would have turned 2 into 0, so an unchanged 2 shows that no command ran.
  ysettingsmenu::Show(target);
  EXPECT_EQ(ygpu::Settings().Enable.load(), 2);
}

}  // namespace
