#pragma once
// Two small layouts. An overlay gives its whole rectangle to its first visible member, so
// stacked pages switch by showing one and hiding the others ("overlay"). An occupy-border
// layout places nothing: it keeps margins free on the four sides and hands the inner
// rectangle on ("occupyborder"), as popup menus and dialogs do around their contents.
#include <cstdint>

#include "gui/layout/ylayout.h"

class YOverlayLayout : public YLayout {
 public:
  explicit YOverlayLayout(YControl* control) : YLayout(control) {}

  YRect Arrange(YControl* control, YRect rect) override;
  // Any page may be shown, so hidden members count too.
  uint8_t GetPlasticFlags() override;
  // Measures every member, hidden ones too: any page may be shown later.
  void ComputeSize(YControl* control, YSizeAccumulator& sizes,
                   const YLayoutSizeGetter& getter) override;
};

class YOccupyBorderLayout : public YLayout {
 public:
  // Margins in design units.
  YOccupyBorderLayout(YControl* control, int32_t leftMargin, int32_t topMargin, int32_t rightMargin,
                      int32_t bottomMargin)
      : YLayout(control),
        left(leftMargin),
        top(topMargin),
        right(rightMargin),
        bottom(bottomMargin) {}

  // The base attributes and "x1", "y1", "x2", "y2".
  void LoadDescription(const YXmlItem& element) override;
  // The children of its description element do not join it.
  void AddControlDefault(YControl* member) override { static_cast<void>(member); }
  YRect Arrange(YControl* control, YRect rect) override;
  void ComputeSize(YControl* control, YSizeAccumulator& sizes,
                   const YLayoutSizeGetter& getter) override;

  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};
