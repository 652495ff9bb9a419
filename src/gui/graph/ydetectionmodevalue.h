#pragma once
// The signal generator's pitch detection mode as a value: an index into three names. It
// calls nothing of the GUI, so settings readers on any side may use it. A name that is not
// one of the three, and an empty text, mean the most accurate mode, which is also the
// generator's own default.
#include <cstdint>

#include "plugin/yvalue.h"

class YDetectionModeValue : public YValue {
 public:
  static constexpr int32_t kCount = 3;
  static constexpr int32_t kFallback = 2;

  // Bound to variable (the generator's mode), or to the own storage when it is null; the
  // default is the variable's value now.
  explicit YDetectionModeValue(int32_t* variable = nullptr);

  // The index of a name, ignoring letter case; kFallback for any other text.
  static int32_t Find(const YString& text);
  // The name of an index; indices outside the table are held to it.
  static YString GetName(int32_t index);

  int32_t Get() const { return *pointer; }

  void ReadAttributes(const YXmlItem& item) override;
  YString GetText() const override { return GetName(*pointer); }
  YString GetValueText() override { return GetText(); }
  YString GetFormattedText() override { return GetText(); }
  void SetText(const YString& text) override { ParseText(text); }
  // Marks the value changed; true when the index moved.
  bool ParseText(const YString& text) override;
  YString FormatValue(double x) override;
  double ParseNormalized(const YString& text) override { return Find(text); }
  YCaptionHandle GetStepCaption(int32_t index) override;
  int32_t GetStepCount() const override { return kCount; }
  bool ResetToDefault() override;
  bool IsDefault() const override { return *pointer == def; }

  int32_t def = kFallback;

 private:
  int32_t own = kFallback;
  int32_t* pointer;
};
