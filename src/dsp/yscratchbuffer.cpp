/*
 * Keeps free lists of aligned memory blocks, so that a request normally unlinks a node from a list
 * and a release links it back at the head. Requests up to 64 KiB go to one of five size classes,
 * larger ones to a list searched for a block that fits. Each list is changed under its own lock,
 * while blocks are allocated or grown with that lock released. Once the exit flag is set the lists
 * are bypassed, and nodes come straight from the heap and go straight back.
 */
#include "dsp/yscratchbuffer.h"

#include <atomic>
#include <bit>

#include "core/ymodule.h"
#include "core/yrealtime.h"
#include "win32/aligned_memory.h"

namespace {

constexpr size_t kBlockAlignment = 32;

// Set once the pool has been destroyed at exit. From then on a release frees its node
// outright, so a static object destroyed after the pool cannot reach the dead lists.
constinit std::atomic<bool> poolGone{false};

// The node comes back unlinked, so the caller owns it until it is released or pushed onto a list.
// The catch keeps the node from leaking when its block cannot be allocated.
YScratchBuffer* NewNode(int32_t sizeClass, int32_t bytes) {
  auto* node = new YScratchBuffer;
  try {
    node->data =
        static_cast<float*>(platform::AlignedMalloc(static_cast<size_t>(bytes), kBlockAlignment));
  } catch (...) {
    delete node;
    throw;
  }
  node->sizeClass = sizeClass;
  node->capacity = bytes;
  return node;
}

void DeleteNode(YScratchBuffer* node) {
  platform::AlignedFree(node->data);
  delete node;
}

// A list's lock is held for a few pointer moves only: nothing is allocated under it.
class ListHold : public YShortLock {
 public:
  explicit ListHold(YScratchBufferList& list) : YShortLock(&list.lock) {}
};

// Built at load, so that the lists exist before any entry point runs.
[[maybe_unused]] YScratchBufferPool& loadTimePool = GetScratchBufferPool();

// The library start-up sets the lists up and each module destruction frees their blocks.
void InitLoadTimeLists() { GetScratchBufferPool(); }
// The flag's value is never read; its initialiser exists to run the registration during static
// initialisation.
[[maybe_unused]] const bool listsRegistered = [] {
  RegisterScratchBufferLists(&InitLoadTimeLists, &YScratchBuffer::FreeAll);
  return true;
}();

}  // namespace

// ---------------------------------------------------------------------------------------
// YScratchBufferList

void YScratchBufferList::PushFront(YScratchBuffer* node) {
  node->previous = nullptr;
  node->next = first;
  if (first != nullptr) {
    first->previous = node;
  } else {
    last = node;
  }
  first = node;
  ++count;
}

// A missing neighbour means the node is at that end, so the list's own first or last pointer moves
// instead. Unlinking the sole node sets both to null.
void YScratchBufferList::Unlink(YScratchBuffer* node) {
  if (node->previous != nullptr) {
    node->previous->next = node->next;
  } else {
    first = node->next;
  }
  if (node->next != nullptr) {
    node->next->previous = node->previous;
  } else {
    last = node->previous;
  }
  node->previous = nullptr;
  node->next = nullptr;
  --count;
}

void YScratchBufferList::FreeNodes() {
  YScratchBuffer* node = first;
  while (node != nullptr) {
    YScratchBuffer* following = node->next;
    DeleteNode(node);
    node = following;
  }
  first = nullptr;
  last = nullptr;
  count = 0;
}

// ---------------------------------------------------------------------------------------
// YScratchBufferPool

YScratchBufferPool::YScratchBufferPool() { YScratchBuffer::InitLists(classes); }

YScratchBufferPool::~YScratchBufferPool() {
  for (int32_t c = YScratchBuffer::kClassCount - 1; c >= 0; --c) classes[c].FreeNodes();
  large.FreeNodes();
  // The release store pairs with the acquire loads elsewhere: a thread that reads true also sees
  // the lists emptied.
  poolGone.store(true, std::memory_order_release);
}

YScratchBufferPool& GetScratchBufferPool() {
  static YScratchBufferPool pool;
  return pool;
}

// ---------------------------------------------------------------------------------------
// YScratchBuffer

int32_t YScratchBuffer::ClassOf(int32_t bytes) {
  // Each class is four times the last, hence the halving. For 257 bytes k is 9 and the class 1
  // (1024 bytes); for 256 bytes k is 8, and 1 / 2 truncates to class 0. Small k gives a negative
  // result, clamped to 0.
  const int32_t k =
      bytes <= 1 ? 0 : static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(bytes - 1)));
  const int32_t c = (k - 7) / 2;
  return c < 0 ? 0 : c;
}

