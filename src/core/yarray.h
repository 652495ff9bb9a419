#pragma once
// The growable arrays of the framework.
//
// YArray<T, N, Heap> keeps up to N elements inside its own record, so short lists need no
// heap block, and moves to a heap block (plain, or 32-byte aligned for the vector kernels)
// when it outgrows them. Elements are relocated by a raw byte copy whenever the storage
// changes or elements shift, so an element type must survive being moved that way: no
// pointer into itself. YString qualifies. An array with inline storage does not (its data
// points into its own record), so it is never itself the element of another YArray; a
// heap-only array is.
//
// The storage routines construct and destroy nothing; insertion copy-constructs the new
// element (for a text: the empty text, then the copy), removal and clearing destroy the
// element unless the caller says it has taken it.
//
// Arrays have no lock; their owners lock them where threads meet.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "core/yassert.h"
#include "core/ymergesort.h"
#include "core/yobject.h"
#include "core/ystring.h"

enum class YArrayHeap { kPlain, kAligned32 };

namespace yarray {

// "Index out of range." with code 0.
[[noreturn]] void ThrowIndexOutOfRange();
// A capacity beyond what an int32 count can address.
[[noreturn]] void ThrowCapacityOverflow();

// Heap blocks of the arrays. Reallocation of a null block allocates; both throw
// std::bad_alloc when the heap has no block, leaving the old block as it was.
void* HeapReallocate(void* block, std::size_t bytes, bool aligned);
// A block whose bytes read as zero; a large one takes no memory until it is written.
void* HeapAllocateZeroed(std::size_t bytes, bool aligned);
void HeapFree(void* block, bool aligned);
// Zeros over the first bytes of a heap block. An aligned block with pages of its own gives
// its whole pages back instead, off the audio thread, so that clearing a buffer again (a
// second set-up of a chain made ready ahead) leaves its pages untouched until it plays.
void HeapZero(void* block, std::size_t bytes, bool aligned);

// The room of N elements inside the record, uninitialised until the array puts an element
// there.
template <typename T, int N>
struct InlineSlots {
  T* Get() { return reinterpret_cast<T*>(bytes); }
  alignas(T) unsigned char bytes[static_cast<std::size_t>(N) * sizeof(T)];
};

template <typename T>
struct InlineSlots<T, 0> {
  T* Get() { return nullptr; }
};

}  // namespace yarray

template <typename T, int N = 0, YArrayHeap Heap = YArrayHeap::kPlain>
class YArray {
  static_assert(N >= 0, "the inline count cannot be negative");
  static_assert(alignof(T) <= (Heap == YArrayHeap::kAligned32 ? 32 : alignof(std::max_align_t)),
                "the heap block would not be aligned enough for the element type");

 public:
  using ValueType = T;
  static constexpr int32_t kInlineCount = N;
  static constexpr bool kAligned = Heap == YArrayHeap::kAligned32;

  YArray() noexcept {}
  YArray(const YArray&) = delete;
  YArray& operator=(const YArray&) = delete;
  ~YArray() {
    DestroyElements();
    if (capacity > N) yarray::HeapFree(data, kAligned);
  }

  // m when m <= N, otherwise the smallest power of two not below m; 0 for m = 0. Growth
  // and shrinking both aim at it.
  static int32_t FittedCapacity(int64_t m) {
    if (m <= 0) return 0;
    if (m <= N) return static_cast<int32_t>(m);
    if (m > (int64_t{1} << 30)) yarray::ThrowCapacityOverflow();
    int32_t fitted = 1;
    while (fitted < m) fitted <<= 1;
    return fitted;
  }

  int32_t GetCount() const { return count; }
  int32_t GetCapacity() const { return capacity; }
  bool IsEmpty() const { return count == 0; }
  // Whether the elements live in the record (1 <= capacity <= N).
  bool IsInline() const { return capacity >= 1 && capacity <= N; }
  T* GetData() { return data; }
  const T* GetData() const { return data; }
  T& operator[](int32_t i) {
    YASSERT(i >= 0 && i < count);
    return data[i];
  }
  const T& operator[](int32_t i) const {
    YASSERT(i >= 0 && i < count);
    return data[i];
  }
  T* begin() { return data; }
  T* end() { return data + count; }
  const T* begin() const { return data; }
  const T* end() const { return data + count; }

