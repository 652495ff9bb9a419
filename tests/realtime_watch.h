#pragma once
// The tests' watch over the audio thread: the library's own counts of waits and host calls
// on a marked thread (the assertion build), and an allocator hook that counts the heap blocks
// a marked thread takes (the sanitizer builds, whose allocator calls the hook).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/yrealtime.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" void __sanitizer_print_stack_trace();
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, size_t), void (*freeHook)(const volatile void*));
#define OMBRIVOX_REALTIME_ALLOCATION_HOOK 1
#endif

namespace testutil {

class RealtimeWatch {
 public:
  // Whether this build counts waits, host calls and allocations at all.
  static bool IsActive() {
#if defined(OMBRIVOX_REALTIME_ALLOCATION_HOOK)
    return yrealtime::kWatching && Installed();
#else
    return false;
#endif
  }

  RealtimeWatch() { Reset(); }

  void Reset() {
    IsActive();
    yrealtime::ResetCounts();
    Allocations().store(0);
  }

  int64_t Waits() const { return yrealtime::GetCounts().waits; }
  int64_t HostCalls() const { return yrealtime::GetCounts().hostCalls; }
  int64_t AllocationCount() const { return Allocations().load(); }

  // The counts and the latest offenders, for a failure message.
  std::string Describe() const {
    const yrealtime::YRealtimeCounts counts = yrealtime::GetCounts();
    std::string text = "waits " + std::to_string(counts.waits);
    if (counts.lastWait != nullptr) text += std::string(" (last: ") + counts.lastWait + ")";
    text += ", host calls " + std::to_string(counts.hostCalls);
    if (counts.lastHostCall != nullptr) text += std::string(" (last: ") + counts.lastHostCall + ")";
    text += ", allocations " + std::to_string(AllocationCount());
    return text;
  }

 private:
  static std::atomic<int64_t>& Allocations() {
    static std::atomic<int64_t> count{0};
    return count;
  }
#if defined(OMBRIVOX_REALTIME_ALLOCATION_HOOK)
  static void OnMalloc(const volatile void*, size_t) {
    if (!YAudioThreadScope::IsAudioThread()) return;
    Allocations().fetch_add(1, std::memory_order_relaxed);
    // With OMBRIVOX_REALTIME_TRACE set, where the allocation came from.
    static const bool tracing = std::getenv("OMBRIVOX_REALTIME_TRACE") != nullptr;
    static thread_local bool inside = false;
    if (!tracing || inside) return;
    inside = true;
    std::fprintf(stderr, "audio thread: allocation (heap)\n");
    __sanitizer_print_stack_trace();
    inside = false;
  }
  static void OnFree(const volatile void*) {}
  static bool Installed() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
    return installed;
  }
#endif
};

}  // namespace testutil
