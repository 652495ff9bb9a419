// The width-generic builds of the single-precision envelope segment kernels, written over the
// vector-width policies (and the one-element policies below, so that a shape's formula is
// written once for its lanes and its remainder) and included inside a wide build's namespace
// after the policies and the vector approximations (ywide_math.h, ywide_math_double.h). The
// shapes serve the double-precision kernels too (yenvelope_double_wide.h).
//
// Every product that is added is fused. Fills compute their positions in double: the lanes of
// the first vector start at start + lane * step (fused), every later vector adds its width of
// steps, and each element that the vectors leave takes start + i * step (fused). The power-curve and sine shapes take the vector approximations in their vector passes
// and the runtime's powf and sinf for the last one to three elements.
#pragma once

#include "dsp/kernels/ywide_loops.h"
#include "dsp/kernels/ywide_one.h"

namespace {

// ---- shapes, over a lane policy L (float lanes or double lanes, or One) ----
// Each reads its values from the segment's block, rounded to the lane type.

template <typename L>
struct Quadratic {
  typename L::V a, b, c;
  explicit Quadratic(const double* p) : a(L::Set(p[0])), b(L::Set(p[1])), c(L::Set(p[2])) {}
  typename L::V operator()(typename L::V x) const { return L::MulAdd(L::MulAdd(x, a, b), x, c); }
};

// x is a quadratic function of the curve parameter t; the square root solves it for t, a
// negative radicand giving t = P.
template <typename L>
struct Bezier {
  typename L::V a, b, c, t0, k0, k1, k2;
  explicit Bezier(const double* p)
      : a(L::Set(p[0])), b(L::Set(p[1])), c(L::Set(p[2])), t0(L::Set(p[5])), k0(L::Set(p[6])),
        k1(L::Set(p[7])), k2(L::Set(p[8])) {}
  typename L::V operator()(typename L::V x) const {
    const typename L::V t = L::MulAdd(k2, L::Sqrt(L::Max(L::Zero(), L::MulAdd(k1, x, k0))), t0);
    return L::MulAdd(L::MulAdd(a, t, b), t, c);
  }
};

template <typename L>
struct Cubic {
  typename L::V a, b, c, d;
  explicit Cubic(const double* p) : a(L::Set(p[0])), b(L::Set(p[1])), c(L::Set(p[2])), d(L::Set(p[3])) {}
  typename L::V operator()(typename L::V x) const {
    return L::MulAdd(L::MulAdd(L::MulAdd(a, x, b), x, c), x, d);
  }
};

template <typename L>
struct Quartic {
  typename L::V offset, c4, c3, c2, c1, c0;
  explicit Quartic(const double* p)
      : offset(L::Set(p[0])), c4(L::Set(p[1])), c3(L::Set(p[2])), c2(L::Set(p[3])),
        c1(L::Set(p[4])), c0(L::Set(p[5])) {}
  typename L::V operator()(typename L::V x) const {
    const typename L::V u = L::Add(x, offset);
    const typename L::V u2 = L::Mul(u, u);
    return L::MulAdd(L::MulAdd(c4, u2, L::MulAdd(c3, u, c2)), u2, L::MulAdd(c1, u, c0));
  }
};

// Both halves in the lanes, chosen per lane; one element computes only its own half. x at
// or above the split (not a NaN) belongs to the second half.
template <typename L>
struct QuarticPair {
  Quartic<L> first, second;
  typename L::V split;
  explicit QuarticPair(const double* p)
      : first(p), second(p + kPairSecondHalf), split(L::Set(p[kPairSplit])) {}
  typename L::V operator()(typename L::V x) const {
    if constexpr (kIsOne<L>) {
      return x >= split ? second(x) : first(x);
    } else {
      return L::Select(L::GreaterEqual(x, split), second(x), first(x));
    }
  }
};

// The level index is the product truncated toward zero: by conversion to a 32-bit integer in
// the lanes, in floating point for one element.
template <typename L>
struct Stairs {
  typename L::V origin, y0, rate, height;
  explicit Stairs(const double* p)
      : origin(L::Set(p[1])), y0(L::Set(p[2])), rate(L::Set(p[4])), height(L::Set(p[5])) {}
  typename L::V operator()(typename L::V x) const {
    const typename L::V k = L::Mul(L::Sub(x, origin), rate);
    if constexpr (kIsOne<L>) {
      return L::MulAdd(L::TruncateTo32(k), height, y0);
    } else {
      return L::MulAdd(L::IntToFloat(L::Truncate(k)), height, y0);
    }
  }
};

template <typename L>
struct Pulses {
  typename L::V origin, first, second, rate;
  explicit Pulses(const double* p)
      : origin(L::Set(p[1])), first(L::Set(p[2])), second(L::Set(p[3])), rate(L::Set(p[5])) {}
  typename L::V operator()(typename L::V x) const {
    return L::SelectOdd(L::Mul(L::Sub(x, origin), rate), second, first);
  }
};

template <typename L>
struct Saw {
  typename L::V origin, base, height, rate;
  explicit Saw(const double* p)
      : origin(L::Set(p[1])), base(L::Set(p[2])), height(L::Set(p[3])), rate(L::Set(p[4])) {}
  typename L::V operator()(typename L::V x) const {
    const typename L::V s = L::Mul(L::Sub(x, origin), rate);
    return L::MulAdd(L::Sub(s, L::Floor(s)), height, base);
  }
};

template <typename L>
struct Triangles {
  typename L::V origin, base, height, rate;
  explicit Triangles(const double* p)
      : origin(L::Set(p[1])), base(L::Set(p[2])), height(L::Set(p[3])), rate(L::Set(p[5])) {}
  typename L::V operator()(typename L::V x) const {
    const typename L::V s = L::Mul(L::Sub(x, origin), rate);
    const typename L::V g = L::MulSub(L::Set(2.0), L::Sub(s, L::Floor(s)), L::Set(1.0));
    return L::MulAdd(L::Sub(L::Set(1.0), L::Abs(g)), height, base);
  }
};

// The power curve y0 + dy (1 - max(0, 1 - t^e)^(1/e)), t = (x + offset) scale: the powers as
// exp(log(base) e) in the lanes, powf (pow in double) for one element. t = 0 gives y0, t >= 1
// gives y0 + dy.
// a^b: the runtime's pow (powf) for one element, exp(log(a) b) in the lanes.
template <typename L>
inline __attribute__((always_inline)) typename L::V SegmentPower(typename L::V a, typename L::V b) {
  if constexpr (kIsOne<L> && kDoubleLanes<L>) {
    return ::pow(a, b);
  } else if constexpr (kIsOne<L>) {
    return ::powf(a, b);
  } else if constexpr (kDoubleLanes<L>) {
    return VectorExpDouble<L>(L::Mul(VectorLogDouble<L>(a), b));
  } else {
    return VectorExp<L>(L::Mul(VectorLog<L>(a), b));
  }
}

template <typename L>
struct Power {
  typename L::V offset, scale, y0, dy, e, inverse;
  explicit Power(const double* p)
      : offset(L::Set(p[0])), scale(L::Set(p[1])), y0(L::Set(p[2])), dy(L::Set(p[3])),
        e(L::Set(p[4])), inverse(L::Set(p[5])) {}
  typename L::V operator()(typename L::V x) const {
    using V = typename L::V;
    const V t = L::Mul(L::Add(x, offset), scale);
    const V one = L::Set(1.0);
    const V u = SegmentPower<L>(t, e);
    // A NaN in 1 - u stays NaN.
    const V w = L::Max(L::Zero(), L::Sub(one, u));
    const V v = SegmentPower<L>(w, inverse);
    return L::MulAdd(L::Sub(one, v), dy, y0);
  }
};

// The power pair at x, double throughout, with the runtime's pow for both powers.
inline double PowerPairAt(const double* p, double x) {
  const double* const half = x >= p[kPairSplit] ? p + kPairSecondHalf : p;
  const double t = (x + half[0]) * half[1];
  const double u = ::pow(t, half[4]);
  const double v = ::pow(Scalar::Max(0.0, 1.0 - u), half[5]);
  return Scalar::MulAdd(1.0 - v, half[3], half[2]);
}

// mid + half amplitude sin((x - x0) omega - pi/2): the vector sine in the lanes, sinf for one
// element.
template <typename L>
struct Sines {
  typename L::V origin, centre, amplitude, rate;
  explicit Sines(const double* p)
      : origin(L::Set(p[1])), centre(L::Set(p[2])), amplitude(L::Set(p[3])), rate(L::Set(p[5])) {}
  typename L::V operator()(typename L::V x) const {
    using V = typename L::V;
    const V phase = L::MulAdd(L::Sub(x, origin), rate, L::Set(-1.5707963267948966));
    if constexpr (kIsOne<L> && kDoubleLanes<L>) {
      return L::MulAdd(::sin(phase), amplitude, centre);
    } else if constexpr (kIsOne<L>) {
      return L::MulAdd(::sinf(phase), amplitude, centre);
    } else if constexpr (kDoubleLanes<L>) {
      return L::MulAdd(VectorSinDouble<L>(phase), amplitude, centre);
    } else {
      return L::MulAdd(VectorSin<L>(phase), amplitude, centre);
    }
  }
};

// ---- drivers ----

using F = FloatLanes;
using H = HalfFloatLanes;
using D = DoubleLanes;

// A float vector as two double vectors (exact), and back with one rounding each.
inline void Widen(F::V x, D::V& low, D::V& high) { FloatRampLanes::Widen(x, low, high); }

// The positions of a fill, a vector of eight at a time, in two double vectors.
class Positions {
 public:
  Positions(double start, double step)
      : low_(D::MulAdd(D::Set(step), D::Iota(0), D::Set(start))),
        high_(D::MulAdd(D::Set(step), D::Iota(D::kLanes), D::Set(start))),
        advance_(D::Set(static_cast<double>(F::kLanes) * step)) {}
  void Next(D::V& low, D::V& high) {
    low = low_;
    high = high_;
    low_ = D::Add(low_, advance_);
    high_ = D::Add(high_, advance_);
  }

