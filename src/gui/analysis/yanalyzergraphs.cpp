/*
 * Connects one analyzer to the graph editors that draw it. Attaching an editor hands it the shared
 * graphs, scales, label formatters and view; from then on its paint event recomputes the visible
 * curves under the analyzer's lock and stores their common maximum, which the curves reach through
 * pointers when they normalise. Appearance settings are pushed from the analyzer into the curves
 * and the bound editors. When an editor is detached or destroyed its graphs pass to another bound
 * one, so the editor list has to be updated before that hand-over.
 */
#include "gui/analysis/yanalyzergraphs.h"

#include <algorithm>
#include <cmath>

#include "core/yformatter.h"
#include "core/yvalueformat.h"
#include "plugin/yformattedparameter.h"

namespace {

// The axis value is already the base-10 logarithm of the frequency, matching the range
// AttachGraphEditor sets, so it is passed on without conversion.
YString FrequencyLabel(YGraphEditor& editor, double value) {
  static_cast<void>(editor);
  return FormatFrequencyOfLog(value);
}

YString DecibelLabel(YGraphEditor& editor, double value) {
  static_cast<void>(editor);
  return YFormatter(YString("{+0.2} dB")).ArgDouble(value).GetText();
}

// The position readout of a logarithmic frequency axis: the frequency and its note.
YString FrequencyReadout(YGraphEditor& editor, const double* xy) {
  static_cast<void>(editor);
  // Undoes the axis logarithm: an axis position of 3 is 1000 Hz, and both lines of the text start
  // from that value.
  const double hertz = std::pow(10.0, xy[0]);
  YString text = FormatFrequency(hertz);
  text.Append(YString::ConstructFromAscii("\n"));
  text.Append(FormatNoteAndCents(hertz));
  return text;
}

// The colour of a graph setting: alpha 0 means the style's colour 1.
void SetColour(SpectrumCurve& curve, uint32_t colour) {
  curve.ColorId = 1;
  curve.Color = (colour >> 24) != 0 ? colour : (colour & 0x00FFFFFFu);
}

void ApplyRecord(AnalyzerCurve& curve, const AnalyzerGraphSettings& r, const Analyzer& analyzer,
                 bool peaks, uint32_t colour, int32_t& colourIndex) {
  curve.AlphaFactor = analyzer.Alpha;
  curve.line = r.Line;
  curve.lineWidth = r.LineWidth;
  curve.fill = r.Fill;
  // The switch is reached through a pointer, so the curve is aimed at its own copy; that lets the
  // channel-1 curve of a kind stay off while its channel-0 partner follows the record.
  curve.ownPeaks = peaks;
  curve.peaks = &curve.ownPeaks;
  curve.showColorValues = r.ShowColorValues;
  curve.showColorValuesFill = r.ShowColorValuesFill;
  // The counter is shared by the calls of one pass, so visible curves with unfilled strips are
  // numbered without gaps: if curves 0, 1 and 4 qualify, they get 0, 1 and 2. Other curves keep
  // the index they had.
  if (curve.Has(YGraph::GraphVisible) && r.ShowColorValues && !r.ShowColorValuesFill) {
    curve.colorValueIndex = colourIndex++;
  }
  SetColour(curve, colour);
  curve.rainbowEnabled = analyzer.RainbowEnabled;
  curve.rainbowAlpha = analyzer.RainbowAlpha;
}

}  // namespace

void AnalyzerSonogram::FetchValues(float* out) {
  // Frames only run once the analyzer is set up, which makes the feed's readout; an owner
  // that never was has nothing to show.
  AnalyzerReadout* readout = owner != nullptr ? owner->GetFeedReadout() : nullptr;
  if (readout == nullptr) {
    // The buffer is zeroed rather than left alone, so a row without a readout shows nothing
    // instead of old contents.
    std::fill(out, out + kPoints, 0.0f);
    return;
  }
  owner->ReadSpectrum(owner->GetChannel(channel), out, kind, shaping.GetDeharmonize(), *readout);
}

