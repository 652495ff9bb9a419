// The plain caption row: state bits, user data ownership and the folded text compare that
// the list sorts and searches with.
#include "gui/controls/ycaptionlistitem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "text_util.h"

using testutil::U;

namespace {

// Counts destructions through a pointer, so the number outlives the object.
struct Tracked {
  explicit Tracked(int* counter) : deaths(counter) {}
  ~Tracked() { ++*deaths; }
  int* deaths;
};

TEST(CaptionListItem, NewItemIsEnabledWithACheckBoxAndAWrappingLeftCaption) {
  YCaptionListItem item(U("Warm bass"));
  uint8_t state = 0;
  item.GetState(state);
  // The compare is exact: bits 0x20 and 0x04 are set and no other, so a further default bit would
  // fail here.
  EXPECT_EQ(state, 0x24);
  ASSERT_NE(item.caption.Get(), nullptr);
  EXPECT_EQ(item.caption.Get()->options & 0x10, 0x10);
  EXPECT_EQ(item.caption.Get()->alignment, 1);
  EXPECT_EQ(testutil::S(item.GetText()), "Warm bass");
}

TEST(CaptionListItem, ComparesWithoutRegardToCaseAndAccents) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Pad", "pad", 0}, {"Caf\xC3\xA9", "CAFE", 0}, {"Bass", "Pad", -1}, {"pad 2", "Pad", 1},
  };
  for (const Case& c : cases) {
    YCaptionListItem a(U(c.a));
    YCaptionListItem b(U(c.b));
    const int got = a.Compare(b);
    // Only the sign of the result is specified, so any negative or positive number is reduced to
    // -1 or 1.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " / " << c.b;
    const int text = a.CompareText(U(c.b));
    EXPECT_EQ((text > 0) - (text < 0), c.sign) << c.a << " / " << c.b;
  }
}

TEST(CaptionListItem, StableSortKeepsTheOrderOfEqualTexts) {
  // The last literal is split because a hex escape takes every hex digit that follows, and the d
  // would become part of it.
  YCaptionListItem first(U("pad")), second(U("Bass")), third(U("PAD")), fourth(U("p\xC3\xA1" "d"));
  std::vector<YCaptionListItem*> rows{&first, &second, &third, &fourth};
  std::stable_sort(rows.begin(), rows.end(),
                   [](YCaptionListItem* a, YCaptionListItem* b) { return a->Compare(*b) < 0; });
  // The three spellings of pad compare equal and keep their order behind Bass.
  EXPECT_EQ(rows, (std::vector<YCaptionListItem*>{&second, &first, &third, &fourth}));
}

TEST(CaptionListItem, DeletesOwnedDataAndLeavesBorrowedData) {
  int deaths = 0;
  // Declared after the counter, so its own destructor still has a counter to raise.
  Tracked borrowed(&deaths);
  {
    YCaptionListItem item;
    item.data.Own(new Tracked(&deaths));
    item.data2.Borrow(&borrowed);
    EXPECT_EQ(item.data.kind, YListItemData::kOwned);
    EXPECT_EQ(item.data2.kind, YListItemData::kBorrowed);
  }
  // Only the owned object died with the item.
  EXPECT_EQ(deaths, 1);
  YCaptionListItem replaced;
  replaced.data.Own(new Tracked(&deaths));
  // Putting a borrowed pointer in place of an owned one deletes the owned object at once, before
  // the item dies.
  replaced.data.Borrow(&borrowed);
  EXPECT_EQ(deaths, 2);
}

}  // namespace
