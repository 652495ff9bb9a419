#pragma once
// A small open-addressing table of tagged entries that a control (16 entries) or a cursor
// image (8 entries) carries, so that a window system can hang its own record on an object
// it does not define, and a builder can leave a number on a control for its handlers to read
// back. Entries are probed from the middle of the table upward and around. Besides the owned
// records and numbers a table holds references that it never deletes, filed from an entry the
// caller names (a control's bound parameter under 'PARA').
#include <cstdint>

#include "core/yexception.h"

// The objects a table owns are deleted through this base.
class YTaggedObject {
 public:
  virtual ~YTaggedObject() = default;

 protected:
  YTaggedObject() = default;
};

// Four characters as one 32-bit value, the first in the lowest byte.
constexpr int32_t MakeTag(char a, char b, char c, char d) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(a)) |
                              static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 |
                              static_cast<uint32_t>(static_cast<unsigned char>(c)) << 16 |
                              static_cast<uint32_t>(static_cast<unsigned char>(d)) << 24);
}
// A window's native record, and a cursor image's cached native cursor.
inline constexpr int32_t kTagWindowData = MakeTag('W', '3', 'W', 'D');
inline constexpr int32_t kTagNativeCursor = MakeTag('W', '3', 'C', 'D');
// The parameter bound to a control.
inline constexpr int32_t kTagParameter = MakeTag('P', 'A', 'R', 'A');

template <int32_t N>
class YTagTable {
  static_assert(N >= 2 && N % 2 == 0);

 public:
  static constexpr int32_t kFree = -1;
  static constexpr int32_t kReference = 1;
  static constexpr int32_t kOwned = 2;
  static constexpr int32_t kValue = 3;

  YTagTable() = default;
  ~YTagTable() { Clear(); }
  YTagTable(const YTagTable&) = delete;
  YTagTable& operator=(const YTagTable&) = delete;

  // Files object under tag and takes it over. A full table would otherwise probe for
  // ever: it throws instead and deletes the object, so the caller leaks nothing.
  void Insert(int32_t tag, YTaggedObject* object) {
    Entry* entry = FirstFree();
    if (entry == nullptr) {
      delete object;
      ThrowYException(YString("The tag table is full."));
    }
    entry->tag = tag;
    entry->kind = kOwned;
    entry->object = object;
  }

  // Files a number under tag in the first free entry; throws when the table is full.
  void InsertValue(int32_t tag, int64_t value) {
    Entry* entry = FirstFree();
    if (entry == nullptr) ThrowYException(YString("The tag table is full."));
    entry->tag = tag;
    entry->kind = kValue;
    entry->value = value;
  }

  // The first object filed under tag in probe order, or null (also for a number there).
  YTaggedObject* Find(int32_t tag) const {
    const int32_t index = IndexOf(tag);
    return index >= 0 ? entries[index].object : nullptr;
  }

  // Files a reference under tag, probing from entry first upward and around: the first
  // entry that carries tag already is reused, else the first free one is taken. An owned
  // record under tag is deleted. The entry's index, or -1 when every entry carries another
  // tag (nothing is filed then).
  int32_t FileReference(int32_t tag, void* reference, int32_t first) {
    for (int32_t step = 0; step < N; ++step) {
      Entry& entry = entries[(first + step) % N];
      if (entry.tag != tag && entry.tag != kFree) continue;
      if (entry.tag == tag) Free(entry);
      entry.tag = tag;
      entry.kind = kReference;
      entry.reference = reference;
      return (first + step) % N;
    }
    return -1;
  }
  // The reference filed under tag in the same probe order, or null.
  void* FindReference(int32_t tag, int32_t first) const {
    const int32_t index = ReferenceIndex(tag, first);
    return index >= 0 ? entries[index].reference : nullptr;
  }
  // Frees the entry under tag when it holds reference.
  void RemoveReference(int32_t tag, const void* reference, int32_t first) {
    const int32_t index = ReferenceIndex(tag, first);
    if (index >= 0 && entries[index].reference == reference) Free(entries[index]);
  }
  int32_t ReferenceIndex(int32_t tag, int32_t first) const {
    for (int32_t step = 0; step < N && tag != kFree; ++step) {
      const Entry& entry = entries[(first + step) % N];
      if (entry.tag == tag && entry.kind == kReference) return (first + step) % N;
    }
    return -1;
  }
  // The tag of an entry (tests).
  int32_t TagAt(int32_t index) const { return entries[index].tag; }
  // The number filed under tag; false, with value untouched, when the first entry under
  // tag is none or holds an object.
  bool FindValue(int32_t tag, int64_t& value) const {
    const int32_t index = IndexOf(tag);
    if (index < 0 || entries[index].kind != kValue) return false;
    value = entries[index].value;
    return true;
  }

  // Frees the first entry under tag, deleting an owned object; nothing when absent.
  void Remove(int32_t tag) {
    const int32_t index = IndexOf(tag);
    if (index >= 0) Free(entries[index]);
  }

  void Clear() {
    for (Entry& entry : entries) {
      if (entry.tag != kFree) Free(entry);
    }
  }

  // The entry index the table would use at probe step step (tests).
  static constexpr int32_t Slot(int32_t step) { return (N / 2 - 1 + step) % N; }
  int32_t IndexOf(int32_t tag) const {
    for (int32_t step = 0; step < N; ++step) {
      if (entries[Slot(step)].tag == tag && tag != kFree) return Slot(step);
    }
    return -1;
  }

 private:
  struct Entry {
    int32_t tag = kFree;
    int32_t kind = 0;
    YTaggedObject* object = nullptr;
    void* reference = nullptr;
    int64_t value = 0;
  };

  Entry* FirstFree() {
    for (int32_t step = 0; step < N; ++step) {
      Entry& entry = entries[Slot(step)];
      if (entry.tag == kFree) return &entry;
    }
    return nullptr;
  }

  static void Free(Entry& entry) {
    YTaggedObject* object = entry.object;
    const bool owned = entry.kind == kOwned;
    entry.tag = kFree;
    entry.kind = 0;
    entry.object = nullptr;
    entry.reference = nullptr;
    entry.value = 0;
    if (owned) delete object;
  }

  Entry entries[N];
};
