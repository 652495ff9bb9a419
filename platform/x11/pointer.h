#pragma once
// The pointer on an X display: cursors made from the shapes and images of cursors.h, the
// capture a control takes while a button is held (a pointer grab), and the warp that puts the
// pointer back where a drag began. The GUI thread alone calls these.
#include <cstdint>

#include "x11/cursors.h"

namespace platform::x11 {

// The cursor of a kShape or kHidden cursor; 0 for kImage, which CreateImageCursor makes.
unsigned long LoadSystemCursor(void* display, const SystemCursor& cursor);
// A cursor of ARGB words (as ThresholdCursorPixels gives them) with its hot spot; 0 when the
// server cannot make it.
unsigned long CreateImageCursor(void* display, const uint32_t* argb, int32_t width, int32_t height,
                                int32_t hotX, int32_t hotY);
void FreeCursor(void* display, unsigned long cursor);

// Every pointer event goes to the window until ReleasePointer; false when another client
// holds the pointer or the window is not viewable.
bool CapturePointer(void* display, unsigned long window);
void ReleasePointer(void* display);
// Root coordinates.
void WarpPointer(void* display, int32_t x, int32_t y);
bool GetPointerPosition(void* display, int32_t& x, int32_t& y);

}  // namespace platform::x11
