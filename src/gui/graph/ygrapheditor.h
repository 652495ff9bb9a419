#pragma once
// The control that shows one or more graphs on shared axes: a plot with an X label band
// below, a Y label band on the left and an optional right band, a horizontal zoomer below and
// a vertical one on the right that choose the visible part of the axes (the view window),
// grid lines, crosshair, a hint box and help texts. Painting is in ygrapheditor_paint.cpp,
// mouse and keys in ygrapheditor_input.cpp.
#include <cstdint>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/yintlimits.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "gui/controlbase/ycontrol.h"
#include "gui/controls/ybound.h"
#include "gui/graph/ygraph.h"
#include "io/yarchive.h"

class YDrawer;
class YFont;
class YScaleInterface;
struct YManualWriter;
class YZoomer;

class YGraphEditor;
using YValueTextCallback = YString (*)(YGraphEditor& editor, double value);
using YHintTextCallback = YString (*)(YGraphEditor& editor, const double* xy);

// A view an owner keeps between runs: the window as fractions and the zoomers' locks.
struct YGraphView {
  double MinX = 0, MaxX = 1, MinY = 0, MaxY = 1;
  uint8_t LX = 0, LY = 0;

  // Saves or loads the record in the sub-element elementName of the archive's item; a
  // default view leaves no element behind. Loaded windows are held inside 0..1 with at least
  // 1e-10 of width, and a value that is not a number counts as missing.
  void Store(YArchive& archive, const char* elementName);
};

class YGraphEditor : public YControl {
 public:
  // Option byte 1.
  static constexpr uint8_t RectZoomDrag = 0x01;
  static constexpr uint8_t ScrollDrag = 0x02;
  static constexpr uint8_t ShowZoomerX = 0x04;
  static constexpr uint8_t ShowZoomerY = 0x08;
  static constexpr uint8_t ShowLabelsX = 0x10;
  static constexpr uint8_t ShowLabelsY = 0x20;
  static constexpr uint8_t ShowLabelsRight = 0x40;
  static constexpr uint8_t LabelsYFollowView = 0x80;
  // Option byte 2.
  static constexpr uint8_t LabelsRightFollowView = 0x01;
  static constexpr uint8_t GridLinesX = 0x02;
  static constexpr uint8_t GridLinesY = 0x04;
  static constexpr uint8_t AxisLines = 0x08;
  static constexpr uint8_t DiagonalRising = 0x10;
  static constexpr uint8_t DiagonalFalling = 0x20;
  static constexpr uint8_t ValueHint = 0x40;
  static constexpr uint8_t CrosshairVertical = 0x80;
  // Option byte 3.
  static constexpr uint8_t CrosshairHorizontal = 0x01;

  // HintPos meaning "next to the mouse".
  static constexpr int32_t kHintAtMouse = kInt32Max;

  YGraphEditor(YControl* parent, const YString& name);
  ~YGraphEditor() override;

  // ---- graphs ----

  // Appends the graph; with takeRange the first graph's ranges become the axis ranges.
  void AddGraph(YGraph* graph, bool takeRange);
  // Takes the graph out of the list and forgets being its owner (its destructor calls this).
  void RemoveGraph(YGraph* graph);
  int32_t GetGraphCount() const { return Graphs.count; }
  YGraph* GetGraph(int32_t index) const { return Graphs[index]; }

  // ---- formatters ----

  void SetXFormatter(YValueTextCallback callback);
  void SetYFormatter(YValueTextCallback callback);
  void SetRightFormatter(YValueTextCallback callback);
  void SetHintFormatter(YHintTextCallback callback);
  static YString DefaultHintFormatter(YGraphEditor& editor, const double* xy);
  static YString FormatPercentCallback(YGraphEditor& editor, double value);
  static YString FormatTimeCallback(YGraphEditor& editor, double value);
  YString FormatX(double value) { return XLabelFormatter(*this, value); }
  YString FormatY(double value) { return YLabelFormatter(*this, value); }
  // The readout of a pixel position of the plot, through HintFormatter.
  YString GetPositionText(double px, double py);

  // ---- view and layout ----

  // The view from the zoomers, then every graph's transform.
  void ApplyZoomers();
  void UpdatePlotRect();
  // Shares the view with an owner's record; every gesture writes into it from then on.
  void BindView(YGraphView& view);
  void HideDecorations();
  // Zoom steps of the wheel and Alt double clicks; mask bit 1 X, bit 2 Y.
  void ZoomInAt(YPoint point, uint8_t mask);
  void ZoomOutAt(YPoint point, uint8_t mask);
  // The fractions of the axis ranges under a point of the editor.
  double FractionX(double x) const;
  double FractionY(double y) const;
  bool InPlot(YPoint p) const {
    return p.x >= PlotRect.left && p.x <= PlotRect.right && p.y >= PlotRect.top && p.y <= PlotRect.bottom;
  }
  bool Option1(uint8_t bit) const { return (Options1 & bit) != 0; }
  bool Option2(uint8_t bit) const { return (Options2 & bit) != 0; }

  // ---- painting helpers for graphs ----

