/*
 * Answers style questions from the style object, handing over the control and the stored visual
 * state, while size, clip and drawing stay with the offset base class. Metrics and unit scaling
 * depend on neither, so they go to the style with just their argument.
 */
#include "gui/draw/yforwardingdrawer.h"

#include "gui/controlbase/ycontrol.h"
#include "gui/style/ystyle.h"

YForwardingDrawer::YForwardingDrawer(YDrawer* innerDrawer, int32_t dx, int32_t dy, int32_t width,
                                     int32_t height, YControl* paintedControl,
                                     uint8_t visualState, YStyle* controlStyle)
    : YOffsetDrawer(innerDrawer, dx, dy, width, height),
      control(paintedControl),
      state(visualState),
      style(controlStyle) {}

YForwardingDrawer::~YForwardingDrawer() = default;

// Without a style the answers are the neutral ones of a drawer without a parent.
YAlphaMask* YForwardingDrawer::GetIcon(int32_t id) {
  return style != nullptr ? style->GetIcon(control, state, id) : nullptr;
}

YBitmap* YForwardingDrawer::GetBitmap(int32_t id) {
  return style != nullptr ? style->GetBitmap(control, state, id) : nullptr;
}

YFont* YForwardingDrawer::GetFont(int32_t id) {
  // The index is settled before the style is asked: for a control whose font is 5, -1 becomes 5,
  // while other ids pass as they are.
  if (id == -1) id = control != nullptr ? control->font : 0;
  return style != nullptr ? style->GetFont(control, state, id) : nullptr;
}

YColor YForwardingDrawer::GetColor(int32_t id) {
  return style != nullptr ? style->GetColor(control, state, id) : 0;
}

YColor YForwardingDrawer::AdjustColor(YColor color) {
  return style != nullptr ? style->AdjustColor(control, state, color) : color;
}

int32_t YForwardingDrawer::GetMetric(int32_t index) {
  return style != nullptr ? style->GetMetric(index) : 0;
}

int32_t YForwardingDrawer::ScaleX(int32_t units) {
  // Without a style the factor is one, so 10 units give 10.
  return style != nullptr ? style->ScaleX(units) : units;
}

int32_t YForwardingDrawer::ScaleY(int32_t units) {
  return style != nullptr ? style->ScaleY(units) : units;
}
