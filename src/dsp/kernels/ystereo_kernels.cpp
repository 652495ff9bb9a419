// Baseline (SSE2) builds of the stereo balance and width kernels: 2x2 matrices applied to a
// pair of channels, with constant or linearly moving parameters.
//
// Every kernel reads a group's inputs before it writes the group's outputs, so the usual
// in-place call (outputs the very arrays of the inputs) is safe. The vector loop and the
// scalar tail evaluate the same expressions in the same order.
#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {
namespace {

// (L, R) -> (ll * L + lr * R, rl * L + rr * R).
struct Matrix {
  float ll, lr, rl, rr;
};

// The balance matrix B(g, b). Only b < 0 takes the left case, so -0 and a NaN balance take
// the right one.
inline Matrix BalanceMatrix(float g, float b) {
  if (b < 0.0f) return {g, -b * g, 0.0f, (1.0f + b) * g};
  return {(1.0f - b) * g, 0.0f, b * g, g};
}

// The width scale k = 0.5 / sqrt(0.5 * w^2 + 0.5) that keeps the power constant. Computed
// with an exact square root in double and rounded once: at least as precise as a refined
// reciprocal-square-root estimate, and the same on every processor.
inline float NormalisedWidthScale(float w) {
  const float s = 0.5f * (w * w) + 0.5f;
  const double r = 1.0 / std::sqrt(static_cast<double>(s));
  return 0.5f * _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(r)));
}

// Double to float with the processor's conversion, as _mm_cvtpd_ps rounds the vector lanes.
inline float ToFloat(double value) {
  return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(value)));
}

inline __m128 Load(const float* p) { return _mm_loadu_ps(p); }
inline void Store(float* p, __m128 v) { _mm_storeu_ps(p, v); }

// Where `select` is all ones, `yes`; elsewhere `no`.
inline __m128 Select(__m128 select, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(select, yes), _mm_andnot_ps(select, no));
}

inline __m128 SignBit() { return _mm_set1_ps(-0.0f); }

// Lane j of a single-precision ramp: start + j * step.
inline __m128 RampLanes(float start, float step) {
  return _mm_add_ps(_mm_set1_ps(start), _mm_mul_ps(_mm_set1_ps(step), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f)));
}

// Writes (or, with kAdd, adds) one group of four results.
template <bool kAdd>
inline void Put(float* out, __m128 value) {
  if constexpr (kAdd) value = _mm_add_ps(Load(out), value);
  Store(out, value);
}

template <bool kAdd>
inline void Put(float* out, float value) {
  if constexpr (kAdd) value = *out + value;
  *out = value;
}

// A constant matrix over the block, the optional per-sample gain applied to both inputs first.
template <bool kAdd, bool kGain>
void ApplyMatrix(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                 const Matrix& m, const float* v) {
  const __m128 ll = _mm_set1_ps(m.ll);
  const __m128 lr = _mm_set1_ps(m.lr);
  const __m128 rl = _mm_set1_ps(m.rl);
  const __m128 rr = _mm_set1_ps(m.rr);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 l = Load(inL + i);
    __m128 r = Load(inR + i);
    if constexpr (kGain) {
      const __m128 gain = Load(v + i);
      l = _mm_mul_ps(l, gain);
      r = _mm_mul_ps(r, gain);
    }
    const __m128 outLeft = _mm_add_ps(_mm_mul_ps(ll, l), _mm_mul_ps(lr, r));
    const __m128 outRight = _mm_add_ps(_mm_mul_ps(rl, l), _mm_mul_ps(rr, r));
    Put<kAdd>(outL + i, outLeft);
    Put<kAdd>(outR + i, outRight);
  }
  for (; i < n; ++i) {
    float l = inL[i];
    float r = inR[i];
    if constexpr (kGain) {
      l = l * v[i];
      r = r * v[i];
    }
    const float outLeft = m.ll * l + m.lr * r;
    const float outRight = m.rl * l + m.rr * r;
    Put<kAdd>(outL + i, outLeft);
    Put<kAdd>(outR + i, outRight);
  }
}