  // A hint for this paint only, next to the mouse; colour 0 uses the style's contrast.
  void SetHintText(const YString& text, YColor colour);
  // The nearest grid value of the last paint as a fraction; the argument without any.
  double SnapToGridX(double x);
  double SnapToGridY(double y);
  static void DrawSelectionRect(YDrawer& drawer, YRect rect, int32_t colourId);
  YRect PlaceHintBox(YPoint anchor, YExtent size, bool offsetX, bool offsetY) const;
  static void DrawHintBox(YDrawer& drawer, const YString& text, YColor& textColour, YColor boxColour,
                          YFont* font, YRect rect);
  void DrawHint(YDrawer& drawer, const YString& text, YColor colour, YPoint position);
  static YColor ContrastColor(YColor colour);
  // Wheel steps: one per notch, and one for a delta below a notch (0 for none).
  static int32_t WheelSteps(int32_t delta) {
    if (delta >= 120 || delta <= -120) return delta / 120;
    return delta > 0 ? 1 : delta < 0 ? -1 : 0;
  }

  // ---- YControl ----

  void Paint(YDrawer& drawer) override;
  int32_t ProcessEvent(YControlEvent& event) override;
  int32_t GetCursorAt(YPoint point, const YCursorImage*& description) override;
  void UpdateGeometry() override;
  void Actualise() override;
  YExtent GetMinimalSize() override;
  uint8_t GetPlasticFlags() override { return 3; }
  bool SaveWindowState(YXmlItem& state) override;
  void LoadWindowState(const YXmlItem& state) override;
  void PrepareForManual() override;
  void StoreHelpInfo(YXmlItem& item) const;
  // The editor's share of the manual walk: its graphs' sections one heading level deeper
  // (not while the export leaves editors' sub-windows out), then ManualSectionEvent with
  // the writer as data. The manual walk runs it inside the editor's own section, below its
  // description (the control's manual slot runs after the walk, too late for the headings).
  void WriteGraphSections(YManualWriter& writer);

  // ---- fields ----

  YArray<YGraph*> Graphs;
  YRect PlotRect;
  YRect FrameRect;
  YRect ChildRect;
  YBoundDouble XStart, XEnd, YStart, YEnd;
  YValueTextCallback XLabelFormatter = &FormatPercentCallback;
  YValueTextCallback YLabelFormatter = &FormatPercentCallback;
  YValueTextCallback RightLabelFormatter = &FormatPercentCallback;
  YHintTextCallback HintFormatter = &DefaultHintFormatter;
  YZoomer* ZoomerX = nullptr;
  YZoomer* ZoomerY = nullptr;
  YArray<double> GridValuesX;
  YArray<double> GridValuesY;
  bool GridSortedX = false;
  bool GridSortedY = false;
  // x0, y0, x1, y1 of a drag, as fractions of the ranges.
  double ZoomRect[4] = {0, 0, 0, 0};
  // Run at the start of every paint with the editor as sender.
  YEvent<YEventArgs> PaintEvent;
  YEvent<YEventArgs> ManualPrepareEvent;
  YEvent<YEventArgs> ManualSectionEvent;
  uint8_t Options1 = 0xBC;
  uint8_t Options2 = 0x0F;
  uint8_t Options3 = 0;
  double XRange[2] = {0, 1};
  double YRange[2] = {0, 1};
  double RightRange[2] = {0, 1};
  YPoint MousePos;
  YScaleInterface* XAxisScale = nullptr;
  YScaleInterface* YAxisScale = nullptr;
  YScaleInterface* RightAxisScale = nullptr;
  YScaleInterface* XScaleOverride = nullptr;
  YScaleInterface* YScaleOverride = nullptr;
  YScaleInterface* RightScaleOverride = nullptr;
  YLockable* ScaleLock = nullptr;
  int32_t MinLabelSpacingX = 60;
  int32_t MinLabelSpacingY = 30;
  int32_t SubdivisionsX = 4;
  int32_t SubdivisionsY = 4;
  YColor LabelColor = 0;
  YColor GridColor = 0;
  YString HintText;
  YColor HintColor = 0xFFFFFFFFu;
  YPoint HintPos{kHintAtMouse, kHintAtMouse};

 private:
  struct Margins {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
  };
  Margins GetMargins() const;
  void UpdateTransforms();
  void OnZoomerChange(YEventArgs* args);
  double SnapToGrid(YArray<double>& values, bool& sorted, double x);
  void PaintAxis(YDrawer& drawer, int32_t axis, YColor labelColour, YColor major, YColor minor, YFont* font,
                 int32_t sx, int32_t sy);
  void PaintFallbackLabels(YDrawer& drawer, int32_t axis, YColor labelColour, YFont* font, int32_t sx, int32_t sy);
  void PaintFallbackGrid(YDrawer& drawer, int32_t axis, YColor major, YColor minor, int32_t sx, int32_t sy);
  int32_t ProcessZoomGesture(YControlEvent& event, YPoint p, bool& handled);
};

// Paints one graph of an editor in software drawing, with the editor's coordinates.
class YGraphChildPainter : public YControl {
 public:
  YGraphChildPainter(YGraphEditor* editor, YGraph* graph);
  void Paint(YDrawer& drawer) override;

  YGraphEditor* editor;
  YGraph* graph;
};
