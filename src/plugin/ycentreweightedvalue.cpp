/*
 * Bends a normalized value around the middle of the range with a signed square, takes it back with
 * the signed root, and reads typed bipolar percents.
 */
#include "plugin/ycentreweightedvalue.h"

#include <cmath>

// x = 0.75 gives y = 0.5 and so 0.625; Curve takes 0.625 back to 0.75.
double YCentreWeightedValue::InverseCurve(double x) const {
  const double y = 2 * x - 1;
  return 0.5 + 0.5 * y * std::fabs(y);
}

double YCentreWeightedValue::Curve(double f) const {
  const double y = 2 * f - 1;
  const double root = std::sqrt(std::fabs(y));
  return 0.5 + 0.5 * (y < 0 ? -root : (y > 0 ? root : 0.0));
}

void YCentreWeightedValue::InverseCurveBlock(double* values, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) values[i] = InverseCurve(values[i]);
}

void YCentreWeightedValue::InverseCurveBlockFloat(float* values, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) values[i] = static_cast<float>(InverseCurve(values[i]));
}

// 50 reads as 0.75 and -100 as 0; the result is not clamped here.
double YBipolarPercentValue::ParseNormalized(const YString& text) {
  return text.ToDouble() * 0.005 + 0.5;
}
