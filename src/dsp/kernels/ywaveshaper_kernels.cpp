// Baseline (SSE2) builds of the waveshaper kernels: one design instantiated per curve, mode
// (plain, knee, anti-aliased) and folding, so that the sample loop never tests a shape code.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "dsp/kernels/ykernels.h"
#include "dsp/ywaveshaper.h"

namespace ykernels::baseline {
namespace {

using ywaveshaper::kContinuationOffset;
using ywaveshaper::kContinuationSlope;
using ywaveshaper::kCubicCoefficient;
using ywaveshaper::kEqualInputs;
using ywaveshaper::kNegligible;
using ywaveshaper::kScaledInput;

// The record's values, read once per call.
struct Params {
  float mix;
  float dry;  // 1 - mix
  float amount;
  float kneeSpan;  // 1 - amount
  float asymmetry;
  float gain;
  float ceiling;
  float drive;
  float inverseDrive;
  float foldScale;

  explicit Params(const YWaveshaper& w)
      : mix(w.mix),
        dry(1.0f - w.mix),
        amount(w.amount),
        kneeSpan(1.0f - w.amount),
        asymmetry(w.asymmetry),
        gain(w.gain),
        ceiling(w.ceiling),
        drive(w.drive),
        inverseDrive(w.inverseDrive),
        foldScale(w.foldScale) {}
};

// The same values in all four lanes.
struct Params4 {
  __m128 mix, dry, amount, kneeSpan, asymmetry, gain, ceiling, drive, inverseDrive, foldScale;

  explicit Params4(const Params& p)
      : mix(_mm_set1_ps(p.mix)),
        dry(_mm_set1_ps(p.dry)),
        amount(_mm_set1_ps(p.amount)),
        kneeSpan(_mm_set1_ps(p.kneeSpan)),
        asymmetry(_mm_set1_ps(p.asymmetry)),
        gain(_mm_set1_ps(p.gain)),
        ceiling(_mm_set1_ps(p.ceiling)),
        drive(_mm_set1_ps(p.drive)),
        inverseDrive(_mm_set1_ps(p.inverseDrive)),
        foldScale(_mm_set1_ps(p.foldScale)) {}
};

inline __m128 SignMask() { return _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN)); }
inline __m128 Abs4(__m128 x) { return _mm_andnot_ps(SignMask(), x); }
inline __m128 Select4(__m128 mask, __m128 ifSet, __m128 otherwise) {
  return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, otherwise));
}

// n / d with the approximate reciprocal refined once: q0 = n r, q = q0 + (n - d q0) r.
inline __m128 Divide4(__m128 n, __m128 d) {
  const __m128 r = _mm_rcp_ps(d);
  const __m128 q0 = _mm_mul_ps(n, r);
  return _mm_add_ps(q0, _mm_mul_ps(_mm_sub_ps(n, _mm_mul_ps(d, q0)), r));
}

// A single-precision library curve applied lane by lane, only in the lanes whose bit is set
// in `needed` (the others, whose value the transfer discards, get 0).
template <float (*f)(float)>
inline __m128 EachLane(__m128 u, int needed) {
  if (needed == 0) return _mm_setzero_ps();
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, u);
  for (int k = 0; k < 4; ++k) lanes[k] = (needed >> k & 1) != 0 ? f(lanes[k]) : 0.0f;
  return _mm_load_ps(lanes);
}

float SinF(float u) { return std::sin(u); }
float TanhF(float u) { return std::tanh(u); }
float AtanF(float u) { return std::atan(u); }

// The triangle fold: z up to 1 unchanged, beyond it 0..1 with period 2. The truncation is
// the processor's (out of range gives INT32_MIN, an even number).
inline float Fold(float z) {
  if (z <= 1.0f) return z;
  const int32_t n = _mm_cvttss_si32(_mm_set_ss(z));
  const float r = z - static_cast<float>(n);
  return (n & 1) != 0 ? 1.0f - r : r;
}

inline __m128 Fold4(__m128 z) {
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128i oneBit = _mm_set1_epi32(1);
  const __m128i n = _mm_cvttps_epi32(z);
  const __m128 r = _mm_sub_ps(z, _mm_cvtepi32_ps(n));
  const __m128 odd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(n, oneBit), oneBit));
  const __m128 folded = Select4(odd, _mm_sub_ps(one, r), r);
  return Select4(_mm_cmple_ps(z, one), z, folded);
}

// ---- the curves ----
// Each gives the scaled curve g(t) = f(t drive) inverseDrive in single precision, on one
// lane and on four (where `needed` marks the lanes whose value is used), and for anti-aliasing (double precision, on b = x K) the antiderivative
// F(b) within full scale and the curve itself, F'(b).

