#pragma once
// The monitors of an X screen and the part of each that the desktop leaves to windows: the
// monitors as XRandR lists them (the primary one first), each cut down to the desktop's
// work area (_NET_WORKAREA of the current desktop, which a window manager keeps free of its
// panels and docks).
#include <cstdint>
#include <vector>

namespace platform::x11 {

struct MonitorArea {
  // The monitor, in root coordinates.
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  // Its work area: the monitor itself where the desktop names none or leaves none of it.
  int32_t workX = 0;
  int32_t workY = 0;
  int32_t workWidth = 0;
  int32_t workHeight = 0;
};

// At least the whole screen as one monitor; empty only without a display.
std::vector<MonitorArea> ReadMonitorAreas(void* display);

// Sets each monitor's work area to the part of it inside the desktop's work area (x, y, width,
// height in root coordinates); a monitor the work area misses keeps the whole of itself.
void ClipToWorkArea(std::vector<MonitorArea>& monitors, const long work[4]);

}  // namespace platform::x11
