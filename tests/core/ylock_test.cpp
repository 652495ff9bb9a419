#include "core/ylock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/yexception.h"
#include "text_util.h"

namespace {

using testutil::S;

// A thread that runs the closures it is given, one after the other. Locks remember which
// thread holds them, so each simulated party of a test is one of these.
class Actor {
 public:
  Actor() : thread([this] { Loop(); }) {}
  ~Actor() {
    {
      std::lock_guard<std::mutex> hold(mutex);
      stopping = true;
    }
    wake.notify_one();
    thread.join();
  }

  // Runs f on the actor's thread; the future becomes ready when it returns.
  template <typename F>
  auto Start(F f) -> std::future<decltype(f())> {
    using R = decltype(f());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(f));
    auto result = task->get_future();
    {
      std::lock_guard<std::mutex> hold(mutex);
      work.emplace_back([task] { (*task)(); });
    }
    wake.notify_one();
    return result;
  }

  // Runs f on the actor's thread and waits for its result.
  template <typename F>
  auto Run(F f) -> decltype(f()) {
    return Start(std::move(f)).get();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> next;
      {
        std::unique_lock<std::mutex> hold(mutex);
        wake.wait(hold, [this] { return stopping || !work.empty(); });
        if (work.empty()) return;
        next = std::move(work.front());
        work.pop_front();
      }
      next();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> work;
  bool stopping = false;
  std::thread thread;
};

// Waits until the condition holds. The limit only turns a broken lock into a failed test
// instead of a hung one; no result depends on how long anything takes.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

template <typename T>
bool IsReady(const std::future<T>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// One attempt from the actor's thread; a lock that it gets is given back at once.
bool CanLock(Actor& actor, YLockable& lock, bool exclusive) {
  return actor.Run([&] {
    if (!lock.TryLock(exclusive)) return false;
    lock.Unlock(exclusive);
    return true;
  });
}

TEST(YCriticalSectionTest, IsReentrantAndExcludesOtherThreads) {
  YCriticalSection section;
  Actor other;
  ASSERT_TRUE(section.Lock(true, true, false));
  ASSERT_TRUE(section.Lock(false, false, false)) << "the holder may enter again";
  ASSERT_TRUE(section.TryLock(true));
  EXPECT_FALSE(CanLock(other, section, true));
  section.Unlock(true);
  section.Unlock(true);
  EXPECT_FALSE(CanLock(other, section, false)) << "still held once";
  section.Unlock(false);
  EXPECT_TRUE(CanLock(other, section, true));

  // A waiting Lock returns once the holder leaves.
  ASSERT_TRUE(section.Lock(true, true, false));
  auto entered = other.Start([&] {
    const bool got = section.Lock(true, true, false);
    section.Unlock(true);
    return got;
  });
  section.Unlock(true);
  EXPECT_TRUE(entered.get());

  // A release by a thread that does not hold the section changes nothing.
  ASSERT_TRUE(section.Lock(true, true, false));
  other.Run([&] { section.Unlock(true); });
  EXPECT_FALSE(CanLock(other, section, true)) << "still held by its holder";
  section.Unlock(true);
  EXPECT_TRUE(CanLock(other, section, true));

  // Threads that wait on one another in turn: every entry excludes the others and every
  // release wakes a waiter.
  int32_t count = 0;
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int32_t i = 0; i < 2000; ++i) {
        section.Lock(true, true, false);
        const int32_t seen = count;
        if (i % 64 == 0) std::this_thread::yield();
        count = seen + 1;
        section.Unlock(true);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(count, 8000);
}

TEST(YLockTest, ThrowsWhenTheLockIsHeldElsewhere) {
  YCriticalSection section;
  Actor holder;
  holder.Run([&] { section.Lock(true, true, false); });
  try {
    YLock scope(&section, false, true);
    FAIL() << "the lock was had";
  } catch (const YException& e) {
    EXPECT_EQ(S(e.message), "Could not acquire lock.");
    EXPECT_EQ(e.code, 0);
    EXPECT_TRUE(e.context.IsEmpty());
  }
  holder.Run([&] { section.Unlock(true); });

  // The failed scope left nothing behind; a good scope holds until its end.
  Actor other;
  {
    YLock scope(&section, false, true);
    EXPECT_FALSE(CanLock(other, section, true));
  }
  EXPECT_TRUE(CanLock(other, section, true));

  // The null form locks nothing and never throws.
  EXPECT_NO_THROW({ YLock scope(nullptr, false, true); });
}

TEST(YBoundedLockTest, WaitsForALockLetGoWithinTheBoundAndGivesUpAfterIt) {
  YCriticalSection section;
  Actor holder;
  holder.Run([&] { section.Lock(true, true, false); });
  {
    const auto start = std::chrono::steady_clock::now();
    YBoundedLock scope(&section, 50);
    EXPECT_FALSE(scope.IsHeld());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  }
  // Let go while the next one waits: it gets the lock and holds it to its end.
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    holder.Run([&] { section.Unlock(true); });
  });
  Actor other;
  {
    YBoundedLock scope(&section, 10000);
    EXPECT_TRUE(scope.IsHeld());
    letGo.join();
    EXPECT_FALSE(CanLock(other, section, true));
  }
  EXPECT_TRUE(CanLock(other, section, true));
  EXPECT_TRUE(YBoundedLock(nullptr, 0).IsHeld());
}

