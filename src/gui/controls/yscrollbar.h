#pragma once
// The integer scroll bar: a range from minimum to maximum (inclusive), a visible page and a
// position, horizontal or vertical, with an arrow at each end, a track and a thumb. Every
// scrolling control builds one as a child and listens to its change event.
//
// The style paints the bar and passes its arrow length to ComputeThumb and HandleMouse (through
// the style hooks), so that hit testing agrees with the picture. A style that never asks for
// the thumb has no scroll-bar pictures: the bar then paints itself with the drawer, with
// arrows as long as the bar is thick and a thumb of at least kDefaultMinimalThumb pixels.
#include <cstdint>

#include "gui/controlbase/ycontrol.h"
#include "gui/style/ystylecontrolhooks.h"

class YXmlItem;

class YScrollBar : public YControl, public YStyleControlHooks {
 public:
  static constexpr int32_t kDefaultMinimalThumb = 8;
  // The cursors the bar shows: the arrow, the hand over an arrow, the four-way move over
  // the thumb and while it is dragged.
  static constexpr int32_t kCursorArrow = 0;
  static constexpr int32_t kCursorHand = 4;
  static constexpr int32_t kCursorMove = 9;
  // Key codes of the keys the bar takes besides the arrows.
  static constexpr int32_t kVkPageUp = 33;
  static constexpr int32_t kVkPageDown = 34;
  static constexpr int32_t kVkEnd = 35;
  static constexpr int32_t kVkHome = 36;

  // Orientation 1 makes a horizontal bar, anything else a vertical one. The range and page
  // are stored as given; only the position is held to the range.
  YScrollBar(YControl* parent, const YString& name, int32_t orientation, int32_t minimum,
             int32_t maximum, int32_t position, int32_t page);

  bool IsHorizontal() const { return controlType == kControlHScrollBar; }
  void SetOrientation(bool horizontal);

  void SetRange(int32_t minimum, int32_t maximum, int32_t position, int32_t page, bool notify);
  // True when the position changed.
  bool SetPosition(int32_t position, bool notify);
  void Reset(bool notify);
  // Brings units first .. end - 1 into view with the least movement.
  void ScrollIntoView(int32_t first, int32_t end, bool notify);
  void PageUp(bool notify);
  void PageDown(bool notify);
  void Home(bool notify);
  void End(bool notify);

  // The target held to the range: at least the minimum, and its page not past the maximum.
  int32_t Clamp(int64_t target) const;
  // page / 16, at least 1.
  int32_t GetStep() const;

  // Writes thumbStart and thumbEnd for an arrow length and minimal thumb length. A bar too
  // short for its two arrows has no thumb (thumbEnd < thumbStart).
  void ComputeThumb(int32_t arrowLength, int32_t minimalThumb);
  // A left press, a left release or a move with the left button held, in window
  // coordinates. True when the position changed.
  bool HandleMouse(int32_t arrowLength, const YControlEvent& event);
  bool HasThumb() const { return thumbEnd >= thumbStart; }

  // The bar's length along its axis and its arrow length when the style gives none.
  int32_t GetLength() const;
  int32_t GetDefaultArrowLength() const;

  void LoadDescription(const YXmlItem& element) override;
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;

  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  bool PaintBackground(YDrawer& drawer) override;
  void Paint(YDrawer& drawer) override;

  // What the style asks while it paints, answers the cursor or routes a press: the thumb
  // for its arrow length and smallest thumb, and the press with its arrow length.
  bool GetStyleThumb(int32_t arrowLength, int32_t minimalThumb, int32_t& start, int32_t& end) override;
  bool IsStyleThumbDragged() const override { return dragging != 0; }
  void StyleScrollBarClick(YControlEvent& event, int32_t arrowLength) override;
  YExtent GetMinimalSize() override;

  // The first visible unit (the control base's position is the bar's place in its parent).
  int32_t scrollPos = 0;
  int32_t page = 1;
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t thumbStart = 0;
  int32_t thumbEnd = -1;
  int32_t dragOffset = -1;
  int32_t dragging = 0;
  // The smallest thumb the style last asked for; the default until it asks.
  int32_t styleMinimalThumb = kDefaultMinimalThumb;

 private:
  // Stores the target through the clamp rule; on a change invalidates and, with notify,
  // fires the change event.
  bool MoveTo(int64_t target, bool notify);
  // The pointer along the axis, limited to the bar.
  int32_t AxisPosition(YPoint windowPoint) const;

  // Set when the style asked for the thumb or took a press since it was last cleared.
  bool styleAsked_ = false;
  // The style painted the whole bar in this paint's background.
  bool paintedByStyle_ = false;
};

// A bar that fills the band a layout gives it along a control's edge, as thick as its own
// minimal size: the bars of scrolling controls.
YScrollBar* MakeEdgeScrollBar(YControl* parent, const char* name, int32_t orientation);

// The description creator of "scrollbar".
class YGuiTypeCreator;
YGuiTypeCreator* MakeScrollBarCreator();
