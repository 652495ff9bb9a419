// What the presets window's buttons, drags and drops do to the presets file, answered
// through the window system's dialogs as a user would answer them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/controls/ybutton.h"
#include "gui/controls/ycaptionlistitem.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ystatic.h"
#include "gui/window/ycontrolwindow.h"
#include "gui/window/yeditdialog.h"
#include "gui/window/ymessagebox.h"
#include "presets_window_fixture.h"
#include "presets/ypresetfoldernode.h"
#include "temp_files.h"

using presettest::Attr;
using presettest::CaptionText;
using presettest::Folder;
using presettest::Preset;
using presettest::SetText;
using testutil::S;
using testutil::U;

namespace {

// Calls the presets window's handlers directly and answers the dialogs they open through callbacks
// queued beforehand. An answer must be queued before the action that needs it, since the dialog
// opens inside the handler call. The window edits the element tree of bound.manager. To test what
// reached the file rather than memory, several tests reload the manager, rebuild the folder tree
// and select the folder again before they compare. The fixture owns the window and deletes it in
// its destructor body, which runs before the base part holding the manager goes.
struct PresetsWindowActions : presettest::PresetsWindowTest {
  PresetsWindowActions() : window(new YPresetsWindow(bound.manager, nullptr)) {}
  ~PresetsWindowActions() override { delete window; }

  // The edit dialog's fields get these texts (null: left alone), then Ok.
  void AnswerEdit(const char* text, const char* info = nullptr) {
    // The pointers are copied into the callback and read later, when the dialog opens, so the
    // texts must still exist then; the callers pass string literals. A dialog without an
    // information field ignores info.
    Answer([text, info](YWindowControl* shown) {
      auto* dialog = dynamic_cast<YEditDialogWindow*>(shown);
      ASSERT_NE(dialog, nullptr);
      if (text != nullptr) dialog->mainEdit->SetText(U(text));
      if (info != nullptr && dialog->infoEdit != nullptr) dialog->infoEdit->SetText(U(info));
      dialog->okButton->Click({});
    });
  }
  // The question box's text goes to asked, then Yes.
  void AnswerYes(std::string* asked) {
    // The text is written through the pointer when the box opens, so the caller's string must
    // outlive the queued answer.
    Answer([asked](YWindowControl* shown) {
      auto* box = dynamic_cast<YMessageBoxWindow*>(shown);
      ASSERT_NE(box, nullptr);
      *asked = CaptionText(box->messageControl->GetCaptionHandle());
      box->buttons[0]->Click({});
    });
  }

  // The marker tells "nothing is selected" apart from a selected folder whose name is empty.
  std::string CurrentFolderName() {
    auto* node = window->GetCurrentFolder();
    return node != nullptr ? S(node->name) : "<none>";
  }

  // What the list does while a row is dragged from row from to row to: its entry moves
  // there, then the move event fires.
  void DragRow(int32_t from, int32_t to) {
    // The order copies a real drag. By the time the event fires the list entry already sits at its
    // new row, so the handler has to work out the stored move from start and target, not from
    // where the entry used to be.
    window->presetList->SetCurrentItem(from, false);
    window->presetList->GetSource()->MoveItem(from, to);
    window->presetList->SetCurrentItem(to, false);
    YListDragArgs args;
    args.sender = window->presetList;
    args.start = from;
    args.target = to;
    window->presetList->moveEvent.ExecuteImmediately(&args);
  }