TEST(YLockTest, KeepsTheModeForUnlock) {
  YReadWriteLock lock;
  Actor reader, writer;
  {
    YLock scope(&lock, true, false);
    EXPECT_TRUE(CanLock(reader, lock, false)) << "a shared scope admits other readers";
    EXPECT_FALSE(CanLock(writer, lock, true));
  }
  EXPECT_TRUE(CanLock(writer, lock, true)) << "the scope's end gave back the read lock";
  {
    YLock scope(&lock, true, true);
    EXPECT_FALSE(CanLock(reader, lock, false));
    EXPECT_THROW(reader.Run([&] { YLock inner(&lock, false, false); }), YException);
  }
  EXPECT_TRUE(CanLock(reader, lock, false));
  EXPECT_TRUE(CanLock(writer, lock, true));
}

// TryLock and Release through the interface: a critical section takes them inline, another
// lock through its Lock and Unlock. Either way they pair with Lock and Unlock in any mix.
TEST(YLockableTest, TryLockAndReleasePairWithLockAndUnlock) {
  struct Kind {
    const char* name;
    std::function<std::unique_ptr<YLockable, void (*)(YLockable*)>()> make;
  };
  const Kind kinds[] = {
      {"critical section",
       [] {
         return std::unique_ptr<YLockable, void (*)(YLockable*)>(
             new YCriticalSection, [](YLockable* l) { delete static_cast<YCriticalSection*>(l); });
       }},
      {"read-write lock",
       [] {
         return std::unique_ptr<YLockable, void (*)(YLockable*)>(
             new YReadWriteLock, [](YLockable* l) { delete static_cast<YReadWriteLock*>(l); });
       }},
  };
  Actor other;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    auto owned = kind.make();
    YLockable& lock = *owned;
    ASSERT_TRUE(lock.TryLock(true));
    ASSERT_TRUE(lock.TryLock(true)) << "the holder may try again";
    EXPECT_FALSE(CanLock(other, lock, true));
    lock.Release(true);
    EXPECT_FALSE(CanLock(other, lock, true)) << "still held once";
    lock.Release(true);
    EXPECT_TRUE(CanLock(other, lock, true));

    // A try that fails holds nothing: the holder's one release frees the lock.
    other.Run([&] { lock.Lock(true, true, false); });
    EXPECT_FALSE(lock.TryLock(true));
    other.Run([&] { lock.Release(true); });
    EXPECT_TRUE(CanLock(other, lock, true));

    // The inline forms and the virtual ones count the same holds.
    ASSERT_TRUE(lock.Lock(true, true, false));
    ASSERT_TRUE(lock.TryLock(true));
    lock.Unlock(true);
    EXPECT_FALSE(CanLock(other, lock, true));
    lock.Release(true);
    EXPECT_TRUE(CanLock(other, lock, true));
    {
      YTryLock scope(&lock);
      ASSERT_TRUE(scope.IsHeld());
      EXPECT_FALSE(CanLock(other, lock, true));
    }
    EXPECT_TRUE(CanLock(other, lock, true)) << "the try scope's end released it";
  }
}

