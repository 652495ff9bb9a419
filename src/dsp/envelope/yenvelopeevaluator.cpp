/*
 * Turns an envelope's points into a list of curve segments and evaluates that list for one X, for
 * a block of arbitrary X values, or along an evenly spaced ramp. Update runs the stages in a fixed
 * order under the envelope's lock: copy the points, build one segment per gap, fill in the smooth
 * ones, round the corners. Segments are kept in X order and store only their end, so a segment
 * begins where the one before it ends. Block evaluation reads this list alone and never goes back
 * to the envelope.
 */
#include "dsp/envelope/yenvelopeevaluator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#include "core/yexception.h"
#include "core/ylock.h"
#include "dsp/envelope/yenvelope_sort.h"
#include "dsp/envelope/yenvelopesmoothing.h"

namespace {

// Below this count the point sort takes no heap block.
constexpr int32_t kSortStackLimit = 3200;
// The largest count sorted without the heap is 3199, hence the minus one; a point type grown too
// big for the thread block fails the build here.
static_assert((kSortStackLimit - 1) * sizeof(YEnvelopePoint) <= ymergesort::kThreadBlockBytes);

YSegmentPoint At(const YEnvelopePoint& p) { return YSegmentPoint{p.x, p.y}; }

// The slope of a Smooth 2 segment at point p between its neighbours a and b: the mean of the
// two chord slopes, flat where the point is not above the lower neighbour or a neighbour is
// too close to give a chord.
double Smooth2Slope(YSegmentPoint a, YSegmentPoint p, YSegmentPoint b) {
  if (std::fabs(a.x - p.x) < 1e-6 || std::fabs(p.x - b.x) < 1e-6) return 0.0;
  if (p.y - 1e-10 <= std::min(a.y, b.y)) return 0.0;
  // For a = (0, 0), p = (1, 1), b = (2, 3) the chords rise by 1 and 2, so the slope is 1.5.
  return ((p.y - a.y) / (p.x - a.x) + (b.y - p.y) / (b.x - p.x)) * 0.5;
}

template <typename T>
void FillSegment(const YEnvelopeSegment& s, T* out, double x0, double dx, int32_t n) {
  if constexpr (std::is_same_v<T, float>) {
    s.FillFloat(out, x0, dx, n);
  } else {
    s.FillDouble(out, x0, dx, n);
  }
}

}  // namespace

// ---- updating ----

bool YEnvelopeEvaluator::Update(const YEnvelope& envelope, bool ignoreModulation, bool force) {
  YLock lock(envelope.Lock, true, false);
  // The render position and the range are reset even when the segments turn out to be current.
  LastSegment = 0;
  LastX = envelope.MinX;
  RangeMinX = envelope.MinX;
  RangeMaxX = envelope.MaxX;
  const int32_t counter = envelope.ChangeCounter;
  // A counter of 0 never counts as seen, and the address is compared because two envelopes can
  // have equal counters. ignoreModulation is not part of the test: switching it on an unchanged
  // envelope takes force to have an effect.
  if (!force && counter != 0 && counter == SeenChangeCounter && &envelope == SeenEnvelope) {
    return false;
  }
  SeenChangeCounter = counter;
  SeenEnvelope = &envelope;
  try {
    Rebuild(envelope, ignoreModulation);
  } catch (...) {
    // A half-built list may hold placeholders and no last segment: leave one flat segment
    // that is safe to evaluate, and forget the version so that the next update rebuilds.
    SeenEnvelope = nullptr;
    Segments.Clear(false, false);
    PendingSmooth.Clear(false, false);
    AddSegment(YConstantSegment(kLastEndX, (envelope.MinY + envelope.MaxY) * 0.5));
    ZeroFromX = kLastEndX;
    throw;
  }
  return true;
}

