/*
 * Drives the array templates through growth, insertion, removal, refitting, clearing and sorting,
 * and compares count, capacity and storage address with worked values. The elements are chosen so
 * that a mistake shows: texts whose reference counts reveal a missed or doubled release, objects
 * that log their id when destroyed, and doubles closer together than the sort's tolerance. The
 * logs are declared before the arrays that own such objects, because the destructors write to
 * them. Where destruction itself is tested, an inner block or an explicit delete ends the array
 * before the log is read.
 */
#include "core/yarray.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/yexception.h"
#include "core/yrealtime.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

// Tells inline storage from a heap block by address alone, so it checks IsInline independently.
// Null data gives false.
template <typename A>
bool DataInsideRecord(const A& a) {
  const char* p = reinterpret_cast<const char*>(a.data);
  const char* record = reinterpret_cast<const char*>(&a);
  return p >= record && p < record + sizeof(A);
}

// Copies just the elements between begin and end, so a comparison ignores what lies in spare
// capacity.
template <typename A>
std::vector<typename A::ValueType> Items(const A& a) {
  return std::vector<typename A::ValueType>(a.begin(), a.end());
}

// Entry i of the result is the capacity once i + 1 elements are in.
template <int N>
std::vector<int32_t> CapacitiesWhileAdding(int m) {
  YArray<int, N> a;
  std::vector<int32_t> capacities;
  for (int i = 0; i < m; ++i) {
    a.Add(i);
    capacities.push_back(a.capacity);
  }
  return capacities;
}

// The local units are gone on return, so the text must hold its own copy. The callers pass 70 to
// 100 units and then read GetReferences, which a borrowed literal would not serve.
YString LongText(char16_t unit, int n) {
  std::u16string units(static_cast<size_t>(n), unit);
  return YString(units.data(), n);
}

// Expects "Index out of range." with an empty context and code 0.
template <typename F>
void ExpectIndexOutOfRange(F&& f) {
  // ADD_FAILURE is reached when f returns normally. An exception of another type is not caught
  // here and fails the test through the framework.
  try {
    f();
    ADD_FAILURE() << "no exception";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Index out of range.");
    EXPECT_TRUE(e.context.IsEmpty());
    EXPECT_EQ(e.code, 0);
  }
}

}  // namespace

TEST(YArray, RecordLayout) {
  // These are compile-time checks, so a changed layout stops the build. With five inline 8-byte
  // slots the record takes 16 + 40 = 56 bytes.
  static_assert(sizeof(YArray<int>) == 16);
  static_assert(sizeof(YOwnedPointerArray<>) == 16);
  static_assert(sizeof(YDoubleArray) == 16);
  static_assert(sizeof(YArray<int64_t, 5>) == 16 + 5 * sizeof(int64_t));
  using TwoInline = YArray<int64_t, 2>;
  // The alias is needed because offsetof is a macro: the comma in YArray<int64_t, 2> would split
  // its arguments.
  static_assert(offsetof(TwoInline, inlineSlots) == 16);
  SUCCEED();
}

// Up to the inline count the capacity equals the request; beyond it the next power of two is
// taken, and a negative request gives 0. So 3 gives 4 without inline slots but 3 with five of
// them, while 6 gives 8 in both.
TEST(YArray, FittedCapacity) {
  struct Case {
    int64_t m;
    int32_t heapOnly, five;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 1},   {2, 2, 2},     {3, 4, 3},      {5, 8, 5},
                        {6, 8, 8}, {9, 16, 16}, {1025, 2048, 2048}, {-4, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(YArray<int>::FittedCapacity(c.m), c.heapOnly) << c.m;
    EXPECT_EQ((YArray<int, 5>::FittedCapacity(c.m)), c.five) << c.m;
  }
  EXPECT_EQ((YArray<int, 32>::FittedCapacity(33)), 64);
  // The next power of two above 2^30 is 2^31, which an int32_t capacity cannot hold, so the
  // request must fail rather than wrap to a negative number.
  EXPECT_THROW(YArray<int>::FittedCapacity((int64_t{1} << 30) + 1), std::bad_alloc);
}

