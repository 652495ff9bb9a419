#pragma once
// The spectrum analyzer that a plug-in or a module embeds: the analysis core with its
// settings, the routing of the owner's buffers to the two analysed signals, the channel
// update that brings the analysis in line with the settings, the prefilter and the smoothing
// range, and the settings' XML form.
//
// The displays (trace graphs, comparison graph, sonogram, the attached graph editors) are
// not part of this object: they hang off it through the optional AnalyzerDisplays pointer,
// so that audio-side code links the analyzer without the graph family.
//
// Locks. The owner's Lock guards set-up and configuration; the FeedLock keeps the audio
// thread's feed apart from them: the audio thread only tries it and skips a block that meets
// a set-up, and Setup, UpdateChannels and UpdateSmoothing hold it while they change buffers.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "dsp/analysis/yanalyzercore.h"
#include "dsp/analysis/yanalyzergraphsettings.h"
#include "dsp/analysis/ycurvesmoother.h"
#include "dsp/analysis/yscale.h"
#include "dsp/envelope/yenvelope.h"
#include "io/yxmlitem.h"

struct YArchive;
class Analyzer;

// What the analyzer tells its displays; implemented by the graph side.
class AnalyzerDisplays {
 public:
  virtual ~AnalyzerDisplays() = default;
  // Visibility after a channel update: curve 2k + c shows kind k of channel c.
  virtual void SetVisibility(const bool curves[8], bool sonogram, bool comparison) = 0;
  virtual void ClearSonogram() = 0;
  // The display settings of the analyzer changed; push them into the graphs and views.
  virtual void ApplyDisplaySettings(Analyzer& analyzer) = 0;
  // Whether a graph editor shows the analyzer.
  virtual bool HasAttachedViews() const = 0;
  // Repaints every graph editor that shows the analyzer (GUI thread).
  virtual void Refresh() {}
};

// The zoom state the analyzer's viewers share, stored under "Zoom".
struct AnalyzerZoom {
  double MinX = 0.0;
  double MaxX = 1.0;
  double MinY = 0.0;
  double MaxY = 1.0;
  bool LX = false;
  bool LY = false;

  void Store(YArchive& archive);
};

class Analyzer : public AnalyzerCore {
 public:
  // Flags bits.
  static constexpr uint8_t kSourceBit1 = 0x02;
  static constexpr uint8_t kSourceBit2 = 0x04;
  static constexpr uint8_t kLogFrequencyAxis = 0x08;
  static constexpr uint8_t kPrimaryLevelAxis = 0x10;
  static constexpr uint8_t kSecondaryLevelAxis = 0x20;
  static constexpr uint8_t kFrequencyReadout = 0x40;

  Analyzer();
  ~Analyzer() override;

  void ApplyPostFilter(float* values) override { ApplyPrefilter(values); }

  // Prepares the analysis for a rate and applies the settings; a rate below 1 or NaN
  // changes nothing.
  void Setup(double rate);
  // Setup, unless nothing can read the analysis yet (no displays, and no analysis while
  // hidden): then the rate is kept and the set-up waits for SetupDeferred or for a channel
  // update that finds a reader. An owner in every mode's ready chain would otherwise hold an
  // FFT, a window and the statistics of every channel that no editor ever shows.
  void SetupWhenRead(double rate);
  // The set-up SetupWhenRead kept waiting, now; nothing when none waits. Off the audio thread.
  void SetupDeferred();
  void UpdateChannels(bool reconfigure);
  void UpdateSmoothing();
  void BuildPrefilterTable();
  void ApplyPrefilter(float* values);
  // Audio thread: the block of the owner's main input, side-chain input and output.
  void Process(float** main, float** side, float** output, int32_t count, int32_t channels);
  // Audio thread: one buffer of channelCount channels to channel 0, or to channel
  // sourceIndex (0 or 1) when that is not -1.
  void FeedSource(float** buffers, int32_t count, int32_t channelCount, int32_t sourceIndex);
  // Audio thread: advances the analysis with silence while the owner has no input.
  void FeedSilence(int32_t count);
  void Store(YArchive& archive);
  // Repaints the displays, when there are any (GUI thread).
  void RefreshDisplays() {
    if (Displays != nullptr) Displays->Refresh();
  }

  // An owner's configuration before first use: the source mode by Source (2, the output)
  // with the secondary level axis and not the primary one, and the owner's opacity.
  void ConfigureForOwner(float opacity);

  // Further analysis states an owner registers and feeds itself (FeedChannel); each follows
  // the settings that UpdateChannels applies, with the statistic kind of its trace (0 to 3)
  // or, for a negative trace, every enabled kind. Not owned: the owner removes one before it
  // goes. Off the audio thread, as Setup.
  void AddExtraSource(AnalyzerChannel& source, int32_t trace);
  void RemoveExtraSource(AnalyzerChannel& source);

