#pragma once
// A corner layout frames the rectangle it receives: up to four controls in its corners and
// four bands between them along the edges; the inside of the frame goes to the next layout
// ("corner"). Scroll containers build one for their bars and the box where the bars meet.
// A member says where it goes with its "target" attribute.
#include <cstdint>

#include "gui/layout/ysidelayout.h"

class YCornerLayout : public YLayout {
 public:
  enum Corner : int32_t { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

  explicit YCornerLayout(YControl* control);
  ~YCornerLayout() override;

  // Reads the member's required "target" and places it in a corner slot or a band.
  void LoadControlAttributes(YControl* member, const YXmlItem& element) override;
  // Members join only through their target.
  void AddControlDefault(YControl* member) override { static_cast<void>(member); }
  // A corner's slot is emptied with its control, so no slot outlives what it points to.
  void RemoveControl(YControl* member) override;
  YRect Arrange(YControl* control, YRect rect) override;
  // The getter is not used: the frame is always measured with minimal sizes.
  void ComputeSize(YControl* control, YSizeAccumulator& sizes,
                   const YLayoutSizeGetter& getter) override;
  uint8_t GetPlasticFlags() override;

  // Puts member in a corner slot, replacing the control that was there.
  void SetCorner(int32_t corner, YControl* member);

  YLinearLayout left{nullptr, YLinearLayout::kColumn};
  YLinearLayout right{nullptr, YLinearLayout::kColumn};
  YLinearLayout top{nullptr, YLinearLayout::kRow};
  YLinearLayout bottom{nullptr, YLinearLayout::kRow};
  YControl* corners[4] = {nullptr, nullptr, nullptr, nullptr};

 private:
  struct Frame {
    int32_t lw = 0, rw = 0, th = 0, bh = 0;
    int32_t neededWidth = 0, neededHeight = 0;
  };
  Frame Measure(YControl* control);
  bool CornerShown(int32_t corner) const {
    return corners[corner] != nullptr && corners[corner]->flags.visible;
  }
};