  YPresetsWindow* window;
};

// One folder goes through its whole life here: a cancelled add, an add that accepts the suggested
// name, a rename to text full of XML special characters, and the deletion.
TEST_F(PresetsWindowActions, FoldersAreAddedRenamedAndDeletedInTheFile) {
  SelectFolder(*window, "Bass");
  window->OnAddFolder(nullptr);  // no answer: cancelled
  EXPECT_EQ(StoredNames().find("New folder"), std::string::npos);

  AnswerEdit(nullptr);
  window->OnAddFolder(nullptr);
  // The bars around the name make this a match on the whole name, including the space at the end
  // of the suggested one.
  EXPECT_NE(StoredNames().find("|New folder |"), std::string::npos) << StoredNames();
  EXPECT_EQ(CurrentFolderName(), "New folder ");

  AnswerEdit("R&D \"<x>\"");
  window->OnRenameFolder(nullptr);
  EXPECT_EQ(CurrentFolderName(), "R&D \"<x>\"");
  // Reading the file again shows that the ampersand, quotes and angle brackets survive being
  // written as XML and parsed back.
  bound.manager.ReloadPresets();
  window->RebuildFolderTree();
  SelectFolder(*window, "R&D \"<x>\"");
  ASSERT_EQ(CurrentFolderName(), "R&D \"<x>\"");

  std::string asked;
  AnswerYes(&asked);
  window->OnDeleteFolder(nullptr);
  EXPECT_EQ(asked,
            "Are you sure you want to delete the selected folder R&D \"<x>\" including all its "
            "presets and sub-folders?");
  // The new folder was added while Bass was selected, so deleting it moves the selection back to
  // Bass.
  EXPECT_EQ(CurrentFolderName(), "Bass");
  EXPECT_EQ(StoredNames().find("R&D"), std::string::npos);

  // The top folder is never deleted.
  SelectFolder(*window, "");
  window->OnDeleteFolder(nullptr);
  EXPECT_TRUE(answers.empty());
}

// The two dialogs treat empty information differently: a rename leaves the old text in place,
// while editing the information stores the empty text.
TEST_F(PresetsWindowActions, RenameKeepsInformationThatWasEmptiedAndEditSetsIt) {
  SelectFolder(*window, "Bass");
  window->presetList->SetCurrentItem(0, false);
  AnswerEdit("Warm bass 2", "");
  window->OnRenamePreset(nullptr);
  YXmlItem* warm = bass->subItems.first;
  bound.manager.ReloadPresets();
  window->RebuildFolderTree();
  SelectFolder(*window, "Bass");
  window->presetList->SetCurrentItem(0, false);
  // The row is looked up again after the reload, so the check reads the element built from the
  // file.
  warm = window->GetSelectedPreset();
  ASSERT_NE(warm, nullptr);
  EXPECT_EQ(Attr(*warm, "name"), "Warm bass 2");
  EXPECT_EQ(Attr(*warm, "info"), "Author: Ann & <Bo>");

  Answer([](YWindowControl* shown) {
    auto* dialog = dynamic_cast<YEditDialogWindow*>(shown);
    ASSERT_NE(dialog, nullptr);
    // In this dialog the information is in the main field, whereas the rename dialog has the name
    // there and the information in infoEdit.
    dialog->mainEdit->SetText(YString());
    dialog->okButton->Click({});
  });
  window->OnEditInformation(nullptr);
  // Presence is checked apart from the text: emptied information stays as an empty attribute
  // instead of being removed.
  EXPECT_TRUE(warm->HasAttribute(YHashedName("info")));
  EXPECT_EQ(Attr(*warm, "info"), "");
}

TEST_F(PresetsWindowActions, QuestionsShowMarkupInNamesLiterally) {
  // The last name contains the five characters of an escaped ampersand. They must be shown as they
  // stand, so a caption that failed to escape the name would show a single ampersand instead.
  const char* names[] = {"<b>Bold</b>", "R&D", "\"quoted\" 'single'", "a < b &amp;"};
  for (const char* name : names) {
    SelectFolder(*window, "Pads");
    // The preset is put straight into the element tree, behind the window's back, so the file is
    // saved and the folder tree rebuilt by hand. It becomes row 1 after Warm pad, and its deletion
    // below restores the one-row list that the next pass starts from.
    Preset(*window->GetCurrentFolder()->element, name);
    bound.manager.SavePresetsFile();
    window->RebuildFolderTree();
    SelectFolder(*window, "Pads");
    window->presetList->SetCurrentItem(1, false);
    ASSERT_EQ(Attr(*window->GetSelectedPreset(), "name"), name) << Listed(*window);
    auto* entry = dynamic_cast<YCaptionListItem*>(window->presetList->GetItem(1));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(CaptionText(entry->caption), name);
    std::string asked;
    AnswerYes(&asked);
    window->OnDeletePreset(nullptr);
    EXPECT_EQ(asked, std::string("Are you sure you want to delete the selected preset ") + name +
                         " ?");
    EXPECT_EQ(Listed(*window), "Warm pad") << name;
  }
}

TEST_F(PresetsWindowActions, ReplaceKeepsNameInformationAndFavouriteButDropsTheRest) {
  SelectFolder(*window, "Bass");
  window->presetList->SetCurrentItem(0, false);
  YXmlItem* warm = window->GetSelectedPreset();
  // This attribute stands for everything a replace must not carry over; the favourite mark set
  // next is one of the things it must keep.
  SetText(*warm, "ExchangeIndex", "7");
  presettest::ClickPart(*window->presetList, "Favourite", false);
  bound.target.value = 42;
  std::string asked;
  AnswerYes(&asked);
  window->OnReplacePreset(nullptr);
  EXPECT_EQ(asked, "Are you sure you want to replace the selected preset Warm bass ?");
  bound.manager.ReloadPresets();
  // The preset is searched for from the root of the reloaded tree. Both loops stop at null when
  // nothing matches, which the assertions after them catch before the pointer is used.
  YXmlItem* replaced = bound.manager.tree.subItems.first;
  while (replaced != nullptr && Attr(*replaced, "Name") != "Bass") replaced = replaced->next;
  ASSERT_NE(replaced, nullptr);
  replaced = replaced->subItems.first;
  while (replaced != nullptr && Attr(*replaced, "name") != "Warm bass") replaced = replaced->next;
  ASSERT_NE(replaced, nullptr);
  EXPECT_EQ(Attr(*replaced, "info"), "Author: Ann & <Bo>");
  EXPECT_TRUE(replaced->HasAttribute(YHashedName("Favourite")));
  EXPECT_FALSE(replaced->HasAttribute(YHashedName("ExchangeIndex")));
  EXPECT_EQ(S(bound.manager.current.name), "Warm bass");
}

TEST_F(PresetsWindowActions, AddStoresTheTargetsSettingsInTheListedFolderUnlessDeclined) {
  SelectFolder(*window, "Pads");
  // A target that declines to store its settings must leave the folder without a new entry.
  bound.target.accept = false;
  window->OnAddPreset(nullptr);
  EXPECT_EQ(Listed(*window), "Warm pad");
  bound.target.accept = true;
  bound.target.value = 5;
  window->OnAddPreset(nullptr);
  bound.manager.ReloadPresets();
  window->RebuildFolderTree();
  SelectFolder(*window, "Pads");
  // The target writes no name, so the preset is stored but not listed among named ones.
  const YXmlItem& folder = *window->GetCurrentFolder()->element;
  // Two means Warm pad plus the one added preset; the declined attempt left nothing behind, not
  // even an unnamed element.
  ASSERT_EQ(folder.subItems.count, 2);
  // Comparing one character accepts both "5" and a longer spelling such as "5.0".
  EXPECT_EQ(Attr(*folder.subItems.last, "Value").substr(0, 1), "5");
}

TEST_F(PresetsWindowActions, SortOrdersFoldersAndPresetsTogetherByName) {
  // The names tell three orders apart. Sorting by character code would put "bass" last, after
  // "Pads", and listing folders first would put both folders before "Arp". The expected order
  // ignores case and mixes folders with presets.
  YXmlItem* mixed = Folder(bound.manager.tree, "Mixed");
  Folder(*mixed, "Pads");
  Folder(*mixed, "bass");
  Preset(*mixed, "Lead");
  Preset(*mixed, "Arp");
  bound.manager.SavePresetsFile();
  window->RebuildFolderTree();
  SelectFolder(*window, "Mixed");
  window->OnSortPresets(nullptr);
  std::string order;
  for (YXmlItem* c = window->GetCurrentFolder()->element->subItems.first; c != nullptr;
       c = c->next) {
    order += Attr(*c, "name") + " ";
  }
  EXPECT_EQ(order, "Arp bass Lead Pads ");
}

TEST_F(PresetsWindowActions, ADragMovesTheDraggedPresetAlsoInASortedOrFilteredView) {
  YXmlItem* drums = Folder(bound.manager.tree, "Drums");
  for (const char* name : {"Kick", "Snare", "Hat", "Clap"}) Preset(*drums, name);
  bound.manager.SavePresetsFile();
  window->RebuildFolderTree();
  SelectFolder(*window, "Drums");
  // listed is what the window shows right after the drag, stored what the file holds in full. The
  // cases build on each other: the first turns Kick,Snare,Hat,Clap into Snare,Hat,Kick,Clap, and
  // the second starts from that. In the last, the search "a" shows Snare,Clap,Hat, so row 2 is Hat
  // although it is third in a stored list of four.
  struct Case {
    bool sorted;
    const char* search;
    int32_t from;
    int32_t to;
    const char* listed;
    const char* stored;
  } cases[] = {
      {false, "", 0, 2, "Snare,Hat,Kick,Clap", "Snare,Hat,Kick,Clap"},
      {false, "", 3, 0, "Clap,Snare,Hat,Kick", "Clap,Snare,Hat,Kick"},
      // Shown Clap, Hat, Kick, Snare: Snare is dragged above Clap.
      {true, "", 3, 0, "Clap,Hat,Kick,Snare", "Snare,Clap,Hat,Kick"},
      // Kick is filtered out: Hat, the third shown, is dragged to the top.
      {false, "a", 2, 0, "Hat,Snare,Clap", "Hat,Snare,Clap,Kick"},
  };
  for (const Case& c : cases) {
    window->sortByName = c.sorted;
    window->searchEdit->SetText(U(c.search));
    window->Actualise();
    // The name is taken before the drag, because afterwards row c.from may show another preset.
    const std::string dragged = Attr(*window->GetListedPreset(c.from), "name");
    DragRow(c.from, c.to);
    EXPECT_EQ(Listed(*window), c.listed) << dragged;
    bound.manager.ReloadPresets();
    window->RebuildFolderTree();
    SelectFolder(*window, "Drums");
    // Sorting and search are switched off so that the list shows the complete stored order.
    window->sortByName = false;
    window->searchEdit->SetText(YString());
    window->Actualise();
    EXPECT_EQ(Listed(*window), c.stored) << dragged;
  }
}

TEST_F(PresetsWindowActions, OnlyThisWindowsOwnListDropsOnItsFolders) {
  SelectFolder(*window, "Pads");
  window->presetList->SetCurrentItem(0, false);
  // The rows must be built before they can be searched, as the position of Bass among them decides
  // where the drop point lies.
  window->folderTree->RebuildRows();
  int32_t bassRow = -1;
  for (int32_t row = 0; row < window->folderTree->GetRowCount(); ++row) {
    auto* node = dynamic_cast<YPresetFolderNode*>(window->folderTree->GetRow(row));
    if (node != nullptr && S(node->name) == "Bass") bassRow = row;
  }
  ASSERT_GE(bassRow, 0);
  // Rows of 10 pixels from the top of the tree's client area.
  window->folderTree->rowHeight = 10;
  window->folderTree->clientRect = {0, 0, 199, 199};
  // The point is in the middle of the row: row 2 covers 20 to 29 pixels, which gives y = 25.
  const YPoint onBass{5, bassRow * 10 + 5};

  presettest::BoundManager other("Other");
  Preset(other.manager.tree, "Stranger");
  other.manager.SavePresetsFile();
  auto* foreign = new YPresetsWindow(other.manager, nullptr);
  SelectFolder(*foreign, "");
  // The foreign list gets a selected preset too, so a refusal can't be put down to having nothing
  // to drag.
  foreign->presetList->SetCurrentItem(0, false);
  EXPECT_FALSE(window->folderTree->DragOver(foreign->presetList, YString("preset"), onBass));
  EXPECT_FALSE(window->folderTree->Drop(foreign->presetList, YString("preset"), onBass));
  // Here the list is the right one and the kind of data is wrong; both have to match.
  EXPECT_FALSE(window->folderTree->Drop(window->presetList, YString("file"), onBass));
  EXPECT_EQ(Listed(*window), "Warm pad");
  // The foreign window goes before the manager it was built on, which lives until the end of the
  // test.
  delete foreign;

  ASSERT_TRUE(window->folderTree->DragOver(window->presetList, YString("preset"), onBass));
  EXPECT_TRUE(window->folderTree->Drop(window->presetList, YString("preset"), onBass));
  bound.manager.ReloadPresets();
  window->RebuildFolderTree();
  SelectFolder(*window, "Pads");
  EXPECT_EQ(Listed(*window), "");
  SelectFolder(*window, "Bass");
  // The moved preset is appended after the presets that Bass already had.
  EXPECT_EQ(Listed(*window), "Warm bass,Bass,Bass A,Warm pad");
}

}  // namespace

