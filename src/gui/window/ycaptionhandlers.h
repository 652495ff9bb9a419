#pragma once
// What the style's caption buttons do beyond moving and sizing the window, and the
// screenshot the manual exporter takes of a window.
#include <cstdint>

class YBitmap;
class YControl;

// The window of control copied into bitmap while the manager's busy mode runs; false when
// the window system could not read it.
bool TakeWindowScreenshot(YControl* control, YBitmap& bitmap);

// The debug caption button, clicked with these modifier bits: with Ctrl and Shift and Alt
// the window's control-structure dump (an error box tells when it failed), with Ctrl and
// Shift alone the manual page export (gui/description/ymanualexport.h; nothing while none is
// installed); anything else does nothing. Only windows with a native
// window take part.
void DebugCaptionClick(YControl* window, uint8_t modifiers);
