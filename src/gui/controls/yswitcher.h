#pragma once
// The switcher: a compact value control for values with a few steps. It shows the value's
// text, steps it with its two arrow buttons, the Up and Down keys or the wheel, opens the
// menu of all steps on a left click and the value's context menu on a right click. The
// style paints it.
#include <cstdint>

#include "gui/controls/yvaluecontrol.h"

class YRepeaterButton;
class YXmlItem;
struct YControlPositionArgs;

class YSwitcher : public YValueControl {
 public:
  static constexpr int32_t kMetricUnitAlpha = 44;
  static constexpr int32_t kMetricUnitColorize = 48;

  // With buttons the arrows "Left" and "Right" sit right of the value text.
  YSwitcher(YControl* parent, const YString& name, YValue* value, bool ownsValue, bool withButtons);

  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  void StoreHelpInfo(YXmlItem& page) const;

  // Steps the value by count increments; refreshes and fires the change event when it moved.
  void StepBy(int32_t count);

  YRepeaterButton* rightButton = nullptr;
  YRepeaterButton* leftButton = nullptr;

 private:
  void OnRight(YControlPositionArgs* args);
  void OnLeft(YControlPositionArgs* args);
  // After the value itself moved (true): refresh, then the change event.
  void Moved(bool changed);
};