AnalyzerGraphs::AnalyzerGraphs(Analyzer& owner) : analyzer(owner) {
  ConstructAnalyzerCurves(curves);
  // The graphs hold pointers into the analyzer's settings, so a changed slope, gain or decay
  // reaches them without a push. The analyzer therefore has to outlive this object.
  auto point = [&](SpectrumCurve& curve, bool smoothed) {
    CurveShaping& s = curve.shaping;
    s.slope = &analyzer.Slope;
    s.gain = &analyzer.Gain;
    s.deharmonize = &analyzer.Deharmonize;
    // The sonogram is wired without the smoothing bank; the statistic curves and the comparison
    // share it.
    s.smoother = smoothed ? &analyzer.SmoothingBank : nullptr;
    s.viewType = &analyzer.ViewType;
    s.maximizedSmoothing = &analyzer.MaximizedSmoothing;
    s.normalize = &analyzer.Normalize;
    s.normalizeAbove0 = &analyzer.NormalizeAbove0;
    s.peakMaximum = &analyzer.PeakMaximum;
    s.usePeakMaximum = &analyzer.UsePeakMax;
    curve.decay = &analyzer.Decay;
    curve.owner = &analyzer;
  };
  for (int32_t i = 0; i < kCurves; ++i) {
    point(curves[i], true);
    // The index splits into channel and kind: curve 5 is channel 1 of kind 2.
    curves[i].channel = i & 1;
    curves[i].kind = i / 2;
    curves[i].SetFlag(YGraph::GraphVisible, false);
  }
  point(comparison, true);
  comparison.stored = analyzer.ComparisonCurve;
  comparison.SetFlag(YGraph::GraphVisible, false);
  point(sonogram, false);
  sonogram.SetFlag(YGraph::GraphVisible, false);
  {
    AnalyzerChannel& first = analyzer.GetChannel(0);
    first.AddListener(&sonogram.listener);
  }
  // Registered once the graphs are wired, because the set-up started below may already call back
  // into them.
  analyzer.Displays = this;
  // An owner without displays left its set-up for now.
  analyzer.SetupDeferred();
}

AnalyzerGraphs::~AnalyzerGraphs() {
  // The audio thread asks whether anything is shown: nothing is, from here on.
  viewCount.store(0, std::memory_order_release);
  // Cleared only while it still points here, so that displays registered with the analyzer later
  // on are not cut off.
  if (analyzer.Displays == this) analyzer.Displays = nullptr;
  while (editors.count > 0) DetachGraphEditor(*editors[editors.count - 1]);
  sonogram.listener.Unregister();
}

void AnalyzerGraphs::SetVisibility(const bool shown[8], bool showSonogram, bool showComparison) {
  for (int32_t i = 0; i < kCurves; ++i) curves[i].SetFlag(YGraph::GraphVisible, shown[i]);
  sonogram.SetFlag(YGraph::GraphVisible, showSonogram);
  comparison.SetFlag(YGraph::GraphVisible, showComparison);
}

void AnalyzerGraphs::ClearSonogram() { sonogram.Clear(); }

// Marks the editors for repainting and computes nothing itself; the paint handler brings the
// curves up to date.
void AnalyzerGraphs::Refresh() {
  for (YGraphEditor* editor : editors) editor->Invalidate();
}

void AnalyzerGraphs::ApplyDisplaySettings(Analyzer& a) {
  const bool two = a.IsAnalysingTwoChannels();
  int32_t colourIndex = 0;
  for (int32_t k = 0; k < kStatisticKindCount; ++k) {
    const AnalyzerGraphSettings& r = a.TraceStyles[k];
    // With one channel analysed the channel-0 curve takes Color1; with two, the pair is told apart
    // by Color0 and Color1. The peaks setting goes to the channel-0 curve alone.
    ApplyRecord(curves[2 * k], r, a, r.Peaks, two ? r.Color0 : r.Color1, colourIndex);
    ApplyRecord(curves[2 * k + 1], r, a, false, r.Color1, colourIndex);
  }
  // The comparison's record follows those of the statistic kinds in the same array.
  ApplyRecord(comparison, a.TraceStyles[kStatisticKindCount], a, false,
              a.TraceStyles[kStatisticKindCount].Color0, colourIndex);
  sonogram.alphaFactor = a.Alpha * a.SonogramAlpha;
  sonogram.AlphaFactor = sonogram.alphaFactor;
  const double floor = a.ResolutiondB;
  // Level ranges and scales are rewritten only when the floor differs from the one last applied,
  // so a mere colour change leaves the editors' ranges as they stand.
  const bool floorChanged = floor != appliedFloor;
  appliedFloor = floor;
  if (floorChanged) levelScale.SetUnitRange(floor, 0.0, 10, YString("dB"));
  const bool primary = (a.Flags & Analyzer::kPrimaryLevelAxis) != 0;
  for (YGraphEditor* editor : editors) {
    if (primary && floorChanged) {
      editor->YRange[0] = floor;
      editor->YRange[1] = 0.0;
      editor->YAxisScale = &levelScale;
    }
    if (editor->Option1(YGraphEditor::ShowLabelsRight) && floorChanged) {
      editor->RightRange[0] = floor;
      editor->RightRange[1] = 0.0;
      editor->RightAxisScale = &levelScale;
    }
    // A colour with alpha 0 counts as unset and leaves the editor's own in place.
    if ((a.AxisColor >> 24) != 0) editor->LabelColor = a.AxisColor;
    if ((a.GridColor >> 24) != 0) editor->GridColor = a.GridColor;
    editor->Invalidate();
  }
}

