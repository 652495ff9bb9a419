#pragma once
// A clock that moves only when told: tests and the demo advance it by hand, and every GUI
// timer period that passes runs the tick handlers once, in the order they were added, so
// anything timed behaves the same on a loaded machine.
#include <cstdint>
#include <functional>
#include <vector>

class YManualClock {
 public:
  // The GUI timer's period: 40 ticks a second.
  explicit YManualClock(int64_t periodMs = 25) : period(periodMs > 0 ? periodMs : 1) {}

  int64_t NowMs() const { return now; }
  void OnTick(std::function<void()> handler) { handlers.push_back(std::move(handler)); }
  // Moves the clock on; returns how many ticks ran.
  int32_t Advance(int64_t ms) {
    if (ms <= 0) return 0;
    int32_t ticks = 0;
    const int64_t end = now + ms;
    while (nextTick <= end) {
      now = nextTick;
      nextTick += period;
      ++ticks;
      for (const auto& handler : handlers) handler();
    }
    now = end;
    return ticks;
  }

 private:
  int64_t period;
  int64_t now = 0;
  int64_t nextTick = period;
  std::vector<std::function<void()>> handlers;
};
