#pragma once
// The multiband plug-in: the base of the multiband modules. It owns one band module per band
// slot (all of one kind, made by the subclass), splits its input with one of eleven crossover
// types into the bands in use, runs each band's module with the band's gain, panorama, mute
// and bypass, aligns and sums the bands under input gain, output gain and dry/wet, and
// stores all of it with its settings.
//
// The crossover objects are rebuilt under the data lock. A type or slope change rebuilds from
// the posted change event; a split or crossover setting sets the dirty flag, which the next
// block clears by rebuilding on the processing thread, unless the rebuild would design FIR
// kernels or reconfigure a spectral splitter: those are heavy and allocate, so they wait for
// the posted change event, which runs on the user-interface timer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "algorithm/yalgorithmcrossover.h"
#include "core/yarray.h"
#include "dsp/analysis/yanalyzer.h"
#include "dsp/ybandsplitter.h"
#include "dsp/ydelaybuffer.h"
#include "modules/ycrossover.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"

// The split parameter between two neighbouring bands: log10 of a frequency, or, while a
// display value is set, that value's text of the same position.
using YCrossoverSplitParameter = YBandLimitParameter;

// The per-block gains that the block's gain stage hands to every band.
struct YMultiBandBlockGains {
  double InputStart = 1.0;
  double InputEnd = 1.0;
  float WetStart = 1.0f;
  float WetStep = 0.0f;
  float WetEnd = 1.0f;
  float DryStart = 0.0f;
  float DryStep = 0.0f;
  bool WetChanged = false;
  bool DryChanged = false;
};

class YAudioPluginMB : public YAudioPlugin {
 public:
  // Option set A.
  static constexpr uint8_t kHiddenBands = 1 << 0;
  static constexpr uint8_t kHasDryWet = 1 << 3;
  static constexpr uint8_t kHasSecondDryWet = 1 << 4;
  static constexpr uint8_t kHasInputGain = 1 << 5;
  static constexpr uint8_t kHasOutputGain = 1 << 6;
  static constexpr uint8_t kHasTempGain = 1 << 7;
  // Option set B.
  static constexpr uint8_t kStoredInputGainDefault = 1 << 1;
  static constexpr uint8_t kStoredOutputGainDefault = 1 << 2;
  static constexpr uint8_t kBandLatencyCompensation = 1 << 3;
  static constexpr uint8_t kSwitchableMaster = 1 << 6;

  // Crossover types (the values of "Crossover type") and their effective forms.
  enum CrossoverType : int32_t {
    kAnalog = 0,
    kAnalogLP = 1,
    kLinearPhase = 2,
    kHybrid = 3,
    kLevel = 4,
    kPanorama = 5,
    kMidSide = 6,
    kParallel = 7,
    kSpectrum = 8,
    kTonalTransient = 9,
    kSerial = 10,
  };
  static constexpr int32_t kTypeCount = 14;
  static constexpr int32_t kSlopeCount = 8;
  // Rows of the default split table; the band link reaches band numbers 1 to 9.
  static constexpr int32_t kMaxDefaultBands = 6;
  // The IIR bank works on blocks of doubles of at most this many samples.
  static constexpr int32_t kPiece = 1024;

  static const char* const kTypeNames[kTypeCount];
  static const char* const kSlopeNames[kSlopeCount];

  explicit YAudioPluginMB(const YPluginCreationContext& context);
  ~YAudioPluginMB() override;

  // ---- overrides of the plug-in core ----
  void Deinitialize() override;
  void Store(YArchive& archive) override;
  void Setup_Locked() override;
  void SetupGUI() override;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  void ProcessUpdate() override;
  int32_t GetLatency() override;
  int32_t GetTailLength() override;
  int32_t GetSilenceTail() override;
  void RegisterParameters() override;
  void BuildKeptChildTables() override;
  void ParameterChanged(int32_t index, double value) override;
  void CreateParameters() override;
  void CollectPlugins(YArray<YAudioPlugin*>& list) override;
  void ResetSilenceDetection() override;
  void UpdateMaxBlockSize() override;
  void ProcessBypassed(float* output, int32_t n, int32_t channel) override;
  void CheckModulatorsActive(int32_t sampleCount) override;

  // Whether a row counts as active: rows named "Band " + k (any case) only while k is at
  // most the active band count.
  bool IsParameterActive(int32_t index);
  float GetInputGainFactor();
  float GetOutputGainFactor();

  // ---- bands and crossover ----