// Picks one of the four loops once per call.
void ApplyMatrix(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                 const Matrix& m, bool add, const float* v) {
  if (n <= 0) return;
  if (add) {
    if (v != nullptr) {
      ApplyMatrix<true, true>(outL, outR, inL, inR, n, m, v);
    } else {
      ApplyMatrix<true, false>(outL, outR, inL, inR, n, m, v);
    }
  } else if (v != nullptr) {
    ApplyMatrix<false, true>(outL, outR, inL, inR, n, m, v);
  } else {
    ApplyMatrix<false, false>(outL, outR, inL, inR, n, m, v);
  }
}

// The parameters of a balance ramp. Without compensation c0 and dc are unused.
struct BalanceRampParameters {
  float g0, dg, b0, db, c0, dc;
};

// The balance with gain and balance (and, with kCompensated, compensation) moving by their
// steps from sample to sample; each sample takes its balance case from its own b.
template <bool kAdd, bool kGain, bool kCompensated>
void ApplyBalanceRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                      const BalanceRampParameters& p, const float* v) {
  int32_t i = 0;
  if (n >= 4) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 four = _mm_set1_ps(4.0f);
    __m128 g = RampLanes(p.g0, p.dg);
    __m128 b = RampLanes(p.b0, p.db);
    __m128 c = RampLanes(p.c0, p.dc);
    const __m128 gStep = _mm_mul_ps(_mm_set1_ps(p.dg), four);
    const __m128 bStep = _mm_mul_ps(_mm_set1_ps(p.db), four);
    const __m128 cStep = _mm_mul_ps(_mm_set1_ps(p.dc), four);
    for (; i + 4 <= n; i += 4) {
      __m128 l = Load(inL + i);
      __m128 r = Load(inR + i);
      if constexpr (kGain) {
        const __m128 gain = Load(v + i);
        l = _mm_mul_ps(l, gain);
        r = _mm_mul_ps(r, gain);
      }
      // The coefficients of both cases, then each lane keeps its own case.
      const __m128 left = _mm_cmplt_ps(b, zero);
      const __m128 ll = Select(left, g, _mm_mul_ps(_mm_sub_ps(one, b), g));
      const __m128 lr = Select(left, _mm_mul_ps(_mm_xor_ps(b, SignBit()), g), zero);
      const __m128 rl = Select(left, zero, _mm_mul_ps(b, g));
      const __m128 rr = Select(left, _mm_mul_ps(_mm_add_ps(one, b), g), g);
      __m128 outLeft = _mm_add_ps(_mm_mul_ps(ll, l), _mm_mul_ps(lr, r));
      __m128 outRight = _mm_add_ps(_mm_mul_ps(rl, l), _mm_mul_ps(rr, r));
      if constexpr (kCompensated) {
        const __m128 k = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(c, one), _mm_andnot_ps(SignBit(), b)), one);
        outLeft = _mm_mul_ps(outLeft, k);
        outRight = _mm_mul_ps(outRight, k);
      }
      Put<kAdd>(outL + i, outLeft);
      Put<kAdd>(outR + i, outRight);
      g = _mm_add_ps(g, gStep);
      b = _mm_add_ps(b, bStep);
      if constexpr (kCompensated) c = _mm_add_ps(c, cStep);
    }
  }
  // The tail restarts from its first index in single precision.
  const float first = static_cast<float>(i);
  float g = p.g0 + first * p.dg;
  float b = p.b0 + first * p.db;
  float c = p.c0 + first * p.dc;
  for (; i < n; ++i) {
    float l = inL[i];
    float r = inR[i];
    if constexpr (kGain) {
      l = l * v[i];
      r = r * v[i];
    }
    const Matrix m = BalanceMatrix(g, b);
    float outLeft = m.ll * l + m.lr * r;
    float outRight = m.rl * l + m.rr * r;
    if constexpr (kCompensated) {
      const float k = (c - 1.0f) * std::fabs(b) + 1.0f;
      outLeft = outLeft * k;
      outRight = outRight * k;
    }
    Put<kAdd>(outL + i, outLeft);
    Put<kAdd>(outR + i, outRight);
    g += p.dg;
    b += p.db;
    if constexpr (kCompensated) c += p.dc;
  }
}

