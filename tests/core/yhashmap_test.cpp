#include "core/yhashmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "reference_script.h"
#include "text_util.h"

using testutil::S;
using testutil::U;

namespace {

// An object that counts its own destruction.
struct Tracked : YObject {
  Tracked(int* newDeaths, int newId) : deaths(newDeaths), id(newId) {}
  ~Tracked() override { ++*deaths; }
  int* deaths;
  int id;
};

template <typename A>
bool DataInsideRecord(const A& a) {
  const char* p = reinterpret_cast<const char*>(a.data);
  const char* record = reinterpret_cast<const char*>(&a);
  return p >= record && p < record + sizeof(A);
}

int32_t StringBucketOf(const YString& key) {
  return static_cast<int32_t>(ymap::HashText(key) & 31u);
}

// Ascii keys "k0", "k1" ... that share bucket `bucket` of a string map.
std::vector<std::string> KeysInBucket(int32_t bucket, size_t n) {
  std::vector<std::string> keys;
  for (int i = 0; keys.size() < n; ++i) {
    const std::string key = "k" + std::to_string(i);
    if (StringBucketOf(U(key)) == bucket) keys.push_back(key);
  }
  return keys;
}

template <typename Bucket>
std::vector<std::string> BucketKeys(const Bucket& bucket) {
  std::vector<std::string> keys;
  for (const auto& e : bucket) keys.push_back(S(e.key));
  return keys;
}

// ---- the text hash ----

// The hash against an independent implementation, for ASCII keys and for accented keys
// (accents folded through their Unicode decomposition, which agrees with the accent table
// for these letters), stored 8-bit, inline 16-bit and on the heap.
TEST(YHashText, MatchesPython) {
  const std::vector<std::string> keys = {
      "",       "a",      "A",          "Alpha",   "module registry", "utf-8",
      "\xC3\x89" "clair",  "\xC3\xBC" "ber", "Se\xC3\xB1or", "\xC3\x85" "ngstr\xC3\xB6m",
      std::string(100, 'Q') + "tail"};
  const std::string out = testutil::RunReference("hash_text.py", keys);
  std::istringstream lines(out);
  for (const std::string& key : keys) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const uint32_t expected = static_cast<uint32_t>(std::stoul(line));
    EXPECT_EQ(ymap::HashText(U(key)), expected) << key;
  }
  // The 8-bit form of a text hashes as its 16-bit form.
  EXPECT_EQ(ymap::HashText("Alpha"), ymap::HashText(U("Alpha")));
  EXPECT_EQ(ymap::HashText("\xC9" "clair"), ymap::HashText(U("\xC3\x89" "clair")));
  EXPECT_EQ(ymap::HashText(""), 0u);
}

// ---- YStringMap ----

TEST(YStringMap, NeverInsertedAllocatesNothing) {
  YStringMap map;
  EXPECT_EQ(map.Find("anything"), nullptr);
  EXPECT_EQ(map.buckets, nullptr);
  EXPECT_EQ(map.GetCapacity(), 0);
  EXPECT_EQ(map.GetBucketCount(), 0);
  EXPECT_EQ(map.GetEntryCount(), 0);
  map.Clear(false, true);
  EXPECT_EQ(map.buckets, nullptr);
}

