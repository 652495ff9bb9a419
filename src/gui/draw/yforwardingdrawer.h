#pragma once
// The drawer a control paints through: drawing goes to its window's drawer moved by the
// control's position, and style questions go to the window's style with the control and its
// visual state.
#include "gui/draw/yoffsetdrawer.h"

class YControl;
class YStyle;

class YForwardingDrawer : public YOffsetDrawer {
 public:
  YForwardingDrawer() = default;
  YForwardingDrawer(YDrawer* innerDrawer, int32_t dx, int32_t dy, int32_t width, int32_t height,
                    YControl* paintedControl, uint8_t visualState, YStyle* controlStyle);
  ~YForwardingDrawer() override;

  // Font -1 is the control's own font index (0 without a control).
  YAlphaMask* GetIcon(int32_t id) override;
  YBitmap* GetBitmap(int32_t id) override;
  YFont* GetFont(int32_t id) override;
  YColor GetColor(int32_t id) override;
  YColor AdjustColor(YColor color) override;
  int32_t GetMetric(int32_t index) override;
  int32_t ScaleX(int32_t units) override;
  int32_t ScaleY(int32_t units) override;
  // The stored state; the control's own state does not change.
  YVisualState GetState() override { return state; }
  void SetState(YVisualState newState) override { state = newState; }

  uint8_t noColorization = 0;
  YControl* control = nullptr;
  YVisualState state = 0;
  YStyle* style = nullptr;
};
