#pragma once
// Moving a window with the mouse, its border zones and the caption buttons' actions, for
// windows that draw their own frame. A left press that no control takes reaches the
// window: in a border zone it starts a resize, elsewhere (in the caption, when the window
// moves only from there) a move; the pointer's moves and the release carry it on and end it.
#include <cstdint>

#include "plugin/ygeometry.h"

class YWindowControl;
struct YControlEvent;

namespace ywindowdrag {

// Border-zone bits: a corner has one horizontal and one vertical bit.
inline constexpr uint8_t kZoneLeft = 1;
inline constexpr uint8_t kZoneRight = 2;
inline constexpr uint8_t kZoneTop = 4;
inline constexpr uint8_t kZoneBottom = 8;

// False while collapsed; axis 0: resizable in either direction, otherwise in both.
bool CanResize(const YWindowControl* window, int32_t axis);
// The zone under point (window coordinates): none while collapsed, not resizable or
// maximized, and none where a child control lies; an embedded window has no left or top
// zones. Away from the corners an edge is a quarter as wide.
uint8_t GetBorderZone(YWindowControl* window, YPoint point);
// The cursor of the zone: 12 left or right, 11 top or bottom, 10 corner, 0 none.
int32_t GetZoneCursor(uint8_t zone);

// Starts a move grabbed at point (window coordinates); nothing while maximized.
void StartWindowMove(YWindowControl* window, YPoint point);
// Starts a resize by the zone's edges grabbed at point (window coordinates); nothing while
// maximized.
void StartWindowResize(YWindowControl* window, YPoint point, uint8_t zone);
// Brings the native window to the window's position and size: a window larger than its
// work area in both axes is moved and cut into it, the size is rounded up to the manager's
// size step, and a changed size lays the window out again.
void ApplyWindowRect(YWindowControl* window);
// A move follows the pointer's screen position, a resize the pointer in the window; true
// while either runs.
bool ContinueWindowDrag(YWindowControl* window);
// Ends a move, or applies and ends a resize; true when one ran.
bool EndWindowDrag(YWindowControl* window);
// A left press that no control handled: 1 when it started a move.
int32_t ProcessWindowPress(YWindowControl* window, const YControlEvent& event, bool inCaption);

// The caption buttons' actions; each does nothing without a native window.
void ToggleMaximize(YWindowControl* window);
void Maximize(YWindowControl* window);
void Restore(YWindowControl* window);
// Minimizes the window and, while the current one is a popup, its owners; nothing when
// any window of that chain is embedded.
void Minimize(YWindowControl* window);
// Cancels the window when its QueryClose consents.
void RequestClose(YWindowControl* window);

// The window's display scale changed: its displayed size follows, truncated.
void RescaleWindow(YWindowControl* window, double from, double to);

}  // namespace ywindowdrag
