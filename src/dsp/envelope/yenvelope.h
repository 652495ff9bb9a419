#pragma once
// The shape curve of the framework: an X-ordered list of control points over an X and a Y
// range. Modules, modulators, parameter links, dynamics detectors, EQ bands and the generator
// own envelopes, keep them in their settings and evaluate them on the audio thread through
// their own YEnvelopeEvaluator.
//
// The envelope is not thread-safe by itself. Its owner gives it a lock; editors take it
// exclusively while they change points, evaluators take it shared while they copy them, and
// the change counter tells an evaluator that its segments are stale. Only Store takes the
// lock itself; every other operation here expects its caller to hold it.
#include <cstdint>
#include <memory>

#include "core/yarray.h"
#include "core/yevent.h"
#include "core/ylock.h"
#include "core/ystring.h"
#include "dsp/envelope/yenvelopepoint.h"

struct YArchive;

// The argument of YEnvelope::Changed: the editing control as sender and the index of the one
// point that changed, or -1 for any larger change.
struct YEnvelopeChangeArgs {
  YEventQueue* queue = nullptr;
  void* sender = nullptr;
  void* data = nullptr;
  int32_t pointIndex = -1;

  void* GetSender() const { return sender; }
};

// The owned point pointers; up to 8 live in the record. The list deletes its points.
class YEnvelopePointList : public YArray<YEnvelopePoint*, 8> {
 public:
  YEnvelopePointList() noexcept = default;
  ~YEnvelopePointList() { DeleteAll(true); }

  // Deletes every point; with freeMemory the storage goes too, otherwise it stays for reuse.
  void DeleteAll(bool freeMemory) {
    for (int32_t i = 0; i < count; ++i) {
      delete data[i];
      data[i] = nullptr;
    }
    count = 0;
    if (freeMemory) SetCapacity(0);
  }
};

// The effective values of an envelope's first 32 points, which its point parameters'
// applied values move. Each of the few hundred curves an instance makes held all 32 inline
// (2 KiB a curve), though only a curve with point parameters moves them: a slot here reads as
// a new point until something writes it, and the room reaches only as far as the last slot
// written. Growing allocates, so it happens only where the curve's own writers run (loads,
// editors, set-ups); a curve that gets point parameters takes all 32 slots at once (Reserve,
// before its evaluators read the copies), and from then on nothing moves the storage, so the
// audio thread and readers that do not get the curve's lock may touch it.
class YModulatedPoints {
 public:
  static constexpr int32_t kCount = 32;

  YModulatedPoints() noexcept = default;
  YModulatedPoints(const YModulatedPoints& other) { *this = other; }
  // Every slot of other's (the slots other never wrote read as new points here too).
  YModulatedPoints& operator=(const YModulatedPoints& other);
  ~YModulatedPoints() = default;

  const YEnvelopePoint& operator[](int32_t i) const { return i < size ? points[i] : kNewPoint; }
  // Slot i (below 32), made writable: the room grows to it, so not on the audio thread.
  YEnvelopePoint& Write(int32_t i);
  // Slot i where the room holds it, else null; never allocates.
  YEnvelopePoint* Find(int32_t i) { return i < size ? &points[i] : nullptr; }
  // Room for every slot, so that later writes never move the storage.
  void Reserve() { Grow(kCount); }
  int32_t GetSize() const { return size; }

 private:
  void Grow(int32_t count);

  static const YEnvelopePoint kNewPoint;
  std::unique_ptr<YEnvelopePoint[]> points;
  int32_t size = 0;
};

class YEnvelope {
 public:
  // The number of points whose effective values ModulatedPoints holds.
  static constexpr int32_t kModulatedPointCount = YModulatedPoints::kCount;

  YEnvelope();
  // Deep copies of the points; the same counter and lock; new events without handlers.
  YEnvelope(const YEnvelope& other);
  YEnvelope& operator=(const YEnvelope&) = delete;
  ~YEnvelope() = default;

  // ---- change counter ----

  // A fresh counter from the shared random generator; never -1.
  static int32_t DrawChangeCounter();
  // The value after a bump: 0 for a negative value, else one more (wrapping to the smallest
  // int32), so -1, which evaluators read as "no version", never occurs.
  static int32_t NextChangeCounter(int32_t counter) {
    return counter < 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
  }
  void BumpChangeCounter() { ChangeCounter = NextChangeCounter(ChangeCounter); }

  // ---- points ----

  int32_t GetPointCount() const { return Points.count; }
  YEnvelopePoint& GetPoint(int32_t i) { return *Points[i]; }
  const YEnvelopePoint& GetPoint(int32_t i) const { return *Points[i]; }
  // Appends a copy of point at the end of the list (no ordering, no bump) and returns it.
  YEnvelopePoint* AddPoint(const YEnvelopePoint& point);
  // Deletes every point; with freeMemory the list's storage goes too.
  void DeletePoints(bool freeMemory) { Points.DeleteAll(freeMemory); }
  // Copies every field of point i into ModulatedPoints[i] for i below min(count, 32).
  void RefreshModulatedPoints();

