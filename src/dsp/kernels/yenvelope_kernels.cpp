// Baseline (SSE2) builds of the envelope segment kernels.
//
// Each shape's formula is written once, over a value type V: float or double for a single
// element, F4 (four floats) or D2 (two doubles) for a register of lanes. The drivers below
// run a shape over a block in lanes with a scalar tail; because both paths evaluate the same
// expression with the same roundings, an element gives the same value whichever path it takes
// (the fills' x values aside, which the lanes accumulate).
#include "dsp/kernels/yenvelope_kernels.h"

#include <emmintrin.h>
#include <math.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {
namespace {

// ---- lanes ----

struct F4 {
  __m128 v;
};
struct D2 {
  __m128d v;
};

inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline D2 operator+(D2 a, D2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline D2 operator-(D2 a, D2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline D2 operator*(D2 a, D2 b) { return {_mm_mul_pd(a.v, b.v)}; }

inline F4 Load(const float* p) { return {_mm_loadu_ps(p)}; }
inline D2 Load(const double* p) { return {_mm_loadu_pd(p)}; }
inline void Store(float* p, F4 x) { _mm_storeu_ps(p, x.v); }
inline void Store(double* p, D2 x) { _mm_storeu_pd(p, x.v); }

// Four floats as two pairs of doubles (exact), and back with one rounding per element.
inline void Widen(F4 x, D2& low, D2& high) {
  low = {_mm_cvtps_pd(x.v)};
  high = {_mm_cvtps_pd(_mm_movehl_ps(x.v, x.v))};
}
inline F4 Narrow(D2 low, D2 high) {
  return {_mm_movelh_ps(_mm_cvtpd_ps(low.v), _mm_cvtpd_ps(high.v))};
}

// A parameter or constant in the value type: rounded to float for the float types.
template <typename V>
V Splat(double value);
template <>
inline float Splat<float>(double value) {
  return static_cast<float>(value);
}
template <>
inline double Splat<double>(double value) {
  return value;
}
template <>
inline F4 Splat<F4>(double value) {
  return {_mm_set1_ps(static_cast<float>(value))};
}
template <>
inline D2 Splat<D2>(double value) {
  return {_mm_set1_pd(value)};
}

// max(v, 0) that lets a NaN through: 0 > v ? 0 : v, which is what MAXPS/MAXPD give with the
// zero as their first operand, so the scalar and lane forms agree on NaN and on -0.
inline float AtLeastZero(float v) { return 0.0f > v ? 0.0f : v; }
inline double AtLeastZero(double v) { return 0.0 > v ? 0.0 : v; }
inline D2 AtLeastZero(D2 v) { return {_mm_max_pd(_mm_setzero_pd(), v.v)}; }

inline double Sqrt(double v) { return std::sqrt(v); }
inline D2 Sqrt(D2 v) { return {_mm_sqrt_pd(v.v)}; }

inline float Abs(float v) { return std::fabs(v); }
inline double Abs(double v) { return std::fabs(v); }
inline F4 Abs(F4 v) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), v.v)}; }
inline D2 Abs(D2 v) { return {_mm_andnot_pd(_mm_set1_pd(-0.0), v.v)}; }

// floor, exact in every lane: below 2^23 (2^52 for doubles) adding and subtracting that power
// rounds |v| to an integer, which a correction turns into trunc(|v|); the sign goes back on
// (so -0 and values in (-1, 0) start from -0) and a second correction turns trunc into floor.
// Larger magnitudes, infinities and NaN are their own floor.
inline float Floor(float v) { return std::floor(v); }
inline double Floor(double v) { return std::floor(v); }
inline F4 Floor(F4 x) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 integral = _mm_set1_ps(8388608.0f);
  const __m128 a = _mm_andnot_ps(sign, x.v);
  __m128 r = _mm_sub_ps(_mm_add_ps(a, integral), integral);
  r = _mm_sub_ps(r, _mm_and_ps(_mm_cmpgt_ps(r, a), one));
  r = _mm_or_ps(r, _mm_and_ps(x.v, sign));
  r = _mm_sub_ps(r, _mm_and_ps(_mm_cmpgt_ps(r, x.v), one));
  const __m128 small = _mm_cmplt_ps(a, integral);
  return {_mm_or_ps(_mm_and_ps(small, r), _mm_andnot_ps(small, x.v))};
}
inline D2 Floor(D2 x) {
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d integral = _mm_set1_pd(4503599627370496.0);
  const __m128d a = _mm_andnot_pd(sign, x.v);
  __m128d r = _mm_sub_pd(_mm_add_pd(a, integral), integral);
  r = _mm_sub_pd(r, _mm_and_pd(_mm_cmpgt_pd(r, a), one));
  r = _mm_or_pd(r, _mm_and_pd(x.v, sign));
  r = _mm_sub_pd(r, _mm_and_pd(_mm_cmpgt_pd(r, x.v), one));
  const __m128d small = _mm_cmplt_pd(a, integral);
  return {_mm_or_pd(_mm_and_pd(small, r), _mm_andnot_pd(small, x.v))};
}

