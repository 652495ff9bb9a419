// Baseline (SSE2) builds of the 29 shape transforms of the signal generator's wavetable.
//
// Every transform is written once, as a generic function of a lane type V: F4 (four floats in
// an SSE register) for the groups of four, float for the count mod 4 remainder. Both lane types
// offer the same operations with the same rounding (SSE single-precision arithmetic is the
// scalar arithmetic of x86-64), and Min, Max and the comparisons follow the SSE rules for NaN
// in both, so the two paths of a kernel differ only where the transforms say they may: the
// remainders of the windowed transforms evaluate their cosine in double precision.
#include <emmintrin.h>
#include <math.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ywavetable_kernels.h"

namespace ykernels::baseline {
namespace {

// ---- lane types ----

// Four lanes of a comparison: all ones where true.
struct M4 {
  __m128 m;
};

struct F4 {
  __m128 v;
  F4() : v(_mm_setzero_ps()) {}
  explicit F4(__m128 value) : v(value) {}
  F4(float value) : v(_mm_set1_ps(value)) {}  // NOLINT: constants mix freely with lanes
};

inline F4 operator+(F4 a, F4 b) { return F4(_mm_add_ps(a.v, b.v)); }
inline F4 operator-(F4 a, F4 b) { return F4(_mm_sub_ps(a.v, b.v)); }
inline F4 operator*(F4 a, F4 b) { return F4(_mm_mul_ps(a.v, b.v)); }
inline F4 operator/(F4 a, F4 b) { return F4(_mm_div_ps(a.v, b.v)); }
inline F4 operator-(F4 a) { return F4(_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))); }
inline M4 operator<(F4 a, F4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline M4 operator<=(F4 a, F4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline M4 operator>(F4 a, F4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline M4 operator>=(F4 a, F4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline M4 operator|(M4 a, M4 b) { return {_mm_or_ps(a.m, b.m)}; }

// where ? a : b, lane by lane.
inline F4 Select(M4 where, F4 a, F4 b) {
  return F4(_mm_or_ps(_mm_and_ps(where.m, a.v), _mm_andnot_ps(where.m, b.v)));
}
inline float Select(bool where, float a, float b) { return where ? a : b; }

// MAXPS and MINPS: the second operand when either is NaN (or both are zeros).
inline F4 Max(F4 a, F4 b) { return F4(_mm_max_ps(a.v, b.v)); }
inline F4 Min(F4 a, F4 b) { return F4(_mm_min_ps(a.v, b.v)); }
inline float Max(float a, float b) { return a > b ? a : b; }
inline float Min(float a, float b) { return a < b ? a : b; }

inline F4 Abs(F4 a) { return F4(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)); }
inline float Abs(float a) { return fabsf(a); }

// The magnitude of a with the sign of b.
inline F4 CopySign(F4 a, F4 b) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  return F4(_mm_or_ps(_mm_andnot_ps(sign, a.v), _mm_and_ps(sign, b.v)));
}
inline float CopySign(float a, float b) { return copysignf(a, b); }

// The transcendental functions run per lane through the single-precision library functions.
template <typename Fn>
inline F4 PerLane(F4 a, Fn fn) {
  alignas(16) float x[4];
  _mm_store_ps(x, a.v);
  for (float& v : x) v = fn(v);
  return F4(_mm_load_ps(x));
}
template <typename Fn>
inline F4 PerLane(F4 a, F4 b, Fn fn) {
  alignas(16) float x[4];
  alignas(16) float y[4];
  _mm_store_ps(x, a.v);
  _mm_store_ps(y, b.v);
  for (int i = 0; i < 4; ++i) x[i] = fn(x[i], y[i]);
  return F4(_mm_load_ps(x));
}

inline F4 Pow(F4 a, F4 b) {
  return PerLane(a, b, [](float x, float y) { return powf(x, y); });
}
inline F4 Exp(F4 a) {
  return PerLane(a, [](float x) { return expf(x); });
}
inline F4 Exp2(F4 a) {
  return PerLane(a, [](float x) { return exp2f(x); });
}
inline F4 Sin(F4 a) {
  return PerLane(a, [](float x) { return sinf(x); });
}
inline F4 Floor(F4 a) {
  return PerLane(a, [](float x) { return floorf(x); });
}
inline float Pow(float a, float b) { return powf(a, b); }
inline float Exp(float a) { return expf(a); }
inline float Exp2(float a) { return exp2f(a); }
inline float Sin(float a) { return sinf(a); }
inline float Floor(float a) { return floorf(a); }

// cos(2 pi * cycles * phi) for the fade windows: per lane in single precision on the vector
// path, in double precision on the per-sample path.
constexpr double kTwoPi = 6.283185307179586;
inline F4 WindowCos(F4 phi, float cycles) {
  const F4 argument = static_cast<float>(kTwoPi * cycles) * phi;
  return PerLane(argument, [](float x) { return cosf(x); });
}
inline float WindowCos(float phi, float cycles) {
  return static_cast<float>(cos(kTwoPi * cycles * static_cast<double>(phi)));
}

template <typename V>
V Load(const float* p);
template <>
inline F4 Load<F4>(const float* p) {
  return F4(_mm_loadu_ps(p));
}
template <>
inline float Load<float>(const float* p) {
  return *p;
}
inline void Store(float* p, F4 v) { _mm_storeu_ps(p, v.v); }
inline void Store(float* p, float v) { *p = v; }

// The parameter of sample k of the call: param[k >> shift], shift taken modulo 32.
struct Params {
  const float* param;
  int32_t shift;

  Params(const float* values, int32_t s) : param(values), shift(s & 31) {}
  float At(int32_t k) const { return param[k >> shift]; }

  template <typename V>
  V Get(int32_t k) const {
    if constexpr (std::is_same_v<V, float>) {
      return At(k);
    } else {
      if (shift == 0) return F4(_mm_loadu_ps(param + k));
      return F4(_mm_setr_ps(At(k), At(k + 1), At(k + 2), At(k + 3)));
    }
  }
};

// Calls body(V{}, k) for the groups of four (V = F4) and then for the samples that remain
// (V = float).
template <typename Body>
inline void ForLanes(int32_t count, Body&& body) {
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) body(F4{}, k);
  for (; k < count; ++k) body(0.0f, k);
}

// ---- table reads ----

using Table = const float* const*;

// Every read of a call is the one its cubic flag selects; both accept out == phase.
inline void Read(Table table, float* out, const float* phase, int32_t count, uint8_t cubic) {
  if (cubic != 0) {
    WavetableLookup(table, out, phase, count);
  } else {
    WavetableReadLinear(table, out, phase, count);
  }
}

// ---- the transforms' shared formulas ----

template <typename V>
V Clamp01(V v) {
  return Min(Max(v, V(0.0f)), V(1.0f));
}

// Types 1 and 14: w = 0.01 + 0.98p; the part up to w plays the first half of the table.
template <typename V>
V SkewPhase(V phi, V p) {
  const V w = 0.01f + 0.98f * p;
  return Select(phi <= w, 0.5f * phi / w, 0.5f + 0.5f * (phi - w) / (1.0f - w));
}

// Types 2 and 15: b = 2^(3 |2p - 1|); phi^b from p = 0.5 up, else 1 - (1 - phi)^b held at 0
// or above. The mirrored form limits its phi^b to 1.
template <typename V>
V BendPhase(V phi, V p, bool limitPower) {
  const V b = Exp2(3.0f * Abs(2.0f * p - 1.0f));
  const auto upper = p >= 0.5f;
  // One power per lane: the base that the lane's branch needs.
  const V power = Pow(Select(upper, phi, 1.0f - phi), b);
  const V rising = limitPower ? Min(power, V(1.0f)) : power;
  return Select(upper, rising, Max(1.0f - power, V(0.0f)));
}

template <typename V>
V MirrorPhase(V phi) {
  return Abs(2.0f * phi - 1.0f);
}

template <typename V>
V MultiplyPhase(V phi, V p) {
  return phi * (1.0f + 15.0f * p);
}

template <typename V>
V ChirpPhase(V phi, V p) {
  return phi + 15.0f * p * (phi * phi);
}

template <typename V>
V ReversePhase(V phi) {
  return Max(1.0f - phi, V(0.0f));
}

// E: a raised-cosine fade over the first and the last quarter of the period.
template <typename V>
V EdgeFade(V phi) {
  return Select((phi < 0.25f) | (phi > 0.75f), 0.5f - 0.5f * WindowCos(phi, 2.0f), V(1.0f));
}
inline float EdgeFade(float phi) {
  return (phi < 0.25f || phi > 0.75f) ? 0.5f - 0.5f * WindowCos(phi, 2.0f) : 1.0f;
}

// H: a Hann window over the period.
template <typename V>
V Hann(V phi) {
  return 0.5f - 0.5f * WindowCos(phi, 1.0f);
}

// The fed-back value as a phase: clamp(v, -1, 1) + 1, scaled.
template <typename V>
V FeedbackPhase(V v, V scale) {
  return (Min(Max(v, V(-1.0f)), V(1.0f)) + 1.0f) * scale;
}

// ---- the five structures ----

// Phase transforms: the transformed phase of every sample into out, then one read in place.
template <typename Map>
void PhaseTransform(Table table, float* out, const float* phase, const Params& params,
                    int32_t count, uint8_t cubic, Map map) {
  if (count <= 0) return;
  ForLanes(count, [&](auto lane, int32_t k) {
    using V = decltype(lane);
    Store(out + k, map(Load<V>(phase + k), params.Get<V>(k)));
  });
  Read(table, out, out, count, cubic);
}

// Windowed phase transforms: a phase transform, then each sample times the window of its
// input phase (so out must not be phase).
template <typename Map, typename Window>
void WindowedTransform(Table table, float* out, const float* phase, const Params& params,
                       int32_t count, uint8_t cubic, Map map, Window window) {
  if (count <= 0) return;
  PhaseTransform(table, out, phase, params, count, cubic, map);
  ForLanes(count, [&](auto lane, int32_t k) {
    using V = decltype(lane);
    Store(out + k, Load<V>(out + k) * window(Load<V>(phase + k)));
  });
}

// Amplitude transforms: y at the input phase into out, then shape(y, phi, p).
template <typename Shape>
void AmplitudeTransform(Table table, float* out, const float* phase, const Params& params,
                        int32_t count, uint8_t cubic, Shape shape) {
  if (count <= 0) return;
  Read(table, out, phase, count, cubic);
  ForLanes(count, [&](auto lane, int32_t k) {
    using V = decltype(lane);
    Store(out + k, shape(Load<V>(out + k), Load<V>(phase + k), params.Get<V>(k)));
  });
}

// Two-read transforms, in blocks that fit a stack buffer. The second phase comes either from
// the input phase and p (made before y overwrites out, which may be the phase array) or from
// the value y itself, mapped and read `passes` times in the buffer. The block is then combined
// into out: combine(y, second read, p).
constexpr int32_t kBlock = 256;

template <typename Second, typename Combine>
void TwoReadFromPhase(Table table, float* out, const float* phase, const Params& params,
                      int32_t count, uint8_t cubic, Second second, Combine combine) {
  alignas(16) float buffer[kBlock];
  for (int32_t start = 0; start < count; start += kBlock) {
    const int32_t length = std::min(kBlock, count - start);
    ForLanes(length, [&](auto lane, int32_t k) {
      using V = decltype(lane);
      Store(buffer + k, second(Load<V>(phase + start + k), params.Get<V>(start + k)));
    });
    Read(table, buffer, buffer, length, cubic);
    Read(table, out + start, phase + start, length, cubic);
    ForLanes(length, [&](auto lane, int32_t k) {
      using V = decltype(lane);
      Store(out + start + k,
            combine(Load<V>(out + start + k), Load<V>(buffer + k), params.Get<V>(start + k)));
    });
  }
}

template <int kPasses, typename Map, typename Combine>
void TwoReadFromValue(Table table, float* out, const float* phase, const Params& params,
                      int32_t count, uint8_t cubic, Map map, Combine combine) {
  alignas(16) float buffer[kBlock];
  for (int32_t start = 0; start < count; start += kBlock) {
    const int32_t length = std::min(kBlock, count - start);
    float* const y = out + start;
    Read(table, y, phase + start, length, cubic);
    for (int pass = 0; pass < kPasses; ++pass) {
      const float* const from = pass == 0 ? y : buffer;
      ForLanes(length, [&](auto lane, int32_t k) {
        using V = decltype(lane);
        Store(buffer + k, map(Load<V>(from + k)));
      });
      Read(table, buffer, buffer, length, cubic);
    }
    ForLanes(length, [&](auto lane, int32_t k) {
      using V = decltype(lane);
      Store(y + k, combine(Load<V>(y + k), Load<V>(buffer + k), params.Get<V>(start + k)));
    });
  }
}

// Feedback transforms: y into out, then `passes` times: map to a phase in place, read in place.
template <int kPasses, typename Map>
void FeedbackTransform(Table table, float* out, const float* phase, const Params& params,
                       int32_t count, uint8_t cubic, Map map) {
  if (count <= 0) return;
  Read(table, out, phase, count, cubic);
  for (int pass = 0; pass < kPasses; ++pass) {
    ForLanes(count, [&](auto lane, int32_t k) {
      using V = decltype(lane);
      Store(out + k, map(Load<V>(out + k), params.Get<V>(k)));
    });
    Read(table, out, out, count, cubic);
  }
}

// The blend of types 17 and 26: y + (other - y) * p.
template <typename V>
V Blend(V y, V other, V p) {
  return y + (other - y) * p;
}

}  // namespace

