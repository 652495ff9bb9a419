#pragma once
// The product editor's knob, fader or meter, drawn entirely from skin images: a frame of a
// strip, an arc, a rotated image, a highlight and a filler clip, with the value text inside
// if wanted; dragging, the wheel and the keys edit it as in every drag control.
#include <cstdint>
#include <vector>

#include "gui/controls/yfonttemplate.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/image/yimagecache.h"

class YParameter;

class YSkinKnob : public YDragValueControl {
 public:
  YSkinKnob(YControl* parentControl, const YString& controlName, YValue* boundValue,
            bool ownsValue);
  // Leaves the follower chain: neither neighbour keeps a pointer to a knob that is gone.
  ~YSkinKnob() override;

  // Makes this knob the follower of leader (a knob or a slider made just before it), which
  // repaints it whenever it repaints itself.
  void Follow(YControl* leader);

  // Throws YException when no frame height can be found or the strip does not divide.
  virtual void ReadSkin(YXmlItem& item, const YSkinImageSource& images);
  bool PaintBackground(YDrawer& drawer) override;
  // The skin is all there is to see: the value control's caption of the value must not
  // be drawn over it.
  void Paint(YDrawer& drawer) override { static_cast<void>(drawer); }
  // The drag may have changed controls elsewhere in the window, so it all repaints.
  void StopDrag() override;
  void Invalidate() override;
  // The value shown, 0 to 1: the value quantised to its steps, or the pressed state when the
  // knob shows that or has no value.
  double GetPosition();

  YFontTemplate font;
  // The leader this knob follows, and the follower that repaints with it; not owned. The
  // links only lead from an earlier control to a later one, so a repaint never loops.
  YControl* followedControl = nullptr;
  YControl* followingControl = nullptr;
  YParameter* parameter = nullptr;
  YImageVariants image;
  YImageVariants disabledImage;
  YImageVariants arcImage;
  YImageVariants disabledArcImage;
  YImageVariants rotatedImage;
  YImageVariants disabledRotatedImage;
  YImageVariants highlightImage;
  YImageVariants disabledHighlightImage;
  uint8_t imageAlpha = 255;
  double baseAngle = 0.0;
  int32_t frameHeight = 0;
  int32_t frameCount = 2;
  bool squareFrames = true;
  bool countFromSquareFrames = false;
  bool blend = false;
  bool fillerInverted = false;
  bool alwaysShowArc = false;
  std::vector<int32_t> fillerColumns;
  std::vector<int32_t> fillerRows;
  YPoint corner{0, 0};
  bool showPressedState = false;
  double scaleX = 1.0;
  double scaleY = 1.0;
  bool unitsInside = false;
  bool unitsInsideWhenDragging = false;
  uint8_t unitsInsideDepth = 255;
  YColor unitsInsideColor = 0xFFFFFFFFu;
  YColor unitsInsideBackground = 0xFFFFFFFFu;
  YPoint unitsInsideBorder{0, 0};

 private:
  void PaintStrip(YDrawer& drawer, double e, bool enabled);
  void PaintArc(YDrawer& drawer, double d, double e, bool enabled);
  void PaintRotated(YDrawer& drawer, double e, bool enabled);
  void PaintHighlight(YDrawer& drawer, double d, double e, bool enabled);
  void PaintUnits(YDrawer& drawer, bool enabled);
};
