#include "win32/aligned_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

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

// Runs of fewer pages than this come from spans the pool maps a few megabytes at a time:
// a load makes about fourteen hundred such blocks an instance, and a mapping of its own each
// (a reservation, a commit and a release, each a system call and a change of the address
// map) took more processor time than all the pages' first touches together.
constexpr std::size_t kPooledPagesBelow = 64;
constexpr std::size_t kSpanBytes = std::size_t{4} << 20;
static_assert(kPooledPagesBelow <= 64, "the free lists are marked in one word");

// The pool's runs. A freed run's pages are given back at once (they read zero and take no
// memory until next written), so a free run is as good as fresh: it is handed out again whole
// for its page count, or split for a smaller one. Address space is never returned; the
// memory is.
struct PagePool {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::size_t> live;  // block -> pages
  std::vector<void*> free[kPooledPagesBelow];             // by page count
  std::uint64_t listed = 0;                               // bit n: free[n] holds a run
  unsigned char* next = nullptr;                          // the current span's unused pages
  std::size_t left = 0;                                   // in pages
};

PagePool& GetPool() {
  static PagePool* pool = new PagePool;  // never destroyed: frees may run at exit
  return *pool;
}

// Lists a free run; a run that cannot be listed is only lost to the pool, never handed out twice.
void ListFree(PagePool& pool, void* run, std::size_t pages) {
  try {
    pool.free[pages].push_back(run);
    pool.listed |= std::uint64_t{1} << pages;
  } catch (const std::bad_alloc&) {
  }
}

void* TakeRun(PagePool& pool, std::size_t pages) {
  const std::size_t page = PageSize();
  // The smallest listed run that is long enough.
  if (const std::uint64_t longEnough = pool.listed >> pages << pages; longEnough != 0) {
    const auto size = static_cast<std::size_t>(__builtin_ctzll(longEnough));
    auto* run = static_cast<unsigned char*>(pool.free[size].back());
    pool.free[size].pop_back();
    if (pool.free[size].empty()) pool.listed &= ~(std::uint64_t{1} << size);
    if (size > pages) ListFree(pool, run + pages * page, size - pages);
    return run;
  }
  if (pool.left < pages) {
    void* span = mmap(nullptr, kSpanBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (span == MAP_FAILED) return nullptr;
    // The old span's tail is a run like any other.
    if (pool.left > 0) ListFree(pool, pool.next, pool.left);
    pool.next = static_cast<unsigned char*>(span);
    pool.left = kSpanBytes / page;
  }
  unsigned char* run = pool.next;
  pool.next += pages * page;
  pool.left -= pages;
  return run;
}

// A run of whole pages from the pool, reading zero; null when no span can be mapped.
void* PooledPages(std::size_t pages) {
  PagePool& pool = GetPool();
  std::lock_guard<std::mutex> guard(pool.lock);
  void* run = TakeRun(pool, pages);
  if (run == nullptr) return nullptr;
  try {
    pool.live.emplace(reinterpret_cast<std::uintptr_t>(run), pages);
  } catch (const std::bad_alloc&) {
    ListFree(pool, run, pages);
    return nullptr;
  }
  return run;
}

std::size_t PooledLength(const void* block) {
  PagePool& pool = GetPool();
  std::lock_guard<std::mutex> guard(pool.lock);
  auto it = pool.live.find(reinterpret_cast<std::uintptr_t>(block));
  return it == pool.live.end() ? 0 : it->second * PageSize();
}

// Gives a run's pages back and lists it; false when block is no run of the pool.
bool FreePooled(void* block) {
  PagePool& pool = GetPool();
  std::lock_guard<std::mutex> guard(pool.lock);
  auto it = pool.live.find(reinterpret_cast<std::uintptr_t>(block));
  if (it == pool.live.end()) return false;
  const std::size_t pages = it->second;
  pool.live.erase(it);
  // Pages that could not be given back are not known to read zero: they leave the pool.
  if (madvise(block, pages * PageSize(), MADV_DONTNEED) == 0) ListFree(pool, block, pages);
  return true;
}

// A block with pages of its own starts its run or its reservation and carries no header, so
// that not even its first page is written before the caller writes it. Only a page-aligned
// block can be one; the pool's and the reservations' records tell.
std::size_t MappedLength(void* block) {
  if (reinterpret_cast<std::uintptr_t>(block) % PageSize() != 0) return 0;
  const std::size_t pooled = PooledLength(block);
  return pooled != 0 ? pooled : VirtualReservationSize(block);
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
    if (length / PageSize() < kPooledPagesBelow) {
      if (void* run = PooledPages(length / PageSize())) return run;
    } else if (void* base = VirtualReserve(length)) {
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
  if (reinterpret_cast<std::uintptr_t>(block) % PageSize() == 0) {
    if (FreePooled(block)) return;
    if (VirtualReservationSize(block) != 0) {
      VirtualRelease(block);
      return;
    }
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
