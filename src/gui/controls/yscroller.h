#pragma once
// A control that shows a content panel larger than itself and scrolls it with a horizontal
// scroll bar along its bottom and a vertical one along its right edge, both placed by a
// corner layout. Its owner puts controls into the content panel, "ScrollerContainer".
#include <cstdint>

#include "core/yevent.h"
#include "gui/controlbase/ycontrol.h"

class YCornerLayout;
class YPanel;
class YScrollBar;
class YXmlItem;

class YScroller : public YControl {
 public:
  // Mask bits: which bars are shown. Option bits: scrolling is on; the wheel scrolls
  // without a modifier key.
  static constexpr uint8_t kHorizontalBar = 1;
  static constexpr uint8_t kVerticalBar = 2;
  static constexpr uint8_t kScrolling = 1;
  static constexpr uint8_t kWheelWithoutModifier = 4;

  YScroller(YControl* parent, const YString& name, uint8_t scrollBarMask, int32_t type);

  // The control attributes, then "hscrollbar" and "vscrollbar" (non-zero shows the bar).
  void LoadDescription(const YXmlItem& element) override;
  // A direction that can scroll needs no room; one that cannot needs the content's.
  YExtent GetMinimalSize() override;
  // Places the bars and gives the content panel its size and its offset from the bars.
  void UpdateGeometry() override;
  void Actualise() override;
  // The wheel goes to the bars with a modifier key held (or always, with the option).
  int32_t ProcessEvent(YControlEvent& event) override;

  uint8_t mask = 0;
  YScrollBar* vScrollBar = nullptr;
  YScrollBar* hScrollBar = nullptr;
  YPanel* content = nullptr;
  uint8_t options = kScrolling;
  YCornerLayout* corner = nullptr;

 private:
  void OnScrollBarChanged(YEventArgs* args);
};
