#pragma once
// The parameter classes with a double value. Besides the value that hosts, controls and
// storage see, each keeps a processing value that the audio thread reads and automation
// moves sample-accurately, and the value at the start of the current ramp.
#include <atomic>
#include <cstdint>
#include <memory>

#include "control/yparametermodulation.h"
#include "plugin/yparameter.h"
#include "plugin/yspanglide.h"
#include "plugin/yvalue.h"

class YFormattedParameter : public YParameter {
 public:
  YFormattedParameter() = default;
  ~YFormattedParameter() override;

  double GetMaximum() override {
    const YParameterExtras* kept = GetExtras();
    return kept != nullptr ? kept->maximum : 1.7e308;
  }
  // The owner's maximum, in place of the default 1.7e308.
  void SetMaximum(double newMaximum) {
    if (newMaximum != 1.7e308 || GetExtras() != nullptr) MakeExtras().maximum = newMaximum;
  }
  // Owned; null while the parameter is not modulated.
  YParameterModulation* GetModulation() override {
    const YParameterExtras* kept = GetExtras();
    return kept != nullptr ? kept->modulation.get() : nullptr;
  }
  // Start gain and per-sample increment over a block of n samples, times scale; true while
  // the gain moves. None in the base.
  virtual bool GetGainRamp(int32_t n, double& start, double& increment, double scale);
  // The gain ramps' course for a call of n samples (see YSpanGlide): a moved target ramps
  // from begin to end over the rest of the owner's ramp cell.
  bool GlideGain(bool moved, double begin, double end, int32_t n, double& start, double& increment);
  // The samples a glide that starts in a call of n samples takes (YAudioPlugin::RampSpan).
  int32_t GlideSpan(int32_t n) const;
  // Where the processing's ramp of the last move stands (a gain's, or a module's own of the
  // value: a filter's frequency).
  YSpanGlide glide;
  // The number written to a settings tree for a value, and back.
  virtual double ToStored(double value) const { return value; }
  virtual double FromStored(double stored) const { return stored; }
  // The next gain ramp starts at the processing value (a ramp from a value of the past would
  // glide to it). Nothing in the base, which has no processing value.
  virtual void StartRampAtTarget() {}

  void SetModulation(std::unique_ptr<YParameterModulation> newModulation) {
    if (newModulation != nullptr || GetExtras() != nullptr)
      MakeExtras().modulation = std::move(newModulation);
  }
};

// The common double behaviour over a value object of class V.
template <class V>
class YValueParameterOf : public YFormattedParameter {
 public:
  template <typename... Args>
  explicit YValueParameterOf(Args&&... args) : value(nullptr, 0, 0, 1, std::forward<Args>(args)...) {}

  YValue* GetValueObject() override { return &value; }
  void SetTargetNormalized(double x) override;
  bool SetNormalized(double x) override;
  bool HoldsNormalized(double x) override { return value.FromNormalized(x) == value.Get(); }
  double GetNormalizedTarget() override;
  double GetNormalized() override { return value.max == value.min ? 0 : value.ToNormalized(value.Get()); }
  void SnapToTarget() override;
  void ResetPrevious() override {
    previous = value.Get();
    glide.Stop();
  }
  void StartRampAtTarget() override {
    previous = GetProcessing();
    glide.Stop();
  }
  double GetDefaultNormalized() override;
  int32_t GetStepCount() override { return 0; }
  void Validate() override { value.Clamp(); }
  YString GetValueText() override { return value.GetFormattedText(); }
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
  void Store(YArchive& archive, bool force) override;
  bool GetBlockRange(double& minimum, double& rangeMaximum, double& start,
                     double& target) override {
    minimum = value.min;
    rangeMaximum = value.max;
    start = previous;
    target = *processing;
    return true;
  }

  // Names the parameter, clears immediate and starts the processing value at the default.
  void InitializeFormatted(YAudioPlugin* newOwner, const YString& newName,
                           const YString& newShortName, const YString& newHelpText);

  // Whole: a link drives the processing value from the thread that moved its source (the
  // audio thread, a host's) while the event drive sets the owner's chain up aside and reads it.
  double GetProcessing() const { return std::atomic_ref<double>(*processing).load(std::memory_order_relaxed); }
  void SetProcessing(double v) {
    std::atomic_ref<double>(*processing).store(v, std::memory_order_relaxed);
    processingChanged = 1;
  }
  // The value as one attribute under key in its stored form, written only when it differs
  // from def by 1e-10 or more; a load (or def when absent) is clamped to the range and sets
  // value and processing value with both change flags.
  void TransferDouble(YArchive& archive, YString key, double def);

