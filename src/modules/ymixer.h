#pragma once
// The mixer: up to six inputs with mute, solo, volume, gain and panorama. Input 1 starts the
// output; every further input is added, or combined with everything before it by one of
// the signal merger's modes, with its own dry/wet weighting and depth.
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/ysignalmerger.h"
#include "modules/yeffectparameters.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

// A square-law volume v applied as v^2, ramped from the last block's v^2.
class YSquareLawGainParameter : public YValueParameterOf<YSquareLawGainValue> {
 public:
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
  bool GetGainRamp(int32_t n, double& start, double& increment, double scale) override;
};

// The ten parameters of one input.
struct YMixerInput {
  YOnOffParameter Panel;
  YSwitchParameter Mute;
  YSwitchParameter Solo;
  // The normal form's volume and the per-slot form's; only one of them is registered.
  YSquareLawGainParameter Volume;
  YRampedGainParameter SlotVolume;
  YDecibelParameter Gain;
  YFloatParameter Panorama;
  YDryWetParameter DryWet;
  YPercentParameter Depth;
  YChoiceParameter Mode;
};

class YMixer : public YAudioPlugin {
 public:
  // Inputs a modular host can give a module at most.
  static constexpr int32_t kMaxInputs = 6;

  explicit YMixer(const YPluginCreationContext& context);
  ~YMixer() override;

  void CreateParameters() override;
  void ResetProcessing() override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  // The per-slot form: a plain sum of gain, volume and pan, modulated per sample.
  int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs,
                       int32_t sampleCount, bool ownBuffers) override;
  int32_t GetTailLength() override { return 0; }
  // The merge stages are set up again at the count and sizes they have.
  bool RestartIsRealTimeSafe() const override { return true; }
  // An input summed at a volume of exactly 0 that no ramp moves this block: the paths that
  // only feed it add nothing to the output.
  bool IsInputUnheard(int32_t bus) override;

  bool IsPerSlotForm() const { return perSlot; }

  // The interpolating delays read through the windowed sinc instead of the cubic. The plug-in
  // core has no high-quality setting of its own yet, so the mixer keeps this one.
  bool HighQuality = false;

  std::vector<std::unique_ptr<YMixerInput>> Inputs;
  std::vector<std::unique_ptr<YSignalMerger>> Stages;

 private:
  int32_t ActiveInputs() const;
  // Whether input k takes part: not muted, and soloed when any input is soloed.
  bool TakesPart(int32_t k, int32_t active) const;
  void CombineInput(int32_t k, float** input, float** output, float** temporary, int32_t n);

  bool perSlot = false;
  // The Dry/Wet and Depth values of the last block per input, where the next ramps start.
  std::vector<double> previousWet;
  std::vector<double> previousDepth;
};

YAudioPlugin* CreateMixer(const YPluginCreationContext& context);
