#pragma once
// The pointer as a control sees it on the screen, moving it for a control, and putting a
// window back into the state it had before any interaction (before its style changes).
#include "plugin/ygeometry.h"

class YControl;
class YWindowControl;

namespace ywindowpointer {

// The pointer on the screen; (0, 0) when the control's window has no native window.
YPoint GetScreenMousePosition(const YControl* control);
// Moves the pointer to point (control coordinates) and returns point. With keep, in tablet
// mode, without a native window or when the window system refuses, the pointer stays and
// fallback is returned.
YPoint MoveMouseCursor(const YControl* control, YPoint point, YPoint fallback, bool keep);
// Forgets hover and focus, lets the window system and the style drop what they keep for the
// window, and has its minimal sizes computed again.
void ResetInteractionState(YWindowControl* window);

}  // namespace ywindowpointer
