#pragma once
// The product editor's multi-state switch: a skinned knob that shows one frame per state and
// changes state by clicks (toggle, step, step by halves, position or click areas) instead of
// drags, or paints its states as coloured, optionally rounded cells.
#include <cstdint>
#include <vector>

#include "core/yevent.h"
#include "gui/controls/yskinknob.h"

class YSkinSwitch : public YSkinKnob {
 public:
  // A click area: the state it selects and its inclusive rectangle in description pixels.
  struct Item {
    double value = 0;
    YRect area;
  };

  YSkinSwitch(YControl* parentControl, const YString& controlName, YValue* boundValue,
              bool ownsValue);

  bool PaintBackground(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  // The knob's reader, then the switch's own attributes; throws YException on the knob's
  // errors, a "height" below 1 and an "item" without "value", "pos" or "size".
  void ReadSkin(YXmlItem& item, const YSkinImageSource& images) override;

  // Whether a press at the point (control coordinates) lands on a pixel opaque enough.
  bool HitTestAlpha(YPoint point);

  uint8_t offAlpha = 255;
  uint8_t onAlpha = 255;
  uint8_t minimumClickAlpha = 0;
  int32_t spacing = 0;
  bool clickSwitch = true;
  bool arrows = false;
  bool vertical = false;
  bool cells = false;
  YColor offCellColor = 0xFFFFFFFFu;
  YColor onCellColor = 0xFFFFFFFFu;
  uint8_t offFillAlpha = 1;
  uint8_t onFillAlpha = 1;
  int32_t cornerRadius = 0;
  std::vector<Item> items;
  // Fired after a left press has set the value above one half.
  YEvent<YEventArgs> switchedOnEvent;

 private:
  // The first click area holding the point (control pixels), or null.
  const Item* FindItem(YPoint point) const;
  // The state shown: the nearest of the frame count to the knob's position.
  int32_t ShownState();
  // The base's one-argument form stays callable beside this one.
  using YSkinKnob::SetValue;
  void SetValue(double normalized, bool announce);
  // A press that missed the image goes to the next control under it.
  int32_t PassOn(YControlEvent& event);
  int32_t ProcessResetClick(YControlEvent& event);
  void PaintCells(YDrawer& drawer);
};