void YEnvelopeEvaluator::Rebuild(const YEnvelope& envelope, bool ignoreModulation) {
  Segments.Clear(false, false);
  PendingSmooth.Clear(false, false);
  const int32_t n = envelope.GetPointCount();
  // Computed in 64 bits so that doubling a large count cannot overflow.
  const int64_t pendingCapacity = int64_t{2} * n;
  if (PendingSmooth.capacity < pendingCapacity) {
    PendingSmooth.SetCapacity(static_cast<int32_t>(std::min<int64_t>(pendingCapacity, 1 << 30)));
  }
  // Recomputed below; a curve with fewer than two points is not known to end at zero.
  ZeroFromX = kLastEndX;
  if (n == 0) {
    AddSegment(YConstantSegment(kLastEndX, (envelope.MinY + envelope.MaxY) * 0.5));
    return;
  }
  if (n == 1) {
    AddSegment(YConstantSegment(kLastEndX, envelope.GetPoint(0).y));
    return;
  }
  // The order matters: smooth segments take slopes from finished neighbours, and the pending
  // records hold segment indexes that the insertions made by SmoothCorners would shift.
  CopyPoints(envelope, ignoreModulation);
  BuildSegments();
  BuildPendingSmooth();
  SmoothCorners();
}

void YEnvelopeEvaluator::CopyPoints(const YEnvelope& envelope, bool ignoreModulation) {
  const int32_t n = envelope.GetPointCount();
  PointCopies.count = 0;
  if (PointCopies.capacity < n) PointCopies.SetCapacity(decltype(PointCopies)::FittedCapacity(n));
  YEnvelopePoint* copies = PointCopies.data;
  for (int32_t i = 0; i < n; ++i) copies[i] = envelope.GetPoint(i);
  PointCopies.count = n;
  if (ignoreModulation || !envelope.UseModulatedPoints) return;

  // Only the leading points have modulated values. Type, Flags, cx and SmoothingType stay those of
  // the envelope's own points.
  const int32_t m = std::min(n, YEnvelope::kModulatedPointCount);
  for (int32_t i = 0; i < m; ++i) {
    const YEnvelopePoint& mod = envelope.ModulatedPoints[i];
    copies[i].x = mod.x;
    copies[i].y = mod.y;
    copies[i].c = mod.c;
    copies[i].SmoothX1 = mod.SmoothX1;
    copies[i].SmoothX2 = mod.SmoothX2;
  }
  // Modulation can move only the first m points, so it is enough to check those and their seam
  // with the rest.
  bool unsorted = false;
  for (int32_t i = 1; i < m && !unsorted; ++i) unsorted = copies[i].x < copies[i - 1].x;
  if (n > m && copies[m].x < copies[m - 1].x) unsorted = true;
  if (unsorted) SortPoints();
}

void YEnvelopeEvaluator::SortPoints() {
  yenvelope::SortPoints(PointCopies.data, PointCopies.count, kSortStackLimit);
}

