/*
 * Checks the sorted insertions, the sorts and the event forwarding of ycontrolarrays, and the
 * ticks of the manual clock. The sort tests give items an id, index or flag that is not part of
 * the key, so that the order of equal keys becomes visible. The arrays hold pointers into vectors
 * that are filled or sized beforehand, since a vector that grew would move its items away from
 * under them. The last two tests follow work that is queued first and delivered later, by running
 * a queue or by a clock tick.
 */
#include <gtest/gtest.h>

#include <vector>

#include "control_test_util.h"
#include "core/yvariant.h"
#include "gui/controlbase/ycontrolarrays.h"
#include "gui/controlbase/ymanualclock.h"
#include "text_util.h"

using testutil::T;
using controltest::Tree;
using namespace ycontrolarrays;

namespace {

// The value is the sort key; the id tells items of equal value apart.
struct ScaleItem {
  double value;
  int32_t id;
};

std::vector<int32_t> Ids(const YArray<ScaleItem*>& items) {
  std::vector<int32_t> ids;
  for (const ScaleItem* item : items) ids.push_back(item->id);
  return ids;
}

TEST(ControlArrays, ScaleItemsGoBeforeAnEqualItemInShortListsAndAfterTheLastInLongOnes) {
  auto value = [](const ScaleItem* item) { return item->value; };
  std::vector<ScaleItem> store(12);
  YArray<ScaleItem*> shortList;
  for (int32_t i = 0; i < 3; ++i) {
    store[i] = {i * 1.0, i};
    InsertSortedByValue(shortList, &store[i], value);
  }
  store[10] = {2.0, 10};
  // The list is 0, 1, 2, and the new 2.0 goes in front of the equal item, at index 2.
  EXPECT_EQ(InsertSortedByValue(shortList, &store[10], value), 2);
  EXPECT_EQ(Ids(shortList), (std::vector<int32_t>{0, 1, 10, 2}));

  std::vector<ScaleItem> many(11);
  YArray<ScaleItem*> longList;
  for (int32_t i = 0; i < 9; ++i) {
    many[i] = {i * 1.0, i};
    InsertSortedByValue(longList, &many[i], value);
  }
  many[9] = {8.0, 9};
  // With nine items the equal 8.0 goes behind the last one instead. The switch lies somewhere
  // between these two lengths; the test does not pin it down.
  EXPECT_EQ(InsertSortedByValue(longList, &many[9], value), 9);
  many[10] = {3.5, 10};
  // 3.5 belongs between 3 at index 3 and 4 at index 4, so it takes index 4.
  EXPECT_EQ(InsertSortedByValue(longList, &many[10], value), 4);
  EXPECT_EQ(longList.GetCapacity(), 16);
}

TEST(ControlArrays, NamedValuesKeepNameOrderWithoutRegardToCase) {
  YArray<YNamedValue, 4> pairs;
  const char* names[] = {"delta", "Alpha", "charlie", "Bravo", "echo", "golf", "foxtrot", "hotel", "india"};
  for (const char* n : names) InsertSortedByName(pairs, T(n), 1);
  std::string order;
  for (const YNamedValue& p : pairs) order += static_cast<char>(p.name.GetAt(0));
  EXPECT_EQ(order, "ABcdefghi");
  // This is the insertion that shows case is ignored: compared by character code, the lower-case
  // name would land behind Bravo, at index 2.
  EXPECT_EQ(InsertSortedByName(pairs, T("beta"), 7), 1);
  EXPECT_EQ(pairs[1].value, 7);
}

struct Entry {
  YString name;
  Entry* next = nullptr;
  Entry* previous = nullptr;
};

TEST(ControlArrays, TheNamedListSortMovesEntriesAndItsEnds) {
  const char* names[] = {"pad", "Bass", "lead", "arp", "Keys"};
  std::vector<Entry> entries(5);
  for (int32_t i = 0; i < 5; ++i) {
    entries[i].name = T(names[i]);
    if (i > 0) {
      entries[i].previous = &entries[i - 1];
      entries[i - 1].next = &entries[i];
    }
  }
  Entry* first = &entries[0];
  Entry* last = &entries[4];
  // Takes both ends by reference and rewrites them: first moves from pad to arp, and last from
  // Keys to pad.
  SortNamedList(first, last);
  std::string order;
  for (Entry* e = first; e != nullptr; e = e->next) order += static_cast<char>(e->name.GetAt(0));
  EXPECT_EQ(order, "aBKlp");
  EXPECT_EQ(first->previous, nullptr);
  EXPECT_EQ(last->next, nullptr);
  EXPECT_TRUE(last->name == T("pad"));
  // A single entry is first and last at once and must come back unchanged.
  Entry alone;
  Entry* one = &alone;
  Entry* end = &alone;
  SortNamedList(one, end);
  EXPECT_EQ(one, &alone);
}

TEST(ControlArrays, SortingByOrderIsStableOnBothSidesOfTheHeapThreshold) {
  struct Item {
    int8_t order;
    int32_t index;
  };
  // The longest list below the threshold and the shortest one at it, so both ways of sorting run.
  for (int32_t n : {kSortHeapFrom - 1, kSortHeapFrom}) {
    std::vector<Item> store(n);
    YArray<Item*> items;
    for (int32_t i = 0; i < n; ++i) {
      // Gives -2, 0, 2, -1, 1 and then repeats, so the keys include negative ones and recur every
      // five items. The index grows with i, which lets the check below see whether equal keys kept
      // their order.
      store[i] = {static_cast<int8_t>((i * 7) % 5 - 2), i};
      items.Add(&store[i]);
    }
    SortByOrder(items);
    for (int32_t i = 1; i < n; ++i) {
      ASSERT_TRUE(items[i - 1]->order < items[i]->order ||
                  (items[i - 1]->order == items[i]->order && items[i - 1]->index < items[i]->index))
          << n << " at " << i;
    }
  }
}

TEST(ControlArrays, NameSortsIgnoreCaseAndKeepTheOrderOfEqualNames) {
  struct Item {
    YString name;
    int32_t id;
  };
  // Names that differ only in case, and missing ones, which sort as empty.
  const char* const names[] = {"beta", "Alpha", "BETA", nullptr, "alpha", "Gamma"};
  std::vector<Item> store;
  std::vector<YXmlItem> elements(6);
  YArray<Item*> items;
  YArray<YXmlItem*> xml;
  for (int32_t i = 0; i < 6; ++i) store.push_back({T(names[i] != nullptr ? names[i] : ""), i});
  // A separate loop, because push_back above may move the items and invalidate addresses taken
  // earlier.
  for (int32_t i = 0; i < 6; ++i) {
    items.Add(&store[i]);
    // The fourth element gets no Name attribute at all and still has to sort first, like the item
    // without a name.
    if (names[i] != nullptr) {
      YVariant text;
      text.SetText(T(names[i]));
      elements[i].SetAttribute(YHashedName("Name"), text);
    }
    // Used as a tag for the original position, read back after the sort.
    elements[i].flags = static_cast<uint8_t>(i);
    xml.Add(&elements[i]);
  }
  const std::vector<int32_t> expected{3, 1, 4, 0, 2, 5};
  SortByName(items);
  std::vector<int32_t> byName;
  for (const Item* item : items) byName.push_back(item->id);
  EXPECT_EQ(byName, expected);
  SortByNameAttribute(xml);
  std::vector<int32_t> byAttribute;
  for (const YXmlItem* item : xml) byAttribute.push_back(item->flags);
  EXPECT_EQ(byAttribute, expected);
}

TEST(ControlArrays, ForwardedArgumentsArePostedWhenTheyNameAQueueElseRunAtOnce) {
  struct Counter : YEventReceiver {
    void On(YEventArgs*) { ++calls; }
    int32_t calls = 0;
  } counter;
  YEventQueue queue;  // outlives the event that is queued on it
  YEvent<YEventArgs> target;
  target.AddHandler(&counter, &Counter::On);
  YEventArgs now;
  EXPECT_TRUE(ForwardEvent(target, &now));
  EXPECT_EQ(counter.calls, 1);
  YEventArgs later;
  // Naming a queue is what defers the call: the count stays at 1 until the queue is run, though
  // ForwardEvent returns true either way.
  later.queue = &queue;
  EXPECT_TRUE(ForwardEvent(target, &later));
  EXPECT_EQ(counter.calls, 1);
  queue.ExecutePendingEvents();
  EXPECT_EQ(counter.calls, 2);
}

TEST(ManualClock, EachPassedPeriodTicksOnceAndDeliversTheQueuedClicks) {
  Tree t;
  YControl* button = t.Add(t.window, "b", 0, 0, 20, 20);
  t.Show();
  struct Clicks : YEventReceiver {
    void On(YControlPositionArgs*) { ++calls; }
    int32_t calls = 0;
  } clicks;
  button->clickEvent.AddHandler(&clicks, &Clicks::On);
  YManualClock clock(25);
  clock.OnTick([&t] { t.native->Tick(); });
  // Press and release are only queued; the click arrives with the native window's Tick, which the
  // clock calls.
  t.native->Press(YControlEvent::kLeftDown, 5, 5);
  t.native->Press(YControlEvent::kLeftUp, 5, 5);
  EXPECT_EQ(clock.Advance(24), 0);
  EXPECT_EQ(clicks.calls, 0);
  EXPECT_EQ(clock.Advance(1), 1);
  EXPECT_EQ(clicks.calls, 1);
  // From 25 to 125 ms the periods end at 50, 75, 100 and 125, so one call makes four ticks.
  EXPECT_EQ(clock.Advance(100), 4);
  EXPECT_EQ(clock.NowMs(), 125);
}

}  // namespace
