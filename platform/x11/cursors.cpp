#include "x11/cursors.h"

#include <X11/cursorfont.h>

#include <cstddef>

namespace platform::x11 {

namespace {

struct NamedShape {
  const char* name;
  uint32_t fontShape;
};

// By cursor type; the unnamed types of the table show the arrow. Type 14, the pin (a drop
// that would be taken), has no cursor of X's own: the style's picture stands in, and the
// hand where there is none.
constexpr NamedShape kShapes[16] = {
    {"default", XC_left_ptr},
    {"wait", XC_watch},
    {"crosshair", XC_crosshair},
    {"text", XC_xterm},
    {"pointer", XC_hand2},
    {"not-allowed", XC_X_cursor},
    {"default", XC_left_ptr},
    {"default", XC_left_ptr},
    {"default", XC_left_ptr},
    {"move", XC_fleur},
    {"nwse-resize", XC_bottom_right_corner},
    {"ns-resize", XC_sb_v_double_arrow},
    {"ew-resize", XC_sb_h_double_arrow},
    {nullptr, 0},
    {"pointer", XC_hand2},
    {"pointer", XC_hand2},
};

constexpr int32_t kHiddenType = 13;
constexpr int32_t kPinType = 14;

}  // namespace

SystemCursor SystemCursorFor(int32_t type) {
  SystemCursor cursor;
  if (type < 0 || type > 15) return cursor;
  if (type == kHiddenType) {
    cursor.kind = SystemCursor::kHidden;
    return cursor;
  }
  cursor.kind = type == kPinType ? SystemCursor::kImage : SystemCursor::kShape;
  cursor.name = kShapes[type].name;
  cursor.fontShape = kShapes[type].fontShape;
  return cursor;
}

bool ThresholdCursorPixels(const uint32_t* pixels, int32_t width, int32_t height, uint8_t threshold,
                           uint32_t* argb) {
  if (pixels == nullptr || argb == nullptr || width <= 0 || height <= 0) return false;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t alpha = pixels[i] >> 24;
    argb[i] = alpha < threshold ? 0u : (0xFF000000u | (pixels[i] & 0x00FFFFFFu));
  }
  return true;
}

}  // namespace platform::x11