 private:
  D::V low_, high_, advance_;
};

// Whole passes of kVectors vectors of eight when the count reaches one pass, then one element
// at a time.
template <int32_t kVectors, typename Vector>
inline __attribute__((always_inline)) int32_t VectorPasses(int32_t count, Vector vector) {
  constexpr int32_t kPass = F::kLanes * kVectors;
  const int32_t done = count - count % kPass;
  for (int32_t i = 0; i < done; i += F::kLanes) vector(i);
  return done;
}

// A shape in float lanes (kDouble false) or double lanes over a map.
template <template <typename> class Shape, bool kDouble, int32_t kVectors>
void MapShape(const double* p, float* out, const float* in, int32_t count) {
  if (count <= 0) return;
  int32_t i = 0;
  if constexpr (kDouble) {
    const Shape<D> shape(p);
    i = VectorPasses<kVectors>(count, [&](int32_t j) {
      D::V low, high;
      Widen(F::Load(in + j), low, high);
      F::Store(out + j, FloatRampLanes::ToFloats(shape(low), shape(high)));
    });
    const Shape<One<double>> one(p);
    for (; i < count; ++i) out[i] = Scalar::ToFloat(one(static_cast<double>(in[i])));
  } else {
    const Shape<F> shape(p);
    i = VectorPasses<kVectors>(count, [&](int32_t j) { F::Store(out + j, shape(F::Load(in + j))); });
    const Shape<One<float>> one(p);
    for (; i < count; ++i) out[i] = one(in[i]);
  }
}

template <template <typename> class Shape, bool kDouble, int32_t kVectors>
void FillShape(const double* p, float* out, double start, double step, int32_t count) {
  if (count <= 0) return;
  int32_t i = 0;
  if (count >= F::kLanes * kVectors) {
    Positions positions(start, step);
    if constexpr (kDouble) {
      const Shape<D> shape(p);
      i = VectorPasses<kVectors>(count, [&](int32_t j) {
        D::V low, high;
        positions.Next(low, high);
        F::Store(out + j, FloatRampLanes::ToFloats(shape(low), shape(high)));
      });
    } else {
      const Shape<F> shape(p);
      i = VectorPasses<kVectors>(count, [&](int32_t j) {
        D::V low, high;
        positions.Next(low, high);
        F::Store(out + j, shape(FloatRampLanes::ToFloats(low, high)));
      });
    }
  }
  // Each remaining position afresh: a running sum would lose steps below half a unit of the
  // position's last place.
  const auto at = [&](int32_t k) { return Scalar::MulAdd(static_cast<double>(k), step, start); };
  if constexpr (kDouble) {
    const Shape<One<double>> one(p);
    for (; i < count; ++i) out[i] = Scalar::ToFloat(one(at(i)));
  } else {
    const Shape<One<float>> one(p);
    for (; i < count; ++i) out[i] = one(Scalar::ToFloat(at(i)));
  }
}

// Vectors of eight, then one of four, then the last one to three elements.
template <template <typename> class Shape>
void MapEightFourOne(const double* p, float* out, const float* in, int32_t count) {
  if (count <= 0) return;
  int32_t i = 0;
  const Shape<F> shape(p);
  for (; i + F::kLanes <= count; i += F::kLanes) F::Store(out + i, shape(F::Load(in + i)));
  if (i + H::kLanes <= count) {
    const Shape<H> half(p);
    H::Store(out + i, half(H::Load(in + i)));
    i += H::kLanes;
  }
  const Shape<One<float>> one(p);
  for (; i < count; ++i) out[i] = one(in[i]);
}

// The positions of a fill laid into out first (a ramp through the table, or start in every
// element when the step is too small to tell the positions apart), then mapped in place.
inline void WritePositions(float* out, double start, double step, int32_t count) {
  if (step >= kSegmentRampMinStep || step <= -kSegmentRampMinStep) {
    YVectorKernels::FillRamp(out, count, start, step);
  } else {
    const float x = static_cast<float>(start);
    for (int32_t i = 0; i < count; ++i) out[i] = x;
  }
}

}  // namespace

