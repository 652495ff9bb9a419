/*
 * Lets one thread sleep in a single poll until the X connection has data, a periodic timer expires
 * or another thread asks for attention. SetTimer and Wake act through kernel descriptors alone, so
 * no lock is needed between them and Wait. Wait drains the timer and wake descriptors itself but
 * only reports the connection, whose events the caller has to read.
 */
#include "x11/event_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>

namespace platform::x11 {

EventLoop::EventLoop(int connectionFd) : connection_(connectionFd) {
  timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

EventLoop::~EventLoop() {
  if (timer_ >= 0) close(timer_);
  if (wake_ >= 0) close(wake_);
}

bool EventLoop::SetTimer(int32_t intervalMilliseconds) {
  if (timer_ < 0) return false;
  itimerspec period{};
  if (intervalMilliseconds > 0) {
    period.it_interval.tv_sec = intervalMilliseconds / 1000;
    period.it_interval.tv_nsec = static_cast<long>(intervalMilliseconds % 1000) * 1000000L;
    // A zero it_value would disarm the timer, so the first expiry is set as well; 1500 ms gives 1
    // s and 500000000 ns in both fields.
    period.it_value = period.it_interval;
  }
  return timerfd_settime(timer_, 0, &period, nullptr) == 0;
}

void EventLoop::Wake() {
  if (wake_ < 0) return;
  const uint64_t one = 1;
  // A full counter already wakes the loop; nothing is lost when this write fails.
  [[maybe_unused]] const ssize_t written = write(wake_, &one, sizeof one);
}

EventLoop::Ready EventLoop::Wait(int32_t timeoutMilliseconds) {
  Ready ready;
  // poll skips entries with a negative descriptor, so a timer or eventfd that failed to open just
  // reports nothing.
  pollfd fds[3] = {{timer_, POLLIN, 0}, {wake_, POLLIN, 0}, {connection_, POLLIN, 0}};
  const nfds_t count = connection_ >= 0 ? 3 : 2;
  int result = 0;
  do {
    result = poll(fds, count, timeoutMilliseconds);
  } while (result < 0 && errno == EINTR);
  if (result <= 0) return ready;
  uint64_t value = 0;
  if ((fds[0].revents & POLLIN) != 0 && read(timer_, &value, sizeof value) == sizeof value)
    ready.timerTicks = value;
  if ((fds[1].revents & POLLIN) != 0 && read(wake_, &value, sizeof value) == sizeof value)
    ready.woken = true;
  // Hang-up and error count as ready too, so that the caller turns to the connection and notices
  // its loss.
  ready.connection = count == 3 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  return ready;
}

}  // namespace platform::x11