// The one parameter list of every shape kernel.
#define YSHAPE_ARGS                                                                      \
  const float* const* table, float* out, const float* phase, const float* param,         \
      int32_t shift, int32_t count, uint8_t cubic
#define YSHAPE_PASS table, out, phase, Params(param, shift), count, cubic

// Type 1.
void ShapeSkew(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, [](auto phi, auto p) { return SkewPhase(phi, p); });
}

// Type 2.
void ShapeBend(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, [](auto phi, auto p) { return BendPhase(phi, p, false); });
}

// Type 3: w = 0.01 + 0.99p; the table plays once up to w, then phase 0 holds.
void ShapeSqueeze(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, [](auto phi, auto p) {
    using V = decltype(phi);
    const V w = 0.01f + 0.99f * p;
    return Select(phi <= w, phi / w, V(0.0f));
  });
}

// Type 4.
void ShapeMultiply(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, [](auto phi, auto p) { return MultiplyPhase(phi, p); });
}

// Type 5.
void ShapeMultiplyEdgeFade(YSHAPE_ARGS) {
  WindowedTransform(
      YSHAPE_PASS, [](auto phi, auto p) { return MultiplyPhase(phi, p); },
      [](auto phi) { return EdgeFade(phi); });
}

// Type 6.
void ShapeMultiplyHann(YSHAPE_ARGS) {
  WindowedTransform(
      YSHAPE_PASS, [](auto phi, auto p) { return MultiplyPhase(phi, p); },
      [](auto phi) { return Hann(phi); });
}

