#include "gui/window/ywindowsystem.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

bool CheckingPasses(YMessageLoopCounter::State& state) {
  try {
    YMessageLoopCounter check(state, YMessageLoopCounter::kChecking);
    return true;
  } catch (const YException& e) {
    EXPECT_EQ(e.message, YString("MessageLoopCounter not available."));
    return false;
  }
}

TEST(YMessageLoopCounter, RefusesOnlyWhileAnotherThreadIsInside) {
  YMessageLoopCounter::State state;
  EXPECT_TRUE(CheckingPasses(state));
  {
    // The GUI thread's own nested calls never refuse its messages.
    YMessageLoopCounter outer(state, YMessageLoopCounter::kCounting);
    YMessageLoopCounter inner(state, YMessageLoopCounter::kCounting);
    EXPECT_TRUE(CheckingPasses(state));
  }
  std::promise<void> entered;
  std::promise<void> release;
  std::thread other([&] {
    YMessageLoopCounter counted(state, YMessageLoopCounter::kCounting);
    entered.set_value();
    release.get_future().wait();
  });
  entered.get_future().wait();
  EXPECT_FALSE(CheckingPasses(state));
  {
    // Being inside a call itself does not make the other thread's call its own.
    YMessageLoopCounter mine(state, YMessageLoopCounter::kCounting);
    EXPECT_FALSE(CheckingPasses(state));
  }
  release.set_value();
  other.join();
  EXPECT_TRUE(CheckingPasses(state));
}

}  // namespace
