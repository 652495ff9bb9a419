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

// The item's colorize settings, then its "image" and "imagedisabled" loaded with them.
void ReadSkinImages(YXmlItem& item, const YSkinImageSource& images, YImageVariants& image,
                    YImageVariants& disabledImage);
// The image set named by the attribute, when the item has it, loaded with the settings.
void LoadSkinImage(YXmlItem& item, const YHashedName& key, YImageVariants& target,
                   const YSkinImageSource& images, const YColorizeSettings& colours);

// PaintSkinImage over the whole control (0, 0 to area - 1), the variant chosen by the
// control's width, as value texts and XY pads draw theirs; the given scale when the control
// has no image.
double PaintSkinImage(YDrawer& drawer, YImageVariants& normal, YImageVariants& disabled,
                      bool enabled, uint8_t disabledAlpha, uint8_t imageAlpha, YPoint corner,
                      YExtent area, double scale);

class YSkinValueText : public YDragValueControl {
 public:
  YSkinValueText(YControl* parentControl, const YString& controlName, YParameter* boundParameter);

  virtual void ReadSkin(YXmlItem& item, const YSkinImageSource& images);
  bool PaintBackground(YDrawer& drawer) override;
  // The skin is all there is to see: the value control's caption of the value must not
  // be drawn over it.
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
  void PaintBar(YDrawer& drawer, double scale, bool enabled);
};
