#pragma once
// The 0..1 setting of a controller or parameter link that drives another parameter (its
// Value and MaxValue). It holds a normalized position of the driven parameter, so it shows
// and parses its value in that parameter's units; without one it is a percentage.
#include <cstdint>

#include "core/ylock.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yvalue.h"

class YAudioPlugin;
class YControllerValueParameter;

// The value object: its texts are the driven parameter's, asked under the owner's lock and
// guarded against a call that comes back into the same value (two settings that drive each
// other).
class YControllerValue : public YLinkedPercentValue {
 public:
  using YLinkedPercentValue::YLinkedPercentValue;

  // The text of the bound value at its position in min..max.
  YString GetText() const override;
  void SetText(const YString& text) override { ParseText(text); }
  YString GetFormattedText() override { return GetText(); }
  // Parses a text of the driven parameter into min..max; true when the value changed.
  bool ParseText(const YString& text) override;

  // Forward to the owning parameter. Its own parameter is never its own target: that would
  // only come back here.
  YParameter* GetLinkedParameter() const override;
  YLockable* GetLinkLock() const override;

  // Not owned.
  YControllerValueParameter* parameter = nullptr;
};

class YControllerValueParameter : public YValueParameterOf<YControllerValue> {
 public:
  YControllerValueParameter() { value.parameter = this; }
  YControllerValueParameter(const YControllerValueParameter&) = delete;
  YControllerValueParameter& operator=(const YControllerValueParameter&) = delete;

  // The texts of the driven parameter, in normalized terms.
  YString GetValueText() override { return value.GetText(); }
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }

  // The parameter at the target index in the plug-in's table; null without a plug-in, an
  // index variable, or a row at that index.
  virtual YParameter* GetTargetParameter() const;
  virtual YLockable* GetLock() const { return lock; }

  // Points the parameter at what it drives: the plug-in whose table holds the target and the
  // variable with the target's row (read at every call, so the owner may move it).
  void Bind(YAudioPlugin* plugin, const int32_t* indexVariable, YLockable* textLock = nullptr) {
    targetOwner = plugin;
    targetIndex = indexVariable;
    lock = textLock;
  }

  // The 0..1 value moved as a number attribute, as every bound double is: written when it
  // differs from def by 1e-10 or more; a load (def when absent) is clamped to the range.
  void TransferDoubleValue(YArchive& archive, const YString& key, double def) {
    TransferDouble(archive, key, def);
  }

  // Names and ranges the parameter as a controller setting: 0..1 with the given default,
  // steps 0.00025 and 0.0025, not stored on its own (the owner moves it).
  void InitializeController(const YString& newName, double def);

 private:
  // Not owned.
  YAudioPlugin* targetOwner = nullptr;
  const int32_t* targetIndex = nullptr;
  YLockable* lock = nullptr;
};