// Keys that differ in ASCII case or accents, in any storage kind, find each other's pair.
TEST(YStringMap, CaseAndAccentVariantsFindTheSamePair) {
  struct Case {
    YString stored;
    std::vector<YString> lookups;
  };
  const std::vector<Case> cases = {
      {"Alpha", {"ALPHA", "alpha", U("aLpHa"), YString(std::u16string(u"ALPHA").data(), 5)}},
      {U("\xC3\x89" "clair"), {"eclair", "ECLAIR", "\xC9" "CLAIR", U("\xC3\xA9" "clair")}},
      {"\xDC" "ber", {"uber", U("\xC3\xBC" "BER"), "UBER"}},
  };
  for (const Case& c : cases) {
    YStringMap map;
    map.Insert(c.stored, "value");
    EXPECT_EQ(map.GetEntryCount(), 1);
    for (const YString& lookup : c.lookups) {
      EXPECT_EQ(StringBucketOf(lookup), StringBucketOf(c.stored)) << S(lookup);
      const YString* found = map.Find(lookup);
      ASSERT_NE(found, nullptr) << S(lookup);
      EXPECT_EQ(S(*found), "value");
    }
    EXPECT_EQ(map.Find("alph"), nullptr);
    EXPECT_EQ(map.Find(""), nullptr);
  }
  // A heap-stored key (beyond the 59 inline units) against its folded variant.
  YStringMap map;
  map.Insert(U(std::string(70, 'x') + "\xC3\x85"), U(std::string(80, 'v')));
  const YString* found = map.Find(U(std::string(70, 'X') + "a"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(S(*found), std::string(80, 'v'));
}

TEST(YStringMap, DuplicateKeysGoInFrontOfTheEqualOne) {
  YStringMap map;
  map.Insert("dup", "first");
  map.Set("DUP", "second");
  EXPECT_EQ(map.GetEntryCount(), 2);
  const auto& bucket = map.GetBucket(StringBucketOf("dup"));
  ASSERT_EQ(bucket.count, 2);
  EXPECT_EQ(S(bucket[0].value), "second");
  EXPECT_EQ(S(bucket[1].value), "first");
  ASSERT_NE(map.Find("Dup"), nullptr);
}

// Keys inserted into one bucket in any order stay sorted through the scan (up to 7 pairs)
// and the bisection (8 and more), and remain findable; a key below all goes to position 0.
TEST(YStringMap, LargeBucketKeepsOrder) {
  const int32_t target = 7;
  std::vector<std::string> keys = KeysInBucket(target, 30);
  // The smallest key is inserted last, into a bucket of 29 pairs.
  std::sort(keys.begin(), keys.end());
  const std::string smallest = keys.front();
  std::vector<std::string> rest(keys.begin() + 1, keys.end());
  std::mt19937 random(5);
  std::shuffle(rest.begin(), rest.end(), random);
  // Some keys again in upper case: duplicates under the fold.
  rest.push_back(rest[3]);
  std::transform(rest.back().begin(), rest.back().end(), rest.back().begin(), ::toupper);
  rest.push_back(rest[10]);

  YStringMap map;
  int inserted = 0;
  for (const std::string& key : rest) {
    map.Insert(U(key), U("v" + key));
    ++inserted;
    const auto& bucket = map.GetBucket(target);
    ASSERT_EQ(bucket.count, inserted);
    for (int32_t i = 1; i < bucket.count; ++i) {
      ASSERT_LE(bucket[i - 1].key.CompareNoCase(0, bucket[i].key, 0, INT32_MAX), 0)
          << "after inserting " << key;
    }
  }
  const auto& bucket = map.GetBucket(target);
  EXPECT_EQ(bucket.capacity, 32);
  map.Insert(U(smallest), "smallest");
  ASSERT_EQ(S(bucket[0].key), smallest);
  EXPECT_EQ(map.GetEntryCount(), inserted + 1);
  for (const std::string& key : keys) {
    const YString* found = map.Find(U(key));
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(S(*found), key == smallest ? "smallest" : "v" + key);
  }
  // Only one bucket was used.
  for (int32_t b = 0; b < map.GetBucketCount(); ++b) {
    if (b != target) {
      EXPECT_EQ(map.GetBucket(b).count, 0);
    }
  }
}

TEST(YStringMap, ClearThenFreshBuckets) {
  YStringMap map;
  for (const std::string& key : KeysInBucket(3, 9)) map.Insert(U(key), U(std::string(90, 'h')));
  map.Insert("other", "x");
  EXPECT_EQ(map.GetBucketCount(), 32);
  EXPECT_EQ(map.GetMask(), 31);

  // Keeping the array: it is reused as it is.
  YArray<YStringPair, 4>* array = map.buckets;
  map.Clear(false, false);
  EXPECT_EQ(map.GetEntryCount(), 0);
  EXPECT_EQ(map.GetBucketCount(), 0);
  EXPECT_EQ(map.GetMask(), 0);
  EXPECT_EQ(map.GetCapacity(), 32);
  EXPECT_EQ(map.Find("other"), nullptr);
  map.Insert("again", "y");
  EXPECT_EQ(map.buckets, array);
  EXPECT_EQ(map.GetBucketCount(), 32);
  EXPECT_EQ(map.GetEntryCount(), 1);
  for (int32_t b = 0; b < 32; ++b) {
    EXPECT_EQ(map.GetBucket(b).count, b == StringBucketOf("again") ? 1 : 0);
  }

  map.Clear(false, true);
  EXPECT_EQ(map.buckets, nullptr);
  EXPECT_EQ(map.GetCapacity(), 0);
  map.Insert("third", "z");
  EXPECT_EQ(map.GetBucketCount(), 32);
  EXPECT_EQ(map.GetMask(), 31);
  ASSERT_NE(map.Find("THIRD"), nullptr);
  EXPECT_EQ(map.Find("again"), nullptr);
}

// Detaching leaves the texts to the caller but still returns the buckets' heap blocks
// (the leak checker sees it otherwise). Short keys and literal values own no heap block.
TEST(YStringMap, DetachingClearReturnsBucketStorage) {
  YStringMap map;
  for (const std::string& key : KeysInBucket(11, 12)) {
    map.Insert(YString::ConstructFromAscii(key.c_str()), "v");
  }
  ASSERT_GT(map.GetBucket(11).capacity, 4);
  map.Clear(true, false);
  EXPECT_EQ(map.GetEntryCount(), 0);
  map.Insert("x", "y");
  EXPECT_NE(map.Find("X"), nullptr);
}

// ---- YStringPointerMap ----

TEST(YStringPointerMap, RemoveOfTheOnlyPairEmptiesTheMap) {
  int deaths = 0;
  YStringPointerMap<Tracked> map;
  map.Insert("Module", new Tracked(&deaths, 1));
  EXPECT_EQ(map.GetEntryCount(), 1);
  EXPECT_FALSE(map.Remove("missing", false));
  EXPECT_EQ(map.GetEntryCount(), 1);
  EXPECT_TRUE(map.Remove("MODULE", false));
  EXPECT_EQ(map.GetEntryCount(), 0);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(map.Find("Module"), nullptr);
  EXPECT_EQ(map.GetBucket(StringBucketOf("module")).capacity, 0);

  // Remove on a map without buckets sets them up and finds nothing.
  YStringPointerMap<Tracked> empty;
  EXPECT_FALSE(empty.Remove("x", false));
  EXPECT_EQ(empty.GetBucketCount(), 32);
  EXPECT_EQ(empty.GetEntryCount(), 0);
  EXPECT_EQ(empty.Find("x"), nullptr);
}

TEST(YStringPointerMap, DuplicatesAreRemovedOnePerCall) {
  int deaths = 0;
  YStringPointerMap<Tracked> map;
  Tracked* a = new Tracked(&deaths, 1);
  Tracked* b = new Tracked(&deaths, 2);
  map.Insert(U("\xC3\x89" "t\xC3\xA9"), a);
  map.Insert("ETE", b);
  EXPECT_EQ(map.GetEntryCount(), 2);
  Tracked* found = map.Find("ete");
  EXPECT_TRUE(found == a || found == b);
  // keep: the caller takes the value.
  EXPECT_TRUE(map.Remove("\xC9t\xE9", true));
  EXPECT_EQ(map.GetEntryCount(), 1);
  EXPECT_EQ(deaths, 0);
  Tracked* left = map.Find("Ete");
  ASSERT_NE(left, nullptr);
  Tracked* removed = left == a ? b : a;
  delete removed;
  EXPECT_TRUE(map.Remove("ete", false));
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(map.GetEntryCount(), 0);
  EXPECT_EQ(map.Find("ete"), nullptr);
}

// A record that goes back to its owner instead of being deleted.
struct Record {
  int id;
};
std::vector<int> released;
struct ToPool {
  static constexpr bool kOwnsValues = true;
  static void Release(Record* r) { released.push_back(r->id); }
};

// The default map leaves values alone when cleared or destroyed; a map that owns its values
// releases them on every way out except detaching; a policy of its own replaces the release.
TEST(YStringPointerMap, ValuePolicies) {
  int deaths = 0;
  std::vector<Tracked*> values;
  for (int i = 0; i < 20; ++i) values.push_back(new Tracked(&deaths, i));
  {
    YStringPointerMap<> map;
    for (int i = 0; i < 20; ++i) map.Insert(U("n" + std::to_string(i)), values[i]);
    EXPECT_EQ(map.Find("N7"), values[7]);
    map.Clear(false, false);
    EXPECT_EQ(map.GetEntryCount(), 0);
    for (int i = 0; i < 10; ++i) map.Insert(U("n" + std::to_string(i)), values[i]);
  }
  EXPECT_EQ(deaths, 0);
  {
    YStringPointerMap<Tracked, YOwnedValues<Tracked>> map;
    for (int i = 0; i < 10; ++i) map.Insert(U("n" + std::to_string(i)), values[i]);
    map.Clear(true, false);  // detached: the values stay alive
    EXPECT_EQ(deaths, 0);
    for (int i = 0; i < 10; ++i) map.Insert(U("n" + std::to_string(i)), values[i]);
    map.Clear(false, true);
    EXPECT_EQ(deaths, 10);
    for (int i = 10; i < 20; ++i) map.Insert(U("n" + std::to_string(i)), values[i]);
    EXPECT_TRUE(map.Remove("n10", false));
    EXPECT_EQ(deaths, 11);
  }
  EXPECT_EQ(deaths, 20);

  // A pooled record released by its own function, never deleted.
  released.clear();
  Record records[3] = {{0}, {1}, {2}};
  {
    YStringPointerMap<Record, ToPool> map;
    map.Insert("a", &records[0]);
    map.Insert("b", &records[1]);
    map.Insert("c", &records[2]);
    EXPECT_TRUE(map.Remove("B", false));
    EXPECT_EQ(released, std::vector<int>{1});
    int seen = 0;
    map.ForEach([&](const YString& key, Record* r) {
      EXPECT_EQ(S(key), std::string(1, static_cast<char>('a' + r->id)));
      ++seen;
    });
    EXPECT_EQ(seen, 2);
  }
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (std::vector<int>{0, 1, 2}));
}

// ---- YPtrHashBucket and YPtrHashMap ----

TEST(YPtrHashBucket, InsertPositions) {
  struct Case {
    std::vector<int64_t> keys;
    int64_t key;
    int32_t index;
  };
  const std::vector<Case> cases = {
      {{}, 5, 0},
      {{10, 20, 20}, 20, 1},          // small: in front of the first key not below
      {{10, 20, 30}, 31, 3},
      {{10, 20, 30}, -1, 0},
      {{0, 10, 20, 30, 40, 50, 60, 70, 80}, 45, 5},   // bisection
      {{0, 10, 20, 30, 40, 50, 60, 70, 80}, 40, 4},   // meets the equal key
      {{0, 10, 20, 30, 40, 50, 60, 70, 80}, 80, 9},   // not below the last: appended
      {{0, 10, 20, 30, 40, 50, 60, 70, 80}, 0, 0},    // not above the first: position 0
      {{0, 10, 20, 30, 40, 50, 60, 70, 80}, 75, 8},
      {{INT64_MIN, -1, 0, 1, 2, 3, 4, 5}, -2, 1},
  };
  for (const Case& c : cases) {
    YPtrHashBucket bucket;
    for (int64_t k : c.keys) bucket.Add(YPtrHashEntry{k, nullptr});
    EXPECT_EQ(bucket.Insert(YPtrHashEntry{c.key, &bucket}), c.index) << c.key;
    ASSERT_EQ(bucket.count, static_cast<int32_t>(c.keys.size() + 1));
    EXPECT_EQ(bucket[c.index].object, &bucket);
    for (int32_t i = 1; i < bucket.count; ++i) EXPECT_LE(bucket[i - 1].key, bucket[i].key);
  }
  // The growth rule: 4 inline, then 8, 16.
  YPtrHashBucket bucket;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 9; ++i) {
    bucket.Insert(YPtrHashEntry{100 - i, nullptr});
    capacities.push_back(bucket.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 3, 4, 8, 8, 8, 8, 16}));
}

