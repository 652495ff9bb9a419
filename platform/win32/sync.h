#pragma once
// Stand-ins for the Windows synchronisation calls the framework's locks are written against:
// the critical section (re-entrant, with a try form), the exclusive side of the slim
// reader/writer lock, the time-slice yield, the processor's spin-wait hint and the numeric
// thread id. Interlocked operations need no stand-in: the framework uses std::atomic.
#include <emmintrin.h>
#include <pthread.h>

#include <cstdint>
#include <mutex>

namespace platform {

// A recursive POSIX mutex. POSIX defines what happens when a recursive mutex is unlocked by a
// thread that does not hold it (an error, nothing changes), which std::recursive_mutex
// leaves undefined; the framework's global lock relies on that being harmless.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
// True when the calling thread now holds the section (also when it held it already).
bool TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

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
