#pragma once
// The product editor's image slider: a background colour and image, a coloured fill from the
// value's reference position to the value with a highlight image inside it, and a handle
// with its shadow that runs along a straight track or through three points. Dragging, the
// wheel and the keys edit it as in every drag control, at half a knob's drag speed.
#include <cstdint>

#include "gui/controls/yskinvaluetext.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/image/yimagecache.h"

class YSkinSlider : public YDragValueControl {
 public:
  YSkinSlider(YControl* parentControl, const YString& controlName, YValue* boundValue,
              bool ownsValue);
  // A follower outlives its leader without a pointer back to it.
  ~YSkinSlider() override;

  // Throws YException when neither "size" nor a handle image gives the control a size.
  virtual void ReadSkin(YXmlItem& item, const YSkinImageSource& images);
  bool PaintBackground(YDrawer& drawer) override;
  // The skin is all there is to see: the value control's caption of the value must not
  // be drawn over it.
  void Paint(YDrawer& drawer) override { static_cast<void>(drawer); }
  void Invalidate() override;

  YImageVariants handleImage;
  YImageVariants disabledHandleImage;
  YImageVariants shadowImage;
  YImageVariants disabledShadowImage;
  YImageVariants backgroundImage;
  YImageVariants disabledBackgroundImage;
  YImageVariants highlightImage;
  YImageVariants disabledHighlightImage;
  uint8_t disabledAlpha = 30;
  bool pathMode = false;
  bool vertical = true;
  bool subpixel = true;
  YPointF pos0;
  YPointF pos1;
  YPointF pos2;
  YPointF handleHalfSize;
  YColor fillColor = 0;
  YColor backgroundColor = 0;
  YPoint backgroundInset{0, 0};
  YPoint backgroundShift{0, 0};
  int32_t border = 0;
  YPoint backgroundCorner{0, 0};
  int32_t start = 0;
  uint8_t shadowAlpha = 128;
  uint8_t highlightAlpha = 255;
  uint8_t imageAlpha = 255;
  uint8_t backgroundImageAlpha = 255;
  double scaleX = 1.0;
  double scaleY = 1.0;
  // The control that follows this one ("followprevctrl"), repainted with it; not owned.
  YControl* followingControl = nullptr;

  // Where the handle is drawn at the value, in pixels of the control.
  YRectF GetHandleRect(double v) const;

 private:
  void PaintHandle(YDrawer& drawer, YImageVariants& normal, YImageVariants& disabled,
                   YRectF place, uint8_t fade, bool enabled);
};