// Keys with the same low 32 bits share a bucket; the bucket orders them by the signed key.
TEST(YPtrHashMap, OrdersOneBucketBySignedKey) {
  int deaths = 0;
  std::vector<int64_t> keys;
  for (int64_t high = -6; high <= 6; ++high) keys.push_back(high * (int64_t{1} << 32) + 0x25);
  keys.push_back(INT64_MIN + 0x25);
  const int64_t duplicate = keys[4];
  keys.push_back(duplicate);
  std::mt19937 random(11);
  std::shuffle(keys.begin(), keys.end(), random);
  YPtrHashMap<Tracked> map;
  std::map<int64_t, int> ids;
  for (size_t i = 0; i < keys.size(); ++i) {
    map.Insert(keys[i], new Tracked(&deaths, static_cast<int>(i)));
    ids.emplace(keys[i], static_cast<int>(i));
  }
  EXPECT_EQ(map.GetEntryCount(), static_cast<int32_t>(keys.size()));
  const int32_t b = YPtrHashMapBase::BucketIndex(0x25, 31);
  const YPtrHashBucket& bucket = map.GetBucket(b);
  ASSERT_EQ(bucket.count, static_cast<int32_t>(keys.size()));
  std::vector<int64_t> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t i = 0; i < bucket.count; ++i) EXPECT_EQ(bucket[i].key, sorted[i]);
  for (const auto& [key, id] : ids) {
    Tracked* found = map.Find(key);
    ASSERT_NE(found, nullptr) << key;
    if (key != duplicate) {
      EXPECT_EQ(found->id, id);
    }
  }
  EXPECT_EQ(map.Find(0x25 + 7 * (int64_t{1} << 32)), nullptr);
  EXPECT_EQ(map.Find(0x24), nullptr);
  EXPECT_EQ(deaths, 0);
}