// Adds exactly one segment per gap between a flat lead-in and a flat tail, so n points give n + 1
// segments. Segments[i] therefore ends at point i and Segments[i + 1] starts there; both later
// passes index by this rule, so a new branch must also add exactly one.
void YEnvelopeEvaluator::BuildSegments() {
  const YEnvelopePoint* copies = PointCopies.data;
  const int32_t n = PointCopies.count;
  AddSegment(YConstantSegment(copies[0].x, copies[0].y));
  for (int32_t i = 1; i < n; ++i) {
    const YEnvelopePoint& p0 = copies[i - 1];
    const YEnvelopePoint& p1 = copies[i];
    const YSegmentPoint a = At(p0);
    const YSegmentPoint b = At(p1);
    // Two points at one X make a jump; the segment between them is selected by no X.
    if (std::fabs(p1.x - p0.x) <= 1e-8) {
      AddSegment(YConstantSegment(p1.x, p0.y));
      continue;
    }
    // The left point of a gap decides its shape. The range test needs the repeating types to be
    // numbered without a break from kCurveStairs to kCurveSines.
    const int32_t type = p0.Type;
    if (type >= kCurveStairs && type <= kCurveSines) {
      const double count = GetRepeatCount(p0.c, p0.Has(YEnvelopePoint::IntegralCurvature));
      switch (type) {
        case kCurveStairs:
          // A single step just holds the left value until the next point.
          if (count <= 1.0) {
            AddSegment(YConstantSegment(p1.x, p0.y));
          } else {
            AddSegment(YStairsSegment(a, b, count));
          }
          break;
        case kCurvePulses:
          AddSegment(YPulsesSegment(a, b, p0.c, count));
          break;
        case kCurveSaw:
          AddSegment(YSawSegment(a, b, p0.c, count));
          break;
        case kCurveTriangles:
          AddSegment(YTrianglesSegment(a, b, p0.c, count));
          break;
        default:
          AddSegment(YSinesSegment(a, b, p0.c, count));
          break;
      }
      continue;
    }
    const YCurveTypeInfo* info = GetCurveTypeInfo(type);
    // The exception leaves a partly built list behind, which the handler in Update replaces.
    if (info == nullptr) ThrowYException("Invalid control point type.", kErrorGeneral);
    const uint64_t uses = info->Flags & (YCurveTypeInfo::UsesCx | YCurveTypeInfo::UsesC);
    if (uses == 0) {
      // Recorded before the placeholder is added, so Segments.count is the index it will get. At
      // either end of the curve the missing neighbour is replaced by the gap's own point;
      // Smooth2Slope then sees two equal X values and returns a flat slope.
      const YPendingSmooth record{Segments.count, type, At(i >= 2 ? copies[i - 2] : p0), a, b,
                                  At(i + 1 < n ? copies[i + 1] : p1)};
      PendingSmooth.Add(record);
      AddSegment(YConstantSegment(kPlaceholderEndX, 0.0));
      continue;
    }
    // Tested only after the smooth types, which can bend between equal heights because their end
    // slopes come from the neighbours.
    if (std::fabs(p0.y - p1.y) < 1e-10) {
      AddSegment(YConstantSegment(p1.x, p0.y));
      continue;
    }
    // Only a parameter the type uses can make it curved; a leftover cx on a type that reads c
    // alone still gives a straight line.
    const bool curved = ((uses & YCurveTypeInfo::UsesCx) != 0 && std::fabs(p0.cx) >= 1e-10) ||
                        ((uses & YCurveTypeInfo::UsesC) != 0 && std::fabs(p0.c) >= 1e-10);
    if (!curved) {
      AddSegment(YLinearSegment(a, b));
      continue;
    }
    switch (type) {
      case kCurveMode1:
        AddSegment(YQuadraticSegment(a, b, p0.c));
        break;
      case kCurveMode2:
        AddSegment(YQuarticSegment(a, b, p0.c));
        break;
      case kCurveMode3:
        AddSegment(YPowerSegment(a, b, p0.c));
        break;
      case kCurveFree1:
        AddSegment(YBezierSegment(a, b, p0.cx, p0.c));
        break;
      case kCurveDouble1:
        AddSegment(YDoubleQuarticSegment(a, b, p0.c));
        break;
      default:
        AddSegment(YDoublePowerSegment(a, b, p0.c));
        break;
    }
  }
  AddSegment(YConstantSegment(kLastEndX, copies[n - 1].y));
}

void YEnvelopeEvaluator::BuildPendingSmooth() {
  for (const YPendingSmooth& record : PendingSmooth) {
    // The lead-in and the tail are never smooth, so k - 1 and k + 1 both exist.
    const int32_t k = record.SegmentIndex;
    double s0;
    double s1;
    if (record.Type == kCurveSmooth1) {
      // Continues the left neighbour's slope (an earlier smooth segment is final already) and
      // meets the right neighbour's, unless that one is still waiting.
      s0 = Segments[k - 1].SlopeLeft(record.Start.x);
      const YEnvelopeSegment& next = Segments[k + 1];
      // Before another smooth gap this one ends flat; if that one is Smooth 1 too, it then picks
      // up the zero slope and the two join without a kink.
      s1 = next.EndX == kPlaceholderEndX ? 0.0 : next.SlopeRight(record.End.x);
    } else {
      // Needs only the recorded points, so the state of the neighbouring segments does not matter.
      s0 = Smooth2Slope(record.Before, record.Start, record.End);
      s1 = Smooth2Slope(record.Start, record.End, record.After);
    }
    Segments[k] = YCubicSegment(record.Start, s0, record.End, s1);
  }
}

void YEnvelopeEvaluator::GetSmoothingInterval(int32_t i, double& xa, double& xb) const {
  const YEnvelopePoint* copies = PointCopies.data;
  // The accessor makes the interval follow the copied points, with their modulation and order,
  // instead of the envelope's own.
  yenvelopesmoothing::GetInterval([copies](int32_t k) -> const YEnvelopePoint& { return copies[k]; },
                                  PointCopies.count, i, xa, xb);
}