template <typename V>
V Frac(V v) {
  return v - Floor(v);
}

// The processor's truncating conversion to a signed 32-bit integer (out of range and NaN give
// -2^31), back in the value type.
inline float Trunc32(float v) {
  return static_cast<float>(_mm_cvttss_si32(_mm_set_ss(v)));
}
inline double Trunc32(double v) {
  return static_cast<double>(_mm_cvttsd_si32(_mm_set_sd(v)));
}
inline F4 Trunc32(F4 v) { return {_mm_cvtepi32_ps(_mm_cvttps_epi32(v.v))}; }
inline D2 Trunc32(D2 v) { return {_mm_cvtepi32_pd(_mm_cvttpd_epi32(v.v))}; }

// odd when the truncated v (as Trunc32 converts it) is odd, else even.
inline float SelectOddTrunc(float v, float odd, float even) {
  return (_mm_cvttss_si32(_mm_set_ss(v)) & 1) != 0 ? odd : even;
}
inline double SelectOddTrunc(double v, double odd, double even) {
  return (_mm_cvttsd_si32(_mm_set_sd(v)) & 1) != 0 ? odd : even;
}
inline F4 SelectOddTrunc(F4 v, F4 odd, F4 even) {
  const __m128i one = _mm_set1_epi32(1);
  const __m128 mask = _mm_castsi128_ps(
      _mm_cmpeq_epi32(_mm_and_si128(_mm_cvttps_epi32(v.v), one), one));
  return {_mm_or_ps(_mm_and_ps(mask, odd.v), _mm_andnot_ps(mask, even.v))};
}
inline D2 SelectOddTrunc(D2 v, D2 odd, D2 even) {
  const __m128i one = _mm_set1_epi32(1);
  // The two integers sit in the low two 32-bit lanes; each mask widens to its 64-bit lane.
  const __m128i odd32 = _mm_cmpeq_epi32(_mm_and_si128(_mm_cvttpd_epi32(v.v), one), one);
  const __m128d mask = _mm_castsi128_pd(_mm_shuffle_epi32(odd32, _MM_SHUFFLE(1, 1, 0, 0)));
  return {_mm_or_pd(_mm_and_pd(mask, odd.v), _mm_andnot_pd(mask, even.v))};
}

inline float Pow(float x, float e) { return powf(x, e); }
inline double Pow(double x, double e) { return std::pow(x, e); }
inline float Sin(float x) { return sinf(x); }
inline double Sin(double x) { return std::sin(x); }

// ---- shapes ----
// Each reads its parameters from the segment's block, rounded to the value type.

template <typename V>
struct Linear {
  V c0, c1;
  explicit Linear(const double* p) : c0(Splat<V>(p[1])), c1(Splat<V>(p[2])) {}
  V operator()(V x) const { return c0 + c1 * x; }
};

template <typename V>
struct Quadratic {
  V a, b, c;
  explicit Quadratic(const double* p) : a(Splat<V>(p[0])), b(Splat<V>(p[1])), c(Splat<V>(p[2])) {}
  V operator()(V x) const { return (a * x + b) * x + c; }
};

// x is a quadratic function of the curve parameter t; the square root solves it for t.
template <typename V>
struct Bezier {
  V a, b, c, t0, k0, k1, k2;
  explicit Bezier(const double* p)
      : a(Splat<V>(p[0])),
        b(Splat<V>(p[1])),
        c(Splat<V>(p[2])),
        t0(Splat<V>(p[5])),
        k0(Splat<V>(p[6])),
        k1(Splat<V>(p[7])),
        k2(Splat<V>(p[8])) {}
  V operator()(V x) const {
    const V t = Sqrt(AtLeastZero(k1 * x + k0)) * k2 + t0;
    return (a * t + b) * t + c;
  }
};