  // Lays out count bands with the default split frequencies; band gains, pans, mutes and
  // bypasses back to neutral.
  void ResetBands(int32_t count);
  // Rebuilds the crossover for the current type under the data lock; never throws.
  void ReInitializeCrossover(bool reset);
  // Builds the crossover objects of a type 0 to 10; callers hold the data lock.
  void CreateCrossover(int32_t type, bool reset);
  // The band alignment and dry delays from the band modules' latencies (option B3).
  void InitMultiBandLatencyCompensation();
  void StoreBandCount(YArchive& archive);
  int32_t GetBandSlotCount() const { return BandModules.count; }
  int32_t GetActiveBandCount() const { return activeBandCount; }
  int32_t GetEffectiveCrossoverType() const { return effectiveType; }
  int32_t GetCrossoverLatency() const { return crossoverLatency; }
  bool IsCrossoverDirty() const { return crossoverDirty.load(std::memory_order_acquire); }
  // The power of two nearest x: x rounded (ties to even), 3 and above to the nearer of the
  // power of two at or above it and its half, a tie to the smaller one.
  static int32_t NearestPowerOfTwo(double x);
  // h[i + j] += x[i] c[j] for i, j < n: each element of h takes its products in the order of
  // i, every product and sum rounded apiece, and a zero x[i] adds nothing (a linear-phase
  // design's inner bands, whose kernel must keep its bits).
  static void AddTapConvolution(double* h, const double* x, const double* c, int32_t n);

  // ---- members ----

  int32_t DefaultBandCount = 3;
  uint8_t OptionsA = kHasDryWet | kHasInputGain | kHasOutputGain;
  uint8_t OptionsB = kSwitchableMaster;
  bool DryWetAffectsInputGain = true;
  bool DryWetAffectsInputPan = true;
  bool MBDryWetAffectsInputGain = false;
  bool MBDryWetAffectsOutputGain = true;
  float OutputGainFactorMember = 1.0f;
  bool FilterSideChain = true;
  bool MasterEnabled = true;
  YString MasterParameterPrefix;
  int32_t OutputGainTag = 0;
  YOwnedPointerArray<YCrossoverSplitParameter> SplitParameters;
  YGainValue LevelDisplayValue{nullptr, 1.0, 0.0, 1.0};
  YPercentValue ProportionDisplayValue{nullptr, 0.0, 0.0, 1.0};
  YPanoramaValue PanoramaDisplayValue{nullptr, 0.0, -1.0, 1.0};
  YOwnedPointerArray<YDecibelParameter> BandGains;
  YOwnedPointerArray<YFloatParameter> BandPanoramas;
  YOwnedPointerArray<YSwitchParameter> BandMutes;
  YOwnedPointerArray<YSwitchParameter> BandBypasses;
  YPercentParameter DryWet;
  YPercentParameter DryWet2;
  bool DryWet0 = false;
  bool DryWet100 = false;
  bool DryWet20 = false;
  bool DryWet2100 = false;
  YDecibelParameter InputGain;
  YDecibelParameter OutputGain;
  YDecibelParameter TempGain;
  double TempGainExponent = 1.0;
  YPercentParameter LevelSlope;
  YGainParameter LevelValue;
  YDecibelParameter Tone;
  YPercentParameter Smoothing;
  YPercentParameter SpectralResolution;
  YTimeParameter TransientResolution;
  YTimeParameter TransientRelease;
  YChoiceParameter CrossoverType;
  YChoiceParameter Slope;
  bool Link = false;
  bool CollapsedBandEditor = false;
  bool CollapsedMultiBandMeters = true;
  // The spectrum analyzer of the band display, stored as "CrossoverAnalyzer2".
  Analyzer CrossoverAnalyzer;
  AnalyzerElement CrossoverAnalyzerElement;
  // The band modules in band order, filled by the subclass, and the optional master.
  YOwnedPointerArray<YAudioPlugin> BandModules;
  std::unique_ptr<YAudioPlugin> MasterModule;

 protected:
  // What the rows of a band module are prefixed with: "Band " + (band + 1).
  static YString BandPrefix(int32_t band);

