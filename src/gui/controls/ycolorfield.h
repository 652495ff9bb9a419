#pragma once
// The two-dimensional HSV picker of the colour editor: a 256 x 256 square in which two of
// hue, saturation and value vary along the axes, and a 24-pixel strip beside it for the
// third. Pressing and dragging in either picks; every pick posts the change event.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"
#include "gui/image/ybitmap.h"

class YColorField : public YControl {
 public:
  // What the strip shows.
  static constexpr int32_t kStripHue = 0;
  static constexpr int32_t kStripSaturation = 1;
  static constexpr int32_t kStripValue = 2;
  static constexpr int32_t kSide = 256;
  static constexpr int32_t kStripWidth = 24;
  // The strip starts this far right of the square's left edge; picks right of kStripPick
  // are the strip's.
  static constexpr int32_t kStripLeft = 272;
  static constexpr int32_t kStripPick = 263;

  YColorField(YControl* parent, const YString& name);

  // Refill the images from the bytes and the strip channel.
  void UpdateStrip();
  void UpdateSquare();
  // The byte that the strip shows, and those along the square's x and up.
  uint8_t& StripByte();
  uint8_t& SquareX();
  uint8_t& SquareUp();

  YExtent GetMinimalSize() override { return {312, 256}; }
  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;

  uint8_t hue = 0;
  uint8_t saturation = 128;
  uint8_t value = 128;
  int32_t stripChannel = kStripHue;
  YBitmap square;
  YBitmap strip;
};
