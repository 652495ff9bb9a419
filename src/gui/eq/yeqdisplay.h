#pragma once
// The display half of an EQ model: the axis scales, the band handles' bitmaps, the band point
// graph, one curve per band and the two whole-EQ curves, the rows of named areas, the listen
// cursor and the markers of the cut frequencies, and what links them to the model. A band
// edit in the display marks the model's sections out of date and tells the host through the
// bands' parameters.
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "dsp/analysis/yscale.h"
#include "gui/eq/yeqbandgraph.h"
#include "gui/eq/yeqbandpointgraph.h"
#include "gui/eq/yeqlistengraph.h"
#include "gui/eq/yeqrowsgraph.h"
#include "gui/image/ybitmap.h"

class YEqParameterRegistrar;
class YGraphEditor;

class YEqDisplay : public YEventReceiver, public YEqView {
 public:
  static constexpr int32_t kBandBitmaps = 32;

  explicit YEqDisplay(YEqGraph& eq);
  ~YEqDisplay() override;
  YEqDisplay(const YEqDisplay&) = delete;
  YEqDisplay& operator=(const YEqDisplay&) = delete;

  // Adds every graph to the editor (the band handles last, on top) and gives it the axes.
  void AddTo(YGraphEditor& editor);
  // One curve graph per band of the model, each linked to its band, and every band lent its
  // bitmap; run after anything that may have replaced the bands, and before every paint.
  void RelinkBands();
  // Repaints the editor the display was added to (the model's View after a redesign).
  void Invalidate() override;

  YEqGraph& Eq;
  YBitmap BandBitmaps[kBandBitmaps];
  YFrequencyScale FrequencyScale;
  YScale GainScale;
  YEqBandPointGraph BandGraph;
  YPointGraph Areas;
  // The whole EQ for channel 0 and channel 1.
  YEqBandGraph LeftCurveGraph;
  YEqBandGraph RightCurveGraph;
  // Curve k shows band k.
  YOwnedPointerArray<YEqBandGraph> BandCurves;
  YEqListenGraph ListenGraph;
  YEqFrequencyMarker HighPassMarker;
  YEqFrequencyMarker LowPassMarker;
  // Told about every band the display changed; null when the bands have no host parameters.
  YEqParameterRegistrar* Registrar = nullptr;

 private:
  void OnPointChanged(YPointEventArgs* args);
  void OnBandsLoaded(YEventArgs* args);
  void OnMarkerChanged(YEventArgs* args);
  void OnFiltersChanged(YEventArgs* args);
  void OnEditorPaint(YEventArgs* args);
  bool IsLinked() const;
};
