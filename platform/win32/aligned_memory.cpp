#include "win32/aligned_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {
namespace {

struct Header {
  void* raw;          // what malloc returned
  std::size_t size;   // bytes the caller asked for
};

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

}  // namespace

void* AlignedMalloc(std::size_t size, std::size_t alignment) {
  if (alignment < alignof(Header)) alignment = alignof(Header);
  const std::size_t total = size + alignment + sizeof(Header);
  if (total < size) throw std::bad_alloc();
  void* raw = std::malloc(total);
  if (raw == nullptr) throw std::bad_alloc();
  auto start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(Header);
  auto aligned = (start + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
  void* block = reinterpret_cast<void*>(aligned);
  Header* header = HeaderOf(block);
  header->raw = raw;
  header->size = size;
  return block;
}

void* AlignedRealloc(void* block, std::size_t size, std::size_t alignment) {
  if (block == nullptr) return AlignedMalloc(size, alignment);
  if (size == 0) {
    AlignedFree(block);
    return nullptr;
  }
  void* fresh = AlignedMalloc(size, alignment);
  const std::size_t old = HeaderOf(block)->size;
  std::memcpy(fresh, block, old < size ? old : size);
  AlignedFree(block);
  return fresh;
}

void AlignedFree(void* block) {
  if (block != nullptr) std::free(HeaderOf(block)->raw);
}

}  // namespace platform
