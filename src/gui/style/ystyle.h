#pragma once
// What a control asks of its style. The styles themselves (their files, metrics, element
// images and painting of every control type) live here too once they are built; a control
// sees only this interface.
#include <cstdint>

#include "gui/draw/ygeometry.h"

class YAlphaMask;
class YBitmap;
class YControl;
class YDrawer;
class YFont;
struct YControlEvent;

class YStyle {
 public:
  virtual ~YStyle() = default;

  // The style in effect for a window: a window's style may hand over to another one.
  virtual YStyle* GetStyleFor(YControl* window) = 0;
  // Makes the style's per-window instance ready (fonts, scale for the window's display).
  virtual void PrepareInstance(YControl* window) = 0;
  // Forgets what the style holds for the control (cached shapes, captions).
  virtual void ReleaseControl(YControl* control) = 0;
  // Called before a control paints: sets its style hint.
  virtual void PrepareControl(YControl* control) = 0;
  // Paints the standard background of the control's type; true when the control's own
  // Paint follows.
  virtual bool PaintBackground(YControl* control, YDrawer& drawer) = 0;
  // Sees every dispatched event first; nonzero handles it.
  virtual int32_t PreviewEvent(YControl* control, YControlEvent& event) = 0;
  // The style's horizontal and vertical scaling of style units into pixels.
  virtual int32_t ScaleX(int32_t units) = 0;
  virtual int32_t ScaleY(int32_t units) = 0;
  // The style's border of a control type, in pixels.
  virtual int32_t GetBorder(int32_t controlType) = 0;

  // The look of a control in a visual state (bits 1 enabled, 2 focused, 4 hot, 8 pressed).
  virtual YAlphaMask* GetIcon(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YBitmap* GetBitmap(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YFont* GetFont(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YColor GetColor(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YColor AdjustColor(YControl* control, uint8_t state, YColor color) = 0;
  virtual int32_t GetMetric(int32_t index) = 0;
  // The alpha of the shadow behind the control's text.
  virtual uint8_t GetTextShadowAlpha(YControl* control) = 0;
};
