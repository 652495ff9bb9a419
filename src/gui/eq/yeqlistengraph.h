#pragma once
// Two graphs of the EQ display that work on its frequency axis without a curve of their own:
// the listen cursor, which while the left button is held (with auto-listen on, or with Shift)
// replaces the EQ by one band-pass whose frequency follows the mouse across and whose width
// follows it up and down; and the marker of a cut frequency, a draggable line whose value is
// log10 of hertz.
#include "gui/graph/ygraph.h"
#include "gui/graph/yoverlaygraphs.h"

class YEqGraph;
class YPointEditGraph;

class YEqListenGraph : public YGraph {
 public:
  YEqListenGraph(YEqGraph& owner, YPointEditGraph& bandGraph);

  // Keeps the band graph's rubber band to when auto-listen is off, and shows the listened
  // frequency and note as the hint.
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;
  int32_t ProcessEvent(YGraphEditor& editor, YControlEvent& event) override;

  YEqGraph& Owner;
  YPointEditGraph& BandGraph;
};

// A position marker on the EQ's X axis: its value is log10 of the frequency in hertz.
class YEqFrequencyMarker : public YPositionMarker {
 public:
  double ToAxis(double value) override { return ValueToPosition(value); }
  double FromAxis(double axis) override { return PositionToValue(axis); }
  YString GetValueText(YGraphEditor& editor, double value) override;

  // (v - log10 20) / 3 within 0 .. 1.
  static double ValueToPosition(double value);
  // log10 20 + 3 p within log10 20 .. log10 20000.
  static double PositionToValue(double position);
};
