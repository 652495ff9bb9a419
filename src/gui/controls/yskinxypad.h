#pragma once
// The XY pad of the product editor: the plain pad's values, drag, keys and morph corners
// under a skin's look, a background colour and stretched image, optionally the corner
// overlay, and a handle image centred on the handle.
#include <cstdint>

#include "gui/controls/yskinvaluetext.h"
#include "gui/controls/yxypad.h"
#include "gui/image/yimagecache.h"

class YSkinXYPad : public YXYPad {
 public:
  YSkinXYPad(YControl* parentControl, const YString& controlName, YValue* valueX, YValue* valueY);

  // For a pad over a morph of n banks; four banks keep the square pad.
  void SetMorphCorners(int32_t n);
  // Throws YException without a handle image or without "size".
  virtual void ReadSkin(YXmlItem& item, const YSkinImageSource& images);

  bool PaintBackground(YDrawer& drawer) override;
  void Paint(YDrawer& drawer) override;
  // The plain pad's rectangle less the handle's inset of the last paint, so the handle's
  // centre never leaves the area it is drawn in.
  YRect GetPadRect() override;
  int32_t ScaleLength(int32_t n) override;

  YImageVariants handleImage;
  YImageVariants disabledHandleImage;
  YImageVariants backgroundImage;
  YImageVariants disabledBackgroundImage;
  uint8_t disabledAlpha = 30;
  double scaleX = 1.0;
  double scaleY = 1.0;
  YColor backgroundColor = 0;
  YColor lineColor = 0xFF000000u;
  YPoint corner{0, 0};
  YPoint border{0, 0};
  YPoint handleSize{1, 1};
  double resize = 1.0;
  double backgroundResize = 1.0;
  bool coloredLines = true;
  bool paintLines = false;
  uint8_t imageAlpha = 255;
  uint8_t backgroundAlpha = 255;
  YPoint handleInset{0, 0};

 private:
  void PaintHandle(YDrawer& drawer, YPoint at, bool enabled);
};
