// The file selector over a folder tree made in a temporary directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "../controlbase/control_test_util.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yfilelistbox.h"
#include "gui/controls/yfileselector.h"
#include "core/yglobals.h"
#include "gui/layout/yguityperegistry.h"
#include "io/ystream.h"
#include "io/yfilefilters.h"
#include "io/yxmlitem.h"
#include "temp_files.h"
#include "text_util.h"

namespace fs = std::filesystem;
using testutil::S;
using testutil::U;

namespace {

// "take 1", "Take 10", ".hidden", a link to a folder, files with a read-only one.
struct Folders : testutil::TempFolder {
  // The folders are made first, because the link points to one of them and the files lie in
  // another.
  Folders() {
    for (const char* folder : {"take 1", "Take 10", ".hidden"}) fs::create_directories(*this / folder);
    fs::create_directory_symlink(*this / "Take 10", *this / "link");
    for (const char* file : {"take 1/b 10.wav", "take 1/b 9.wav", "take 1/.dot.wav", "take 1/locked.wav"}) {
      testutil::WriteFile(*this / file, "x");
    }
    // The mode changes only after the file has been written, since it forbids further writing.
    chmod((*this / "take 1/locked.wav").c_str(), 0444);
  }
};

struct Fixture : controltest::Tree {
  // The root is passed as text and need not exist yet. The null pointer means no filters, so files
  // of every extension are listed at first.
  explicit Fixture(const std::string& rootPath) : Tree(300, 200) {
    selector = new YFileSelector(window, U("selector"), U(rootPath), nullptr, 0x3E);
    selector->size = {300, 200};
    selector->contentRect = {0, 0, 299, 199};
    Show();
  }
  std::string Folders() const {
    std::string out;
    // Visits the direct children of the root node only; deeper folders don't appear in the result.
    for (const YTreeViewItem* child : selector->tree->GetRootNode()->children) {
      out += (out.empty() ? "" : "|") + S(static_cast<const YDirectoryTreeNode*>(child)->displayName);
    }
    return out;
  }
  std::string Files() const {
    std::string out;
    for (int32_t i = 0; i < selector->list->GetCount(); ++i) {
      out += (i > 0 ? "|" : "") + S(static_cast<YFileListBoxItem*>(selector->list->GetItem(i))->displayText);
    }
    return out;
  }
  YFileSelector* selector;
};

TEST(FileSelector, ListsFoldersAndFilesInNaturalOrderAndSelectsByPath) {
  Folders folders;
  Fixture f(folders.Path());
  // The link counts as a folder and ".hidden" is left out. Case is ignored and numbers compare by
  // value, so "take 1" precedes "Take 10".
  EXPECT_EQ(f.Folders(), "link|take 1|Take 10");
  // One call moves the tree to the file's folder, fills the list from it and makes the file
  // current; the next three checks cover one step each.
  f.selector->SelectFile(U(folders / "take 1/b 9.wav"));
  EXPECT_EQ(S(f.selector->tree->GetCurrentNode()->GetPath()), folders / "take 1");
  EXPECT_EQ(f.Files(), "b 9.wav|b 10.wav|locked.wav");
  EXPECT_EQ(S(f.selector->list->GetCurrentFileName()), "b 9.wav");
  // A file of the folder shown is selected without reading the folder again.
  f.selector->SelectFile(U(folders / "take 1/locked.wav"));
  EXPECT_EQ(S(f.selector->list->GetCurrentFilePath()), folders / "take 1/locked.wav");
  // A dropped folder is selected too.
  YStringArray dropped;
  dropped.Add(U(folders / "Take 10"));
  EXPECT_TRUE(f.selector->AcceptFiles(dropped));
  EXPECT_EQ(S(f.selector->tree->GetCurrentNode()->name), "Take 10");
  // "Take 10" holds no files, so the three rows of "take 1" must be gone.
  EXPECT_EQ(f.selector->list->GetCount(), 0);
}

TEST(FileSelector, AFilterChangeKeepsTheFileAndAFolderThatIsGoneDisablesTheList) {
  Folders folders;
  Fixture f(folders.Path());
  f.selector->SelectFile(U(folders / "take 1/b 10.wav"));
  YFileFilters wav;
  wav.Add(U("Wave"), U("wav"));
  // New filters rebuild the rows, so the current file has to be found again by name rather than by
  // its old row.
  f.selector->SetFilters(&wav);
  EXPECT_EQ(S(f.selector->list->GetCurrentFileName()), "b 10.wav");
  // The folder vanishes on disk while the tree still has it selected. The refresh must then empty
  // and disable the list instead of failing.
  fs::remove_all(folders / "take 1");
  f.selector->RefreshFileList(YString());
  EXPECT_FALSE(f.selector->list->flags.enabled);
  EXPECT_EQ(f.selector->list->GetCount(), 0);
}

TEST(FileSelector, TheTreeStateRestoresTheFolder) {
  Folders folders;
  // Declared outside the inner block, so it outlives the first selector. The second one starts
  // fresh and can know the folder only from this state.
  YXmlItem state;
  {
    Fixture f(folders.Path());
    f.selector->SelectFile(U(folders / "take 1/b 9.wav"));
    f.selector->SaveWindowState(state);
  }
  Fixture f(folders.Path());
  f.selector->LoadWindowState(state);
  EXPECT_EQ(S(f.selector->tree->GetCurrentNode()->name), "take 1");
  EXPECT_EQ(f.Files(), "b 9.wav|b 10.wav|locked.wav");
}

TEST(FileSelector, AMissingRootIsCreated) {
  testutil::TempFolder folder;
  // Two levels are missing, so the parent "new" has to be created as well.
  const std::string root = folder / "new/root";
  Fixture f(root);
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_TRUE(f.selector->list->flags.enabled);
}

TEST(FileSelector, TheDescriptionTypesBuildTheControls) {
  controltest::Tree screen(300, 200);
  // The registry is fetched on the next line, so the types must be set up first.
  GetGlobals().EnsureGuiTypes();
  auto* types = static_cast<YGuiTypeRegistry*>(GetGlobals().GetGuiTypes());
  for (const char* type : {"directorytree", "filelistbox", "fileselector"}) {
    const std::string text = std::string("<") + type + " name=\"x\" showroot=\"0\"/>";
    YMemoryStream stream;
    stream.Write(text.data(), static_cast<int64_t>(text.size()));
    // Writing leaves the position at the end of the stream; reading has to start from 0.
    stream.Seek(0, 0);
    YXmlItem description;
    YXmlItem::ReadXml(description, stream);
    YGuiTypeCreator* creator = types->FindControlCreator(U(type));
    // Stops the test here, because the creator is dereferenced below.
    ASSERT_NE(creator, nullptr) << type;
    // A new child is appended, so the old count is also its index: with 2 children before, the new
    // one is child 2.
    const int32_t before = screen.window->GetChildCount();
    creator->Create(screen.window, description, true);
    ASSERT_EQ(screen.window->GetChildCount(), before + 1) << type;
    YControl* made = screen.window->GetChild(before);
    EXPECT_EQ(S(made->name), "x");
    // Only the directory tree gets these checks; for the other two types the cast gives null. A
    // null node has an empty path.
    if (auto* tree = dynamic_cast<YDirectoryTree*>(made)) {
      EXPECT_FALSE(tree->ShowsRoot());
      EXPECT_TRUE(tree->GetPath(nullptr).IsEmpty());
    }
  }
}

}  // namespace
