#pragma once
// A style's mouse cursor: its picture, the hotspot the pointer position means, the alpha
// below which the system cursor is transparent, and the entries the window system hangs its
// native cursor on.
#include <cstdint>
#include <memory>

#include "gui/image/ybitmap.h"
#include "gui/window/ytagtable.h"

class YCursorImage {
 public:
  static constexpr uint8_t kAlphaThreshold = 50;

  // Unpacks built-in cursor number index (0-15); a damaged entry leaves the cursor without
  // a picture.
  void LoadBuiltin(int32_t index);

  std::unique_ptr<YBitmap> bitmap;
  int16_t hotspotX = 0;
  int16_t hotspotY = 0;
  uint8_t alphaThreshold = kAlphaThreshold;
  // The built-in cursor this is; -1 before it is loaded.
  int32_t builtinIndex = -1;
  // Released (owned entries deleted) with the cursor.
  YTagTable<8> tags;
};
