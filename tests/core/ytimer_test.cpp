/*
 * Drives timers and millisecond clocks with a hand-set time, so no test sleeps. A scoped object
 * installs the fake source and puts the previous one back, while the due-timer drive gets its time
 * as an argument, mostly as an offset from the same variable. The last test needs neither, as it
 * feeds readings straight to the widening function.
 */
#include "core/ytimer.h"

#include <gtest/gtest.h>

namespace {

// Shared by the tests and left 3 higher by one of them, so expectations are relative to it, not to
// 5000.
uint64_t g_now = 5000;
uint64_t ReadNow() { return g_now; }

struct Clock {
  Clock() { previous = SetMillisecondSource(&ReadNow); }
  ~Clock() { SetMillisecondSource(previous); }
  YMillisecondSource previous;
};

struct Counter {
  static void Tick(void* self) { ++static_cast<Counter*>(self)->ticks; }
  int ticks = 0;
};

}  // namespace

TEST(YTimer, RunsDueTimersOncePerDriveAndNotWhenStopped) {
  Clock clock;
  Counter counter;
  YTimer timer(&Counter::Tick, &counter);
  EXPECT_FALSE(timer.IsRunning());
  timer.Start(100);
  YTimer::RunDueTimers(g_now + 99);
  EXPECT_EQ(counter.ticks, 0);
  // However late the drive is, the timer runs once and is next due a period later.
  YTimer::RunDueTimers(g_now + 1000);
  EXPECT_EQ(counter.ticks, 1);
  YTimer::RunDueTimers(g_now + 1099);
  EXPECT_EQ(counter.ticks, 1);
  YTimer::RunDueTimers(g_now + 1100);
  EXPECT_EQ(counter.ticks, 2);
  timer.Stop();
  YTimer::RunDueTimers(g_now + 5000);
  EXPECT_EQ(counter.ticks, 2);
}

TEST(YTimer, ACallbackMayDestroyTimersAndAThrowingOneDoesNotStopTheDrive) {
  Clock clock;
  struct Killer {
    static void Tick(void* self) {
      Killer* k = static_cast<Killer*>(self);
      delete k->victim;
      k->victim = nullptr;
      throw 42;
    }
    YTimer* victim = nullptr;
  } killer;
  Counter counter;
  YTimer first(&Killer::Tick, &killer);
  // On the heap because the first timer's callback deletes it in mid-drive.
  killer.victim = new YTimer(&Counter::Tick, &counter);
  YTimer last(&Counter::Tick, &counter);
  first.Start(10);
  killer.victim->Start(10);
  last.Start(10);
  YTimer::RunDueTimers(g_now + 10);
  EXPECT_EQ(killer.victim, nullptr);
  // The one tick is from the last timer: the deleted one never ran, and the thrown int did not end
  // the drive.
  EXPECT_EQ(counter.ticks, 1);
}

TEST(YTimer, TheClocksAreMonotonicWithoutASource) {
  for (uint64_t (*read)() : {&GetMillisecondTime, &GetTickMillisecondTime}) {
    const uint64_t a = read();
    const uint64_t b = read();
    EXPECT_LE(a, b);
    EXPECT_GT(a, 0u);
  }
}

TEST(YTimer, ASourceReplacesTheTickClockToo) {
  Clock clock;
  EXPECT_EQ(GetTickMillisecondTime(), g_now);
  g_now += 3;
  EXPECT_EQ(GetTickMillisecondTime(), g_now);
}

TEST(YTimer, WideningKeepsTheClockMonotonicAcrossWrapsAndLateReadings) {
  struct Case {
    uint64_t last;
    uint32_t reading;
    uint64_t widened;
  };
  const Case cases[] = {
      {0, 0xFFFFFFF0u, 0xFFFFFFF0u},                    // the first reading, top bit set
      {1000, 1005, 1005},                               // an advance
      {0x1FFFFFFF0ull, 0x10u, 0x200000010ull},          // across the counter's wrap
      {1001, 1000, 1001},                               // another thread read later first
      {0x200000005ull, 0xFFFFFFFEu, 0x200000005ull},    // late, across the wrap
      {5000, 5000, 5000},                               // the same millisecond
  };
  for (const Case& c : cases) {
    std::atomic<uint64_t> last{c.last};
    EXPECT_EQ(WidenMilliseconds(last, c.reading), c.widened) << c.last << " " << c.reading;
    // The stored value must match the result too, so a late reading cannot move it back.
    EXPECT_EQ(last.load(), c.widened);
  }
}
