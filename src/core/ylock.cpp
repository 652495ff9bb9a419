#include "core/ylock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "core/yexception.h"
#include "core/ytimer.h"

// ---------------------------------------------------------------------------------------
// YCriticalSection

YCriticalSection::YCriticalSection() : YLockable(true) { platform::InitializeCriticalSection(&section); }

YCriticalSection::~YCriticalSection() { platform::DeleteCriticalSection(&section); }

#if defined(OMBRIVOX_ASSERTS)
bool YCriticalSection::Lock(bool wait, bool, bool) {
  if (!wait) return TryEnter();
  const uint64_t self = platform::GetCurrentThreadId();
  if (holder.load(std::memory_order_acquire) != self) yrealtime::ReportWait("critical section");
  platform::EnterCriticalSection(&section);
  if (depth++ == 0) holder.store(self, std::memory_order_release);
  return true;
}
#else
bool YCriticalSection::Lock(bool wait, bool, bool) {
  if (!wait) return TryEnter();
  platform::EnterCriticalSection(&section);
  return true;
}
#endif

void YCriticalSection::Unlock(bool) { Leave(); }

// ---------------------------------------------------------------------------------------
// YReaderTable

YReaderTable::~YReaderTable() { delete[] heap; }

YReaderEntry* YReaderTable::Find(uint64_t threadId) {
  YReaderEntry* entries = Entries();
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].threadId == threadId) return &entries[i];
  }
  return nullptr;
}

void YReaderTable::Append(const YReaderEntry& entry) {
  if (count == capacity) {
    const int32_t grown = capacity * 2;
    auto* block = new YReaderEntry[static_cast<size_t>(grown)];
    std::memcpy(block, Entries(), sizeof(YReaderEntry) * static_cast<size_t>(count));
    delete[] heap;
    heap = block;
    capacity = grown;
  }
  Entries()[count++] = entry;
}

void YReaderTable::Remove(YReaderEntry* entry) {
  YReaderEntry* entries = Entries();
  *entry = entries[--count];
  // Half the inline room as the threshold, so that a reader count going up and down around
  // 32 does not allocate and free a block each time.
  if (heap != nullptr && count <= kInline / 2) {
    std::memcpy(inlineEntries, heap, sizeof(YReaderEntry) * static_cast<size_t>(count));
    delete[] heap;
    heap = nullptr;
    capacity = kInline;
  }
}

// ---------------------------------------------------------------------------------------
// YReadWriteLock

namespace {

inline void Pause(int times) {
  for (int i = 0; i < times; ++i) platform::YieldProcessor();
}

// The wait between two full attempts: checks that cost nothing at first, then checks spaced
// by more and more pause instructions, and at the end either a last stretch of long pauses
// (keepSpinning) or one yield of the time slice. A check that holds ends the wait at once.
template <typename Check>
void Spin(bool keepSpinning, Check&& check) {
  for (int i = 0; i < 64; ++i) {
    if (check()) return;
  }
  for (int i = 0; i < 256; ++i) {
    Pause(1);
    if (check()) return;
  }
  for (int i = 0; i < 256; ++i) {
    Pause(4);
    if (check()) return;
  }
  if (keepSpinning) {
    for (int i = 0; i < 256; ++i) {
      Pause(16);
      if (check()) return;
    }
  } else {
    platform::SwitchToThread();
  }
}

}  // namespace

bool YReadWriteLock::IsFreeForWriter(uint64_t thread) const {
  if (owner.load(std::memory_order_relaxed) != 0) return false;
  const int32_t n = readers.GetCount();
  return n == 0 || (n == 1 && readers[0].threadId == thread);
}

bool YReadWriteLock::HasReadEntry(uint64_t thread) {
  const YReaderEntry* entry = readers.Find(thread);
  return entry != nullptr && entry->count > 0;
}

void YReadWriteLock::AddRead(uint64_t thread) {
  if (YReaderEntry* entry = readers.Find(thread)) {
    ++entry->count;
  } else {
    readers.Append({thread, 1});
  }
}

bool YReadWriteLock::Lock(bool wait, bool exclusive, bool keepSpinning) {
  // A re-entry of the writer never waits; a reader's re-entry is counted too (the audio path
  // takes no reader/writer lock at all).
  if (yrealtime::kWatching && wait &&
      owner.load(std::memory_order_relaxed) != platform::GetCurrentThreadId()) {
    yrealtime::ReportWait("reader/writer lock");
  }
  return exclusive ? LockExclusive(wait, keepSpinning) : LockShared(wait, keepSpinning);
}

