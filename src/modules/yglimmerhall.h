#pragma once
// The reverb module: the algorithm engine's reverb network ("r"), whose delay lengths and
// coefficients a per-channel generator derives from the module's designer parameters, inside
// the module's own path: input modulation, channel cross-mix, widening, low-cut and high-cut
// filters, a gliding predelay, gain and an equal-power dry/wet.
//
// Designs and buffers are made in ResetProcessing, PrepareState and the parameter update
// (Recalculate); the block itself only runs them.
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "algorithm/yalgorithmprocessor.h"
#include "algorithm/yalgorithmsettings.h"
#include "dsp/kernels/ybiquad_kernels.h"
#include "dsp/ybiquad.h"
#include "dsp/yzeroedrows.h"
#include "modular/yaudiopluginmodular.h"
#include "modules/yeffectparameters.h"
#include "modules/yglidingdelayline.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

class YGlimmerhall;

// log10 of a cut frequency on a linear travel, "Off" at the end where the filter is off.
class YCutFrequencyValue : public YLog10FrequencyValue {
 public:
  using YLog10FrequencyValue::YLog10FrequencyValue;
  YString GetText() const override { return FormatNumber(Get()); }
  // Off at the minimum (low-cut) or at the maximum (high-cut).
  bool offAtMaximum = false;

 protected:
  YString FormatNumber(double value) const override;
};

class YCutFrequencyParameter : public YValueParameterOf<YCutFrequencyValue> {
 public:
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
  // Whether the filter runs at the current processing value.
  bool IsActive() const;
};

// A depth with a fixed text at its minimum ("Off"), else its percent.
class YDepthValue : public YDoubleValue {
 public:
  using YDoubleValue::YDoubleValue;
  YString GetText() const override { return FormatNumber(Get()); }

 protected:
  YString FormatNumber(double value) const override;
};

class YDepthParameter : public YValueParameterOf<YDepthValue> {
 public:
  YString FormatValue(double x) override { return value.FormatValue(x); }
  double ParseValue(const YString& text) override;
};

// The signal memory of one processing context, with the engine's processor and generators.
class YGlimmerhallState : public YModuleState {
 public:
  // The input modulation's ring: a power-of-two length L read at a base offset L - 3.
  struct ModulationLine {
    std::vector<float> ring;
    int32_t length = 0;
    int32_t writeIndex = 0;
    double base = 0;
  };

  explicit YGlimmerhallState(YAudioPlugin* module = nullptr) : YModuleState(module) {}
  ~YGlimmerhallState() override;

  // The processor from "r" (new at a new channel count, else reset in place), every
  // per-channel record sized and cleared, the generators as new. Allocates only at changed
  // sizes or settings.
  void Prepare(YGlimmerhall& module);
  // The generators of the channels whose settings changed, and the processor's update for
  // them; forced updates every channel after a processor reset. Allocates.
  bool Update(YGlimmerhall& module, bool forced);
  // Grows every predelay ring to hold room samples. Allocates.
  void ReservePredelay(int32_t room);
  int32_t GetChannelCount() const { return static_cast<int32_t>(lowCut.size()); }

  std::vector<std::unique_ptr<YGlidingDelayLine>> predelay;
  std::vector<ModulationLine> modulation;
  double modulationPhase = 0;
  std::vector<YBiquadState> lowCut;
  std::vector<YBiquadState> highCut;
  std::unique_ptr<YAlgorithmProcessor> processor;
  std::vector<std::unique_ptr<YAlgorithmChannelState>> generators;
  // Block room: per channel the processor's input and the dry input of a block run in place,
  // and the modulation's sine.
  // Zeroed room of its own, untouched until the first block.
  YZeroedRows<YFloatArray> scratch;
  YZeroedRows<YFloatArray> dry;
  YDoubleArray sine;
};

class YGlimmerhall : public YAudioPlugin {
 public:
  static constexpr double kStartPhase = 0.41715546637241624;

  explicit YGlimmerhall(const YPluginCreationContext& context);

  void CreateParameters() override;
  // The own state's generators follow the designer parameters.
  void UpdateParameters() override;
  // What parameter change events of modules can point to: the designer is recalculated at the
  // next block.
  static void RequestRecalculate(YAudioPlugin* plugin);
  void ResetProcessing() override;
  // The network, its generators and every ring are cleared in place at unchanged settings.
  bool RestartIsRealTimeSafe() const override { return true; }
  void UpdateIfParametersChanged(int32_t sampleCount = 0) override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs, int32_t sampleCount,
                       bool ownBuffers) override;
  int32_t ConstructState(void* memory) override;
  bool PrepareState(const YMIDINoteEvent& event, void* state) override;
  int32_t GetLatency() override { return 0; }

  // The reverb signal of the inputs in the outputs, before gain and dry/wet.
  void ProcessReverb(YGlimmerhallState& state, float** inputs, float** outputs, int32_t n);
  // The engine settings of the current parameter values.
  YAlgorithmSettings MakeSettings() const;
  // The predelay ring that the current "Predelay" needs at the rate, in samples.
  int32_t PredelayRoom() const;
  // Grows the own state's predelay rings to what a longer "Predelay" asks for.
  void OnPredelayChanged(YEventArgs* args);

  YOnOffParameter Globals;
  YPercentParameter DryWet;
  YTimeParameter Length;
  YPercentParameter Size;
  YCutFrequencyParameter LowCut;
  YCutFrequencyParameter HighCut;
  YTimeParameter Predelay;
  YDecibelParameter Gain;
  YWidthParameter Widening;
  YOnOffParameter DampLow;
  YLogFrequencyParameter DampLowFrequency;
  YDecibelParameter DampLowGain;
  YValueParameter DampLowQ;
  YOnOffParameter DampHigh;
  YLogFrequencyParameter DampHighFrequency;
  YDecibelParameter DampHighGain;
  YValueParameter DampHighQ;
  YOnOffParameter Designer;
  YIntParameter Complexity;
  YDepthParameter Modulation;
  YIntParameter Seed;
  YPercentParameter DelayMin;
  YPercentParameter DelayMax;
  YPercentParameter DelayFocus;
  YPercentParameter DelayWidth;
  YChoiceParameter DelayOrder;
  YLogFrequencyParameter ModulationRate;

  YGlimmerhallState ownState;
  // Samples of the deepest input modulation: 5 ms.
  int32_t modulationSpan = 0;

 private:
  void Process(void* context, YGlimmerhallState& state, float** inputs, float** outputs, int32_t n);
  void Modulate(YGlimmerhallState& state, float** source, int32_t n);
  void ProcessCutFilter(YCutFrequencyParameter& parameter, YBiquadType type, float** outputs, int32_t n,
                        std::vector<YBiquadState>& states);

  double recordedGain = 0;
  double recordedDryWet = 0.25;
};

YAudioPlugin* CreateGlimmerhall(const YPluginCreationContext& context);
