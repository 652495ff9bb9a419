// The actions that talk to the user, through a scripted stand-in for the interface.
#include "presets/ypresetui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "preset_fixture.h"
#include "presets/ypresetbackup.h"
#include "presets/ypresetmanager.h"

using testutil::S;
using testutil::U;

namespace {

struct ScriptedUI : YPresetUI {
  ScriptedUI() { PresetUI() = this; }
  ~ScriptedUI() override { PresetUI() = nullptr; }
  int32_t RunMenu(YControl*, const YPresetMenuItem* items, int32_t count) override {
    menu.clear();
    for (int32_t i = 0; i < count; ++i) menu.push_back(S(items[i].text) + "=" + std::to_string(items[i].command));
    return menuAnswer;
  }
  void ErrorBox(YControl*, const YString& message) override { log.push_back("error: " + S(message)); }
  bool QuestionBox(YControl*, const YString& text) override {
    log.push_back("question: " + S(text));
    return yes;
  }
  int32_t ChoiceBox(YControl*, const YString&, const YString&, const YStringArray&) override { return choice; }
  void InformationBox(YControl*, const YString& text) override { log.push_back("info: " + S(text)); }
  void ViewTextDialog(YControl*, const YString& title, const YString& text) override {
    log.push_back(S(title) + ": " + S(text));
  }
  bool ChooseFile(YControl*, const YPresetFileRequest& request, YString& chosen, YString& info) override {
    log.push_back("file " + S(request.windowName) + " " + S(request.extension));
    chosen = U(file);
    info = U(infoText);
    return !file.empty();
  }
  bool ChooseDirectory(YControl*, const YString&, const YString&, YString& chosen) override {
    chosen = U(file);
    return !file.empty();
  }
  int32_t menuAnswer = -1;
  bool yes = false;
  int32_t choice = 0;
  std::string file;
  std::string infoText;
  std::vector<std::string> menu;
  std::vector<std::string> log;
};

struct Bound : presettest::BoundManager {
  Bound() : BoundManager("Ui") {}
};

}  // namespace

TEST(YPresetUI, TheQuickMenuListsTheRootPresets) {
  Bound b;
  b.Create("One", 1);
  b.Create("Two", 2);
  b.Create("Deep/Three", 3);
  ScriptedUI ui;
  ui.menuAnswer = 1;
  EXPECT_EQ(b.manager.ShowPresetMenu(nullptr), 0);
  EXPECT_EQ(ui.menu, (std::vector<std::string>{"One=0", "Two=1", "Add=100000", "Presets=100001"}));
  EXPECT_EQ(b.target.value, 2);
  EXPECT_TRUE(b.manager.current.id.IsEmpty()) << "the menu leaves the current preset alone";
  ui.menuAnswer = 100001;
  EXPECT_EQ(b.manager.ShowPresetMenu(nullptr), 1);
  ui.menuAnswer = -1;
  EXPECT_EQ(b.manager.ShowPresetMenu(nullptr), 0);
}

TEST(YPresetUI, BackupAndRestoreReportAndAskFirst) {
  presettest::DataRoot root;
  Bound b;
  b.Create("One", 1);
  ScriptedUI ui;
  ui.file = root.root + "/all.presetbackup";
  OnBackupPresets(nullptr);
  ASSERT_FALSE(ui.log.empty());
  EXPECT_EQ(ui.log.back(), "Backup: Backup has been successful, processed 1 preset files:\n\nUi.presets");

  // No to the question changes nothing and reloads nothing.
  b.manager.tree.SetAttribute(YHashedName("Marker"), YVariant());
  ui.yes = false;
  OnRestorePresets(nullptr, b.manager);
  EXPECT_TRUE(b.manager.tree.HasAttribute(YHashedName("Marker")));
  ui.yes = true;
  OnRestorePresets(nullptr, b.manager);
  EXPECT_EQ(ui.log.back(), "Restore from backup: Restore has been successful, processed 1 preset files:\n\nUi.presets");
  EXPECT_FALSE(b.manager.tree.HasAttribute(YHashedName("Marker"))) << "the manager reads its file again";

  // A hostile backup is refused with its reason in the error box.
  testutil::WriteFile(ui.file, "not a backup at all");
  OnRestorePresets(nullptr, b.manager);
  EXPECT_EQ(ui.log.back().rfind("error: ", 0), 0u) << ui.log.back();
}

TEST(YPresetUI, ImportAddsNextToTheFolderAndSaves) {
  Bound b;
  b.Create("One", 1);
  YXmlItem archive;
  archive.name = YString("Directory");
  presettest::Preset(archive, "Imported");
  ScriptedUI ui;
  ui.file = b.root.root + "/in.ypresets";
  ExportPresetArchive(archive, U(ui.file));
  ui.choice = 3;
  OnImportPresets(nullptr, b.manager, b.manager.tree);
  EXPECT_EQ(b.manager.tree.CountSubItemsRecursive(YString("preset")), 1) << "Cancel imports nothing";
  ui.choice = 1;
  ui.infoText = "From a pack";
  OnImportPresets(nullptr, b.manager, b.manager.tree);
  EXPECT_EQ(ui.log.back(), "info: 1 new presets have been added.");
  YPresetManager other;
  presettest::NumberTarget t;
  other.SetTarget(&t, YString("Ui"), nullptr, YString());
  other.LoadPresets();
  ASSERT_EQ(other.tree.CountSubItemsRecursive(YString("preset")), 2);
  EXPECT_EQ(presettest::Attr(*other.tree.subItems.last, "info"), "From a pack");
}