bool YReadWriteLock::LockExclusive(bool wait, bool keepSpinning) {
  const uint64_t self = platform::GetCurrentThreadId();
  // Only this thread sets owner to its own id, so this needs no guard.
  if (owner.load(std::memory_order_relaxed) == self) {
    exclusiveCount.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  waitingWriters.fetch_add(1, std::memory_order_relaxed);
  auto mayEnter = [this, self] {
    if (owner.load(std::memory_order_relaxed) != 0) return false;
    YSRWLockGuard scope(&guard);
    return IsFreeForWriter(self);
  };
  for (;;) {
    {
      YSRWLockGuard scope(&guard);
      if (IsFreeForWriter(self)) {
        waitingWriters.fetch_sub(1, std::memory_order_relaxed);
        exclusiveCount.store(1, std::memory_order_relaxed);
        owner.store(self, std::memory_order_relaxed);
        return true;
      }
      if (!wait) {
        waitingWriters.fetch_sub(1, std::memory_order_relaxed);
        return false;
      }
    }
    Spin(keepSpinning, mayEnter);
  }
}

bool YReadWriteLock::LockShared(bool wait, bool keepSpinning) {
  const uint64_t self = platform::GetCurrentThreadId();
  if (owner.load(std::memory_order_relaxed) == self) {
    YSRWLockGuard scope(&guard);
    AddRead(self);
    return true;
  }
  // The attempt number; unsigned, so that an endless wait wraps instead of overflowing (the
  // wrap keeps the number's place in its group of 16).
  uint32_t attempt = 0;
  // While writers wait, a reader that does not read yet gets in only in 8 of every 16
  // attempts, so that neither side starves the other.
  auto mayEnter = [this, self, wait](uint32_t n) {
    if (owner.load(std::memory_order_relaxed) != 0) return false;
    if (waitingWriters.load(std::memory_order_relaxed) <= 0) return true;
    if (wait && n % 16 >= 8) return true;
    YSRWLockGuard scope(&guard);
    return HasReadEntry(self);
  };
  for (;; ++attempt) {
    {
      YSRWLockGuard scope(&guard);
      if (owner.load(std::memory_order_relaxed) == 0 &&
          (waitingWriters.load(std::memory_order_relaxed) <= 0 || (wait && attempt % 16 >= 8) ||
           HasReadEntry(self))) {
        AddRead(self);
        return true;
      }
    }
    if (!wait) return false;
    Spin(keepSpinning, [&] { return mayEnter(++attempt); });
  }
}

void YReadWriteLock::Unlock(bool exclusive) {
  YSRWLockGuard scope(&guard);
  if (exclusive) {
    if (exclusiveCount.fetch_sub(1, std::memory_order_relaxed) <= 1) {
      owner.store(0, std::memory_order_relaxed);
    }
    return;
  }
  YReaderEntry* entry = readers.Find(platform::GetCurrentThreadId());
  if (entry == nullptr) return;
  if (entry->count < 2) {
    readers.Remove(entry);
  } else {
    --entry->count;
  }
}

// ---------------------------------------------------------------------------------------
// YLock

YLock::YLock(YLockable* lockable, bool wait, bool exclusive)
    : lock(lockable), mode(exclusive ? 1 : 0) {
  if (lock != nullptr && !lock->Lock(wait, exclusive, false)) {
    lock = nullptr;
    ThrowYException("Could not acquire lock.", kErrorGeneral);
  }
}

// ---------------------------------------------------------------------------------------
// The global event lock

void YGlobalLock::Enter() {
  if (!IsLockingSwitchOn()) return;
  // The thread's token, not its system id: a table build enters here again for every handler
  // it adds, and the id is a thread-local read through the loader's lookup each time.
  const uint64_t self = platform::CurrentThreadToken();
  // Only the holder finds itself here, and the lock is recursive: an inner entry (every
  // handler added while a table build holds it) just counts, without the mutex again.
  if (holder.load(std::memory_order_relaxed) == self) {
    ++depth;
    return;
  }
  eventLock.Lock(true, true, false);
  holder.store(self, std::memory_order_relaxed);
  ++depth;
}

void YGlobalLock::Leave() {
  if (holder.load(std::memory_order_relaxed) != platform::CurrentThreadToken()) return;
  if (--depth != 0) return;
  holder.store(0, std::memory_order_relaxed);
  eventLock.Unlock(true);
}

YGlobalLock& GetGlobalLock() {
  static YGlobalLock lock;
  return lock;
}

void EnterGlobalLock() { GetGlobalLock().Enter(); }

void LeaveGlobalLock() { GetGlobalLock().Leave(); }

YShortLock::YShortLock(YLockable* target) : lock(target) {
  if (lock == nullptr) return;
  constexpr int32_t kAudioThreadTries = 4096;
  if (YAudioThreadScope::IsAudioThread()) {
    for (int32_t i = 0; i < kAudioThreadTries; ++i) {
      if (lock->TryLock(true)) return;
      platform::YieldProcessor();
    }
  }
  lock->Lock(true, true, false);
}

YBoundedLock::YBoundedLock(YLockable* target, int32_t milliseconds) {
  if (target == nullptr) {
    held = true;
    return;
  }
  yrealtime::ReportWait("bounded lock");
  // The framework's clock, which a test can hold still or step, so that the bound can be
  // tested without a race against the machine's load. Its readings are whole milliseconds:
  // only one past the bound has surely waited all of it.
  const uint64_t giveUp = GetMillisecondTime() + static_cast<uint64_t>(std::max(milliseconds, 0));
  while (!target->TryLock(true)) {
    if (GetMillisecondTime() > giveUp) return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  lock = target;
  held = true;
}
