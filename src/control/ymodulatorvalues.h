#pragma once
// The value classes of the modulators' settings: phases shown in degrees, levels held as
// linear gain and shown in dB, frequencies held as their base-10 logarithm, signed values
// that read "0" near zero, square-law percentages and the single-precision value of the GUI
// descriptions' "float" type. Each changes only the texts, parses or curve of its base.
#include <cstdint>

#include "plugin/yvalue.h"

// A fraction of a cycle; texts in degrees and percent, typed in degrees.
class YPhaseValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  YString GetFormattedText() override { return FormatPhase(Get()); }
  YString FormatValue(double x) override { return FormatPhase(FromNormalized(x)); }
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;
};

// A linear level (amplitude factor); texts and input in dB.
class YLevelValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  YString GetFormattedText() override { return FormatDecibels(Get()); }
  YString FormatValue(double x) override { return FormatDecibels(FromNormalized(x)); }
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;
};

// log10 of a frequency in Hz; texts and input in Hz or kHz. A typed frequency at or below
// 0 Hz has no logarithm and is refused.
class YLogFrequencyValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  YString GetFormattedText() override;
  YString FormatValue(double x) override;
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;
  bool SetFromDuration(double seconds) override;
  // Whether the note-to-frequency popup fits the range: 10^max above 20 Hz and 10^min below
  // 20 kHz. The popup itself comes with the editor's controls.
  bool OffersNotePopup() const;
  // The value-entry dialog offers the note-to-frequency panel over 10^min .. 10^max.
  void AddEntryPanels(YEditDialogWindow* dialog) override;
};

// A signed double, "{0;+.02}", that reads "0" while its magnitude is below 1e-10.
class YSignedDoubleValue : public YDoubleValue {
 public:
  YSignedDoubleValue(double* variable, double initial, double minimum, double maximum);
  YString GetFormattedText() override;
  YString FormatValue(double x) override;
};

// A double value held to multiples of a step (kept with its reciprocal, so that quantizing
// multiplies): a value rounds to the nearest multiple, halves up, and then to the range.
class YStepDoubleValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  void SetStepSize(double size) {
    step = size;
    reciprocal = size != 0 ? 1.0 / size : 0;
  }
  // Without a positive step the value is only held to the range.
  void Clamp() override;
  double step = 0;
  double reciprocal = 0;
};

// A fraction shown as a percentage whose control position is its square root.
class YSquareLawPercentValue : public YPercentValue {
 public:
  using YPercentValue::YPercentValue;
  double Curve(double x) const override;
  double InverseCurve(double x) const override { return x * x; }
  void InverseCurveBlock(double* values, int32_t count) const override;
  void InverseCurveBlockFloat(float* values, int32_t count) const override;
  // One step moves the control position by 2.5e-4.
  bool Step(int32_t delta) override { return StepNormalized(delta); }
};

// The single-precision twin of YDoubleValue: variable, range, default and increments are
// floats; the arithmetic runs in double and its results are stored as floats.
class YFloatValue : public YValue {
 public:
  explicit YFloatValue(float* variable = nullptr, float initial = 0, float minimum = 0,
                       float maximum = 1);

  float Get() const { return *pointer; }
  void Set(float v) {
    *pointer = v;
    changed = 1;
  }
  float* GetVariable() const { return pointer; }
  bool BindVariable(float* variable) {
    float* next = variable != nullptr ? variable : &own;
    if (next == pointer) return false;
    pointer = next;
    return true;
  }

  // The store text: 8 decimals.
  YString GetText() const override { return YString::FromDouble(Get(), 8); }
  void SetText(const YString& text) override;
  bool ResetToDefault() override;
  bool IsDefault() const override;
  void ReadAttributes(const YXmlItem& item) override;
  const YCharacterFilter& GetInputFilter() const override { return GetDecimalFilter(); }
  YString GetFormattedText() override { return FormatNumber(Get()); }
  YString FormatValue(double x) override { return FormatNumber(FromNormalized(x)); }
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;
  void Clamp() override;
  bool Increment(int32_t stepCount, int32_t shift) override;
  bool Step(int32_t delta) override;
  double ToNormalized(double value) const override;
  double GetNormalized() const override;
  double GetDisplayNormalized() const override;
  bool SetNormalized(double x) override;
  double GetOriginNormalized() const override { return Curve(origin); }
  void UpdateIncrements() override;
  double FromNormalized(double x) const override;
  void FromNormalizedBlock(double* values, int32_t count) const override;
  void FromNormalizedBlockFloat(float* values, int32_t count) const override;

  float min = 0;
  float max = 1;
  float inc = 0;
  float maxinc = 0;
  float def = 0;
  int32_t steps = 0;
  double origin = 0;
  YShortString format;

 private:
  YString FormatNumber(double v) const;
  bool ReadNumber(const YString& text, double& v) const;

  float own = 0;
  float* pointer;
};

// A float fraction that users see and type as a percentage ("25.0%", typed "25").
class YPercentFloatValue : public YFloatValue {
 public:
  using YFloatValue::YFloatValue;
  YString GetFormattedText() override { return FormatPercent(Get()); }
  YString FormatValue(double x) override { return FormatPercent(FromNormalized(x)); }
  bool ParseText(const YString& text) override;
};
