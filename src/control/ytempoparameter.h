#pragma once
// A tempo in beats per minute whose minimum reads "Off" (follow the host). Its normalized
// position is a quartic taper, so the slow tempos get most of a control's travel.
#include "plugin/yformattedparameter.h"
#include "plugin/yvalue.h"

class YTempoValue : public YDoubleValue {
 public:
  YTempoValue(double* variable = nullptr, double initial = 0, double minimum = 0, double maximum = 1)
      : YDoubleValue(variable, initial, minimum, maximum) {
    SetFormat(YShortString("{0} bpm"));
  }
  // The range, its default and the increments in one step.
  void SetRange(double minimum, double maximum, double defaultValue);
  double Curve(double x) const override;
  double InverseCurve(double x) const override;
  YString GetText() const override;
  YString GetFormattedText() override { return GetText(); }
  YString FormatValue(double x) override;
  // The tempo of a period of x seconds per beat.
  void SetFromPeriod(double x);
};

class YTempoParameter : public YValueParameterOf<YTempoValue> {
 public:
  YString GetValueText() override { return value.GetText(); }
  YString FormatValue(double x) override { return value.FormatValue(x); }
  bool IsOff() const { return value.Get() - value.min < 1e-10; }
};