 private:
  // A piece of at most kPiece samples of a block.
  void ProcessPiece(float** inputs, float** outputs, int32_t n);
  void ComputeBlockGains(YMultiBandBlockGains& gains, int32_t n, double& outStart, double& outEnd);
  void FillLevelSignal(float* level, int32_t n);
  void ExtractBand(const YMultiBandBlockGains& gains, int32_t band, float** source, float** bandChannels,
                   int32_t n, const float* level);
  void ProcessBand(const YMultiBandBlockGains& gains, int32_t band, float** bandChannels, float** work,
                   float** sum, int32_t n);
  // The IIR or FIR band of one channel of one bus, from source into destination; loud: the
  // source is not quiet enough for a held FIR filter (YDoubleFFTFilter::MarkLoud).
  void FilterBandChannel(int32_t band, int32_t channelIndex, const float* source, float* destination, int32_t n,
                         bool loud = false);
  // Whether band b's output in the coming block takes nothing of the band of input bus bus:
  // its module gives that input a weight of exactly 0, and neither the dry mix nor an
  // alignment line reads the band.
  bool IsBandInputUnread(const YMultiBandBlockGains& gains, int32_t b, int32_t bus);
  // The FIR band of one channel fed its source without output (YDoubleFFTFilter::Hold);
  // false when it could not be held.
  bool HoldBandChannel(int32_t band, int32_t channelIndex, const float* source, int32_t n);
  void ApplyBandPanorama(const YMultiBandBlockGains& gains, int32_t band, float** bandChannels, int32_t n);
  // keepFreshFirStates: the FIR states that the crossover's last build made anew are left as
  // they came (silence, their storage untouched).
  void ClearCrossoverState(bool keepFreshFirStates = false);
  void ResizeChannelStates();
  // Every split's frequency for the filter types, held below the Nyquist frequency.
  void SplitFrequencies(double* f, int32_t count) const;
  void DesignSincFilters(const double* f, double rate, int32_t half, bool hybrid);
  YDoubleFFTFilter* FirFilter(int32_t band);
  // The transforms the held FIR states put off, made now (YDoubleFFTFilter::Settle).
  void SettleFirStates();
  int32_t FirFilterCount() const;
  void SetSplitDisplays(int32_t type);
  // The rebuild that the posted change events run, then the latency reported.
  void RebuildAndReport(YEventArgs* args);
  // The rebuild of the posted change events of the crossover settings: only for the types
  // whose rebuild designs kernels or configures splitters, which the block leaves alone.
  void RebuildHeavy(YEventArgs* args);
  static bool IsHeavyType(int32_t type);
  void MarkDirty(YEventArgs* args);
  void MarkDirtyUnlessLevel(YEventArgs* args);
  void MarkDirtyAndReportLater(YEventArgs* args);
  void ConnectCrossoverHandlers();
  bool SideChainInUse() const;
  void DeleteModules();

  int32_t activeBandCount = 1;
  int32_t effectiveType = 0;
  int32_t crossoverLatency = 0;
  bool sideChainInUse = false;
  std::atomic<int32_t> bandLinkGuard{0};
  std::atomic<bool> crossoverDirty{false};
  // The band count and type the crossover objects were last built for.
  int32_t builtBandCount = 0;
  int32_t builtType = -1;
  // The last build of the crossover ran to its end with reset: every FIR state was made anew.
  bool firStatesFresh = false;

  YCrossoverFilterBank iirBank;
  std::vector<std::unique_ptr<YCrossoverBand>> iirStates;
  YLinearPhaseFilterBank analogFir;
  std::vector<std::unique_ptr<YDoubleFFTFilter>> sincFir;
  // The sinc bands all take the same length, and run one after another.
  std::shared_ptr<YDoubleFFTScratch> sincScratch = std::make_shared<YDoubleFFTScratch>();
  // Per input channel (bus x stride + channel), one state per FIR band filter.
  std::vector<std::vector<std::unique_ptr<YDoubleFFTFilterState>>> firStates;
  YBandTable levelTable;
  YStereoSplitWeights stereoWeights;
  std::vector<std::unique_ptr<YSpectralSplitter>> spectralSplitters;
  // Per band, per input channel (bus x channel count + channel).
  std::vector<std::vector<std::unique_ptr<YDelayBuffer>>> alignmentDelays;
  std::vector<std::vector<std::unique_ptr<YDelayBuffer>>> dryDelays;
  // The double blocks of the IIR and FIR paths.
  std::vector<double> pieceIn;
  std::vector<double> pieceOut;
  // The inputs of the piece being processed: the side-chain of the serial chain.
  float** currentInputs = nullptr;
  // Per input channel of the piece: whether its samples are quiet enough to be held.
  bool pieceQuiet[64] = {};
  // The previous "Level crossover value", where a level ramp starts.
  double levelPrevious = 0.0;
};