void AnalyzerGraphs::AddGraphsTo(YGraphEditor& editor) {
  editor.AddGraph(&sonogram, true);
  for (AnalyzerCurve& curve : curves) editor.AddGraph(&curve, true);
  editor.AddGraph(&comparison, true);
  for (SpectrumCurve* extra : extraGraphs) editor.AddGraph(extra, true);
}

void AnalyzerGraphs::AddExtraGraph(SpectrumCurve& graph) {
  for (SpectrumCurve* listed : extraGraphs) {
    if (listed == &graph) return;
  }
  extraGraphs.Add(&graph);
  for (YGraphEditor* editor : editors) editor->AddGraph(&graph, true);
}

void AnalyzerGraphs::RemoveExtraGraph(SpectrumCurve& graph) {
  for (int32_t i = 0; i < extraGraphs.count; ++i) {
    if (extraGraphs[i] != &graph) continue;
    for (YGraphEditor* editor : editors) editor->RemoveGraph(&graph);
    extraGraphs.RemoveAt(i, true, false);
    // Adding refuses duplicates, so the search can stop at the first match; going on would also
    // skip an entry after the removal.
    return;
  }
}

void AnalyzerGraphs::AttachGraphEditor(YGraphEditor& editor) {
  for (YGraphEditor* bound : editors) {
    if (bound == &editor) return;
  }
  editor.PaintEvent.AddHandler(this, &AnalyzerGraphs::OnEditorPaint);
  editor.destroyEvent.AddHandler(this, &AnalyzerGraphs::OnEditorDestroyed);
  AddGraphsTo(editor);
  if ((analyzer.Flags & Analyzer::kLogFrequencyAxis) != 0) {
    // The range is held as logarithms, about 1.3 to 4.3.
    editor.XRange[0] = std::log10(20.0);
    editor.XRange[1] = std::log10(20000.0);
    editor.SetXFormatter(&FrequencyLabel);
    editor.XAxisScale = &analyzer.FrequencyScale;
  }
  if ((analyzer.Flags & Analyzer::kPrimaryLevelAxis) != 0) {
    editor.Options1 |= YGraphEditor::ShowLabelsY;
    editor.YRange[0] = analyzer.ResolutiondB;
    editor.YRange[1] = 0.0;
    editor.SetYFormatter(&DecibelLabel);
  }
  if ((analyzer.Flags & Analyzer::kFrequencyReadout) != 0) editor.SetHintFormatter(&FrequencyReadout);
  if ((analyzer.Flags & Analyzer::kSecondaryLevelAxis) != 0) {
    editor.Options1 |= YGraphEditor::ShowLabelsRight;
    editor.RightRange[0] = analyzer.ResolutiondB;
    editor.RightRange[1] = 0.0;
    editor.SetRightFormatter(&DecibelLabel);
  }
  // Listed before the settings are applied, since ApplyDisplaySettings walks this list and would
  // otherwise pass the new editor by.
  editors.Add(&editor);
  viewCount.store(editors.count, std::memory_order_release);
  editor.BindView(sharedView);
  // No floor at or below 0 dB equals 1.0, so the next call sees a changed floor and writes ranges
  // and scales into the new editor. Editors bound earlier get their level ranges rewritten as
  // well.
  appliedFloor = 1.0;
  ApplyDisplaySettings(analyzer);
}

void AnalyzerGraphs::DetachGraphEditor(YGraphEditor& editor) {
  int32_t at = -1;
  for (int32_t i = 0; i < editors.count; ++i) {
    if (editors[i] == &editor) at = i;
  }
  if (at < 0) return;
  editor.PaintEvent.RemoveHandlersOf(this);
  editor.destroyEvent.RemoveHandlersOf(this);
  // Scales and the hint formatter are taken back only where they are still the ones set here; a
  // scale the editor was given elsewhere stays. Left in place, these pointers could outlive the
  // objects they refer to.
  if (editor.RightAxisScale == &levelScale) editor.RightAxisScale = nullptr;
  if (editor.YAxisScale == &levelScale) editor.YAxisScale = nullptr;
  if (editor.HintFormatter == &FrequencyReadout) editor.SetHintFormatter(nullptr);
  if (editor.XAxisScale == &analyzer.FrequencyScale) editor.XAxisScale = nullptr;
  // Every editor that lists a graph lets go of it, whichever of them owns it.
  editor.RemoveGraph(&sonogram);
  for (AnalyzerCurve& curve : curves) editor.RemoveGraph(&curve);
  editor.RemoveGraph(&comparison);
  for (SpectrumCurve* extra : extraGraphs) editor.RemoveGraph(extra);
  editors.RemoveAt(at, true, false);
  viewCount.store(editors.count, std::memory_order_release);
  HandOver(&editor);
}

