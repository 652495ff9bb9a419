#include "win32/sync.h"

#include <sched.h>
#include <unistd.h>

namespace platform {

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  section->state.store(0, std::memory_order_relaxed);
  section->owner.store(0, std::memory_order_relaxed);
  section->recursion = 0;
}

void DeleteCriticalSection(CRITICAL_SECTION*) {}

void EnterCriticalSectionContended(CRITICAL_SECTION* section) {
  // The lock word says 2 while anyone may sleep on it, so the release that frees it wakes one.
  int32_t seen = section->state.exchange(2, std::memory_order_acquire);
  while (seen != 0) {
    section->state.wait(2, std::memory_order_relaxed);
    seen = section->state.exchange(2, std::memory_order_acquire);
  }
}

bool SwitchToThread() { return sched_yield() == 0; }

uint64_t GetCurrentThreadId() {
  thread_local const uint64_t id = static_cast<uint64_t>(gettid());
  return id;
}

}  // namespace platform
