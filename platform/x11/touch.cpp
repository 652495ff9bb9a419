/*
 * Receives touch events through the XInput 2 extension and reduces them to plain reports. The
 * constructor negotiates the version, Select asks for touch events on a window, and Decode is then
 * offered events from the queue and accepts only the touch ones. opcode_ links the three: it is
 * set once all checks have passed, and while it is negative Select and Decode do nothing.
 */
#include "x11/touch.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cmath>

namespace platform::x11 {

TouchInput::TouchInput(void* connection) : display_(connection) {
  Display* display = static_cast<Display*>(connection);
  int event = 0;
  int error = 0;
  int opcode = 0;
  if (display == nullptr || !XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
    return;
  // The call takes the version the client wants and overwrites it with the server's; touch events
  // need 2.2.
  int major = 2;
  int minor = 2;
  if (XIQueryVersion(display, &major, &minor) != Success) return;
  if (major < 2 || (major == 2 && minor < 2)) return;
  opcode_ = opcode;
}

void TouchInput::Select(unsigned long window) {
  if (opcode_ < 0) return;
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_TouchBegin);
  XISetMask(bits, XI_TouchUpdate);
  XISetMask(bits, XI_TouchEnd);
  XIEventMask mask;
  mask.deviceid = XIAllMasterDevices;
  mask.mask_len = sizeof bits;
  mask.mask = bits;
  XISelectEvents(static_cast<Display*>(display_), window, &mask, 1);
}

bool TouchPhaseOf(int eventType, TouchReport::Phase& phase) {
  switch (eventType) {
    case XI_TouchBegin:
      phase = TouchReport::kBegin;
      return true;
    case XI_TouchUpdate:
      phase = TouchReport::kUpdate;
      return true;
    case XI_TouchEnd:
      phase = TouchReport::kEnd;
      return true;
    default:
      return false;
  }
}

bool TouchInput::Decode(void* anyEvent, TouchReport& report) {
  XEvent& event = *static_cast<XEvent*>(anyEvent);
  // Extensions share the GenericEvent type, so the opcode tells whose event it is.
  if (opcode_ < 0 || event.type != GenericEvent || event.xcookie.extension != opcode_) return false;
  Display* display = static_cast<Display*>(display_);
  if (!XGetEventData(display, &event.xcookie)) return false;
  bool decoded = TouchPhaseOf(event.xcookie.evtype, report.phase);
  if (decoded) {
    // The cast holds only for the touch types, which is why the phase is checked first. The data
    // is valid until XFreeEventData, so the fields are copied out here.
    const auto* device = static_cast<const XIDeviceEvent*>(event.xcookie.data);
    report.window = device->event;
    report.id = device->detail;
    // Positions are fractional and relative to the event window; 10.5 rounds to 11.
    report.x = static_cast<int32_t>(std::lround(device->event_x));
    report.y = static_cast<int32_t>(std::lround(device->event_y));
  }
  // Also reached for other XInput events, since each successful XGetEventData needs its release.
  XFreeEventData(display, &event.xcookie);
  return decoded;
}

}  // namespace platform::x11