TEST(YArray, GrowthOneSlotInlineThenPowersOfTwo) {
  EXPECT_EQ(CapacitiesWhileAdding<0>(9), (std::vector<int32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
  EXPECT_EQ(CapacitiesWhileAdding<4>(9), (std::vector<int32_t>{1, 2, 3, 4, 8, 8, 8, 8, 16}));
  // Index 32 holds the capacity after the 33rd Add, the first that no longer fits inline; index 64
  // follows the 65th, which overflows the heap block of 64.
  const std::vector<int32_t> c32 = CapacitiesWhileAdding<32>(65);
  EXPECT_EQ(c32[0], 1);
  EXPECT_EQ(c32[31], 32);
  EXPECT_EQ(c32[32], 64);
  EXPECT_EQ(c32[64], 128);
}

TEST(YArray, FiveInlineMovesToHeapOfEightAndBackOnShrink) {
  YArray<int, 5> a;
  EXPECT_EQ(a.data, nullptr);
  for (int i = 1; i <= 5; ++i) {
    a.Add(i * 10);
    EXPECT_EQ(a.capacity, i);
    EXPECT_TRUE(a.IsInline());
    EXPECT_TRUE(DataInsideRecord(a));
  }
  a.Add(60);
  EXPECT_EQ(a.capacity, 8);
  EXPECT_FALSE(a.IsInline());
  EXPECT_FALSE(DataInsideRecord(a));
  EXPECT_EQ(Items(a), (std::vector<int>{10, 20, 30, 40, 50, 60}));

  // The arguments after the index are keep and shrink. Going from six elements to five makes them
  // fit inline again, so the shrink moves them from the heap block back into the record.
  a.RemoveAt(2, false, true);
  EXPECT_EQ(a.capacity, 5);
  EXPECT_TRUE(DataInsideRecord(a));
  EXPECT_EQ(Items(a), (std::vector<int>{10, 20, 40, 50, 60}));
  a.RemoveAt(0, false, true);
  EXPECT_EQ(a.capacity, 4);
  EXPECT_EQ(Items(a), (std::vector<int>{20, 40, 50, 60}));
  while (!a.IsEmpty()) a.RemoveAt(a.count - 1, false, true);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.data, nullptr);
}

// Seven elements put both arrays in heap blocks of 8. Without shrink the block stays even when the
// array is empty, so later additions can reuse it and a count that would fit inline does not bring
// the data back.
TEST(YArray, ShrinkFalseKeepsCapacity) {
  YArray<int, 5> inlineFive;
  YArray<int> heapOnly;
  for (int i = 0; i < 7; ++i) {
    inlineFive.Add(i);
    heapOnly.Add(i);
  }
  while (!inlineFive.IsEmpty()) {
    inlineFive.RemoveAt(0, false, false);
    heapOnly.RemoveAt(0, false, false);
    EXPECT_EQ(inlineFive.capacity, 8);
    EXPECT_FALSE(DataInsideRecord(inlineFive));
    EXPECT_EQ(heapOnly.capacity, 8);
    EXPECT_NE(heapOnly.data, nullptr);
  }
}

TEST(YArray, ShrinkTrueRefitsHeapOnlyAndReturnsStorageAtZero) {
  YArray<int> a;
  for (int i = 0; i < 8; ++i) a.Add(i);
  std::vector<int32_t> capacities;
  while (!a.IsEmpty()) {
    a.RemoveAt(0, false, true);
    capacities.push_back(a.capacity);
  }
  // Each entry is the fitted capacity of the count left: 7, 6 and 5 elements keep 8, then 4 and 3
  // need 4, and the last three removals leave 2, 1 and 0.
  EXPECT_EQ(capacities, (std::vector<int32_t>{8, 8, 8, 4, 4, 2, 1, 0}));
  EXPECT_EQ(a.data, nullptr);
}

TEST(YArray, BadRemoveIndexThrowsAndChangesNothing) {
  YArray<int, 5> a;
  for (int i = 0; i < 6; ++i) a.Add(i);
  YStringArray texts;
  texts.Add(LongText(u'x', 70));
  texts.Add("b");
  // Index 6 equals the count: removal rejects it, although InsertAt accepts the same position as
  // an append. The data pointer is taken first to show that a rejected call does not even
  // reallocate.
  for (int32_t index : {-1, 6, 7, INT32_MIN, INT32_MAX}) {
    const int* data = a.data;
    ExpectIndexOutOfRange([&] { a.RemoveAt(index, false, true); });
    EXPECT_EQ(a.data, data);
    EXPECT_EQ(a.capacity, 8);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  }
  for (int32_t index : {-1, 2}) {
    ExpectIndexOutOfRange([&] { texts.RemoveAt(index, false, true); });
    ASSERT_EQ(texts.count, 2);
    EXPECT_EQ(texts[0].GetLength(), 70);
    // One reference means the failed removal neither released the text nor left a copy of it
    // behind.
    EXPECT_EQ(texts[0].GetReferences(), 1);
  }
}

// An index below 0 inserts at the front and one above the count appends; the return value is the
// position really used. With three elements, 3 + 7 = 10 becomes 3.
TEST(YArray, InsertAtClampsItsIndex) {
  struct Case {
    int32_t index;
    int32_t used;
    std::vector<int> result;
  };
  const Case cases[] = {
      {-3, 0, {9, 1, 2, 3}},     {INT32_MIN, 0, {9, 1, 2, 3}}, {0, 0, {9, 1, 2, 3}},
      {1, 1, {1, 9, 2, 3}},      {3, 3, {1, 2, 3, 9}},         {3 + 7, 3, {1, 2, 3, 9}},
      {INT32_MAX, 3, {1, 2, 3, 9}},
  };
  for (const Case& c : cases) {
    YArray<int, 2> a;
    a.Add(1);
    a.Add(2);
    a.Add(3);
    EXPECT_EQ(a.InsertAt(c.index, 9), c.used) << c.index;
    EXPECT_EQ(Items(a), c.result) << c.index;
  }
}

TEST(YArray, SetCapacityNeverDropsElementsAndFreeReturnsStorage) {
  YArray<int, 5> a;
  for (int i = 0; i < 6; ++i) a.Add(i);
  // A request below the count is raised to the count. The result is 6, not 8, since SetCapacity
  // does not round up to a power of two as growth by Add does.
  a.SetCapacity(2);
  EXPECT_EQ(a.capacity, 6);
  a.SetCapacity(0);
  EXPECT_EQ(a.capacity, 6);
  EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  a.SetCapacity(100);
  EXPECT_EQ(a.capacity, 100);
  EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  a.Free();
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.count, 0);
  // An array stays usable after Free. This one element lies inline, so the second Free covers the
  // case without a heap block.
  a.Add(7);
  a.Free();
  EXPECT_EQ(a.data, nullptr);
}