template <bool kCompensated>
void ApplyBalanceRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                      const BalanceRampParameters& p, bool add, const float* v) {
  if (n <= 0) return;
  if (add) {
    if (v != nullptr) {
      ApplyBalanceRamp<true, true, kCompensated>(outL, outR, inL, inR, n, p, v);
    } else {
      ApplyBalanceRamp<true, false, kCompensated>(outL, outR, inL, inR, n, p, v);
    }
  } else if (v != nullptr) {
    ApplyBalanceRamp<false, true, kCompensated>(outL, outR, inL, inR, n, p, v);
  } else {
    ApplyBalanceRamp<false, false, kCompensated>(outL, outR, inL, inR, n, p, v);
  }
}

// The width coefficients of a ramp, per sample in double and rounded to float: a multiplies
// the other channel, d the own channel.
template <bool kNormalise>
inline void WidthCoefficients(double w, float& a, float& d) {
  if constexpr (kNormalise) {
    const double k = static_cast<double>(ToFloat(0.5 / std::sqrt(w * w * 0.5 + 0.5)));
    a = ToFloat((1.0 - w) * k);
    d = ToFloat((1.0 + w) * k);
  } else {
    a = ToFloat(0.5 - w * 0.5);
    d = ToFloat(w * 0.5 + 0.5);
  }
}

// Two lanes of doubles to two lanes of float coefficients (the low half of each result).
template <bool kNormalise>
inline void WidthCoefficientPair(__m128d w, __m128& a, __m128& d) {
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d one = _mm_set1_pd(1.0);
  if constexpr (kNormalise) {
    const __m128d root = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(w, w), half), half));
    const __m128d k = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_div_pd(half, root)));
    a = _mm_cvtpd_ps(_mm_mul_pd(_mm_sub_pd(one, w), k));
    d = _mm_cvtpd_ps(_mm_mul_pd(_mm_add_pd(one, w), k));
  } else {
    a = _mm_cvtpd_ps(_mm_sub_pd(half, _mm_mul_pd(w, half)));
    d = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(w, half), half));
  }
}

template <bool kNormalise>
void ApplyWidthRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                    double w0, double dw) {
  int32_t i = 0;
  if (n >= 4) {
    __m128d w01 = _mm_setr_pd(w0 + 0.0 * dw, w0 + 1.0 * dw);
    __m128d w23 = _mm_setr_pd(w0 + 2.0 * dw, w0 + 3.0 * dw);
    const __m128d step = _mm_set1_pd(4.0 * dw);
    for (; i + 4 <= n; i += 4) {
      __m128 a01;
      __m128 d01;
      __m128 a23;
      __m128 d23;
      WidthCoefficientPair<kNormalise>(w01, a01, d01);
      WidthCoefficientPair<kNormalise>(w23, a23, d23);
      const __m128 a = _mm_movelh_ps(a01, a23);
      const __m128 d = _mm_movelh_ps(d01, d23);
      const __m128 l = Load(inL + i);
      const __m128 r = Load(inR + i);
      Store(outL + i, _mm_add_ps(_mm_mul_ps(r, a), _mm_mul_ps(l, d)));
      Store(outR + i, _mm_add_ps(_mm_mul_ps(r, d), _mm_mul_ps(l, a)));
      w01 = _mm_add_pd(w01, step);
      w23 = _mm_add_pd(w23, step);
    }
  }
  double w = w0 + static_cast<double>(i) * dw;
  for (; i < n; ++i) {
    float a;
    float d;
    WidthCoefficients<kNormalise>(w, a, d);
    const float l = inL[i];
    const float r = inR[i];
    outL[i] = r * a + l * d;
    outR[i] = r * d + l * a;
    w += dw;
  }
}

}  // namespace

