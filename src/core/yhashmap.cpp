/*
 * Places, finds and removes entries in the sorted buckets of the three maps, and empties or
 * resizes their bucket arrays. An insertion or lookup picks a bucket by masking a hash of the key,
 * then a three-way comparison drives InsertPosition or Search inside it. Both helpers rely on the
 * bucket being sorted by that same comparison. Text keys that compare equal must also hash alike,
 * or a lookup goes to the wrong bucket.
 */
#include "core/yhashmap.h"

#include <climits>

#include "core/yfold.h"

namespace {

// The unsigned cast keeps bytes above 127 from being sign-extended: 0xE9 becomes 0x00E9, not
// 0xFFE9, and so hashes like the same unit of a wide key.
inline char16_t Unit(char c) { return static_cast<unsigned char>(c); }
inline char16_t Unit(char16_t c) { return c; }

template <typename U>
uint32_t HashUnits(const U* units, int32_t n) {
  uint32_t h = 0;
  for (int32_t i = 0; i < n; ++i) {
    h += FoldUnit(Unit(units[i]));
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}


// Where a new key goes in a bucket sorted by key; order(entry) compares the entry's key
// with the new key (<0, 0, >0). Large buckets bisect; small ones are scanned.
template <typename Bucket, typename Order>
int32_t InsertPosition(const Bucket& bucket, Order order) {
  const int32_t n = bucket.count;
  if (n > 7) {
    // A key equal to the last entry goes behind it, whereas the scan of a small bucket puts it in
    // front of its equals, so duplicates keep no insertion order.
    if (order(bucket[n - 1]) <= 0) return n;
    if (order(bucket[0]) >= 0) return 0;
    int32_t lo = 0;
    int32_t hi = n - 1;
    // Entry lo is below the new key and entry hi above it throughout, so hi is the answer once
    // they are neighbours. With keys 10, 20 to 80 and a new 45, the probes 3, 5 and 4 narrow the
    // range to 3 and 4, and 45 goes to index 4.
    while (hi - lo > 1) {
      const int32_t probe = lo + (hi - lo) / 2;
      const int32_t c = order(bucket[probe]);
      if (c == 0) return probe;
      if (c < 0) {
        lo = probe;
      } else {
        hi = probe;
      }
    }
    return hi;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (order(bucket[i]) >= 0) return i;
  }
  return n;
}

// The index of an entry whose key compares equal, or -1.
template <typename Bucket, typename Order>
int32_t Search(const Bucket& bucket, Order order) {
  int32_t lo = 0;
  // An empty bucket starts with hi at -1 and skips the loop. Among duplicates the first one probed
  // wins, which need not be the first in order: of three equal keys it is index 1.
  int32_t hi = bucket.count - 1;
  while (lo <= hi) {
    const int32_t probe = lo + (hi - lo) / 2;
    const int32_t c = order(bucket[probe]);
    if (c == 0) return probe;
    if (c < 0) {
      lo = probe + 1;
    } else {
      hi = probe - 1;
    }
  }
  return -1;
}

}  // namespace

uint32_t ymap::HashText(const YString& key) {
  return key.IsNarrow() ? HashUnits(key.GetNarrow(), key.GetLength())
                        : HashUnits(key.GetWide(), key.GetLength());
}

// ---- YStringMap ----

namespace {
// The entry is the left operand, so a negative result means it sorts before key. The lambda holds
// key by reference and must not outlive it.
auto NoCaseOrder(const YString& key) {
  return [&key](const YStringPair& e) { return e.key.CompareNoCase(0, key, 0, INT32_MAX); };
}
}  // namespace

void YStringMap::Insert(const YString& key, const YString& value) {
  EnsureStringBuckets();
  YArray<YStringPair, 4>& bucket = buckets[ymap::HashText(key) & static_cast<uint32_t>(mask)];
  bucket.InsertAt(InsertPosition(bucket, NoCaseOrder(key)), YStringPair{key, value});
  ++entryCount;
}

const YString* YStringMap::Find(const YString& key) const {
  if (bucketCount == 0) return nullptr;
  const YArray<YStringPair, 4>& bucket =
      buckets[ymap::HashText(key) & static_cast<uint32_t>(mask)];
  const int32_t i = Search(bucket, NoCaseOrder(key));
  // The pointer leads into the bucket itself, so a later insertion or Clear can invalidate it.
  return i < 0 ? nullptr : &bucket[i].value;
}

void YStringMap::Clear(bool detachOnly, bool freeMemory) {
  // The bucket heap blocks go even when the texts are detached: nobody else knows them, and
  // setting the buckets up again would lose them.
  if (detachOnly) {
    for (int32_t i = 0; i < bucketCount; ++i) buckets[i].count = 0;
  }
  // Destroying the buckets must precede Resize(0), which frees the array as raw memory. Without
  // freeMemory the slots stay allocated for the next insertion to reuse.
  DropBuckets(0);
  mask = 0;
  entryCount = 0;
  if (freeMemory) Resize(0);
}

// ---- YStringPointerMap ----

namespace {
auto FoldedOrder(const YString& key) {
  return [&key](const YStringPointerEntry& e) { return CompareFoldedTexts(e.key, key); };
}
}  // namespace

void YStringPointerMapBase::InsertEntry(const YString& key, void* value) {
  EnsureStringBuckets();
  YArray<YStringPointerEntry, 4>& bucket =
      buckets[ymap::HashText(key) & static_cast<uint32_t>(mask)];
  bucket.InsertAt(InsertPosition(bucket, FoldedOrder(key)), YStringPointerEntry{key, value});
  ++entryCount;
}

void* YStringPointerMapBase::FindEntry(const YString& key) const {
  if (bucketCount == 0) return nullptr;
  const YArray<YStringPointerEntry, 4>& bucket =
      buckets[ymap::HashText(key) & static_cast<uint32_t>(mask)];
  const int32_t i = Search(bucket, FoldedOrder(key));
  return i < 0 ? nullptr : bucket[i].value;
}

bool YStringPointerMapBase::RemoveEntry(const YString& key, ReleaseFunction release) {
  EnsureStringBuckets();
  YArray<YStringPointerEntry, 4>& bucket =
      buckets[ymap::HashText(key) & static_cast<uint32_t>(mask)];
  const int32_t i = Search(bucket, FoldedOrder(key));
  if (i < 0) return false;
  // Read before RemoveAt, which destroys the entry.
  void* value = bucket[i].value;
  bucket.RemoveAt(i, false, true);
  --entryCount;
  if (release != nullptr) release(value);
  return true;
}

void YStringPointerMapBase::ClearEntries(bool detachOnly, bool freeMemory,
                                         ReleaseFunction release) {
  for (int32_t i = 0; i < bucketCount; ++i) {
    YArray<YStringPointerEntry, 4>& bucket = buckets[i];
    if (detachOnly) {
      // As for YStringMap: the heap blocks still go.
      bucket.count = 0;
    } else if (release != nullptr) {
      for (YStringPointerEntry& e : bucket) {
        void* value = e.value;
        // Cleared first, so that a lookup made by the value's destructor gets null instead of the
        // object being destroyed.
        e.value = nullptr;
        release(value);
      }
    }
  }
  DropBuckets(0);
  mask = 0;
  entryCount = 0;
  if (freeMemory) Resize(0);
}

// ---- YPtrHashMap ----

int32_t YPtrHashBucket::Insert(const YPtrHashEntry& pair) {
  const int64_t key = pair.key;
  return InsertAt(InsertPosition(*this,
                                 [key](const YPtrHashEntry& e) {
                                   // Comparing avoids the overflow and narrowing that a
                                   // subtraction of 64-bit keys would bring.
                                   return e.key < key ? -1 : (e.key > key ? 1 : 0);
                                 }),
                  pair);
}

void YPtrHashMapBase::InsertEntry(int64_t key, void* object) {
  if (bucketCount == 0) SetBuckets(32, nullptr);
  // Key 300 with mask 31 gives 300 ^ 2 = 302, bucket 14. Keys that differ only in their high 32
  // bits share a bucket and are told apart by the full comparison.
  buckets[BucketIndex(key, mask)].Insert(YPtrHashEntry{key, object});
  ++entryCount;
}

void* YPtrHashMapBase::FindEntry(int64_t key) const {
  if (bucketCount == 0) return nullptr;
  const YPtrHashBucket& bucket = buckets[BucketIndex(key, mask)];
  const int32_t i = Search(bucket, [key](const YPtrHashEntry& e) {
    return e.key < key ? -1 : (e.key > key ? 1 : 0);
  });
  return i < 0 ? nullptr : bucket[i].object;
}

void YPtrHashMapBase::SetBuckets(int32_t n, ReleaseFunction release) {
  // 64 bits wide, so that doubling past the largest int32_t cannot overflow before the limit
  // check; n = 33 gives 64.
  int64_t m = n;
  if (n > 2) {
    m = 1;
    while (m < n) m <<= 1;
    if (m > (int64_t{1} << 30)) yarray::ThrowCapacityOverflow();
  }
  if (m > bucketCount) {
    AddBuckets(static_cast<int32_t>(m));
    mask = static_cast<int32_t>(m - 1);
    return;
  }
  // Pairs in the kept buckets stay findable when a power-of-two count shrinks: going from 32 to 8,
  // an index of 5 is still 5 under mask 7. At 0 buckets the mask becomes -1, but FindEntry returns
  // early and the next insertion sets it anew.
  mask = static_cast<int32_t>(m - 1);
  const int32_t first = m > 0 ? static_cast<int32_t>(m) : 0;
  for (int32_t i = first; i < bucketCount; ++i) {
    YPtrHashBucket& bucket = buckets[i];
    // The pairs leave with their bucket, so the entry count follows.
    entryCount -= bucket.count;
    if (release != nullptr) {
      for (YPtrHashEntry& e : bucket) {
        void* object = e.object;
        e.object = nullptr;
        release(object);
      }
    }
  }
  DropBuckets(first);
  int32_t fitted = 0;
  if (bucketCount > 0) {
    fitted = 1;
    while (fitted < bucketCount) fitted <<= 1;
  }
  Resize(fitted);
}

void YPtrHashMapBase::ClearEntries(ReleaseFunction release, bool freeArray) {
  for (int32_t i = 0; i < bucketCount; ++i) {
    if (release == nullptr) continue;
    for (YPtrHashEntry& e : buckets[i]) {
      void* object = e.object;
      e.object = nullptr;
      release(object);
    }
  }
  // The bucket heap blocks go even when the objects are kept: nobody else knows them.
  DropBuckets(0);
  // The mask keeps its old value, unlike in the text maps; the next insertion sets up 32 buckets
  // and a new mask, whatever count was chosen before.
  entryCount = 0;
  if (freeArray) Resize(0);
}
