#pragma once
// The lock interface that guards the framework's shared state, its two implementations (a
// re-entrant critical section and a spinning re-entrant reader/writer lock), the scoped lock
// that throws when it cannot lock, the scope of an exclusively held slim reader/writer lock,
// and the process-wide event lock that is used only while the library is started.
#include <atomic>
#include <cstdint>

#include "core/yassert.h"
#include "core/yrealtime.h"
#include "win32/sync.h"

// Two operations, in this order. There is no virtual destructor: owners destroy the concrete
// object, and the protected destructor keeps anyone from deleting through this interface.
class YLockable {
 public:
  // True when the caller now holds the lock. With wait false the call only tries once.
  virtual bool Lock(bool wait, bool exclusive, bool keepSpinning) = 0;
  // Releases what one Lock with the same mode took.
  virtual void Unlock(bool exclusive) = 0;

  // One attempt that never waits and never throws: the form for the audio thread, which
  // only ever tries locks. A critical section takes it inline, without the virtual call:
  // the audio thread tries two for every module of a chain on every block.
  inline bool TryLock(bool exclusive);
  // Unlock, inline for a critical section likewise.
  inline void Release(bool exclusive);

 protected:
  YLockable() = default;
  explicit YLockable(bool criticalSection) : isCriticalSection(criticalSection) {}
  ~YLockable() = default;
  YLockable(const YLockable&) = delete;
  YLockable& operator=(const YLockable&) = delete;

 private:
  // Set only by YCriticalSection, which is final: the inline forms may then cast to it.
  const bool isCriticalSection = false;
};

// Re-entrant: the holder may lock it again and must unlock it as often. The mode and
// spinning flags have no effect. It must be unlocked before it is destroyed.
class YCriticalSection final : public YLockable {
 public:
  YCriticalSection();
  ~YCriticalSection();

  // With wait true enters and returns true; with wait false returns whether it entered.
  bool Lock(bool wait, bool exclusive, bool keepSpinning) override;
  void Unlock(bool exclusive) override;

  // Lock with wait false and Unlock, without the virtual call; the overrides run these too.
  bool TryEnter() {
#if defined(OMBRIVOX_ASSERTS)
    if (!platform::TryEnterCriticalSection(&section)) return false;
    if (depth++ == 0) holder.store(platform::GetCurrentThreadId(), std::memory_order_release);
    return true;
#else
    return platform::TryEnterCriticalSection(&section);
#endif
  }
  void Leave() {
#if defined(OMBRIVOX_ASSERTS)
    // A release by a thread that does not hold the section changes nothing, its count too.
    if (holder.load(std::memory_order_acquire) != platform::GetCurrentThreadId()) return;
    if (--depth == 0) holder.store(0, std::memory_order_release);
#endif
    platform::LeaveCriticalSection(&section);
  }

 private:
  platform::CRITICAL_SECTION section;
#if defined(OMBRIVOX_ASSERTS)
  // The holder, so that the watch tells a re-entry (which never waits) from a wait.
  std::atomic<uint64_t> holder{0};
  int32_t depth = 0;
#endif
};

inline bool YLockable::TryLock(bool exclusive) {
  if (isCriticalSection) return static_cast<YCriticalSection*>(this)->TryEnter();
  return Lock(false, exclusive, false);
}

inline void YLockable::Release(bool exclusive) {
  if (isCriticalSection) {
    static_cast<YCriticalSection*>(this)->Leave();
  } else {
    Unlock(exclusive);
  }
}

// The SRW lock type the framework's scopes hold exclusively.
using YSRWLock = platform::SRWLOCK;

// The exit step of a scope that holds an SRW lock exclusively: when the slot holds a lock,
// releases it and clears the slot, so that an early release and the scope's end never
// release twice.
inline void ReleaseSRWLockGuard(YSRWLock** slot) {
  if (*slot != nullptr) {
    platform::ReleaseSRWLockExclusive(*slot);
    *slot = nullptr;
  }
}

