#pragma once
// The graph side of an analyzer: its eight statistic curves (curve 2k + c shows kind k of
// channel c), the comparison curve and the sonogram, the graph editors that show them and
// the push of the analyzer's appearance settings into all of them. Every graph editor bound
// here shows the same graphs over the same shared view; an editor that is destroyed leaves
// the binding on its own, and the binding takes its graphs out of every editor when it goes.
//
// YEditorAnalyzer is what the plug-in's analysis table holds of an analyzer of the editor:
// the analyzer and its graphs together, fed from the audio thread.
#include <atomic>
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "dsp/analysis/yanalyzer.h"
#include "dsp/analysis/yscale.h"
#include "gui/analysis/yanalyzercurve.h"
#include "gui/analysis/ysonogram.h"
#include "gui/graph/ygrapheditor.h"
#include "plugin/yanalyzerset.h"

// The sonogram of an analyzer: the rows are the analyzer's readout of one statistic kind of
// one channel, read on the audio thread under the channel's lock with the feed's scratch.
class AnalyzerSonogram : public Sonogram {
 public:
  void FetchValues(float* out) override;
  int32_t channel = 0;
  int32_t kind = kStatisticMovingAverage;
};

class AnalyzerGraphs : public AnalyzerDisplays, public YEventReceiver {
 public:
  static constexpr int32_t kCurves = 8;

  explicit AnalyzerGraphs(Analyzer& analyzer);
  ~AnalyzerGraphs() override;
  AnalyzerGraphs(const AnalyzerGraphs&) = delete;
  AnalyzerGraphs& operator=(const AnalyzerGraphs&) = delete;

  // ---- AnalyzerDisplays ----
  void SetVisibility(const bool curves[8], bool sonogram, bool comparison) override;
  void ClearSonogram() override;
  void ApplyDisplaySettings(Analyzer& analyzer) override;
  bool HasAttachedViews() const override { return viewCount.load(std::memory_order_acquire) > 0; }
  void Refresh() override;

  // Binds an editor: the curves are refreshed before each of its paints, its horizontal axis
  // runs over 20 Hz to 20 kHz on a logarithmic scale with frequency labels, the right scale
  // carries decibels, and its view is the shared one.
  void AttachGraphEditor(YGraphEditor& editor);
  // Takes the graphs out of the editor and forgets it; an editor that is not bound is left
  // alone.
  void DetachGraphEditor(YGraphEditor& editor);
  // The sonogram first, then each kind's channel-0 curve with its channel-1 curve, then the
  // comparison curve, then the extra graphs in list order.
  void AddGraphsTo(YGraphEditor& editor);
  // Refreshes every visible curve and takes the largest of their maxima as the display
  // maximum, which the curves share for normalising; 0 with nothing visible. A visible extra
  // graph takes part when it normalises by the analyzer's peak maximum.
  void UpdateDisplayMaximum();
  // Further curves an owner shows with the analyzer's own in every bound editor, now and
  // later; not owned, and taken out by their owner before they go. Adding one twice or
  // removing one that is not listed changes nothing.
  void AddExtraGraph(SpectrumCurve& graph);
  void RemoveExtraGraph(SpectrumCurve& graph);
  int32_t GetExtraGraphCount() const { return extraGraphs.count; }
  int32_t GetEditorCount() const { return editors.count; }
  YGraphEditor* GetEditor(int32_t i) const { return editors[i]; }

  // The editor an analyzer shows in: a plain graph editor named "Graph" bound to it.
  YGraphEditor* CreateDisplay(YControl* parent);

  Analyzer& analyzer;
  AnalyzerCurve curves[kCurves];
  ComparisonCurve comparison;
  AnalyzerSonogram sonogram;
  float displayMaximum = 0.0f;
  YGraphView sharedView;
  // The decibel scale of the editors' right axis, from the analyzer's floor to 0 dB.
  YScale levelScale;

 private:
  void OnEditorPaint(YEventArgs* args);
  void OnEditorDestroyed(YEventArgs* args);
  void HandOver(YGraphEditor* gone);

  YArray<YGraphEditor*> editors;
  YArray<SpectrumCurve*> extraGraphs;
  std::atomic<int32_t> viewCount{0};
  double appliedFloor = 1.0;
};

class YEditorAnalyzer : public YAnalyzerDisplay {
 public:
  YEditorAnalyzer() = default;
  void Process(float** first, float** second, float** third, int32_t count,
               int32_t channels) override;
  bool IsShowing() const override;
  void RefreshDisplays() override;
  void Setup(double rate, bool flag) override;
  void SetLock(YLockable* lock) override { analyzer.Lock = lock; }

  Analyzer analyzer;
  AnalyzerGraphs graphs{analyzer};
};
