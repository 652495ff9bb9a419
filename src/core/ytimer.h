#pragma once
// Periodic timers of the user-interface thread, and the millisecond clock that timing rules
// read.
//
// A timer only keeps its period and its next due time; whoever runs the user-interface loop
// calls YTimer::RunDueTimers with the clock's time (the window system from its message loop,
// a host adapter from its idle call, a test by hand). Timers never run on their own thread,
// so their callbacks run on the thread that drives them, one at a time.
#include <atomic>
#include <cstdint>

#include "core/yarray.h"

// Milliseconds of a monotonic clock, 64 bits wide so differences never see a wrap.
uint64_t GetMillisecondTime();
// Replaces the clock (tests); null restores the system's. Returns the previous source.
using YMillisecondSource = uint64_t (*)();
YMillisecondSource SetMillisecondSource(YMillisecondSource source);
// Milliseconds of the system's tick, a few milliseconds behind the clock above at most and far
// cheaper to read: for what is read on every audio block. Its readings are compared only with
// each other. A replaced clock replaces this one too.
uint64_t GetTickMillisecondTime();
// Widens a reading of a 32-bit millisecond counter: the value in last moves on by the wrapped
// difference, so it stays monotonic while the counter is read at least once every 24 days, from
// any number of threads (a reading behind the value, which a later reading on another thread
// has already moved on, leaves it). Returns the widened value.
uint64_t WidenMilliseconds(std::atomic<uint64_t>& last, uint32_t now32);

class YTimer {
 public:
  using Callback = void (*)(void* context);

  YTimer(Callback callback, void* context);
  // Stops the timer; a drive in progress on another thread never calls it afterwards.
  ~YTimer();
  YTimer(const YTimer&) = delete;
  YTimer& operator=(const YTimer&) = delete;

  // Runs the callback every periodMs milliseconds from now on (a running timer restarts).
  // A period below 1 counts as 1.
  void Start(int32_t periodMs);
  void Stop();
  bool IsRunning() const;
  int32_t GetPeriod() const { return period; }

  // Calls every running timer whose due time has come (once each, however late it is) and
  // sets its next due time one period after now. Callbacks may start, stop or destroy
  // timers. Exceptions of a callback are caught and reported; the drive goes on.
  static void RunDueTimers(uint64_t now);
  // The same with the clock's time.
  static void RunDueTimers() { RunDueTimers(GetMillisecondTime()); }

 private:
  Callback callback;
  void* context;
  int32_t period = 0;
  uint64_t due = 0;
  bool running = false;
};