TEST(YReadWriteLockTest, WriterIsReentrant) {
  YReadWriteLock lock;
  Actor other;
  ASSERT_TRUE(lock.Lock(true, true, false));
  ASSERT_TRUE(lock.Lock(false, true, false));
  lock.Unlock(true);
  EXPECT_FALSE(CanLock(other, lock, true)) << "one exclusive lock is still held";
  EXPECT_FALSE(CanLock(other, lock, false));
  lock.Unlock(true);
  EXPECT_TRUE(CanLock(other, lock, true));
  EXPECT_TRUE(CanLock(other, lock, false));
}

TEST(YReadWriteLockTest, OnlyReaderMayUpgrade) {
  YReadWriteLock lock;
  Actor second, probe;
  ASSERT_TRUE(lock.Lock(true, false, false));
  ASSERT_TRUE(lock.Lock(false, true, false)) << "the only reader takes the write lock";
  EXPECT_FALSE(CanLock(probe, lock, false));
  lock.Unlock(true);
  EXPECT_FALSE(CanLock(probe, lock, true)) << "the read lock stayed";
  EXPECT_TRUE(CanLock(probe, lock, false));

  // A second reader: trying fails, waiting lasts until that reader leaves.
  ASSERT_TRUE(second.Run([&] { return lock.Lock(true, false, false); }));
  EXPECT_FALSE(lock.Lock(false, true, false));
  lock.Unlock(false);
  Actor upgrader;
  ASSERT_TRUE(upgrader.Run([&] { return lock.Lock(true, false, false); }));
  auto upgraded = upgrader.Start([&] { return lock.Lock(true, true, true); });
  ASSERT_TRUE(Eventually([&] { return !CanLock(probe, lock, false); }))
      << "the upgrading reader counts as a waiting writer";
  EXPECT_FALSE(IsReady(upgraded)) << "the second reader still reads";
  second.Run([&] { lock.Unlock(false); });
  EXPECT_TRUE(upgraded.get());
  EXPECT_FALSE(CanLock(probe, lock, false));
  upgrader.Run([&] { lock.Unlock(true); });
  EXPECT_FALSE(CanLock(probe, lock, true)) << "the upgrader's read lock stayed";
  upgrader.Run([&] { lock.Unlock(false); });
  EXPECT_TRUE(CanLock(probe, lock, true));
}

TEST(YReadWriteLockTest, OwnerReadsKeepWritersOutAfterTheWriteLock) {
  YReadWriteLock lock;
  Actor other;
  ASSERT_TRUE(lock.Lock(true, true, false));
  ASSERT_TRUE(lock.Lock(false, false, false));
  ASSERT_TRUE(lock.Lock(true, false, false));
  EXPECT_FALSE(CanLock(other, lock, false));
  lock.Unlock(true);
  EXPECT_FALSE(CanLock(other, lock, true)) << "two read entries of the former owner";
  EXPECT_TRUE(CanLock(other, lock, false));
  lock.Unlock(false);
  EXPECT_FALSE(CanLock(other, lock, true));
  lock.Unlock(false);
  EXPECT_TRUE(CanLock(other, lock, true));

  // A shared unlock without a read lock changes nothing.
  ASSERT_TRUE(lock.Lock(true, true, false));
  lock.Unlock(false);
  EXPECT_FALSE(CanLock(other, lock, false));
  lock.Unlock(true);
  EXPECT_TRUE(CanLock(other, lock, false));
}