// Records holding texts are relocated by a byte copy when they shift and when the storage
// moves between the record and the heap; their texts must come through intact and be
// released exactly once.
TEST(YArray, RecordsWithTextsSurviveRelocation) {
  struct Entry {
    YString key;
    void* value;
  };
  const YString shared = LongText(u'k', 80);
  {
    YArray<Entry, 4> bucket;
    for (int i = 0; i < 12; ++i) {
      Entry e{i % 2 == 0 ? shared : YString::ConstructFromAscii(std::to_string(i).c_str()), nullptr};
      // The index is stored as a pointer value purely as a tag and is not dereferenced. It shows
      // whether each record still carries the key it was inserted with.
      e.value = reinterpret_cast<void*>(static_cast<intptr_t>(i));
      bucket.InsertAt(0, e);
    }
    // Six of the twelve records, those with even i, share the text, and the local variable holds
    // the seventh reference. A relocation that also copied or released texts would change this
    // number.
    EXPECT_EQ(shared.GetReferences(), 7);
    EXPECT_EQ(bucket.capacity, 16);
    for (int i = 0; i < 12; ++i) {
      // Every insertion goes to the front, so the order is reversed: position 0 holds record 11
      // and position 11 holds record 0.
      const int original = 11 - i;
      EXPECT_EQ(bucket[i].value, reinterpret_cast<void*>(static_cast<intptr_t>(original)));
      if (original % 2 == 0) {
        EXPECT_TRUE(bucket[i].key == shared);
      } else {
        EXPECT_EQ(S(bucket[i].key), std::to_string(original));
      }
    }
    while (bucket.count > 3) bucket.RemoveAt(0, false, true);
    EXPECT_TRUE(DataInsideRecord(bucket));
    EXPECT_TRUE(bucket[0].key == shared);
    EXPECT_EQ(S(bucket[1].key), "1");
    EXPECT_TRUE(bucket[2].key == shared);
    // Records 2, 1 and 0 remain, two of them sharing the text, which makes three references with
    // the local one. The nine removed records must have released theirs exactly once.
    EXPECT_EQ(shared.GetReferences(), 3);
  }
  EXPECT_EQ(shared.GetReferences(), 1);
}

TEST(YStringArray, AddCopiesAndRemoveReleasesUnlessKept) {
  const YString longText = LongText(u'x', 70);
  YStringArray a;
  a.Add(longText);
  a.Add("literal");
  a.Add(U("héllo"));
  EXPECT_EQ(longText.GetReferences(), 2);
  EXPECT_EQ(a[1].GetKind(), YTextKind::kBorrowed);
  EXPECT_EQ(S(a[2]), "héllo");

  a.RemoveAt(0, false, false);
  EXPECT_EQ(longText.GetReferences(), 1);
  EXPECT_EQ(S(a[0]), "literal");

  // keep: the caller has taken the record (here by a byte copy) and releases it itself.
  a.Add(longText);
  // Raw bytes are used so that no destructor runs on them by itself. The memcpy moves the
  // reference without counting it, and RemoveAt with keep skips the release, so the count stays at
  // 2 until destroy_at gives the reference back.
  alignas(YString) unsigned char taken[sizeof(YString)];
  std::memcpy(static_cast<void*>(taken), static_cast<const void*>(&a[2]), sizeof(YString));
  a.RemoveAt(2, true, true);
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(longText.GetReferences(), 2);
  std::destroy_at(reinterpret_cast<YString*>(taken));
  EXPECT_EQ(longText.GetReferences(), 1);

  a.Add(longText);
  a.Clear();
  EXPECT_EQ(longText.GetReferences(), 1);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.count, 0);
}

