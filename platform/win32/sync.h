#pragma once
// Stand-ins for the Windows synchronisation calls the framework's locks are written against:
// the critical section (re-entrant, with a try form), the exclusive side of the slim
// reader/writer lock, the time-slice yield, the processor's spin-wait hint and the numeric
// thread id. Interlocked operations need no stand-in: the framework uses std::atomic.
#include <emmintrin.h>
#if defined(__SANITIZE_THREAD__)
#include <pthread.h>
#endif

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {

// Unique among the live threads of the process and never 0: the thread's own control block.
inline uintptr_t CurrentThreadToken() { return reinterpret_cast<uintptr_t>(__builtin_thread_pointer()); }

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer the section is a recursive POSIX mutex, which the checker follows as
// a lock (lock-order inversions, the happens-before of a hold); the lock word below is only
// atomics to it. A release by a thread that does not hold the section changes nothing, as in
// the other build (the framework's global lock relies on it): the holder is kept beside the
// mutex so that such a release never reaches it, which the checker would report.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
  // The holder's thread, 0 when free; only the holder writes its own.
  std::atomic<uint64_t> owner{0};
  // Written and read only by the holder.
  int32_t recursion = 0;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
// True when the calling thread now holds the section (also when it held it already).
bool TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
#else
// A re-entrant lock as the Windows one is built: the holder's thread and its recursion count
// beside a lock word, so that a try, a re-entry and a release stay in user space (an
// uncontended try and release are one atomic step each, which the audio thread takes twice
// for every module and block). Only a wait goes to the kernel, on the lock word. Leaving a
// section that the calling thread does not hold changes nothing, as a recursive POSIX mutex
// reports an error and changes nothing; the framework's global lock relies on that.
struct CRITICAL_SECTION {
  // 0 free, 1 held, 2 held with a thread waiting (or about to).
  std::atomic<int32_t> state{0};
  // The holder's thread pointer, 0 when free; only the holder writes its own.
  std::atomic<uintptr_t> owner{0};
  // Written and read only by the holder.
  int32_t recursion = 0;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
// Waits in the kernel for the current holder; the slow part is out of line.
void EnterCriticalSectionContended(CRITICAL_SECTION* section);

inline void EnterCriticalSection(CRITICAL_SECTION* section) {
  const uintptr_t self = CurrentThreadToken();
  if (section->owner.load(std::memory_order_relaxed) == self) {
    ++section->recursion;
    return;
  }
  int32_t expected = 0;
  if (!section->state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
    EnterCriticalSectionContended(section);
  }
  section->owner.store(self, std::memory_order_relaxed);
  section->recursion = 1;
}

// True when the calling thread now holds the section (also when it held it already).
inline bool TryEnterCriticalSection(CRITICAL_SECTION* section) {
  const uintptr_t self = CurrentThreadToken();
  if (section->owner.load(std::memory_order_relaxed) == self) {
    ++section->recursion;
    return true;
  }
  int32_t expected = 0;
  if (!section->state.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                              std::memory_order_relaxed)) {
    return false;
  }
  section->owner.store(self, std::memory_order_relaxed);
  section->recursion = 1;
  return true;
}

inline void LeaveCriticalSection(CRITICAL_SECTION* section) {
  if (section->owner.load(std::memory_order_relaxed) != CurrentThreadToken()) return;
  if (--section->recursion > 0) return;
  section->owner.store(0, std::memory_order_relaxed);
  if (section->state.exchange(0, std::memory_order_release) == 2) section->state.notify_one();
}
#endif

// Only the exclusive mode is used, so a plain mutex serves. Like the Windows lock it needs
// no initialisation call and no deletion: a value-initialised SRWLOCK is ready to use.
struct SRWLOCK {
  std::mutex mutex;
};

inline void AcquireSRWLockExclusive(SRWLOCK* lock) { lock->mutex.lock(); }
inline bool TryAcquireSRWLockExclusive(SRWLOCK* lock) { return lock->mutex.try_lock(); }
inline void ReleaseSRWLockExclusive(SRWLOCK* lock) { lock->mutex.unlock(); }

// Gives the rest of the time slice to another ready thread; true when one was ready
// (sched_yield cannot tell, so it reports true whenever the call succeeded).
bool SwitchToThread();

// The kernel's id of the calling thread. Never 0, so 0 can mean "no thread". It is read once
// per thread and kept (a forked child's first thread keeps its parent's value, which is
// harmless as long as no lock is held across the fork).
uint64_t GetCurrentThreadId();

// The processor's spin-wait hint (the pause instruction).
inline void YieldProcessor() { _mm_pause(); }

}  // namespace platform
