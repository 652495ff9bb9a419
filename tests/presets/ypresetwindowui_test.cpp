// The presets window opened and closed from its manager through the framework's windows,
// and its saved state restored around the refill.
#include "presets/ypresetwindowui.h"

#include <gtest/gtest.h>

#include "gui/controls/yedit.h"
#include "gui/controls/ystatic.h"
#include "gui/filesel/yfiledialogs.h"
#include "gui/filesel/yfileselectionwindow.h"
#include "io/yfilefilters.h"
#include "gui/window/ycontrolwindow.h"
#include "presets_window_fixture.h"
#include "temp_files.h"

using testutil::S;
using testutil::U;

namespace {

struct PresetWindowUI : presettest::PresetsWindowTest {
  PresetWindowUI() { InstallPresetWindows(); }
  // A window the manager still holds goes while the interface that destroys it is there.
  ~PresetWindowUI() override {
    delete bound.manager.presetsWindow;
    PresetUI() = nullptr;
  }
};

TEST_F(PresetWindowUI, ASecondPressClosesTheWindowAndAHiddenOneIsReplaced) {
  YPresetManager& manager = bound.manager;
  manager.ShowPresetsWindow(nullptr, false);
  YPresetsWindow* first = manager.presetsWindow;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsShown());
  EXPECT_EQ(S(first->name), "Presets_Synth");
  manager.ShowPresetsWindow(nullptr, false);
  EXPECT_EQ(manager.presetsWindow, nullptr);

  manager.ShowPresetsWindow(nullptr, false);
  ASSERT_NE(manager.presetsWindow, nullptr);
  ycontrolwindow::HideWindow(manager.presetsWindow);
  manager.ShowPresetsWindow(nullptr, false);
  ASSERT_NE(manager.presetsWindow, nullptr);
  EXPECT_TRUE(manager.presetsWindow->IsShown());

  // A window that goes by other means is forgotten, not destroyed again.
  delete manager.presetsWindow;
  EXPECT_EQ(manager.presetsWindow, nullptr);
}

TEST_F(PresetWindowUI, AddingAPresetClosesTheWindowTheManagerStillOwns) {
  YPresetManager& manager = bound.manager;
  manager.ShowPresetsWindow(nullptr, false);
  YPresetsWindow* window = manager.presetsWindow;
  ASSERT_NE(window, nullptr);
  SelectFolder(*window, "Pads");
  window->OnAddPreset(nullptr);
  // Closed means hidden: the manager keeps the window and replaces it on the next press.
  EXPECT_EQ(manager.presetsWindow, window);
  EXPECT_FALSE(window->IsShown());
  manager.ShowPresetsWindow(nullptr, false);
  ASSERT_NE(manager.presetsWindow, nullptr);
  EXPECT_TRUE(manager.presetsWindow->IsShown());
}

TEST_F(PresetWindowUI, RestoringAStateSelectsTheSavedFolderThenThePendingPreset) {
  auto* saved = new YPresetsWindow(bound.manager, nullptr);
  SelectFolder(*saved, "Pads");
  saved->searchEdit->SetText(U("warm"));
  YXmlItem state;
  saved->SaveWindowState(state);
  delete saved;

  auto* plain = new YPresetsWindow(bound.manager, nullptr);
  plain->LoadWindowState(state);
  ASSERT_NE(plain->GetCurrentFolder(), nullptr);
  EXPECT_EQ(S(plain->GetCurrentFolder()->name), "Pads");
  EXPECT_EQ(S(plain->searchEdit->GetText()), "warm");
  EXPECT_EQ(Listed(*plain), "Warm pad");
  delete plain;

  bound.manager.current.id = U("Bass~Bass");
  auto* pending = new YPresetsWindow(bound.manager, nullptr);
  ASSERT_NE(pending->pendingPreset, nullptr);
  pending->searchEdit->SetText(YString());
  pending->LoadWindowState(YXmlItem());
  EXPECT_EQ(pending->pendingPreset, nullptr);
  EXPECT_EQ(S(pending->GetCurrentFolder()->name), "Bass");
  ASSERT_NE(pending->GetSelectedPreset(), nullptr);
  EXPECT_EQ(presettest::Attr(*pending->GetSelectedPreset(), "name"), "Bass");
  delete pending;
}