// The arguments refer to elements inside the array, so growth may move them and an insertion may
// shift them before they are read. The call must therefore secure the value first. Each round adds
// three texts, 2 + 40 * 3 = 122 in the end, which passes through several reallocations; the vector
// mirrors every step.
TEST(YStringArray, AddingItsOwnItemsAcrossGrowth) {
  YStringArray a;
  a.Add(LongText(u'a', 100));
  a.Add("b");
  std::vector<std::string> mirror{std::string(100, 'a'), "b"};
  for (int i = 0; i < 40; ++i) {
    a.Add(a[1]);
    mirror.push_back(mirror[1]);
    a.InsertAt(1, a[a.count - 1]);
    mirror.insert(mirror.begin() + 1, mirror.back());
    a.InsertAt(0, a[0]);
    mirror.insert(mirror.begin(), mirror.front());
  }
  std::vector<std::string> texts;
  for (const YString& s : a) texts.push_back(S(s));
  EXPECT_EQ(texts, mirror);
}

namespace {

// Appends its id when destroyed, which shows both whether and in what order an owner deletes. The
// log must outlive the object.
struct Tracked : YObject {
  Tracked(std::vector<int>* newLog, int newId) : log(newLog), id(newId) {}
  ~Tracked() override { log->push_back(id); }
  std::vector<int>* log;
  int id;
};

// Hands ownership to the array. In an array that starts empty, the id equals the index.
void FillTracked(YOwnedPointerArray<Tracked>& a, std::vector<int>* log, int n) {
  for (int i = 0; i < n; ++i) a.Add(new Tracked(log, i));
}

}  // namespace

TEST(YOwnedPointerArray, DeletesThroughTheVirtualDestructor) {
  std::vector<int> log;
  {
    YOwnedPointerArray<> objects;
    objects.Add(new Tracked(&log, 1));
    objects.Add(new Tracked(&log, 2));
    objects.Add(new Tracked(&log, 3));
    objects.RemoveAt(1, false, true);
    EXPECT_EQ(log, (std::vector<int>{2}));
    EXPECT_EQ(static_cast<Tracked*>(objects[1])->id, 3);
  }
  // The 2 comes from RemoveAt; the array's destructor then deletes what is left in index order, 1
  // before 3.
  EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
}

TEST(YOwnedPointerArray, RemoveAtKeepLeavesTheObjectToTheCaller) {
  std::vector<int> log;
  YOwnedPointerArray<Tracked> a;
  FillTracked(a, &log, 3);
  Tracked* taken = a[0];
  // With keep the slot is removed and the capacity refitted from 4 to 2, but the object is not
  // deleted. The caller must already have the pointer, since the array no longer holds it
  // afterwards.
  a.RemoveAt(0, true, true);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.capacity, 2);
  EXPECT_EQ(a[0]->id, 1);
  ExpectIndexOutOfRange([&] { a.RemoveAt(2, false, true); });
  EXPECT_TRUE(log.empty());
  delete taken;
  EXPECT_EQ(log, (std::vector<int>{0}));
}

TEST(YOwnedPointerArray, ClearDetachOnlyKeepsObjectsAndStorage) {
  std::vector<int> log;
  YOwnedPointerArray<Tracked> a;
  FillTracked(a, &log, 5);
  // The pointers are copied out first because the detaching Clear nulls at least the first slot
  // and resets the count; without the copies the five objects could not be deleted.
  std::vector<Tracked*> objects(a.begin(), a.end());
  Tracked** data = a.data;
  a.Clear(true, false);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 8);
  EXPECT_EQ(a.data, data);
  EXPECT_EQ(a.data[0], nullptr);
  for (Tracked* t : objects) delete t;
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4}));

  log.clear();
  FillTracked(a, &log, 3);
  // The first argument decides whether objects are merely detached, the second whether the storage
  // is returned. Here the objects are deleted in index order and the block of 8 stays for reuse.
  a.Clear(false, false);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(a.capacity, 8);
  a.Clear(false, true);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.capacity, 0);
}