TEST(YReadWriteLockTest, WaitingWritersHoldBackNewReadersOnly) {
  YReadWriteLock lock;
  Actor writer, newcomer;
  ASSERT_TRUE(lock.Lock(true, false, false));
  auto written = writer.Start([&] {
    const bool got = lock.Lock(true, true, false);
    lock.Unlock(true);
    return got;
  });
  ASSERT_TRUE(Eventually([&] { return !CanLock(newcomer, lock, false); }))
      << "a try of a new reader fails while the writer waits";
  EXPECT_TRUE(lock.Lock(false, false, false)) << "a thread that reads is never held back";

  // A waiting reader still gets in while the writer waits (in half of its attempts).
  ASSERT_TRUE(newcomer.Run([&] { return lock.Lock(true, false, false); }));
  EXPECT_FALSE(IsReady(written));
  newcomer.Run([&] { lock.Unlock(false); });
  lock.Unlock(false);
  EXPECT_FALSE(IsReady(written)) << "one read lock is left";
  lock.Unlock(false);
  EXPECT_TRUE(written.get());
  EXPECT_TRUE(CanLock(newcomer, lock, false));
}

TEST(YReadWriteLockTest, ReadersShareAndWritersExcludeAll) {
  YReadWriteLock lock;
  // Readers overlap: every reader holds its lock until all of them are inside.
  constexpr int kReaders = 4;
  std::atomic<int> inside{0};
  std::atomic<bool> allMet{true};
  {
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i) {
      readers.emplace_back([&] {
        lock.Lock(true, false, false);
        inside.fetch_add(1);
        if (!Eventually([&] { return inside.load() >= kReaders; })) allMet = false;
        lock.Unlock(false);
      });
    }
    for (auto& t : readers) t.join();
  }
  EXPECT_TRUE(allMet.load());

  // Mixed load: no reader runs while a writer does, and writers run alone.
  constexpr int kRounds = 2000;
  std::atomic<int> readersIn{0}, writersIn{0}, faults{0};
  // Guarded by the lock alone: writers lose no update, readers see a whole value.
  int64_t written = 0;
  std::vector<std::thread> threads;
  for (int r = 0; r < 4; ++r) {
    threads.emplace_back([&, r] {
      for (int i = 0; i < kRounds; ++i) {
        const bool nested = (i + r) % 3 == 0;
        lock.Lock(true, false, (i & 1) != 0);
        if (nested) lock.Lock(true, false, false);
        readersIn.fetch_add(1);
        if (writersIn.load() != 0 || written < 0) faults.fetch_add(1);
        std::this_thread::yield();
        if (writersIn.load() != 0) faults.fetch_add(1);
        readersIn.fetch_sub(1);
        if (nested) lock.Unlock(false);
        lock.Unlock(false);
        std::this_thread::yield();
      }
    });
  }
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < kRounds / 4; ++i) {
        const bool reentrant = (i + w) % 2 == 0;
        lock.Lock(true, true, (i & 1) != 0);
        if (reentrant) lock.Lock(true, true, false);
        if (writersIn.fetch_add(1) != 0 || readersIn.load() != 0) faults.fetch_add(1);
        ++written;
        std::this_thread::yield();
        if (readersIn.load() != 0) faults.fetch_add(1);
        writersIn.fetch_sub(1);
        if (reentrant) lock.Unlock(true);
        lock.Unlock(true);
        std::this_thread::yield();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(written, 2 * (kRounds / 4));
  Actor probe;
  EXPECT_TRUE(CanLock(probe, lock, true)) << "everything was given back";
}

TEST(YReadWriteLockTest, ManyReadersBeyondTheInlineTable) {
  // More reading threads than the table keeps inline, held all at once.
  constexpr int kReaders = YReaderTable::kInline + 8;
  YReadWriteLock lock;
  std::atomic<int> inside{0};
  std::atomic<bool> release{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&] {
      lock.Lock(true, false, false);
      lock.Lock(true, false, false);
      inside.fetch_add(1);
      Eventually([&] { return release.load(); });
      lock.Unlock(false);
      lock.Unlock(false);
      inside.fetch_sub(1);
    });
  }
  ASSERT_TRUE(Eventually([&] { return inside.load() == kReaders; }));
  Actor writer;
  EXPECT_FALSE(CanLock(writer, lock, true));
  release = true;
  for (auto& t : readers) t.join();
  EXPECT_TRUE(CanLock(writer, lock, true)) << "every entry was removed";
}

