// The file list over files made in a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "../controlbase/control_test_util.h"
#include "core/yexception.h"
#include "gui/controls/yfilelistbox.h"
#include "io/yfilefilters.h"
#include "temp_files.h"
#include "text_util.h"

namespace fs = std::filesystem;
using testutil::S;
using testutil::U;

namespace {

// The rectangle bounds are inclusive, so a size of 150 goes with a contentRect ending at 149.
struct Fixture : controltest::Tree {
  Fixture() : Tree(200, 200) {
    list = new YFileListBox(window, U("files"), false);
    list->size = {150, 150};
    list->contentRect = {0, 0, 149, 149};
    Show();
  }
  std::string Rows() const {
    std::string out;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      out += (i > 0 ? "|" : "") + S(static_cast<YFileListBoxItem*>(list->GetItem(i))->displayText);
    }
    return out;
  }
  // Compares the text shown, which may lack the extension: "d" finds d.xml when extensions are
  // hidden. Without a match the selection stays as it was.
  void Select(const char* displayText) {
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      if (S(static_cast<YFileListBoxItem*>(list->GetItem(i))->displayText) == displayText) list->SelectItem(i, false);
    }
  }
  testutil::TempFolder folder;
  YFileListBox* list;
};

TEST(FileListBox, TheFilesTheFiltersAdmitAreListedInNaturalOrder) {
  Fixture f;
  for (const char* name : {"take 10.wav", "take 2.wav", "Take 1.AIF", ".hidden.wav", "notes.txt"}) {
    testutil::WriteFile(f.folder / name, "x");
  }
  // A folder whose name passes the extension filter; only a check of its type keeps it out of the
  // list.
  fs::create_directory(f.folder / "sub.wav");
  YFileFilters audio;
  audio.Add(U("Audio files"), U("wav;aif;aiff;flac;mp3;ogg;w64"));
  f.list->SetFolder(U(f.folder.Path()), &audio);
  // "Take 1.AIF" passes the filter "aif", so extensions are compared without case, and 2 sorts
  // before 10 by number.
  EXPECT_EQ(f.Rows(), "Take 1.AIF|take 2.wav|take 10.wav");
  // A null filter admits every extension, yet the dot file stays hidden.
  f.list->SetFolder(U(f.folder.Path()), nullptr);
  EXPECT_EQ(f.Rows(), "notes.txt|Take 1.AIF|take 2.wav|take 10.wav");
  YFileFilters none;
  none.Add(U("Presets"), U("preset"));
  f.list->SetFolder(U(f.folder.Path()), &none);
  EXPECT_EQ(f.list->GetCount(), 0);
  EXPECT_TRUE(f.list->GetCurrentFilePath().IsEmpty());
}

TEST(FileListBox, OneExtensionIsHiddenAndAddedBackOnRename) {
  Fixture f;
  // Each file contains its own name, so its content still tells which file it was after a rename.
  for (const char* name : {"b.xml", "d.xml"}) testutil::WriteFile(f.folder / name, name);
  YFileFilters xml;
  xml.Add(U("Settings"), U("xml"));
  f.list->SetFolder(U(f.folder.Path()), &xml);
  EXPECT_EQ(f.Rows(), "b|d");
  f.Select("d");
  EXPECT_EQ(S(f.list->GetCurrentFilePath()), f.folder / "d.xml");
  // The blanks are trimmed and the hidden extension is put back: "  a " becomes "a.xml". The rows
  // are sorted anew and the renamed file stays current.
  f.list->RenameCurrentTo(U("  a "));
  EXPECT_EQ(testutil::ReadFile(f.folder / "a.xml"), "d.xml");
  EXPECT_EQ(f.Rows(), "a|b");
  EXPECT_EQ(S(f.list->GetCurrentFileName()), "a.xml");
}

TEST(FileListBox, RenamingOntoAnExistingFileFailsAndKeepsBoth) {
  Fixture f;
  for (const char* name : {"one.wav", "two.wav"}) testutil::WriteFile(f.folder / name, name);
  f.list->SetFolder(U(f.folder.Path()), nullptr);
  f.Select("one.wav");
  // Without a filter the extension is part of the text, so the full name is given. The contents
  // checked below prove that neither file was overwritten.
  EXPECT_THROW(f.list->RenameCurrentTo(U("two.wav")), YException);
  EXPECT_EQ(testutil::ReadFile(f.folder / "one.wav"), "one.wav");
  EXPECT_EQ(testutil::ReadFile(f.folder / "two.wav"), "two.wav");
  EXPECT_EQ(f.Rows(), "one.wav|two.wav");
}

TEST(FileListBox, AReadOnlyFileIsDeleted) {
  Fixture f;
  for (const char* name : {"keep.wav", "locked.wav"}) testutil::WriteFile(f.folder / name, "x");
  // The mode takes away write permission from the file alone; the folder stays writable, and
  // DeleteCurrent must not stop at the read-only file.
  chmod((f.folder / "locked.wav").c_str(), 0444);
  f.list->SetFolder(U(f.folder.Path()), nullptr);
  f.Select("locked.wav");
  f.list->DeleteCurrent();
  f.list->Refresh();
  EXPECT_FALSE(fs::exists(f.folder / "locked.wav"));
  EXPECT_EQ(f.Rows(), "keep.wav");
}

}  // namespace