void YEnvelopeEvaluator::SmoothCorners() {
  const YEnvelopePoint* copies = PointCopies.data;
  const int32_t n = PointCopies.count;
  bool nonZero = false;
  for (int32_t i = n - 1; i >= 0; --i) {
    const YEnvelopePoint& p = copies[i];
    // Points that share their X with a neighbour are not rounded, which keeps jumps sharp.
    if ((i > 0 && std::fabs(copies[i - 1].x - p.x) <= 1e-8) ||
        (i < n - 1 && std::fabs(copies[i + 1].x - p.x) <= 1e-8)) {
      continue;
    }
    if (std::fabs(p.y) >= 1e-10) nonZero = true;
    if (!nonZero) ZeroFromX = p.x;
    if (!(std::fabs(p.SmoothX2) >= 1e-5 || std::fabs(p.SmoothX1) >= 1e-5)) continue;

    double xa;
    double xb;
    GetSmoothingInterval(i, xa, xb);
    // The segments around the point have not moved yet: the loop runs downwards.
    const YEnvelopeSegment& left = Segments[i];
    const YEnvelopeSegment& right = Segments[i + 1];
    const double ya = left.Evaluate(xa);
    const double yb = right.Evaluate(xb);
    if (std::fabs(ya - yb) < 1e-10 && std::fabs(ya - p.y) < 1e-10) continue;
    const double sa = left.SlopeLeft(xa);
    const double sb = right.SlopeRight(xb);
    const YSegmentPoint start{xa, ya};
    const YSegmentPoint end{xb, yb};

    // The cubic matches height and slope at both ends; it stays for other smoothing types and when
    // no usable control point is found below.
    YEnvelopeSegment rounding = YCubicSegment(start, sa, end, sb);
    if (p.SmoothingType == 0) {
      // The two tangents meet at xa + u; inside the interval that is the Bezier's control.
      const double u = std::fabs(sa - sb) >= 1e-10 ? (ya - yb + (xb - xa) * sb) / (sb - sa)
                                                     : kLastEndX;
      if (u >= 1e-10 && u <= (xb - 1e-10) - xa) {
        rounding = YBezierSegment(start, YSegmentPoint{xa + u, ya + sa * u}, end);
      }
    }
    // The insertion may move the array, so left and right must not be used after it; that is why
    // the next line indexes Segments afresh. The right segment needs no edit, as it takes over
    // where the rounding ends.
    Segments.InsertAt(i + 1, rounding);
    Segments[i].EndX = xa;

    if (std::fabs(yb) >= 1e-10) nonZero = true;
    if (!nonZero) ZeroFromX = xb;
  }
}

// ---- evaluation ----

double YEnvelopeEvaluator::EvaluateOnce(const YEnvelope& envelope, double x) {
  // Builds a complete segment list for a single value, so repeated lookups are better served by a
  // kept evaluator.
  YEnvelopeEvaluator evaluator;
  evaluator.SeenChangeCounter = -1;
  evaluator.Update(envelope, false, false);
  const YEnvelopeSegment* segments = evaluator.Segments.data;
  const int32_t last = evaluator.Segments.count - 1;
  // Finds the first segment ending above x, so a boundary belongs to its right side: with points
  // (0.5, 1) and (0.5, 0), x = 0.5 gives 0. The last segment takes everything left over.
  int32_t s = 0;
  while (s < last && x >= segments[s].EndX) ++s;
  return segments[s].Evaluate(x);
}

