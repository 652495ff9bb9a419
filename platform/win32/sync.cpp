#include "win32/sync.h"

#include <sched.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

#if defined(__SANITIZE_THREAD__)
void InitializeCriticalSection(CRITICAL_SECTION* section) {
  section->owner.store(0, std::memory_order_relaxed);
  section->recursion = 0;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  const int failed = pthread_mutex_init(&section->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  // Windows cannot fail here either (since Vista); a mutex that does not exist is fatal.
  if (failed != 0) std::abort();
}

void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }

void EnterCriticalSection(CRITICAL_SECTION* section) {
  // A recursive mutex fails only when its recursion count overflows, far beyond any use.
  if (pthread_mutex_lock(&section->mutex) != 0) std::abort();
  if (section->recursion++ == 0) section->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
}

bool TryEnterCriticalSection(CRITICAL_SECTION* section) {
  if (pthread_mutex_trylock(&section->mutex) != 0) return false;
  if (section->recursion++ == 0) section->owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
  return true;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
  if (section->owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return;
  if (--section->recursion == 0) section->owner.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&section->mutex);
}
#else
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
#endif

bool SwitchToThread() { return sched_yield() == 0; }

uint64_t GetCurrentThreadId() {
  thread_local const uint64_t id = static_cast<uint64_t>(gettid());
  return id;
}

}  // namespace platform
