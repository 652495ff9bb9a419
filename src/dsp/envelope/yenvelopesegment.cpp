/*
 * Turns two points and a curvature into a small block of numbers, then evaluates, differentiates
 * or fills arrays from that block. The constructors do the divisions and exponentials once;
 * afterwards Kind selects how the numbers are read. The layout differs by kind, so a constructor,
 * its case in Evaluate, the slopes and the fill and map forms must agree on the indices. Lines,
 * quadratics and cubics are expanded in absolute X, while quartic and power blocks store the
 * negated start X and work on the distance from it. The pair shapes hold two such blocks and the X
 * where they meet.
 */
#include "dsp/envelope/yenvelopesegment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/kernels/yenvelope_kernels.h"
#include "dsp/kernels/ykernels.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;

// The pair constructors write the second block and the split at these offsets and the pair kernels
// read the same array, so both sides must use equal positions.
static_assert(YEnvelopeSegment::kSecondHalf == kPairSecondHalf);
static_assert(YEnvelopeSegment::kSplit == kPairSplit);
// The kernels may read a full parameter block, so the record must hold at least that many numbers.
static_assert(YEnvelopeSegment::kNumberCount >= kPairSegmentParameters);
static_assert(YEnvelopeSegment::kNumberCount >= kBezierSegmentParameters);
// The classes share the base's record, so any of them fits a slot and copies as plain data.
static_assert(sizeof(YDoubleQuarticSegment) == sizeof(YEnvelopeSegment));
static_assert(sizeof(YDoublePowerSegment) == sizeof(YEnvelopeSegment));
static_assert(sizeof(YBezierSegment) == sizeof(YEnvelopeSegment));
static_assert(sizeof(YSinesSegment) == sizeof(YEnvelopeSegment));

// ---- the shapes' formulas on their number blocks ----

double Quartic(const double* p, double x) {
  // u is the distance from the start point, since p[0] is the negated start X. The coefficients
  // run from the fourth power in p[1] down to the constant in p[5].
  const double u = x + p[0];
  const double u2 = u * u;
  return (p[1] * u2 + p[2] * u + p[3]) * u2 + p[4] * u + p[5];
}

// The derivative of the polynomial in Quartic, on the same block; p[5] drops out as the constant
// term.
double QuarticSlope(const double* p, double x) {
  const double u = x + p[0];
  return ((4.0 * p[1] * u + 3.0 * p[2]) * u + 2.0 * p[3]) * u + p[4];
}

double Power(const double* p, double x) {
  const double t = (x + p[0]) * p[1];
  // With t running from 0 to 1 over the segment, the rise is 1 - (1 - t^k)^(1/k). Rounding can
  // push t slightly above 1 and make rest negative, and a negative base with a fractional exponent
  // has no real power, hence the clamp in the next step.
  const double rest = 1.0 - std::pow(t, p[4]);
  return p[2] + p[3] * (1.0 - std::pow(rest > 0.0 ? rest : 0.0, p[5]));
}

// Also wraps negative input upwards: -0.25 gives 0.75.
double Frac(double v) { return v - std::floor(v); }

// The "Mode 2" block from a to b with curvature c.
void QuarticBlock(double* p, YSegmentPoint a, YSegmentPoint b, double c) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // The lower limit on the width keeps the reciprocal finite when both points share one X.
  const double r = 1.0 / std::max(dx, 1e-5);
  const double r2 = r * r;
  p[0] = -a.x;
  p[1] = c * dy * r2 * r2;
  // With t as the fraction of the width, a positive c mixes a line and t^4: (1 - c) t + c t^4.
  // Otherwise it mixes the line with 1 - (1 - t)^4, weighted by -c, which is multiplied out here.
  // Halfway, c = 0.5 gives 0.28125 of the rise and c = -0.5 gives 0.71875, so the sign mirrors the
  // curve. At c = 0 both forms are the straight line.
  if (c > 0.0) {
    p[2] = 0.0;
    p[3] = 0.0;
    p[4] = (1.0 - c) * dy * r;
  } else {
    p[2] = -4.0 * c * dy * r2 * r;
    p[3] = 6.0 * c * dy * r2;
    p[4] = (1.0 - 3.0 * c) * dy * r;
  }
  p[5] = a.y;
}

