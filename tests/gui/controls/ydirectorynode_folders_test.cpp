// Folder nodes over real folders made in a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gui/controls/ydirectorynode.h"
#include "io/yfile.h"
#include "io/yfilelist.h"
#include "temp_files.h"
#include "text_util.h"

namespace fs = std::filesystem;
using testutil::S;
using testutil::U;

namespace {

// Joins the display names in child order, so a single comparison checks both which folders are
// listed and how they are sorted.
std::string Names(const YTreeViewItem& node) {
  std::string out;
  for (const YTreeViewItem* child : node.children) {
    out += (out.empty() ? "" : "|") + S(static_cast<const YDirectoryTreeNode*>(child)->displayName);
  }
  return out;
}

YDirectoryTreeNode* Child(YDirectoryTreeNode& node, const char* name) {
  // The index is -1 when there is no such child, which becomes null here.
  const int32_t at = FindChildByName(node, U(name));
  return at < 0 ? nullptr : static_cast<YDirectoryTreeNode*>(node.children[at]);
}

TEST(DirectoryTreeFolders, AFolderListsItsVisibleSubFoldersOnceAndInNaturalOrder) {
  testutil::TempFolder tree;
  for (const char* folder : {"take 1", "Take 10", "Take 2", ".hidden", "take 1/inner"}) fs::create_directories(tree / folder);
  testutil::WriteFile(tree / "file.txt", "x");
  // The link is made next to its target, so both must appear as entries of their own.
  fs::create_directory_symlink(tree / "Take 2", tree / "link");
  YDirectoryTreeNode root(U(tree.Path()), false, 0);
  EXPECT_EQ(root.children.GetCount(), 0);  // nothing is read before somebody asks
  root.Expand();
  // A link to a folder is a folder; files and dot folders are not listed.
  EXPECT_EQ(Names(root), "link|take 1|Take 2|Take 10");
  // Made after the first listing: the second Expand does not read the disk again, so the count
  // stays at 4.
  fs::create_directory(tree / "later");
  root.Expand();
  EXPECT_EQ(root.children.GetCount(), 4);
  // The lookup ignores case: "TAKE 1" finds "take 1".
  YDirectoryTreeNode* take1 = Child(root, "TAKE 1");
  ASSERT_NE(take1, nullptr);
  EXPECT_EQ(take1->depth, 1);
  // Siblings are linked in sorted order, and "link" comes just before "take 1".
  EXPECT_EQ(take1->previous, root.children[0]);
  take1->Expand();
  YDirectoryTreeNode* inner = Child(*take1, "inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(S(inner->GetPath()), tree / "take 1/inner");
  // The relative path leaves out the root's own folder, so for the root itself it is empty.
  EXPECT_EQ(S(inner->GetRelativePath()), "take 1/inner");
  EXPECT_EQ(S(root.GetPath()), tree.Path());
  EXPECT_TRUE(root.GetRelativePath().IsEmpty());
  EXPECT_EQ(FindChildByName(root, U("take 3")), -1);
}

TEST(DirectoryTreeFolders, TheExpanderShowsOnlyForAFolderWithAVisibleSubFolder) {
  testutil::TempFolder tree;
  for (const char* folder : {"only hidden/.git", "full/sub", "files"}) fs::create_directories(tree / folder);
  testutil::WriteFile(tree / "files/a.wav", "x");
  YDirectoryTreeNode root(U(tree.Path()), false, 0);
  root.Expand();
  // A dot folder does not count, just as it would not be listed.
  EXPECT_TRUE(Child(root, "only hidden")->HasNoSubdirectories());
  EXPECT_TRUE(Child(root, "files")->HasNoSubdirectories());
  YDirectoryTreeNode* full = Child(root, "full");
  EXPECT_FALSE(full->HasNoSubdirectories());
  // The look ahead keeps no nodes; the answer stays until the folder is listed.
  EXPECT_EQ(full->children.GetCount(), 0);
  // The look ahead has already answered for this folder, so the removal goes unnoticed until
  // Expand lists it and finds nothing.
  fs::remove(tree / "full/sub");
  EXPECT_FALSE(full->HasNoSubdirectories());
  full->Expand();
  EXPECT_TRUE(full->HasNoSubdirectories());
}

TEST(DirectoryTreeFolders, AFolderThatIsGoneHasNoChildrenAndKeepsItsExpander) {
  testutil::TempFolder tree;
  fs::create_directory(tree / "gone");
  YDirectoryTreeNode root(U(tree.Path()), false, 0);
  root.Expand();
  // The parent was listed before this, so its node for the folder remains although the folder does
  // not.
  fs::remove(tree / "gone");
  YDirectoryTreeNode* gone = Child(root, "gone");
  // A folder that cannot be read is not reported as empty, so its expander stays.
  EXPECT_FALSE(gone->HasNoSubdirectories());
  gone->Expand();
  // A failed listing still counts as done, with no children as its result.
  EXPECT_TRUE(gone->IsListed());
  EXPECT_EQ(gone->children.GetCount(), 0);
}

TEST(DirectoryTreeFolders, SettingsFilesGiveFontAndPriority) {
  struct Case {
    const char* folder;
    std::string settings;  // empty: no file
    int32_t fontId;
    int8_t priority;
  };
  // An unknown or empty font gives 0, while a missing font attribute or an unreadable file leaves
  // -1. The name of the root element does not matter. The priority is kept in 8 bits, so 300
  // becomes 300 - 256 = 44.
  const Case cases[] = {
      {"a bold first", R"(<dir font="bold" priority="-1"/>)", 1, -1},
      {"b capitals", R"(<dir font="BOLD"/>)", 1, 0},
      {"c unknown font", R"(<x font="heavy" priority="1"/>)", 0, 1},
      {"d empty font", R"(<x font="" priority="-3"/>)", 0, -3},
      {"e wraps", R"(<x priority="300"/>)", -1, 44},
      {"f large4", R"(<x font="large4"/>)", 7, 0},
      {"g broken", "<x font=\"bold\"", -1, 0},
      {"h none", "", -1, 0},
      // Past the size cap the file is not read at all.
      {"i too large", "<x font=\"bold\" priority=\"-5\">" + std::string(YDirectoryTreeNode::kMaxSettingsSize, ' ') + "</x>",
       -1, 0},
  };
  testutil::TempFolder tree;
  for (const Case& c : cases) {
    fs::create_directory(tree / c.folder);
    if (!c.settings.empty()) testutil::WriteFile(tree / (std::string(c.folder) + "/.dirsettings"), c.settings);
  }
  // The settings files matter only when icons are asked for; without them each node keeps font -1
  // and priority 0.
  for (const bool icons : {true, false}) {
    YDirectoryTreeNode root(U(tree.Path()), icons, 0);
    root.Expand();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.folder) + (icons ? " with icons" : " without icons"));
      const YDirectoryTreeNode* node = Child(root, c.folder);
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->fontId, icons ? c.fontId : -1);
      EXPECT_EQ(node->priority, icons ? c.priority : 0);
    }
    if (icons) {
      // Lower priorities come first and equal ones go by name: -3, -1, then the zeros from b to i,
      // then 1 and 44. The file that is too large asks for -5 but sorts among the zeros.
      EXPECT_EQ(Names(root),
                "d empty font|a bold first|b capitals|f large4|g broken|h none|i too large|c unknown font|e wraps");
    }
  }
}

