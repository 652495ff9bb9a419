#pragma once
// The cursor shapes of the X11 backend: the system cursor each of the framework's cursor
// types shows, by its theme name (Xcursor) with a core cursor-font shape for servers without
// a theme, and the style's cursor images made into the two-level cursors the framework
// draws: opaque where alpha reaches the threshold, transparent elsewhere.
#include <cstdint>

namespace platform::x11 {

struct SystemCursor {
  enum Kind : int32_t { kShape, kHidden, kImage };
  Kind kind = kImage;
  // Theme name and cursor-font shape of a kShape cursor, and of the shape a kImage cursor
  // falls back to without an image (none for types outside the table).
  const char* name = nullptr;
  uint32_t fontShape = 0;
};

// Types 0 to 15 are system cursors (13 hides the cursor) but for 14, which X lacks; that one
// and any other type show the style's cursor image.
SystemCursor SystemCursorFor(int32_t type);

// Converts a cursor image's pixels (32-bit B, G, R, A words) into the cursor's ARGB words.
// False, with nothing written, for a missing buffer or an empty or negative size.
bool ThresholdCursorPixels(const uint32_t* pixels, int32_t width, int32_t height, uint8_t threshold,
                           uint32_t* argb);

}  // namespace platform::x11