// The "Mode 3" block from a to b with exponent k.
void PowerBlock(double* p, YSegmentPoint a, YSegmentPoint b, double k) {
  // Needs b.x above a.x and a nonzero k, as there is no lower limit on the width here. The inverse
  // exponent is stored because Power raises to both; k = 1 gives a straight line.
  p[0] = -a.x;
  p[1] = 1.0 / (b.x - a.x);
  p[2] = a.y;
  p[3] = b.y - a.y;
  p[4] = k;
  p[5] = 1.0 / k;
}

// The exponent with which a power half passes through t = a at 1 - a of its rise.
double HalfExponent(double a) {
  // Setting the rise at t = a to 1 - a reduces to a^k = 1/2, so k = ln 2 / ln(1/a). For a = 0.5
  // that is 1, a line; for a = 0.25 it is 0.5. The inner limit covers a = 0 and the outer one a =
  // 1, where the logarithm is zero.
  return std::log(2.0) / std::max(std::log(1.0 / std::max(a, 1e-10)), 1e-10);
}

// The pair shapes fill each half with the single-curve kernel. The first half takes the values
// up to the split (the one at it included); the second half never gets an x below the split,
// where a power curve has no value.
template <typename T>
void FillPair(void (*fill)(const double*, T*, double, double, int32_t), const double* p, T* out,
              double x0, double dx, int32_t n) {
  if (n <= 0) return;
  const double split = p[YEnvelopeSegment::kSplit];
  int32_t first = 0;
  if (x0 < split) {
    // Counts the samples up to the split: with x0 = 0, dx = 0.25 and a split at 1, the quotient 4
    // plus one gives the five samples from 0 to 1. The loop after it adds samples that a quotient
    // rounded too low would hand to the second half.
    const double r = std::trunc((split - x0) / dx) + 1.0;
    // Compared as a double before the conversion, so a count too large for an int32_t, or a NaN,
    // becomes n instead of an undefined cast.
    if (!(r < n)) {
      first = n;
    } else if (r > 0.0) {
      first = static_cast<int32_t>(r);
    }
    while (first < n && x0 + first * dx < split) ++first;
  }
  // Either count can be zero when the block lies on one side of the split, so a fill kernel passed
  // here must accept n = 0. The second call restarts at the X of its first sample.
  fill(p, out, x0, dx, first);
  fill(p + YEnvelopeSegment::kSecondHalf, out + first, x0 + first * dx, dx, n - first);
}

// Base, other level: the saw, triangle and sine waves start at y1 for curvature below -1e-10.
void WaveLevels(YSegmentPoint p0, YSegmentPoint p1, double c, double& base, double& other) {
  // The repeat count depends on c squared, which leaves the sign free to choose the starting
  // level. The small threshold makes a curvature that is zero up to rounding count as zero.
  if (c < -1e-10) {
    base = p1.y;
    other = p0.y;
  } else {
    base = p0.y;
    other = p1.y;
  }
}

}  // namespace

// ---- construction ----

YConstantSegment::YConstantSegment(double endX, double v)
    : YEnvelopeSegment(YSegmentKind::Constant, endX) {
  Numbers[0] = v;
}

YLinearSegment::YLinearSegment(YSegmentPoint p0, YSegmentPoint p1)
    : YEnvelopeSegment(YSegmentKind::Linear, p1.x) {
  // Stores intercept and slope in absolute X, in slots 1 and 2. The points must differ in X, or
  // the slope is a division by zero.
  const double m = (p1.y - p0.y) / (p1.x - p0.x);
  Numbers[1] = p0.y - m * p0.x;
  Numbers[2] = m;
}

