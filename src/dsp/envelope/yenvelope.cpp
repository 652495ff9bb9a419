/*
 * Keeps an envelope's owned points, shapes and orders them, and answers queries about them. Edits
 * work on Points; ModulatedPoints holds copies of the first 32, which go stale until
 * RefreshModulatedPoints runs, and the change counter tells evaluators to rebuild. Some operations
 * refresh and bump themselves, while others, such as StretchY, Sort and the removals, leave both
 * to the caller, who can finish with Normalize. Nothing here takes the lock.
 */
#include "dsp/envelope/yenvelope.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/yrandom.h"
#include "dsp/envelope/yenvelope_sort.h"
#include "dsp/envelope/yenvelopeevaluator.h"
#include "dsp/envelope/yenvelopesmoothing.h"

namespace {

// Tolerance for equal positions and values, and also the gap that Constrain leaves beside an
// Immovable point.
constexpr double kSame = 1e-10;

// Below this count the sort takes no heap block.
constexpr int32_t kSortStackLimit = 25600;
// Raising the limit needs a larger thread block: 25599 pointers must fit, which is 204792 bytes at
// 8 bytes each.
static_assert((kSortStackLimit - 1) * sizeof(YEnvelopePoint*) <= ymergesort::kThreadBlockBytes);

// The order signature of the X positions: it changes when any x changes.
uint64_t XSignature(const YEnvelopePointList& points) {
  uint64_t h = 0;
  for (int32_t i = 0; i < points.count; ++i) {
    // Each step can be undone for a known x, so a change of one x always reaches the result.
    // Subtracting between the xors makes the position in the list count too.
    h = (h - 0x123456789ULL) ^ std::bit_cast<uint64_t>(points[i]->x);
  }
  return h;
}

}  // namespace

// Read by evaluators on the audio thread: made at compile time.
constinit const YEnvelopePoint YModulatedPoints::kNewPoint;

// The room never shrinks. With 32 slots here and 5 in other, slots 5 to 31 are reset to new points
// and the storage stays where it is, so a reserved curve can be assigned to without moving its
// slots.
YModulatedPoints& YModulatedPoints::operator=(const YModulatedPoints& other) {
  if (&other == this) return *this;
  if (size < other.size) Grow(other.size);
  for (int32_t i = 0; i < size; ++i) points[i] = other[i];
  return *this;
}

YEnvelopePoint& YModulatedPoints::Write(int32_t i) {
  if (i >= size) Grow(i + 1);
  return points[i];
}

void YModulatedPoints::Grow(int32_t count) {
  if (count > kCount) count = kCount;
  if (count <= size) return;
  auto grown = std::make_unique<YEnvelopePoint[]>(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < size; ++i) grown[i] = points[i];
  // This frees the old array: references from an earlier Write or Find are dead after a growth.
  points = std::move(grown);
  size = count;
}

YEnvelope::YEnvelope() : ChangeCounter(DrawChangeCounter()) {}

// Unlike Assign, this keeps UseModulatedPoints and Assignable as they are in other. The copied
// slots have the same room as other's, so a reserved curve gives a reserved copy.
YEnvelope::YEnvelope(const YEnvelope& other)
    : ChangeCounter(other.ChangeCounter),
      Lock(other.Lock),
      MinX(other.MinX),
      MaxX(other.MaxX),
      MinY(other.MinY),
      MaxY(other.MaxY),
      BaseLevel(other.BaseLevel),
      OverrideUnitsX(other.OverrideUnitsX),
      OverrideUnitsY(other.OverrideUnitsY),
      SnapToGridX(other.SnapToGridX),
      SnapToGridY(other.SnapToGridY),
      DrawingMode(other.DrawingMode),
      Assignable(other.Assignable),
      UseModulatedPoints(other.UseModulatedPoints),
      StoreRanges(other.StoreRanges),
      KeepModulatedPoints(other.KeepModulatedPoints) {
  ModulatedPoints = other.ModulatedPoints;
  CopyPoints(other);
}

int32_t YEnvelope::DrawChangeCounter() { return static_cast<int32_t>(YRandom::Seed()); }

YEnvelopePoint* YEnvelope::AddPoint(const YEnvelopePoint& point) {
  // The unique_ptr owns the copy until the list has taken the pointer, so nothing leaks if Add
  // throws while growing.
  auto copy = std::make_unique<YEnvelopePoint>(point);
  Points.Add(copy.get());
  return copy.release();
}

void YEnvelope::RefreshModulatedPoints() {
  const int32_t n = Points.count < kModulatedPointCount ? Points.count : kModulatedPointCount;
  // Writing the last slot first grows the room once; the loop alone could reallocate for every
  // point. With 40 points 32 slots are filled; with fewer, the slots from n on keep their old
  // content.
  if (n > 0) ModulatedPoints.Write(n - 1);
  for (int32_t i = 0; i < n; ++i) ModulatedPoints.Write(i) = *Points[i];
}

