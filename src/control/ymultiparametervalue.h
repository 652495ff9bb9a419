#pragma once
// The value object of a multiparameter's value parameter: controls that edit the value
// object directly see and type the multiparameter's own texts.
#include "plugin/yvalue.h"

class YMultiParameter;

class YMultiParameterDoubleValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;

  YString GetFormattedText() override { return FormatValue(GetNormalized()); }
  // True when the typed value moved the value (clamped to the range).
  bool ParseText(const YString& text) override;
  YString FormatValue(double x) override;
  double ParseNormalized(const YString& text) override;
  // The multiparameter's texts decide which entry panels help to type the value.
  void AddEntryPanels(YEditDialogWindow* dialog) override;

  // Not owned.
  YMultiParameter* Multi = nullptr;
};