TEST(YPtrHashMap, SetBucketCountZeroDeletesEverything) {
  int deaths = 0;
  YPtrHashMap<Tracked> map;
  EXPECT_EQ(map.Find(1), nullptr);
  EXPECT_EQ(map.buckets, nullptr);
  for (int i = 0; i < 100; ++i) map.Insert(i * 37 - 500, new Tracked(&deaths, i));
  EXPECT_EQ(map.GetBucketCount(), 32);
  EXPECT_EQ(map.GetMask(), 31);
  map.SetBucketCount(0);
  EXPECT_EQ(deaths, 100);
  EXPECT_EQ(map.buckets, nullptr);
  EXPECT_EQ(map.GetCapacity(), 0);
  EXPECT_EQ(map.GetBucketCount(), 0);
  EXPECT_EQ(map.GetEntryCount(), 0);
  EXPECT_EQ(map.Find(-500), nullptr);
  map.Insert(5, new Tracked(&deaths, 0));
  EXPECT_EQ(map.GetBucketCount(), 32);
  EXPECT_EQ(map.GetMask(), 31);
  ASSERT_NE(map.Find(5), nullptr);
}

TEST(YPtrHashMap, BucketCountRounding) {
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {1, 1}, {2, 2}, {3, 4}, {5, 8}, {32, 32}, {33, 64}, {1000, 1024}, {-4, 0}};
  for (const auto& [n, m] : cases) {
    YPtrHashMap<Tracked> map;
    map.SetBucketCount(n);
    EXPECT_EQ(map.GetBucketCount(), m) << n;
    EXPECT_EQ(map.GetCapacity(), m) << n;
    if (m > 0) {
      EXPECT_EQ(map.GetMask(), m - 1) << n;
    }
  }
  YPtrHashMap<Tracked> map;
  EXPECT_THROW(map.SetBucketCount(INT32_MAX), std::bad_alloc);
  EXPECT_EQ(map.GetBucketCount(), 0);
  int deaths = 0;
  map.SetBucketCount(2);
  map.Insert(3, new Tracked(&deaths, 3));
  EXPECT_EQ(map.GetBucketCount(), 2);
  EXPECT_NE(map.Find(3), nullptr);
}

