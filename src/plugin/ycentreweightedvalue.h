#pragma once
// The value class of a modulation source's depth and of the bipolar modulation depth.
#include <cstdint>

#include "plugin/yvalue.h"

// A percent on a curve that is flat in the middle: a normalized value near 0.5 moves the
// fraction only slightly, values near 0 and 1 move it most. Steps as the time values do.
class YCentreWeightedValue : public YPercentValue {
 public:
  using YPercentValue::YPercentValue;
  // Fraction f of the range to normalized x.
  double Curve(double f) const override;
  // Normalized x to the fraction f of the range.
  double InverseCurve(double x) const override;
  void InverseCurveBlock(double* values, int32_t count) const override;
  void InverseCurveBlockFloat(float* values, int32_t count) const override;
  bool Step(int32_t delta) override { return StepNormalized(delta); }
};

// The modulation depth's value: a typed percent p reads as the normalized p * 0.005 + 0.5
// (',' is accepted as the decimal point).
class YBipolarPercentValue : public YPercentValue {
 public:
  using YPercentValue::YPercentValue;
  double ParseNormalized(const YString& text) override;
};