  // Changes the storage to n slots: none at 0, inline up to N, a heap block above. A
  // request below the count is raised to the count, so no element is ever dropped here.
  void SetCapacity(int32_t n) {
    if (n < count) n = count;
    if (n == capacity) return;
    if (n == 0) {
      if (capacity > N) yarray::HeapFree(data, kAligned);
      data = nullptr;
      capacity = 0;
      return;
    }
    if (n > N) {
      const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
      if (IsInline()) {
        void* block = yarray::HeapReallocate(nullptr, bytes, kAligned);
        std::memcpy(block, static_cast<const void*>(data), SlotBytes(count));
        data = static_cast<T*>(block);
      } else {
        data = static_cast<T*>(
            yarray::HeapReallocate(capacity > N ? static_cast<void*>(data) : nullptr, bytes,
                                   kAligned));
      }
      capacity = n;
      return;
    }
    if constexpr (N > 0) {
      T* slots = inlineSlots.Get();
      if (capacity > N) {
        std::memcpy(static_cast<void*>(slots), static_cast<const void*>(data), SlotBytes(count));
        yarray::HeapFree(data, kAligned);
      }
      data = slots;
      capacity = n;
    }
  }

  // Changes the storage to n slots (n above the count and above N) in a fresh block whose
  // slots from the count on read as zero, the elements moved there. Made ready and never
  // written, a large block costs no memory, where filling it with zeros would take it all.
  void SetCapacityZeroed(int32_t n)
    requires std::is_trivially_copyable_v<T>
  {
    YASSERT(n > count && n > N);
    void* block = yarray::HeapAllocateZeroed(SlotBytes(n), kAligned);
    if (count > 0) std::memcpy(block, static_cast<const void*>(data), SlotBytes(count));
    if (capacity > N) yarray::HeapFree(data, kAligned);
    data = static_cast<T*>(block);
    capacity = n;
  }

  // n zero elements (n < 0 counts as 0) in storage of the fitted capacity of n; storage that
  // must change comes zeroed (SetCapacityZeroed), the old elements dropped first.
  void SetCountZeroed(int32_t n)
    requires std::is_trivially_copyable_v<T>
  {
    n = std::max(n, 0);
    const int32_t fitted = FittedCapacity(n);
    if (fitted != capacity && fitted > N) {
      count = 0;
      SetCapacityZeroed(fitted);
    } else {
      count = 0;
      SetCapacity(fitted);
      count = n;
      ZeroElements();
    }
    count = n;
  }

  // Every element becomes zero bytes. A heap block gives its whole pages back instead where
  // it has pages of its own (yarray::HeapZero), so that a buffer cleared again stays untouched
  // until it is next written.
  void ZeroElements()
    requires std::is_trivially_copyable_v<T>
  {
    if (count <= 0) return;
    if (capacity > N) {
      yarray::HeapZero(data, SlotBytes(count), kAligned);
    } else {
      std::memset(static_cast<void*>(data), 0, SlotBytes(count));
    }
  }

  // Appends a copy of value (or takes it over, for a temporary).
  void Add(const T& value) { InsertStaged(count, value); }
  void Add(T&& value) { InsertStaged(count, std::move(value)); }

  // Inserts a copy of value at index, clamped to 0..count; returns the index used. value
  // may be an element of this array: it is copied before the storage changes.
  int32_t InsertAt(int32_t index, const T& value) { return InsertStaged(index, value); }
  int32_t InsertAt(int32_t index, T&& value) { return InsertStaged(index, std::move(value)); }

  // Removes the element at index. keep: the caller has taken the element (it is not
  // destroyed). shrink: the storage is refitted to the new count afterwards. A bad index
  // throws "Index out of range." before anything changes.
  void RemoveAt(int32_t index, bool keep, bool shrink) {
    if (index < 0 || index >= count) yarray::ThrowIndexOutOfRange();
    if (!keep) std::destroy_at(data + index);
    RemoveSlot(index, shrink);
  }

  // Returns the storage of an array of plain values.
  void Free()
    requires std::is_trivially_destructible_v<T>
  {
    count = 0;
    SetCapacity(0);
  }

  // Destroys every element unless detachOnly (the caller has taken them); count becomes 0,
  // and with freeMemory the storage is returned too.
  void Clear(bool detachOnly = false, bool freeMemory = true) {
    if (!detachOnly) DestroyElements();
    count = 0;
    if (freeMemory) SetCapacity(0);
  }

