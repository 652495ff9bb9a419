#pragma once
// The hash maps of the framework: texts to texts (YStringMap), texts to objects
// (YStringPointerMap) and 64-bit keys to owned objects (YPtrHashMap).
//
// All three are a power-of-two array of buckets, each bucket a YArray with four inline
// entries kept sorted by key, so a lookup hashes once and then bisects one short list.
// Text keys are compared without regard to ASCII case and accents. The string maps have
// exactly 32 buckets once they hold anything and never rehash. A map allocates nothing until
// its first insertion.
//
// The maps have no lock; their owners guard them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "core/yarray.h"
#include "core/yobject.h"
#include "core/ystring.h"

// ---- entries and buckets ----

struct YStringPair {
  YString key;
  YString value;
};

struct YStringPointerEntry {
  YString key;
  void* value;
};

struct YPtrHashEntry {
  int64_t key;
  void* object;
};

// One bucket of a YPtrHashMap, in ascending order of the signed key.
class YPtrHashBucket : public YArray<YPtrHashEntry, 4> {
 public:
  YPtrHashBucket() noexcept = default;

  // Inserts pair so that the order holds and returns the index used: in a bucket of more
  // than 7 entries a key not below the last is appended, a key not above the first goes to
  // 0, otherwise bisection places it (in front of an equal key that the search meets); a
  // smaller bucket takes it in front of the first key not below it. Duplicate keys stay.
  int32_t Insert(const YPtrHashEntry& pair);
};

namespace ymap {

inline constexpr int32_t kStringBuckets = 32;

// The text hash of the string maps over the key's stored units (8-bit or 16-bit).
// Accents are folded before case so that keys that compare equal ("Éclair", "eclair")
// always hash alike; no ASCII key hashes differently for it.
uint32_t HashText(const YString& key);

// The bucket array and counts shared by the three maps. Slots 0 to bucketCount - 1 hold
// constructed buckets; the slots behind them are raw memory.
template <typename Bucket>
class BucketTable {
 public:
  using BucketType = Bucket;

  BucketTable() noexcept = default;
  BucketTable(const BucketTable&) = delete;
  BucketTable& operator=(const BucketTable&) = delete;
  ~BucketTable() {
    DropBuckets(0);
    Resize(0);
  }

  int32_t GetEntryCount() const { return entryCount; }
  int32_t GetBucketCount() const { return bucketCount; }
  int32_t GetCapacity() const { return capacity; }
  int32_t GetMask() const { return mask; }
  const Bucket& GetBucket(int32_t i) const {
    YASSERT(i >= 0 && i < bucketCount);
    return buckets[i];
  }

  // The record; read freely, change through the operations of the maps.
  Bucket* buckets = nullptr;
  int32_t capacity = 0;
  int32_t bucketCount = 0;
  int32_t mask = 0;
  int32_t entryCount = 0;

 protected:
  // Moves the array to `slots` slots (at least bucketCount), returned entirely at 0.
  void Resize(int32_t slots) {
    if (slots == capacity) return;
    if (slots == 0) {
      yarray::HeapFree(buckets, false);
      buckets = nullptr;
      capacity = 0;
      return;
    }
    buckets = static_cast<Bucket*>(yarray::HeapReallocate(
        buckets, static_cast<std::size_t>(slots) * sizeof(Bucket), false));
    capacity = slots;
    // The block moved as bytes: a bucket with inline entries still points at its old
    // record, which is gone.
    for (int32_t i = 0; i < bucketCount; ++i) {
      if (buckets[i].IsInline()) buckets[i].data = buckets[i].inlineSlots.Get();
    }
  }

  // Sets up empty buckets up to m (above bucketCount), growing the array when it is short.
  void AddBuckets(int32_t m) {
    if (capacity < m) Resize(m);
    for (int32_t i = bucketCount; i < m; ++i) ::new (static_cast<void*>(buckets + i)) Bucket();
    bucketCount = m;
  }