  // The selection of signals (0 to 5, -1 for none) that Flags and Source give.
  int32_t GetSelection() const;
  // Whether two signals are analysed by the channel mode in use or the selection.
  bool IsAnalysingTwoChannels() const;
  int32_t GetFftSize() const;

  YLockable* Lock = nullptr;
  uint8_t Flags = kLogFrequencyAxis | kPrimaryLevelAxis | kFrequencyReadout;
  bool Enabled = true;
  bool SecondEnable = true;
  // Written by a set-up while the audio thread's blocks read it.
  std::atomic<bool> Active{false};
  int32_t Source = 1;
  bool SuperResolution = false;
  int32_t ViewType = 0;
  int32_t ResolutiondB = -60;
  int32_t FFTSizePow = 12;
  int32_t OverlapPow = 2;
  int32_t WindowType = kWindowHann;
  double Slope = 3.0;
  double Gain = 0.0;
  double Deharmonize = 0.0;
  double Decay = 0.0;
  double AverageLength = 0.3;
  double Smoothness = 0.05;
  double MinSmoothness = 1.0;
  double TimeResolution = 0.0;
  int32_t AnalyzerChannelMode = 2;
  int32_t AppliedChannelMode = 2;
  bool Freeze = false;
  bool Normalize = true;
  bool NormalizeAbove0 = true;
  bool MaximizedSmoothing = false;
  bool LogAveraging = true;
  bool EnableWhenHidden = false;
  float PeakMaximum = 1.0f;
  bool UsePeakMax = true;
  bool SonogramEnabled = false;
  std::atomic<bool> SonogramActive{false};
  float SonogramAlpha = 1.0f;
  bool RainbowEnabled = true;
  float RainbowAlpha = 0.6f;
  float Alpha = 0.75f;
  float AlphaDefault = 0.75f;
  YEnvelope Prefilter;
  bool PrefilterInUse = false;
  double Depth = 1.0;
  bool TraceEnabled[4] = {true, false, false, false};
  bool TraceApplied[4] = {false, false, false, false};
  AnalyzerGraphSettings TraceStyles[5];
  uint32_t AxisColor = 0;
  uint32_t GridColor = 0;
  float ComparisonCurve[kDisplayPoints] = {};
  bool ComparisonEnable = false;
  uint32_t SonogramColors[5];
  AnalyzerZoom Zoom;
  CurveSmoother SmoothingBank;
  YCriticalSection FeedLock;
  YArray<AnalyzerChannel*> ExtraSources;
  YArray<int32_t, 0, YArrayHeap::kAligned32> ExtraSourceTraces;
  // The graph side, when there is one; not owned.
  AnalyzerDisplays* Displays = nullptr;
  // The labels of a logarithmic frequency axis over 20 Hz to 20 kHz, which every graph
  // editor showing the analyzer lays its horizontal axis out by; the same for every analyzer.
  YFrequencyScale& FrequencyScale = SharedFrequencyScale();

 private:
  // Clamps every setting read from a state or preset to what the analysis can run.
  void ClampSettings();

  // The rate of a set-up that waits for a reader; 0 when none waits. Written under Lock; a
  // channel update reads it without.
  std::atomic<double> deferredRate_{0.0};

  // The prefilter gain per display point; the audio thread reads the table the index names,
  // and a rebuild fills the other one before it switches, so no reader sees a half-built
  // table. Made by the first rebuild that has a curve to apply (only a set-up analyzer
  // rebuilds) and kept until the analyzer goes, so that an unread analyzer, or one whose
  // prefilter is flat, holds no table.
  struct PrefilterTables {
    float values[2][kDisplayPoints] = {};
  };
  std::unique_ptr<PrefilterTables> ownedPrefilterTables_;
  std::atomic<PrefilterTables*> prefilterTables_{nullptr};
  std::atomic<int32_t> prefilterIndex_{0};
  std::atomic<bool> prefilterOn_{false};
};

// An owner's settings element of its analyzer, kept as it was loaded (a fresh owner's is
// empty): while the analyzer still holds the settings that element gave, it is written back
// unchanged, so that a state saves as it loaded whatever form an earlier save gave it; once
// the settings have changed, the analyzer's own form is written.
class AnalyzerElement {
 public:
  // After the owner's configuration, before anything is loaded: those settings count as the
  // empty element's. Once an element has been loaded this changes nothing.
  void TakeConfiguration(Analyzer& analyzer);
  // The archive's item is the element.
  void Store(Analyzer& analyzer, YArchive& archive);

 private:
  YXmlItem loaded_;
  std::string loadedForm_;
  bool anyLoaded_ = false;
};

// The five sonogram colours at construction.
inline constexpr uint32_t kDefaultSonogramColors[5] = {0x00000000, 0xFF143C78, 0xFFBE6E00,
                                                       0xFFFFBE00, 0xFFFFFFFF};