// SetCount can shorten the array but not lengthen it: 7 on six objects changes nothing, and -2
// acts as 0. The dropped objects are deleted in index order and the capacity is refitted, so 3
// deletes 3, 4 and 5 and leaves room for 4.
TEST(YOwnedPointerArray, SetCountTruncatesAndRefits) {
  struct Case {
    int32_t n;
    bool detachOnly;
    int32_t count, capacity;
    std::vector<int> deleted;
  };
  const Case cases[] = {
      {7, false, 6, 8, {}},      {6, false, 6, 8, {}},          {5, false, 5, 8, {5}},
      {3, false, 3, 4, {3, 4, 5}}, {2, true, 2, 2, {}},         {1, false, 1, 1, {1, 2, 3, 4, 5}},
      {0, false, 0, 0, {0, 1, 2, 3, 4, 5}}, {-2, false, 0, 0, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    std::vector<int> log;
    YOwnedPointerArray<Tracked> a;
    FillTracked(a, &log, 6);
    std::vector<Tracked*> objects(a.begin(), a.end());
    a.SetCount(c.n, c.detachOnly);
    EXPECT_EQ(a.count, c.count) << c.n;
    EXPECT_EQ(a.capacity, c.capacity) << c.n;
    EXPECT_EQ(log, c.deleted) << c.n;
    if (c.capacity == 0) {
      EXPECT_EQ(a.data, nullptr);
    }
    for (int i = 0; i < a.count; ++i) EXPECT_EQ(a[i], objects[i]);
    if (c.detachOnly) {
      // Detached objects belong to the test again, so those past the new count are deleted here;
      // the array's destructor handles the rest.
      for (int i = c.n; i < 6; ++i) delete objects[i];
    }
  }
}

TEST(YOwnedPointerArray, OwnsNestedArrays) {
  std::vector<int> log;
  {
    YOwnedPointerArray<YOwnedPointerArray<Tracked>> groups;
    for (int g = 0; g < 3; ++g) {
      auto* group = new YOwnedPointerArray<Tracked>;
      group->Add(new Tracked(&log, g * 10));
      group->Add(new Tracked(&log, g * 10 + 1));
      groups.Add(group);
    }
    EXPECT_EQ(groups[2]->GetCount(), 2);
    EXPECT_EQ((*groups[2])[1]->id, 21);
  }
  // Destroying the outer array deletes each inner array, whose own destructor deletes its objects.
  // Both levels go in index order, hence 0 and 1 before 10.
  EXPECT_EQ(log, (std::vector<int>{0, 1, 10, 11, 20, 21}));
}

namespace {

// Looks at its own slot in the owner while being destroyed and records whether it is already null.
// That order matters when a destructor looks through the table: it must not find a pointer to an
// object half destroyed.
struct Slotted : YObject {
  Slotted(YOwnedObjectArray16<>* newOwner, int newIndex, std::vector<int>* newLog,
          std::vector<bool>* newNulled)
      : owner(newOwner), index(newIndex), log(newLog), nulled(newNulled) {}
  ~Slotted() override {
    log->push_back(index);
    nulled->push_back(owner->slots[index] == nullptr);
  }
  YOwnedObjectArray16<>* owner;
  int index;
  std::vector<int>* log;
  std::vector<bool>* nulled;
};

}  // namespace

TEST(YOwnedObjectArray16, DestroysSlotFifteenFirstAndNullsEachSlotFirst) {
  std::vector<int> log;
  std::vector<bool> nulled;
  std::vector<int> expected;
  {
    auto* table = new YOwnedObjectArray16<>;
    for (int i = 0; i < 16; ++i) {
      // One slot stays empty to show that destruction passes over null; the remaining fifteen
      // objects give the fifteen entries checked below.
      if (i == 7) continue;
      table->Set(i, new Slotted(table, i, &log, &nulled));
    }
    for (int i = 15; i >= 0; --i) {
      if (i != 7) expected.push_back(i);
    }
    EXPECT_EQ(table->Get(7), nullptr);
    delete table;
  }
  EXPECT_EQ(log, expected);
  EXPECT_EQ(nulled, std::vector<bool>(15, true));
}

TEST(YOwnedObjectArray16, SetReplacesAndDeletesTheOldObject) {
  std::vector<int> log;
  YOwnedObjectArray16<Tracked> table;
  auto* first = new Tracked(&log, 1);
  table.Set(3, first);
  // Setting the pointer that is already there must not delete it, or the slot would be left with a
  // dangling object.
  table.Set(3, first);
  EXPECT_TRUE(log.empty());
  table.Set(3, new Tracked(&log, 2));
  EXPECT_EQ(log, (std::vector<int>{1}));
  EXPECT_EQ(table.Get(3)->id, 2);
  EXPECT_EQ(table.Get(-1), nullptr);
  EXPECT_EQ(table.Get(16), nullptr);
  // This object lives on the stack, so the table must reject the index without taking ownership or
  // deleting it. Get, in contrast, answers null for an index outside 0 to 15.
  Tracked outside(&log, 9);
  ExpectIndexOutOfRange([&] { table.Set(16, &outside); });
  table.Set(3, nullptr);
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

namespace {

// Checks every heap block, not just the first, because both growth and a shrinking refit can
// allocate a new one. Inline storage is left out: its address follows from where the record lies.
template <typename A, typename V>
void ExpectAlignedThroughGrowthAndShrink(V value) {
  A a;
  for (int i = 0; i < 300; ++i) {
    a.Add(value);
    if (!a.IsInline()) {
      ASSERT_EQ(reinterpret_cast<uintptr_t>(a.data) % 32, 0u) << i;
    }
  }
  while (!a.IsEmpty()) {
    a.RemoveAt(a.count - 1, false, true);
    if (a.capacity > A::kInlineCount) {
      ASSERT_EQ(reinterpret_cast<uintptr_t>(a.data) % 32, 0u) << a.count;
    }
  }
}

}  // namespace

TEST(YArray, AlignedInstancesKeepHeapBlocksOn32Bytes) {
  ExpectAlignedThroughGrowthAndShrink<YFloatArray>(1.5f);
  ExpectAlignedThroughGrowthAndShrink<YDoubleArray>(2.5);
  ExpectAlignedThroughGrowthAndShrink<YPointerArray<>>(static_cast<void*>(nullptr));
  ExpectAlignedThroughGrowthAndShrink<YArray<double, 8, YArrayHeap::kAligned32>>(1.0);
  ExpectAlignedThroughGrowthAndShrink<YArray<uint8_t, 8, YArrayHeap::kAligned32>>(uint8_t{7});
  // A 24-byte element does not divide 32, so the alignment is a property of the block's start and
  // not of each element.
  struct Argument {
    int64_t a, b, c;
  };
  ExpectAlignedThroughGrowthAndShrink<YArray<Argument, 1, YArrayHeap::kAligned32>>(Argument{});
}

TEST(YFloatArray, AppendFill) {
  struct Step {
    int32_t n;
    float value;
    int32_t count, capacity;
  };
  // A count of 0 or less appends nothing and leaves the capacity alone. Otherwise the new total is
  // fitted: 3 + 2 = 5 needs 8, 5 + 3 fills it exactly, and one more takes 16.
  const Step steps[] = {{3, 0.5f, 3, 4}, {0, 9.0f, 3, 4},   {-1, 9.0f, 3, 4},
                        {2, 1.5f, 5, 8}, {3, 2.5f, 8, 8},   {1, 3.5f, 9, 16}};
  YFloatArray a;
  std::vector<float> expected;
  for (const Step& s : steps) {
    a.AppendFill(s.n, s.value);
    for (int i = 0; i < s.n; ++i) expected.push_back(s.value);
    EXPECT_EQ(a.count, s.count);
    EXPECT_EQ(a.capacity, s.capacity);
    EXPECT_EQ(Items(a), expected);
  }
}

// Growth by zeros takes a block that reads zero already: what the old block held beyond the
// count must not come along, zeros appended within the capacity are written, and -0 is not
// taken for +0. The large steps get pages of their own.
TEST(YFloatArray, AppendFillOfZerosNeverShowsOldStorage) {
  YFloatArray a;
  a.AppendFill(5, 7.0f);
  a.count = 2;  // 7s left beyond the count
  a.AppendFill(10, 0.0f);
  EXPECT_EQ(a.capacity, 16);
  std::vector<float> expected = {7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Items(a), expected);

  // Spare room is filled with 5s so that zeros appended without reallocation must really be
  // written: 3 + 4 = 7 elements still fit in 16.
  std::fill(a.data + 3, a.data + a.capacity, 5.0f);
  a.count = 3;
  a.AppendFill(4, 0.0f);  // within the capacity
  EXPECT_EQ(Items(a), (std::vector<float>{7, 7, 0, 0, 0, 0, 0}));

  a.AppendFill(20, -0.0f);
  EXPECT_EQ(a.capacity, 32);
  // Negative zero compares equal to positive zero, so just the sign bit can show that the shortcut
  // for zeros was not taken.
  for (int32_t i = 7; i < a.count; ++i) EXPECT_TRUE(std::signbit(a[i])) << i;

  std::fill(a.data, a.data + a.capacity, 3.0f);
  a.count = 1;
  // 1 + 100000 elements round up to 2^17 = 131072. The one old element must be carried into the
  // new block while the 3s beyond the count stay behind.
  a.AppendFill(100000, 0.0f);
  EXPECT_EQ(a.capacity, 131072);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data) % 32, 0u);
  EXPECT_EQ(a[0], 3.0f);
  EXPECT_EQ(std::count(a.begin() + 1, a.end(), 0.0f), 100000);
  a.Free();
}

