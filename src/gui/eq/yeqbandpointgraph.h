#pragma once
// The part of the EQ display the user touches: every band is a handle at (frequency, gain)
// with guide lines to the axes, a width bar for its Q and a ring while it is selected; drags
// move bands (a group of selected bands together), the wheel and the width bars change their
// Q, a double click switches a band on or off or brings a switched-off band back at the
// mouse, and a rubber band selects. The bands belong to the EQ model; this graph only edits
// them, under the EQ's lock.
#include <cstdint>

#include "core/yevent.h"
#include "core/ylock.h"
#include "dsp/eq/yeqband.h"
#include "gui/graph/ygraph.h"
#include "gui/image/yalphamask.h"

class YDrawer;
class YEqGraph;
class YGraphEditor;
struct YControlEvent;

// The argument of the point events: the graph as sender and the point's index; the press
// events also carry the input that caused them.
struct YPointEventArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  void* data = nullptr;
  int32_t index = -1;
  const YControlEvent* input = nullptr;
};

// The state of one input pointer (the mouse is pointer 0).
struct YPointDragState {
  int32_t PointIndex = -1;
  int32_t WidthIndex = -1;
  // The width bar was grabbed left of its point.
  bool Reverse = false;
  bool Selecting = false;
  int32_t DragX = 0;
  int32_t DragY = 0;
  // The points a drag changed, reported when it ends.
  uint64_t ChangedPoints[4] = {0, 0, 0, 0};

  void Reset() { *this = YPointDragState{}; }
  void MarkChanged(int32_t index) {
    if (index >= 0 && index < 256) ChangedPoints[index >> 6] |= uint64_t{1} << (index & 63);
  }
};

// The ten colours the bands are drawn in, band i in entry i.
extern const YColor kEqBandPalette[10];

class YPointEditGraph : public YGraph {
 public:
  static constexpr int32_t kPointers = 16;
  using HintProvider = YString (*)(YPointEditGraph& graph, YEqBand& band);

  explicit YPointEditGraph(YEqBandList& bands);
  ~YPointEditGraph() override;

  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;
  int32_t ProcessEvent(YGraphEditor& editor, YControlEvent& event) override;
  int32_t GetCursorAt(YGraphEditor& editor, YPoint point) override;
  void StoreHelpInfo(YXmlItem& item) override;
  void UpdateTransform(YGraphEditor& editor) override;

  // The point whose handle is within 1.5 radii of (x, y) in both directions: the first
  // enabled one in list order, else the last one found; -1 for none.
  int32_t HitPoint(int32_t x, int32_t y);
  // The first enabled point with a width bar under (x, y); sets the pointer's Reverse.
  int32_t HitWidthBar(int32_t x, int32_t y, int32_t pointer);
  // The pixel position of a band, truncated.
  YPoint PointPixel(const YEqBand& band) const;
  int32_t CountSelected() const;

  YEqBandList& Bands;
  YGraphTransform Transform;
  YPointDragState DragStates[kPointers];
  double SelectionAnchor[2] = {0, 0};
  double SelectionCorner[2] = {0, 0};
  int32_t RightPressIndex = -1;
  int32_t BaseRadius = 8;
  int32_t Radius = 8;
  // The short and the long end of a width bar from the point, display-scaled at the last
  // paint.
  int32_t S10 = 18;
  int32_t S50 = 58;
  HintProvider HintTextProvider = nullptr;
  int32_t* SelectedBandTarget = nullptr;
  bool* ListenHeldTarget = nullptr;
  YAlphaMask RingMask;
  // The EQ's lock: edits hold it exclusively, painting shared.
  YLockable* Lock = nullptr;
  // A press on empty space may open a rubber band.
  bool RubberBandEnabled = true;

  YEvent<YPointEventArgs> PointSelected;
  YEvent<YPointEventArgs> PointClicked;
  YEvent<YPointEventArgs> PointContextRequested;
  YEvent<YPointEventArgs> PointChanged;
  YEvent<YPointEventArgs> PointEnabledChanged;
  YEvent<YPointEventArgs> PointPressed;
  YEvent<YPointEventArgs> WidthPressed;

 protected:
  // Help entries the subclass adds after the common ones.
  virtual void StoreExtraHelp(YXmlItem& item) { static_cast<void>(item); }

 private:
  void Raise(YEvent<YPointEventArgs>& event, int32_t index);
  void RaisePressed(YEvent<YPointEventArgs>& event, int32_t index, const YControlEvent& input);
  // PointChanged for index, then for every other selected point when two or more are.
  void RaiseChangedGroup(int32_t index);
  bool Grouped() const { return CountSelected() >= 2; }
  int32_t OnLeftDown(YGraphEditor& editor, YControlEvent& event, YPoint p, YPointDragState& state);
  int32_t OnMove(YGraphEditor& editor, YControlEvent& event, YPoint p, YPointDragState& state);
  int32_t OnLeftUp(YGraphEditor& editor, YPointDragState& state);
  int32_t OnDoubleClick(YGraphEditor& editor, YControlEvent& event, YPoint p, YPointDragState& state);
  int32_t OnWheel(YGraphEditor& editor, YControlEvent& event, YPoint p);
  void PaintBand(YGraphEditor& editor, YDrawer& drawer, int32_t index, YColor graph, int32_t handleMetric,
                 YColor guide);
  void PaintRing(YDrawer& drawer, YPoint centre, YColor colour);
  int32_t ringDiameter_ = 0;
};

// The EQ's band point graph: the bands of its EQ model, and the band-type gesture in its help.
class YEqBandPointGraph : public YPointEditGraph {
 public:
  explicit YEqBandPointGraph(YEqGraph& eq);

  void Paint(YGraphEditor& editor, YDrawer& drawer) override;
  int32_t ProcessEvent(YGraphEditor& editor, YControlEvent& event) override;
  // The bands as "point" children; a load keeps the EQ's band count (see YEqGraph::StoreBands).
  bool SaveState(YXmlItem& item) override;
  void LoadState(const YXmlItem& item) override;

  YEqGraph& Eq;
  // Run after a load changed the bands, so that their owners link them again.
  YEvent<YEventArgs> BandsLoaded;

 protected:
  void StoreExtraHelp(YXmlItem& item) override;
};
