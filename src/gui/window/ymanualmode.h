#pragma once
// The process-wide state of a manual export that the window system shares with the help-page
// exporter and with the controls that export their own windows.
#include <cstdint>

class YWindowControl;

// 0 off; 1 on; 2 on, but editors do not export their sub-windows. While it is on, controls
// are put into their documentable state before a window is captured, and a paint without
// an update region repaints the whole window.
extern int32_t ManualMode;

// The window being exported, or null: while it is set, every other framework window's input
// is dropped and its paints wait, so nothing changes the editor between the capture and the
// walk.
extern YWindowControl* ManualExclusiveWindow;

// Whether a message for window is handled now: always, except for another window than the
// one being exported.
inline bool ManualLetsThrough(const YWindowControl* window) {
  return ManualExclusiveWindow == nullptr || ManualExclusiveWindow == window;
}