  // Points the processing value at a variable of the owner.
  void BindProcessing(double* variable) { processing = variable != nullptr ? variable : &processingStorage; }

  // The flag takes the bytes behind the value object's last field instead of a word of its
  // own after the processing pointer (thousands of these parameters an instance).
  [[no_unique_address]] V value;
  uint8_t processingChanged = 0;
  double previous = 0;
  double processingStorage = 0;
  double* processing = &processingStorage;

 protected:
  // The value rule: the value object's mapping with the plain double format.
  YString FormatPlain(double x);
};

class YValueParameter : public YValueParameterOf<YDoubleValue> {};

// A double value in dB whose gain ramps run on 10^(dB / 20).
class YDecibelParameter : public YValueParameterOf<YDoubleValue> {
 public:
  bool ApplyGainFactor(double factor) override;
  bool GetGainRamp(int32_t n, double& start, double& increment, double scale) override;
};

class YPercentParameter : public YValueParameterOf<YPercentValue> {
 public:
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
};

class YTimeParameter : public YValueParameterOf<YTimeValue> {
 public:
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
};

class YTimeParameterWithMinText : public YValueParameterOf<YTimeValueWithMinText> {
 public:
  explicit YTimeParameterWithMinText(const YString& text = YString())
      : YValueParameterOf<YTimeValueWithMinText>(text) {}
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
};

// The value holds log10 of a frequency.
class YLogParameter : public YValueParameterOf<YDoubleValue> {
 public:
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
};

// FormatFrequency(10^x), the text of log-frequency values in displays.
YString FormatFrequencyOfLog(double x);

// A logarithmic value with a fixed text at one end, whose processing value moves on the
// logarithmic scale.
template <class V>
class YLogParameterWithText : public YValueParameterOf<V> {
 public:
  explicit YLogParameterWithText(const YString& text = YString())
      : YValueParameterOf<V>(text) {}
  void SetTargetNormalized(double x) override;
  double GetNormalizedTarget() override { return LogNormalized(this->GetProcessing()); }
  double GetDefaultNormalized() override { return LogNormalized(this->value.def); }
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
  void InitializeLog(YAudioPlugin* newOwner, const YString& newName, const YString& newShortName,
                     const YString& newHelpText) {
    this->InitializeFormatted(newOwner, newName, newShortName, newHelpText);
  }

 private:
  double LogNormalized(double v) const;
};

using YLogParameterWithMinText = YLogParameterWithText<YLogValueWithMinText>;
using YLogParameterWithMaxText = YLogParameterWithText<YLogValueWithMaxText>;

// The twins that store log10 of the frequency.
template <class Base>
class YLogStored : public Base {
 public:
  using Base::Base;
  double ToStored(double v) const override;
  double FromStored(double stored) const override;
};

using YLogStoredParameterWithMinText = YLogStored<YLogParameterWithMinText>;
using YLogStoredParameterWithMaxText = YLogStored<YLogParameterWithMaxText>;

// The value holds g, the square root of a linear gain.
class YGainParameter : public YValueParameterOf<YGainValue> {
 public:
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
};

// The gain parameter whose ramps run on g^2.
class YRampedGainParameter : public YGainParameter {
 public:
  bool ApplyGainFactor(double factor) override;
  bool GetGainRamp(int32_t n, double& start, double& increment, double scale) override;
};

// The value holds the normalized band width itself.
class YQParameter : public YValueParameterOf<YQValue> {
 public:
  YString FormatValue(double x) override { return FormatQText(x); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }

  // The object whose Q this edits; not owned.
  void* target = nullptr;
};

// The parameter of a parameter link: texts of the linked parameter.
class YDoubleParameter : public YValueParameterOf<YLinkedPercentValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
};

// Pan positions of effect modules: the position text of the value, parsed as a percent.
class YFloatParameter : public YValueParameterOf<YDoubleValue> {
 public:
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
};

// A gain in dB whose minimum shows a fixed text ("Off", "-inf").
class YGainParameterWithMinText : public YDecibelParameter {
 public:
  YString FormatValue(double x) override;
  YString minText;
};