template <typename V>
struct Cubic {
  V a, b, c, d;
  explicit Cubic(const double* p)
      : a(Splat<V>(p[0])), b(Splat<V>(p[1])), c(Splat<V>(p[2])), d(Splat<V>(p[3])) {}
  V operator()(V x) const { return ((a * x + b) * x + c) * x + d; }
};

template <typename V>
struct Quartic {
  V offset, c4, c3, c2, c1, c0;
  explicit Quartic(const double* p)
      : offset(Splat<V>(p[0])),
        c4(Splat<V>(p[1])),
        c3(Splat<V>(p[2])),
        c2(Splat<V>(p[3])),
        c1(Splat<V>(p[4])),
        c0(Splat<V>(p[5])) {}
  V operator()(V x) const {
    const V u = x + offset;
    const V u2 = u * u;
    const V u3 = u2 * u;
    const V u4 = u2 * u2;
    return c4 * u4 + c3 * u3 + c2 * u2 + c1 * u + c0;
  }
};

// Scalar only: the powers are library calls per element.
template <typename V>
struct Power {
  V offset, scale, base, height, e1, e2, one;
  explicit Power(const double* p)
      : offset(Splat<V>(p[0])),
        scale(Splat<V>(p[1])),
        base(Splat<V>(p[2])),
        height(Splat<V>(p[3])),
        e1(Splat<V>(p[4])),
        e2(Splat<V>(p[5])),
        one(Splat<V>(1.0)) {}
  V operator()(V x) const {
    const V t = (x + offset) * scale;
    // Clamped before the second power, so t above 1 gives base + height.
    return (one - Pow(AtLeastZero(one - Pow(t, e1)), e2)) * height + base;
  }
};

template <template <typename> class Shape, typename V>
struct Pair {
  Shape<V> first, second;
  V split;
  explicit Pair(const double* p)
      : first(p), second(p + kPairSecondHalf), split(Splat<V>(p[kPairSplit])) {}
  V operator()(V x) const {
    if constexpr (std::is_floating_point_v<V>) {
      return x >= split ? second(x) : first(x);
    } else {
      // A block rarely straddles the split: one half when every lane lies on its side, else
      // both and a choice per lane (false for NaN, like the scalar test).
      const __m128d above = _mm_cmpge_pd(x.v, split.v);
      switch (_mm_movemask_pd(above)) {
        case 0:
          return first(x);
        case 3:
          return second(x);
        default:
          return {_mm_or_pd(_mm_and_pd(above, second(x).v), _mm_andnot_pd(above, first(x).v))};
      }
    }
  }
};

template <typename V>
using QuarticPair = Pair<Quartic, V>;
template <typename V>
using PowerPair = Pair<Power, V>;

template <typename V>
struct Stairs {
  V origin, y0, rate, height;
  explicit Stairs(const double* p)
      : origin(Splat<V>(p[1])), y0(Splat<V>(p[2])), rate(Splat<V>(p[4])), height(Splat<V>(p[5])) {}
  // Truncation toward zero: just before x0 is still the first step.
  V operator()(V x) const { return Trunc32((x - origin) * rate) * height + y0; }
};

template <typename V>
struct Pulses {
  V origin, first, second, rate;
  explicit Pulses(const double* p)
      : origin(Splat<V>(p[1])), first(Splat<V>(p[2])), second(Splat<V>(p[3])), rate(Splat<V>(p[5])) {}
  V operator()(V x) const { return SelectOddTrunc((x - origin) * rate, second, first); }
};

template <typename V>
struct Saw {
  V origin, base, height, rate;
  explicit Saw(const double* p)
      : origin(Splat<V>(p[1])), base(Splat<V>(p[2])), height(Splat<V>(p[3])), rate(Splat<V>(p[4])) {}
  V operator()(V x) const { return Frac((x - origin) * rate) * height + base; }
};

template <typename V>
struct Triangles {
  V origin, base, height, rate, one, two;
  explicit Triangles(const double* p)
      : origin(Splat<V>(p[1])),
        base(Splat<V>(p[2])),
        height(Splat<V>(p[3])),
        rate(Splat<V>(p[5])),
        one(Splat<V>(1.0)),
        two(Splat<V>(2.0)) {}
  V operator()(V x) const {
    return (one - Abs(two * Frac((x - origin) * rate) - one)) * height + base;
  }
};

