// The presets window's folder nodes and list filling over small presets trees: folder
// order, search, favourites, duplicate repair, sorting and the recursive listing.
#include "presets/ypresetlistfill.h"

#include <gtest/gtest.h>

#include <string>

#include "core/yvariant.h"
#include "gui/controls/ycaptionlistitem.h"
#include "preset_fixture.h"
#include "presets/ypresetfoldernode.h"
#include "presets/ypresetmanager.h"

using presettest::Folder;
using presettest::Preset;
using testutil::S;
using testutil::U;

namespace {

struct Entries {
  // The listing fills the array with raw pointers that belong to the caller, so this helper
  // deletes them when its scope ends.
  ~Entries() {
    for (int32_t i = 0; i < items.GetCount(); ++i) delete items[i];
  }
  std::string Names() const {
    std::string out;
    for (int32_t i = 0; i < items.GetCount(); ++i) {
      if (!out.empty()) out += ",";
      out += S(items[i]->GetText());
    }
    return out;
  }
  YArray<YCaptionListItem*> items;
};

void SetText(YXmlItem& item, const char* key, const char* text) {
  YVariant v;
  v.SetText(U(text));
  item.SetAttribute(YHashedName(YString::ConstructFromAscii(key)), v);
}

std::string ChildNames(const YPresetFolderNode& node) {
  std::string out;
  for (int32_t i = 0; i < node.children.GetCount(); ++i) {
    if (!out.empty()) out += ",";
    out += S(static_cast<YPresetFolderNode*>(node.children[i])->name);
  }
  return out;
}

TEST(PresetFolderNode, BuildsFoldersInFoldedNameOrderAndHidesTheRandomizer) {
  YXmlItem root;
  Folder(root, "b");
  YXmlItem* upper = Folder(root, "A");
  Folder(root, "a");
  Folder(root, "randomizer");
  Folder(*upper, "Inner");
  for (bool design : {false, true}) {
    // Set before the build, because the build decides whether the randomizer folder gets a node.
    // Each pass builds new nodes over the same unchanged tree.
    PresetDesignMode() = design;
    YPresetFolderNode top;
    top.Build(root);
    EXPECT_EQ(ChildNames(top), design ? "A,a,b,randomizer" : "A,a,b");
    EXPECT_EQ(top.flags, 0x34);
    auto* first = static_cast<YPresetFolderNode*>(top.children[0]);
    // Comparing elements tells "A" from "a", so a node tied to the wrong folder is noticed even
    // though the names look alike.
    EXPECT_EQ(first->element, upper);
    EXPECT_EQ(first->depth, 1);
    EXPECT_EQ(ChildNames(*first), "Inner");
    // The search goes below the direct children and includes the starting node itself; a null
    // element finds nothing.
    EXPECT_EQ(top.FindByElement(upper->subItems.first), first->children[0]);
    EXPECT_EQ(top.FindByElement(&root), &top);
    EXPECT_EQ(top.FindByElement(nullptr), nullptr);
  }
  PresetDesignMode() = false;
}

TEST(PresetFolderNode, FolderWithoutNameEndsTheBuild) {
  YXmlItem root;
  // The folder has no Name attribute at all, and the build throws instead of making a node with an
  // empty name.
  root.AppendSubItem(YString("Directory"));
  YPresetFolderNode top;
  EXPECT_THROW(top.Build(root), YException);
}

TEST(PresetListFill, SearchMatchesAllWordsOfOneAlternativeInNameOrInformation) {
  YXmlItem root;
  YXmlItem* bass = Folder(root, "Bass");
  Preset(*bass, "Warm bass");
  Preset(*bass, "Bass cold");
  SetText(*Preset(*bass, "Deep"), "info", "a WARM bass line");
  YXmlItem* pads = Folder(*bass, "Pads");
  Preset(*pads, "Soft pad");
  Preset(root, "Lead");
  YPresetListView view;
  // Whether the presets carry names is worked out once from the whole tree and handed to the
  // listing through the view.
  view.named = HasNamedPresets(root);
  ASSERT_TRUE(view.named);
  struct Case {
    const char* search;
    const char* expected;
  } cases[] = {
      {"bass warm|pad", "Warm bass,Deep,Soft pad"},
      {"PAD", "Soft pad"},
      {"   ", "Warm bass,Bass cold,Deep,Soft pad,Lead"},
      {"", "Lead"},
  };
  for (const Case& c : cases) {
    Entries entries;
    const YPresetListing listing = ListFolderPresets(view, root, true, U(c.search), entries.items);
    EXPECT_EQ(entries.Names(), c.expected) << "'" << c.search << "'";
    EXPECT_EQ(listing.repairs, 0);
  }
}

TEST(PresetListFill, RepairsDuplicateNamesOnceInTheFoldersOwnListing) {
  struct Case {
    const char* first;
    const char* second;
    // Names differing only in case count as duplicates. A suffix letter is added ("pad" to "pad
    // A") or a final single letter advances ("Pad A" to "Pad B", "X" to "Y"); Z has no successor,
    // so "Z" becomes "Z A".
    const char* repaired;
  } cases[] = {{"Pad", "pad", "pad A"}, {"X", "X", "Y"}, {"Z", "Z", "Z A"}, {"", "", "X"}, {"Pad A", "Pad A", "Pad B"}};
  for (const Case& c : cases) {
    YXmlItem root;
    Preset(root, c.first);
    YXmlItem* second = Preset(root, c.second);
    YPresetListView view;
    view.named = true;
    Entries entries;
    EXPECT_EQ(ListFolderPresets(view, root, true, YString(), entries.items).repairs, 1) << c.second;
    EXPECT_EQ(presettest::Attr(*second, "name"), c.repaired);
    Entries again;
    // The new name was written into the tree, so a second listing finds nothing left to repair.
    EXPECT_EQ(ListFolderPresets(view, root, true, YString(), again.items).repairs, 0) << c.second;
  }
}

TEST(PresetListFill, FavouritesSortAndAutoOpenListing) {
  YXmlItem root;
  YXmlItem* folder = Folder(root, "Keys");
  Preset(*folder, "b");
  SetText(*Preset(*folder, "C"), "Favourite", "1");
  SetText(*Preset(*folder, "a"), "Favourite", "1");
  YXmlItem* sub = Folder(*folder, "Sub");
  Preset(*sub, "b");
  YPresetListView view;
  view.named = true;

  view.showFavouritesOnly = true;
  {
    Entries entries;
    ListFolderPresets(view, *folder, false, YString(), entries.items);
    // Filtering keeps the stored order b, C, a and merely drops b; sorting is a separate switch.
    EXPECT_EQ(entries.Names(), "C,a");
    EXPECT_EQ(entries.items[0]->caption.Get()->iconId, 109);
    // Each entry points back to its element in the tree: b is the first sub-item, so the first
    // favourite, C, is the one after it.
    EXPECT_EQ(entries.items[0]->data.pointer, folder->subItems.first->next);
  }
  view.showFavouritesOnly = false;
  view.sortByName = true;
  {
    Entries entries;
    const YPresetListing listing = ListFolderPresets(view, *folder, false, YString(), entries.items);
    // Sorting ignores case; by character code the capital C would come first.
    EXPECT_EQ(entries.Names(), "a,b,C");
    // A subfolder does exist, but this flag stays false as long as the listing does not descend
    // into it.
    EXPECT_FALSE(listing.hasSubfolders);
  }
  // Auto-open below the top lists the whole branch and repairs nothing.
  view.sortByName = false;
  view.autoOpen = true;
  {
    Entries entries;
    const YPresetListing listing = ListFolderPresets(view, *folder, false, YString(), entries.items);
    // The name b appears twice, once from Keys and once from Sub. Names need to be unique only
    // within one folder, so this mixed listing must not rename either of them.
    EXPECT_EQ(entries.Names(), "b,C,a,b");
    EXPECT_EQ(listing.repairs, 0);
    EXPECT_TRUE(listing.hasSubfolders);
  }
}

TEST(PresetListFill, NamesWithMarkupCharactersAreListedLiterally) {
  YXmlItem root;
  Preset(root, "<b>Loud</b> & \"quoted\" 'one'");
  YPresetListView view;
  view.named = true;
  Entries entries;
  ListFolderPresets(view, root, true, YString(), entries.items);
  ASSERT_EQ(entries.items.GetCount(), 1);
  // The entry must return the name as typed, with tags, ampersand and quotes intact.
  EXPECT_EQ(S(entries.items[0]->GetText()), "<b>Loud</b> & \"quoted\" 'one'");
}

TEST(PresetListFill, UnnamedPresetsAndFolderCounts) {
  YXmlItem root;
  EXPECT_FALSE(HasNamedPresets(root));
  YXmlItem* folder = Folder(root, "F");
  folder->AppendSubItem(YString("preset"));
  Preset(root, "named later");
  // The named preset comes after an unnamed one in the tree and does not make the tree count as
  // named. An empty tree is not named either.
  EXPECT_FALSE(HasNamedPresets(root));
  for (int i = 0; i < 18; ++i) Folder(*folder, "n");
  // The folder F and the 18 folders inside it make 19; the root itself is not counted, and
  // repeated names do not matter.
  EXPECT_EQ(CountPresetFolders(root), 19);
}

}  // namespace