struct SineCurve {
  static constexpr int kCode = 0;
  static float Scaled(const Params& p, float t) { return SinF(t * p.drive) * p.inverseDrive; }
  static __m128 Scaled4(const Params4& p, __m128 t, int needed) {
    return _mm_mul_ps(EachLane<SinF>(_mm_mul_ps(t, p.drive), needed), p.inverseDrive);
  }
  static double Antiderivative(double b) { return 1.0 - std::cos(b); }
  static double Curve(double b) { return std::sin(b); }
};

struct CubicCurve {
  static constexpr int kCode = 1;
  static float F(float u) {
    const float u2 = u * u;
    return u - (kCubicCoefficient * u2 * u + kCubicCoefficient * u2);
  }
  static float Scaled(const Params& p, float t) { return F(t * p.drive) * p.inverseDrive; }
  static __m128 Scaled4(const Params4& p, __m128 t, int /*needed*/) {
    const __m128 u = _mm_mul_ps(t, p.drive);
    const __m128 ku2 = _mm_mul_ps(_mm_set1_ps(kCubicCoefficient), _mm_mul_ps(u, u));
    const __m128 f = _mm_sub_ps(u, _mm_add_ps(_mm_mul_ps(ku2, u), ku2));
    return _mm_mul_ps(f, p.inverseDrive);
  }
  static double Antiderivative(double b) {
    const double b2 = b * b;
    return b2 * (b2 * -0.0375 + 0.5 + std::fabs(b) * -0.05);
  }
  static double Curve(double b) { return b - 0.15 * b * b * b - 0.15 * b * std::fabs(b); }
};

struct ParabolaCurve {
  static constexpr int kCode = 2;
  static float F(float u) {
    const float e = u - 1.0f;
    return 1.0f - e * e;
  }
  static float Scaled(const Params& p, float t) { return F(t * p.drive) * p.inverseDrive; }
  static __m128 Scaled4(const Params4& p, __m128 t, int /*needed*/) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 e = _mm_sub_ps(_mm_mul_ps(t, p.drive), one);
    return _mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(e, e)), p.inverseDrive);
  }
  static double Antiderivative(double b) {
    const double b2 = b * b;
    return -0.3333333333333333 * std::fabs(b) * b2 + b2;
  }
  static double Curve(double b) { return 2.0 * b - b * std::fabs(b); }
};

// u / (1 + u^2), written t / (1 + (drive t)^2) so that no output scale is needed.
struct RationalCurve {
  static constexpr int kCode = 3;
  static float Scaled(const Params& p, float t) {
    const float d = p.drive * t;
    return t / (1.0f + d * d);
  }
  static __m128 Scaled4(const Params4& p, __m128 t, int /*needed*/) {
    const __m128 d = _mm_mul_ps(p.drive, t);
    return Divide4(t, _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(d, d)));
  }
  static double Antiderivative(double b) { return 0.5 * std::log(b * b + 1.0); }
  static double Curve(double b) { return b / (b * b + 1.0); }
};

struct TanhCurve {
  static constexpr int kCode = 4;
  static float Scaled(const Params& p, float t) { return TanhF(t * p.drive) * p.inverseDrive; }
  static __m128 Scaled4(const Params4& p, __m128 t, int needed) {
    return _mm_mul_ps(EachLane<TanhF>(_mm_mul_ps(t, p.drive), needed), p.inverseDrive);
  }
  static double Antiderivative(double b) { return std::log(std::cosh(std::fabs(b))); }
  static double Curve(double b) { return std::tanh(b); }
};

// u (u^2 + 27) / (9 u^2 + 27), a tanh approximation that reaches 1 with slope 0 at u = 3.
struct RationalTanhCurve {
  static constexpr int kCode = 5;
  static float Scaled(const Params& p, float t) {
    const float u = t * p.drive;
    const float u2 = u * u;
    return u * (u2 + 27.0f) / (9.0f * u2 + 27.0f) * p.inverseDrive;
  }
  static __m128 Scaled4(const Params4& p, __m128 t, int /*needed*/) {
    const __m128 u = _mm_mul_ps(t, p.drive);
    const __m128 u2 = _mm_mul_ps(u, u);
    const __m128 k27 = _mm_set1_ps(27.0f);
    const __m128 n = _mm_mul_ps(u, _mm_add_ps(u2, k27));
    const __m128 d = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(9.0f), u2), k27);
    return _mm_mul_ps(Divide4(n, d), p.inverseDrive);
  }
  static double Antiderivative(double b) {
    const double b2 = b * b;
    return 0.05555555555555555 * b2 - ywaveshaper::kRationalTanhOffset +
           1.3333333333333333 * std::log(9.0 * b2 + 27.0);
  }
  static double Curve(double b) {
    const double b2 = b * b;
    return b * (b2 + 27.0) / (9.0 * b2 + 27.0);
  }
};

