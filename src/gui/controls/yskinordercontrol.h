#pragma once
// The order control of the product editor: the plain control's layout, drag and item
// switches, its items drawn as rounded coloured boxes with their names or as the frames of
// an image strip, one frame per item.
#include <cstdint>

#include "gui/controls/yfonttemplate.h"
#include "gui/controls/yordercontrol.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/image/yimagecache.h"

class YSkinOrderControl : public YOrderControl {
 public:
  YSkinOrderControl(YControl* parentControl, const YString& controlName, YValueEvent* boundParameter);

  // Throws YException for a description without "size", with 2 to 12 items not given, or
  // with item colours that do not match the items.
  void ReadSkin(YXmlItem& item, const YSkinImageSource& images);

  bool PaintBackground(YDrawer& drawer) override;
  void PaintItem(YDrawer& drawer, int32_t slot, int32_t item, YRect rect, bool selectedItem) override;
  bool IsImageMode() const { return image.GetCount() > 0; }

  YFontTemplate font;
  YImageVariants image;
  YImageVariants disabledImage;
  double scaleX = 1.0;
  double scaleY = 1.0;
  uint8_t disabledAlpha = 30;
  int32_t cornerRadius = 0;

 private:
  void PaintText(YDrawer& drawer, int32_t slot, int32_t item, YRect rect, bool selectedItem);
  void PaintFrame(YDrawer& drawer, int32_t slot, int32_t item, YRect rect);
};
