// The folder tree over folders made in a temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/yexception.h"
#include "gui/controls/ybutton.h"
#include "gui/controls/ydirectorytree.h"
#include "gui/controls/yfavouritepaths.h"
#include "io/yfile.h"
#include "io/yxmlitem.h"
#include "reference_script.h"
#include "temp_files.h"
#include "tree_test_util.h"

namespace fs = std::filesystem;
using testutil::S;
using testutil::U;

namespace {

// Where the next Tree is rooted. It is read when a Tree is constructed, so it must be set before
// that. The Folders constructor points it at the temporary directory, and a test clears it to get
// a tree over the whole computer.
std::string rootPath;

class Tree : public YDirectoryTree {
 public:
  Tree(YControl* parentControl, const YString& controlName)
      : YDirectoryTree(parentControl, controlName, U(rootPath), false) {}
};

// Folders "take 1/inner", "Take 10", ".hidden" and a file, the tree rooted there.
struct Folders : testutil::TempFolder {
  Folders() {
    for (const char* folder : {"take 1/inner", "Take 10", ".hidden"}) fs::create_directories(*this / folder);
    testutil::WriteFile(*this / "file.txt", "x");
    rootPath = Path();
  }
};

// The order of the bases matters. Folders is built first and sets rootPath before the second base
// builds the tree from it, and it is destroyed last, so the directory outlives the tree.
struct Fixture : Folders, treetest::Fixture<Tree> {};

// The cast is unchecked, so the item must be a directory node. A null item reads as "none", which
// lets a failed expectation print something instead of crashing.
std::string Name(const YTreeViewItem* item) {
  return item == nullptr ? "none" : S(static_cast<const YDirectoryTreeNode*>(item)->displayName);
}

TEST(DirectoryTree, APathOpensTheFoldersDownToItAndTheStateRestoresIt) {
  Fixture f;
  f.Start();
  EXPECT_EQ(f.view->GetRowCount(), 3);  // the root and its two visible folders
  f.view->SelectPath(U(f / "take 1/inner"), true);
  EXPECT_EQ(Name(f.view->current), "inner");
  EXPECT_EQ(S(f.view->GetPath(f.view->GetCurrentNode())), f / "take 1/inner");
  // Opening "take 1" to reach inner adds one row to the three there were. "Take 10" stays closed.
  EXPECT_EQ(f.view->GetRowCount(), 4);
  YXmlItem state;
  f.view->SaveWindowState(state);
  f.view->SelectPath(U(f.Path()), true);
  EXPECT_EQ(f.view->current, f.view->root);
  f.view->LoadWindowState(state);
  EXPECT_EQ(Name(f.view->current), "inner");
  // A folder that is not there selects the deepest one that is.
  f.view->SelectPath(U(f / "Take 10/gone/deeper"), true);
  EXPECT_EQ(Name(f.view->current), "Take 10");
}

TEST(DirectoryTree, TheWholeComputerReachesAFolderThroughTheRootDrive) {
  Folders folders;
  // Cleared after Folders has set it and before the fixture builds its tree. In any other order
  // the tree would be rooted at the temporary directory.
  rootPath.clear();
  treetest::Fixture<Tree> f;
  f.Start();
  f.view->SelectPath(U(folders / "take 1"), true);
  ASSERT_NE(f.view->GetCurrentNode(), nullptr);
  EXPECT_EQ(S(f.view->GetCurrentNode()->GetPath()), folders / "take 1");
  EXPECT_EQ(S(f.view->GetItemCaption(f.view->root).Get()->text), "Root");
}

// Every entry under folder with its type, size and mode, as find lists them, sorted.
std::string Listing(const std::string& folder) {
  bool ok = false;
  // The doubled backslash leaves a \n for find itself to interpret. The sort is needed because
  // find lists entries in directory order, which may differ between two runs over the same files.
  const std::string listed =
      testutil::RunCommand("find " + testutil::ShellQuote(folder) + " -printf '%P %y %s %m\\n' | sort", ok);
  EXPECT_TRUE(ok);
  return listed;
}

TEST(DirectoryTree, RenamingOntoAnExistingFolderFailsAndKeepsBoth) {
  Fixture f;
  testutil::WriteFile(f / "Take 10/kept.wav", "10");
  testutil::WriteFile(f / "take 1/one.wav", "1");
  const std::string before = Listing(f.Path());
  f.Start();
  f.view->SelectPath(U(f / "take 1"), true);
  try {
    // The rename has to throw. If it returns, the next line records the failure, and the checks
    // after the catch still run.
    f.view->RenameCurrent(U("Take 10"));
    ADD_FAILURE() << "renamed onto an existing folder";
  } catch (const YException& e) {
    // Searching backwards from position 0 makes this a prefix test, so the message may go on after
    // the quoted part with any further text.
    EXPECT_EQ(S(e.message).rfind("Could not rename file \"" + (f / "take 1") + "\" to \"" + (f / "Take 10") + "\".", 0), 0u)
        << S(e.message);
  }
  EXPECT_EQ(testutil::ReadFile(f / "Take 10/kept.wav"), "10");
  EXPECT_EQ(testutil::ReadFile(f / "take 1/one.wav"), "1");
  EXPECT_EQ(Listing(f.Path()), before);
  EXPECT_EQ(Name(f.view->current), "take 1");
  // The blanks around the new name are trimmed, and the folder keeps its contents under the new
  // name.
  f.view->RenameCurrent(U("  take 2 "));
  EXPECT_EQ(Name(f.view->current), "take 2");
  EXPECT_TRUE(fs::is_directory(f / "take 2/inner"));
}

TEST(DirectoryTree, DeletingAFolderRemovesALinkInsideButNotWhatItLeadsTo) {
  Fixture f;
  testutil::WriteFile(f / "Take 10/kept.wav", "10");
  // The link inside the folder to be deleted leads to its sibling. A delete that followed links
  // would take kept.wav with it.
  fs::create_directory_symlink(f / "Take 10", f / "take 1/link");
  f.Start();
  f.view->SelectPath(U(f / "take 1"), true);
  f.view->DeleteCurrent();
  EXPECT_FALSE(fs::exists(fs::symlink_status(f / "take 1")));
  EXPECT_EQ(testutil::ReadFile(f / "Take 10/kept.wav"), "10");
  EXPECT_EQ(f.view->current, f.view->root);
  // Only the root and "Take 10" are left, and the selection has moved up to the parent of the
  // deleted folder.
  EXPECT_EQ(f.view->GetRowCount(), 2);
}

TEST(DirectoryTree, ANewFolderIsMadeInTheCurrentOneAndBecomesCurrent) {
  Fixture f;
  f.Start();
  f.view->SelectPath(U(f / "Take 10"), true);
  f.view->CreateFolder(U("  new one "));
  EXPECT_TRUE(fs::is_directory(f / "Take 10/new one"));
  EXPECT_EQ(Name(f.view->current), "new one");
  // A name the file system refuses still leaves the tree on the deepest folder there is.
  testutil::WriteFile(f / "Take 10/new one/plain", "x");
  EXPECT_THROW(f.view->CreateFolder(U("plain/sub")), YException);
  EXPECT_EQ(Name(f.view->current), "new one");
}

TEST(DirectoryTree, TheRootTheDriveAndTheUsersFoldersCannotBeRenamedOrDeleted) {
  Folders folders;
  const std::string home = folders / "take 1";
  const char* const oldHome = std::getenv("HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned. The
  // pointer itself is used later only to tell whether HOME was set at all.
  const std::string savedHome = oldHome != nullptr ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  ydatafolders::ResetSpecialFolders();
  {
    // This block holds only EXPECT checks. A failing ASSERT would return from the test and skip
    // the lines below that put HOME back. The scope also destroys the tree before HOME changes
    // again.
    treetest::Fixture<Tree> f;
    f.view->AddToolButtons(nullptr, false);
    f.Start();
    EXPECT_FALSE(f.view->MayChange(f.view->GetRootNode()));
    EXPECT_TRUE(f.view->MayChange(f.view->FindNode(U("Take 10"), false)));
    f.view->SelectPath(U(home), true);
    EXPECT_FALSE(f.view->MayChange(f.view->GetCurrentNode()));
    // On the home folder Delete and Rename are off.
    f.Deliver();
    EXPECT_FALSE(f.view->deleteButton->flags.enabled);
    EXPECT_FALSE(f.view->renameButton->flags.enabled);
    // On a protected folder both commands return quietly without throwing, and the folder with its
    // inner one is still there afterwards.
    f.view->DeleteCurrent();
    f.view->RenameCurrent(U("other"));
    EXPECT_TRUE(fs::is_directory(home + "/inner"));
    rootPath.clear();
    // The empty path turns the same tree into one over the whole computer. Each node directly
    // below its root must then refuse changes.
    f.view->SetRootPath(YString(), false, true);
    f.view->GetRootNode()->Expand();
    for (YTreeViewItem* child : f.view->GetRootNode()->children) {
      EXPECT_FALSE(f.view->MayChange(static_cast<YDirectoryTreeNode*>(child))) << Name(child);
    }
  }
  if (oldHome != nullptr) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
  ydatafolders::ResetSpecialFolders();
}

}  // namespace

namespace {

bool HasChild(YControl* control, const char* name) {
  for (int32_t i = 0; i < control->GetChildCount(); ++i) {
    if (S(control->GetChild(i)->name) == name) return true;
  }
  return false;
}

TEST(DirectoryTreeTools, APlainFolderTreeHasOnlyTheFolderButtonsAndDeleteFollowsTheCurrentFolder) {
  Fixture f;
  f.view->AddToolButtons(nullptr, false);
  f.Start();
  for (const char* name : {"create", "rename", "delete"}) EXPECT_TRUE(HasChild(f.view, name)) << name;
  for (const char* name : {"Root", "Home", "Drives", "Favourites"}) EXPECT_FALSE(HasChild(f.view, name)) << name;
  EXPECT_FALSE(f.view->deleteButton->flags.enabled);  // the root is current
  f.view->SelectPath(U(f / "Take 10"), true);
  // The buttons are checked only after the pending events have been delivered, since they follow
  // the selection through them.
  f.Deliver();
  EXPECT_TRUE(f.view->deleteButton->flags.enabled);
  EXPECT_TRUE(f.view->renameButton->flags.enabled);
}

TEST(DirectoryTreeTools, TheWholeComputerHasThePlacesAndAFavouriteIsAddedAndChosen) {
  Folders folders;
  rootPath.clear();
  treetest::Fixture<Tree> f;
  f.view->AddToolButtons(nullptr, true);
  f.Start();
  for (const char* name : {"Root", "Home", "Desktop", "Documents", "Downloads", "Drives", "Favourites"}) {
    EXPECT_TRUE(HasChild(f.view, name)) << name;
  }
  const std::string file = S(yfavourites::GetFavouritesFile());
  // A favourites file left by an earlier run would spoil the count of one below. Removing a file
  // that does not exist is no error.
  fs::remove(file);
  f.view->SelectPath(U(folders / "take 1/inner"), true);
  f.view->OnFavouriteChosen(YDirectoryTree::kAddFavourite);
  YStringArray paths;
  yfavourites::LoadFavouritePaths(U(file), paths);
  ASSERT_EQ(paths.GetCount(), 1);
  EXPECT_EQ(S(paths[0]), folders / "take 1/inner");
  // Choosing it roots the tree at the whole computer and opens the way down to it.
  f.view->SelectPath(U(folders / "Take 10"), true);
  // menuPaths holds the path behind each menu row. It is filled by hand because no menu is opened
  // here, so row 0 stands for "take 1/inner" while "Take 10" is current.
  f.view->menuPaths.Clear();
  f.view->menuPaths.Add(paths[0]);
  f.view->OnFavouriteChosen(0);
  ASSERT_NE(f.view->GetCurrentNode(), nullptr);
  EXPECT_EQ(S(f.view->GetCurrentNode()->GetPath()), folders / "take 1/inner");
  fs::remove(file);
}

}  // namespace
