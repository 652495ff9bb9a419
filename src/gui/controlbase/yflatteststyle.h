#pragma once
// A style for tests and the demo: scale 1, fixed metrics, and a flat background per control
// type, so that what a control tree paints is known pixel for pixel. It can log the controls
// it paints and hand events a hook.
#include <functional>
#include <string>
#include <vector>

#include "gui/style/ybasestyle.h"

class YFlatTestStyle : public YBaseStyle {
 public:
  // The background of a control type: opaque, distinct per type.
  static YColor BackgroundOf(int32_t controlType);

  YStyle* GetStyleFor(YControl* window) override;
  void PrepareInstance(YControl* window) override;
  void ReleaseControl(YControl* control) override;
  void PrepareControl(YControl* control) override;
  // Fills the control's whole drawer with its type's background; true.
  bool PaintBackground(YControl* control, YDrawer& drawer) override;
  int32_t PreviewEvent(YControl* control, YControlEvent& event) override;
  int32_t ScaleX(int32_t units) const override { return units; }
  int32_t ScaleY(int32_t units) const override { return units; }
  int32_t GetBorder(int32_t controlType) override;
  // Frames are the type's border on every side, without captions.
  YStyleSize GetBorders(int32_t controlType, int32_t borderKind) override;
  YAlphaMask* GetIcon(YControl* control, uint8_t state, int32_t id) override;
  YBitmap* GetBitmap(YControl* control, uint8_t state, int32_t id) override;
  YFont* GetFont(YControl* control, uint8_t state, int32_t id) override;
  YColor GetColor(YControl* control, uint8_t state, int32_t id) override;
  YColor AdjustColor(YControl* control, uint8_t state, YColor color) override;
  int32_t GetMetric(int32_t index) const override;
  uint8_t GetTextShadowAlpha(YControl* control) override;

  // Whether controls get their type's frame; tests that place children by hand in their
  // parent's whole area turn it off.
  bool framed = true;
  // The names of the controls painted, in order, and of those released.
  std::vector<std::string> painted;
  std::vector<std::string> released;
  // Sees every event first when set; its answer is the style's.
  std::function<int32_t(YControl*, YControlEvent&)> preview;
  // The font GetFont answers; not owned.
  YFont* font = nullptr;
};
