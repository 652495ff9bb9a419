// The message-loop counter.
#include "gui/window/ywindowsystem.h"

#include <map>

#include "gui/window/ywindowdrag.h"

namespace {

// Each thread's depth of counted calls, per window system.
thread_local std::map<const YMessageLoopCounter::State*, int32_t> t_depths;

int32_t OwnDepth(const YMessageLoopCounter::State& state) {
  // Uses find rather than the index operator, so a query adds no entry.
  const auto found = t_depths.find(&state);
  return found != t_depths.end() ? found->second : 0;
}

}  // namespace

YMessageLoopCounter::YMessageLoopCounter(State& counted, Mode counterMode)
    : state(counted), mode(counterMode) {
  // A checking object leaves the counts alone, which is why the destructor skips it.
  if (mode == kChecking) {
    if (OtherThreadInside(state)) {
      ThrowYException(YString("MessageLoopCounter not available."));
    }
    return;
  }
  ++t_depths[&state];
  state.total.fetch_add(1, std::memory_order_acq_rel);
}

YMessageLoopCounter::~YMessageLoopCounter() {
  if (mode != kCounting) return;
  state.total.fetch_sub(1, std::memory_order_acq_rel);
  // The depth is per thread, so a counter must be destroyed on the thread that made it.
  const auto found = t_depths.find(&state);
  if (found != t_depths.end() && --found->second <= 0) t_depths.erase(found);
}

bool YMessageLoopCounter::OtherThreadInside(const State& state) {
  // With a total of 3 and an own depth of 2, one call belongs to another thread.
  return state.total.load(std::memory_order_acquire) - OwnDepth(state) > 0;
}

void YWindowControl::RescaleWindow(double oldScale, double newScale) {
  ywindowdrag::RescaleWindow(this, oldScale, newScale);
}