YQuadraticSegment::YQuadraticSegment(YSegmentPoint p0, YSegmentPoint p1, double c)
    : YEnvelopeSegment(YSegmentKind::Quadratic, p1.x) {
  const double dx = p1.x - p0.x;
  const double dy = p1.y - p0.y;
  // s is the slope at the start, and a is then chosen so that the curve reaches the end point.
  // From (0, 0) to (2, 4) with c = 0.5, s is 1 and a is 0.5: X = 1 gives 1.5 instead of the line's
  // 2, and X = 2 gives 4. The stored numbers are this parabola expanded in absolute X.
  const double s = (1.0 - c) * dy / dx;
  const double a = (dy - s * dx) / (dx * dx);
  Numbers[0] = a;
  Numbers[1] = s - 2.0 * a * p0.x;
  Numbers[2] = p0.y - s * p0.x + a * p0.x * p0.x;
}

YQuarticSegment::YQuarticSegment(YSegmentPoint p0, YSegmentPoint p1, double c)
    : YEnvelopeSegment(YSegmentKind::Quartic, p1.x) {
  QuarticBlock(Numbers, p0, p1, c);
}

YPowerSegment::YPowerSegment(YSegmentPoint p0, YSegmentPoint p1, double c)
    : YEnvelopeSegment(YSegmentKind::Power, p1.x) {
  // c = 0 gives exponent 1, a line. Negating c inverts the exponent, which swaps the two powers in
  // the formula and mirrors the curve; c = 1 gives about 20.1 and c = -1 about 0.05.
  PowerBlock(Numbers, p0, p1, std::exp(3.0 * c));
}

YBezierSegment::YBezierSegment(YSegmentPoint p0, YSegmentPoint p1, double cx, double c)
    : YEnvelopeSegment(YSegmentKind::Bezier, p1.x) {
  // Maps curvatures from -1 to 1 onto the box spanned by the two points: 0 is its centre, which
  // gives a straight line, and cx = 0.5 over X from 0 to 4 puts the control point at 3.
  const YSegmentPoint control{p0.x + (1.0 + cx) * 0.5 * (p1.x - p0.x),
                              p0.y + (1.0 + c) * 0.5 * (p1.y - p0.y)};
  FitBezierSegment(Numbers, p0, control, p1);
}

YBezierSegment::YBezierSegment(YSegmentPoint start, YSegmentPoint control, YSegmentPoint end)
    : YEnvelopeSegment(YSegmentKind::Bezier, end.x) {
  FitBezierSegment(Numbers, start, control, end);
}

YDoubleQuarticSegment::YDoubleQuarticSegment(YSegmentPoint p0, YSegmentPoint p1, double c)
    : YEnvelopeSegment(YSegmentKind::DoubleQuartic, p1.x) {
  const YSegmentPoint middle{(p0.x + p1.x) * 0.5, (p0.y + p1.y) * 0.5};
  QuarticBlock(Numbers, p0, middle, c);
  // The opposite curvature makes the halves join without a corner: for positive c both have 1 + 3c
  // times the straight slope at the middle, for negative c both have 1 + c times it.
  QuarticBlock(Numbers + kSecondHalf, middle, p1, -c);
  Numbers[kSplit] = middle.x;
}

YDoublePowerSegment::YDoublePowerSegment(YSegmentPoint p0, YSegmentPoint p1, double c)
    : YEnvelopeSegment(YSegmentKind::DoublePower, p1.x) {
  const YSegmentPoint middle{(p0.x + p1.x) * 0.5, (p0.y + p1.y) * 0.5};
  // The halves get complementary positions: c = 0.5 gives 0.75 and 0.25, so exponents of about
  // 2.41 and 0.5, and c = 0 gives exponent 1 twice, a straight line. At c = 1 or -1 the limits in
  // HalfExponent keep the exponents finite.
  PowerBlock(Numbers, p0, middle, HalfExponent((1.0 + c) * 0.5));
  PowerBlock(Numbers + kSecondHalf, middle, p1, HalfExponent((1.0 - c) * 0.5));
  Numbers[kSplit] = middle.x;
}

