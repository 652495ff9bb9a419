#include "x11/event_loop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

using platform::x11::EventLoop;

TEST(X11EventLoop, AWakeFromAnotherThreadEndsOneWait) {
  EventLoop loop(-1);
  ASSERT_TRUE(loop.IsValid());
  EXPECT_FALSE(loop.Wait(0).Any());
  std::thread waker([&loop] {
    loop.Wake();
    loop.Wake();
  });
  waker.join();
  // Two wakes before the wait are one wake.
  const EventLoop::Ready first = loop.Wait();
  EXPECT_TRUE(first.woken);
  EXPECT_EQ(first.timerTicks, 0u);
  EXPECT_FALSE(loop.Wait(0).woken);
}

TEST(X11EventLoop, TheTimerEndsAWaitWithItsTicksAndStops) {
  EventLoop loop(-1);
  ASSERT_TRUE(loop.SetTimer(1));
  // However loaded the machine, a wait without end returns once the timer has fired.
  const EventLoop::Ready ready = loop.Wait();
  EXPECT_GE(ready.timerTicks, 1u);
  EXPECT_FALSE(ready.woken);
  ASSERT_TRUE(loop.SetTimer(0));
  loop.Wait(0);  // a tick that came before the stop
  EXPECT_EQ(loop.Wait(0).timerTicks, 0u);
}

TEST(X11EventLoop, ReportsTheConnectionWhenItHasSomethingToRead) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EventLoop loop(pair[0]);
  EXPECT_EQ(loop.ConnectionFd(), pair[0]);
  EXPECT_FALSE(loop.Wait(0).connection);
  ASSERT_EQ(write(pair[1], "x", 1), 1);
  EXPECT_TRUE(loop.Wait().connection);
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
