#pragma once
// The closed-form segments an envelope evaluator turns a curve into: one class per shape, each
// covering one X interval that ends (exclusively) at EndX, with its value, its two slopes and
// block forms that run the shape's vector kernel over many values at once.
//
// Segments are stored by value in equal slots and copied bytewise, so every class shares the
// one record below: the derived classes add constructors only, and the operations dispatch on
// the kind the constructor wrote. No vtable lives in a slot, so a slot copy is a plain copy.
//
// Numbers holds the shape's numbers in the layout its kernels read (the kernels receive the
// address of Numbers[0]). The shapes whose kernels skip their first slot (linear and the
// repeated shapes) leave Numbers[0] unused.
#include <cstdint>
#include <type_traits>

// A position in a segment's X and Y units.
struct YSegmentPoint {
  double x;
  double y;
};

enum class YSegmentKind : int32_t {
  Constant,
  Linear,
  Quadratic,
  Quartic,
  Power,
  Bezier,
  DoubleQuartic,
  DoublePower,
  Cubic,
  Stairs,
  Pulses,
  Saw,
  Triangles,
  Sines,
};

class YEnvelopeSegment {
 public:
  static constexpr int32_t kNumberCount = 13;
  // Positions in Numbers of the pair shapes' second half and split X.
  static constexpr int32_t kSecondHalf = 6;
  static constexpr int32_t kSplit = 12;
  // The step of the numeric slopes.
  static constexpr double kSlopeStep = 1e-10;

  // The value at x.
  double Evaluate(double x) const;
  // out[i] = f(x0 + i dx) for i < n.
  void FillFloat(float* out, double x0, double dx, int32_t n) const;
  void FillDouble(double* out, double x0, double dx, int32_t n) const;
  // out[i] = f(in[i]); out may be in.
  void MapFloat(float* out, const float* in, int32_t n) const;
  void MapDouble(double* out, const double* in, int32_t n) const;
  // The slope at x seen from the left and from the right: closed forms where the shape has
  // one, numeric differences over 1e-10 otherwise.
  double SlopeLeft(double x) const;
  double SlopeRight(double x) const;
  double NumericSlopeLeft(double x) const {
    return (Evaluate(x) - Evaluate(x - kSlopeStep)) * 1e10;
  }
  double NumericSlopeRight(double x) const {
    return (Evaluate(x + kSlopeStep) - Evaluate(x)) * 1e10;
  }

  YSegmentKind GetKind() const { return Kind; }

  // An empty slot: a constant 0 ending at 0.
  YEnvelopeSegment() = default;

  double EndX = 0.0;
  double Numbers[kNumberCount] = {};
  YSegmentKind Kind = YSegmentKind::Constant;

 protected:
  YEnvelopeSegment(YSegmentKind kind, double endX) : EndX(endX), Kind(kind) {}
};

static_assert(std::is_trivially_copyable_v<YEnvelopeSegment>);

// v everywhere.
class YConstantSegment : public YEnvelopeSegment {
 public:
  YConstantSegment(double endX, double v);
};

// The straight line through P0 and P1: m = dy / dx, b = y0 - m x0.
class YLinearSegment : public YEnvelopeSegment {
 public:
  YLinearSegment(YSegmentPoint p0, YSegmentPoint p1);
};

// "Mode 1": y0 + dy (t + c (t^2 - t)) as (a x + b) x + c0.
class YQuadraticSegment : public YEnvelopeSegment {
 public:
  YQuadraticSegment(YSegmentPoint p0, YSegmentPoint p1, double c);
};

// "Mode 2": y0 + dy P(t), P(t) = c t^4 + (1 - c) t for c > 0 and its point reflection for
// c <= 0, as a quartic in u = x - x0.
class YQuarticSegment : public YEnvelopeSegment {
 public:
  YQuarticSegment(YSegmentPoint p0, YSegmentPoint p1, double c);
};

// "Mode 3": y0 + dy (1 - max(0, 1 - t^k)^(1/k)), k = e^(3c).
class YPowerSegment : public YEnvelopeSegment {
 public:
  YPowerSegment(YSegmentPoint p0, YSegmentPoint p1, double c);
};

// A quadratic Bezier in both coordinates, solved for its curve parameter at each x ("Free 1"
// and rounded corners).
class YBezierSegment : public YEnvelopeSegment {
 public:
  // "Free 1": the control point at (x0 + (1 + cx)/2 dx, y0 + (1 + c)/2 dy).
  YBezierSegment(YSegmentPoint p0, YSegmentPoint p1, double cx, double c);
  // A corner from start over control to end.
  YBezierSegment(YSegmentPoint start, YSegmentPoint control, YSegmentPoint end);
};

// "Double 1": a "Mode 2" curve with c to the middle, one with -c from there (an S shape).
class YDoubleQuarticSegment : public YEnvelopeSegment {
 public:
  YDoubleQuarticSegment(YSegmentPoint p0, YSegmentPoint p1, double c);
};

// "Double 2": two power curves meeting in the middle.
class YDoublePowerSegment : public YEnvelopeSegment {
 public:
  YDoublePowerSegment(YSegmentPoint p0, YSegmentPoint p1, double c);
};

// The Hermite cubic from start with slope s0 to end with slope s1 ("Smooth 1", "Smooth 2",
// rounded corners).
class YCubicSegment : public YEnvelopeSegment {
 public:
  YCubicSegment(YSegmentPoint start, double s0, YSegmentPoint end, double s1);
};

// The repeated shapes, built from the two points, the start point's curvature (its sign picks
// the phase) and the repeat count n.
class YStairsSegment : public YEnvelopeSegment {
 public:
  YStairsSegment(YSegmentPoint p0, YSegmentPoint p1, double n);
};
class YPulsesSegment : public YEnvelopeSegment {
 public:
  YPulsesSegment(YSegmentPoint p0, YSegmentPoint p1, double c, double n);
};
class YSawSegment : public YEnvelopeSegment {
 public:
  YSawSegment(YSegmentPoint p0, YSegmentPoint p1, double c, double n);
};
class YTrianglesSegment : public YEnvelopeSegment {
 public:
  YTrianglesSegment(YSegmentPoint p0, YSegmentPoint p1, double c, double n);
};
class YSinesSegment : public YEnvelopeSegment {
 public:
  YSinesSegment(YSegmentPoint p0, YSegmentPoint p1, double c, double n);
};

// ---- fitting helpers, for code that keeps its own number blocks ----

// a3, a2, a1, a0 of the cubic through p0 with slope s0 and p1 with slope s1; returns p0.x.
double FitCubicSegment(double* out, YSegmentPoint p0, double s0, YSegmentPoint p1, double s1);
// The line through p with slope s in the cubic layout: 0, 0, s, y - s x.
void FitLineSegment(double* out, YSegmentPoint p, double s);
// The 9 numbers of YBezierSegment (kernel layout) for a corner from p0 over control to p1.
void FitBezierSegment(double* out, YSegmentPoint p0, YSegmentPoint control, YSegmentPoint p1);
// block[1..5] hold e4 ... e0 of a quartic Q on 0..1 with Q(0) = 0 and Q(1) = 1; rewrites the
// block as the "Mode 2" block of y0 + dy Q((x - x0) / w), w = max(x1 - x0, 1e-5). Moves the
// caller's points to local X: p0.x becomes 0 and p1.x becomes x1 - x0.
void FitQuarticSegment(double* block, YSegmentPoint& p0, YSegmentPoint& p1);
