#include "gui/window/ytagtable.h"

#include <gtest/gtest.h>

namespace {

struct Counted : YTaggedObject {
  explicit Counted(int* deletions) : deleted(deletions) {}
  ~Counted() override { ++*deleted; }
  int* deleted;
};

TEST(YTagTable, ProbesFromTheMiddleUpwardAndAround) {
  int deleted = 0;
  YTagTable<16> table;
  // Entries 7 to 15 taken: the next one goes to 0.
  for (int32_t tag = 100; tag < 109; ++tag) table.Insert(tag, new Counted(&deleted));
  EXPECT_EQ(table.IndexOf(100), 7);
  EXPECT_EQ(table.IndexOf(101), 8);
  table.Insert(kTagWindowData, new Counted(&deleted));
  EXPECT_EQ(table.IndexOf(kTagWindowData), 0);
  EXPECT_EQ(YTagTable<8>::Slot(0), 3);
  EXPECT_EQ(kTagWindowData, 0x44573357);
  EXPECT_EQ(kTagNativeCursor, 0x44433357);
}

TEST(YTagTable, RemoveDeletesTheOwnedObjectAndFreesItsEntry) {
  int deleted = 0;
  YTagTable<8> table;
  auto* first = new Counted(&deleted);
  table.Insert(kTagWindowData, first);
  EXPECT_EQ(table.Find(kTagWindowData), first);
  table.Remove(kTagWindowData);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(table.Find(kTagWindowData), nullptr);
  table.Remove(kTagWindowData);
  EXPECT_EQ(deleted, 1);
  // The freed entry is the first one probed again.
  table.Insert(5, new Counted(&deleted));
  EXPECT_EQ(table.IndexOf(5), 3);
}

TEST(YTagTable, AFullTableThrowsInsteadOfProbingForEver) {
  int deleted = 0;
  {
    YTagTable<8> table;
    for (int32_t tag = 0; tag < 8; ++tag) table.Insert(tag, new Counted(&deleted));
    EXPECT_THROW(table.Insert(99, new Counted(&deleted)), YException);
    // The rejected object is not leaked, and the eight filed ones stay.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(table.Find(99), nullptr);
  }
  EXPECT_EQ(deleted, 9);
}

// A number sits beside the objects: it is found only as a number, deleting nothing when it
// goes, and a full table refuses it too.
TEST(YTagTable, NumbersShareTheTableWithObjects) {
  int deleted = 0;
  YTagTable<8> table;
  table.Insert(kTagWindowData, new Counted(&deleted));
  table.InsertValue(0, 42);
  int64_t value = -1;
  EXPECT_TRUE(table.FindValue(0, value));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_FALSE(table.FindValue(kTagWindowData, value));
  EXPECT_FALSE(table.FindValue(7, value));
  EXPECT_EQ(value, 42);
  table.Remove(0);
  EXPECT_FALSE(table.FindValue(0, value));
  for (int32_t tag = 1; tag < 8; ++tag) table.InsertValue(tag, tag);
  EXPECT_THROW(table.InsertValue(99, 1), YException);
  EXPECT_EQ(deleted, 0);
}

}  // namespace

TEST(YTagTable, AReferenceReusesItsTagsEntryOrTakesTheFirstFreeFromItsStart) {
  int deleted = 0;
  YTagTable<16> table;
  int a = 0, b = 0;
  // Entries 2 and 3 are taken by others: the reference goes to 4.
  table.FileReference(MakeTag('X', 'X', 'X', 'X'), &a, 2);
  table.Insert(MakeTag('O', 'W', 'N', 'D'), new Counted(&deleted));  // entry 7
  table.FileReference(MakeTag('Y', 'Y', 'Y', 'Y'), &a, 3);
  EXPECT_EQ(table.FileReference(kTagParameter, &a, 2), 4);
  EXPECT_EQ(table.FileReference(kTagParameter, &b, 2), 4);
  EXPECT_EQ(table.FindReference(kTagParameter, 2), &b);
  // Removing names the reference: another one's removal leaves it.
  table.RemoveReference(kTagParameter, &a, 2);
  EXPECT_EQ(table.FindReference(kTagParameter, 2), &b);
  table.RemoveReference(kTagParameter, &b, 2);
  EXPECT_EQ(table.FindReference(kTagParameter, 2), nullptr);
  // References are never deleted; the owned record still is.
  table.Clear();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(kTagParameter, 0x41524150);
}

TEST(YTagTable, AReferenceProbeOfAFullTableEnds) {
  YTagTable<8> table;
  int a = 0;
  for (int32_t tag = 0; tag < 8; ++tag) table.FileReference(tag, &a, tag);
  EXPECT_EQ(table.FileReference(kTagParameter, &a, 2), -1);
  EXPECT_EQ(table.FindReference(kTagParameter, 2), nullptr);
  // The wrap-around: the probe from the last entry goes on at the first.
  YTagTable<8> wrapping;
  wrapping.FileReference(1, &a, 7);
  EXPECT_EQ(wrapping.FileReference(2, &a, 7), 0);
}
