#pragma once
// Counts the heap calls of the thread that watches, through the sanitizer's allocation hooks;
// tests that hold the audio path to taking no memory use it (the hooks exist only in the
// sanitizer build, so the tests skip elsewhere).
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));
#define OMBRIVOX_ALLOCATION_HOOKS 1

// The heap calls of the watching thread, allocations and releases apart.
struct HeapWatch {
  static inline thread_local bool watching = false;
  static inline std::atomic<int64_t> allocations{0};
  static inline std::atomic<int64_t> releases{0};
  static void OnMalloc(const volatile void*, size_t) {
    if (watching) allocations.fetch_add(1, std::memory_order_relaxed);
  }
  static void OnFree(const volatile void*) {
    if (watching) releases.fetch_add(1, std::memory_order_relaxed);
  }
  static bool Install() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
  }
};
#endif

// The allocations the calling thread makes in f(); -1 where the hooks do not exist or could
// not be installed (f still runs), which a caller that holds f to none skips.
template <typename F>
int64_t AllocationsIn(F&& f) {
#if defined(OMBRIVOX_ALLOCATION_HOOKS)
  if (HeapWatch::Install()) {
    const int64_t start = HeapWatch::allocations.load();
    HeapWatch::watching = true;
    f();
    HeapWatch::watching = false;
    return HeapWatch::allocations.load() - start;
  }
#endif
  f();
  return -1;
}

// The bytes the heap holds for the whole process: the sanitizer's allocator when it stands in
// for malloc, the C library's count otherwise. Set-up sizes are read as differences of it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
inline int64_t HeapBytesInUse() { return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes()); }
#else
#include <malloc.h>
inline int64_t HeapBytesInUse() {
  // Large blocks are mapped apart and counted apart.
  const struct mallinfo2 info = mallinfo2();
  return static_cast<int64_t>(info.uordblks + info.hblkhd);
}
#endif