// Scalar only: the sine is a library call per element.
template <typename V>
struct Sines {
  V origin, centre, amplitude, rate, quarter;
  explicit Sines(const double* p)
      : origin(Splat<V>(p[1])),
        centre(Splat<V>(p[2])),
        amplitude(Splat<V>(p[3])),
        rate(Splat<V>(p[5])),
        quarter(Splat<V>(1.5707963267948966)) {}
  V operator()(V x) const { return Sin((x - origin) * rate - quarter) * amplitude + centre; }
};

// ---- drivers ----
// T is the sample type of the kernel, C the type its shape is evaluated in.

// out[i] = y(in[i]); in may equal out (each register is loaded before it is stored).
template <template <typename> class Shape, typename C, typename T>
void MapLanes(const double* p, T* out, const T* in, int32_t count) {
  static_assert(std::is_same_v<T, float> || std::is_same_v<C, double>);
  if (count <= 0) return;
  int32_t i = 0;
  if constexpr (std::is_same_v<T, float> && std::is_same_v<C, float>) {
    const Shape<F4> shape(p);
    for (; i + 4 <= count; i += 4) Store(out + i, shape(Load(in + i)));
  } else if constexpr (std::is_same_v<T, float>) {
    const Shape<D2> shape(p);
    for (; i + 4 <= count; i += 4) {
      D2 low;
      D2 high;
      Widen(Load(in + i), low, high);
      Store(out + i, Narrow(shape(low), shape(high)));
    }
  } else {
    const Shape<D2> shape(p);
    for (; i + 4 <= count; i += 4) {
      const D2 low = Load(in + i);
      const D2 high = Load(in + i + 2);
      Store(out + i, shape(low));
      Store(out + i + 2, shape(high));
    }
  }
  const Shape<C> shape(p);
  for (; i < count; ++i) out[i] = static_cast<T>(shape(static_cast<C>(in[i])));
}

// The same for the shapes that call a library function per element.
template <template <typename> class Shape, typename C, typename T>
void MapEach(const double* p, T* out, const T* in, int32_t count) {
  if (count <= 0) return;
  const Shape<C> shape(p);
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<T>(shape(static_cast<C>(in[i])));
}

// out[i] = y(x0 + i dx), x in double: four lane accumulators start at x0 + lane dx and
// advance by 4 dx; the tail restarts from the direct formula. A float shape gets x rounded to
// float.
template <template <typename> class Shape, typename C, typename T>
void FillLanes(const double* p, T* out, double x0, double dx, int32_t count) {
  static_assert(std::is_same_v<T, float> || std::is_same_v<C, double>);
  if (count <= 0) return;
  int32_t i = 0;
  if (count >= 4) {
    const __m128d start = _mm_set1_pd(x0);
    const __m128d step = _mm_set1_pd(dx);
    D2 low = {_mm_add_pd(start, _mm_mul_pd(_mm_setr_pd(0.0, 1.0), step))};
    D2 high = {_mm_add_pd(start, _mm_mul_pd(_mm_setr_pd(2.0, 3.0), step))};
    const D2 advance = {_mm_set1_pd(4.0 * dx)};
    if constexpr (std::is_same_v<C, float>) {
      const Shape<F4> shape(p);
      for (; i + 4 <= count; i += 4) {
        Store(out + i, shape(Narrow(low, high)));
        low = low + advance;
        high = high + advance;
      }
    } else {
      const Shape<D2> shape(p);
      for (; i + 4 <= count; i += 4) {
        if constexpr (std::is_same_v<T, float>) {
          Store(out + i, Narrow(shape(low), shape(high)));
        } else {
          Store(out + i, shape(low));
          Store(out + i + 2, shape(high));
        }
        low = low + advance;
        high = high + advance;
      }
    }
  }
  const Shape<C> shape(p);
  for (; i < count; ++i) {
    out[i] = static_cast<T>(shape(static_cast<C>(x0 + static_cast<double>(i) * dx)));
  }
}

// The x values of a fill, for the shapes that then map them in place: a ramp, or x0 in every
// element when the step is too small to matter.
inline void WriteX(float* out, double x0, double dx, int32_t count) {
  if (std::fabs(dx) >= kSegmentRampMinStep) {
    YVectorKernels::FillRamp(out, count, x0, dx);
  } else {
    std::fill(out, out + count, static_cast<float>(x0));
  }
}
inline void WriteX(double* out, double x0, double dx, int32_t count) {
  if (std::fabs(dx) >= kSegmentRampMinStep) {
    YVectorKernels::FillRampDouble(out, count, x0, dx);
  } else {
    std::fill(out, out + count, x0);
  }
}