// Holds an SRW lock exclusively from construction to the end of the scope (or to Release).
// A null lock makes a scope that holds nothing.
class YSRWLockGuard {
 public:
  explicit YSRWLockGuard(YSRWLock* lock) : slot(lock) {
    if (slot != nullptr) platform::AcquireSRWLockExclusive(slot);
  }
  ~YSRWLockGuard() { ReleaseSRWLockGuard(&slot); }
  void Release() { ReleaseSRWLockGuard(&slot); }

  YSRWLockGuard(const YSRWLockGuard&) = delete;
  YSRWLockGuard& operator=(const YSRWLockGuard&) = delete;

 private:
  YSRWLock* slot;
};

// The read locks of one thread.
struct YReaderEntry {
  uint64_t threadId;
  int32_t count;
};

// One entry per reading thread. The first 32 live inside the table, so the usual handful of
// readers costs no heap block; more move the entries to a heap block that grows by doubling,
// and the table returns inside once few enough readers are left.
class YReaderTable {
 public:
  static constexpr int32_t kInline = 32;

  YReaderTable() = default;
  ~YReaderTable();
  YReaderTable(const YReaderTable&) = delete;
  YReaderTable& operator=(const YReaderTable&) = delete;

  int32_t GetCount() const { return count; }
  const YReaderEntry& operator[](int32_t i) const {
    YASSERT(i >= 0 && i < count);
    return Entries()[i];
  }
  // The entry of the thread, or null.
  YReaderEntry* Find(uint64_t threadId);
  // Adds an entry; throws std::bad_alloc when a heap block cannot be had (nothing changes).
  void Append(const YReaderEntry& entry);
  // Removes an entry that Find returned; the order of the others may change.
  void Remove(YReaderEntry* entry);

 private:
  YReaderEntry* Entries() { return heap != nullptr ? heap : inlineEntries; }
  const YReaderEntry* Entries() const { return heap != nullptr ? heap : inlineEntries; }

  YReaderEntry* heap = nullptr;
  int32_t count = 0;
  int32_t capacity = kInline;
  YReaderEntry inlineEntries[kInline];
};

// A re-entrant reader/writer lock that spins before it yields. Readers share it, a writer
// holds it alone; the writer may also take read locks, and a reader that is the only reader
// may take the write lock without giving up its read lock.
//
// Upgrading is safe only for one thread at a time: two readers that both ask for the write
// lock with wait true each wait for the other's read entry to go, and neither ever returns.
// A Lock with wait true must return holding the lock, so the lock cannot turn that case into
// a failure; callers that upgrade serialise their upgrades or try with wait false.
class YReadWriteLock final : public YLockable {
 public:
  YReadWriteLock() = default;

  bool Lock(bool wait, bool exclusive, bool keepSpinning) override;
  void Unlock(bool exclusive) override;

 private:
  bool LockExclusive(bool wait, bool keepSpinning);
  bool LockShared(bool wait, bool keepSpinning);
  // Both need the guard held.
  bool IsFreeForWriter(uint64_t thread) const;
  bool HasReadEntry(uint64_t thread);
  void AddRead(uint64_t thread);

  // Protects the fields below; held for a few steps at a time, never while waiting.
  YSRWLock guard{};
  YReaderTable readers;
  // Changed with atomic operations so that spinning threads may read them without the guard.
  std::atomic<int32_t> exclusiveCount{0};
  std::atomic<int32_t> waitingWriters{0};
  // Changed only under the guard; atomic because spinning threads read it without the guard.
  std::atomic<uint64_t> owner{0};
};

// A scope that holds a lock. A null lock makes a scope that locks nothing and never throws.
class YLock {
 public:
  // Locks with keepSpinning false; when that fails (only possible with wait false) throws
  // the YException "Could not acquire lock." with code 0, and the thread holds nothing.
  YLock(YLockable* lock, bool wait, bool exclusive);
  ~YLock() {
    if (lock != nullptr) lock->Unlock(mode != 0);
  }

  YLock(const YLock&) = delete;
  YLock& operator=(const YLock&) = delete;