TEST(YArray, SetCountZeroedGivesZerosInTheFittedCapacity) {
  struct Step {
    int32_t n;
    int32_t capacity;
  };
  // In place (same capacity), a smaller fresh block, a large one, inline, nothing.
  const Step steps[] = {{5, 8}, {3, 4}, {50000, 65536}, {2, 2}, {0, 0}, {7, 8}};
  YArray<double, 2, YArrayHeap::kAligned32> a;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.n);
    for (int32_t i = 0; i < 8; ++i) a.Add(1.5);  // something to clear first
    a.SetCountZeroed(s.n);
    EXPECT_EQ(a.count, s.n);
    EXPECT_EQ(a.capacity, s.capacity);
    EXPECT_EQ(std::count(a.begin(), a.end(), 0.0), s.n);
    if (a.capacity > 2) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data) % 32, 0u);
    }
    // Drops the elements but not the storage, so the next round starts from the block this step
    // left. After the step with 3, for example, the eight additions first grow the block from 4 to
    // 8.
    a.count = 0;
  }
}

// Cleared again in place, a large array's pages are given back rather than written, so a
// buffer that a second set-up clears stays out of memory until used; on the audio thread the
// zeros are written (no system call there). Either way every element reads zero.
TEST(YArray, ClearingAgainGivesPagesBackOffTheAudioThread) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  auto resident = [&](const YFloatArray& a) {
    // Rounds down to whole pages. For 65536 floats that is 262144 bytes, or 64 pages of 4096
    // bytes.
    const std::size_t bytes = static_cast<std::size_t>(a.count) * sizeof(float) / page * page;
    std::vector<unsigned char> states(bytes / page);
    // mincore fills one byte per page and fails unless the address lies on a page boundary, so a
    // result of 0 also shows that the block starts on one. The low bit of each byte means
    // resident.
    EXPECT_EQ(mincore(a.data, bytes, states.data()), 0);
    return std::count_if(states.begin(), states.end(), [](unsigned char s) { return (s & 1) != 0; });
  };
  for (const bool audio : {false, true}) {
    SCOPED_TRACE(audio ? "audio thread" : "set-up");
    YFloatArray a;
    // 65536 is itself a power of two, so the second call with the same count fits the same
    // capacity and can clear the block in place; the address check below relies on that.
    a.SetCountZeroed(1 << 16);
    std::fill(a.begin(), a.end(), 2.5f);
    const float* before = a.data;
    {
      // The pointer lets the mark exist in just one of the two rounds, and the closing brace ends
      // it before the fill and ZeroElements that follow.
      std::unique_ptr<YAudioThreadScope> mark;
      if (audio) mark = std::make_unique<YAudioThreadScope>();
      a.SetCountZeroed(1 << 16);
    }
    EXPECT_EQ(a.data, before);
    EXPECT_EQ(std::count(a.begin(), a.end(), 0.0f), 1 << 16);
    // Writing first brings the pages into memory; otherwise a resident count of 0 would prove
    // nothing about ZeroElements.
    std::fill(a.begin(), a.end(), 1.0f);
    a.ZeroElements();
    // Checked before anything reads them: a read maps them again.
    if (!audio) EXPECT_EQ(resident(a), 0);
    EXPECT_EQ(std::count(a.begin(), a.end(), 0.0f), 1 << 16);
    // An inline array and an empty one are cleared as well.
    YArray<int32_t, 4> small;
    for (int32_t i = 1; i <= 3; ++i) small.Add(i);
    small.ZeroElements();
    EXPECT_EQ(std::count(small.begin(), small.end(), 0), 3);
    YFloatArray none;
    none.ZeroElements();
    EXPECT_EQ(none.count, 0);
  }
}

