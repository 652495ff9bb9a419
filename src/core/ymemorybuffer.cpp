#include "core/ymemorybuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/yrecordpool.h"

YMemoryBuffer::YMemoryBuffer(const YMemoryBuffer& other) : size(other.size), borrowed(false) {
  data = static_cast<uint8_t*>(std::malloc(other.size > 0 ? static_cast<size_t>(other.size) : 1));
  if (data == nullptr) throw std::bad_alloc();
  if (other.size > 0) std::memcpy(data, other.data, static_cast<size_t>(other.size));
}

YMemoryBuffer& YMemoryBuffer::operator=(YMemoryBuffer&& other) noexcept {
  if (this != &other) {
    Free();
    data = other.data;
    size = other.size;
    borrowed = other.borrowed;
    other.data = nullptr;
    other.size = 0;
    other.borrowed = false;
  }
  return *this;
}

void YMemoryBuffer::Free() {
  if (!borrowed) std::free(data);
}

void YMemoryBuffer::Clear() {
  Free();
  data = nullptr;
  borrowed = false;
  size = 0;
}

void YMemoryBuffer::Attach(void* bytes, int64_t n) {
  Free();
  data = static_cast<uint8_t*>(bytes);
  size = n;
  borrowed = true;
}

void YMemoryBuffer::Resize(int64_t n) {
  void* block = std::realloc(data, n > 0 ? static_cast<size_t>(n) : 1);
  if (block == nullptr) throw std::bad_alloc();
  data = static_cast<uint8_t*>(block);
  size = n;
}

// The pool hands out raw memory; every user starts from the empty buffer, so the record is
// made one here, which also begins the record's life as an object.
YMemoryBuffer* YMemoryBuffer::TakeFromPool() {
  return new (GetBufferPool().Allocate()) YMemoryBuffer();
}

// The record has no destructor to run; its bytes are the caller's to release before.
void YMemoryBuffer::ReturnToPool(YMemoryBuffer* record) { GetBufferPool().Free(record); }