  // The record; read freely, change through the operations above.
  T* data = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  [[no_unique_address]] yarray::InlineSlots<T, N> inlineSlots;

 protected:
  static std::size_t SlotBytes(int32_t n) { return static_cast<std::size_t>(n) * sizeof(T); }

  // The new element is built first, aside, so that a value taken from this array is read
  // before growth moves it and a failed copy or allocation leaves the array as it was.
  template <typename U>
  int32_t InsertStaged(int32_t index, U&& value) {
    alignas(T) unsigned char staged[sizeof(T)];
    ::new (static_cast<void*>(staged)) T(std::forward<U>(value));
    if (count >= capacity) {
      try {
        SetCapacity(FittedCapacity(int64_t{count} + 1));
      } catch (...) {
        std::destroy_at(reinterpret_cast<T*>(staged));
        throw;
      }
    }
    const int32_t old = count;
    ++count;
    if (index < 0) index = 0;
    if (index > old) index = old;
    std::memmove(static_cast<void*>(data + index + 1), static_cast<const void*>(data + index),
                 SlotBytes(old - index));
    std::memcpy(static_cast<void*>(data + index), staged, sizeof(T));
    return index;
  }

  // Closes the gap of an element that has already been released or taken.
  void RemoveSlot(int32_t index, bool shrink) {
    --count;
    std::memmove(static_cast<void*>(data + index), static_cast<const void*>(data + index + 1),
                 SlotBytes(count - index));
    if (shrink) {
      const int32_t fitted = FittedCapacity(count);
      if (fitted != capacity) SetCapacity(fitted);
    }
  }

  void DestroyElements() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (int32_t i = 0; i < count; ++i) std::destroy_at(data + i);
    }
  }
};

// ---- heap-only instances with names of their own ----

// Texts. Removing or clearing releases each text (its shared block) unless the caller has
// taken it. The text operations (splitting, joining) are with YString.
class YStringArray : public YArray<YString> {
 public:
  YStringArray() noexcept = default;

  // All items concatenated in order; the empty text for no items.
  YString Join() const;
  // The items in order with separator between neighbours.
  YString JoinWith(const YString& separator) const;
  // Makes the array a copy of other: the old items are released, the capacity becomes the
  // fitted capacity of the new count, every item is copied by the text copy rule.
  void Assign(const YStringArray& other);

  // ---- order and likeness (case and accents folded) ----
  // Stable: equal texts keep their order. Records are moved bitwise, so no reference
  // count is touched.
  void Sort();
  // Inserts a copy of text into an array sorted by YString::CompareNoCase and returns its
  // index: before the first equal item in an array of up to 7 items, after the last item
  // when it equals the last, otherwise before the equal item that the bisection meets.
  int32_t InsertSorted(const YString& text);
  // Where text goes between low and high, given that the item at high compares greater
  // than text.
  int32_t FindInsertPosition(int32_t low, int32_t high, const YString& text) const;
  // How alike two word lists are, larger for more alike: kInt32Max less the difference
  // in length when every word of one list occurs in the other, else a sum that rewards
  // runs of equal words and common beginnings. An empty list scores 0; a sum beyond
  // kInt32Max stays there.
  int32_t GetSimilarity(const YStringArray& other) const;
  // How many items of this list (duplicates counted) equal some item of other, exactly.
  int32_t CountCommonWords(const YStringArray& other) const;
  // Stable sort under compare (negative, zero, positive); records move bitwise.
  void SortWith(int32_t (*compare)(const YString& a, const YString& b));
  // Bisection for text among items first to last (inclusive) of an array sorted with the
  // folded comparison: its index, or -1 (also when last is below first).
  int32_t FindSorted(int32_t first, int32_t last, const YString& text) const;
};

static_assert(sizeof(YStringArray) == 16, "data, capacity and count");

// Brings an array of records to n elements: new ones value-initialised, removed ones
// destroyed (so a record that holds storage gives it back), the capacity refitted when
// shrinking.
template <typename T, int N, YArrayHeap H>
void ResizeRecords(YArray<T, N, H>& records, int32_t n) {
  using Array = YArray<T, N, H>;
  if (n < records.count) {
    for (int32_t i = n; i < records.count; ++i) std::destroy_at(records.data + i);
    records.count = n;
    records.SetCapacity(Array::FittedCapacity(n));
    return;
  }
  if (n > records.capacity) records.SetCapacity(Array::FittedCapacity(n));
  for (int32_t i = records.count; i < n; ++i) ::new (static_cast<void*>(records.data + i)) T();
  records.count = n;
}

