/*
 * Turns threshold rows and an optional gate into envelope points by working on an array of dB
 * segments sorted by input level. BuildTransferCurve adds a start at the floor, a segment per row
 * and an end at topDb, then lets the chaining, floor and gate steps rewrite the array in that
 * order. Chaining needs the sorted starts, and the later steps need the output levels it fills in.
 * Only after that are the segment starts converted to amplitudes.
 */
#include "dsp/ytransfercurve.h"

#include <algorithm>
#include <cmath>

#include "core/yarray.h"

namespace {

// 20 / ln 10, so an amplitude of 0.5 comes out near -6.02 dB.
constexpr double kDbPerNeper = 8.685889638065037;
constexpr double kNeperPerDb = 0.11512925464970228;
constexpr double kFloorDb = kTransferCurveFloorDb;
constexpr double kUnlimitedRange = 96.0;
constexpr double kInfiniteRatio = 1.7e308;
constexpr double kEps = 1e-10;

double ToDb(double amplitude) { return std::log(amplitude) * kDbPerNeper; }
double ToAmplitude(double db) { return std::exp(db * kNeperPerDb); }

using SegmentArray = YRecordArray48<YTransferSegment>;

YTransferSegment MakeSegment(double x, double a, double b, double smoothing, double range,
                             double y) {
  return YTransferSegment{x, a, b, smoothing, range, y};
}

// Removes segments first .. last (inclusive); nothing when last < first.
void RemoveRange(SegmentArray& segments, int32_t first, int32_t last) {
  // Runs from the back because a removal moves the later entries down.
  for (int32_t k = last; k >= first; --k) segments.RemoveAt(k, false, false);
}

// Moves the already chained part up or down as a whole, which keeps its shape while the segment at
// endExclusive stays put.
void AddToY(SegmentArray& segments, int32_t endExclusive, double shift) {
  for (int32_t k = 0; k < endExclusive; ++k) segments[k].y += shift;
}

// The walk that turns the sorted segment starts into a chain: each segment's y follows from
// the one before, expander rows get their knee below the threshold, and compressor rows with
// a limited range hand the slope back once the range is over.
void ChainSegments(SegmentArray& s) {
  int32_t i = 1;
  while (i < s.count) {
    YTransferSegment& P = s[i - 1];
    YTransferSegment& S = s[i];
    const double step = (S.x - P.x) / P.b;
    S.y = P.y + step;
    if (S.a > 0.0) {
      const double K = std::fabs(S.range - kUnlimitedRange) >= kEps ? S.x - S.range : kFloorDb;
      if (P.x < K - kEps || std::fabs(P.b - 1.0) >= kEps) {
        // The knee lies at the end of the range, but no lower than halfway to the previous start.
        // With P at (-50, -50), b = 2, and an unlimited 3:1 expander at -20, S.y is -35, the knee
        // is at -35 and yK = -35 - 15 * 3 = -80.
        const double k2 = std::max(K, (P.x + S.x) / 2.0);
        const double yK = S.y - (S.x - k2) * S.a;
        if (yK > kFloorDb) {
          S.b = P.b;
          // Lowers the earlier part when the knee is too deep to reach at P's slope. In the
          // example above the shift is -80 + 50 - 7.5 = -37.5, so P drops to -87.5 and rises 7.5
          // dB to the knee.
          const double shift = std::min(yK - P.y - step / 2.0, 0.0);
          const YTransferSegment knee = MakeSegment(k2, S.a, S.a, S.smoothing, kUnlimitedRange, yK);
          s.InsertAt(i, knee);
          AddToY(s, i, shift);
          // Skips the knee and S, whose levels are both final.
          i += 2;
        } else {
          // The expansion line reaches the floor above everything before it.
          const YTransferSegment cut = MakeSegment(S.x + (kFloorDb - S.y) / S.a, S.a, S.b,
                                                   S.smoothing, kUnlimitedRange, kFloorDb);
          // Segment 0 stays as the left anchor, so the array now starts with anchor, cut, S and
          // the walk resumes at index 3.
          RemoveRange(s, 1, std::min(i - 1, s.count - 1));
          s.InsertAt(1, cut);
          i = 3;
        }
      } else {
        // A plain 1:1 segment that starts within the expansion range takes the expansion.
        const double y2 = S.y - (S.x - P.x) * S.a;
        if (y2 >= kFloorDb) {
          const double shift = y2 - P.y;
          P.b = S.a;
          AddToY(s, i, shift);
          i += 1;
        } else {
          // For a 2:1 row at -20 dB on the initial 1:1 line, y2 is -260, so the cut lands at -20 -
          // 120 / 2 = -80 dB input. It is built before the insertion, which moves the entry S
          // refers to.
          const YTransferSegment cut = MakeSegment(S.x + (kFloorDb - S.y) / S.a, S.a, S.a,
                                                   S.smoothing, S.range, kFloorDb);
          s.InsertAt(i, cut);
          RemoveRange(s, 1, std::min(i - 1, s.count - 1));
          i = 3;
        }
      }
    } else {
      // A range of 96 dB is unlimited: such a segment keeps its slope to the next one. (The
      // range ends inserted here carry that value, so they never insert further ends.)
      if (S.b > 0.0 && i != s.count - 1 && std::fabs(S.range - kUnlimitedRange) >= kEps) {
        const double end = S.x + S.range;
        if (end < s[i + 1].x - kEps) {
          // The level given here is a placeholder that the next pass replaces. A 4:1 row at (-20,
          // -20) with a range of 12 ends at -8 dB input, where that pass computes -17.
          const YTransferSegment back =
              MakeSegment(end, -1.0, P.b, S.smoothing, kUnlimitedRange, S.y);
          s.InsertAt(i + 1, back);
        }
      }
      i += 1;
    }
  }
}

// Everything below -140 dB output is silence; the line that crosses it starts there.
void ApplyFloor(SegmentArray& s) {
  int32_t j = 0;
  while (j < s.count && !(s[j].y + kEps >= kFloorDb)) ++j;
  if (j == 0) return;
  if (j < s.count) {
    YTransferSegment& p = s[j - 1];
    const YTransferSegment& q = s[j];
    // Slides the start to the crossing: from (-100, -160) to (-60, -120) it moves to -80. The
    // divisor is positive, since p lies below the floor by more than the tolerance and q does not.
    p.x = p.x + (q.x - p.x) * (kFloorDb - p.y) / (q.y - p.y);
  }
  for (int32_t k = 0; k < j; ++k) s[k].y = kFloorDb;
}

void ApplyGate(SegmentArray& s, const YTransferCurveGate& gate) {
  const double tDb = ToDb(gate.threshold);
  // The lower bound keeps the logarithm finite; 1e-40 is -800 dB, which PointCoordinate later
  // turns into amplitude 0.
  const double fDb = ToDb(std::max(gate.floor, 1e-40));
  const int32_t count = s.count;
  double yT = tDb;
  if (count >= 2) {
    int32_t j = 1;
    while (j < count - 1 && !(tDb <= s[j].x + kEps)) ++j;
    const YTransferSegment& p = s[j - 1];
    const YTransferSegment& q = s[j];
    const double dx = q.x - p.x;
    // Reads the curve's level at the threshold before the segments below it are removed, so the
    // gate joins the curve without a jump. A threshold beyond the last start extrapolates the last
    // line.
    yT = dx != 0.0 ? p.y + (tDb - p.x) * (q.y - p.y) / dx : q.y;
    RemoveRange(s, 1, std::min(j - 1, count - 1));
  } else if (count == 1) {
    yT = s[0].y;
  }
  const int32_t at = s.count == 0 ? 0 : 1;
  s.InsertAt(at, MakeSegment(tDb, -1.0, 1.0, gate.smoothing, kUnlimitedRange, yT));
  // Inserted at the same index, so it ends up in front of the threshold segment.
  s.InsertAt(at, MakeSegment(tDb - gate.width, -1.0, 1.0, gate.smoothing, kUnlimitedRange, fDb));
  s[0].y = std::min(s[0].y, fDb);
}

YEnvelopePoint MakePoint(double x, double y, double smoothing) {
  YEnvelopePoint point(x, y, 0.0);
  point.Flags &= static_cast<uint8_t>(~(YEnvelopePoint::FixedX | YEnvelopePoint::FixedY));
  point.SmoothX1 = smoothing;
  point.SmoothX2 = smoothing;
  return point;
}

// The limit is the floor plus 1e-10, so a level that rounding left just above -140 dB still
// becomes exact silence.
double PointCoordinate(double db) { return db <= -139.9999999999 ? 0.0 : ToAmplitude(db); }

}  // namespace

