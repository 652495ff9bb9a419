#include "core/ytimer.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/yexception.h"
#include "win32/millisecond_clock.h"

namespace {

uint64_t SystemMilliseconds() {
  static std::atomic<uint64_t> last{0};
  return WidenMilliseconds(last, platform::TimeGetTime());
}

std::atomic<YMillisecondSource> g_source{nullptr};

// Running timers. A recursive mutex: a callback may start or stop timers while the drive
// holds it.
std::recursive_mutex& TimerMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
YArray<YTimer*>& RunningTimers() {
  static YArray<YTimer*> timers;
  return timers;
}
// The timer whose callback runs now, so that a timer destroyed from its own callback is
// not touched again; with the generation, the drive notices list changes.
uint64_t g_generation = 0;

}  // namespace

uint64_t WidenMilliseconds(std::atomic<uint64_t>& last, uint32_t now32) {
  uint64_t seen = last.load(std::memory_order_relaxed);
  for (;;) {
    const uint32_t delta = now32 - static_cast<uint32_t>(seen);
    // A reading behind the last one: another thread read the clock later and widened its
    // reading first. Taken as the wrapped difference it would move the clock 49 days on for
    // good; it is no advance.
    // (The first reading ever, against 0, is taken whole, whatever the counter's top bit.)
    if (static_cast<int32_t>(delta) < 0 && seen != 0) return seen;
    const uint64_t next = seen + delta;
    if (last.compare_exchange_weak(seen, next, std::memory_order_relaxed)) return next;
  }
}

uint64_t GetMillisecondTime() {
  const YMillisecondSource source = g_source.load(std::memory_order_acquire);
  return source != nullptr ? source() : SystemMilliseconds();
}

uint64_t GetTickMillisecondTime() {
  const YMillisecondSource source = g_source.load(std::memory_order_acquire);
  return source != nullptr ? source() : platform::GetTickCount64();
}

YMillisecondSource SetMillisecondSource(YMillisecondSource source) {
  return g_source.exchange(source, std::memory_order_acq_rel);
}

YTimer::YTimer(Callback timerCallback, void* timerContext)
    : callback(timerCallback), context(timerContext) {}

YTimer::~YTimer() { Stop(); }

void YTimer::Start(int32_t periodMs) {
  std::lock_guard<std::recursive_mutex> lock(TimerMutex());
  period = std::max<int32_t>(periodMs, 1);
  due = GetMillisecondTime() + static_cast<uint64_t>(period);
  if (!running) {
    RunningTimers().Add(this);
    running = true;
    ++g_generation;
  }
}

void YTimer::Stop() {
  std::lock_guard<std::recursive_mutex> lock(TimerMutex());
  if (!running) return;
  YArray<YTimer*>& timers = RunningTimers();
  for (int32_t i = 0; i < timers.count; ++i) {
    if (timers[i] == this) {
      timers.RemoveAt(i, true, true);
      break;
    }
  }
  running = false;
  ++g_generation;
}

bool YTimer::IsRunning() const {
  std::lock_guard<std::recursive_mutex> lock(TimerMutex());
  return running;
}

void YTimer::RunDueTimers(uint64_t now) {
  std::lock_guard<std::recursive_mutex> lock(TimerMutex());
  YArray<YTimer*>& timers = RunningTimers();
  // Each timer is called at most once per drive: a list change restarts the scan, and the
  // timers already called are due one period after now by then.
  for (int32_t i = 0; i < timers.count;) {
    YTimer* timer = timers[i];
    if (timer->due > now) {
      ++i;
      continue;
    }
    timer->due = now + static_cast<uint64_t>(timer->period);
    const uint64_t generation = g_generation;
    if (timer->callback != nullptr) {
      GuardedRun("YTimer::OnTimer", [&] { timer->callback(timer->context); });
    }
    i = generation == g_generation ? i + 1 : 0;
  }
}