template <template <typename> class Shape, typename C, typename T>
void FillByMapLanes(const double* p, T* out, double x0, double dx, int32_t count) {
  if (count <= 0) return;
  WriteX(out, x0, dx, count);
  MapLanes<Shape, C>(p, out, out, count);
}

template <template <typename> class Shape, typename C, typename T>
void FillByMapEach(const double* p, T* out, double x0, double dx, int32_t count) {
  if (count <= 0) return;
  WriteX(out, x0, dx, count);
  MapEach<Shape, C>(p, out, out, count);
}

}  // namespace

// ---- single precision ----

void FillLinearSegment(const double* parameters, float* out, double x0, double dx, int32_t count) {
  FillLanes<Linear, double>(parameters, out, x0, dx, count);
}

void MapLinearSegment(const double* parameters, float* out, const float* in, int32_t count) {
  if (count <= 0) return;
  YVectorKernels::ScaleOffset(out, in, count, static_cast<float>(parameters[2]),
                              static_cast<float>(parameters[1]));
}

void FillQuadraticSegment(const double* parameters, float* out, double x0, double dx,
                          int32_t count) {
  FillLanes<Quadratic, float>(parameters, out, x0, dx, count);
}

void MapQuadraticSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapLanes<Quadratic, float>(parameters, out, in, count);
}

void FillBezierSegment(const double* parameters, float* out, double x0, double dx, int32_t count) {
  FillLanes<Bezier, double>(parameters, out, x0, dx, count);
}

void MapBezierSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapLanes<Bezier, double>(parameters, out, in, count);
}

void FillCubicSegment(const double* parameters, float* out, double x0, double dx, int32_t count) {
  FillLanes<Cubic, double>(parameters, out, x0, dx, count);
}

void MapCubicSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapLanes<Cubic, double>(parameters, out, in, count);
}

void FillQuarticSegment(const double* parameters, float* out, double x0, double dx,
                        int32_t count) {
  FillLanes<Quartic, double>(parameters, out, x0, dx, count);
}

void MapQuarticSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapLanes<Quartic, double>(parameters, out, in, count);
}

void MapQuarticPairSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapLanes<QuarticPair, double>(parameters, out, in, count);
}

void FillPowerSegment(const double* parameters, float* out, double x0, double dx, int32_t count) {
  FillByMapEach<Power, float>(parameters, out, x0, dx, count);
}

void MapPowerSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapEach<Power, float>(parameters, out, in, count);
}

void MapPowerPairSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapEach<PowerPair, double>(parameters, out, in, count);
}

void FillStairsSegment(const double* parameters, float* out, double x0, double dx, int32_t count) {
  FillByMapLanes<Stairs, float>(parameters, out, x0, dx, count);
}

void MapStairsSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapLanes<Stairs, float>(parameters, out, in, count);
}

void FillPulsesSegment(const double* parameters, float* out, double x0, double dx, int32_t count) {
  FillLanes<Pulses, float>(parameters, out, x0, dx, count);
}

void MapPulsesSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapLanes<Pulses, float>(parameters, out, in, count);
}

void FillSawSegment(const double* parameters, float* out, double x0, double dx, int32_t count) {
  FillLanes<Saw, float>(parameters, out, x0, dx, count);
}

void MapSawSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapLanes<Saw, float>(parameters, out, in, count);
}

void FillTrianglesSegment(const double* parameters, float* out, double x0, double dx,
                          int32_t count) {
  FillLanes<Triangles, float>(parameters, out, x0, dx, count);
}

void MapTrianglesSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapLanes<Triangles, float>(parameters, out, in, count);
}

void FillSinesSegment(const double* parameters, float* out, double x0, double dx, int32_t count) {
  FillByMapEach<Sines, float>(parameters, out, x0, dx, count);
}

void MapSinesSegment(const double* parameters, float* out, const float* in, int32_t count) {
  MapEach<Sines, float>(parameters, out, in, count);
}

// ---- double precision ----

void FillLinearSegmentDouble(const double* parameters, double* out, double x0, double dx,
                             int32_t count) {
  FillLanes<Linear, double>(parameters, out, x0, dx, count);
}

