#pragma once
// Graphs that an editor draws over or beside its data graphs: lines that mark a value on one
// axis and can be dragged, with a name tag at the line, and a filled X interval that the
// mouse can select. Their owners point them at their own values and listen to their change
// events.
#include <cstdint>

#include "core/yevent.h"
#include "gui/graph/ygraph.h"

// The base of the markers: ranges, the standard two-axis transform and the drag state.
class YCurveGraph : public YGraph {
 public:
  YCurveGraph();

  void UpdateTransform(YGraphEditor& editor) override;
  // Draws Name in a tag at the line (vertical: orientation 1) and stores the tag as the
  // label rectangle; line is the line's rectangle and becomes the tag's.
  void PaintLabelTag(YGraphEditor& editor, YDrawer& drawer, YRect& line, int32_t orientation);

  double XRange[2] = {0, 1};
  double YRange[2] = {0, 1};
  YGraphTransform Transform;
  YRect LabelRect;
  int32_t DragPointer = -1;
  double* Value = nullptr;
  YEvent<YEventArgs> ChangeEvent;
  uint8_t ValueHint = 1;
  // 0 at the start of the line (top or left), 1 at its end.
  double TagPosition = 0.0;
  // 0 centred on the line, -1 before it (left of a vertical, below a horizontal line), 1 after.
  int8_t TagSide = 0;
  bool ThickLine = false;
  YPoint DragPoint;
  int32_t GrabOffset = 0;
};

// A draggable line at one value: vertical (YPositionMarker) or horizontal (YLevelMarker).
class YValueMarker : public YCurveGraph {
 public:
  explicit YValueMarker(bool vertical);

  void Paint(YGraphEditor& editor, YDrawer& drawer) override;
  int32_t ProcessEvent(YGraphEditor& editor, YControlEvent& event) override;
  int32_t GetCursorAt(YGraphEditor& editor, YPoint point) override;

  // Value to axis units and back, and the hint text of a value.
  virtual double ToAxis(double value) { return value; }
  virtual double FromAxis(double axis) { return axis; }
  virtual YString GetValueText(YGraphEditor& editor, double value);

  // The line's pixel position, as painted.
  double LinePixel();

 private:
  bool NearLine(YGraphEditor& editor, YPoint p);
  const bool vertical;
};

class YPositionMarker : public YValueMarker {
 public:
  YPositionMarker() : YValueMarker(true) {}
};

class YLevelMarker : public YValueMarker {
 public:
  YLevelMarker() : YValueMarker(false) {}
};

// The level marker of the modulators' meters: -80 dB to 0 dB over the axis, the value in dB.
class YLevelMarkerGraph : public YLevelMarker {
 public:
  double ToAxis(double value) override { return value * 0.0125 + 1; }
  double FromAxis(double axis) override { return axis * 80 - 80; }
};

// A filled X interval between two values that the mouse can select.
class YRangeGraph : public YCurveGraph {
 public:
  YRangeGraph();

  void Paint(YGraphEditor& editor, YDrawer& drawer) override;
  int32_t ProcessEvent(YGraphEditor& editor, YControlEvent& event) override;
  int32_t GetCursorAt(YGraphEditor& editor, YPoint point) override { return YGraph::GetCursorAt(editor, point); }

  virtual double ToAxis(double value) { return value; }
  virtual double FromAxis(double axis) { return axis; }

  double StartValue = 0;
  double* Start = &StartValue;
  double EndValue = 0;
  double* End = &EndValue;
  uint8_t HasInterval = 1;
  bool Interactive = false;
};

// The meters panel's row of four curve graphs with the curve-graph defaults.
struct YMeterGraphs {
  YCurveGraph graphs[4];
};