YCubicSegment::YCubicSegment(YSegmentPoint start, double s0, YSegmentPoint end, double s1)
    : YEnvelopeSegment(YSegmentKind::Cubic, end.x) {
  FitCubicSegment(Numbers, start, s0, end, s1);
}

YStairsSegment::YStairsSegment(YSegmentPoint p0, YSegmentPoint p1, double n)
    : YEnvelopeSegment(YSegmentKind::Stairs, p1.x) {
  // n must be above zero. The rise is divided by n as well, so the last stair lies one step below
  // the end value: four stairs from 0 to 1 stand at 0, 0.25, 0.5 and 0.75.
  const double w = (p1.x - p0.x) / n;
  Numbers[1] = p0.x;
  Numbers[2] = p0.y;
  Numbers[3] = w;
  Numbers[4] = 1.0 / w;
  Numbers[5] = (p1.y - p0.y) / n;
}

YPulsesSegment::YPulsesSegment(YSegmentPoint p0, YSegmentPoint p1, double c, double n)
    : YEnvelopeSegment(YSegmentKind::Pulses, p1.x) {
  // A pulse is two stretches of equal width, one per level. Two pulses over X from 0 to 4 give a
  // half width of 1 and the levels alternate first, second, first, second.
  const double half = (p1.x - p0.x) / (2.0 * n);
  // Here positive curvature starts at the end point's level, whereas WaveLevels swaps the levels
  // for negative curvature.
  const bool endFirst = c > 1e-10;
  Numbers[1] = p0.x;
  Numbers[2] = endFirst ? p1.y : p0.y;
  Numbers[3] = endFirst ? p0.y : p1.y;
  Numbers[4] = half;
  Numbers[5] = 1.0 / half;
}

YSawSegment::YSawSegment(YSegmentPoint p0, YSegmentPoint p1, double c, double n)
    : YEnvelopeSegment(YSegmentKind::Saw, p1.x) {
  double base;
  double other;
  WaveLevels(p0, p1, c, base, other);
  Numbers[1] = p0.x;
  Numbers[2] = base;
  Numbers[3] = other - base;
  // Teeth per unit of X. Evaluate takes the fractional part of the product, so a tooth ramps from
  // base towards the other level and then drops back.
  Numbers[4] = n / (p1.x - p0.x);
}

YTrianglesSegment::YTrianglesSegment(YSegmentPoint p0, YSegmentPoint p1, double c, double n)
    : YEnvelopeSegment(YSegmentKind::Triangles, p1.x) {
  double base;
  double other;
  WaveLevels(p0, p1, c, base, other);
  Numbers[1] = p0.x;
  Numbers[2] = base;
  Numbers[3] = other - base;
  Numbers[4] = n;
  // The phase runs to n - 0.5 rather than n, so a whole count ends on a peak, at the other level;
  // n = 1 is a single ramp. With n = 0.5 the rate is zero and the curve stays at base.
  Numbers[5] = (n - 0.5) / (p1.x - p0.x);
}

YSinesSegment::YSinesSegment(YSegmentPoint p0, YSegmentPoint p1, double c, double n)
    : YEnvelopeSegment(YSegmentKind::Sines, p1.x) {
  double base;
  double other;
  WaveLevels(p0, p1, c, base, other);
  Numbers[1] = p0.x;
  Numbers[2] = (base + other) * 0.5;
  Numbers[3] = (other - base) * 0.5;
  Numbers[4] = n;
  // Evaluate starts the sine at -pi/2, its minimum, which is base. Covering 2 pi n - pi from there
  // ends a whole count at the maximum, the other level; n = 0.5 gives rate zero and stays at base.
  Numbers[5] = (kTwoPi * n - kPi) / (p1.x - p0.x);
}

// ---- fitting helpers ----

