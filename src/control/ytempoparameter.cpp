/*
 * Gives a tempo value its range, its fourth-root taper with the matching inverse, and a text that
 * reads "Off" at the bottom.
 */
#include "control/ytempoparameter.h"

#include <cmath>

namespace {

double ClampUnit(double x) {
  // The negated comparison also sends NaN to 0.
  if (!(x >= 0)) return 0;
  return x > 1 ? 1 : x;
}

}  // namespace

void YTempoValue::SetRange(double minimum, double maximum, double defaultValue) {
  min = minimum;
  max = maximum;
  def = defaultValue;
  // A range of 0 to 400 gives an increment of 0.1 and a largest one of 1; an empty or reversed
  // range falls back to 1.
  const double step = (max - min) * 2.5e-4;
  inc = step > 0 ? step : 1;
  maxinc = 10 * inc;
  Set(defaultValue);
  Clamp();
}

double YTempoValue::Curve(double x) const { return std::sqrt(std::sqrt(ClampUnit(x))); }

double YTempoValue::InverseCurve(double x) const {
  const double n = ClampUnit(x);
  return n * n * n * n;
}

YString YTempoValue::GetText() const {
  if (Get() <= min + 1e-10) return YString("Off");
  return FormatNumber(Get());
}

YString YTempoValue::FormatValue(double x) {
  if (x <= 1e-10) return YString("Off");
  return FormatNumber(FromNormalized(x));
}

void YTempoValue::SetFromPeriod(double x) {
  // Two seconds per beat give 30 bpm; periods below one second count as one second.
  Set(60.0 / (x > 1 ? x : 1));
  Clamp();
  changed = 1;
}
