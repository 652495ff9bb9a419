#pragma once
// A live window for the standard controls: the control tests' stand-in window and flat test
// style, a manual millisecond clock for the GUI timers, and a helper that places a control.
#include <cstdint>
#include <string>
#include <vector>

#include "../control/control_test_util.h"
#include "core/yevent.h"
#include "core/ytimer.h"

namespace controlstest {

using controltest::Name;

// Every GUI timer reads this clock while the object lives.
class ManualTime {
 public:
  ManualTime() { previous_ = SetMillisecondSource(&Now); Clock() = 0; }
  ~ManualTime() { SetMillisecondSource(previous_); }
  ManualTime(const ManualTime&) = delete;
  ManualTime& operator=(const ManualTime&) = delete;

  // One millisecond at a time: due timers run, then posted events are delivered.
  void Advance(int32_t ms) {
    for (int32_t i = 0; i < ms; ++i) {
      ++Clock();
      YTimer::RunDueTimers(Clock());
      GlobalEventQueue.ExecutePendingEvents();
    }
  }
  static uint64_t& Clock() {
    static uint64_t now = 0;
    return now;
  }

 private:
  static uint64_t Now() { return Clock(); }
  YMillisecondSource previous_ = nullptr;
};

template <typename C>
C* Place(C* control, int32_t x, int32_t y, int32_t w, int32_t h) {
  control->position = {x, y};
  control->size = {w, h};
  control->contentRect = {0, 0, w - 1, h - 1};
  control->clientRect = {0, 0, w - 1, h - 1};
  return control;
}

// Counts a control's posted or immediate events.
class Counter : public YEventReceiver {
 public:
  void OnPosition(YControlPositionArgs* args) {
    ++count;
    times.push_back(static_cast<int64_t>(ManualTime::Clock()));
    last = {args->x, args->y};
  }
  void OnEvent(YEventArgs* args) {
    static_cast<void>(args);
    ++count;
  }
  int32_t count = 0;
  std::vector<int64_t> times;
  YPoint last;
};

}  // namespace controlstest