double FitCubicSegment(double* out, YSegmentPoint p0, double s0, YSegmentPoint p1, double s1) {
  const double xs = p0.x;
  const double d = p1.x - p0.x;
  const double e = p1.y - p0.y;
  // In the distance u from the start the curve is p0.y + s0 u + j u^2 + i u^3; j and i follow from
  // the value and slope required at the end. From (0, 0) to (1, 1) with both slopes zero, j is 3
  // and i is -2. The points must differ in X.
  const double j = (3.0 * e - (2.0 * s0 + s1) * d) / (d * d);
  const double i = (e - j * d * d - s0 * d) / (d * d * d);
  out[0] = i;
  // The polynomial is expanded from u to absolute X, so evaluation needs no start X; the caller
  // gets that back as the return value.
  out[1] = j - 3.0 * i * xs;
  out[2] = 3.0 * i * xs * xs - 2.0 * j * xs + s0;
  out[3] = j * xs * xs + p0.y - (i * xs * xs + s0) * xs;
  return xs;
}

// Writes the line through p with slope s in the cubic layout, with the two upper coefficients
// zero, so it can be read by the same code as a fitted cubic.
void FitLineSegment(double* out, YSegmentPoint p, double s) {
  out[0] = 0.0;
  out[1] = 0.0;
  out[2] = s;
  out[3] = p.y - s * p.x;
}

void FitBezierSegment(double* out, YSegmentPoint p0, YSegmentPoint control, YSegmentPoint p1) {
  const double a = p0.y - 2.0 * control.y + p1.y;
  const double b = 2.0 * (control.y - p0.y);
  const double c = p0.y;
  const double g = p0.x - 2.0 * control.x + p1.x;
  // g is the squared term of X in the curve parameter. Near zero the solution would divide by
  // almost nothing, so the second form takes over.
  if (std::fabs(g) >= 1e-10) {
    // x is quadratic in the curve parameter and is solved for it.
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = 0.0;
    out[4] = 0.0;
    // These numbers give the parameter as sqrt(g x + out[6]) / g + out[5], which is then put into
    // a, b and c. With points (0, 0) and (1, 1) and control (0, 1), g is 1 and both offsets are 0:
    // x = 0.25 gives parameter 0.5 and y = 0.75.
    out[5] = (p0.x - control.x) / g;
    out[6] = control.x * control.x - p0.x * p1.x;
    out[7] = g;
    out[8] = 1.0 / g;
  } else {
    // x runs linearly in the parameter: y is a quadratic in x.
    const double rho = 1.0 / (p1.x - p0.x);
    // The parameter is rho times the distance from p0.x; substituting it gives a quadratic in
    // absolute X, stored in the order of the quadratic segment.
    const double rho2a = rho * rho * a;
    out[0] = rho2a;
    out[1] = rho * b - 2.0 * p0.x * rho2a;
    out[2] = c - (rho * b - p0.x * rho2a) * p0.x;
    // Marks the quadratic form. Evaluate, the fills and the maps test this slot before choosing
    // the square root form.
    out[3] = 1.0;
    out[4] = 0.0;
    out[5] = 0.0;
    out[6] = 0.0;
    out[7] = g;
    out[8] = 0.0;
  }
}

// Converts a block in place: on entry slots 1 to 5 describe a curve over unit width and unit rise,
// on return they are scaled to the two points. Slot 1 of 1 with width 2 and rise 3 becomes 3/16.
// The points are changed as well.
void FitQuarticSegment(double* block, YSegmentPoint& p0, YSegmentPoint& p1) {
  const double x0 = p0.x;
  const double w = std::max(p1.x - p0.x, 1e-5);
  const double dy = p1.y - p0.y;
  const double e0 = block[5];
  block[0] = -x0;
  block[1] = block[1] * dy / (w * w * w * w);
  block[2] = block[2] * dy / (w * w * w);
  block[3] = block[3] * dy / (w * w);
  block[4] = block[4] * dy / w;
  block[5] = p0.y + e0 * dy;
  // Shifts the caller's points so that the start lies at X = 0 and the end at the width. The block
  // still expects absolute X, because slot 0 holds the original start.
  p1.x -= x0;
  p0.x = 0.0;
}

// ---- evaluation ----