// Type 7: y * sin(2 pi * phi * (1 + 15p)).
void ShapeSineRing(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, [](auto y, auto phi, auto p) {
    return y * Sin(static_cast<float>(kTwoPi) * phi * (1.0f + 15.0f * p));
  });
}

// Type 8.
void ShapeChirp(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, [](auto phi, auto p) { return ChirpPhase(phi, p); });
}

// Type 9.
void ShapeChirpEdgeFade(YSHAPE_ARGS) {
  WindowedTransform(
      YSHAPE_PASS, [](auto phi, auto p) { return ChirpPhase(phi, p); },
      [](auto phi) { return EdgeFade(phi); });
}

// Type 10.
void ShapeChirpHann(YSHAPE_ARGS) {
  WindowedTransform(
      YSHAPE_PASS, [](auto phi, auto p) { return ChirpPhase(phi, p); },
      [](auto phi) { return Hann(phi); });
}

// Type 11: c = exp(8p - 4); each half period bent towards its middle by the power c.
void ShapeSymmetricBend(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, [](auto phi, auto p) {
    using V = decltype(phi);
    const V c = Exp(8.0f * p - 4.0f);
    const auto lower = phi <= 0.5f;
    const V power = Pow(Select(lower, 2.0f * phi, 2.0f - 2.0f * phi), c);
    return Select(lower, 0.5f * power, Min(1.0f - 0.5f * power, V(1.0f)));
  });
}