// array.FindSorted(first, last, text) for callers that hold the array by reference.
int32_t FindSortedText(int32_t first, int32_t last, const YStringArray& array,
                       const YString& text);

// Objects owned by the array and deleted by it. T is the pointee; a polymorphic T needs a
// virtual destructor, so that deleting through T* reaches the object's own destructor.
// YOwnedPointerArray<> holds any YObject.
template <typename T = YObject>
class YOwnedPointerArray : public YArray<T*> {
  static_assert(!std::is_polymorphic_v<T> || std::has_virtual_destructor_v<T>,
                "owned objects are deleted through T*, which needs a virtual destructor");
  using Base = YArray<T*>;

 public:
  YOwnedPointerArray() noexcept = default;
  ~YOwnedPointerArray() { Clear(false, true); }

  // Removes the pointer at index and deletes its object unless keep (the caller has taken
  // it). The object is deleted once it is out of the array, so its destructor finds the
  // array without it.
  void RemoveAt(int32_t index, bool keep, bool shrink) {
    if (index < 0 || index >= this->count) yarray::ThrowIndexOutOfRange();
    T* object = this->data[index];
    this->RemoveSlot(index, shrink);
    if (!keep) DeleteObject(object);
  }

  // Deletes every object (each slot is nulled first) or, with detachOnly, only nulls the
  // slots; count becomes 0; with freeMemory the storage is returned.
  void Clear(bool detachOnly = false, bool freeMemory = true) {
    DropFrom(0, detachOnly);
    this->count = 0;
    if (freeMemory) this->SetCapacity(0);
  }

  // Truncates to n elements (n < 0 counts as 0; n above the count changes nothing): the
  // dropped objects are deleted, or only detached; then the storage is refitted to n.
  void SetCount(int32_t n, bool detachOnly) {
    if (n > this->count) return;
    if (n < 0) n = 0;
    DropFrom(n, detachOnly);
    this->count = n;
    this->SetCapacity(Base::FittedCapacity(n));
  }

 private:
  static void DeleteObject(T* object) {
    static_assert(sizeof(T) > 0, "owned objects must be complete where they are deleted");
    delete object;
  }
  void DropFrom(int32_t first, bool detachOnly) {
    for (int32_t i = first; i < this->count; ++i) {
      T* object = this->data[i];
      this->data[i] = nullptr;
      if (!detachOnly) DeleteObject(object);
    }
  }
};

// 32-bit floats in a 32-byte aligned block.
class YFloatArray : public YArray<float, 0, YArrayHeap::kAligned32> {
 public:
  // From this count on the sorts take a heap block for their scratch room.
  static constexpr int32_t kSortHeapFrom = 51200;

  YFloatArray() noexcept = default;

  // Stable merge sorts by magnitude. The right element goes first only when its magnitude
  // is larger (descending) or smaller (ascending) by more than 1e-10, the difference taken
  // in single precision: values that close, and values of opposite sign, keep their order.
  void SortByMagnitudeDescending();
  void SortByMagnitudeAscending();

  // Appends n copies of value; the capacity, when it must grow, becomes the fitted capacity
  // of the new count. n < 1 appends nothing.
  void AppendFill(int32_t n, float value) {
    if (n < 1) return;
    const int64_t total = int64_t{count} + n;
    if (total > capacity && std::bit_cast<uint32_t>(value) == 0) {
      // Zeros in a grown block are there already: its pages stay untouched until written.
      SetCapacityZeroed(FittedCapacity(total));
      count = static_cast<int32_t>(total);
      return;
    }
    if (total > capacity) SetCapacity(FittedCapacity(total));
    std::fill(data + count, data + total, value);
    count = static_cast<int32_t>(total);
  }
};

// 32-bit integers in a 32-byte aligned block.
class YIntArray : public YArray<int32_t, 0, YArrayHeap::kAligned32> {
 public:
  // From this count on the sort takes a heap block for its scratch room.
  static constexpr int32_t kSortHeapFrom = 51200;

  YIntArray() noexcept = default;

