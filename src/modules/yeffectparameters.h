#pragma once
// The parameter and value classes that the effect modules add to those of the plug-in
// core: whole percents, the mixer's dry/wet pair, signed percents, log-frequency
// parameters, the square-law gain, the quartic Q, the stereo width and the file parameter
// that picks a file of a folder.
#include <cstdint>

#include "core/ylock.h"
#include "core/ystring.h"
#include "core/yarray.h"
#include "io/yarchive.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameter.h"
#include "plugin/ypathparameter.h"
#include "plugin/yvalue.h"

// The percent parse of the percent classes: the text as a number (',' or '.' as the
// point) times 0.01, as a normalised position of the value.
double ParsePercentPosition(const YValue& value, const YString& text);

// Whole percents, "{0}%" of round(v x 100), halves to even.
class YIntPercentValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  YString GetText() const override { return FormatNumber(Get()); }

 protected:
  YString FormatNumber(double value) const override;
};

class YIntPercentParameter : public YValueParameterOf<YIntPercentValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return ParsePercentPosition(value, text); }
};

// The mixer's weighting of an input against the signal before it: wet clamp(v, -1, 1), dry
// min(1, 2 - |v|), shown as "{0}% wet, {1}% dry".
class YDryWetValue : public YDoubleValue {
 public:
  YDryWetValue(double* variable, double initial, double minimum, double maximum);
  YString GetText() const override { return FormatNumber(Get()); }

 protected:
  YString FormatNumber(double value) const override;
};

class YDryWetParameter : public YValueParameterOf<YDryWetValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return ParsePercentPosition(value, text); }
};

// Signed percents: "{0+.1}%", or "{0+.2}%" below 1 %.
class YSignedPercentValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  YString GetText() const override { return FormatNumber(Get()); }

 protected:
  YString FormatNumber(double value) const override;
};

class YSignedPercentParameter : public YValueParameterOf<YSignedPercentValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return ParsePercentPosition(value, text); }
};

// A frequency in Hz on a logarithmic travel; its processing target moves on the
// logarithmic scale too.
class YLogFrequencyParameter : public YValueParameterOf<YLogValue> {
 public:
  // Range, default and value at once, with the logarithms the travel needs.
  void SetRange(double minimum, double newMaximum, double defaultValue);
  void SetTargetNormalized(double x) override;
  double GetNormalizedTarget() override;
  double GetDefaultNormalized() override;
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;

 private:
  double LogPosition(double v) const;
};

// A gain whose stored value v is applied as v^2, with a square-law knob travel.
class YSquareLawGainValue : public YGainValue {
 public:
  using YGainValue::YGainValue;
  double Curve(double x) const override;
  double InverseCurve(double x) const override { return x * x; }
  void InverseCurveBlock(double* values, int32_t count) const override;
  void InverseCurveBlockFloat(float* values, int32_t count) const override;
  // The position moves by 2.5e-4 per step.
  bool Step(int32_t delta) override { return StepNormalized(delta); }
};

// A value on a quartic knob travel: position x = ((q - min) / (max - min))^(1/4).
class YQuarticValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  double Curve(double x) const override;
  double InverseCurve(double x) const override { return x * x * x * x; }
  void InverseCurveBlock(double* values, int32_t count) const override;
  void InverseCurveBlockFloat(float* values, int32_t count) const override;
  bool Step(int32_t delta) override { return StepNormalized(delta); }
};

// A value that stores log10 of a frequency with a linear travel: texts are frequencies.
class YLog10FrequencyValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  void AddEntryPanels(YEditDialogWindow* dialog) override {
    AddEntryPanelsForDecades(min, max, dialog);
  }
  bool ParseText(const YString& text) override;
  double ParseNormalized(const YString& text) override;

 protected:
  YString FormatNumber(double value) const override;
};

// The stereo width w in [-1, 2]: "Mono" at -1, else the percent of w.
class YWidthValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  YString GetText() const override { return FormatNumber(Get()); }

 protected:
  YString FormatNumber(double value) const override;
};

class YWidthParameter : public YValueParameterOf<YWidthValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override;
};

// A file chosen by a path relative to a library root folder (the base folder; or a custom
// absolute path). With the directory panel its positions walk the files of the current
// file's folder.
class YFileParameter : public YPathParameter {
 public:
  YFileParameter() = default;
  ~YFileParameter() override = default;

  int32_t GetType() const override { return 6; }
  // Names the parameter and sets the path, the kind (1 or 2) and the listing's filter.
  void InitializeFile(YAudioPlugin* newOwner, const YString& newName, const YString& newShortName,
                      const YString& newHelpText, const YString& defaultPath, int32_t newKind,
                      const YFileFilters* newFilter);
  bool SetNormalized(double x) override;
  double GetNormalized() override;
  double GetNormalizedTarget() override { return GetNormalized(); }
  double GetDefaultNormalized() override { return 0; }
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
  YString GetValueText() override;
  // The path parameter's keys; a loaded path is looked up in its folder again.
  void Store(YArchive& archive, bool force) override;

  // The files of the current file's folder as they were last listed.
  int32_t GetListCount();
  // Lists the current file's folder again when the full path moved to another folder or
  // name, and finds the file in the list (position 0 when it is not there). The search
  // orders names as the listing sorts them, so "Medium 9" and "Medium 10" are found.
  void Rescan();

 private:
  bool Walks() const { return (kind & kDirectoryPanel) != 0; }
  int32_t PositionIndex(double x) const;

  YString cachedPath;
  YStringArray files;
  int32_t currentIndex = -1;
};