// Type 12.
void ShapePhaseOffset(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, [](auto phi, auto p) { return phi + p; });
}

// Type 13: w = 0.01 + 0.98p; the whole table once in [0, w) and once in [w, 1).
void ShapeDoubleSkew(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, [](auto phi, auto p) {
    using V = decltype(phi);
    const V w = 0.01f + 0.98f * p;
    return Select(phi < w, phi / w, (phi - 1.0f) / (1.0f - w) + 1.0f);
  });
}

// Type 14.
void ShapeMirrorSkew(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, [](auto phi, auto p) { return SkewPhase(MirrorPhase(phi), p); });
}

// Type 15.
void ShapeMirrorBend(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS,
                 [](auto phi, auto p) { return BendPhase(MirrorPhase(phi), p, true); });
}

// Type 16: forwards before p, backwards from p on.
void ShapeReverseAfter(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS,
                 [](auto phi, auto p) { return Select(phi < p, phi, ReversePhase(phi)); });
}

// Type 17: y + (r - y) * p, r read backwards.
void ShapeReverseBlend(YSHAPE_ARGS) {
  TwoReadFromPhase(
      YSHAPE_PASS, [](auto phi, auto) { return ReversePhase(phi); },
      [](auto y, auto r, auto p) { return Blend(y, r, p); });
}

