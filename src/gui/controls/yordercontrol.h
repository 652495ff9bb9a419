#pragma once
// The order control: up to twelve items side by side (or stacked) that the user reorders by
// dragging. The order is one number, the permutation index, which the control exchanges
// with a bound parameter as its normalized value; a double-click switches an item on or off
// through the item's own switch parameter.
#include <cstdint>
#include <vector>

#include "control/ypermutation.h"
#include "core/yevent.h"
#include "gui/controls/yvaluecontrol.h"

class YAudioPlugin;
class YParameter;
class YValueEvent;

struct YOrderItem {
  YRect rect;  // as last painted
  YCaptionHandle caption;
  uint32_t color = 0xFFFFFFFFu;
};

class YOrderControl : public YValueControl {
 public:
  static constexpr uint8_t kVertical = 0x01;
  static constexpr uint8_t kHighlightSelected = 0x02;

  YOrderControl(YControl* parent, const YString& name, YValueEvent* boundParameter);
  ~YOrderControl() override;

  YExtent GetMinimalSize() override;
  uint8_t GetPlasticFlags() override;
  void UpdateGeometry() override;
  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;

  // Whether the item at the position is on; an item without a switch always is.
  virtual bool IsItemOn(int32_t position);
  // True when the switch now has the state or the item has none.
  virtual bool SetItemOn(int32_t position, bool on);
  virtual void PaintItem(YDrawer& drawer, int32_t position, int32_t item, YRect rect, bool selected);

  // Shares the caption (an own copy when others hold it too, an empty one when none).
  void AddItem(const YCaptionHandle& itemCaption, uint32_t itemColor);
  int32_t GetItemCount() const { return static_cast<int32_t>(items.size()); }
  // The index from the bound parameter's normalized value, then the order from the index.
  void ReadParameter();
  // Binds (with a pointer) or writes the selected position; notify fires the change event.
  void SetSelectedPosition(int32_t* external, int32_t position, bool notify);
  int32_t GetSelectedPosition() const { return *selected; }
  // The position whose rectangle holds the coordinate along the axis; -1 for none.
  int32_t HitTest(YPoint local) const;
  // Lays the items out in the client area along the axis, by the permutation.
  void LayOutItems();
  // An item's switch changed elsewhere: the item is drawn on or off anew.
  void OnItemSwitchChanged(YEventArgs* args);

  std::vector<YOrderItem*> items;
  int32_t ownSelected = 0;
  int32_t* selected = &ownSelected;
  bool selectedChanged = true;
  YPermutation* permutation = &ownPermutation;
  YValueEvent* bound = nullptr;
  YPermutation ownPermutation;
  int32_t dragOffset = 0;
  int32_t dragPosition = -1;
  std::vector<YParameter*> itemSwitches;
  YEvent<YEventArgs> orderEvent;
  uint8_t orderOptions = kHighlightSelected;
  int32_t gap = 2;
  uint8_t itemAlpha[2] = {160, 160};
  YAudioPlugin* plugin = nullptr;

 private:
  int32_t ItemAt(int32_t position) const;
  // Along the axis: the leading coordinate of a point.
  int32_t Along(YPoint local) const { return (orderOptions & kVertical) != 0 ? local.y : local.x; }
  void WriteParameter();
};