double YEnvelopeSegment::Evaluate(double x) const {
  const double* p = Numbers;
  switch (Kind) {
    case YSegmentKind::Constant:
      return p[0];
    case YSegmentKind::Linear:
      return p[2] * x + p[1];
    case YSegmentKind::Quadratic:
      return (p[0] * x + p[1]) * x + p[2];
    case YSegmentKind::Quartic:
      return Quartic(p, x);
    case YSegmentKind::Power:
      return Power(p, x);
    case YSegmentKind::Bezier: {
      if (p[3] != 0.0) return (p[0] * x + p[1]) * x + p[2];
      const double radicand = p[7] * x + p[6];
      // Rounding near an end can make the radicand slightly negative, so it is limited to zero
      // before the root is taken.
      const double tau = std::sqrt(radicand > 0.0 ? radicand : 0.0) * p[8] + p[5];
      return (p[0] * tau + p[1]) * tau + p[2];
    }
    case YSegmentKind::DoubleQuartic:
      return x >= p[kSplit] ? Quartic(p + kSecondHalf, x) : Quartic(p, x);
    case YSegmentKind::DoublePower:
      return x >= p[kSplit] ? Power(p + kSecondHalf, x) : Power(p, x);
    case YSegmentKind::Cubic:
      return ((p[0] * x + p[1]) * x + p[2]) * x + p[3];
    case YSegmentKind::Stairs:
      return p[2] + std::trunc((x - p[1]) * p[4]) * p[5];
    case YSegmentKind::Pulses:
      // The truncated quotient counts half pulses from the start: 2.7 becomes 2, which is even and
      // takes the first level, 3.2 becomes 3 and takes the second.
      return std::fmod(std::trunc((x - p[1]) * p[5]), 2.0) == 0.0 ? p[2] : p[3];
    case YSegmentKind::Saw:
      return p[2] + Frac((x - p[1]) * p[4]) * p[3];
    case YSegmentKind::Triangles:
      // Folds the phase: fractions 0, 0.5 and 0.75 give 0, 1 and 0.5 of the way to the other
      // level.
      return p[2] + (1.0 - std::fabs(2.0 * Frac((x - p[1]) * p[5]) - 1.0)) * p[3];
    case YSegmentKind::Sines:
      return p[2] + p[3] * std::sin((x - p[1]) * p[5] - kHalfPi);
  }
  // Reached only if Kind holds a value outside the enumeration.
  return 0.0;
}

// Uses the exact derivative where the formula is a plain polynomial. Stairs and pulses report zero
// even at their jumps; the power, Bezier, pair and wave shapes go to the numeric slope.
double YEnvelopeSegment::SlopeLeft(double x) const {
  const double* p = Numbers;
  switch (Kind) {
    case YSegmentKind::Constant:
    case YSegmentKind::Stairs:
    case YSegmentKind::Pulses:
      return 0.0;
    case YSegmentKind::Linear:
      return p[2];
    case YSegmentKind::Quadratic:
      return 2.0 * p[0] * x + p[1];
    case YSegmentKind::Quartic:
      return QuarticSlope(p, x);
    case YSegmentKind::Cubic:
      return (3.0 * p[0] * x + 2.0 * p[1]) * x + p[2];
    default:
      return NumericSlopeLeft(x);
  }
}

double YEnvelopeSegment::SlopeRight(double x) const {
  // These kinds use one slope formula for both sides, so the left form serves; the others must be
  // sampled on the right side of x.
  switch (Kind) {
    case YSegmentKind::Constant:
    case YSegmentKind::Linear:
    case YSegmentKind::Quadratic:
    case YSegmentKind::Quartic:
    case YSegmentKind::Cubic:
    case YSegmentKind::Stairs:
    case YSegmentKind::Pulses:
      return SlopeLeft(x);
    default:
      return NumericSlopeRight(x);
  }
}

// ---- blocks ----

