// The list's changes to a presets tree: drag moves by the dragged element whatever order
// the list shows, drops onto folders of the same tree only, favourites and child moves.
#include "presets/ypresetlistactions.h"

#include <gtest/gtest.h>

#include <string>

#include "preset_fixture.h"

using presettest::Folder;
using presettest::Preset;
using testutil::S;

namespace {

std::string Order(const YXmlItem& parent) {
  std::string out;
  for (const YXmlItem* c = parent.subItems.first; c != nullptr; c = c->next) {
    if (!out.empty()) out += ",";
    const YXmlItem& item = *c;
    const bool folder = S(item.name) == "Directory";
    out += folder ? "[" + presettest::Attr(item, "Name") + "]" : presettest::Attr(item, "name");
  }
  // The backward links must tell the same story.
  std::string back;
  for (const YXmlItem* c = parent.subItems.last; c != nullptr; c = c->previous) back = "x" + back;
  EXPECT_EQ(static_cast<int32_t>(back.size()), parent.subItems.count);
  return out;
}

TEST(PresetListActions, MoveSubItemFollowsTheRemoveThenInsertRule) {
  struct Case {
    int from;
    int to;
    const char* expected;
  } cases[] = {{0, 2, "b,c,a,d"}, {3, 0, "d,a,b,c"}, {1, -5, "b,a,c,d"}, {0, 9, "b,c,d,a"}, {2, 2, "a,b,c,d"}};
  for (const Case& c : cases) {
    YXmlItem folder;
    for (const char* n : {"a", "b", "c", "d"}) Preset(folder, n);
    MoveSubItem(folder, c.from, c.to);
    EXPECT_EQ(Order(folder), c.expected) << c.from << "->" << c.to;
  }
}

TEST(PresetListActions, DragMovesTheDraggedPresetNextToTheRowItWasDroppedOn) {
  YXmlItem folder;
  YXmlItem* p1 = Preset(folder, "p1");
  Folder(folder, "f1");
  YXmlItem* p2 = Preset(folder, "p2");
  Folder(folder, "f2");
  YXmlItem* p3 = Preset(folder, "p3");
  // The stored order shown as is: row 0 to row 2 puts the first preset in the third place,
  // after the folders that the move gathers in front.
  ASSERT_TRUE(MoveDraggedPreset(folder, p1, p3));
  EXPECT_EQ(Order(folder), "[f1],[f2],p2,p3,p1");
  // A view sorted the other way round shows p3, p2, p1: dragging row 1 (p2) onto row 2 (p1)
  // moves p2, not p3, which row 1 names in the stored order.
  ASSERT_TRUE(MoveDraggedPreset(folder, p2, p1));
  EXPECT_EQ(Order(folder), "[f1],[f2],p3,p1,p2");
  ASSERT_TRUE(MoveDraggedPreset(folder, p2, nullptr));
  EXPECT_EQ(Order(folder), "[f1],[f2],p3,p1,p2");
  ASSERT_TRUE(MoveDraggedPreset(folder, p2, p3));
  EXPECT_EQ(Order(folder), "[f1],[f2],p2,p3,p1");
}

TEST(PresetListActions, DragOfAPresetFromElsewhereChangesNothing) {
  YXmlItem folder;
  YXmlItem* own = Preset(folder, "own");
  Preset(folder, "second");
  YXmlItem other;
  YXmlItem* foreign = Preset(other, "foreign");
  EXPECT_FALSE(MoveDraggedPreset(folder, foreign, own));
  EXPECT_FALSE(MoveDraggedPreset(folder, own, foreign));
  EXPECT_FALSE(MoveDraggedPreset(folder, nullptr, own));
  EXPECT_EQ(Order(folder), "own,second");
  EXPECT_EQ(Order(other), "foreign");
}

TEST(PresetListActions, DropMovesThePresetToTheEndOfAFolderOfTheSameTreeOnly) {
  YXmlItem root;
  YXmlItem* bass = Folder(root, "Bass");
  YXmlItem* warm = Preset(*bass, "warm");
  Preset(*bass, "cold");
  YXmlItem* pads = Folder(root, "Pads");
  Preset(*pads, "soft");
  ASSERT_TRUE(DropPresetOnFolder(root, warm, pads));
  EXPECT_EQ(Order(*bass), "cold");
  EXPECT_EQ(Order(*pads), "soft,warm");
  EXPECT_EQ(warm->parent, pads);
  // Its own folder: to the end of it.
  ASSERT_TRUE(DropPresetOnFolder(root, pads->subItems.first, pads));
  EXPECT_EQ(Order(*pads), "warm,soft");

  // Another manager's tree: refused on either side.
  YXmlItem otherRoot;
  YXmlItem* otherFolder = Folder(otherRoot, "Other");
  YXmlItem* stranger = Preset(otherRoot, "stranger");
  EXPECT_FALSE(DropPresetOnFolder(root, stranger, pads));
  EXPECT_FALSE(DropPresetOnFolder(root, warm, otherFolder));
  EXPECT_FALSE(DropPresetOnFolder(root, bass, pads));
  EXPECT_EQ(Order(*pads), "warm,soft");
  EXPECT_EQ(Order(otherRoot), "[Other],stranger");
}

TEST(PresetListActions, FavouriteTogglesAnEightBitOne) {
  YXmlItem folder;
  YXmlItem* p = Preset(folder, "p");
  ToggleFavourite(*p);
  ASSERT_TRUE(p->HasAttribute(YHashedName("Favourite")));
  EXPECT_EQ(p->GetAttribute().ToInt(), 1);
  ToggleFavourite(*p);
  EXPECT_FALSE(p->HasAttribute(YHashedName("Favourite")));
}

}  // namespace