YEnvelope& YEnvelope::Assign(const YEnvelope& source) {
  if (&source != this) {
    CopyPoints(source);
    MinX = source.MinX;
    MaxX = source.MaxX;
    MinY = source.MinY;
    MaxY = source.MaxY;
    BaseLevel = source.BaseLevel;
    OverrideUnitsX = source.OverrideUnitsX;
    OverrideUnitsY = source.OverrideUnitsY;
    DrawingMode = source.DrawingMode;
    SnapToGridX = source.SnapToGridX;
    SnapToGridY = source.SnapToGridY;
    StoreRanges = source.StoreRanges;
    KeepModulatedPoints = source.KeepModulatedPoints;
    ModulatedPoints = source.ModulatedPoints;
  }
  UseModulatedPoints = false;
  Assignable = true;
  // Drawn even on self-assignment, since the flags above are set in that case too.
  ChangeCounter = DrawChangeCounter();
  return *this;
}

// Leaves ModulatedPoints and the change counter alone, so a caller other than Assign or the copy
// constructor has to bring them up to date.
void YEnvelope::CopyPoints(const YEnvelope& source) {
  if (&source == this) return;
  Points.DeleteAll(false);
  const int32_t n = source.Points.count;
  const int32_t fitted = YEnvelopePointList::FittedCapacity(n);
  if (fitted != Points.capacity) Points.SetCapacity(fitted);
  for (int32_t i = 0; i < n; ++i) AddPoint(*source.Points[i]);
}

// ---- shaping ----

void YEnvelope::SetLine(double a, double b) {
  Points.DeleteAll(true);
  BumpChangeCounter();
  constexpr uint8_t kLineFlags = YEnvelopePoint::FixedX | YEnvelopePoint::DefaultFlags;
  YEnvelopePoint first(MinX, a, 0.0);
  first.Flags = kLineFlags;
  YEnvelopePoint second(MaxX, b, 0.0);
  second.Flags = kLineFlags;
  AddPoint(first);
  AddPoint(second);
  RefreshModulatedPoints();
  BumpChangeCounter();
}

// A negative factor would reverse the X order, and nothing here sorts. Without withRange the
// points may end up outside MinX to MaxX until Constrain runs.
void YEnvelope::ScaleX(double factor, bool withRange) {
  for (YEnvelopePoint* p : Points) p->x *= factor;
  if (withRange) {
    MinX *= factor;
    MaxX *= factor;
  }
  RefreshModulatedPoints();
  BumpChangeCounter();
}

void YEnvelope::ScaleY(double factor, bool withRange) {
  for (YEnvelopePoint* p : Points) p->y *= factor;
  if (withRange) {
    MinY *= factor;
    MaxY *= factor;
  }
  RefreshModulatedPoints();
  BumpChangeCounter();
}

void YEnvelope::Translate(double dx, double dy, bool withRange) {
  for (YEnvelopePoint* p : Points) {
    p->x += dx;
    p->y += dy;
  }
  if (withRange) {
    MinX += dx;
    MaxX += dx;
    MinY += dy;
    MaxY += dy;
  }
  RefreshModulatedPoints();
  BumpChangeCounter();
}

void YEnvelope::StretchY(bool keepFirst) {
  const int32_t n = Points.count;
  if (n < 2) return;
  double lo = Points[0]->y;
  double hi = lo;
  for (const YEnvelopePoint* p : Points) {
    if (p->y < lo) lo = p->y;
    if (p->y > hi) hi = p->y;
  }
  // Leaves a flat curve alone, as the division below would blow up; the negated test also stops on
  // NaN limits.
  if (!(lo < hi - kSame)) return;
  // With Y values 0.2, 0.4 and 0.6 in a range of 0 to 1, k is 2.5 and they become 0, 0.5 and 1.
  // With keepFirst the first stays at 0.2 but still counts for lo and hi.
  const double k = (MaxY - MinY) / (hi - lo);
  // With keepFirst the others take the same mapping as without it; only the first stays.
  for (int32_t i = keepFirst ? 1 : 0; i < n; ++i) {
    Points[i]->y = (Points[i]->y - lo) * k + MinY;
  }
}

// ---- ordering and cleanup ----

void YEnvelope::Sort() {
  yenvelope::SortPoints(Points.data, Points.count, kSortStackLimit);
}

bool YEnvelope::ClampPoints() {
  // The highest clamped x so far. Order is judged after clamping: 1.5 followed by 1.2 with MaxX 1
  // both become 1 and count as ordered.
  double running = MinX;
  bool outOfOrder = false;
  for (YEnvelopePoint* p : Points) {
    // A NaN fails the comparison and so lands on the upper limit, in X as in Y.
    double x = p->x < MaxX ? p->x : MaxX;
    x = x > MinX ? x : MinX;
    double y = p->y < MaxY ? p->y : MaxY;
    y = y > MinY ? y : MinY;
    p->x = x;
    p->y = y;
    if (outOfOrder) continue;
    if (x < running) {
      outOfOrder = true;
    } else {
      running = x;
    }
  }
  return outOfOrder;
}

