#pragma once
// The band-pass module: a switchable high-pass cascade followed by a switchable low-pass
// cascade of up to ten biquad sections each (6 to 120 dB per octave), then an output gain
// and a dry/wet mix. A moving frequency or Q glides sample by sample across the block.
#include <cstdint>
#include <vector>

#include "dsp/ybiquad.h"
#include "dsp/yzeroedrows.h"
#include "modules/yeffectparameters.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

// log10 of a frequency with frequency texts.
class YLogFrequencyValueParameter : public YValueParameterOf<YLog10FrequencyValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override { return value.ParseNormalized(text); }
};

// A plain number on the quartic travel, shown "{0.2}".
class YQuarticParameter : public YValueParameterOf<YQuarticValue> {};

class YBandPass : public YAudioPlugin {
 public:
  static constexpr int32_t kSections = 10;
  static constexpr double kDefaultQ = 0.7071067811865476;

  struct Cascade {
    YBiquad sections[kSections];
    int32_t stageCount = kSections;
    bool enabled = false;
  };
  struct alignas(32) ChannelStates {
    YBiquadState stage[kSections];
  };

  explicit YBandPass(const YPluginCreationContext& context);

  void CreateParameters() override;
  // Redesigns both enabled cascades.
  void UpdateParameters() override;
  void ResetProcessing() override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  int32_t GetTailLength() override { return 16384; }
  int32_t GetLatency() override { return 0; }
  // The filters' states and the dry copy start over at the sizes the set-up made.
  bool RestartIsRealTimeSafe() const override { return true; }

  // The sections of one cascade for slope item s at frequency f (Hz, already limited) with
  // the Q q; tableQ gives section 0 its table Q unscaled.
  static void Design(Cascade& cascade, int32_t slope, double frequency, double rate, double q, bool highPass,
                     bool tableQ);
  // The cut-off of a log10 value, at most 0.499 x the rate.
  double CutOff(double logFrequency) const;

  YPercentParameter DryWet;
  YDecibelParameter Gain;
  YOnOffParameter HighPassEnable;
  YLogFrequencyValueParameter HighPassFrequency;
  YQuarticParameter HighPassQ;
  YChoiceParameter HighPassSlope;
  YOnOffParameter LowPassEnable;
  YLogFrequencyValueParameter LowPassFrequency;
  YQuarticParameter LowPassQ;
  YChoiceParameter LowPassSlope;

  Cascade highPass;
  Cascade lowPass;
  std::vector<ChannelStates> highPassStates;
  std::vector<ChannelStates> lowPassStates;

 private:
  void RunCascade(Cascade& cascade, std::vector<ChannelStates>& states, YLogFrequencyValueParameter& frequency,
                  YQuarticParameter& quality, YChoiceParameter& slope, bool isHighPass, float** in, float** out,
                  int32_t n);
  // A glide of the second-order sections, sample by sample in state-variable form.
  void RunGlidingSections(Cascade& cascade, std::vector<ChannelStates>& states, int32_t channels, int32_t slope,
                          double logFrequency, double frequencyStep, double q, double qStep, bool tableQ,
                          bool isHighPass, float** in, float** out, int32_t n);
  void MixDry(float** dry, float** wet, int32_t n);
  // The dry input of a block run in place, kept before the filters overwrite it.
  YZeroedRows<YFloatArray> dryCopy;
};

YAudioPlugin* CreateBandPass(const YPluginCreationContext& context);