TEST(YReaderTableTest, GrowsAndShrinksKeepingEntries) {
  YReaderTable table;
  constexpr int kCount = 100;
  for (int i = 1; i <= kCount; ++i) table.Append({static_cast<uint64_t>(i), i});
  ASSERT_EQ(table.GetCount(), kCount);
  for (int i = 1; i <= kCount; ++i) {
    YReaderEntry* e = table.Find(static_cast<uint64_t>(i));
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->count, i);
  }
  // Remove down to below the inline room; the rest must survive every move.
  for (int i = 1; i <= kCount - 5; ++i) table.Remove(table.Find(static_cast<uint64_t>(i)));
  EXPECT_EQ(table.GetCount(), 5);
  EXPECT_EQ(table.Find(1), nullptr);
  for (int i = kCount - 4; i <= kCount; ++i) {
    YReaderEntry* e = table.Find(static_cast<uint64_t>(i));
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->count, i);
  }
}

TEST(YGlobalLockTest, LocksOnlyWhileTheSwitchIsOn) {
  YGlobalLock global;
  Actor other;
  YCriticalSection& events = global.GetEventLock();

  global.Enter();  // before start-up: nothing
  EXPECT_TRUE(CanLock(other, events, true));
  global.Leave();
  EXPECT_TRUE(CanLock(other, events, true));

  global.SetLockingSwitch(true);
  global.Enter();
  global.Enter();
  EXPECT_FALSE(CanLock(other, events, true));
  global.Leave();
  EXPECT_FALSE(CanLock(other, events, true)) << "entered twice, left once";
  global.Leave();
  EXPECT_TRUE(CanLock(other, events, true));
  other.Run([&] { global.Leave(); });  // a thread that holds nothing releases nothing
  EXPECT_TRUE(CanLock(other, events, true));

  // Shutdown between entering and leaving: the lock taken is still given back.
  global.Enter();
  global.SetLockingSwitch(false);
  global.Leave();
  EXPECT_TRUE(CanLock(other, events, true));

  // Start-up between entering and leaving: what was not taken is not released.
  global.Enter();
  global.SetLockingSwitch(true);
  other.Run([&] { events.Lock(true, true, false); });
  global.Leave();
  Actor third;
  EXPECT_FALSE(CanLock(third, events, true)) << "the other thread's hold survived";
  other.Run([&] { events.Unlock(true); });
}

TEST(YGlobalLockTest, ProcessLockDoesNothingBeforeStartUp) {
  ASSERT_FALSE(GetGlobalLock().IsLockingSwitchOn());
  Actor other;
  EnterGlobalLock();
  EXPECT_TRUE(CanLock(other, GetGlobalLock().GetEventLock(), true));
  LeaveGlobalLock();
}

TEST(YSRWLockGuardTest, ReleasesOnceAndClearsTheSlot) {
  YSRWLock lock{};
  YSRWLock* slot = &lock;
  platform::AcquireSRWLockExclusive(slot);
  ReleaseSRWLockGuard(&slot);
  EXPECT_EQ(slot, nullptr);
  ReleaseSRWLockGuard(&slot);  // an empty slot: nothing

  std::atomic<bool> got{false};
  {
    YSRWLockGuard scope(&lock);
    std::thread([&] { got = platform::TryAcquireSRWLockExclusive(&lock); }).join();
    EXPECT_FALSE(got.load());
    scope.Release();
  }  // the end of the scope after an early release releases nothing more
  std::thread([&] {
    got = platform::TryAcquireSRWLockExclusive(&lock);
    if (got) platform::ReleaseSRWLockExclusive(&lock);
  }).join();
  EXPECT_TRUE(got.load());
  YSRWLockGuard nothing(nullptr);
}

}  // namespace