TEST(YPointerArray, AssignFitsTheCapacityExactly) {
  int cells[9];
  YPointerArray<int> source;
  for (int& c : cells) source.Add(&c);
  struct Case {
    int32_t count, capacity;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{5, 8}, Case{9, 16}}) {
    YPointerArray<int> other;
    for (int i = 0; i < c.count; ++i) other.Add(&cells[i]);
    YPointerArray<int> target;
    // The target starts with five other pointers in a block of 8, so assigning fewer has to shrink
    // it and assigning none has to return the storage.
    for (int i = 0; i < 5; ++i) target.Add(&cells[8 - i]);
    target.Assign(other);
    EXPECT_EQ(target.count, c.count);
    EXPECT_EQ(target.capacity, c.capacity);
    EXPECT_EQ(Items(target), Items(other));
    if (c.count == 0) {
      EXPECT_EQ(target.data, nullptr);
    }
  }
  // Self-assignment must keep the elements; emptying the target before copying would lose them.
  source.Assign(source);
  EXPECT_EQ(source.count, 9);
  EXPECT_EQ(source[8], &cells[8]);
}

namespace {

std::vector<double> Sorted(const std::vector<double>& values) {
  YDoubleArray a;
  for (double v : values) a.Add(v);
  a.Sort();
  return Items(a);
}

// Values in ten groups (the integer part); inside a group they differ by less than 1e-10
// and fall with the index, so only a stable sort by group gives the expected order.
std::vector<double> GroupedValues(int n, uint32_t seed, std::vector<int>* groups) {
  std::mt19937 random(seed);
  std::vector<double> values;
  for (int i = 0; i < n; ++i) {
    const int group = static_cast<int>(random() % 10);
    groups->push_back(group);
    // The largest offset is 70001 * 1e-15, about 7e-11, so members of a group stay within the
    // tolerance of 1e-10 even at the largest size used.
    values.push_back(group + (n - i) * 1e-15);
  }
  return values;
}

std::vector<double> StableByGroup(const std::vector<double>& values,
                                  const std::vector<int>& groups) {
  // Sorts indices by group number and does not compare the values, so the expected order does not
  // depend on the tolerance under test.
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return groups[a] < groups[b]; });
  std::vector<double> result;
  for (size_t i : order) result.push_back(values[i]);
  return result;
}

}  // namespace

