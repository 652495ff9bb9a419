/*
 * Ties one EQ model to the graphs that draw and edit it. The constructor subscribes to the edit
 * events, points the cut markers at the model's own values and links the band curves; AddTo then
 * places everything in an editor. Edits from handles, markers and loads end in the model's Dirty
 * mark, while its FiltersChanged event is handed back to it as NotifyRedesigned. Curves and bands
 * are paired by index, and the pairing is checked again at every editor paint.
 */
#include "gui/eq/yeqdisplay.h"

#include <cmath>
#include <memory>

#include "core/yvalueformat.h"
#include "dsp/eq/yeqgraph.h"
#include "gui/graph/ygrapheditor.h"
#include "plugin/yeqparameterregistrar.h"

namespace {

// The hint and the labels of the frequency axis read hertz, not its logarithm.
YString FrequencyText(YGraphEditor& editor, double value) {
  static_cast<void>(editor);
  // The axis value is log10 of hertz, so 3 is shown as 1000 Hz.
  return FormatFrequency(std::pow(10.0, value));
}

}  // namespace

YEqDisplay::YEqDisplay(YEqGraph& eq)
    : Eq(eq),
      FrequencyScale(20, 20000),
      GainScale(-24, 24, 6, YString("dB")),
      BandGraph(eq),
      Areas(eq.Areas),
      LeftCurveGraph(&eq, nullptr, 0),
      RightCurveGraph(&eq, nullptr, 1),
      ListenGraph(eq, BandGraph) {
  LeftCurveGraph.FillAlpha = 0.4f;
  RightCurveGraph.FillAlpha = 0.4f;
  BandGraph.PointChanged.AddHandler(this, &YEqDisplay::OnPointChanged);
  BandGraph.PointEnabledChanged.AddHandler(this, &YEqDisplay::OnPointChanged);
  BandGraph.BandsLoaded.AddHandler(this, &YEqDisplay::OnBandsLoaded);
  if (eq.HighPassFrequency) HighPassMarker.Value = &eq.HighPassFrequency->value;
  if (eq.LowPassFrequency) LowPassMarker.Value = &eq.LowPassFrequency->value;
  HighPassMarker.ChangeEvent.AddHandler(this, &YEqDisplay::OnMarkerChanged);
  LowPassMarker.ChangeEvent.AddHandler(this, &YEqDisplay::OnMarkerChanged);
  eq.FiltersChanged.AddHandler(this, &YEqDisplay::OnFiltersChanged);
  // The model has room for one view: the first display takes it, and a later one leaves it alone.
  if (eq.View == nullptr) eq.View = this;
  RelinkBands();
}

YEqDisplay::~YEqDisplay() {
  if (Eq.View == this) Eq.View = nullptr;
  // The bands belong to the model and can outlive this display, so no pointer into BandBitmaps may
  // stay behind. A bitmap that came from elsewhere is left in place.
  for (YEqBand* band : Eq.Bands) {
    for (YBitmap& bitmap : BandBitmaps) {
      if (band->Bitmap == &bitmap) band->Bitmap = nullptr;
    }
  }
}

bool YEqDisplay::IsLinked() const {
  if (BandCurves.GetCount() != Eq.Bands.GetCount()) return false;
  for (int32_t i = 0; i < BandCurves.GetCount(); ++i) {
    if (BandCurves[i]->Response.Band != Eq.Bands[i]) return false;
  }
  return true;
}

void YEqDisplay::RelinkBands() {
  const int32_t n = Eq.Bands.GetCount();
  // With five curves and three bands, curves 4 and 3 go and 0 to 2 are linked again; with three
  // curves and five bands, curves 3 and 4 are made new.
  while (BandCurves.GetCount() > n) {
    delete BandCurves[BandCurves.GetCount() - 1];
    BandCurves.SetCount(BandCurves.GetCount() - 1, true);
  }
  for (int32_t i = 0; i < n; ++i) {
    YEqBand* band = Eq.Bands[i];
    // Bands from index 32 on are lent no bitmap here.
    if (i < kBandBitmaps) band->Bitmap = &BandBitmaps[i];
    if (i < BandCurves.GetCount()) {
      BandCurves[i]->Link(&Eq, band);
      continue;
    }
    auto curve = std::make_unique<YEqBandGraph>(&Eq, band, 0);
    // The band graph's editor is the display's, and forgets it when it goes.
    if (BandGraph.Owner != nullptr) BandGraph.Owner->AddGraph(curve.get(), false);
    // The unique_ptr lets go only once the array holds the pointer, so an exception from Add does
    // not leak the curve.
    BandCurves.Add(curve.get());
    curve.release();
  }
}

void YEqDisplay::AddTo(YGraphEditor& editor) {
  // The model may have replaced its bands since the last paint: no curve may paint a band
  // that is gone.
  editor.PaintEvent.AddHandler(this, &YEqDisplay::OnEditorPaint);
  // The editor hands input to its graphs in list order: the handles first, then the cursor.
  editor.AddGraph(&BandGraph, true);
  editor.AddGraph(&ListenGraph, false);
  if (HighPassMarker.Value != nullptr) editor.AddGraph(&HighPassMarker, false);
  if (LowPassMarker.Value != nullptr) editor.AddGraph(&LowPassMarker, false);
  editor.AddGraph(&Areas, false);
  for (YEqBandGraph* curve : BandCurves) editor.AddGraph(curve, false);
  editor.AddGraph(&LeftCurveGraph, false);
  if (Eq.ChannelCount >= 2) editor.AddGraph(&RightCurveGraph, false);
  editor.SetXFormatter(&FrequencyText);
  // The editor is given the addresses of these members, so the display has to outlive its use of
  // them.
  editor.XAxisScale = &FrequencyScale;
  editor.YAxisScale = &GainScale;
}

void YEqDisplay::OnPointChanged(YPointEventArgs* args) {
  Eq.Dirty = true;
  if (Registrar != nullptr && args != nullptr) Registrar->ReportBand(args->index);
}

void YEqDisplay::OnBandsLoaded(YEventArgs* args) {
  static_cast<void>(args);
  RelinkBands();
  Eq.Parameters.BindToBands();
  Eq.Dirty = true;
}

void YEqDisplay::OnMarkerChanged(YEventArgs* args) {
  static_cast<void>(args);
  Eq.Dirty = true;
}

void YEqDisplay::OnFiltersChanged(YEventArgs* args) {
  static_cast<void>(args);
  Eq.NotifyRedesigned();
}

void YEqDisplay::OnEditorPaint(YEventArgs* args) {
  static_cast<void>(args);
  if (!IsLinked()) RelinkBands();
}

void YEqDisplay::Invalidate() {
  if (BandGraph.Owner != nullptr) BandGraph.Owner->Invalidate();
}
