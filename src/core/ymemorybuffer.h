#pragma once
// The byte block the framework passes around. It either owns its bytes (one block of the C
// heap) or borrows them and then never frees or reallocates them. It has no destructor: its
// owner releases the bytes with Free or Clear, and a raw byte copy moves the record.
#include <cstdint>

struct YMemoryBuffer {
  uint8_t* data = nullptr;
  int64_t size = 0;
  bool borrowed = false;

  YMemoryBuffer() = default;
  // Deep copy: the copy owns a new block even when other borrows its bytes.
  YMemoryBuffer(const YMemoryBuffer& other);
  // Moves the record; other becomes the empty buffer.
  YMemoryBuffer(YMemoryBuffer&& other) noexcept
      : data(other.data), size(other.size), borrowed(other.borrowed) {
    other.data = nullptr;
    other.size = 0;
    other.borrowed = false;
  }
  // Frees the owned bytes held before, then takes other's record.
  YMemoryBuffer& operator=(YMemoryBuffer&& other) noexcept;
  YMemoryBuffer& operator=(const YMemoryBuffer&) = delete;

  // Frees the bytes unless they are borrowed; the fields stay as they are.
  void Free();
  // Drops borrowed bytes, frees owned ones; the buffer becomes empty.
  void Clear();
  // Frees owned bytes, then borrows the given ones.
  void Attach(void* bytes, int64_t size);
  // Reallocates the owned block to n bytes, keeping the first min(size, n).
  void Resize(int64_t n);

  // A record of the buffer pool, set to the empty buffer.
  static YMemoryBuffer* TakeFromPool();
  // Gives a record back to the buffer pool; the caller releases its bytes first (Free).
  static void ReturnToPool(YMemoryBuffer* record);
};
