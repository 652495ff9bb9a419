#pragma once
// The crossover module: splits its input into bands, one output bus per band, by frequency
// (IIR, IIR-derived linear phase, windowed-sinc linear phase and its hybrid), by a control
// level, by stereo position, or spectrally by magnitude or transient content. Every band has
// a gain and a mute flag.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "algorithm/yalgorithmcrossover.h"
#include "core/ylock.h"
#include "dsp/ybandsplitter.h"
#include "modules/yeffectparameters.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

// A split point: log10 of a frequency, shown as the frequency, or, while a display value is
// set, as that value's text of the same position.
class YBandLimitParameter : public YValueParameterOf<YLog10FrequencyValue> {
 public:
  YString FormatValue(double x) override;
  double ParseValue(const YString& text) override;
  YString GetValueText() override;
  void SetDisplay(YValue* display);

 private:
  // Texts are made one at a time; the display itself is swapped without the lock, as the
  // block that rebuilds the crossover may swap it and never waits. The values it points to
  // live as long as the plug-in.
  YCriticalSection displayLock;
  std::atomic<YValue*> display{nullptr};
};

// The stereo weights of the panorama and mid/side types, ramped when they change.
struct YStereoSplitWeights {
  static constexpr int32_t kMaximumBands = 32;
  YStereoSplitWeights();
  // positions holds bands - 1 values.
  void Setup(int32_t bands, const double* positions, bool midSide);
  void Apply(int32_t band, const float* inL, const float* inR, float* outL, float* outR, int32_t n);

  int32_t bandCount = 0;
  bool midSide = false;
  std::vector<double> first, second, previousFirst, previousSecond;
  std::vector<uint8_t> ramp;
};

class YCrossover : public YAudioPlugin {
 public:
  // Band limits, band gains and mute flags exist for this many bands.
  static constexpr int32_t kMaxBands = 6;

  explicit YCrossover(const YPluginCreationContext& context);

  void CreateParameters() override;
  // Rebuilds the crossover under the data lock and reports a latency change.
  void UpdateParameters() override;
  void ResetProcessing() override;
  void Store(YArchive& archive) override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  int32_t GetLatency() override { return latency; }
  int32_t GetTailLength() override;
  // The bands' filter states start over in place at the band count the set-up made.
  bool RestartIsRealTimeSafe() const override { return true; }

  // The type t (0 to 8) for the current band count, rate and parameters.
  void BuildCrossover(int32_t type);
  // The power of two nearest n (n below 3 as it is; a tie takes the lower one).
  static int32_t NearestPowerOfTwo(double n);
  int32_t GetBandCount() const { return bandCount; }
  int32_t GetMode() const { return mode; }

  YChoiceParameter Crossover;
  YChoiceParameter Slope;
  YRampedGainParameter LevelValue;
  YPercentParameter LevelSlope;
  YTimeParameter TransientRelease;
  YTimeParameter TransientResolution;
  YPercentParameter Smoothing;
  YPercentParameter SpectralResolution;
  YDecibelParameter Tone;
  YBandLimitParameter BandLimits[kMaxBands - 1];
  YDecibelParameter BandGains[kMaxBands];
  uint8_t Mute[kMaxBands] = {};
  uint8_t Solo[kMaxBands] = {};

 private:
  void DeriveSolo();
  void ApplyBandGain(int32_t band, float** outputs, int32_t n);
  void ProcessFrequencyBands(float** inputs, float** outputs, int32_t n);
  void ProcessLevelBands(float** inputs, float** outputs, int32_t n);
  void ResetFirStates();

  YGainValue levelDisplay{nullptr, 0, 0, 1};
  YPercentValue percentDisplay{nullptr, 0, 0, 1};
  YPanoramaValue panoramaDisplay{nullptr, 0, -1, 1};

  int32_t latency = 0;
  int32_t reportedLatency = -1;
  int32_t mode = 0;
  int32_t bandCount = -1;

  YCrossoverFilterBank iirBank;
  std::vector<std::unique_ptr<YCrossoverBand>> iirStates;
  YLinearPhaseFilterBank analogFir;
  std::vector<std::unique_ptr<YDoubleFFTFilter>> sincFir;
  // Per channel, one state per FIR filter.
  std::vector<std::vector<std::unique_ptr<YDoubleFFTFilterState>>> firStates;
  // The level type: split levels and their slope.
  std::vector<double> levelThresholds;
  double levelSlope = 1;
  double LevelGainDb(int32_t band, double level) const;
  // Every band's linear share of a level, the shares adding up to one.
  void LevelShares(double level, double* shares) const;
  // gains[k][j], j < count (at most 256), is band k's share at the sample `position + j` of a
  // glide of the "Level value" travel from `from` to `to` over `length` samples.
  void LevelSharesGliding(double from, double to, int32_t position, int32_t length, float (*gains)[256],
                          int32_t count) const;
  // The same gains, taken from the host's memo when a sibling worked them out for the same
  // inputs, else worked out and left there.
  void LevelSharesGlidingShared(double from, double to, int32_t position, int32_t length, float (*gains)[256],
                                int32_t count);
  double levelPrevious = 0.5;
  // The glide to levelPrevious: where it started, its length and the samples done of it.
  double levelFrom = 0.5;
  int32_t levelRampLength = 0;
  int32_t levelRampDone = 0;
  YStereoSplitWeights weights;
  YSpectralSplitter splitter;
  // Double work blocks of one chunk for the filter banks, zeroed and untouched until a block
  // runs.
  YDoubleArray chunkIn, chunkOut;
  std::vector<float> levelTrack;
};

YAudioPlugin* CreateCrossover(const YPluginCreationContext& context);
