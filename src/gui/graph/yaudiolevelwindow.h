#pragma once
// The window that turns the loudness course of an audio file into an envelope: the user
// loads a file, marks a stretch of it, and the envelope gets one point per time slice of the
// stretch at the slice's peak, scaled so that the loudest slice reaches the top of the range.
// Every change (a file, a mark, the Detail knob) rebuilds the envelope at once.
#include <cstdint>

#include "dsp/analysis/yscale.h"
#include "generator/audio/ysamples.h"
#include "gui/graph/yoverlaygraphs.h"
#include "gui/graph/ywaveformgraph.h"
#include "gui/window/ywindowsystem.h"
#include "plugin/yvalue.h"

class YEnvelopeGraph;
class YGraphEditor;
struct YControlPositionArgs;

// A mark on a time axis in seconds, labelled as the editor labels its X axis.
class YTimeMarker : public YPositionMarker {};

class YAudioLevelWindow : public YWindowControl {
 public:
  // At most this many points: a long file at the finest detail would otherwise create
  // millions of points under the envelope's lock.
  static constexpr int32_t kMaxPoints = 65536;

  // The graph and its envelope must outlive the window, which the caller runs modally.
  YAudioLevelWindow(YControl* caller, YEnvelopeGraph* envelopeGraph);
  ~YAudioLevelWindow() override;

  void LoadFile(YControlPositionArgs* args = nullptr);
  // Replaces the envelope's points by the levels of the marked stretch; nothing without audio.
  void Analyse(YEventArgs* args = nullptr);
  void UpdateView();
  bool HasAudio() const;
  // The samples of one slice: the detail in samples, at least one, and raised until the
  // stretch from first to last frame gives at most kMaxPoints slices.
  int32_t SliceLength(int32_t first, int32_t last) const;

  YEnvelopeGraph* graph;
  YWaveformGraph waveform;
  YGraphEditor* editor = nullptr;
  YSamples samples;
  YTimeMarker startMark;
  YTimeMarker endMark;
  YScale timeScale;
  YScale percentScale;
  YString fileName;
  double startPosition = 0.0;
  double endPosition = 1.0;
  double detail = 0.01;
  YTimeValue detailValue;
};
