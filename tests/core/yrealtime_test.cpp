// The watch over the audio thread: a lock request that waits on a marked thread is counted,
// one that only tries, re-enters or runs on an unmarked thread is not.
#include "core/yrealtime.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "core/ylock.h"
#include "realtime_watch.h"

namespace {

// The counts outlive a single test, so they are cleared before each one. A skip in SetUp also
// keeps the test body from running.
class RealtimeWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!yrealtime::kWatching) GTEST_SKIP() << "the watch is part of the assertion build";
    yrealtime::ResetCounts();
  }
};

TEST_F(RealtimeWatchTest, AWaitingLockOnTheAudioThreadIsCaught) {
  YCriticalSection section;
  {
    const YAudioThreadScope audio;
    // No other thread holds the section, so the count stands for a request that is allowed to
    // block, not for time actually spent blocked.
    YLock lock(&section, true, true);
  }
  const yrealtime::YRealtimeCounts counts = yrealtime::GetCounts();
  EXPECT_EQ(counts.waits, 1);
  ASSERT_NE(counts.lastWait, nullptr);
  EXPECT_STREQ(counts.lastWait, "critical section");
}

TEST_F(RealtimeWatchTest, TriesReentriesAndOtherThreadsAreNotWaits) {
  YCriticalSection section;
  {
    const YAudioThreadScope audio;
    // This stays held to the end of the scope, which is what makes the next lock a re-entry.
    YTryLock tried(&section);
    ASSERT_TRUE(tried.IsHeld());
    // The holder entering again never waits.
    YLock again(&section, true, true);
  }
  // Held by this (unmarked) thread: no count, whatever it waits for.
  std::thread other([&] { YLock lock(&section, true, true); });
  // Joining first ensures that the other thread's lock request is over before the counts are read.
  other.join();
  EXPECT_EQ(yrealtime::GetCounts().waits, 0);
}

TEST_F(RealtimeWatchTest, EveryKindOfWaitingLockIsCaught) {
  YCriticalSection section;
  YReadWriteLock readWrite;
  YWatchedMutex mutex;
  {
    const YAudioThreadScope audio;
    { YBoundedLock bounded(&section, 10); }
    { YLock shared(&readWrite, true, false); }
    // Together with the bounded and the shared lock this makes three waits; the try_lock below
    // adds none.
    mutex.lock();
    mutex.unlock();
    ASSERT_TRUE(mutex.try_lock());
    mutex.unlock();
  }
  EXPECT_EQ(yrealtime::GetCounts().waits, 3);
}

TEST_F(RealtimeWatchTest, APauseLiftsTheMarkAndScopesNest) {
  YCriticalSection section;
  {
    const YAudioThreadScope outer;
    {
      const YAudioThreadScope inner;
      // One pause lifts the marks of both scopes. It ends before the inner scope does, and the
      // outer mark is in force again afterwards.
      const YAudioThreadPause pause;
      EXPECT_FALSE(YAudioThreadScope::IsAudioThread());
      YLock lock(&section, true, true);
    }
    EXPECT_TRUE(YAudioThreadScope::IsAudioThread());
  }
  EXPECT_FALSE(YAudioThreadScope::IsAudioThread());
  EXPECT_EQ(yrealtime::GetCounts().waits, 0);
}

TEST_F(RealtimeWatchTest, HostCallsCountOnlyOnTheAudioThread) {
  // If this unmarked call were counted, the total below would be 2 instead of 1.
  yrealtime::ReportHostCall("off the audio thread");
  {
    const YAudioThreadScope audio;
    yrealtime::ReportHostCall("performEdit");
  }
  const yrealtime::YRealtimeCounts counts = yrealtime::GetCounts();
  EXPECT_EQ(counts.hostCalls, 1);
  EXPECT_STREQ(counts.lastHostCall, "performEdit");
}

TEST_F(RealtimeWatchTest, TheAllocatorHookCountsOnlyTheAudioThread) {
  testutil::RealtimeWatch watch;
  if (!testutil::RealtimeWatch::IsActive()) GTEST_SKIP() << "no allocator hook in this build";
  std::make_unique<std::string>(100, 'x').reset();
  EXPECT_EQ(watch.AllocationCount(), 0);
  {
    const YAudioThreadScope audio;
    // A hundred characters exceed the string's internal buffer, so they need heap memory besides
    // the string object. The check asks only for more than zero, as the exact number depends on
    // the library.
    std::make_unique<std::string>(100, 'y').reset();
  }
  EXPECT_GT(watch.AllocationCount(), 0);
}

}  // namespace
