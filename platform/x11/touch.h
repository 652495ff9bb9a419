#pragma once
// Touch screens through XInput 2.2: a window selected for touch hears each finger's begin,
// updates and end as generic events of the input extension, which are decoded here into
// reports in the window's own coordinates. A server without the extension (or older than
// 2.2) gives no touch, and the windows keep their pointer input alone.
#include <cstdint>

namespace platform::x11 {

struct TouchReport {
  enum Phase : int32_t { kBegin, kUpdate, kEnd };
  Phase phase = kBegin;
  unsigned long window = 0;
  // The server's touch id, unique while the finger touches.
  int64_t id = 0;
  // In the window's coordinates, rounded to whole pixels.
  int32_t x = 0;
  int32_t y = 0;
};

class TouchInput {
 public:
  explicit TouchInput(void* display);
  bool IsAvailable() const { return opcode_ >= 0; }
  // Asks for the touches on the window; nothing without the extension.
  void Select(unsigned long window);
  // A touch report from one event of the connection (an XEvent*); false for every other
  // event. The event's extension data is read and freed here.
  bool Decode(void* event, TouchReport& report);

 private:
  void* display_;
  int opcode_ = -1;
};

// The phase of an input-extension event type (XI_TouchBegin, XI_TouchUpdate, XI_TouchEnd);
// false for any other type.
bool TouchPhaseOf(int eventType, TouchReport::Phase& phase);

}  // namespace platform::x11
