#pragma once
// The GUI thread's wait: one poll over the X connection, a timerfd for the GUI timer and an
// eventfd that other threads write to wake the loop (a posted message, a quit). A host with a
// run loop of its own watches ConnectionFd and the two others instead.
#include <cstdint>

namespace platform::x11 {

class EventLoop {
 public:
  // connectionFd is ConnectionNumber of the display, or -1 for a loop without one.
  explicit EventLoop(int connectionFd);
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  bool IsValid() const { return timer_ >= 0 && wake_ >= 0; }
  int ConnectionFd() const { return connection_; }
  int TimerFd() const { return timer_; }
  int WakeFd() const { return wake_; }

  // The GUI timer's period; 0 stops it.
  bool SetTimer(int32_t intervalMilliseconds);
  // Any thread; never blocks, and wakes one Wait however often it is called before.
  void Wake();

  struct Ready {
    bool connection = false;
    bool woken = false;
    // Periods that passed since the last Wait that saw the timer; 0 when it did not fire.
    uint64_t timerTicks = 0;
    bool Any() const { return connection || woken || timerTicks != 0; }
  };
  // Until the connection is readable, the timer fires or the loop is woken; -1 waits without
  // end, 0 only looks. Reading the timer and the wake counter clears them.
  Ready Wait(int32_t timeoutMilliseconds = -1);

 private:
  int connection_;
  int timer_ = -1;
  int wake_ = -1;
};

}  // namespace platform::x11
