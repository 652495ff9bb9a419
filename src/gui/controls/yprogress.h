#pragma once
// The bar that shows how far an operation has come: the style paints the bar from the
// control's fraction and the control writes the percentage over it.
#include <algorithm>
#include <cstdint>

#include "gui/controlbase/ycontrol.h"
#include "gui/style/ystylecontrolhooks.h"

class YXmlItem;

class YProgressBar : public YControl, public YStyleControlHooks {
 public:
  YProgressBar(YControl* parent, const YString& name);

  // "min", "max" and "value", each when present.
  void LoadDescription(const YXmlItem& element) override;
  // Where x lies between minimum and maximum; 1 for an empty range.
  double GetFraction(double x) const;
  // The percentage shown: rounded to nearest, ties to even.
  int32_t GetPercent() const;
  YString GetPercentText() const;
  void SetValue(double newValue) override;
  // The help item's "controlname" and "control" texts.
  void StoreHelpInfo(YXmlItem& help) const;

  YExtent GetMinimalSize() override;
  // The style's background and fill; where the style paints no fill, the bar up to the
  // fraction in the highlight colour.
  bool PaintBackground(YDrawer& drawer) override;
  // The style fills the bar up to the fraction.
  int32_t GetStyleValueCount() const override { return 1; }
  double GetStyleValue(int32_t) const override { return std::clamp(GetFraction(value), 0.0, 1.0); }
  void Paint(YDrawer& drawer) override;

  double minimum = 0.0;
  double maximum = 100.0;
  double value = 0.0;
  uint32_t createdAt = 0;
  int32_t counter = 0;
};