namespace {

// A change whose file cannot be written ends in the error box; then the file is read again
// and the window rebuilt from it, so neither memory nor the window keeps what the file lacks.
TEST_F(PresetsWindowActions, AChangeThatCannotBeWrittenIsUndoneFromTheFile) {
  // A path that runs through a plain file can't be created as a folder, which makes the save fail.
  testutil::WriteFile(bound.root.root + "/blocker", "not a folder");
  std::string asked;
  struct Case {
    const char* name;
    // Queues the answer to the action's own dialog.
    std::function<void()> answer;
    std::function<void(YPresetsWindow&)> act;
  };
  // Each case starts from Pads with the same stored names, because the change before it was
  // undone.
  const Case cases[] = {
      {"add folder", [this] { AnswerEdit("Added"); }, [](YPresetsWindow& w) { w.OnAddFolder(nullptr); }},
      {"rename folder", [this] { AnswerEdit("Renamed"); }, [](YPresetsWindow& w) { w.OnRenameFolder(nullptr); }},
      {"delete folder", [this, &asked] { AnswerYes(&asked); },
       [](YPresetsWindow& w) { w.OnDeleteFolder(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectFolder(*window, "Pads");
    const std::string before = StoredNames();
    // The file's folder has become a plain file since it was read.
    bound.manager.filePath = U((bound.root.root + "/blocker/Synth.presets").c_str());
    std::string shown;
    c.answer();
    // This second answer is for the error box, so it is queued after the answer to the action's
    // own dialog.
    Answer([&shown](YWindowControl* box) {
      auto* message = dynamic_cast<YMessageBoxWindow*>(box);
      ASSERT_NE(message, nullptr);
      shown = CaptionText(message->messageControl->GetCaptionHandle());
      message->buttons[0]->Click({});
    });
    c.act(*window);
    // An empty queue proves that both the action's dialog and the error box appeared.
    EXPECT_TRUE(answers.empty());
    // Searching backwards from position 0 tests for a prefix. The message names the folder that
    // couldn't be created, not the presets file.
    EXPECT_EQ(shown.rfind("Could not create path \"" + bound.root.root + "/blocker\"", 0), 0u) << shown;
    EXPECT_EQ(StoredNames(), before);
    EXPECT_EQ(Names(bound.manager.tree), before);
    std::string rows = "|";
    // The rows are checked as well as the tree, since the window could still show a folder that
    // memory no longer has. The names Added and Renamed catch the first two actions, and the
    // missing Pads would catch a rename or a deletion.
    for (int32_t row = 0; row < window->folderTree->GetRowCount(); ++row) {
      if (auto* node = dynamic_cast<YPresetFolderNode*>(window->folderTree->GetRow(row))) rows += S(node->name) + "|";
    }
    EXPECT_EQ(rows.find("Added"), std::string::npos) << rows;
    EXPECT_EQ(rows.find("Renamed"), std::string::npos) << rows;
    EXPECT_NE(rows.find("|Pads|"), std::string::npos) << rows;
  }
}

}  // namespace
