/*
 * Builds the list of monitors with their usable areas afresh on each call, keeping nothing between
 * calls. The geometry comes from XRandR, or from the size of the default screen when XRandR gives
 * no usable monitor. The window manager's root properties then supply one work rectangle for the
 * current desktop, and ClipToWorkArea intersects every monitor with it.
 */
#include "x11/monitors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace platform::x11 {

namespace {

// A CARDINAL property of the root window as longs; empty when it is not there.
std::vector<long> RootCardinals(Display* display, const char* name, long count) {
  std::vector<long> values;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0,
                         count, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) == Success &&
      data != nullptr) {
    // Xlib delivers format 32 items as C longs, also where a long has 64 bits, so the data is read
    // as longs and not as int32_t. A property of another type yields an empty result.
    if (type == XA_CARDINAL && format == 32) {
      const auto* held = reinterpret_cast<const long*>(data);
      values.assign(held, held + items);
    }
    XFree(data);
  }
  return values;
}

bool RandrPresent(Display* display) {
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  // XRRGetMonitors needs RandR 1.5.
  return XRRQueryExtension(display, &event, &error) != 0 &&
         XRRQueryVersion(display, &major, &minor) != 0 && (major > 1 || minor >= 5);
}

}  // namespace

std::vector<MonitorArea> ReadMonitorAreas(void* connection) {
  Display* display = static_cast<Display*>(connection);
  std::vector<MonitorArea> monitors;
  if (display == nullptr) return monitors;
  if (RandrPresent(display)) {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; info != nullptr && i < count; ++i) {
      if (info[i].width <= 0 || info[i].height <= 0) continue;
      MonitorArea area{info[i].x, info[i].y, info[i].width, info[i].height};
      // The primary monitor goes to the front; the others keep the order of the server's list.
      if (info[i].primary != 0) {
        monitors.insert(monitors.begin(), area);
      } else {
        monitors.push_back(area);
      }
    }
    if (info != nullptr) XRRFreeMonitors(info);
  }
  if (monitors.empty()) {
    const int screen = DefaultScreen(display);
    monitors.push_back(MonitorArea{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
  }
  // The work area of the current desktop: four values per desktop.
  const std::vector<long> desktop = RootCardinals(display, "_NET_CURRENT_DESKTOP", 1);
  // Clamped because it serves as an index below; a missing property means desktop 0.
  const long current = desktop.empty() ? 0 : std::max(desktop[0], 0L);
  // For desktop 2 this asks for 12 longs and uses numbers 8 to 11. A shorter answer counts as no
  // work area.
  const std::vector<long> work = RootCardinals(display, "_NET_WORKAREA", 4 * (current + 1));
  if (work.size() >= static_cast<size_t>(4 * (current + 1))) {
    ClipToWorkArea(monitors, &work[static_cast<size_t>(4 * current)]);
  } else {
    // Spans -32768 to 32767 on both axes, the range of X's 16-bit coordinates, so clipping to it
    // leaves the monitors whole.
    const long whole[4] = {-32768, -32768, 65535, 65535};
    ClipToWorkArea(monitors, whole);
  }
  return monitors;
}

// The work area starts as the whole monitor and is replaced only by a non-empty intersection. A
// 1920 by 1080 monitor at 0, 0 with the work area 0, 30, 1920, 1050 gets workY 30 and workHeight
// 1050.
void ClipToWorkArea(std::vector<MonitorArea>& monitors, const long w[4]) {
  for (MonitorArea& area : monitors) {
    area.workX = area.x;
    area.workY = area.y;
    area.workWidth = area.width;
    area.workHeight = area.height;
    const long left = std::max<long>(area.x, w[0]);
    const long top = std::max<long>(area.y, w[1]);
    const long right = std::min<long>(area.x + area.width, w[0] + w[2]);
    const long bottom = std::min<long>(area.y + area.height, w[1] + w[3]);
    if (right <= left || bottom <= top) continue;
    area.workX = static_cast<int32_t>(left);
    area.workY = static_cast<int32_t>(top);
    area.workWidth = static_cast<int32_t>(right - left);
    area.workHeight = static_cast<int32_t>(bottom - top);
  }
}

}  // namespace platform::x11
