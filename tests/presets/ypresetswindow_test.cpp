// The presets window built over a presets file: its folder tree, its list of the selected
// folder with search and duplicate repair, the information field and the current preset.
#include "presets/ypresetswindow.h"

#include <gtest/gtest.h>

#include <string>

#include "core/yvariant.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ylistbox.h"
#include "gui/controls/ystatic.h"
#include "gui/controls/ytreeview.h"
#include "gui/layout/ylayout.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "presets_window_fixture.h"
#include "presets/ypresetfoldernode.h"
#include "presets/ypresetmanager.h"

using presettest::Attr;
using presettest::Folder;
using presettest::Preset;
using testutil::S;
using testutil::U;

namespace {

using presettest::ClickPart;
using presettest::SetText;
using PresetsWindow = presettest::PresetsWindowTest;

// Follows one window through its folders: the names of its parts, the listing of the root, the
// duplicate repair in "Bass", the information of a selected preset and finally a search from the
// root.
TEST_F(PresetsWindow, ListsTheSelectedFolderSearchesAndShowsInformation) {
  auto* window = new YPresetsWindow(bound.manager, nullptr);
  EXPECT_EQ(S(window->name), "Presets_Synth");
  ASSERT_TRUE(window->named);
  ASSERT_NE(window->searchEdit, nullptr);
  ASSERT_NE(window->infoEdit, nullptr);
  // The search field is named by a label before it in its row.
  auto* label = dynamic_cast<YLabel*>(window->searchEdit->linkedControl);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(S(label->GetCaptionText()), "Search");
  std::string row;
  // The edit does not tell its row, so the layouts are searched for the one that holds it; the
  // joined names then check neighbours and order together.
  for (YLayout* layout : window->layouts) {
    std::string names;
    bool holdsSearch = false;
    for (YControl* member : layout->members) {
      names += (names.empty() ? "" : ",") + S(member->name);
      holdsSearch = holdsSearch || member == window->searchEdit;
    }
    if (holdsSearch) row = names;
  }
  EXPECT_EQ(row, "SearchLabel,Search,Clear");
  EXPECT_EQ(window->searchEdit->colorize, 0xFF7F0000u);
  EXPECT_EQ(window->searchEdit->textColorIndex, 2);
  EXPECT_FALSE(window->autoOpen);
  EXPECT_EQ(window->pendingPreset, nullptr);

  SelectFolder(*window, "");
  EXPECT_EQ(Listed(*window), "Init");

  // The folder's own listing repairs the duplicate and writes it to the file.
  SelectFolder(*window, "Bass");
  // "Bass A" is the second of two presets called "Bass", renamed by the listing; the file is
  // searched as well because the repair must outlast the window.
  EXPECT_EQ(Listed(*window), "Warm bass,Bass,Bass A");
  EXPECT_NE(testutil::ReadFile(S(bound.manager.GetFilePath(false))).find("Bass A"),
            std::string::npos);

  window->presetList->SetCurrentItem(0, false);
  window->ShowPresetInfo();
  EXPECT_EQ(S(window->infoEdit->GetText()), "Author: Ann & <Bo>");

  // The bar separates alternatives, and the words of one alternative must all occur, in whatever
  // order. "Warm bass" matches the first and "Warm pad" the second, while "Bass" lacks "warm".
  // Searching from the root reaches into the sub-folders.
  window->searchEdit->SetText(U("bass warm|pad"));
  SelectFolder(*window, "");
  EXPECT_EQ(Listed(*window), "Warm bass,Warm pad");
  delete window;
}

// The root accepts new folders but cannot be renamed or deleted itself. The exchange folder is the
// reverse: it can be renamed or deleted, but takes no new folders or imports, and its presets
// cannot be loaded or edited through the buttons. One window runs through the cases, so the states
// must follow each selection.
TEST_F(PresetsWindow, ButtonsFollowTheListedFolder) {
  auto* window = new YPresetsWindow(bound.manager, nullptr);
  EXPECT_EQ(window->sortPresetsButton, nullptr);
  ASSERT_NE(window->renamePresetButton, nullptr);
  struct Case {
    const char* folder;
    bool addFolder;
    bool changeFolder;
    bool presetTools;
  } cases[] = {
      {"", true, false, true},
      {"Bass", true, true, true},
      {"Online exchange", false, true, false},
  };
  for (const Case& c : cases) {
    SelectFolder(*window, c.folder);
    EXPECT_EQ(window->addFolderButton->flags.enabled, c.addFolder) << c.folder;
    EXPECT_EQ(window->importButton->flags.enabled, c.addFolder) << c.folder;
    EXPECT_EQ(window->renameFolderButton->flags.enabled, c.changeFolder) << c.folder;
    EXPECT_EQ(window->deleteFolderButton->flags.enabled, c.changeFolder) << c.folder;
    for (YButton* button : {window->loadButton, window->renamePresetButton, window->replaceButton,
                            window->deletePresetButton, window->submitButton}) {
      EXPECT_EQ(button->flags.enabled, c.presetTools) << c.folder << " " << S(button->name);
    }
  }
  delete window;
}

TEST_F(PresetsWindow, FavouriteMarksTheSelectedPresetAndShowListsOnlyFavourites) {
  auto* window = new YPresetsWindow(bound.manager, nullptr);
  SelectFolder(*window, "Bass");
  // Row 1 is "Bass", in file order after "Warm bass"; the favourite button acts on the selected
  // row.
  window->presetList->SetCurrentItem(1, false);
  ClickPart(*window->presetList, "Favourite", false);
  ClickPart(*window->presetList, "ShowFavourite", true);
  EXPECT_TRUE(window->showFavouritesOnly);
  EXPECT_EQ(Listed(*window), "Bass");
  EXPECT_NE(testutil::ReadFile(S(bound.manager.GetFilePath(false))).find("Favourite"),
            std::string::npos);
  // The filter has to go off first, or the sort would have a single row to show. Sorting then
  // moves "Warm bass" from the front to the end.
  ClickPart(*window->presetList, "ShowFavourite", false);
  ClickPart(*window->presetList, "Sort", true);
  EXPECT_EQ(Listed(*window), "Bass,Bass A,Warm bass");
  delete window;
}

TEST_F(PresetsWindow, LoadAppliesTheSelectedPresetAndMakesItCurrent) {
  auto* window = new YPresetsWindow(bound.manager, nullptr);
  // No preset is selected yet, so loading must do nothing and leave the target's count at 0.
  window->OnLoad(nullptr);
  EXPECT_EQ(bound.target.loads, 0);
  SelectFolder(*window, "Pads");
  window->presetList->SetCurrentItem(0, false);
  window->OnLoad(nullptr);
  EXPECT_EQ(bound.target.value, 3);
  EXPECT_EQ(S(bound.manager.current.name), "Warm pad");
  delete window;
}

// The three rows form a ring: from row 2 Next goes to 0, and from row 0 Previous goes to 2. With
// nothing selected Previous starts at the last row, unlike the manager's own step, which lands on
// count - 2.
TEST_F(PresetsWindow, PreviousAndNextStepRoundTheEndsAndLoad) {
  auto* window = new YPresetsWindow(bound.manager, nullptr);
  SelectFolder(*window, "Bass");
  const struct {
    const char* button;
    int32_t row;
  } steps[] = {{"Previous", 2}, {"Next", 0}, {"Next", 1}, {"Previous", 0}, {"Previous", 2}};
  window->presetList->SetCurrentItem(-1, false);
  for (const auto& step : steps) {
    ClickPart(*window->presetList, step.button, false);
    EXPECT_EQ(window->presetList->GetCurrentItem(), step.row) << step.button;
  }
  // The steps load as well as select, so the manager's current preset is the one in row 2.
  EXPECT_EQ(S(bound.manager.current.name), "Bass A");
  ClickPart(*window->presetList, "RandomPreset", false);
  EXPECT_GE(window->presetList->GetCurrentItem(), 0);
  EXPECT_LT(window->presetList->GetCurrentItem(), 3);
  delete window;
}

TEST_F(PresetsWindow, CloseAllKeepsTheTopLevelAndOpenAllShowsEveryFolder) {
  auto* window = new YPresetsWindow(bound.manager, nullptr);
  // The row count reflects the rows built so far, so they are built once before the full number is
  // taken.
  window->folderTree->RebuildRows();
  const int32_t all = window->folderTree->GetRowCount();
  ClickPart(*window->folderTree, "CloseAll", false);
  EXPECT_EQ(window->folderTree->GetRowCount(), all - 1);
  ClickPart(*window->folderTree, "OpenAll", false);
  EXPECT_EQ(window->folderTree->GetRowCount(), all);
  delete window;
}

// The current preset lives in the manager and outlasts the window that set it. A new window looks
// it up while being built and keeps it as pending, or null when the file has no such preset.
TEST_F(PresetsWindow, SelectsTheCurrentPresetAgainOnlyWhileItIsInTheFile) {
  auto* first = new YPresetsWindow(bound.manager, nullptr);
  SelectFolder(*first, "Pads");
  first->SetCurrentPreset(*first->GetListedPreset(0));
  delete first;
  EXPECT_EQ(S(bound.manager.current.name), "Warm pad");

  auto* again = new YPresetsWindow(bound.manager, nullptr);
  ASSERT_NE(again->pendingPreset, nullptr);
  EXPECT_EQ(Attr(*again->pendingPreset, "name"), "Warm pad");
  delete again;

  // Only the id changes while the name still says "Warm pad", so the null below shows that the
  // lookup goes by id.
  bound.manager.current.id = U("Gone~Nothing");
  auto* stale = new YPresetsWindow(bound.manager, nullptr);
  EXPECT_EQ(stale->pendingPreset, nullptr);
  delete stale;
}

TEST(PresetsWindowUnnamed, HasNoSearchInformationFavouritesOrRename) {
  YHeadlessWindowSystem windows;
  presettest::BoundManager bound("Plain");
  // The preset gets a value but no name, and that alone makes the window an unnamed one.
  SetText(*bound.manager.tree.AppendSubItem(YString("preset")), "Value", "1");
  bound.manager.SavePresetsFile();
  auto* window = new YPresetsWindow(bound.manager, nullptr);
  EXPECT_FALSE(window->named);
  EXPECT_EQ(window->searchEdit, nullptr);
  EXPECT_EQ(window->infoEdit, nullptr);
  EXPECT_EQ(window->renamePresetButton, nullptr);
  std::string parts;
  for (YCaptionButton* part : window->presetList->parts) parts += S(part->name) + " ";
  // Just the stepping and random buttons remain; favourites and sorting are absent from the list's
  // parts.
  EXPECT_EQ(parts, "RandomPreset Previous Next ");
  delete window;
}

TEST(PresetsWindowFolders, TwentyFoldersStartWithAutoOpenAndTheTopLevelClosed) {
  for (int folders : {19, 20}) {
    YHeadlessWindowSystem windows;
    presettest::BoundManager bound("Many");
    YXmlItem* outer = Folder(bound.manager.tree, "Outer");
    // The loop starts at 1 because "Outer" is itself a folder: 1 + 19 = 20 reaches the limit, 1 +
    // 18 = 19 stays below it.
    for (int i = 1; i < folders; ++i) Folder(*outer, ("F" + std::to_string(i)).c_str());
    bound.manager.SavePresetsFile();
    auto* window = new YPresetsWindow(bound.manager, nullptr);
    const bool on = folders >= 20;
    EXPECT_EQ(window->autoOpen, on) << folders;
    EXPECT_EQ((window->folderTree->treeOptions & YTreeView::kExpandOnSelect) != 0, on) << folders;
    window->folderTree->RebuildRows();
    // With 20 folders the closed "Outer" leaves two rows, the root and "Outer"; with 19 all
    // folders show, plus the root, which makes 20 rows.
    EXPECT_EQ(window->folderTree->GetRowCount(), on ? 2 : folders + 1) << folders;
    ClickPart(*window->folderTree, "AutoOpen", !on);
    EXPECT_EQ((window->folderTree->treeOptions & YTreeView::kExpandOnSelect) != 0, !on) << folders;
    delete window;
  }
}

TEST(PresetsWindowDamaged, AFolderWithoutNameMakesNoWindow) {
  YHeadlessWindowSystem windows;
  presettest::BoundManager bound("Broken");
  Preset(*bound.manager.tree.AppendSubItem(YString("Directory")), "Lost");
  bound.manager.SavePresetsFile();
  // When a constructor throws, the new expression frees the memory itself, so there is no window
  // to delete.
  EXPECT_THROW(new YPresetsWindow(bound.manager, nullptr), YException);
}

}  // namespace