  // Stable merge sort: the right element goes first only when compare(left, right) is above
  // 0. Without a compare function the array stays as it is.
  void Sort(int32_t (*compare)(const int32_t* left, const int32_t* right));
};

// Records of 48 bytes whose first member is a double key, in a 32-byte aligned block.
namespace yarray {

inline constexpr int32_t kRecord48SortHeapFrom = 4267;

// Stable merge sort of n records by their key, ascending: the right record goes first only
// when left key - right key > 1e-10, so keys that close keep their order.
template <typename Record>
void SortRecords48ByKey(Record* records, int32_t n) {
  static_assert(sizeof(Record) == 48 && std::is_standard_layout_v<Record>,
                "a 48-byte record that starts with its key");
  if (records == nullptr) return;
  const auto key = [](const Record& r) {
    double k;
    std::memcpy(&k, static_cast<const void*>(&r), sizeof(double));
    return k;
  };
  ymergesort::Sort(records, n, kRecord48SortHeapFrom, [&](const Record& left, const Record& right) {
    return key(left) - key(right) > 1e-10;
  });
}

}  // namespace yarray

template <typename Record>
class YRecordArray48 : public YArray<Record, 0, YArrayHeap::kAligned32> {
 public:
  static constexpr int32_t kSortHeapFrom = yarray::kRecord48SortHeapFrom;

  YRecordArray48() noexcept = default;

  void SortByKey() { yarray::SortRecords48ByKey(this->data, this->count); }
};

// 64-bit doubles in a 32-byte aligned block.
class YDoubleArray : public YArray<double, 0, YArrayHeap::kAligned32> {
 public:
  // Below this count the sort needs no heap block of its own.
  static constexpr int32_t kSortStackLimit = 25600;

  YDoubleArray() noexcept = default;

  // Ascending, stable: a stable bottom-up merge sort in which the right element goes first
  // only when left - right > 1e-10, so values that close keep their order.
  void Sort();
};

// Pointers the array does not own, in a 32-byte aligned block. YPointerArray<> holds void*.
template <typename T = void>
class YPointerArray : public YArray<T*, 0, YArrayHeap::kAligned32> {
  using Base = YArray<T*, 0, YArrayHeap::kAligned32>;

 public:
  YPointerArray() noexcept = default;

  // Copies the pointers of other; the capacity becomes exactly the fitted capacity of the
  // new count (storage reallocated whenever it differs, returned at 0).
  void Assign(const YPointerArray& other) {
    if (&other == this) return;
    const int32_t n = other.count;
    this->count = 0;
    const int32_t fitted = Base::FittedCapacity(n);
    if (fitted != this->capacity) this->SetCapacity(fitted);
    if (n > 0) {
      std::memcpy(static_cast<void*>(this->data), static_cast<const void*>(other.data),
                  static_cast<std::size_t>(n) * sizeof(T*));
    }
    this->count = n;
  }
};

// Sixteen slots, each null or owning one object. The destructor deletes slot 15 first and
// slot 0 last, nulling each slot before its object's destructor runs.
template <typename T = YObject>
class YOwnedObjectArray16 {
  static_assert(!std::is_polymorphic_v<T> || std::has_virtual_destructor_v<T>,
                "owned objects are deleted through T*, which needs a virtual destructor");

 public:
  static constexpr int32_t kSlots = 16;

  YOwnedObjectArray16() noexcept = default;
  YOwnedObjectArray16(const YOwnedObjectArray16&) = delete;
  YOwnedObjectArray16& operator=(const YOwnedObjectArray16&) = delete;
  ~YOwnedObjectArray16() {
    for (int32_t i = kSlots - 1; i >= 0; --i) {
      T* object = slots[i];
      slots[i] = nullptr;
      delete object;
    }
  }

  // The object of a slot; null for an empty slot or an index outside 0..15.
  T* Get(int32_t index) const { return index >= 0 && index < kSlots ? slots[index] : nullptr; }

  // Puts object (or null) into a slot, deleting the object it held. An index outside 0..15
  // throws "Index out of range." and takes nothing.
  void Set(int32_t index, T* object) {
    if (index < 0 || index >= kSlots) yarray::ThrowIndexOutOfRange();
    T* old = slots[index];
    if (old == object) return;
    slots[index] = object;
    delete old;
  }

  T* slots[kSlots] = {};
};