YScratchBuffer* YScratchBuffer::Acquire(int32_t bytes) {
  if (bytes <= kLargestClassBytes) {
    const int32_t c = ClassOf(bytes);
    if (poolGone.load(std::memory_order_acquire)) return NewNode(c, ClassBytes(c));
    YScratchBufferList& list = GetScratchBufferPool().classes[c];
    {
      ListHold hold(list);
      if (YScratchBuffer* node = list.first) {
        list.Unlink(node);
        return node;
      }
    }
    return NewNode(c, ClassBytes(c));
  }
  if (poolGone.load(std::memory_order_acquire)) return NewNode(kLargeClass, bytes);
  YScratchBufferList& list = GetScratchBufferPool().large;
  YScratchBuffer* largest = nullptr;
  {
    ListHold hold(list);
    if (list.first == nullptr) {
      // Let go by hand, because the guard would otherwise hold the lock through the allocation in
      // the return statement.
      hold.Release();
      return NewNode(kLargeClass, bytes);
    }
    YScratchBuffer* node = list.first;
    while (node != nullptr && node->capacity < bytes) node = node->next;
    if (node != nullptr) {
      list.Unlink(node);
      return node;
    }
    // Reached only when every free block is too small. With blocks of 70000 and 100000 bytes and a
    // request for 120000, the second is unlinked and grown.
    largest = list.first;
    for (YScratchBuffer* p = largest->next; p != nullptr; p = p->next) {
      if (p->capacity > largest->capacity) largest = p;
    }
    list.Unlink(largest);
  }
  // The block grows outside the lock; a failed reallocation puts the node back as it was.
  void* grown = nullptr;
  try {
    grown = platform::AlignedRealloc(largest->data, static_cast<size_t>(bytes), kBlockAlignment);
  } catch (...) {
    ListHold hold(list);
    // Data and capacity are still the old values here, since both are updated only after the
    // reallocation succeeds.
    list.PushFront(largest);
    throw;
  }
  largest->data = static_cast<float*>(grown);
  largest->capacity = bytes;
  return largest;
}

void YScratchBuffer::Release(YScratchBuffer*& node) {
  if (node == nullptr) return;
  // The large class is -1, so it passes the check below and ListOf maps it to the large list.
  const int32_t c = node->sizeClass;
  // Only the classes the pool assigns have a list.
  if (c >= kClassCount) return;
  if (poolGone.load(std::memory_order_acquire)) {
    DeleteNode(node);
    return;
  }
  YScratchBufferList& list = GetScratchBufferPool().ListOf(c);
  ListHold hold(list);
  list.PushFront(node);
}

void YScratchBuffer::Reserve(int32_t bytes, int32_t count) {
  if (bytes < 1 || count < 1 || poolGone.load(std::memory_order_acquire)) return;
  YScratchBufferPool& pool = GetScratchBufferPool();
  // Smaller classes are filled as well: 5000 bytes gives class 3, so classes 0 to 3 each get count
  // nodes.
  const int32_t top = bytes <= kLargestClassBytes ? ClassOf(bytes) : kClassCount - 1;
  for (int32_t c = 0; c <= top; ++c) {
    YScratchBufferList& list = pool.classes[c];
    while (true) {
      {
        ListHold hold(list);
        if (list.count >= count) break;
      }
      // Made between two holds of the lock, so other threads may change the list meanwhile; the
      // next pass counts again.
      YScratchBuffer* node = NewNode(c, ClassBytes(c));
      ListHold hold(list);
      list.PushFront(node);
    }
  }
  if (bytes <= kLargestClassBytes) return;
  YScratchBufferList& list = pool.large;
  while (true) {
    {
      ListHold hold(list);
      // Smaller blocks are not counted, as using one would mean a reallocation.
      int32_t fitting = 0;
      for (YScratchBuffer* p = list.first; p != nullptr; p = p->next) fitting += p->capacity >= bytes ? 1 : 0;
      if (fitting >= count) break;
    }
    YScratchBuffer* node = NewNode(kLargeClass, bytes);
    ListHold hold(list);
    list.PushFront(node);
  }
}

void YScratchBuffer::InitLists(YScratchBufferList* lists) {
  for (int32_t c = 0; c < kClassCount; ++c) {
    lists[c].first = nullptr;
    lists[c].last = nullptr;
    lists[c].count = 0;
  }
}

void YScratchBuffer::FreeAll() {
  // Only nodes lying in the lists are freed below. A block in use is unlinked, so it survives and
  // joins its list again on release.
  if (poolGone.load(std::memory_order_acquire)) return;
  YScratchBufferPool& pool = GetScratchBufferPool();
  for (int32_t c = kClassCount - 1; c >= 0; --c) {
    YLock hold(&pool.classes[c].lock, true, true);
    pool.classes[c].FreeNodes();
  }
  YLock hold(&pool.large.lock, true, true);
  pool.large.FreeNodes();
}
