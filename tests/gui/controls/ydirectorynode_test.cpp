/*
 * Drives directory tree nodes without a disk. The Folder subclass answers ListChildren from an
 * in-memory table of paths, so a test decides which sub-folders exist and can count how often a
 * node is asked for them. Opening a node lists and sorts its children, and the tests then read the
 * order back as one joined string. The same sorting is checked on plain file entries. A saved path
 * of ids is also followed down the tree, and closing is shown to drop children that a later
 * opening builds again.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../controlbase/control_test_util.h"
#include "gui/controls/ydirectorynode.h"
#include "io/yxmlitem.h"
#include "text_util.h"

using testutil::T;

namespace {

// A folder whose sub-folders come from a table of paths, in the table's (unsorted) order.
class Folder : public YDirectoryTreeNode {
 public:
  Folder(const std::map<std::string, std::vector<std::string>>* folders, const std::string& at,
         const std::string& folderName)
      : table(folders), where(at) {
    name = testutil::U(folderName);
    listable = 1;
  }
  void ListChildren() override {
    // Counted before the lookup, so a listing that finds nothing counts as well.
    ++listings;
    const auto found = table->find(where);
    if (found == table->end()) return;
    // Each child's path is its parent's path, a slash and the name. The root sits at "", so its
    // sub-folder Music looks itself up as "/Music", which is how the tables must spell it.
    for (const std::string& sub : found->second) AddChild(new Folder(table, where + "/" + sub, sub));
  }
  const std::map<std::string, std::vector<std::string>>* table;
  std::string where;
  int32_t listings = 0;
};

std::string Names(const YTreeViewItem& node) {
  std::string out;
  for (const YTreeViewItem* child : node.children) out += (out.empty() ? "" : "|") + testutil::S(child->GetKey());
  return out;
}

TEST(DirectoryTreeNode, SubFoldersSortInNaturalOrderAndKeepTheOrderOfEqualNames) {
  // The expected order is Python's stable sort on accent-stripped, case-folded names with
  // the numbers that start a word compared by value.
  const std::map<std::string, std::vector<std::string>> table{
      {"", {"Take 10", "take 9", "Take 9", "\xC3\x89t\xC3\xA9", "ete 2", "Zeta", "alpha", "beta 10", "Beta 2", "B"}}};
  Folder root(&table, "", "");
  root.listable = 1;
  root.Expand();
  EXPECT_EQ(Names(root), "alpha|B|Beta 2|beta 10|\xC3\x89t\xC3\xA9|ete 2|take 9|Take 9|Take 10|Zeta");
  // Listed once; the links follow the order.
  root.Expand();
  EXPECT_EQ(root.listings, 1);
  EXPECT_EQ(root.children[0]->next, root.children[1]);
  EXPECT_EQ(root.children[9]->next, nullptr);
  EXPECT_EQ(root.children[9]->previous, root.children[8]);
}

TEST(DirectoryTreeNode, PriorityComesFirstThenUnlistableFolders) {
  YDirectoryTreeNode root(T("root"));
  auto add = [&root](const char* folder, int8_t priority, uint8_t listable) {
    auto* node = static_cast<YDirectoryTreeNode*>(root.AddChild(new YDirectoryTreeNode(T(folder))));
    node->priority = priority;
    node->listable = listable;
  };
  add("a", 0, 1);
  add("b", 0, 0);
  add("z", -1, 1);
  add("c", 2, 1);
  add("d", 0, 1);
  // Lower priority wins first, so z (-1) leads and c (2) ends. Among the three at priority 0 the
  // unlistable b goes ahead, then a and d follow by name.
  root.SortChildren();
  EXPECT_EQ(Names(root), "z|b|a|d|c");
}

TEST(DirectoryTreeNode, FilesGoBeforeFoldersWhateverTheirNames) {
  YFileEntry entries[] = {{YFileEntry::kFolder, T("a")}, {0, T("z 10")}, {0, T("z 9")},
                          {YFileEntry::kFolder, T("B")}, {0, T("m")}};
  YArray<YFileEntry*> list;
  for (YFileEntry& e : entries) list.Add(&e);
  SortFileEntries(list);
  std::string out;
  for (const YFileEntry* e : list) out += testutil::S(e->name) + "|";
  EXPECT_EQ(out, "m|z 9|z 10|a|B|");
}

TEST(DirectoryTreeNode, ASavedSelectionOfAFolderThatIsGoneSelectsItsNearestAncestor) {
  const std::map<std::string, std::vector<std::string>> table{{"", {"Music", "Docs"}}, {"/Music", {"Live"}}};
  Folder root(&table, "", "");
  root.listable = 1;
  YXmlItem state;
  YXmlItem* selected = state.AppendSubItem(T("selected"));
  // The ids form a path from the top. "music" matches Music despite its case, Live is found below
  // it, and "Gone" matches nothing, so the walk stops at Live.
  for (const char* id : {"music", "Live", "Gone"}) {
    YVariant v;
    v.SetText(T(id));
    selected->AppendSubItem(T("item"))->SetAttribute("id", v);
  }
  const YDirectoryTreeNode* reached = FindSavedSelection(&root, state);
  EXPECT_EQ(testutil::S(reached->name), "Live");
  EXPECT_EQ(testutil::S(reached->parent->GetKey()), "Music");
  // Without a path the root is reached.
  YXmlItem empty;
  EXPECT_EQ(FindSavedSelection(&root, empty), &root);
}

TEST(DirectoryTreeNode, ClosingBelowForgetsTheChildrenSoThatOpeningListsThemAfresh) {
  const std::map<std::string, std::vector<std::string>> table{{"", {"Music"}}, {"/Music", {"Live", "Studio"}}};
  Folder root(&table, "", "");
  root.listable = 1;
  root.SetOpenBelow(true);
  auto* music = static_cast<Folder*>(root.children[0]);
  EXPECT_TRUE(music->IsOpen());
  EXPECT_EQ(Names(*music), "Live|Studio");
  root.SetOpenBelow(false);
  EXPECT_FALSE(music->IsOpen());
  EXPECT_FALSE(music->IsListed());
  // The old child nodes are gone here, so a pointer to Live or Studio must not be kept across the
  // closing. Music itself stays, because the root keeps its own children.
  EXPECT_EQ(music->children.GetCount(), 0);
  root.SetOpenBelow(true);
  EXPECT_EQ(Names(*music), "Live|Studio");
  EXPECT_EQ(music->listings, 2);
  // The root has a single child, so index 3 is out of range and must throw.
  EXPECT_THROW(root.RemoveChildAt(3, false, true), YException);
}

}  // namespace
