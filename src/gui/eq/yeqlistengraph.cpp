/*
 * Turns the mouse position into the listening state of the EQ model, and converts the cut markers'
 * values between log10 of hertz and axis position. A press, the moves after it and the release all
 * pass through ProcessEvent, with Owner.Listening carrying the gesture from one to the next; Paint
 * reads the same state for its hint.
 */
#include "gui/eq/yeqlistengraph.h"

#include <algorithm>
#include <cmath>

#include "core/ylock.h"
#include "core/yvalueformat.h"
#include "dsp/eq/yeqgraph.h"
#include "gui/eq/yeqbandpointgraph.h"
#include "gui/graph/ygrapheditor.h"
#include "plugin/ycontrolevent.h"

namespace {

using E = YControlEvent;

bool InControl(const YGraphEditor& editor, YPoint p) {
  return p.x >= 0 && p.y >= 0 && p.x <= editor.size.x && p.y <= editor.size.y;
}

// A NaN fails the comparison and comes out as 0.
double Clamp01(double v) { return v > 0 ? std::min(1.0, v) : 0.0; }

}  // namespace

YEqListenGraph::YEqListenGraph(YEqGraph& owner, YPointEditGraph& bandGraph) : Owner(owner), BandGraph(bandGraph) {}

void YEqListenGraph::Paint(YGraphEditor& editor, YDrawer& drawer) {
  static_cast<void>(drawer);
  // The band graph gets a press first, so its rubber band must be off for an auto-listen press on
  // empty space to reach this graph.
  BandGraph.RubberBandEnabled = !Owner.AutoListenEnabled;
  if (!Owner.Listening) return;
  YString text = FormatFrequency(Owner.ListenFrequency);
  text.Append(YString("\n"));
  text.Append(FormatNoteAndCents(Owner.ListenFrequency));
  editor.SetHintText(text, 0);
}

int32_t YEqListenGraph::ProcessEvent(YGraphEditor& editor, YControlEvent& event) {
  const YPoint p{event.position.x - editor.windowPosition.x, event.position.y - editor.windowPosition.y};
  switch (event.type) {
    case E::kLeftDown:
      if (!InControl(editor, p)) return 0;
      if (!Owner.AutoListenEnabled && (event.modifiers & E::kShift) == 0) return 0;
      break;
    case E::kMouseMove:
      if (!Owner.Listening) return 0;
      break;
    case E::kLeftUp:
      if (!Owner.Listening) return 0;
      Owner.Listening = false;
      {
        // The EQ's own sections come back at once, not at the next block; the GUI waits for
        // the lock the audio thread only tries.
        YLock lock(Owner.Lock, true, true);
        Owner.UpdateFilters();
      }
      editor.Invalidate();
      return 1;
    default:
      return 0;
  }
  const YRect& plot = editor.PlotRect;
  // A plot without area would divide by zero below.
  if (plot.right <= plot.left || plot.bottom <= plot.top) return 0;
  Owner.Listening = true;
  const double zx0 = editor.XStart.Get(), zx1 = editor.XEnd.Get();
  const double zy0 = editor.YStart.Get(), zy1 = editor.YEnd.Get();
  const double x = Clamp01(zx0 + (zx1 - zx0) * (p.x - plot.left) / (plot.right - plot.left));
  // The constants are ln 1000 and ln 20: x = 0 gives 20 Hz, 0.5 about 632 Hz and 1 gives 20000 Hz.
  Owner.ListenFrequency = std::exp(x * 6.907755278982137 + 2.995732273553991);
  // Pixels count downwards, so the height is measured from the bottom: with no zoom, 50 pixels up
  // a 200-pixel plot gives 0.25.
  Owner.ListenWidth = Clamp01(zy0 + (zy1 - zy0) * (plot.bottom - p.y) / (plot.bottom - plot.top));
  Owner.Dirty = true;
  editor.Invalidate();
  return 1;
}

double YEqFrequencyMarker::ValueToPosition(double value) {
  // The constants are 1/3 and log10(20)/3, so 1000 Hz, a value of 3, lands at about 0.566.
  return std::min(1.0, std::max(0.0, value * 0.3333333333333333 - 0.4336766652213271));
}

double YEqFrequencyMarker::PositionToValue(double position) {
  return std::min(kEqXMax, std::max(kEqXMin, 3 * position + kEqXMin));
}

YString YEqFrequencyMarker::GetValueText(YGraphEditor& editor, double value) {
  static_cast<void>(editor);
  return FormatFrequency(std::pow(10.0, value));
}