void YEnvelopeSegment::FillFloat(float* out, double x0, double dx, int32_t n) const {
  // Must come before the switch, since std::fill with a negative n would get an end before its
  // beginning.
  if (n <= 0) return;
  const double* p = Numbers;
  namespace k = YVectorKernels;
  switch (Kind) {
    case YSegmentKind::Constant:
      std::fill(out, out + n, static_cast<float>(p[0]));
      return;
    case YSegmentKind::Linear:
      return k::FillLinearSegment(p, out, x0, dx, n);
    case YSegmentKind::Quadratic:
      return k::FillQuadraticSegment(p, out, x0, dx, n);
    case YSegmentKind::Quartic:
      return k::FillQuarticSegment(p, out, x0, dx, n);
    case YSegmentKind::Power:
      return k::FillPowerSegment(p, out, x0, dx, n);
    case YSegmentKind::Bezier:
      // A Bezier in its quadratic form has the same first three numbers as a quadratic segment and
      // can share that kernel.
      if (p[3] != 0.0) return k::FillQuadraticSegment(p, out, x0, dx, n);
      return k::FillBezierSegment(p, out, x0, dx, n);
    case YSegmentKind::DoubleQuartic:
      // Equally spaced X values rise, so one cut divides the block between the halves. The
      // explicit template argument fixes the type of the kernel pointer.
      return FillPair<float>(&k::FillQuarticSegment, p, out, x0, dx, n);
    case YSegmentKind::DoublePower:
      return FillPair<float>(&k::FillPowerSegment, p, out, x0, dx, n);
    case YSegmentKind::Cubic:
      return k::FillCubicSegment(p, out, x0, dx, n);
    case YSegmentKind::Stairs:
      return k::FillStairsSegment(p, out, x0, dx, n);
    case YSegmentKind::Pulses:
      return k::FillPulsesSegment(p, out, x0, dx, n);
    case YSegmentKind::Saw:
      return k::FillSawSegment(p, out, x0, dx, n);
    case YSegmentKind::Triangles:
      return k::FillTrianglesSegment(p, out, x0, dx, n);
    case YSegmentKind::Sines:
      return k::FillSinesSegment(p, out, x0, dx, n);
  }
}

// The double counterpart of FillFloat. A new kind needs a case here, in FillFloat, in both map
// forms and in Evaluate, or it leaves the output unwritten.
void YEnvelopeSegment::FillDouble(double* out, double x0, double dx, int32_t n) const {
  if (n <= 0) return;
  const double* p = Numbers;
  namespace k = YVectorKernels;
  switch (Kind) {
    case YSegmentKind::Constant:
      std::fill(out, out + n, p[0]);
      return;
    case YSegmentKind::Linear:
      return k::FillLinearSegmentDouble(p, out, x0, dx, n);
    case YSegmentKind::Quadratic:
      return k::FillQuadraticSegmentDouble(p, out, x0, dx, n);
    case YSegmentKind::Quartic:
      return k::FillQuarticSegmentDouble(p, out, x0, dx, n);
    case YSegmentKind::Power:
      return k::FillPowerSegmentDouble(p, out, x0, dx, n);
    case YSegmentKind::Bezier:
      if (p[3] != 0.0) return k::FillQuadraticSegmentDouble(p, out, x0, dx, n);
      return k::FillBezierSegmentDouble(p, out, x0, dx, n);
    case YSegmentKind::DoubleQuartic:
      return FillPair<double>(&k::FillQuarticSegmentDouble, p, out, x0, dx, n);
    case YSegmentKind::DoublePower:
      return FillPair<double>(&k::FillPowerSegmentDouble, p, out, x0, dx, n);
    case YSegmentKind::Cubic:
      return k::FillCubicSegmentDouble(p, out, x0, dx, n);
    case YSegmentKind::Stairs:
      return k::FillStairsSegmentDouble(p, out, x0, dx, n);
    case YSegmentKind::Pulses:
      return k::FillPulsesSegmentDouble(p, out, x0, dx, n);
    case YSegmentKind::Saw:
      return k::FillSawSegmentDouble(p, out, x0, dx, n);
    case YSegmentKind::Triangles:
      return k::FillTrianglesSegmentDouble(p, out, x0, dx, n);
    case YSegmentKind::Sines:
      return k::FillSinesSegmentDouble(p, out, x0, dx, n);
  }
}

