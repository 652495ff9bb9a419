#pragma once
// Controls that show a caption: the caption control every button, check box and value
// control builds on, static texts and labels, the colour preview and plain panels. The
// caption is a copy-on-write handle shared with whoever handed it in; a lock guards it so
// other code may replace or read it while the control paints.
#include <cstdint>

#include "core/ylock.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/image/yalphamask.h"
#include "plugin/ycaption.h"

class YHashedName;
class YXmlItem;

// A text drawn once with the control's font into a mask; an empty text means none. The
// mask stays empty until the text is rendered and is emptied again whenever the text or
// the style changes.
struct YRenderedText {
  YString text;
  YAlphaMask mask;
};

class YStaticControl : public YControl {
 public:
  // Size option bits: the minimal width and height come from the caption.
  static constexpr uint8_t kSizeFromCaptionX = 1;
  static constexpr uint8_t kSizeFromCaptionY = 2;

  YStaticControl(YControl* parent, const YString& name, const YCaptionHandle& caption);
  ~YStaticControl() override;

  // Replaces the caption under the lock, tells OnCaptionChanged and repaints.
  void SetCaption(const YCaptionHandle& newCaption);
  // A new reference to the caption, taken under the lock.
  YCaptionHandle GetCaption();
  YCaptionHandle& GetCaptionHandle() { return captionHandle; }
  // The text to show pre-rendered, and the renderer's option for it (bit 0: turned
  // counter-clockwise, else clockwise); drawn with the font of the next size computation
  // or paint.
  void SetRenderedText(const YString& text, uint8_t option);
  // One line, centred both ways, filling the width it is given.
  void SetCentredSingleLine();
  // The base attributes, then the caption's own ("font", "text", "icon" ...).
  void LoadDescription(const YXmlItem& element) override;

  // The base release, then the rendered mask, so the next paint draws it in the new font.
  void ReleaseStyleResources() override;
  YExtent GetMinimalSize() override;
  YExtent ComputePlasticSize(YExtent available) override;
  bool PaintBackground(YDrawer& drawer) override;
  void Paint(YDrawer& drawer) override;

  // Run after the caption handle was replaced; the base does nothing.
  virtual void OnCaptionChanged(YCaptionHandle& /*handle*/) {}
  // The caption to paint in a rectangle of that size; the base paints its caption.
  virtual YCaptionHandle GetCaptionToPaint(YDrawer* drawer, int32_t width, int32_t height);

  // The caption's text, or empty.
  YString GetCaptionText();

  uint8_t renderOption = 1;
  uint8_t sizeOptions = kSizeFromCaptionX | kSizeFromCaptionY;
  uint8_t alpha = 255;
  // Multi-line captions measure their widest line and the sum of the line heights.
  bool multiLine = false;
  // A control without a style background fills its area when opaque.
  bool opaque = false;

 protected:
  // Under the caption lock: draws a pending rendered text and shows it as the caption.
  void RenderText();

  YCaptionHandle captionHandle;
  YCriticalSection captionLock;
  YRenderedText renderedText;
};

// A static text.
class YStatic : public YStaticControl {
 public:
  YStatic(YControl* parent, const YString& name, const YCaptionHandle& caption, bool stretch);
};

// A static text that shows the hand cursor while its option is on, so a text that acts on a
// click looks like it; with the option off it is a plain, passive static again.
class YHandCursorStatic : public YStatic {
 public:
  static constexpr int32_t kCursorHand = 4;

  YHandCursorStatic(YControl* parent, const YString& name, const YCaptionHandle& caption,
                    bool stretch, bool hand = true);
  void SetHandCursor(bool on);
  bool HasHandCursor() const { return handCursor; }
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;

 private:
  bool handCursor = false;
};

// A label in front of another control: left-aligned, with the style's label space after it.
class YLabel : public YStaticControl {
 public:
  YLabel(YControl* parent, const YString& name, const YCaptionHandle& caption);
  YExtent GetMinimalSize() override;
};

// A colour field with an optional caption over it.
class YColorPreview : public YStaticControl {
 public:
  YColorPreview(YControl* parent, const YString& name);
  YExtent GetMinimalSize() override;
  bool PaintBackground(YDrawer& drawer) override;
  // The fill colour: the fixed colour when it has alpha, else the style colour.
  YColor GetFillColor(YDrawer& drawer) const;

  int32_t colorId = 1;
  uint8_t colorAlpha = 255;
  YColor fixedColor = 0x00FFFFFFu;
  int32_t cornerRadius = 0;
  int32_t inset = 0;
};

// A plain container, framed or transparent.
class YPanel : public YControl {
 public:
  YPanel(YControl* parent, const YString& name, bool framed);
  // Whoever watches the panel hears of its collapsing at the next GUI tick.
  void OnCollapsedChanged(const YCollapseRequest& request) override;
};

// The fill of a static control without a style background: style colour 1 brought to full
// brightness when dark, black when light; the alpha stays.
YColor StaticBackgroundColor(YColor styleColor);
// Raises or clears the bits of a flag byte.
inline void SetFlagBits(uint8_t& flags, uint8_t bits, bool on) {
  flags = on ? static_cast<uint8_t>(flags | bits) : static_cast<uint8_t>(flags & ~bits);
}
// Passive: the parent decides the mouse cursor over the control, and hovering it repaints
// nothing.
inline void MakePassive(YControl& control) { control.flags.parentDrawn = 1; }
// A style-side drawer for measuring a control outside painting; deleted by the caller.
YDrawer* CreateMeasuringDrawer(YControl* control);
