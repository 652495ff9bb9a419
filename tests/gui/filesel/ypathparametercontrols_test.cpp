// The path parameter's controls over a folder tree made in a temporary directory, and the
// favourite folders file they share.
#include "gui/filesel/ypathparametercontrols.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../window/dialog_test_util.h"
#include "core/yexception.h"
#include "gui/controls/ycheckbox.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yfilelistbox.h"
#include "gui/controls/ystatic.h"
#include "gui/window/ymessagebox.h"
#include "io/yxmlitem.h"
#include "plugin/yiconnames.h"
#include "plugin/ypathparameter.h"
#include "temp_files.h"
#include "text_util.h"

namespace fs = std::filesystem;
using testutil::S;
using testutil::U;

namespace {

// A path parameter that counts the edits its controls report and refuses paths that name
// "refused".
struct Model : YPathParameter {
  // The validator gets the candidate path and refuses it when "refused" occurs anywhere in it,
  // folder names included.
  Model() {
    validator = [](const YString& candidate) { return S(candidate).find("refused") == std::string::npos; };
  }
  // Replaces the base class's reaction to an edit with a count, so a test can tell an accepted
  // change from one that left the model alone.
  void OnPathEdited() override { ++edits; }
  int edits = 0;
};

// Builds a base folder "Samples" with a sibling "SamplesOld" that begins with the same letters, so
// comparing bare text prefixes would take the sibling for part of the base. The base is set before
// the panel is made over the model.
struct Fixture : dialogtest::Screen {
  Fixture() {
    for (const char* folder : {"Samples/Drums/Kicks", "SamplesOld/a", "refused"}) fs::create_directories(folders / folder);
    testutil::WriteFile(folders / "Samples/Drums/kick 9.wav", "x");
    testutil::WriteFile(folders / "Samples/Drums/kick 10.wav", "x");
    model.baseFolder = U(folders / "Samples");
    panel = new YPathParameterSelector(&owner, U("Panel"), model, nullptr, 56);
  }
  // The location of the favourites file; the tests write and read it directly to see what the
  // panel did.
  std::string File() const { return S(yfavouritedirs::GetFile()); }
  testutil::TempFolder folders;
  Model model;
  YPathParameterSelector* panel;
};

TEST(PathParameterSelector, ADroppedFolderInsideTheBaseIsRelativeAndOneOutsideIsCustom) {
  Fixture f;
  struct Case {
    std::string dropped;
    bool changes;
    const char* path;  // relative to the folders, "" for the dropped path itself
    bool custom;
  };
  // An empty path is the base folder itself, as for "Samples". A null path with a change means
  // that the model holds the dropped path in full. The parent of the base counts as outside and
  // becomes custom. The last two cases change nothing: one folder does not exist, the other fails
  // the validator.
  const Case cases[] = {
      {f.folders / "Samples/Drums", true, "Drums", false},
      {f.folders / "Samples", true, "", false},
      {f.folders / "SamplesOld/a", true, nullptr, true},
      {f.folders.Path(), true, nullptr, true},
      {f.folders / "Samples/gone", false, nullptr, false},
      {f.folders / "refused", false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropped);
    // Starts each case from a known path, so a refused drop can be seen to leave "before" in place
    // and to report no edit.
    f.model.path = U("before");
    f.model.customPath = false;
    f.model.edits = 0;
    YStringArray dropped;
    dropped.Add(U(c.dropped));
    // The return value is false for accepted and refused drops alike, so the edit count is what
    // tells them apart.
    EXPECT_FALSE(f.panel->AcceptFiles(dropped));
    EXPECT_EQ(f.model.edits, c.changes ? 1 : 0);
    if (!c.changes) {
      EXPECT_EQ(S(f.model.path), "before");
      continue;
    }
    EXPECT_EQ(S(f.model.path), c.path != nullptr ? std::string(c.path) : c.dropped);
    EXPECT_EQ(f.model.customPath, c.custom);
  }
}

TEST(PathParameterSelector, TheSelectorFollowsThePathAndTheSwitch) {
  Fixture f;
  f.model.path = U("Drums/kick 10.wav");
  // Assigning the model's fields directly notifies nobody. UpdateGeometry makes the panel read the
  // model again, so it follows each assignment here.
  f.panel->UpdateGeometry();
  // A path to a file is split between two controls: the tree goes to its folder "Drums" and the
  // list to "kick 10.wav". A path to a folder, as in the next step, selects that folder in the
  // tree.
  EXPECT_EQ(S(f.panel->tree->GetPath(f.panel->tree->GetCurrentNode())), f.folders / "Samples/Drums");
  EXPECT_EQ(S(f.panel->list->GetCurrentFileName()), "kick 10.wav");
  f.model.path = U("Drums/Kicks");
  f.panel->UpdateGeometry();
  EXPECT_EQ(S(f.panel->tree->GetCurrentNode()->name), "Kicks");
  // Custom: rooted at the whole computer, the absolute path selected.
  f.model.customPath = true;
  f.model.path = U(f.folders / "SamplesOld/a");
  f.panel->UpdateGeometry();
  // GetPath with a null node gives the root of the tree; it is empty when the tree covers the
  // whole computer.
  EXPECT_TRUE(f.panel->tree->GetPath(nullptr).IsEmpty());
  EXPECT_EQ(S(f.panel->tree->GetPath(f.panel->tree->GetCurrentNode())), f.folders / "SamplesOld/a");
  EXPECT_EQ(f.panel->customBox->GetState(), 1);
  // The field and the edit show the stored path.
  YPathParameterField field(&f.owner, U("Field"), f.model);
  YPathParameterEdit edit(&f.owner, U("Edit"), f.model);
  field.UpdateGeometry();
  edit.UpdateGeometry();
  EXPECT_EQ(S(field.pathEdit->GetText()), f.folders / "SamplesOld/a");
  EXPECT_EQ(S(edit.GetText()), f.folders / "SamplesOld/a");
}

TEST(FavouriteDirectories, TheLaterOfTwoEqualFavouritesIsCurrentAndDeleteKeepsTheRestInOrder) {
  Fixture f;
  // The file is written directly here, so its folder has to exist first.
  fs::create_directories(fs::path(f.File()).parent_path());
  // Mixes the forms the reader has to accept: a foreign "Note" element, a path as attribute, a
  // path as element text, an empty path, and two paths that differ only in case.
  testutil::WriteFile(f.File(),
                      "<FavoriteDirectories><Note keep=\"1\"/><Dir Path=\"Drums\" Global=\"0\"/>"
                      "<Dir>Loops</Dir><Dir Path=\"\"/><Dir Path=\"drums\" Global=\"1\"/>"
                      "<Dir Path=\"/abs\" Global=\"1\"/></FavoriteDirectories>");
  YXmlItem root;
  std::vector<yfavouritedirs::YFavouriteDirectory> list;
  yfavouritedirs::Read(U(f.File()), root, list);
  // Five "Dir" elements are listed; "Note" is not a favourite and takes no index.
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(S(list[1].path), "Loops");
  EXPECT_EQ(S(yfavouritedirs::Caption(list[2])), "default");
  EXPECT_TRUE(list[3].global);
  EXPECT_FALSE(list[0].global);
  // The comparison ignores case, so "DRUMS" matches both index 0 and index 3, and the later one is
  // returned. Without a match the result is -1.
  EXPECT_EQ(yfavouritedirs::FindCurrent(list, U("DRUMS")), 3);
  EXPECT_EQ(yfavouritedirs::FindCurrent(list, U("Kicks")), -1);
  // Deleting the current one rewrites the others, each with a "Path".
  f.model.path = U("DRUMS");
  // The command value works as a switch on the current path: a listed path is removed, an unlisted
  // one is added. Here index 3 goes, while its equal at index 0 stays.
  f.panel->ApplyFavouriteChoice(yfavouritedirs::kCommandValue);
  // The same root and list are used for every read. Going from 5 entries to 4 shows that Read
  // replaces the old contents instead of appending.
  yfavouritedirs::Read(U(f.File()), root, list);
  ASSERT_EQ(list.size(), 4u);
  const char* const kept[] = {"Drums", "Loops", "", "/abs"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(S(list[i].path), kept[i]);
  EXPECT_TRUE(list[3].global);
  // The rewrite keeps elements that are not favourites.
  EXPECT_NE(root.FindSubItem(U("Note")), nullptr);
  // "Loops" was stored as element text before. After the rewrite each "Dir", even the one with an
  // empty path, carries the attribute.
  for (const YXmlItem* dir = root.subItems.first; dir != nullptr; dir = dir->next) {
    if (dir->name == U("Dir")) {
      EXPECT_TRUE(dir->HasAttribute("Path"));
    }
  }
  // Choosing one takes its path and its switch.
  f.panel->ApplyFavouriteChoice(3);
  // After the removal index 3 is "/abs". Its global mark becomes the model's custom path switch.
  EXPECT_EQ(S(f.model.path), "/abs");
  EXPECT_TRUE(f.model.customPath);
  // A path that is not there yet is added at the end.
  f.model.path = U("Drums/Kicks");
  f.model.customPath = false;
  f.panel->ApplyFavouriteChoice(yfavouritedirs::kCommandValue);
  yfavouritedirs::Read(U(f.File()), root, list);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(S(list[4].path), "Drums/Kicks");
  // The new entry takes its global mark from the custom path switch, which was turned off above.
  EXPECT_FALSE(list[4].global);
}

TEST(FavouriteDirectories, ADamagedFileIsShownAndKept) {
  Fixture f;
  fs::create_directories(fs::path(f.File()).parent_path());
  // The text breaks off inside the second "Dir", so it cannot be parsed as a whole although its
  // first entry is complete.
  const std::string damaged = "<FavoriteDirectories><Dir Path=\"Drums\"/><Dir";
  testutil::WriteFile(f.File(), damaged);
  std::vector<std::string> errors;
  f.Answer([&](YWindowControl* box) {
    auto* shown = dynamic_cast<YMessageBoxWindow*>(box);
    ASSERT_NE(shown, nullptr);
    YString text;
    YSharedCaption::GetText(shown->messageControl->GetCaptionHandle(), text);
    errors.push_back(S(text));
    shown->buttons[0]->Click({});
  });
  f.model.path = U("Drums/Kicks");
  // The path is not among the favourites, so this would add it. The failed read must show one
  // error and stop before writing, or the user's remaining entries would be lost; the byte
  // comparison below checks that.
  f.panel->ApplyFavouriteChoice(yfavouritedirs::kCommandValue);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(testutil::ReadFile(f.File()), damaged);
  // A missing file is an empty list.
  fs::remove(f.File());
  YXmlItem root;
  std::vector<yfavouritedirs::YFavouriteDirectory> list;
  yfavouritedirs::Read(U(f.File()), root, list);
  EXPECT_TRUE(list.empty());
}

TEST(PathParameter, EachKindMakesItsControlAndFollowsTheParameter) {
  Fixture f;
  struct Case {
    int32_t kind;
    uint8_t display;
    int32_t layoutHint;
  };
  const uint8_t shown = YParameter::kVisible | YParameter::kGroupHead;
  // The hint depends on both the kind and the display flags: kind 2 gives 3, kinds 1 and 0 give 2,
  // and kind 0 with no flags gives 0.
  for (const Case& c : {Case{2, shown, 3}, Case{1, shown, 2}, Case{0, shown, 2}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.kind);
    f.model.customPath = false;
    f.model.path = U("Drums/kick 9.wav");
    f.model.kind = c.kind;
    f.model.optionsE = c.display;
    f.model.selectorRows = 5;
    f.model.controlWidth = 420;
    f.model.helpText = U("<name>File</name> chooses it.");
    int32_t hint = -1;
    YControl* control = f.model.CreateControl(&f.owner, hint);
    ASSERT_NE(control, nullptr);
    // The hint started at -1, so a call that left it unset would fail here.
    EXPECT_EQ(hint, c.layoutHint);
    EXPECT_EQ(f.model.GetControl(), control);
    EXPECT_EQ(control->minimalClientSize.x, 420);
    EXPECT_EQ(S(control->help), "<name>File</name> chooses it.");
    f.model.path = U("Drums/kick 10.wav");
    YEventArgs args;
    // Announces the change as the parameter would, then runs what the handlers queued. Only after
    // that is the control updated and its text compared.
    f.model.Changed.ExecuteImmediately(&args);
    GlobalEventQueue.ExecutePendingEvents();
    control->UpdateGeometry();
    if (auto* panel = dynamic_cast<YPathParameterSelector*>(control)) {
      EXPECT_EQ(panel->tree->minVisibleRows, 5);
      EXPECT_EQ(S(panel->list->GetCurrentFileName()), "kick 10.wav");
      // The Favourites button shows the heart icon beside its text.
      const YCaption* caption = panel->favouritesButton->GetCaptionHandle().Get();
      ASSERT_NE(caption, nullptr);
      EXPECT_EQ(caption->iconId, FindIconName(U("heartfull")));
    } else if (auto* field = dynamic_cast<YPathParameterField*>(control)) {
      EXPECT_EQ(S(field->pathEdit->GetText()), "Drums/kick 10.wav");
    } else {
      auto* edit = dynamic_cast<YPathParameterEdit*>(control);
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(S(edit->GetText()), "Drums/kick 10.wav");
      // Typing changes the parameter.
      f.model.edits = 0;
      edit->SetText(U("Loops/a.wav"));
      // SetText fills the edit and this call runs its change handling, which carries the text into
      // the model. At least one edit must be reported; the exact number is left open.
      ExecuteOnChange(edit);
      EXPECT_EQ(S(f.model.path), "Loops/a.wav");
      EXPECT_GE(f.model.edits, 1);
    }
    // The parameter forgets the control that goes.
    delete control;
    // The parameter must drop its pointer when the control is destroyed. The next case makes
    // another control from the same model.
    EXPECT_EQ(f.model.GetControl(), nullptr);
  }
}

TEST(PathParameter, TheCaptionEditFillsItsParentUnderTheNameAndOutlivesItsParameter) {
  Fixture f;
  auto parameter = std::make_unique<Model>();
  parameter->name = U("Impulse - File");
  // Both names are set to show which one becomes the caption: the alternate "File" wins over
  // "Impulse - File".
  parameter->SetAlternateName(U("File"));
  parameter->path = U("Plate/Medium 01.flac");
  parameter->kind = YPathParameter::kCaptionEdit;
  YControl holder(&f.owner, U("Holder"));
  int32_t hint = -1;
  // This kind returns null although it makes a control. The edit is placed in the holder as its
  // client control and is reached through the parameter, so a null result does not mean failure
  // here.
  EXPECT_EQ(parameter->CreateControl(&holder, hint), nullptr);
  auto* edit = dynamic_cast<YPathParameterEdit*>(parameter->GetControl());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(holder.clientControl, edit);
  EXPECT_EQ(S(edit->GetCaption()), "File");
  EXPECT_EQ(S(edit->GetText()), "Plate/Medium 01.flac");
  // A parameter that goes first leaves the edit as it was; typing changes nothing.
  parameter.reset();
  edit->SetText(U("Room/Small.flac"));
  ExecuteOnChange(edit);
  edit->UpdateGeometry();
  EXPECT_EQ(S(edit->GetText()), "Room/Small.flac");
}

}  // namespace