struct ArctanCurve {
  static constexpr int kCode = 6;
  static float Scaled(const Params& p, float t) { return AtanF(t * p.drive) * p.inverseDrive; }
  static __m128 Scaled4(const Params4& p, __m128 t, int needed) {
    return _mm_mul_ps(EachLane<AtanF>(_mm_mul_ps(t, p.drive), needed), p.inverseDrive);
  }
  static double Antiderivative(double b) {
    const double a = std::fabs(b);
    return a * std::atan(a) - 0.5 * std::log(b * b + 1.0);
  }
  static double Curve(double b) { return std::atan(b); }
};

// ---- the non-anti-aliased kernels ----

enum class Mode { Plain, Knee, Folded, KneeFolded };

// The shaped magnitude y for v = |x|.
template <class C, Mode M>
inline float Shaped(const Params& p, float v) {
  if constexpr (M == Mode::Plain) {
    return v >= 1.0f ? p.ceiling : C::Scaled(p, v) * p.gain;
  } else if constexpr (M == Mode::Knee) {
    if (v < p.amount) return v * p.gain;
    if (v >= 1.0f) return p.ceiling;
    return (C::Scaled(p, v - p.amount) + p.amount) * p.gain;
  } else if constexpr (M == Mode::Folded) {
    return C::Scaled(p, Fold(v)) * p.gain;
  } else {
    if (v < p.amount) return v * p.gain;
    float t = v - p.amount;
    if (v > 1.0f) t = Fold(t * p.foldScale) * p.kneeSpan;
    return (C::Scaled(p, t) + p.amount) * p.gain;
  }
}

template <class C, Mode M>
inline __m128 Shaped4(const Params4& p, __m128 v) {
  const __m128 one = _mm_set1_ps(1.0f);
  if constexpr (M == Mode::Plain) {
    const __m128 full = _mm_cmpge_ps(v, one);
    const __m128 curve = _mm_mul_ps(C::Scaled4(p, v, ~_mm_movemask_ps(full) & 15), p.gain);
    return Select4(full, p.ceiling, curve);
  } else if constexpr (M == Mode::Knee) {
    const __m128 full = _mm_cmpge_ps(v, one);
    const __m128 linear = _mm_cmplt_ps(v, p.amount);
    const int needed = ~_mm_movemask_ps(_mm_or_ps(full, linear)) & 15;
    const __m128 curve = _mm_mul_ps(
        _mm_add_ps(C::Scaled4(p, _mm_sub_ps(v, p.amount), needed), p.amount), p.gain);
    const __m128 y = Select4(full, p.ceiling, curve);
    return Select4(linear, _mm_mul_ps(v, p.gain), y);
  } else if constexpr (M == Mode::Folded) {
    return _mm_mul_ps(C::Scaled4(p, Fold4(v), 15), p.gain);
  } else {
    const __m128 linear = _mm_cmplt_ps(v, p.amount);
    const __m128 t = _mm_sub_ps(v, p.amount);
    const __m128 folded = _mm_mul_ps(Fold4(_mm_mul_ps(t, p.foldScale)), p.kneeSpan);
    const __m128 u = Select4(_mm_cmpgt_ps(v, one), folded, t);
    const __m128 curve = C::Scaled4(p, u, ~_mm_movemask_ps(linear) & 15);
    const __m128 y = _mm_mul_ps(_mm_add_ps(curve, p.amount), p.gain);
    return Select4(linear, _mm_mul_ps(v, p.gain), y);
  }
}

// The output stage: s = |y| with the sign of x, then the wet/dry mix, with the squared term
// only for an asymmetry above 1e-8.
template <bool kAsymmetric>
inline float Output(const Params& p, float x, float y) {
  const float s = std::copysign(y, x);
  if constexpr (kAsymmetric) {
    const float m = std::min(std::fabs(s - x), std::fabs(s));
    return x * p.dry + (s + p.asymmetry * (m * m)) * p.mix;
  } else {
    return x * p.dry + s * p.mix;
  }
}

template <bool kAsymmetric>
inline __m128 Output4(const Params4& p, __m128 x, __m128 y) {
  const __m128 sign = SignMask();
  const __m128 s = _mm_or_ps(_mm_andnot_ps(sign, y), _mm_and_ps(sign, x));
  const __m128 dry = _mm_mul_ps(x, p.dry);
  if constexpr (kAsymmetric) {
    const __m128 m = _mm_min_ps(Abs4(_mm_sub_ps(s, x)), Abs4(s));
    const __m128 wet = _mm_add_ps(s, _mm_mul_ps(p.asymmetry, _mm_mul_ps(m, m)));
    return _mm_add_ps(dry, _mm_mul_ps(wet, p.mix));
  } else {
    return _mm_add_ps(dry, _mm_mul_ps(s, p.mix));
  }
}

