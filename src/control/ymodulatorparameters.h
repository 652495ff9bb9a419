#pragma once
// The parameter classes of the modulators' settings, each a small change of a plug-in core
// class: phases, levels with gain ramps, frequencies, step-snapped shape positions, float
// percentages, and the parameters bound to a signal generator or an envelope generator,
// which tell their owner to re-render or rebuild. Also the two sets built only from them:
// the envelope generator's parameters and the pitch kind's shift trio.
#include <atomic>
#include <cstdint>
#include <memory>

#include "control/ymodulatorvalues.h"
#include "core/yevent.h"
#include "generator/yadsr.h"
#include "plugin/yformattedparameter.h"
#include "plugin/ygeneratorparameters.h"
#include "plugin/yparameterclasses.h"
#include "plugin/yparametertable.h"
#include "plugin/yzerotextparameter.h"

class YAudioPlugin;

// ---- the display classes ----

class YPhaseParameter : public YValueParameterOf<YPhaseValue> {
 public:
  YString FormatValue(double x) override { return FormatPhase(value.FromNormalized(x)); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
};

class YLevelParameter : public YValueParameterOf<YLevelValue> {
 public:
  YString FormatValue(double x) override { return FormatDecibels(value.FromNormalized(x)); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
};

// A level whose gain ramps run linearly in amplitude.
class YRampedLevelParameter : public YLevelParameter {
 public:
  bool ApplyGainFactor(double factor) override;
  bool GetGainRamp(int32_t n, double& start, double& increment, double scale) override;
};

// A percentage whose control position is the square root of its value.
class YSquareLawPercentParameter : public YValueParameterOf<YSquareLawPercentValue> {
 public:
  YString FormatValue(double x) override { return FormatPercent(value.FromNormalized(x)); }
  double ParseValue(const YString& text) override { return value.ToNormalized(text.ToDouble() * 0.01); }
};

// Hz on the fourth-power control curve.
class YFrequencyParameter : public YValueParameterOf<YQuarticFrequencyValue> {
 public:
  YString FormatValue(double x) override { return FormatFrequency(value.FromNormalized(x)); }
  double ParseValue(const YString& text) override { return value.ToNormalized(ParseFrequency(text)); }
};

// The text of a shape position 0..15: the two neighbouring basic shapes with their shares,
// "40% Sine, 60% Harmonics", or one name at a whole number.
YString FormatShapeMix(double position);

// A double snapped to its step by Validate; its texts are the shape mix at 15 x.
class YStepParameter : public YValueParameterOf<YStepDoubleValue> {
 public:
  void Validate() override;
  YString FormatValue(double x) override { return FormatShapeMix(15.0 * x); }
};

// What a parameter bound to a signal generator uses of it. The generator's owner fills it
// in; the choice and switch parameters over the generator's settings reach it through its
// settings interface.
struct YGeneratorBinding : public YGeneratorSettings {
  // Set when the table must be rendered again.
  std::atomic<uint8_t>* needsUpdate = nullptr;
  // Cleared, so that the next render keeps the harmonic spectrum.
  std::atomic<uint8_t>* regenerateHarmonics = nullptr;
  // Posted with the generator as argument (once while a delivery is pending).
  YEvent<YEventArgs>* generatorEvent = nullptr;
  // Makes the edited settings the active ones.
  void (*commitSettings)(void* generator) = nullptr;
  void* generator = nullptr;

  // The work after a change: the flags, then the post.
  void Report() const;
  void Commit() const {
    if (commitSettings != nullptr) commitSettings(generator);
  }
  void CommitSettings() override { Commit(); }
  // The modulators' generators render no harmonics description.
  void GenerateHarmonics() override {}
  void ReportChange(uint8_t harmonicsFlag) override {
    static_cast<void>(harmonicsFlag);
    Report();
  }
};

// A parameter that reads its setting again when an editor changed it: subscribed to the
// setting's change event, it applies the edited value, fires its edited event and posts its
// change.
template <class Base>
class YReloadable : public Base {
 public:
  void ReloadParameter(YEventArgs* args) {
    static_cast<void>(args);
    this->SetValueAndNotify(true, false, true);
  }
};

template <class Base>
class YGeneratorBound : public YReloadable<Base> {
 public:
  void SetTargetNormalized(double x) override {
    Base::SetTargetNormalized(x);
    if (generator != nullptr) generator->Report();
  }
  void SnapToTarget() override {
    Base::SnapToTarget();
    if (generator != nullptr) generator->Commit();
  }
  // Not owned; set by the configuring code before first use.
  const YGeneratorBinding* generator = nullptr;
};

using YGeneratorStepParameter = YGeneratorBound<YStepParameter>;
using YGeneratorPercentParameter = YGeneratorBound<YPercentParameter>;

// A percentage on a single-precision variable. Everything that touches the value runs on
// the float members, in double arithmetic.
class YFloatPercentParameter : public YFormattedParameter {
 public:
  YFloatPercentParameter() = default;