void YEnvelopeSegment::MapFloat(float* out, const float* in, int32_t n) const {
  if (n <= 0) return;
  const double* p = Numbers;
  namespace k = YVectorKernels;
  switch (Kind) {
    case YSegmentKind::Constant:
      std::fill(out, out + n, static_cast<float>(p[0]));
      return;
    case YSegmentKind::Linear:
      return k::MapLinearSegment(p, out, in, n);
    case YSegmentKind::Quadratic:
      return k::MapQuadraticSegment(p, out, in, n);
    case YSegmentKind::Quartic:
      return k::MapQuarticSegment(p, out, in, n);
    case YSegmentKind::Power:
      return k::MapPowerSegment(p, out, in, n);
    case YSegmentKind::Bezier:
      if (p[3] != 0.0) return k::MapQuadraticSegment(p, out, in, n);
      return k::MapBezierSegment(p, out, in, n);
    case YSegmentKind::DoubleQuartic:
      // Arbitrary inputs can cross the split in either direction and repeatedly, so no single cut
      // works as in the fills; the pair kernel gets the whole block with both halves and the
      // split.
      return k::MapQuarticPairSegment(p, out, in, n);
    case YSegmentKind::DoublePower:
      return k::MapPowerPairSegment(p, out, in, n);
    case YSegmentKind::Cubic:
      return k::MapCubicSegment(p, out, in, n);
    case YSegmentKind::Stairs:
      return k::MapStairsSegment(p, out, in, n);
    case YSegmentKind::Pulses:
      return k::MapPulsesSegment(p, out, in, n);
    case YSegmentKind::Saw:
      return k::MapSawSegment(p, out, in, n);
    case YSegmentKind::Triangles:
      return k::MapTrianglesSegment(p, out, in, n);
    case YSegmentKind::Sines:
      return k::MapSinesSegment(p, out, in, n);
  }
}

// Takes the same number blocks as MapFloat, with the same test for a Bezier in quadratic form; the
// values stay in double precision throughout the interface.
void YEnvelopeSegment::MapDouble(double* out, const double* in, int32_t n) const {
  if (n <= 0) return;
  const double* p = Numbers;
  namespace k = YVectorKernels;
  switch (Kind) {
    case YSegmentKind::Constant:
      std::fill(out, out + n, p[0]);
      return;
    case YSegmentKind::Linear:
      return k::MapLinearSegmentDouble(p, out, in, n);
    case YSegmentKind::Quadratic:
      return k::MapQuadraticSegmentDouble(p, out, in, n);
    case YSegmentKind::Quartic:
      return k::MapQuarticSegmentDouble(p, out, in, n);
    case YSegmentKind::Power:
      return k::MapPowerSegmentDouble(p, out, in, n);
    case YSegmentKind::Bezier:
      if (p[3] != 0.0) return k::MapQuadraticSegmentDouble(p, out, in, n);
      return k::MapBezierSegmentDouble(p, out, in, n);
    case YSegmentKind::DoubleQuartic:
      return k::MapQuarticPairSegmentDouble(p, out, in, n);
    case YSegmentKind::DoublePower:
      return k::MapPowerPairSegmentDouble(p, out, in, n);
    case YSegmentKind::Cubic:
      return k::MapCubicSegmentDouble(p, out, in, n);
    case YSegmentKind::Stairs:
      return k::MapStairsSegmentDouble(p, out, in, n);
    case YSegmentKind::Pulses:
      return k::MapPulsesSegmentDouble(p, out, in, n);
    case YSegmentKind::Saw:
      return k::MapSawSegmentDouble(p, out, in, n);
    case YSegmentKind::Triangles:
      return k::MapTrianglesSegmentDouble(p, out, in, n);
    case YSegmentKind::Sines:
      return k::MapSinesSegmentDouble(p, out, in, n);
  }
}