void SortTransferSegments(YTransferSegment* segments, int32_t count) {
  yarray::SortRecords48ByKey(segments, count);
}

double BuildTransferCurve(const YTransferCurveRow* rows, int32_t rowCount,
                          const YTransferCurveGate* gate, YEnvelope& curve, double topDb,
                          bool extendTo64Db) {
  if (rows == nullptr || rowCount < 0) rowCount = 0;
  curve.AddPoint(MakePoint(0.0, 0.0, 0.0));

  SegmentArray segments;
  segments.Add(MakeSegment(kFloorDb, -1.0, 1.0, 0.0, kUnlimitedRange, kFloorDb));
  double smallest = kInfiniteRatio;
  for (int32_t r = 0; r < rowCount; ++r) {
    const YTransferCurveRow& row = rows[r];
    smallest = std::min(smallest, row.threshold);
    // The huge ratio makes a compressor's rise vanish when divided by it, and puts an expander's
    // cut practically at its threshold.
    const double ratio = std::fabs(row.ratio - 20.0) < kEps ? kInfiniteRatio : row.ratio;
    const double x = ToDb(row.threshold);
    if (row.compress) {
      segments.Add(MakeSegment(x, -1.0, ratio, row.smoothing, row.range, 0.0));
    } else {
      segments.Add(MakeSegment(x, ratio, 1.0, row.smoothing, row.range, 0.0));
    }
  }
  segments.Add(MakeSegment(topDb, -1.0, 1.0, 0.0, kUnlimitedRange, 0.0));
  segments.SortByKey();

  ChainSegments(segments);
  ApplyFloor(segments);
  if (gate != nullptr) ApplyGate(segments, *gate);

  for (int32_t k = 0; k < segments.count; ++k) {
    const YTransferSegment& s = segments[k];
    curve.AddPoint(MakePoint(PointCoordinate(s.x), PointCoordinate(s.y), s.smoothing));
  }

  const int32_t n = segments.count;
  // Equal starts would divide by zero below. With the last two at (-20, -20) and (0, -15), the
  // line reaches -15 + 64 * 5 / 20 = 1 dB at 64 dB input.
  if (extendTo64Db && n >= 2 && std::fabs(segments[n - 1].x - segments[n - 2].x) >= kEps) {
    const YTransferSegment& last = segments[n - 1];
    const YTransferSegment& prev = segments[n - 2];
    const double y64 = last.y + (64.0 - last.x) * (last.y - prev.y) / (last.x - prev.x);
    curve.AddPoint(MakePoint(1584.893192461113, ToAmplitude(y64), 0.0));
  }

  curve.Sort();
  curve.RemoveDuplicates();
  const int32_t points = curve.GetPointCount();
  if (points > 0) {
    // MakePoint cleared this flag on the points added here, so the two ends get it back once
    // sorting and duplicate removal have settled which points they are.
    curve.GetPoint(0).Flags |= YEnvelopePoint::FixedX;
    curve.GetPoint(points - 1).Flags |= YEnvelopePoint::FixedX;
  }
  return smallest;
}