 private:
  YLockable* lock;
  // The exclusive flag given to Unlock when the scope ends.
  int32_t mode;
};

// One exclusive attempt at a lock for the length of a scope, for code that must never wait
// (the audio thread): it neither waits nor throws, and no lock at all counts as held.
class YTryLock {
 public:
  explicit YTryLock(YLockable* target)
      : lock(target != nullptr && target->TryLock(true) ? target : nullptr),
        held(target == nullptr || lock != nullptr) {}
  ~YTryLock() {
    if (lock != nullptr) lock->Release(true);
  }

  YTryLock(const YTryLock&) = delete;
  YTryLock& operator=(const YTryLock&) = delete;

  bool IsHeld() const { return held; }

 private:
  YLockable* lock;
  bool held;
};

// An exclusive lock for a scope, for locks that are held only for a few steps at a time
// (nothing allocated or waited for under them). The audio thread tries such a lock in a short
// spin instead of waiting, since a waiting thread sleeps behind any holder the system has just
// preempted; only a holder that stays away for the whole spin makes it wait (and the watch
// counts that). Other threads wait as usual. No lock at all locks nothing.
class YShortLock {
 public:
  explicit YShortLock(YLockable* target);
  ~YShortLock() { Release(); }
  void Release() {
    if (lock != nullptr) lock->Release(true);
    lock = nullptr;
  }
  YShortLock(const YShortLock&) = delete;
  YShortLock& operator=(const YShortLock&) = delete;

 private:
  YLockable* lock;
};

// How long a host's name, text or value query on its user-interface thread waits for the
// settings lock: the event drive's pass holds it briefly, and a single try would answer an
// empty text or a stale value.
constexpr int32_t kHostQueryWaitMilliseconds = 200;

// An exclusive lock tried until it is free or a bounded wait is over, held for the length of a
// scope; no lock at all counts as held. For threads that may wait a little but must never hang
// on a lock that is not let go: a host's user-interface thread asking for a parameter's name or
// text while the event drive runs a pass, where a single try would answer an empty text.
class YBoundedLock {
 public:
  YBoundedLock(YLockable* target, int32_t milliseconds);
  ~YBoundedLock() {
    if (lock != nullptr) lock->Unlock(true);
  }

  YBoundedLock(const YBoundedLock&) = delete;
  YBoundedLock& operator=(const YBoundedLock&) = delete;

  bool IsHeld() const { return held; }

 private:
  YLockable* lock = nullptr;
  bool held = false;
};

// The event lock and the locking switch of the global state. The event system takes the
// lock only while the switch is on: from the end of library start-up to the beginning of
// shutdown. The global state owns one of these; until it exists, GetGlobalLock gives the
// process-wide one.
class YGlobalLock {
 public:
  YGlobalLock() = default;
  YGlobalLock(const YGlobalLock&) = delete;
  YGlobalLock& operator=(const YGlobalLock&) = delete;

  // Enters the event lock when the switch is on; otherwise does nothing.
  void Enter();
  // Leaves what this thread's matching Enter took. The switch may flip between the two (on
  // another thread, at start-up or shutdown); Leave therefore asks whether the calling thread
  // holds the lock rather than asking the switch again, so a lock taken is always released
  // and a lock not taken is never released.
  void Leave();

  void SetLockingSwitch(bool on) { lockingSwitch.store(on, std::memory_order_release); }
  bool IsLockingSwitchOn() const { return lockingSwitch.load(std::memory_order_acquire); }
  YCriticalSection& GetEventLock() { return eventLock; }

 private:
  YCriticalSection eventLock;
  std::atomic<bool> lockingSwitch{false};
  // The thread that holds eventLock through Enter (its CurrentThreadToken) and how often;
  // written only by that thread while it holds the lock, so a thread reading its own token
  // here does hold it.
  std::atomic<uint64_t> holder{0};
  int32_t depth = 0;
};

YGlobalLock& GetGlobalLock();

// The event system's entry and exit of the global event lock (see YGlobalLock).
void EnterGlobalLock();
void LeaveGlobalLock();