  // Destroys the buckets from `first` on, returning their heap blocks; entries still in them
  // are destroyed by the bucket (for the maps: only entries that own nothing but their key).
  void DropBuckets(int32_t first) {
    for (int32_t i = first; i < bucketCount; ++i) std::destroy_at(buckets + i);
    if (first < bucketCount) bucketCount = first;
  }

  // The first insertion into a string map: 32 empty buckets, mask 31.
  void EnsureStringBuckets() {
    if (bucketCount != 0) return;
    mask = kStringBuckets - 1;
    AddBuckets(kStringBuckets);
  }
};

}  // namespace ymap

// ---- YStringMap ----

// Texts to texts. Keys compare as YString::CompareNoCase does; the map owns both texts.
class YStringMap : public ymap::BucketTable<YArray<YStringPair, 4>> {
 public:
  YStringMap() noexcept = default;
  ~YStringMap() { Clear(false, true); }

  // Adds a pair in key order without looking for an equal key: a key already present gets
  // a second pair, in front of the first equal one that the insertion meets.
  void Insert(const YString& key, const YString& value);
  void Set(const YString& key, const YString& value) { Insert(key, value); }

  // The value of a pair whose key compares equal, or null.
  const YString* Find(const YString& key) const;

  // Unless detachOnly (the caller has taken the texts), releases every key and value; with
  // freeMemory also returns the bucket array. The counts and the mask become 0.
  void Clear(bool detachOnly, bool freeMemory);
};

// ---- YStringPointerMap ----

// What a YStringPointerMap does with its values. kOwnsValues: clearing and destroying the
// map release every value too; otherwise only Remove without keep lets one go. Release is
// how a value goes. A map with its own kind of value release (pooled records, records that
// free more than themselves) gives a policy of its own with the same two members.

// The default: the map does not own its values; Remove without keep deletes one.
template <typename T>
struct YDeleteOnRemove {
  static constexpr bool kOwnsValues = false;
  static void Release(T* value) {
    static_assert(sizeof(T) > 0, "values must be complete where they are deleted");
    delete value;
  }
};

// The map owns its values and deletes them when their pairs go, however they go.
template <typename T>
struct YOwnedValues {
  static constexpr bool kOwnsValues = true;
  static void Release(T* value) {
    static_assert(sizeof(T) > 0, "values must be complete where they are deleted");
    delete value;
  }
};

// The type-independent part of YStringPointerMap; values are handed to `release` (null:
// left alone). Keys compare with CompareFolded.
class YStringPointerMapBase : public ymap::BucketTable<YArray<YStringPointerEntry, 4>> {
 public:
  using ReleaseFunction = void (*)(void* value);

 protected:
  YStringPointerMapBase() noexcept = default;
  ~YStringPointerMapBase() { ClearEntries(false, true, nullptr); }

  void InsertEntry(const YString& key, void* value);
  void* FindEntry(const YString& key) const;
  bool RemoveEntry(const YString& key, ReleaseFunction release);
  void ClearEntries(bool detachOnly, bool freeMemory, ReleaseFunction release);
};

// Texts to objects of type T. The map owns its keys; what it does with values is the
// Policy's (see above). A polymorphic T needs a virtual destructor for the default policies.
template <typename T = YObject, typename Policy = YDeleteOnRemove<T>>
class YStringPointerMap : public YStringPointerMapBase {
  static_assert(!std::is_polymorphic_v<T> || std::has_virtual_destructor_v<T>,
                "values are deleted through T*, which needs a virtual destructor");

 public:
  YStringPointerMap() noexcept = default;
  ~YStringPointerMap() {
    ClearEntries(false, true, Policy::kOwnsValues ? &ReleaseValue : nullptr);
  }

  // Adds a pair in key order without looking for an equal key; callers that need unique keys
  // look up first.
  void Insert(const YString& key, T* value) { InsertEntry(key, value); }
  void Set(const YString& key, T* value) { InsertEntry(key, value); }