void AnalyzerGraphs::UpdateDisplayMaximum() {
  // The lock is held over the whole pass, so the refreshed curves and the maximum stored at the
  // end belong together.
  YLock guard(analyzer.Lock, true, true);
  float maximum = 0.0f;
  for (AnalyzerCurve& curve : curves) {
    if (curve.Has(YGraph::GraphVisible)) maximum = std::max(maximum, curve.Refresh());
  }
  if (comparison.Has(YGraph::GraphVisible)) maximum = std::max(maximum, comparison.Refresh());
  for (SpectrumCurve* extra : extraGraphs) {
    if (extra->Has(YGraph::GraphVisible) && extra->shaping.peakMaximum == &analyzer.PeakMaximum) {
      maximum = std::max(maximum, extra->Refresh());
    }
  }
  // The sonogram takes part by SonogramActive, not by its visible flag as the curves do.
  if (analyzer.SonogramActive) maximum = std::max(maximum, sonogram.Refresh());
  displayMaximum = maximum;
  // The shaping of the curves points at this value, so normalising uses the maximum just found.
  analyzer.PeakMaximum = maximum;
}

void AnalyzerGraphs::OnEditorPaint(YEventArgs* args) {
  static_cast<void>(args);
  UpdateDisplayMaximum();
}

void AnalyzerGraphs::OnEditorDestroyed(YEventArgs* args) {
  // The control base fires this from its destructor: the editor's own part is gone (it has
  // already let go of the graphs), so only the binding's side is undone here.
  const void* sender = args != nullptr ? args->sender : nullptr;
  for (int32_t i = 0; i < editors.count; ++i) {
    // The address is taken as that of the control base before it becomes a plain pointer, because
    // a base part may lie at another address than the whole editor.
    if (static_cast<const void*>(static_cast<YControl*>(editors[i])) != sender) continue;
    YGraphEditor* gone = editors[i];
    editors.RemoveAt(i, true, false);
    viewCount.store(editors.count, std::memory_order_release);
    HandOver(gone);
    return;
  }
}

// The departed editor must already be off the list, or it could be chosen as its own successor. It
// may be half destroyed, so its pointer is compared and not followed.
void AnalyzerGraphs::HandOver(YGraphEditor* gone) {
  // A graph belongs to the editor that added it last; another bound editor takes over those
  // of the one that went, so that their destructors still reach it.
  YGraphEditor* next = editors.count > 0 ? editors[editors.count - 1] : nullptr;
  auto hand = [&](YGraph& graph) {
    // A graph whose owner was already cleared is handed on too; one owned by another editor stays
    // there. With no editor left the owner becomes null.
    if (graph.Owner == gone || graph.Owner == nullptr) {
      graph.Owner = next;
      graph.ChildPainter = nullptr;
    }
  };
  hand(sonogram);
  for (AnalyzerCurve& curve : curves) hand(curve);
  hand(comparison);
  for (SpectrumCurve* extra : extraGraphs) hand(*extra);
}

YGraphEditor* AnalyzerGraphs::CreateDisplay(YControl* parent) {
  auto* editor = new YGraphEditor(parent, YString("Graph"));
  editor->controlType = kControlNoBackground;
  // Cleared before attaching, so that AttachGraphEditor installs no frequency readout. The flag
  // belongs to the analyzer, so editors bound later go without it as well.
  analyzer.Flags &= static_cast<uint8_t>(~Analyzer::kFrequencyReadout);
  AttachGraphEditor(*editor);
  // A plain display: no zoomers and no gestures.
  editor->Options1 &=
      static_cast<uint8_t>(~(YGraphEditor::ShowZoomerX | YGraphEditor::ShowZoomerY |
                             YGraphEditor::RectZoomDrag | YGraphEditor::ScrollDrag));
  editor->Options2 &= static_cast<uint8_t>(~YGraphEditor::ValueHint);
  return editor;
}

void YEditorAnalyzer::Process(float** first, float** second, float** third, int32_t count,
                              int32_t channels) {
  analyzer.Process(first, second, third, count, channels);
}

bool YEditorAnalyzer::IsShowing() const {
  return graphs.HasAttachedViews() && (analyzer.Active || analyzer.SonogramActive);
}

void YEditorAnalyzer::RefreshDisplays() { graphs.Refresh(); }

void YEditorAnalyzer::Setup(double rate, bool flag) {
  static_cast<void>(flag);
  analyzer.Setup(rate);
}