void MapLinearSegmentDouble(const double* parameters, double* out, const double* in,
                            int32_t count) {
  if (count <= 0) return;
  YVectorKernels::ScaleOffsetDouble(out, in, count, parameters[2], parameters[1]);
}

void FillQuadraticSegmentDouble(const double* parameters, double* out, double x0, double dx,
                                int32_t count) {
  FillLanes<Quadratic, double>(parameters, out, x0, dx, count);
}

void MapQuadraticSegmentDouble(const double* parameters, double* out, const double* in,
                               int32_t count) {
  MapLanes<Quadratic, double>(parameters, out, in, count);
}

void FillBezierSegmentDouble(const double* parameters, double* out, double x0, double dx,
                             int32_t count) {
  FillLanes<Bezier, double>(parameters, out, x0, dx, count);
}

void MapBezierSegmentDouble(const double* parameters, double* out, const double* in,
                            int32_t count) {
  MapLanes<Bezier, double>(parameters, out, in, count);
}

void FillCubicSegmentDouble(const double* parameters, double* out, double x0, double dx,
                            int32_t count) {
  FillLanes<Cubic, double>(parameters, out, x0, dx, count);
}

void MapCubicSegmentDouble(const double* parameters, double* out, const double* in,
                           int32_t count) {
  MapLanes<Cubic, double>(parameters, out, in, count);
}

void FillQuarticSegmentDouble(const double* parameters, double* out, double x0, double dx,
                              int32_t count) {
  FillLanes<Quartic, double>(parameters, out, x0, dx, count);
}

void MapQuarticSegmentDouble(const double* parameters, double* out, const double* in,
                             int32_t count) {
  MapLanes<Quartic, double>(parameters, out, in, count);
}

void MapQuarticPairSegmentDouble(const double* parameters, double* out, const double* in,
                                 int32_t count) {
  MapLanes<QuarticPair, double>(parameters, out, in, count);
}

void FillPowerSegmentDouble(const double* parameters, double* out, double x0, double dx,
                            int32_t count) {
  FillByMapEach<Power, double>(parameters, out, x0, dx, count);
}

void MapPowerSegmentDouble(const double* parameters, double* out, const double* in,
                           int32_t count) {
  MapEach<Power, double>(parameters, out, in, count);
}

void MapPowerPairSegmentDouble(const double* parameters, double* out, const double* in,
                               int32_t count) {
  MapEach<PowerPair, double>(parameters, out, in, count);
}

void FillStairsSegmentDouble(const double* parameters, double* out, double x0, double dx,
                             int32_t count) {
  FillByMapLanes<Stairs, double>(parameters, out, x0, dx, count);
}

void MapStairsSegmentDouble(const double* parameters, double* out, const double* in,
                            int32_t count) {
  MapLanes<Stairs, double>(parameters, out, in, count);
}

void FillPulsesSegmentDouble(const double* parameters, double* out, double x0, double dx,
                             int32_t count) {
  FillLanes<Pulses, double>(parameters, out, x0, dx, count);
}

void MapPulsesSegmentDouble(const double* parameters, double* out, const double* in,
                            int32_t count) {
  MapLanes<Pulses, double>(parameters, out, in, count);
}

void FillSawSegmentDouble(const double* parameters, double* out, double x0, double dx,
                          int32_t count) {
  FillLanes<Saw, double>(parameters, out, x0, dx, count);
}

void MapSawSegmentDouble(const double* parameters, double* out, const double* in, int32_t count) {
  MapLanes<Saw, double>(parameters, out, in, count);
}

void FillTrianglesSegmentDouble(const double* parameters, double* out, double x0, double dx,
                                int32_t count) {
  FillLanes<Triangles, double>(parameters, out, x0, dx, count);
}

void MapTrianglesSegmentDouble(const double* parameters, double* out, const double* in,
                               int32_t count) {
  MapLanes<Triangles, double>(parameters, out, in, count);
}

void FillSinesSegmentDouble(const double* parameters, double* out, double x0, double dx,
                            int32_t count) {
  FillByMapEach<Sines, double>(parameters, out, x0, dx, count);
}

void MapSinesSegmentDouble(const double* parameters, double* out, const double* in,
                           int32_t count) {
  MapEach<Sines, double>(parameters, out, in, count);
}

}  // namespace ykernels::baseline