// The file dialog the test stands in for: what it was asked, and the name it answers.
struct AskedDialog {
  static inline bool save = false;
  static inline std::string title;
  static inline bool offersType = false;
  static inline std::string answer;
  static YString Show(YControl*, bool isSave, const YString& shownTitle, const YFileFilters* filters) {
    save = isSave;
    title = S(shownTitle);
    offersType = filters != nullptr && filters->Matches(U("x.presetbackup"));
    return U(answer.c_str());
  }
};

TEST_F(PresetWindowUI, FilesAreChosenThroughTheSystemDialogAndASavedNameKeepsItsType) {
  const YSystemFileDialog previous = SetSystemFileDialog(&AskedDialog::Show);
  YPresetFileRequest request;
  request.title = U("Backup presets");
  request.filterName = U("Preset backup files");
  request.extension = U("presetbackup");
  request.save = true;
  struct Case {
    const char* answer;
    bool save;
    bool chosen;
    const char* path;
  };
  const Case cases[] = {{"/tmp/b/mine", true, true, "/tmp/b/mine.presetbackup"},
                        {"/tmp/b/mine.presetbackup", true, true, "/tmp/b/mine.presetbackup"},
                        {"/tmp/b/other.txt", false, true, "/tmp/b/other.txt"},
                        {"", true, false, "unchanged"}};
  for (const Case& c : cases) {
    AskedDialog::answer = c.answer;
    request.save = c.save;
    YString path = U("unchanged");
    YString info = U("kept?");
    EXPECT_EQ(PresetUI()->ChooseFile(nullptr, request, path, info), c.chosen) << c.answer;
    EXPECT_EQ(S(path), c.path) << c.answer;
    EXPECT_EQ(AskedDialog::save, c.save);
    EXPECT_EQ(AskedDialog::title, "Backup presets");
    EXPECT_TRUE(AskedDialog::offersType);
  }
  // Without a window to show it over, no folder window opens and nothing is chosen.
  YString folder = U("/tmp");
  EXPECT_FALSE(PresetUI()->ChooseDirectory(nullptr, U("ImportAllFiles"), U("Import"), folder));
  EXPECT_EQ(S(folder), "/tmp");
  SetSystemFileDialog(previous);
}

// The import asks through the framework's file window, whose custom area holds the text to
// put before the information of every imported preset; a cancelled window chooses nothing.
TEST_F(PresetWindowUI, TheImportAsksForItsFileWithTheTextToAddToTheInformation) {
  testutil::TempFolder folder;
  testutil::WriteFile(folder / "pack.ypresets", "x");
  YPresetFileRequest request;
  request.windowName = U("ExportPresets");
  request.title = U("Import a preset directory");
  request.filterName = U("Preset files");
  request.extension = U("ypresets");
  request.withInfoField = true;
  Answer([&](YWindowControl* shown) {
    auto* selection = dynamic_cast<YFileSelectionWindow*>(shown);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(S(selection->name), "File_ExportPresets");
    EXPECT_EQ(S(selection->caption), "Import a preset directory");
    auto* info = dynamic_cast<YEdit*>(selection->customPanel->clientControl);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(S(info->name), "Info");
    EXPECT_EQ(S(info->GetCaption()), "Add text to information");
    // The window starts at the whole computer, where a full path is typed.
    selection->pathEdit->SetText(U(folder.Path().c_str()));
    selection->OnPathEntered(nullptr);
    selection->SetFileName(U("pack.ypresets"), true);
    info->SetText(U("From Ann\n"));
    selection->OnOk(nullptr);
  });
  YString path;
  YString info = U("unchanged");
  ASSERT_TRUE(PresetUI()->ChooseFile(nullptr, request, path, info));
  EXPECT_EQ(S(path), folder / "pack.ypresets");
  EXPECT_EQ(S(info), "From Ann\n");

  path = U("unchanged");
  EXPECT_FALSE(PresetUI()->ChooseFile(nullptr, request, path, info));
  EXPECT_EQ(S(path), "unchanged");
}

}  // namespace
