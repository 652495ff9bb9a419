#include "win32/aligned_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "win32/virtual_memory.h"

namespace platform {
namespace {

struct Header {
  void* raw;          // what malloc returned
  std::size_t size;   // bytes the caller asked for
};

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

std::size_t PageSize() {
  static const auto page = static_cast<std::size_t>(GetSystemPageSize());
  return page;
}

// A block with pages of its own starts its reservation and carries no header, so that not
// even its first page is written before the caller writes it. Only a page-aligned block can
// be one; the reservations' record tells.
std::size_t MappedLength(void* block) {
  if (reinterpret_cast<std::uintptr_t>(block) % PageSize() != 0) return 0;
  return VirtualReservationSize(block);
}

void* Place(void* raw, std::size_t size, std::size_t alignment) {
  const auto start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(Header);
  const auto aligned = (start + alignment - 1) & ~(static_cast<std::uintptr_t>(alignment) - 1);
  void* block = reinterpret_cast<void*>(aligned);
  Header* header = HeaderOf(block);
  header->raw = raw;
  header->size = size;
  return block;
}

}  // namespace

void* AlignedMalloc(std::size_t size, std::size_t alignment) {
  if (alignment < alignof(Header)) alignment = alignof(Header);
  const std::size_t total = size + alignment + sizeof(Header);
  if (total < size) throw std::bad_alloc();
  void* raw = std::malloc(total);
  if (raw == nullptr) throw std::bad_alloc();
  return Place(raw, size, alignment);
}

void* AlignedZeroedMalloc(std::size_t size, std::size_t alignment) {
  if (alignment < alignof(Header)) alignment = alignof(Header);
  if (size >= kZeroedPagesFrom && alignment <= PageSize()) {
    const std::size_t length = (size + PageSize() - 1) / PageSize() * PageSize();
    if (length < size) throw std::bad_alloc();
    if (void* base = VirtualReserve(length)) {
      if (VirtualCommit(base, length)) return base;
      VirtualRelease(base);
    }
    // Without pages to map, from the heap.
  }
  const std::size_t total = size + alignment + sizeof(Header);
  if (total < size) throw std::bad_alloc();
  void* raw = std::calloc(1, total);
  if (raw == nullptr) throw std::bad_alloc();
  return Place(raw, size, alignment);
}

void* AlignedRealloc(void* block, std::size_t size, std::size_t alignment) {
  if (block == nullptr) return AlignedMalloc(size, alignment);
  if (size == 0) {
    AlignedFree(block);
    return nullptr;
  }
  void* fresh = AlignedMalloc(size, alignment);
  const std::size_t mapped = MappedLength(block);
  const std::size_t old = mapped != 0 ? mapped : HeaderOf(block)->size;
  std::memcpy(fresh, block, old < size ? old : size);
  AlignedFree(block);
  return fresh;
}

void AlignedFree(void* block) {
  if (block == nullptr) return;
  if (MappedLength(block) != 0) {
    VirtualRelease(block);
    return;
  }
  std::free(HeaderOf(block)->raw);
}

void AlignedZero(void* block, std::size_t size) {
  if (block == nullptr || size == 0) return;
  const std::size_t mapped = MappedLength(block);
  std::size_t pages = 0;
  if (mapped != 0) {
    const std::size_t whole = (size < mapped ? size : mapped) / PageSize() * PageSize();
    // Refused, the pages are written instead.
    if (whole != 0 && VirtualZero(block, whole)) pages = whole;
  }
  std::memset(static_cast<unsigned char*>(block) + pages, 0, size - pages);
}

}  // namespace platform
