#pragma once
// The product editor's item selector: a skinned field that shows the text of the current item
// of its value, with arrow zones at its ends that step to the previous or next item and a
// middle that opens the value's item menu, or, as a click switch, steps round the items on
// every press. It never drags.
#include <cstdint>

#include "gui/controls/yfonttemplate.h"
#include "gui/controls/yskinvaluetext.h"
#include "gui/controls/yvaluecontrol.h"
#include "gui/image/yimagecache.h"

class YSkinDropDown : public YValueControl {
 public:
  YSkinDropDown(YControl* parentControl, const YString& controlName, YValue* boundValue,
                bool ownsValue);

  // Throws YException when there is neither an image nor a "size".
  virtual void ReadSkin(YXmlItem& item, const YSkinImageSource& images);
  bool PaintBackground(YDrawer& drawer) override;
  // The skin is all there is to see: the value control's caption of the value must not
  // be drawn over it.
  void Paint(YDrawer& drawer) override { static_cast<void>(drawer); }
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;

  // The item `step` places after the current one, round the ends; -1 for a value without
  // items.
  int32_t GetWrappedItem(int32_t step) const;

  YFontTemplate font;
  int32_t arrowZoneWidth = 0;
  int32_t arrowZoneHeight = 0;
  YImageVariants image;
  YImageVariants disabledImage;
  double scaleX = 1.0;
  double scaleY = 1.0;
  YColor backgroundColor = 0;
  YPoint corner{0, 0};
  YPoint contentCorner{0, 0};
  double resize = 1.0;
  uint8_t disabledAlpha = 30;
  uint8_t imageAlpha = 255;
  bool showArrows = false;
  bool clickSwitch = false;
  bool hideCategory = false;
  YColor arrowColor = 0;
  YColor arrowFillColor = 0;
  int32_t arrowX = 0;
  int32_t arrowWidth = 0;
  int32_t arrowHeight = 0;

 private:
  // Moves to the item `step` after the current one, round the ends.
  void CycleItem(int32_t step);
  // Moves by `items`, stopping at the ends; repaints and answers true when it moved.
  bool StepItems(int32_t items);
  int32_t ProcessPress(YControlEvent& event, YPoint local);
  int32_t ProcessKey(YControlEvent& event);
  bool OffersMenu() const;
  void PaintArrows(YDrawer& drawer, uint8_t factor);
};