void FillLinearSegment(const double* p, float* out, double start, double step, int32_t count) {
  // The sum runs on the value: a start + b, then a step per element.
  if (count <= 0) return;
  const double first = Scalar::MulAdd(p[2], start, p[1]);
  const double delta = p[2] * step;
  int32_t i = 0;
  if (count >= 4 * F::kLanes) {
    Positions values(first, delta);
    i = VectorPasses<4>(count, [&](int32_t j) {
      D::V low, high;
      values.Next(low, high);
      F::Store(out + j, FloatRampLanes::ToFloats(low, high));
    });
  }
  double v = Scalar::MulAdd(static_cast<double>(i), delta, first);
  for (; i < count; ++i, v += delta) out[i] = Scalar::ToFloat(v);
}

void MapLinearSegment(const double* p, float* out, const float* in, int32_t count) {
  if (count <= 0) return;
  YVectorKernels::ScaleOffset(out, in, count, static_cast<float>(p[2]), static_cast<float>(p[1]));
}

void FillQuadraticSegment(const double* p, float* out, double start, double step, int32_t count) {
  FillShape<Quadratic, false, 4>(p, out, start, step, count);
}

void MapQuadraticSegment(const double* p, float* out, const float* in, int32_t count) {
  MapShape<Quadratic, false, 4>(p, out, in, count);
}