// Growing and shrinking move the bucket array; buckets whose entries sit inline must point
// at their new records (a stale pointer would read freed memory, which the address checker
// catches), and the buckets keep their pairs.
TEST(YPtrHashMap, ResizingRepointsInlineBuckets) {
  int deaths = 0;
  YPtrHashMap<Tracked> map;
  std::vector<int64_t> keys;
  // Bucket k holds 1 + k % 7 pairs: inline up to 4, on the heap beyond.
  for (int64_t k = 0; k < 32; ++k) {
    for (int64_t j = 0; j <= k % 7; ++j) {
      keys.push_back(k + (j << 32) - (j % 2) * (int64_t{3} << 40));  // low 32 bits: k
    }
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    map.Insert(keys[i], new Tracked(&deaths, static_cast<int>(i)));
  }
  auto expectFindable = [&](int32_t buckets) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const bool kept = (keys[i] & 0xFFFFFFFF) < buckets;
      Tracked* found = map.Find(keys[i]);
      if (kept) {
        ASSERT_NE(found, nullptr) << keys[i];
        EXPECT_EQ(found->id, static_cast<int>(i));
      }
    }
    for (int32_t b = 0; b < map.GetBucketCount(); ++b) {
      const YPtrHashBucket& bucket = map.GetBucket(b);
      EXPECT_EQ(DataInsideRecord(bucket), bucket.IsInline()) << b;
      if (bucket.count > 0 && bucket.count <= 4) {
        EXPECT_TRUE(bucket.IsInline()) << b;
      }
    }
  };
  expectFindable(32);
  const int32_t total = map.GetEntryCount();

  map.SetBucketCount(64);
  EXPECT_EQ(map.GetBucketCount(), 64);
  for (int32_t b = 32; b < 64; ++b) EXPECT_EQ(map.GetBucket(b).count, 0);
  expectFindable(32);
  map.SetBucketCount(4096);
  expectFindable(32);
  EXPECT_EQ(map.GetEntryCount(), total);
  EXPECT_EQ(deaths, 0);

  // Shrinking to 16 deletes the objects of buckets 16 to 31 and keeps the rest findable.
  int dropped = 0;
  for (int64_t k = 16; k < 32; ++k) dropped += static_cast<int>(1 + k % 7);
  map.SetBucketCount(16);
  EXPECT_EQ(deaths, dropped);
  EXPECT_EQ(map.GetEntryCount(), total - dropped);
  EXPECT_EQ(map.GetCapacity(), 16);
  expectFindable(16);
  map.Insert(16 << 4, new Tracked(&deaths, -1));  // into the 16 buckets there are
  EXPECT_EQ(map.GetEntryCount(), total - dropped + 1);
}

TEST(YPtrHashMap, ClearKeepingObjects) {
  int deaths = 0;
  std::vector<Tracked*> objects;
  YPtrHashMap<Tracked> map;
  for (int i = 0; i < 40; ++i) {
    objects.push_back(new Tracked(&deaths, i));
    map.Insert(int64_t{i} << 32, objects.back());  // all in bucket 0, on the heap
  }
  map.Clear(true, false);
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(map.GetEntryCount(), 0);
  EXPECT_EQ(map.GetBucketCount(), 0);
  EXPECT_EQ(map.GetCapacity(), 32);
  EXPECT_EQ(map.Find(0), nullptr);
  for (Tracked* t : objects) delete t;
  deaths = 0;
  map.Insert(1, new Tracked(&deaths, 1));
  map.Insert(2, new Tracked(&deaths, 2));
  map.Clear(false, true);
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(map.buckets, nullptr);
  map.Insert(3, new Tracked(&deaths, 3));
  // The destructor deletes what is left.
}

}  // namespace
