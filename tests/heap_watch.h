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