// Type 18: y up to p, -y after.
void ShapeInvertAfter(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, [](auto y, auto phi, auto p) { return Select(phi <= p, y, -y); });
}

// Type 19: values from 2p - 1 up are mirrored about it.
void ShapeFlipAbove(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, [](auto y, auto, auto p) {
    return Select(y < 2.0f * p - 1.0f, y, 2.0f * p - y);
  });
}

// Type 20.
void ShapeFloor(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, [](auto y, auto, auto p) { return Max(y, 2.0f * p - 1.0f); });
}

// Type 21: values of magnitude below p become 0.
void ShapeGate(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, [](auto y, auto, auto p) {
    using V = decltype(y);
    return Select(Abs(y) >= p, y, V(0.0f));
  });
}

// Type 22: sign(y) |y|^g, g = 2^(log2(20) (2p - 1)), from 1/20 to 20.
void ShapePower(YSHAPE_ARGS) {
  AmplitudeTransform(YSHAPE_PASS, [](auto y, auto, auto p) {
    const auto g = Exp2(4.321928f * (2.0f * p - 1.0f));
    return CopySign(Pow(Abs(y), g), y);
  });
}

// Type 23: q = 100p^2 + 2 steps per period.
void ShapeQuantizePhase(YSHAPE_ARGS) {
  PhaseTransform(YSHAPE_PASS, [](auto phi, auto p) {
    const auto q = 100.0f * (p * p) + 2.0f;
    return Floor(phi * q) / q;
  });
}

// Type 24: y * read(phi + p).
void ShapeRingOffset(YSHAPE_ARGS) {
  TwoReadFromPhase(
      YSHAPE_PASS, [](auto phi, auto p) { return phi + p; },
      [](auto y, auto r, auto) { return y * r; });
}

// Type 25: y + (y r - y) * p, r read backwards.
void ShapeRingReverse(YSHAPE_ARGS) {
  TwoReadFromPhase(
      YSHAPE_PASS, [](auto phi, auto) { return ReversePhase(phi); },
      [](auto y, auto r, auto p) { return y + (y * r - y) * p; });
}

// Type 26: y + (z - y) * p, z = read(clamp01(0.5y + 0.5)).
void ShapeSelfLookup(YSHAPE_ARGS) {
  TwoReadFromValue<1>(
      YSHAPE_PASS, [](auto y) { return Clamp01(0.5f * y + 0.5f); },
      [](auto y, auto z, auto p) { return Blend(y, z, p); });
}

// Type 27: as type 26 with the lookup applied twice.
void ShapeSelfLookupTwice(YSHAPE_ARGS) {
  TwoReadFromValue<2>(
      YSHAPE_PASS, [](auto y) { return Clamp01(0.5f * y + 0.5f); },
      [](auto y, auto z, auto p) { return Blend(y, z, p); });
}

// Type 28: read((clamp(y, -1, 1) + 1) * (8p^2 + 0.5)).
void ShapeSelfModulate(YSHAPE_ARGS) {
  FeedbackTransform<1>(YSHAPE_PASS,
                       [](auto y, auto p) { return FeedbackPhase(y, 8.0f * (p * p) + 0.5f); });
}

// Type 29: the feedback twice with m = 2p^2 + 0.5.
void ShapeSelfModulateTwice(YSHAPE_ARGS) {
  FeedbackTransform<2>(YSHAPE_PASS,
                       [](auto y, auto p) { return FeedbackPhase(y, 2.0f * (p * p) + 0.5f); });
}

#undef YSHAPE_ARGS
#undef YSHAPE_PASS

}  // namespace ykernels::baseline
