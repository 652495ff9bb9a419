#pragma once
// What a control asks of its style: its look (fonts, colours, pictures, metrics), its
// background, and the geometry of its frame and caption. A control sees only this interface.
#include <atomic>
#include <cstdint>

#include "gui/draw/ygeometry.h"

class YAlphaMask;
class YBitmap;
class YControl;
class YDrawer;
class YFont;
struct YControlEvent;

// A width and height, or a horizontal and vertical pair of borders.
struct YStyleSize {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const YStyleSize&) const = default;
};

class YStyle {
 public:
  virtual ~YStyle() = default;

  // The style in effect for a window: a window's style may hand over to another one.
  virtual YStyle* GetStyleFor(YControl* /*window*/) { return this; }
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
  virtual int32_t ScaleX(int32_t units) const { return units; }
  virtual int32_t ScaleY(int32_t units) const { return units; }
  virtual double GetScale() const { return 1.0; }
  // The style's border of a control type, in pixels.
  virtual int32_t GetBorder(int32_t controlType) = 0;

  // A style that cannot be copied says so.
  virtual YStyle* Clone();

  // The look of a control in a visual state (bits 1 enabled, 2 focused, 4 hot, 8 pressed).
  virtual YAlphaMask* GetIcon(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YBitmap* GetBitmap(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YFont* GetFont(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YColor GetColor(YControl* control, uint8_t state, int32_t id) = 0;
  virtual YColor AdjustColor(YControl*, uint8_t, YColor color) { return color; }
  // What covers an inactive window: nothing unless the style says otherwise.
  virtual YColor GetOverlayColor() { return 0; }
  virtual YColor GetValueButtonColor(YControl*, uint8_t) { return 0; }
  virtual YColor GetSelectorColor(YControl*, uint8_t) { return 0; }
  virtual YColor GetBarMeterColor(YControl*, uint8_t) { return 0; }
  virtual int32_t GetMetric(int32_t index) const = 0;
  // The alpha of the shadow behind the control's text.
  virtual uint8_t GetTextShadowAlpha(YControl*) { return 255; }

  // Frame and caption geometry. Border kind 0 is the frame a control is sized with, kind 1
  // the one its content keeps clear of.
  virtual void SetCaptionTop(YControl* control, YRect& rect) = 0;
  virtual int32_t AddBorders(YControl* control, bool vertical, int32_t size) = 0;
  virtual int32_t SubtractBorders(YControl* control, bool vertical, int32_t size) = 0;
  virtual void GetContentRects(YControl* control, YRect& client, YRect& content) = 0;
  virtual bool IsPointInCaption(YControl* window, YPoint point) = 0;
  virtual YStyleSize GetNegativeBorderSize(YControl* control) = 0;
  virtual YStyleSize GetDefaultLayoutBorder(YControl*) { return {}; }
  virtual YStyleSize GetCaptionSize(YControl* control) = 0;
  virtual void ResetWindowHeight(YControl* window) = 0;
  virtual YStyleSize ComputeControlSize(YControl* control, YStyleSize contentSize,
                                        int32_t borderKind) = 0;
  virtual void GetKnobTextSize(YControl*, int32_t& width, int32_t& height) {
    width = height = 0;
  }

  // Users of a shared style; the window manager counts them.
  std::atomic<int32_t> refCount{0};
};
