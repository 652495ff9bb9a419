#pragma once
// The allocator of the small records that the framework creates and destroys in large
// numbers. Records are carved from large blocks; returned records go on a free list and are
// handed out again last-in first-out; the blocks go back to the system only when the pool is
// destroyed. A record is raw memory: the pool neither constructs nor destroys what lies in it.
#include <cstdint>

#include "core/ylock.h"

class YRecordPool {
 public:
  // recordSize must be a multiple of the pointer size (a free record keeps its link in its
  // first word) and a block must hold its header area of eight records and at least one
  // record; otherwise std::invalid_argument.
  YRecordPool(int64_t newRecordSize, int64_t newBlockSize);
  // Frees every block, records still handed out included.
  ~YRecordPool();
  YRecordPool(const YRecordPool&) = delete;
  YRecordPool& operator=(const YRecordPool&) = delete;

  // A record of recordSize bytes. When no block can be had, the allocation failure leaves
  // with the pool unchanged.
  void* Allocate();
  // Gives back a record of this pool; it must not be used afterwards. Null is ignored.
  void Free(void* record);

  int64_t GetRecordSize() const { return recordSize; }
  int64_t GetBlockSize() const { return blockSize; }
  // The number of blocks the pool holds (walks the block list; for diagnostics and tests).
  int64_t CountBlocks();

 private:
  // The newest block; the first word of every block links to the block allocated before it.
  uint8_t* blocks = nullptr;
  // The next never handed-out record of the newest block.
  uint8_t* cursor = nullptr;
  // The newest block's end minus the record size plus 1: a record fits while cursor is below.
  uint8_t* limit = nullptr;
  // Head of the free list; the first word of a free record links to the next one.
  void* free = nullptr;
  YCriticalSection lock;
  const int64_t recordSize;
  const int64_t blockSize;
};

// The pool of YMemoryBuffer records, 4096-byte blocks. It belongs to the global state; until
// the global state exists it is a process-wide object created on first use.
inline constexpr int64_t kBufferPoolBlockSize = 4096;
YRecordPool& GetBufferPool();
