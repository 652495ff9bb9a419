#include "core/yrecordpool.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "core/ymemorybuffer.h"

namespace {

// Records start this many record sizes after the start of their block; the block's link word
// lies in that header area.
constexpr int64_t kHeaderRecords = 8;

// The first word of a block or of a free record, read and written as bytes so that it never
// needs an object of pointer type to live there.
void* LoadLink(const void* where) {
  void* link;
  std::memcpy(&link, where, sizeof(link));
  return link;
}

void StoreLink(void* where, void* link) { std::memcpy(where, &link, sizeof(link)); }

}  // namespace

YRecordPool::YRecordPool(int64_t newRecordSize, int64_t newBlockSize)
    : recordSize(newRecordSize), blockSize(newBlockSize) {
  constexpr int64_t word = static_cast<int64_t>(sizeof(void*));
  if (newRecordSize < word || newRecordSize % word != 0) {
    throw std::invalid_argument("record size must be a positive multiple of the pointer size");
  }
  if (newBlockSize / newRecordSize < kHeaderRecords + 1) {
    throw std::invalid_argument("block too small for its header area and one record");
  }
}

YRecordPool::~YRecordPool() {
  while (blocks != nullptr) {
    uint8_t* previous = static_cast<uint8_t*>(LoadLink(blocks));
    ::operator delete(blocks);
    blocks = previous;
  }
}

void* YRecordPool::Allocate() {
  YLock scope(&lock, true, true);
  if (free != nullptr) {
    void* record = free;
    free = LoadLink(record);
    return record;
  }
  if (cursor == nullptr || cursor >= limit) {
    auto* block = static_cast<uint8_t*>(::operator new(static_cast<size_t>(blockSize)));
    StoreLink(block, blocks);
    blocks = block;
    cursor = block + kHeaderRecords * recordSize;
    limit = block + blockSize - recordSize + 1;
  }
  void* record = cursor;
  cursor += recordSize;
  return record;
}

void YRecordPool::Free(void* record) {
  if (record == nullptr) return;
  YLock scope(&lock, true, true);
  StoreLink(record, free);
  free = record;
}

int64_t YRecordPool::CountBlocks() {
  YLock scope(&lock, true, true);
  int64_t n = 0;
  for (const uint8_t* block = blocks; block != nullptr;
       block = static_cast<const uint8_t*>(LoadLink(block))) {
    ++n;
  }
  return n;
}

YRecordPool& GetBufferPool() {
  static YRecordPool pool(static_cast<int64_t>(sizeof(YMemoryBuffer)), kBufferPoolBlockSize);
  return pool;
}
