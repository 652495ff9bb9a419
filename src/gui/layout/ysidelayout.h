#pragma once
// Side layouts stack their members in a strip along one side of the rectangle they receive
// and hand the rest on ("left", "right", "top", "bottom": a dialog's button row); linear
// layouts put them in one row or column over the whole rectangle and leave nothing
// ("horizontal", "vertical"). A member's layoutData is its "space", extra pixels after it.
// Rows and columns are one code over an axis: 0 along x, 1 along y.
#include <cstdint>

#include "gui/layout/ylayout.h"

class YSideLayout : public YLayout {
 public:
  enum Direction : int32_t { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

  YSideLayout(YControl* control, int32_t sideDirection);

  void LoadControlAttributes(YControl* member, const YXmlItem& element) override;
  YRect Arrange(YControl* control, YRect rect) override;
  void ComputeSize(YControl* control, YSizeAccumulator& sizes,
                   const YLayoutSizeGetter& getter) override;
  void ComputeMinimalSize(YControl* control, YSizeAccumulator& sizes) override;
  // A strip across x (top, bottom) lets its owner stretch in x through a member that takes a
  // share of the width and stretches; a strip across y likewise in y.
  uint8_t GetPlasticFlags() override;

  // What measuring a strip finds.
  struct Sums {
    int32_t count = 0;
    int32_t ratioSum = 0;
    int32_t fixed = 0;
    int32_t plasticWithRatio = 0;
    int32_t plasticWithoutRatio = 0;
  };
  // Measures the members along axis for a strip crossLength thick (the column sums along
  // axis 1, the row sums along axis 0).
  Sums SumStrip(int32_t axis, int32_t crossLength, const YLayoutSizeGetter& getter);
  // Places the visible members along axis inside rect, fixed length F and ratio sum S.
  void PlaceStrip(int32_t axis, YRect rect, int32_t fixedTotal, int32_t ratioSum);
  // The strip length that gives every member with a ratio at least its own length.
  int32_t RequiredLength(int32_t axis, int32_t fixedTotal, int32_t ratioSum,
                         const YLayoutSizeGetter& getter);
  // The largest length across the strip (axis is the strip's own axis).
  int32_t Thickness(int32_t axis, const YLayoutSizeGetter& getter) const;
  // Whether some visible member claims the strip.
  bool HasClaimingMember() const;

  uint8_t reverse = 0;
  int32_t direction = 0;

 protected:
  // A layout of a row or column; linear layouts use it.
  static int32_t AxisOfSide(int32_t sideDirection);
};

class YLinearLayout : public YSideLayout {
 public:
  enum Orientation : int32_t { kRow = 0, kColumn = 1 };

  YLinearLayout(YControl* control, int32_t orientation) : YSideLayout(control, orientation) {}

  YRect Arrange(YControl* control, YRect rect) override;
  void ComputeSize(YControl* control, YSizeAccumulator& sizes,
                   const YLayoutSizeGetter& getter) override;
  void ComputeMinimalSize(YControl* control, YSizeAccumulator& sizes) override {
    ComputeSize(control, sizes, YMinimalSizeGetter());
  }
  uint8_t GetPlasticFlags() override;
};