template <class C, Mode M, bool kAsymmetric>
void RunShaped(const Params& p, const float* in, float* out, int32_t count) {
  const Params4 p4(p);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 x = _mm_loadu_ps(in + i);
    _mm_storeu_ps(out + i, Output4<kAsymmetric>(p4, x, Shaped4<C, M>(p4, Abs4(x))));
  }
  for (; i < count; ++i) {
    const float x = in[i];
    out[i] = Output<kAsymmetric>(p, x, Shaped<C, M>(p, std::fabs(x)));
  }
}

template <class C, Mode M>
void ShapedKernel(const YWaveshaper* record, YWaveshaperState* /*state*/, const float* in,
                  float* out, int32_t count) {
  if (count <= 0) return;
  const Params p(*record);
  if (static_cast<double>(p.asymmetry) > kNegligible) {
    RunShaped<C, M, true>(p, in, out, count);
  } else {
    RunShaped<C, M, false>(p, in, out, count);
  }
}

// ---- the anti-aliased kernels ----

// One sample at a time: each quotient depends on the previous input. The output is the
// difference quotient of the antiderivative between the previous scaled input and this one,
// a value of f itself; where the two inputs coincide it is the curve at the input, the
// quotient's limit, so a constant input settles on the curve instead of holding whatever
// the last step was (silence after a signal gives silence, not a held offset).
template <class C>
void AntiAliasedKernel(const YWaveshaper* record, YWaveshaperState* state, const float* in,
                       float* out, int32_t count) {
  if (count <= 0) return;
  constexpr double kScale = kScaledInput[C::kCode];
  constexpr double kSlope = kContinuationSlope[C::kCode];
  constexpr double kOffset = kContinuationOffset[C::kCode];
  const float mix = record->mix;
  const float asymmetry = record->asymmetry;
  const float gain = record->gain;
  double lastInput = state->lastInput;
  double lastAntiderivative = state->lastAntiderivative;
  double q = state->lastOutput;
  for (int32_t i = 0; i < count; ++i) {
    const float x = in[i];
    const double b = static_cast<double>(x) * kScale;
    const bool beyond = std::fabs(x) > 1.0f;
    const double antiderivative = beyond ? kSlope * std::fabs(b) - kOffset : C::Antiderivative(b);
    const double step = b - lastInput;
    if (std::fabs(step) > kEqualInputs) {
      q = (antiderivative - lastAntiderivative) / step;
    } else {
      q = beyond ? std::copysign(kSlope, b) : C::Curve(b);
    }
    lastInput = b;
    lastAntiderivative = antiderivative;
    const float s = static_cast<float>(q) * gain;
    const float d = s - x;
    const float m = std::min(std::fabs(d), std::fabs(s));
    out[i] = x + mix * (d + asymmetry * (m * m));
  }
  state->lastInput = lastInput;
  state->lastAntiderivative = lastAntiderivative;
  state->lastOutput = q;
}

// ---- selection ----

// Per curve: anti-aliased, plain, plain folded, knee, knee folded.
template <class C>
constexpr YWaveshaperKernel kRow[5] = {
    &AntiAliasedKernel<C>,          &ShapedKernel<C, Mode::Plain>,
    &ShapedKernel<C, Mode::Folded>, &ShapedKernel<C, Mode::Knee>,
    &ShapedKernel<C, Mode::KneeFolded>,
};

constexpr const YWaveshaperKernel* kRows[ywaveshaper::kCurveCount] = {
    kRow<SineCurve>,  kRow<CubicCurve>,        kRow<ParabolaCurve>, kRow<RationalCurve>,
    kRow<TanhCurve>,  kRow<RationalTanhCurve>, kRow<ArctanCurve>,
};

// Codes 7 and 8 share the rows of 1 and 6; the folding flag picks the folding kernel.
constexpr int32_t kRowOfShape[ywaveshaper::kShapeCount] = {0, 1, 2, 3, 4, 5, 6, 1, 6};

}  // namespace

YWaveshaperKernel GetWaveshaperKernel(bool antiAliased, bool amountAboveEpsilon, bool folding,
                                      int32_t shape) {
  if (shape < 0 || shape >= ywaveshaper::kShapeCount) return nullptr;
  const YWaveshaperKernel* const row = kRows[kRowOfShape[shape]];
  if (antiAliased) return row[0];
  return row[1 + (amountAboveEpsilon ? 2 : 0) + (folding ? 1 : 0)];
}

}  // namespace ykernels::baseline
