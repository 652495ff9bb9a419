#pragma once
// The value text of one parameter in the product editor, over an optional stretched skin
// image and value bar; dragging, the wheel and the keys edit the parameter as in every drag
// control.
#include <cstdint>

#include "gui/controls/yfonttemplate.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/image/yimagecache.h"

class YParameter;

// Where a skin's images come from: the editor's own cache and the folder of its files.
struct YSkinImageSource {
  YImageCache* cache = nullptr;
  YString folder;
};

class YSkinValueText : public YDragValueControl {
 public:
  YSkinValueText(YControl* parentControl, const YString& controlName, YParameter* boundParameter);

  virtual void ReadSkin(YXmlItem& item, const YSkinImageSource& images);
  bool PaintBackground(YDrawer& drawer) override;
  // PaintBackground draws everything, the value text included: the value control's own
  // caption would paint the text a second time over the images.
  void Paint(YDrawer& drawer) override { static_cast<void>(drawer); }

  YFontTemplate font;
  YParameter* parameter;
  double scaleX = 1.0;
  double scaleY = 1.0;
  YImageVariants image;
  YImageVariants disabledImage;
  YPoint corner{0, 0};
  YPoint barCorner{0, 0};
  YPoint barBorder{0, 0};
  YPoint barOffset{0, 0};
  double resize = 1.0;
  uint8_t imageAlpha = 255;
  YColor barColor = 0;
  int32_t barRounding = 0;

 private:
  // Draws the image and returns the scale its corners took.
  double PaintImage(YDrawer& drawer, double scale, bool enabled);
  void PaintBar(YDrawer& drawer, double scale, bool enabled);
};