// ---- balance ----

int32_t Balance(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float g,
                float b, bool add, const float* v) {
  ApplyMatrix(outL, outR, inL, inR, n, BalanceMatrix(g, b), add, v);
  return 0;
}

int32_t BalanceRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                    float g0, float dg, float b0, float db, bool add, const float* v) {
  ApplyBalanceRamp<false>(outL, outR, inL, inR, n, {g0, dg, b0, db, 1.0f, 0.0f}, add, v);
  return 0;
}

int32_t BalanceCompensated(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                           float g, float b, float c, bool add, const float* v) {
  const float k = (c - 1.0f) * std::fabs(b) + 1.0f;
  Matrix m = BalanceMatrix(g, b);
  m = {m.ll * k, m.lr * k, m.rl * k, m.rr * k};
  ApplyMatrix(outL, outR, inL, inR, n, m, add, v);
  return 0;
}

int32_t BalanceCompensatedRamp(float* outL, float* outR, const float* inL, const float* inR,
                               int32_t n, float g0, float dg, float b0, float db, float c0,
                               float dc, bool add, const float* v) {
  ApplyBalanceRamp<true>(outL, outR, inL, inR, n, {g0, dg, b0, db, c0, dc}, add, v);
  return 0;
}

int32_t WidthBalance(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                     float g, float b, float w, bool add, const float* v) {
  const float k = NormalisedWidthScale(w);
  const float a = (1.0f - w) * k;  // into the other channel
  const float d = (1.0f + w) * k;  // kept in the own channel
  // The balance applied to the width's output: B * [[d, a], [a, d]].
  const Matrix m = BalanceMatrix(g, b);
  const Matrix combined = {m.ll * d + m.lr * a, m.ll * a + m.lr * d, m.rl * d + m.rr * a,
                           m.rl * a + m.rr * d};
  ApplyMatrix(outL, outR, inL, inR, n, combined, add, v);
  return 0;
}

// ---- width ----

int32_t Width(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float w,
              bool normalise) {
  if (n <= 0) return 0;
  if (std::fabs(static_cast<double>(w) - 1.0) < 1e-10) {
    // An unchanged image: nothing to compute, and nothing to do at all in place.
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    if (outL != inL) std::memmove(outL, inL, bytes);
    if (outR != inR) std::memmove(outR, inR, bytes);
    return 0;
  }
  const float k = normalise ? NormalisedWidthScale(w) : 0.5f;
  const float a = (1.0f - w) * k;
  const float d = (1.0f + w) * k;
  const __m128 a4 = _mm_set1_ps(a);
  const __m128 d4 = _mm_set1_ps(d);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 l = Load(inL + i);
    const __m128 r = Load(inR + i);
    Store(outL + i, _mm_add_ps(_mm_mul_ps(r, a4), _mm_mul_ps(l, d4)));
    Store(outR + i, _mm_add_ps(_mm_mul_ps(r, d4), _mm_mul_ps(l, a4)));
  }
  for (; i < n; ++i) {
    const float l = inL[i];
    const float r = inR[i];
    outL[i] = r * a + l * d;
    outR[i] = r * d + l * a;
  }
  return 0;
}

int32_t WidthRamp(float* outL, float* outR, const float* inL, const float* inR, int32_t n,
                  double w0, double dw, bool normalise) {
  if (n <= 0) return 0;
  if (normalise) {
    ApplyWidthRamp<true>(outL, outR, inL, inR, n, w0, dw);
  } else {
    ApplyWidthRamp<false>(outL, outR, inL, inR, n, w0, dw);
  }
  return 0;
}

}  // namespace ykernels::baseline
