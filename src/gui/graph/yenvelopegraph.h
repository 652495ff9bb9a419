#pragma once
// The graph that shows one envelope in a graph editor and lets the user edit it with the
// mouse, touch contacts, the wheel and keys. It owns or borrows the envelope, samples it
// through an evaluator of its own, keeps one interaction record per pointer and announces
// every edit through the envelope's Changed event.
//
// The audio thread may read the envelope at any time through its own evaluator: every edit
// here holds the envelope's lock exclusively, every read (hit tests, painting's copy) holds it
// shared, and the Changed event runs after the lock is released.
#include <cstdint>

#include "core/yarray.h"
#include "core/yintlimits.h"
#include "core/ylock.h"
#include "dsp/analysis/yscale.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "gui/graph/ygraph.h"

class YDrawer;

// How presets reach an envelope.
class YEnvelopeSource {
 public:
  virtual YEnvelope* GetEnvelope() = 0;
  // Null without an envelope.
  virtual YLockable* GetEnvelopeLock() = 0;
  // Announces a change of the whole envelope.
  virtual void EnvelopeChanged() = 0;

 protected:
  ~YEnvelopeSource() = default;
};

// The interaction of one pointer (the mouse, or a touch contact).
struct YEnvelopeGraphPointer {
  // Drag kinds.
  static constexpr int32_t kArea = 0;
  static constexpr int32_t kPoint = 1;
  static constexpr int32_t kSelection = 2;
  static constexpr int32_t kCurvature = 3;
  static constexpr int32_t kLine = 4;
  static constexpr int32_t kSmoothLeft = 5;
  static constexpr int32_t kSmoothRight = 6;

  void Reset(YPoint at) {
    index = -1;
    kind = kPoint;
    changed = 0;
    last = at;
    fine = 0;
  }
  bool IsActive() const { return index >= 0; }

  int32_t index = -1;
  int32_t kind = kPoint;
  uint8_t changed = 0;
  YPoint last;
  uint8_t fine = 0;
};

class YEnvelopeGraph;
using YEnvelopePointText = YString (*)(YEnvelopeGraph& graph, const YEnvelopePoint& point);
// Opens the envelope graph's menu for the points (the menu comes with the envelope tools).
using YEnvelopeGraphMenuRunner = void (*)(YGraphEditor& editor, YEnvelopeGraph& graph, YPoint position,
                                         YArray<YEnvelopePoint*>& points, bool insertingAllowed);

class YEnvelopeGraph : public YGraph, public YEnvelopeSource {
 public:
  static constexpr int32_t kPointerCount = 16;
  // Bits of Options.
  static constexpr uint8_t kOwnsEnvelope = 0x01;
  static constexpr uint8_t kFillArea = 0x10;

  YEnvelopeGraph();
  ~YEnvelopeGraph() override;

  // ---- YGraph ----

  bool ExpandsPresetItems() const override { return true; }
  bool GetPresetCaption(const YXmlItem& element, YCaptionHandle& caption) override;
  bool SavePreset(YXmlItem& element, int32_t number, YControl* window, bool skipPrompt,
                  const YString& presetName) override;
  bool LoadPreset(YXmlItem& tree, YControl* window) override;
  void GetRange(double& minX, double& maxX, double& minY, double& maxY) override;
  void Paint(YGraphEditor& editor, YDrawer& drawer) override;
  int32_t ProcessEvent(YGraphEditor& editor, YControlEvent& event) override;
  int32_t GetCursorAt(YGraphEditor& editor, YPoint point) override;
  void StoreHelpInfo(YXmlItem& item) override;
  // The graph's menu for the points it would open for (the selected ones, else all) as a
  // sub-window of the manual; not in the manual's mode 2.
  void WriteManualSection(YGraphEditor& editor, YManualWriter& writer) override;
  void UpdateTransform(YGraphEditor& editor) override;
  bool SaveState(YXmlItem& item) override;
  void LoadState(const YXmlItem& item) override;

  // ---- YEnvelopeSource ----

  YEnvelope* GetEnvelope() override { return envelope; }
  YLockable* GetEnvelopeLock() override { return envelope != nullptr ? envelope->Lock : nullptr; }
  void EnvelopeChanged() override { NotifyEnvelopeChanged(); }

  // ---- envelope and mapping ----

  // Shows the envelope; with own the graph deletes it later.
  void SetEnvelope(YEnvelope* shown, bool own);
  void CreateEnvelope();
  void UpdateUnitScales(YGraphEditor& editor);
  double ToPixelX(double x) const { return Transform.ToPixelX(x); }
  double ToPixelY(double y) const { return Transform.ToPixelY(y); }
  double PixelToX(YGraphEditor& editor, double px, bool snap);
  double PixelToY(YGraphEditor& editor, double py, bool snap);
  // x0, y0, x1, y1 of the visible part of the envelope.
  void GetVisibleRange(YGraphEditor& editor, double range[4]);
  // The curvature handle of segment index, in envelope units; the lock is taken shared.
  YPointF GetCurvatureHandle(int32_t index);