  // The value of a pair whose key compares equal, or null.
  T* Find(const YString& key) const { return static_cast<T*>(FindEntry(key)); }

  // Removes one pair whose key compares equal: its key is released and, unless keep (the
  // caller has taken it), its value goes through the policy's release. The value goes after
  // the pair has left the map, so its destructor finds the map without it. Returns whether a
  // pair was found; a missing key changes nothing. Sets up the 32 buckets when there are none.
  bool Remove(const YString& key, bool keep) {
    return RemoveEntry(key, keep ? nullptr : &ReleaseValue);
  }

  // Unless detachOnly, releases every key (and, for a map that owns its values, every
  // value); with freeMemory also returns the bucket array. The counts and the mask become 0.
  void Clear(bool detachOnly, bool freeMemory) {
    ClearEntries(detachOnly, freeMemory,
                 Policy::kOwnsValues && !detachOnly ? &ReleaseValue : nullptr);
  }

  // Calls f(const YString& key, T* value) for every pair, bucket by bucket in key order.
  template <typename F>
  void ForEach(F&& f) const {
    for (int32_t b = 0; b < bucketCount; ++b) {
      for (const YStringPointerEntry& e : buckets[b]) f(e.key, static_cast<T*>(e.value));
    }
  }

 private:
  static void ReleaseValue(void* value) { Policy::Release(static_cast<T*>(value)); }
};

// ---- YPtrHashMap ----

// The type-independent part of YPtrHashMap; objects go through `release` (null: kept).
class YPtrHashMapBase : public ymap::BucketTable<YPtrHashBucket> {
 public:
  using ReleaseFunction = void (*)(void* object);

  // The bucket of a key: the low 32 bits k of the key, (k ^ (k >> 7)) & mask.
  static int32_t BucketIndex(int64_t key, int32_t mask) {
    const uint32_t k = static_cast<uint32_t>(static_cast<uint64_t>(key));
    return static_cast<int32_t>((k ^ (k >> 7)) & static_cast<uint32_t>(mask));
  }

 protected:
  YPtrHashMapBase() noexcept = default;
  ~YPtrHashMapBase() { ClearEntries(nullptr, true); }

  void InsertEntry(int64_t key, void* object);
  void* FindEntry(int64_t key) const;
  void SetBuckets(int32_t n, ReleaseFunction release);
  void ClearEntries(ReleaseFunction release, bool freeArray);
};

// 64-bit keys to objects of type T that the map owns and deletes.
template <typename T = YObject>
class YPtrHashMap : public YPtrHashMapBase {
  static_assert(!std::is_polymorphic_v<T> || std::has_virtual_destructor_v<T>,
                "objects are deleted through T*, which needs a virtual destructor");

 public:
  YPtrHashMap() noexcept = default;
  ~YPtrHashMap() { ClearEntries(&DeleteObject, true); }

  // Inserts the pair in key order (32 buckets are set up first when there are none). No
  // check for an existing key.
  void Insert(int64_t key, T* object) { InsertEntry(key, object); }

  // The object of an equal key, or null.
  T* Find(int64_t key) const { return static_cast<T*>(FindEntry(key)); }

  // n for n <= 2, otherwise the smallest power of two not below n, becomes the bucket count.
  // Growing sets up empty buckets and keeps every pair where it is (no rehash: meant for an
  // empty map). Shrinking deletes the objects of the dropped buckets and refits the array,
  // returning it at 0.
  void SetBucketCount(int32_t n) { SetBuckets(n, &DeleteObject); }

  // Unless keepObjects, deletes every object; with freeArray also returns the bucket array.
  // The bucket count and the entry count become 0.
  void Clear(bool keepObjects, bool freeArray) {
    ClearEntries(keepObjects ? nullptr : &DeleteObject, freeArray);
  }

 private:
  static void DeleteObject(void* object) {
    static_assert(sizeof(T) > 0, "objects must be complete where they are deleted");
    delete static_cast<T*>(object);
  }
};