TEST(DirectoryTreeFolders, TheWholeComputerListsTheRootDriveThenTheUsersFolders) {
  // An empty path stands for the whole computer instead of a folder.
  YDirectoryTreeNode computer(YString(), false, 0);
  EXPECT_TRUE(computer.GetPath().IsEmpty());
  computer.Expand();
  // Only the drive is certain; which user folders follow depends on the machine.
  ASSERT_GE(computer.children.GetCount(), 1);
  auto* drive = static_cast<YDirectoryTreeNode*>(computer.children[0]);
  EXPECT_EQ(S(drive->name), "/");
  EXPECT_EQ(S(drive->GetPath()), "/");
  EXPECT_EQ(drive->priority, 0);
  for (int32_t i = 1; i < computer.children.GetCount(); ++i) {
    auto* special = static_cast<YDirectoryTreeNode*>(computer.children[i]);
    EXPECT_TRUE(special->nameIsFullPath);
    // The drive has 0, so these folders sort after it whatever their names are.
    EXPECT_EQ(special->priority, 1);
    EXPECT_EQ(S(special->GetPath()), S(special->name));
    // The name holds the full path, so only its last part is displayed.
    EXPECT_EQ(S(special->displayName), S(YFile::GetFileName(special->name)));
  }
  // Below the drive, paths are absolute.
  YFileFinderEntry entry;
  // The entry is filled in by hand, so the test does not need the folder to be listed.
  entry.name = U("tmp");
  entry.isDirectory = true;
  auto* below = static_cast<YDirectoryTreeNode*>(drive->AddChild(new YDirectoryTreeNode(drive->GetPath(), false, entry)));
  // The drive's path already ends in a slash and no second one is added: "/tmp", not "//tmp".
  EXPECT_EQ(S(below->GetPath()), "/tmp");
  // The root has no path that could be left out, so the relative path equals the full one.
  EXPECT_EQ(S(below->GetRelativePath()), "/tmp");
}

}  // namespace
