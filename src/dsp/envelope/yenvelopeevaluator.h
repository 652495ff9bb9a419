#pragma once
// The cache that turns one envelope into an ordered list of closed-form segments, so that the
// curve can be evaluated often and fast: one value at a time with a position cache, an array
// of arbitrary X values, or a block of equally spaced ones.
//
// Every user of an envelope owns its own evaluator and calls Update before evaluating. Update
// rebuilds the list only when the envelope's change counter moved, another envelope is given
// or the caller forces it, and it reads the envelope under the envelope's lock taken shared.
// Evaluation after that touches only the evaluator: no lock, no allocation. An evaluator
// belongs to one thread at a time.
#include <cstdint>
#include <limits>

#include "core/yarray.h"
#include "dsp/envelope/yenvelope.h"
#include "dsp/envelope/yenvelopepoint.h"
#include "dsp/envelope/yenvelopesegment.h"

// A Smooth 1 or Smooth 2 segment whose shape needs its neighbours, so it is computed after all
// other segments exist.
struct YPendingSmooth {
  int32_t SegmentIndex;  // the slot that receives the segment
  int32_t Type;          // kCurveSmooth1 or kCurveSmooth2
  YSegmentPoint Before;  // the point before the start point (the start point when first)
  YSegmentPoint Start;
  YSegmentPoint End;
  YSegmentPoint After;  // the point after the end point (the end point when last)
};

class YEnvelopeEvaluator {
 public:
  // EndX of the last segment; also ZeroFromX of a curve that does not end at zero.
  static constexpr double kLastEndX = 1.7e308;
  // EndX of a slot that waits for its smooth segment.
  static constexpr double kPlaceholderEndX = -1.7e308;

  YEnvelopeEvaluator() = default;
  // A copy holds the segments but no version, so its next Update rebuilds (CopyFrom).
  YEnvelopeEvaluator(const YEnvelopeEvaluator& other) { CopyFrom(other); }
  YEnvelopeEvaluator& operator=(const YEnvelopeEvaluator& other) {
    CopyFrom(other);
    return *this;
  }
  ~YEnvelopeEvaluator() = default;

  // Takes the envelope's lock shared, resets the position cache, copies the X range, and
  // rebuilds the segments when needed; true when it rebuilt. ignoreModulation: use the stored
  // points even under UseModulatedPoints (what editors show). A start point with a type
  // outside 0 to 12 throws "Invalid control point type."; the evaluator is then left with one
  // flat segment at the middle of the Y range and rebuilds on its next Update.
  bool Update(const YEnvelope& envelope, bool ignoreModulation, bool force);

  // The curve at x, searched from the segment of the last evaluation.
  double GetValue(double x) {
    const int32_t count = Segments.count;
    if (count == 0) return 0.0;
    const YEnvelopeSegment* segments = Segments.data;
    int32_t s = LastSegment < count ? LastSegment : count - 1;
    // Written so that a NaN (as x or as the cached X) walks back to the first segment rather
    // than leaving the cache stuck ahead of later values.
    if (!(x >= LastX)) {
      while (s >= 1 && !(x >= segments[s - 1].EndX)) --s;
    }
    while (s < count - 1 && x >= segments[s].EndX) ++s;
    LastSegment = s;
    LastX = x;
    return segments[s].Evaluate(x);
  }

  // One value through a temporary evaluator.
  static double EvaluateOnce(const YEnvelope& envelope, double x);

  // out[i] = the curve at in[i] for i < n; out may be in. Runs of inputs in one segment go
  // to that segment's kernel at once.
  void ProcessBlock(float* out, const float* in, int32_t n) const;

  // n values at x0 + i dx (dx > 0), run by run through the segments' fill forms. LastX
  // becomes the X after the block and LastSegment the segment of the last value, which is
  // also returned.
  int32_t RenderBlock(float* out, double x0, double dx, int32_t n);
  int32_t RenderBlock(double* out, double x0, double dx, int32_t n);

  // The segments and the position cache of other, but no version: the next Update rebuilds.
  void CopyFrom(const YEnvelopeEvaluator& other);
  // Forgets the envelope and frees the arrays.
  void Clear();

  int32_t GetSegmentCount() const { return Segments.count; }
  const YEnvelopeSegment& GetSegment(int32_t i) const { return Segments[i]; }

  // ---- fields ----

  YArray<YEnvelopePoint, 8, YArrayHeap::kAligned32> PointCopies;
  YArray<YPendingSmooth, 8, YArrayHeap::kAligned32> PendingSmooth;
  YArray<YEnvelopeSegment, 8, YArrayHeap::kAligned32> Segments;
  int32_t SeenChangeCounter = std::numeric_limits<int32_t>::min();
  const YEnvelope* SeenEnvelope = nullptr;
  double LastX = 0.0;
  int32_t LastSegment = 0;
  double RangeMinX = 0.0;
  double RangeMaxX = 1.0;
  // From here on the curve stays at zero.
  double ZeroFromX = kLastEndX;

 private:
  void Rebuild(const YEnvelope& envelope, bool ignoreModulation);
  void CopyPoints(const YEnvelope& envelope, bool ignoreModulation);
  void BuildSegments();
  void BuildPendingSmooth();
  void SmoothCorners();
  // Appends a slot (growing by the array rule) and returns it.
  YEnvelopeSegment& AddSegment(const YEnvelopeSegment& segment) {
    Segments.Add(segment);
    return Segments[Segments.count - 1];
  }
  void SortPoints();
  void GetSmoothingInterval(int32_t i, double& xa, double& xb) const;
  template <typename T>
  int32_t Render(T* out, double x0, double dx, int32_t n);
};