  // ---- hit tests (the lock taken shared; -1 for none) ----

  int32_t HitTestPoint(YGraphEditor& editor, bool touch, YPoint p);
  int32_t HitTestCurvatureHandle(YGraphEditor& editor, bool touch, YPoint p);
  int32_t HitTestLine(YGraphEditor& editor, bool touch, YPoint p);
  // leftSide tells which of the point's two handles was hit.
  int32_t HitTestSmoothing(YGraphEditor& editor, bool touch, YPoint p, bool& leftSide);

  // ---- edits ----

  void NotifyEnvelopeChanged() { NotifyPointChanged(-1); }
  // Bumps the change counter under the lock, then runs Changed with the index, which is -1
  // when it does not name a point of the envelope.
  void NotifyPointChanged(int32_t index);
  void InsertPointAt(YGraphEditor& editor, int32_t pointer, int32_t px, int32_t py, int32_t direction, bool onCurve);
  int32_t DeletePointAt(YGraphEditor& editor, int32_t pointer, YPoint p);
  void DrawStroke(YGraphEditor& editor, int32_t pointer, int32_t x, int32_t y, int32_t lastX);
  void EraseStroke(YGraphEditor& editor, int32_t pointer, int32_t x, int32_t lastX);
  void NotifyDrag(YEnvelopeGraphPointer& record);
  // The selected points in list order, or all points when none is selected.
  void CollectMenuPoints(YArray<YEnvelopePoint*>& points);
  void ShowMenu(YGraphEditor& editor, YPoint position, YArray<YEnvelopePoint*>& points, bool insertingAllowed);
  static YEnvelopeGraphMenuRunner& MenuRunner();

  // ---- fields ----

  YEnvelope* envelope = nullptr;
  YGraphTransform Transform;
  YEnvelopeGraphPointer Pointers[kPointerCount];
  double AreaRect[4] = {0, 0, 0, 0};
  int32_t MinPointCount = 0;
  int32_t MaxPointCount = kNoLimit;
  YEnvelopePointText PointText = nullptr;
  YEnvelopeEvaluator Evaluator;
  int32_t StepCount = -1;
  double StepValues[32] = {};
  YCriticalSection ScaleLockSection;
  YScale UnitScales[2];
  YPointFArray Polygon;
  uint8_t Options = 0x14;

 private:
  // The same without taking the lock; the caller holds it.
  YPointF CurvatureHandleOf(const YEnvelope& shown, YEnvelopeEvaluator& evaluator, int32_t index) const;
  int32_t PointAtLocked(YGraphEditor& editor, bool touch, YPoint p) const;
  int32_t HandleAtLocked(YGraphEditor& editor, bool touch, YPoint p);
  int32_t LineAtLocked(YGraphEditor& editor, bool touch, YPoint p);
  int32_t SmoothingAtLocked(YGraphEditor& editor, bool touch, YPoint p, bool& leftSide) const;
  int32_t IndexOf(const YEnvelopePoint* point) const;
  // Drag steps of ProcessEvent; each returns with the record's fine flag set as it wants.
  void MovePoints(YGraphEditor& editor, YEnvelopeGraphPointer& record, const YControlEvent& event, YPoint p);
  void DragCurvature(YGraphEditor& editor, YEnvelopeGraphPointer& record, const YControlEvent& event, YPoint p);
  void DragLine(YGraphEditor& editor, YEnvelopeGraphPointer& record, const YControlEvent& event, YPoint p);
  void DragSmoothing(YGraphEditor& editor, YEnvelopeGraphPointer& record, YPoint p);
  int32_t OnMove(YGraphEditor& editor, YEnvelopeGraphPointer& record, const YControlEvent& event, YPoint p);
  int32_t OnRightUp(YGraphEditor& editor, YEnvelopeGraphPointer& record, const YControlEvent& event, YPoint p);
  int32_t OnDoubleClick(YGraphEditor& editor, YEnvelopeGraphPointer& record, YPoint p, bool touch);
  int32_t OnWheel(YGraphEditor& editor, const YControlEvent& event, YPoint p, bool touch);
  YString PointReadout(YGraphEditor& editor, const YEnvelopePoint& point);
};

// The envelope's curve across the drawer's whole surface, in the drawer's style colour 1.
void PaintEnvelopeThumbnail(const YEnvelope& shown, YDrawer& drawer, YBlendMode mode);