void FillBezierSegment(const double* p, float* out, double start, double step, int32_t count) {
  FillShape<Bezier, true, 1>(p, out, start, step, count);
}

void MapBezierSegment(const double* p, float* out, const float* in, int32_t count) {
  MapShape<Bezier, true, 1>(p, out, in, count);
}

void FillCubicSegment(const double* p, float* out, double start, double step, int32_t count) {
  FillShape<Cubic, true, 1>(p, out, start, step, count);
}

void MapCubicSegment(const double* p, float* out, const float* in, int32_t count) {
  MapShape<Cubic, true, 1>(p, out, in, count);
}

void FillQuarticSegment(const double* p, float* out, double start, double step, int32_t count) {
  FillShape<Quartic, true, 1>(p, out, start, step, count);
}

void MapQuarticSegment(const double* p, float* out, const float* in, int32_t count) {
  MapShape<Quartic, true, 1>(p, out, in, count);
}

void MapQuarticPairSegment(const double* p, float* out, const float* in, int32_t count) {
  MapShape<QuarticPair, true, 1>(p, out, in, count);
}

void FillPowerSegment(const double* p, float* out, double start, double step, int32_t count) {
  if (count <= 0) return;
  WritePositions(out, start, step, count);
  MapEightFourOne<Power>(p, out, out, count);
}

void MapPowerSegment(const double* p, float* out, const float* in, int32_t count) {
  MapEightFourOne<Power>(p, out, in, count);
}

void MapPowerPairSegment(const double* p, float* out, const float* in, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out[i] = Scalar::ToFloat(PowerPairAt(p, in[i]));
}

void FillStairsSegment(const double* p, float* out, double start, double step, int32_t count) {
  if (count <= 0) return;
  WritePositions(out, start, step, count);
  MapEightFourOne<Stairs>(p, out, out, count);
}

void MapStairsSegment(const double* p, float* out, const float* in, int32_t count) {
  MapEightFourOne<Stairs>(p, out, in, count);
}

void FillPulsesSegment(const double* p, float* out, double start, double step, int32_t count) {
  FillShape<Pulses, false, 1>(p, out, start, step, count);
}

void MapPulsesSegment(const double* p, float* out, const float* in, int32_t count) {
  MapShape<Pulses, false, 1>(p, out, in, count);
}

void FillSawSegment(const double* p, float* out, double start, double step, int32_t count) {
  FillShape<Saw, false, 2>(p, out, start, step, count);
}

void MapSawSegment(const double* p, float* out, const float* in, int32_t count) {
  MapShape<Saw, false, 4>(p, out, in, count);
}

void FillTrianglesSegment(const double* p, float* out, double start, double step, int32_t count) {
  FillShape<Triangles, false, 2>(p, out, start, step, count);
}

void MapTrianglesSegment(const double* p, float* out, const float* in, int32_t count) {
  MapShape<Triangles, false, 4>(p, out, in, count);
}

void FillSinesSegment(const double* p, float* out, double start, double step, int32_t count) {
  if (count <= 0) return;
  WritePositions(out, start, step, count);
  MapEightFourOne<Sines>(p, out, out, count);
}

void MapSinesSegment(const double* p, float* out, const float* in, int32_t count) {
  MapEightFourOne<Sines>(p, out, in, count);
}