TEST(YDoubleArray, SortExamples) {
  struct Case {
    std::vector<double> in, out;
  };
  // Values 5e-11 apart count as equal and keep their order, even when the larger comes first;
  // values 2e-10 apart are swapped. The 0.5 still moves ahead of a pair that counts as equal.
  const Case cases[] = {
      {{}, {}},
      {{3.0}, {3.0}},
      {{1.0, 1.0 + 5e-11, 0.5}, {0.5, 1.0, 1.0 + 5e-11}},
      {{1.0 + 5e-11, 1.0}, {1.0 + 5e-11, 1.0}},
      {{1.0 + 2e-10, 1.0}, {1.0, 1.0 + 2e-10}},
      {{3, -1, 2, 2, -7, 0}, {-7, -1, 0, 2, 2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(c.in), c.out);
}

TEST(YDoubleArray, SortIsStableAtEverySize) {
  // 25599 and 25600 lie on either side of kSortStackLimit, and 1024 and 1025 on either side of a
  // power of two.
  for (int n : {2, 3, 17, 1000, 1024, 1025, 25599, 25600, 70001}) {
    std::vector<int> groups;
    const std::vector<double> values = GroupedValues(n, static_cast<uint32_t>(n), &groups);
    EXPECT_EQ(Sorted(values), StableByGroup(values, groups)) << n;
  }
}

TEST(YDoubleArray, SortBelowAndAtTheStackLimitAgree) {
  std::vector<int> groups;
  std::vector<double> below = GroupedValues(YDoubleArray::kSortStackLimit - 1, 7, &groups);
  std::vector<double> at = below;
  // 1e9 exceeds every other value, so from the front it must travel to the very end while the rest
  // keep their order. The sorted shorter input plus 1e9 is therefore the exact answer for the size
  // at the limit.
  at.insert(at.begin(), 1e9);
  ASSERT_EQ(at.size(), 25600u);
  std::vector<double> expected = Sorted(below);
  expected.push_back(1e9);
  EXPECT_EQ(Sorted(at), expected);
}

TEST(YDoubleArray, SortsOnOtherThreads) {
  std::vector<int> groups;
  const std::vector<double> values = GroupedValues(5000, 3, &groups);
  const std::vector<double> expected = StableByGroup(values, groups);
  std::vector<double> results[2];
  // Each thread sorts an array of its own and writes a separate element of results, so the sorts
  // can overlap without sharing data through the test. The joins must come before the results are
  // read.
  std::thread first([&] { results[0] = Sorted(values); });
  std::thread second([&] { results[1] = Sorted(values); });
  first.join();
  second.join();
  EXPECT_EQ(results[0], expected);
  EXPECT_EQ(results[1], expected);
}