  // ---- whole envelope ----

  // Points, ranges, base level, grid and drawing settings, StoreRanges, KeepModulatedPoints
  // and ModulatedPoints of source; UseModulatedPoints cleared, Assignable set, a fresh
  // counter. Lock and events stay.
  YEnvelope& Assign(const YEnvelope& source);
  // Replaces the points by copies of source's.
  void CopyPoints(const YEnvelope& source);

  // ---- shaping ----

  // Two points (MinX, a) and (MaxX, b), both fixed in X; bumps twice.
  void SetLine(double a, double b);
  void ScaleX(double factor, bool withRange);
  void ScaleY(double factor, bool withRange);
  void Translate(double dx, double dy, bool withRange);
  // Rescales Y so that the lowest value becomes MinY and the highest MaxY; with keepFirst
  // the first point stays. No bump.
  void StretchY(bool keepFirst);

  // ---- ordering and cleanup (no bump) ----

  // Stable merge sort by x (values within 1e-10 count as equal; a point fixed in both X and
  // Y goes first among equals).
  void Sort();
  // Clamps the points into the ranges and orders them; refreshes ModulatedPoints under
  // UseModulatedPoints when X positions changed.
  void Constrain();
  // Constrain, refresh ModulatedPoints, bump: what editors call after moving points.
  void Normalize();
  // Removes each point that lies within 1e-10 in X and Y of the point before it.
  void RemoveDuplicates();
  // Removes point index ("Index out of range." for a bad index, nothing changed). detach: the
  // caller takes the point over (it is returned, not deleted); shrink: the list's storage is
  // refitted. Returns null unless detach.
  YEnvelopePoint* RemovePoint(int32_t index, bool detach, bool shrink);

  // ---- queries and selection ----

  // The segment that contains x: -1 before the first point, the point count at or beyond
  // the last point (0 for no points), else the index of the point that starts it.
  int32_t FindSegment(double x) const;
  // How far the rounding of point i's corner may reach on each side, and the interval the
  // evaluator rounds with the point's smoothing widths; for two points or more.
  void GetSmoothingReach(int32_t i, double& left, double& right) const;
  void GetSmoothingInterval(int32_t i, double& left, double& right) const;
  // Whether every y lies within 1e-10 of value (true without points).
  bool IsFlat(double value) const;
  int32_t CountSelected() const;
  void SelectAll();
  void DeselectAll();
  // Removes every selected point that is fixed neither in X nor in Y. No bump.
  void DeleteSelected();

  // The curve's value at x, through a temporary evaluator (for occasional single values;
  // anything evaluated often keeps its own YEnvelopeEvaluator).
  double Evaluate(double x) const;

  // ---- XML form ----

  // Saves or loads the whole envelope in the archive's direction, under Lock (shared when
  // saving, exclusive when loading). Owners pass validate = true.
  void Store(YArchive& archive, bool validate);
  // The point list as child elements named elementName; loading with clearFirst deletes the
  // old points first.
  void StorePoints(YArchive& archive, const YString& elementName, bool clearFirst);

  // ---- fields ----

  YEnvelopePointList Points;
  int32_t ChangeCounter;
  YLockable* Lock = nullptr;
  YEvent<YEnvelopeChangeArgs> Changed;
  YEvent<YEventArgs> ParameterChanged;
  YModulatedPoints ModulatedPoints;
  double MinX = 0.0;
  double MaxX = 1.0;
  double MinY = 0.0;
  double MaxY = 1.0;
  // The Y value the envelope graph and the step sequencer start from; not stored.
  double BaseLevel = 0.0;
  int32_t OverrideUnitsX = 0;
  int32_t OverrideUnitsY = 0;
  bool SnapToGridX = false;
  bool SnapToGridY = false;
  bool DrawingMode = false;
  bool Assignable = true;
  // Options. None of them is stored with the curve: each owner sets them for its use.
  // UseModulatedPoints: the curve has point parameters, and its evaluators read the cached
  // copies that the parameters' applied values move.
  bool UseModulatedPoints : 1 = false;
  bool StoreRanges : 1 = false;
  // Writers of the points leave the cached copies alone (the point parameters' writes and the
  // curve's change notices then refresh nothing themselves).
  bool KeepModulatedPoints : 1 = true;

 private:
  // The repeated-point pass of loading (positions within 1e-10 and equal fixed bits).
  void RemoveRepeatedPoints();
  // A free point between two fixed ones less than 2e-10 apart has no room: the passes leave
  // it 1e-10 left of the first, and the next load's sort could put the three in another
  // order, so that the point before them would lead to another of them and the curve change.
  // Such a point is put at the first one's place, which a reload keeps.
  void JoinSqueezedPoints();
  // Step one of Constrain: every point into the ranges; true when a point then lies left of
  // one listed before it.
  bool ClampPoints();
  void LoadRanges(const YArchive& archive);
  void RescaleFromPreset(const YArchive& archive);
};