  YValue* GetValueObject() override { return &value; }
  void SetTargetNormalized(double x) override;
  bool SetNormalized(double x) override;
  double GetNormalizedTarget() override { return PositionOf(*processing); }
  double GetNormalized() override { return value.max == value.min ? 0 : value.ToNormalized(value.Get()); }
  void SnapToTarget() override;
  void ResetPrevious() override { previous = value.Get(); }
  double GetDefaultNormalized() override { return PositionOf(value.def); }
  void Validate() override { value.Clamp(); }
  YString GetValueText() override { return FormatValue(GetNormalized()); }
  YString FormatValue(double x) override { return FormatPercent(value.FromNormalized(x)); }
  double ParseValue(const YString& text) override { return value.ToNormalized(text.ToDouble() * 0.01); }
  void Store(YArchive& archive, bool force) override;
  bool GetBlockRange(double& minimum, double& rangeMaximum, double& start,
                     double& target) override {
    minimum = value.min;
    rangeMaximum = value.max;
    start = previous;
    target = *processing;
    return true;
  }

  void SetProcessing(float v) {
    *processing = v;
    processingChanged = 1;
  }
  void BindProcessing(float* variable) { processing = variable != nullptr ? variable : &processingStorage; }
  // Names the parameter, clears immediate and starts previous and processing value at the
  // default.
  void InitializeFormatted(YAudioPlugin* newOwner, const YString& newName,
                           const YString& newShortName, const YString& newHelpText);

  YPercentFloatValue value;
  float previous = 0;
  float processingStorage = 0;
  float* processing = &processingStorage;
  uint8_t processingChanged = 0;

 private:
  double PositionOf(float v) const;
};

// ---- envelope-generator-bound parameters ----

// What a parameter bound to an envelope generator uses of it: its changed flag and its two
// settings blocks (edited and active, 14 doubles each). The envelope generator fills it in.
struct YEnvelopeBinding {
  static constexpr int32_t kSettingCount = 14;
  uint8_t* changed = nullptr;
  double* edited = nullptr;
  double* active = nullptr;

  void Report() const {
    if (changed != nullptr) *changed = 1;
  }
  void Commit() const;
};

template <class Base>
class YEnvelopeBound : public Base {
 public:
  using Base::Base;
  void SetTargetNormalized(double x) override {
    Base::SetTargetNormalized(x);
    if (envelope != nullptr) envelope->Report();
  }
  void SnapToTarget() override {
    Base::SnapToTarget();
    if (envelope != nullptr) envelope->Commit();
  }
  const YEnvelopeBinding* envelope = nullptr;
};

class YADSRLevelBase : public YRampedLevelParameter {};
class YADSRFrequencyBase : public YValueParameterOf<YLogFrequencyValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
};

using YADSRTimeParameter = YEnvelopeBound<YTimeParameter>;
using YADSRLevelParameter = YEnvelopeBound<YADSRLevelBase>;
using YADSRPercentParameter = YEnvelopeBound<YPercentParameter>;
using YADSRFrequencyParameter = YEnvelopeBound<YADSRFrequencyBase>;

// The envelope generator's settings as parameters, in the order of its settings block:
// Delay, Attack, Hold, Decay, Release, Tremolo fade-in (times), Sustain, Hold level
// (levels), Smoothing, Tremolo, Attack shape, Decay shape, Release shape (percentages),
// Tremolo rate (log frequency), and a group of seven reserved percentages.
class YADSRParameters : public YEventReceiver, public YParameterSet, public YADSRParameterSource {
 public:
  static constexpr uint8_t kFullSet = 1 << 0;
  static constexpr uint8_t kReservedGroup = 1 << 1;
  static constexpr int32_t kReservedCount = 7;

  YADSRParameters();
  ~YADSRParameters() override;
  YADSRParameters(const YADSRParameters&) = delete;
  YADSRParameters& operator=(const YADSRParameters&) = delete;

  // Rows in the plug-in's table under the set's prefix, in the reserved-position order;
  // sets the envelope's registration flag first.
  void Register(YAudioPluginBase* table) override;

  // The parameter of a setting (YADSR::kDelay .. kTremoloRate); null for another number.
  YParameter* ParameterOf(int32_t setting);
  double GetVoiceValue(int32_t setting, YVoiceContext* context) override;
  bool IsVoiceModulated(int32_t setting) override;

  uint8_t hostVisible = 0;
  // Set by the envelope generator when the set is registered.
  uint8_t* registered = nullptr;
  // Not owned; when set, the configuring code gives every parameter a modulation.
  YAudioPlugin* plugin = nullptr;
  YString prefix;
  uint8_t flags = kFullSet;

  YADSRTimeParameter delay, attack, hold, decay, release, tremoloFadeIn;
  YADSRLevelParameter sustain, holdLevel;
  YADSRPercentParameter smoothing, tremolo, attackShape, decayShape, releaseShape;
  YADSRFrequencyParameter tremoloRate;
  // The reserved group, made when it is first reached (its registration, off the audio
  // thread): the modulators never register it, and seven parameters in each of an
  // instance's dozens of envelope sets add up.
  class ReservedGroup {
   public:
    YADSRPercentParameter& operator[](int32_t i) {
      if (block == nullptr) block = std::make_unique<YADSRPercentParameter[]>(kReservedCount);
      return block[static_cast<size_t>(i)];
    }
    bool IsMade() const { return block != nullptr; }

   private:
    std::unique_ptr<YADSRPercentParameter[]> block;
  };
  ReservedGroup reserved;
};

// The pitch kind's shift: octaves and semitones ("{+0}") and cents (signed, "0" near zero).
struct YPitchShiftParameters {
  YPitchShiftParameters();
  YIntParameter octaves;
  YIntParameter semitones;
  YZeroTextParameter cents;
};