void YEnvelope::Constrain() {
  const int32_t n = Points.count;
  // Taken before clamping, so that any move in X shows at the end. Without UseModulatedPoints
  // evaluators do not read the copies, and the signature is not needed.
  const uint64_t before = UseModulatedPoints ? XSignature(Points) : 0;

  const bool outOfOrder = ClampPoints();

  if (n >= 2) {
    for (int32_t i = 1; i < n; ++i) {
      YEnvelopePoint& p = *Points[i];
      if (p.Has(YEnvelopePoint::Immovable)) continue;
      const YEnvelopePoint& prev = *Points[i - 1];
      const double bound = prev.Has(YEnvelopePoint::Immovable) ? prev.x + kSame : prev.x;
      if (p.x < bound) p.x = bound;
    }
    for (int32_t i = n - 2; i >= 0; --i) {
      YEnvelopePoint& p = *Points[i];
      if (p.Has(YEnvelopePoint::Immovable)) continue;
      const YEnvelopePoint& next = *Points[i + 1];
      const double bound = next.Has(YEnvelopePoint::Immovable) ? next.x - kSame : next.x;
      if (p.x > bound) p.x = bound;
    }
  }

  if (outOfOrder) Sort();

  if (UseModulatedPoints && n > 0 && XSignature(Points) != before) RefreshModulatedPoints();
}

void YEnvelope::Normalize() {
  Constrain();
  // Needed although Constrain may have refreshed already: it does so just for X changes under
  // UseModulatedPoints, and an edit may have changed Y or flags alone.
  RefreshModulatedPoints();
  BumpChangeCounter();
}

void YEnvelope::RemoveDuplicates() {
  int32_t i = 1;
  while (i < Points.count) {
    const YEnvelopePoint& prev = *Points[i - 1];
    const YEnvelopePoint& p = *Points[i];
    if (std::fabs(p.x - prev.x) <= kSame && std::fabs(p.y - prev.y) <= kSame) {
      // The index stays, so the next point is compared with the same kept one, and a run of equal
      // points shrinks to its first. Only list neighbours are compared, so the points should be in
      // order.
      RemovePoint(i, false, true);
    } else {
      ++i;
    }
  }
}

YEnvelopePoint* YEnvelope::RemovePoint(int32_t index, bool detach, bool shrink) {
  if (index < 0 || index >= Points.count) yarray::ThrowIndexOutOfRange();
  YEnvelopePoint* point = Points[index];
  Points.RemoveAt(index, true, shrink);
  if (detach) return point;
  delete point;
  return nullptr;
}

// ---- queries and selection ----

int32_t YEnvelope::FindSegment(double x) const {
  // Expects points in X order. For points at 0, 0.5 and 1, x = 0.5 gives 1, since a point belongs
  // to the segment it starts; x = 1 gives 3 and x = -0.1 gives -1. Of several points at the same x
  // the last one counts.
  for (int32_t i = 0; i < Points.count; ++i) {
    if (Points[i]->x > x) return i - 1;
  }
  return Points.count;
}

bool YEnvelope::IsFlat(double value) const {
  for (const YEnvelopePoint* p : Points) {
    // Written as a negation so that a NaN value counts as not flat.
    if (!(std::fabs(p->y - value) <= kSame)) return false;
  }
  return true;
}

int32_t YEnvelope::CountSelected() const {
  int32_t n = 0;
  for (const YEnvelopePoint* p : Points) {
    if (p->Has(YEnvelopePoint::Selected)) ++n;
  }
  return n;
}

void YEnvelope::SelectAll() {
  for (YEnvelopePoint* p : Points) p->Flags |= YEnvelopePoint::Selected;
}

void YEnvelope::DeselectAll() {
  for (YEnvelopePoint* p : Points) {
    p->Flags = static_cast<uint8_t>(p->Flags & ~YEnvelopePoint::Selected);
  }
}

void YEnvelope::DeleteSelected() {
  // Runs backwards because a removal shifts the later points down; the indices still to be visited
  // stay valid.
  for (int32_t i = Points.count - 1; i >= 0; --i) {
    const YEnvelopePoint& p = *Points[i];
    if (p.Has(YEnvelopePoint::Selected) &&
        !p.Has(YEnvelopePoint::FixedX | YEnvelopePoint::FixedY)) {
      RemovePoint(i, false, true);
    }
  }
}

double YEnvelope::Evaluate(double x) const { return YEnvelopeEvaluator::EvaluateOnce(*this, x); }

// Reach and interval are worked out from Points, not from the moved values in ModulatedPoints.
void YEnvelope::GetSmoothingReach(int32_t i, double& left, double& right) const {
  yenvelopesmoothing::GetReach([this](int32_t k) -> const YEnvelopePoint& { return *Points[k]; }, Points.count, i,
                               left, right);
}

void YEnvelope::GetSmoothingInterval(int32_t i, double& left, double& right) const {
  yenvelopesmoothing::GetInterval([this](int32_t k) -> const YEnvelopePoint& { return *Points[k]; }, Points.count,
                                  i, left, right);
}