void YEnvelopeEvaluator::ProcessBlock(float* out, const float* in, int32_t n) const {
  if (n <= 0) return;
  const int32_t count = Segments.count;
  if (count == 0) {
    std::fill(out, out + n, 0.0f);
    return;
  }
  const YEnvelopeSegment* segments = Segments.data;
  const int32_t last = count - 1;
  // The segment index carries over between runs and can walk both ways, so the input may come in
  // any order and nearby values cost few steps.
  int32_t s = 0;
  int32_t i = 0;
  while (i < n) {
    const double x = in[i];
    // NaN walks back to the first segment and never extends a run.
    while (s > 0 && !(x >= segments[s - 1].EndX)) --s;
    while (s < last && x >= segments[s].EndX) ++s;
    const double hi = segments[s].EndX;
    const double lo = s > 0 ? segments[s - 1].EndX : 0.0;
    // A run holds at least the value just placed, so the loop advances even on NaN or an X past
    // the last end.
    int32_t j = i + 1;
    if (s == 0) {
      while (j < n && in[j] < hi) ++j;
    } else {
      while (j < n && in[j] < hi && in[j] >= lo) ++j;
    }
    segments[s].MapFloat(out + i, in + i, j - i);
    i = j;
  }
}

template <typename T>
int32_t YEnvelopeEvaluator::Render(T* out, double x0, double dx, int32_t n) {
  // The walk goes only forward through the segments, so dx must not be negative.
  const int32_t count = Segments.count;
  if (count == 0) {
    if (n > 0) std::fill(out, out + n, T(0));
    return 0;
  }
  const YEnvelopeSegment* segments = Segments.data;
  const int32_t last = count - 1;
  int32_t s = 0;
  while (s < last && !(segments[s].EndX > x0)) ++s;
  int32_t used = s;
  int32_t remaining = n;
  double x = x0;
  while (remaining > 0) {
    int32_t m = remaining;
    bool next = false;
    if (s < last) {
      const double end = segments[s].EndX;
      // With end = 0.5, x = 0 and dx = 0.125 this gives 4: the values 0 to 0.375 belong here and
      // 0.5 goes to the next segment. It stays a double until known to be below m, since a far end
      // over a small step may not fit an int32_t.
      const double e = std::ceil((end - x) / dx);
      if (e < m) {
        // The count of values below the segment's end, as this loop computes them, so that a
        // value never lands before the start of the segment it is handed to.
        int32_t k = e > 0.0 ? static_cast<int32_t>(e) : 0;
        while (k > 0 && x + (k - 1) * dx >= end) --k;
        while (k < m && x + k * dx < end) ++k;
        m = k;
        next = k < remaining;
      }
    }
    // m is 0 when a segment lies between two successive values, as at a jump; it is passed over
    // and does not count as used.
    if (m > 0) {
      FillSegment(segments[s], out, x, dx, m);
      out += m;
      x += m * dx;
      remaining -= m;
      used = s;
    }
    if (next) ++s;
  }
  // The X that follows the block's last value, where a continuing block would start.
  LastX = x;
  LastSegment = used;
  return used;
}

int32_t YEnvelopeEvaluator::RenderBlock(float* out, double x0, double dx, int32_t n) {
  return Render(out, x0, dx, n);
}

int32_t YEnvelopeEvaluator::RenderBlock(double* out, double x0, double dx, int32_t n) {
  return Render(out, x0, dx, n);
}

// ---- copies ----

void YEnvelopeEvaluator::CopyFrom(const YEnvelopeEvaluator& other) {
  if (&other != this) {
    LastX = other.LastX;
    LastSegment = other.LastSegment;
    RangeMinX = other.RangeMinX;
    RangeMaxX = other.RangeMaxX;
    ZeroFromX = other.ZeroFromX;
    const int32_t n = other.Segments.count;
    Segments.count = 0;
    if (Segments.capacity < n) Segments.SetCapacity(decltype(Segments)::FittedCapacity(n));
    // Segments are copied as raw bytes, so YEnvelopeSegment must stay trivially copyable. The
    // point copies and pending records are not taken over, as only a rebuild uses them and it
    // fills them anew.
    if (n > 0) {
      std::memcpy(static_cast<void*>(Segments.data), other.Segments.data,
                  sizeof(YEnvelopeSegment) * static_cast<size_t>(n));
    }
    Segments.count = n;
  }
  // Forgotten even on a self-copy, so the next Update rebuilds.
  SeenChangeCounter = -1;
  SeenEnvelope = nullptr;
}

void YEnvelopeEvaluator::Clear() {
  // Otherwise Update on an unchanged envelope would return early and leave the freed list empty.
  SeenEnvelope = nullptr;
  PointCopies.Free();
  PendingSmooth.Free();
  Segments.Free();
}
