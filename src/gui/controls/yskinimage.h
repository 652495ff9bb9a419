#pragma once
// One picture of the product's skin in the editor (a decoration, a label drawn as a picture,
// a panel background): it shows no value, takes no focus and lets the mouse through to the
// controls beneath it.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/image/yimagecache.h"

class YSkinImage : public YControl {
 public:
  YSkinImage(YControl* parentControl, const YString& controlName);

  // "image", "imagedisabled", "alpha" and the disabled alpha; the control takes the size of
  // the image's largest variant, else of the disabled image's. An image that is named but
  // cannot be found throws, since the control would silently show nothing.
  virtual void ReadSkin(YXmlItem& item, const YSkinImageSource& images);
  bool PaintBackground(YDrawer& drawer) override;

  YImageVariants image;
  YImageVariants disabledImage;
  uint8_t alpha = 255;
  uint8_t disabledAlpha = 30;
};
