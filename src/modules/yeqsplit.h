#pragma once
// The EQ split module: a drawn gain curve over 20 Hz to 20 kHz applied as a zero-phase gain
// per bin of an overlap-add FFT filter. Output bus 1 is the filtered signal, output bus 2 the
// input delayed by the filter's latency minus output 1, so the two add up to the delayed
// input.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ylock.h"
#include "dsp/analysis/yanalyzer.h"
#include "dsp/ydelaybuffer.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "dsp/ystft.h"
#include "io/yxmlitem.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yparameterclasses.h"

class YEqSplit;

// A channel's spectral filter: every frame's spectrum times the module's bin gains.
class YEqSplitFilter : public YSpectralFilter {
 public:
  void OnSpectrum(int32_t n, float* values) override;
  YEqSplit* owner = nullptr;
};

class YEqSplit : public YAudioPlugin {
 public:
  static constexpr double kLogMin = 1.3010299956639813;
  static constexpr double kLogMax = 4.301029995663981;

  explicit YEqSplit(const YPluginCreationContext& context);
  ~YEqSplit() override;

  void CreateParameters() override;
  // Rebuilds the kernel: sizes from Quality and the rate, bin gains from the shape.
  void UpdateParameters() override;
  void ResetProcessing() override;
  void Store(YArchive& archive) override;
  // Feeds the analyzer the input before the filters and the filtered output after them; a
  // block without inputs is an idle one.
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t sampleCount) override;
  // With the analyzer shown, its displays follow the new frames.
  void ProcessUpdate() override;
  // Audio thread: the analyzer goes on with silence while no audio is processed, so that its
  // display decays.
  void ProcessIdle(int32_t sampleCount);
  int32_t GetLatency() override;
  int32_t GetTailLength() override { return 0; }
  // The split's filters and delay lines start over at the sizes they have.
  bool RestartIsRealTimeSafe() const override { return true; }

  // FFT size and overlap of a Quality index at a rate.
  static void FrameFor(int32_t quality, double rate, int32_t& size, double& overlap);
  // The flat 0 dB shape, the default and what a stored shape of fewer than two points becomes.
  void ResetShape();
  // "Frequency : ...\nGain : ..." of a shape point.
  static YString GetPointHint(double x, double y);

  YChoiceParameter Quality;
  YEnvelope Shape;
  // Bin gains in the packed layout: DC, Nyquist, then bins 1 to N/2 - 1 as pairs.
  std::vector<float> BinGains;
  int32_t FFTSize = 0;
  // The spectrum of the input and of output 1, stored as "Analyzer".
  Analyzer SpectrumAnalyzer;

 private:
  friend class YEqSplitFilter;
  void OnShapeChanged(YEnvelopeChangeArgs* args);
  void OnQualityChanged(YEventArgs* args);

  YCriticalSection kernelLock;
  // The bins' log10 frequencies at binFrequenciesRate (0 before the first), shared read-only
  // by every module of the process at the same size and rate.
  std::shared_ptr<const std::vector<double>> binFrequencies;
  double binFrequenciesRate = 0.0;
  // BinGains holds the gains of the evaluator's segments at these bins.
  bool gainsCurrent = false;
  YEnvelopeEvaluator evaluator;
  std::vector<std::unique_ptr<YEqSplitFilter>> filters;
  std::vector<std::unique_ptr<YDelayBuffer>> delays;
  // The editor's areas graph, kept as it was loaded until its owner is built, so that a save
  // never drops it.
  YXmlItem areas;
  AnalyzerElement analyzerElement;
};

YAudioPlugin* CreateEqSplit(const YPluginCreationContext& context);
