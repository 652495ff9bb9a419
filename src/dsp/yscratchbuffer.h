#pragma once
// The process-wide pool of temporary aligned blocks that audio-thread code takes for the
// length of one call instead of allocating (bins of a frame, a block times an oversampling
// factor, a zero-padded FFT length).
//
// Five size classes hold blocks of exactly 256 << 2c bytes (256, 1024, 4096, 16384 and 65536
// bytes); a sixth list holds larger blocks of any capacity. Each list has its own critical
// section, held only for the list operation; the block itself is used outside any lock by the
// one thread that took it. The pool only grows: after warm-up no heap allocation happens for
// blocks up to 64 KiB, and large blocks are reused by best available fit without shrinking.
#include <cstdint>

#include "core/yintlimits.h"
#include "core/ylock.h"

struct YScratchBufferList;

// A pool node, allocated from the ordinary heap and kept until FreeAll or the end of the
// process.
struct YScratchBuffer {
  static constexpr int32_t kClassCount = 5;
  static constexpr int32_t kLargeClass = -1;
  // Release ignores a node of this class; the pool never assigns it.
  static constexpr int32_t kUnpooledClass = kInt32Max;
  static constexpr int32_t kLargestClassBytes = 65536;

  YScratchBuffer* previous = nullptr;
  YScratchBuffer* next = nullptr;
  float* data = nullptr;  // 32-byte aligned
  int32_t sizeClass = 0;  // 0 .. 4, or kLargeClass
  int32_t capacity = 0;   // bytes at data

  // Bytes of a block of class c.
  static constexpr int32_t ClassBytes(int32_t c) { return 256 << (2 * c); }
  // The class of a request of up to kLargestClassBytes: bytes rounded up to a power of two
  // 2^k (0 and 1 byte count as 2^0), class max(0, (k - 7) / 2).
  static int32_t ClassOf(int32_t bytes);

  // A node with at least bytes bytes at data, taken from the head of its list (the block
  // returned last) or newly made. Above 64 KiB: the head of the large list when it is big
  // enough, else the first node that is, else the largest node (the first of equals), its
  // block reallocated to exactly bytes; a new node of exactly bytes when the list is empty.
  // The node comes unlinked; its contents are whatever the previous user left. A failure to
  // allocate propagates std::bad_alloc and leaves the pool as it was.
  static YScratchBuffer* Acquire(int32_t bytes);
  // Returns a node to the head of its list. Null and kUnpooledClass nodes are ignored. The
  // pointer is left as it is: the caller must not release the node twice.
  static void Release(YScratchBuffer*& node);
  // Off the audio thread: makes sure that the list of every class up to bytes (and, above
  // 64 KiB, the large list with blocks of at least bytes) holds at least count free nodes,
  // so that audio-thread requests up to that size find a node instead of allocating.
  static void Reserve(int32_t bytes, int32_t count);

  // Sets the five size-class lists empty (their locks are built with them). Called once by
  // the pool's static initialisation; never throws.
  static void InitLists(YScratchBufferList* lists);
  // For each of the six lists, under that list's lock, frees every block and node; the lists
  // stay usable and empty. Called when the library module is destroyed.
  static void FreeAll();
};

// A node taken from the pool for the length of a scope: it goes back when the scope ends,
// also when an exception passes.
struct YScratchHold {
  YScratchHold() = default;
  ~YScratchHold() { YScratchBuffer::Release(node); }
  YScratchHold(const YScratchHold&) = delete;
  YScratchHold& operator=(const YScratchHold&) = delete;
  YScratchBuffer* node = nullptr;
};

// One free list: first and last node, count and the lock that guards them.
struct YScratchBufferList {
  YScratchBuffer* first = nullptr;
  YScratchBuffer* last = nullptr;
  int32_t count = 0;
  YCriticalSection lock;

  YScratchBufferList() = default;
  YScratchBufferList(const YScratchBufferList&) = delete;
  YScratchBufferList& operator=(const YScratchBufferList&) = delete;

  // These need the lock held.
  void PushFront(YScratchBuffer* node);
  void Unlink(YScratchBuffer* node);
  void FreeNodes();
};

// The six lists. Built at load (or by the first use, whichever is first) and torn down at
// exit: classes 4 down to 0, then the large list.
struct YScratchBufferPool {
  YScratchBufferPool();
  ~YScratchBufferPool();
  YScratchBufferPool(const YScratchBufferPool&) = delete;
  YScratchBufferPool& operator=(const YScratchBufferPool&) = delete;

  YScratchBufferList& ListOf(int32_t sizeClass) {
    return sizeClass < 0 ? large : classes[sizeClass];
  }

  // Declared first so that it is destroyed last.
  YScratchBufferList large;
  YScratchBufferList classes[YScratchBuffer::kClassCount];
};

YScratchBufferPool& GetScratchBufferPool();

// Takes a block for the life of a scope and returns it however the scope ends.
class YScratchBufferGuard {
 public:
  explicit YScratchBufferGuard(int32_t bytes) : node(YScratchBuffer::Acquire(bytes)) {}
  ~YScratchBufferGuard() { YScratchBuffer::Release(node); }
  YScratchBufferGuard(const YScratchBufferGuard&) = delete;
  YScratchBufferGuard& operator=(const YScratchBufferGuard&) = delete;

  float* GetData() const { return node->data; }
  YScratchBuffer* GetNode() const { return node; }

 private:
  YScratchBuffer* node;
};

// count floats for the length of one call: 32-byte aligned on the stack up to kStackFloats,
// from the pool beyond, so that short blocks never touch the pool's locks.
class YScratchFloats {
 public:
  static constexpr int32_t kStackFloats = 1024;

  explicit YScratchFloats(int32_t count) {
    if (count > kStackFloats) {
      node = YScratchBuffer::Acquire(count * static_cast<int32_t>(sizeof(float)));
      data = node->data;
    } else {
      data = stack;
    }
  }
  ~YScratchFloats() {
    if (node != nullptr) YScratchBuffer::Release(node);
  }
  YScratchFloats(const YScratchFloats&) = delete;
  YScratchFloats& operator=(const YScratchFloats&) = delete;

  float* Get() const { return data; }
  // Whether the block came from the pool.
  bool IsPooled() const { return node != nullptr; }

 private:
  YScratchBuffer* node = nullptr;
  float* data = nullptr;
  alignas(32) float stack[kStackFloats];
};
