#include "dsp/yblockmath.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "dsp/kernels/ykernels.h"

namespace {

// The range reductions and polynomials are the classic single-precision ones: ln(x) =
// e ln 2 + ln(1 + f) with f in [sqrt(1/2) - 1, sqrt(2) - 1) and a degree-9 polynomial for
// ln(1 + f); e^x = 2^k e^r with |r| <= ln(2) / 2 and a degree-7 polynomial for e^r. ln 2 is
// split into a part exact in float and a small rest, so that k ln 2 costs no precision.
constexpr float kLn2High = 0.693359375f;
constexpr float kLn2Low = -2.12194440e-4f;

// Horner's scheme, unrolled: as a loop over the coefficients every lane group would wait on a
// load and a branch per coefficient.
template <size_t kCount>
inline __attribute__((always_inline)) __m128 Polynomial(__m128 x, const float (&c)[kCount]) {
  __m128 y = _mm_set1_ps(c[0]);
#pragma GCC unroll 16
  for (size_t i = 1; i < kCount; ++i) y = _mm_add_ps(_mm_mul_ps(y, x), _mm_set1_ps(c[i]));
  return y;
}

inline __attribute__((always_inline)) __m128 LogLanes(__m128 x) {
  static constexpr float kLog[9] = {7.0376836292e-2f,  -1.1514610310e-1f, 1.1676998740e-1f,
                                    -1.2420140846e-1f, 1.4249322787e-1f,  -1.6668057665e-1f,
                                    2.0000714765e-1f,  -2.4999993993e-1f, 3.3333331174e-1f};
  const __m128i bits = _mm_castps_si128(x);
  // The mantissa in [0.5, 1) and the exponent that goes with it.
  __m128 e = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(126)));
  __m128 m = _mm_castsi128_ps(
      _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f000000)));
  // Below sqrt(1/2) the mantissa doubles and the exponent drops by one: f = 2m - 1, else m - 1.
  const __m128 low = _mm_cmplt_ps(m, _mm_set1_ps(0.707106781186547524f));
  const __m128 one = _mm_set1_ps(1.0f);
  e = _mm_sub_ps(e, _mm_and_ps(low, one));
  const __m128 f = _mm_sub_ps(_mm_add_ps(m, _mm_and_ps(low, m)), one);
  const __m128 z = _mm_mul_ps(f, f);
  __m128 y = _mm_mul_ps(_mm_mul_ps(Polynomial(f, kLog), z), f);
  y = _mm_add_ps(y, _mm_mul_ps(e, _mm_set1_ps(kLn2Low)));
  y = _mm_sub_ps(y, _mm_mul_ps(z, _mm_set1_ps(0.5f)));
  return _mm_add_ps(_mm_add_ps(f, y), _mm_mul_ps(e, _mm_set1_ps(kLn2High)));
}

inline __attribute__((always_inline)) __m128 ExpLanes(__m128 x) {
  static constexpr float kExp[6] = {1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f,
                                    4.1665795894e-2f, 1.6666665459e-1f, 5.0000001201e-1f};
  // k = round(x / ln 2) in the default rounding mode.
  const __m128i k = _mm_cvtps_epi32(_mm_mul_ps(x, _mm_set1_ps(1.44269504088896341f)));
  const __m128 kf = _mm_cvtepi32_ps(k);
  __m128 r = _mm_sub_ps(x, _mm_mul_ps(kf, _mm_set1_ps(kLn2High)));
  r = _mm_sub_ps(r, _mm_mul_ps(kf, _mm_set1_ps(kLn2Low)));
  const __m128 z = _mm_mul_ps(r, r);
  const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Polynomial(r, kExp), z), r),
                              _mm_set1_ps(1.0f));
  const __m128 scale =
      _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(k, _mm_set1_epi32(127)), 23));
  return _mm_mul_ps(y, scale);
}

// e^x in double precision, two lanes: x = k ln 2 + r with |r| <= ln(2) / 2 (ln 2 split so that
// k ln 2 is exact for every k of the range), e^r = 1 + (r + r^2 P(r)) with P the Taylor series
// to degree 13 (truncation below 2e-17 relative) in Estrin's scheme, whose few dependent steps
// keep the lanes from waiting on one another, and 2^k built in the exponent field.
inline __attribute__((always_inline)) __m128d ExpDoubleLanes(__m128d x) {
  constexpr double kLn2HighD = 6.93147180369123816490e-01;
  constexpr double kLn2LowD = 1.90821492927058770002e-10;
  const __m128i k = _mm_cvtpd_epi32(_mm_mul_pd(x, _mm_set1_pd(1.4426950408889634074)));
  const __m128d kf = _mm_cvtepi32_pd(k);
  __m128d r = _mm_sub_pd(x, _mm_mul_pd(kf, _mm_set1_pd(kLn2HighD)));
  r = _mm_sub_pd(r, _mm_mul_pd(kf, _mm_set1_pd(kLn2LowD)));
  // a + b r for the Taylor coefficients 1 / j! and 1 / (j + 1)!.
  const auto pair = [r](double a, double b) {
    return _mm_add_pd(_mm_set1_pd(a), _mm_mul_pd(_mm_set1_pd(b), r));
  };
  const __m128d r2 = _mm_mul_pd(r, r);
  const __m128d r4 = _mm_mul_pd(r2, r2);
  const __m128d t0 = _mm_add_pd(pair(1.0 / 2, 1.0 / 6), _mm_mul_pd(r2, pair(1.0 / 24, 1.0 / 120)));
  const __m128d t1 =
      _mm_add_pd(pair(1.0 / 720, 1.0 / 5040), _mm_mul_pd(r2, pair(1.0 / 40320, 1.0 / 362880)));
  const __m128d t2 = _mm_add_pd(pair(1.0 / 3628800, 1.0 / 39916800),
                                _mm_mul_pd(r2, pair(1.0 / 479001600, 1.0 / 6227020800)));
  const __m128d p = _mm_add_pd(t0, _mm_mul_pd(r4, _mm_add_pd(t1, _mm_mul_pd(r4, t2))));
  const __m128d y = _mm_add_pd(_mm_set1_pd(1.0), _mm_add_pd(r, _mm_mul_pd(r2, p)));
  // The two exponents (lanes 0 and 1 of k) as 64-bit lanes.
  const __m128i biased = _mm_add_epi32(k, _mm_set1_epi32(1023));
  const __m128i wide = _mm_unpacklo_epi32(biased, _mm_setzero_si128());
  return _mm_mul_pd(y, _mm_castsi128_pd(_mm_slli_epi64(wide, 52)));
}

// The lanes as function objects that always inline, so that the four groups of a step
// interleave in one body.
struct LogFunction {
  __attribute__((always_inline)) __m128 operator()(__m128 x) const { return LogLanes(x); }
};
struct ExpFunction {
  __attribute__((always_inline)) __m128 operator()(__m128 x) const { return ExpLanes(x); }
};

// Runs lanes over every group of four whose inputs all pass inRange and the runtime's function
// over the rest. A block without such inputs (the usual case) runs a loop without calls, in
// which the compiler keeps the lanes' constants in registers.
template <typename InRange, typename Lanes>
inline void Apply(float* out, const float* x, int32_t n, InRange inRange, Lanes lanes,
                  float (*scalar)(float)) {
  const int32_t whole = n & ~3;
  bool clean = true;
  for (int32_t i = 0; i < whole; i += 4) {
    clean &= _mm_movemask_ps(inRange(_mm_loadu_ps(x + i))) == 0xf;
  }
  if (clean) {
    // Four groups side by side: each group is one long chain of dependent steps (the
    // polynomial), which alone would leave the processor waiting on every step.
    int32_t i = 0;
    for (; i + 16 <= whole; i += 16) {
      const __m128 y0 = lanes(_mm_loadu_ps(x + i));
      const __m128 y1 = lanes(_mm_loadu_ps(x + i + 4));
      const __m128 y2 = lanes(_mm_loadu_ps(x + i + 8));
      const __m128 y3 = lanes(_mm_loadu_ps(x + i + 12));
      _mm_storeu_ps(out + i, y0);
      _mm_storeu_ps(out + i + 4, y1);
      _mm_storeu_ps(out + i + 8, y2);
      _mm_storeu_ps(out + i + 12, y3);
    }
    for (; i < whole; i += 4) _mm_storeu_ps(out + i, lanes(_mm_loadu_ps(x + i)));
  } else {
    for (int32_t i = 0; i < whole; i += 4) {
      const __m128 v = _mm_loadu_ps(x + i);
      if (_mm_movemask_ps(inRange(v)) == 0xf) {
        _mm_storeu_ps(out + i, lanes(v));
      } else {
        for (int32_t k = i; k < i + 4; ++k) out[k] = scalar(x[k]);
      }
    }
  }
  for (int32_t i = whole; i < n; ++i) out[i] = scalar(x[i]);
}

float ScalarLog(float x) { return std::log(x); }
float ScalarExp(float x) { return std::exp(x); }

}  // namespace

// The baseline builds of the kernel table's block logarithm and exponentials; the wide builds
// (kernels/yblockmath_wide.h) give the same bits.
namespace ykernels::baseline {

void LogFloats(float* out, const float* x, int32_t n) {
  // Positive normal floats (NaN fails both tests).
  const auto normal = [](__m128 v) {
    return _mm_and_ps(_mm_cmpge_ps(v, _mm_set1_ps(1.17549435e-38f)),
                      _mm_cmple_ps(v, _mm_set1_ps(3.40282347e+38f)));
  };
  Apply(out, x, n, normal, LogFunction{}, ScalarLog);
}

// The floor, the logarithm and the product as three passes give them, a stretch at a time: a
// stretch starts at a multiple of four, so the logarithm groups the elements as a call over the
// whole block would.
void FlooredLogFloats(float* out, const float* x, int32_t n, float floor, float scale) {
  constexpr int32_t kStretch = 256;
  alignas(16) float work[kStretch];
  const __m128 floors = _mm_set1_ps(floor);
  for (int32_t i0 = 0; i0 < n; i0 += kStretch) {
    const int32_t m = n - i0 < kStretch ? n - i0 : kStretch;
    for (int32_t k = 0; k < m; ++k) {
      work[k] = _mm_cvtss_f32(_mm_max_ss(floors, _mm_set_ss(x[i0 + k])));
    }
    LogFloats(work, work, m);
    for (int32_t k = 0; k < m; ++k) out[i0 + k] = work[k] * scale;
  }
}

void ExpFloats(float* out, const float* x, int32_t n) {
  const auto inside = [](__m128 v) {
    return _mm_and_ps(_mm_cmpge_ps(v, _mm_set1_ps(-87.0f)), _mm_cmple_ps(v, _mm_set1_ps(88.0f)));
  };
  Apply(out, x, n, inside, ExpFunction{}, ScalarExp);
}

void ExpDoubles(double* out, const double* x, int32_t n) {
  // 2^k stays a normal double for |x| <= 700; NaN fails both tests.
  const __m128d low = _mm_set1_pd(-700.0);
  const __m128d high = _mm_set1_pd(700.0);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128d a = _mm_loadu_pd(x + i);
    const __m128d b = _mm_loadu_pd(x + i + 2);
    const __m128d inside = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(a, low), _mm_cmple_pd(a, high)),
                                      _mm_and_pd(_mm_cmpge_pd(b, low), _mm_cmple_pd(b, high)));
    if (_mm_movemask_pd(inside) == 3) {
      _mm_storeu_pd(out + i, ExpDoubleLanes(a));
      _mm_storeu_pd(out + i + 2, ExpDoubleLanes(b));
    } else {
      for (int32_t k = i; k < i + 4; ++k) out[k] = std::exp(x[k]);
    }
  }
  for (; i < n; ++i) out[i] = std::exp(x[i]);
}

}  // namespace ykernels::baseline

void LogFloats(float* out, const float* x, int32_t n) { YVectorKernels::LogFloats(out, x, n); }

void FlooredLogFloats(float* out, const float* x, int32_t n, float floor, float scale) {
  YVectorKernels::FlooredLogFloats(out, x, n, floor, scale);
}

void ExpFloats(float* out, const float* x, int32_t n) { YVectorKernels::ExpFloats(out, x, n); }

void ExpDoubles(double* out, const double* x, int32_t n) { YVectorKernels::ExpDoubles(out, x, n); }

namespace {

// Selects by masks rather than taking min and max: with denormals treated as zero those would
// hand back 0 for a denormal sample, where the scalar comparisons leave its bits alone.
inline __m128 ClipLanes(__m128 v, __m128 low, __m128 high) {
  const __m128 over = _mm_cmpgt_ps(v, high);
  const __m128 under = _mm_cmplt_ps(v, low);
  // Ordered and inside: the sample itself; a NaN fails all three and becomes 0.
  const __m128 keep = _mm_andnot_ps(_mm_or_ps(over, under), _mm_cmpord_ps(v, v));
  return _mm_or_ps(_mm_and_ps(keep, v), _mm_or_ps(_mm_and_ps(over, high), _mm_and_ps(under, low)));
}

}  // namespace

namespace ykernels::baseline {

void ClipSamples(float* x, int32_t n, float level) {
  const __m128 high = _mm_set1_ps(level);
  const __m128 low = _mm_set1_ps(-level);
  // A block with every sample inside the level, as nearly every one is, reads once and
  // writes nothing: a NaN, an infinity or a sample at the level takes the full form.
  if (n >= 4) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 inside = _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(x), magnitude), high);
    int32_t k = 4;
    for (; k + 4 <= n; k += 4) inside = _mm_and_ps(inside, _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(x + k), magnitude), high));
    bool quiet = _mm_movemask_ps(inside) == 0xF;
    for (; quiet && k < n; ++k) quiet = std::fabs(x[k]) < level;
    if (quiet) return;
  }
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    _mm_storeu_ps(x + i, ClipLanes(_mm_loadu_ps(x + i), low, high));
    _mm_storeu_ps(x + i + 4, ClipLanes(_mm_loadu_ps(x + i + 4), low, high));
  }
  // The rest goes through the lanes too, so that no sample depends on what the compiler makes
  // of a scalar form (min and max instructions would flush a denormal).
  if (i < n) {
    float rest[8] = {};
    std::memcpy(rest, x + i, static_cast<size_t>(n - i) * sizeof(float));
    _mm_storeu_ps(rest, ClipLanes(_mm_loadu_ps(rest), low, high));
    _mm_storeu_ps(rest + 4, ClipLanes(_mm_loadu_ps(rest + 4), low, high));
    std::memcpy(x + i, rest, static_cast<size_t>(n - i) * sizeof(float));
  }
}

}  // namespace ykernels::baseline

namespace {

// The maximum instruction with the magnitude first hands back its second operand (peak) for a
// NaN and for equal values, so, as in the scalar chain, a NaN never wins and, with denormals
// treated as zero, a denormal does not either (the other operand order would let both through).
inline __m128 GreaterMagnitude(__m128 peak, __m128 v) {
  return _mm_max_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), v), peak);
}

// The end of the peak's two chains: the rest past the last group of eight, padded with zeros,
// then the largest lane.
float FinishPeakChains(__m128 a, __m128 b, const float* x, int32_t i, int32_t n, float peak) {
  if (i < n) {
    float rest[8] = {};
    std::memcpy(rest, x + i, static_cast<size_t>(n - i) * sizeof(float));
    a = GreaterMagnitude(a, _mm_loadu_ps(rest));
    b = GreaterMagnitude(b, _mm_loadu_ps(rest + 4));
  }
  float lanes[8];
  _mm_storeu_ps(lanes, a);
  _mm_storeu_ps(lanes + 4, b);
  for (float v : lanes) peak = peak < v ? v : peak;
  return peak;
}

}  // namespace

namespace ykernels::baseline {

float PeakMagnitude(const float* x, int32_t n, float peak) {
  __m128 a = _mm_set1_ps(peak);
  __m128 b = a;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    a = GreaterMagnitude(a, _mm_loadu_ps(x + i));
    b = GreaterMagnitude(b, _mm_loadu_ps(x + i + 4));
  }
  return FinishPeakChains(a, b, x, i, n, peak);
}

// PeakMagnitude's chains and lanes, with the clip's check beside them (see the wide builds).
float ClipSamplesPeak(float* x, int32_t n, float level, float peak) {
  const __m128 high = _mm_set1_ps(level);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
  __m128 a = _mm_set1_ps(peak);
  __m128 b = a;
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 v = _mm_loadu_ps(x + i);
    const __m128 w = _mm_loadu_ps(x + i + 4);
    inside = _mm_and_ps(inside, _mm_cmplt_ps(_mm_and_ps(v, magnitude), high));
    inside = _mm_and_ps(inside, _mm_cmplt_ps(_mm_and_ps(w, magnitude), high));
    a = GreaterMagnitude(a, v);
    b = GreaterMagnitude(b, w);
  }
  bool quiet = _mm_movemask_ps(inside) == 0xF;
  for (int32_t k = i; quiet && k < n; ++k) quiet = std::fabs(x[k]) < level;
  if (!quiet) {
    ClipSamples(x, n, level);
    return PeakMagnitude(x, n, peak);
  }
  return FinishPeakChains(a, b, x, i, n, peak);
}

float ClipPairPeak(float* left, float* right, int32_t n, float level, float peak) {
  return ClipSamplesPeak(right, n, level, ClipSamplesPeak(left, n, level, peak));
}

namespace {
#include "dsp/kernels/yfinite_tails.h"
}  // namespace

// x - x is +0 for every finite x and a NaN for an infinity or a NaN, so the bits of the
// differences ORed together are zero exactly when the block is finite: a subtraction and an
// OR per four samples, in four chains. With kCopy each vector is stored to out on the way (out
// lies apart from x), so that the copy takes the look without a second read; only a block with
// a non-finite sample is read again.
template <bool kCopy>
void FiniteSamples(float* out, const float* x, int32_t n) {
  __m128 a = _mm_setzero_ps();
  __m128 b = a;
  __m128 c = a;
  __m128 d = a;
  int32_t done = 0;
  for (; done + 16 <= n; done += 16) {
    const __m128 w = _mm_loadu_ps(x + done);
    const __m128 p = _mm_loadu_ps(x + done + 4);
    const __m128 y = _mm_loadu_ps(x + done + 8);
    const __m128 z = _mm_loadu_ps(x + done + 12);
    if constexpr (kCopy) {
      _mm_storeu_ps(out + done, w);
      _mm_storeu_ps(out + done + 4, p);
      _mm_storeu_ps(out + done + 8, y);
      _mm_storeu_ps(out + done + 12, z);
    }
    a = _mm_or_ps(a, _mm_sub_ps(w, w));
    b = _mm_or_ps(b, _mm_sub_ps(p, p));
    c = _mm_or_ps(c, _mm_sub_ps(y, y));
    d = _mm_or_ps(d, _mm_sub_ps(z, z));
  }
  const __m128i all = _mm_castps_si128(_mm_or_ps(_mm_or_ps(a, b), _mm_or_ps(c, d)));
  FinishFiniteSamples<kCopy>(out, x, done, n,
                             _mm_movemask_epi8(_mm_cmpeq_epi32(all, _mm_setzero_si128())) == 0xFFFF);
}

void ZeroNonFiniteSamples(float* x, int32_t n) { FiniteSamples<false>(x, x, n); }
void CopyFiniteSamples(float* out, const float* x, int32_t n) {
  out == x ? FiniteSamples<false>(out, x, n) : FiniteSamples<true>(out, x, n);
}

}  // namespace ykernels::baseline

void ClipSamples(float* x, int32_t n, float level) { YVectorKernels::ClipSamples(x, n, level); }

void ZeroNonFiniteSamples(float* x, int32_t n) { YVectorKernels::ZeroNonFiniteSamples(x, n); }
void CopyFiniteSamples(float* out, const float* x, int32_t n) {
  YVectorKernels::CopyFiniteSamples(out, x, n);
}

float ClipSamplesPeak(float* x, int32_t n, float level, float peak) {
  return YVectorKernels::ClipSamplesPeak(x, n, level, peak);
}

float ClipPairPeak(float* left, float* right, int32_t n, float level, float peak) {
  return YVectorKernels::ClipPairPeak(left, right, n, level, peak);
}

float PeakMagnitude(const float* x, int32_t n, float peak) { return YVectorKernels::PeakMagnitude(x, n, peak); }

namespace {

// The four float lanes and two double lanes of the core's instruction set, as the angle, sine
// and logarithm lanes (kernels/yblockmath_angles.h) take them.
struct BaselineFloatLanes {
  using V = __m128;
  static constexpr int32_t kLanes = 4;
  static V Load(const float* p) { return _mm_loadu_ps(p); }
  static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
  static V Set(float v) { return _mm_set1_ps(v); }
  static V Zero() { return _mm_setzero_ps(); }
  static V Add(V a, V b) { return _mm_add_ps(a, b); }
  static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V Div(V a, V b) { return _mm_div_ps(a, b); }
  static V And(V a, V b) { return _mm_and_ps(a, b); }
  static V Or(V a, V b) { return _mm_or_ps(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_ps(a, b); }
  static V Xor(V a, V b) { return _mm_xor_ps(a, b); }
  static V SignBit() { return _mm_set1_ps(-0.0f); }
  static V Abs(V a) { return _mm_andnot_ps(SignBit(), a); }
  static V Less(V a, V b) { return _mm_cmplt_ps(a, b); }
  static V NotEqual(V a, V b) { return _mm_cmpneq_ps(a, b); }
  static V Select(V mask, V yes, V no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); }
  static bool All(V mask) { return _mm_movemask_ps(mask) == 0xF; }
  // The even (odd) floats of the eight in a, b, in order.
  static V Evens(V a, V b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
  static V Odds(V a, V b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)); }
};

struct BaselineDoubleLanes {
  using V = __m128d;
  using I = __m128i;
  static constexpr int32_t kLanes = 2;
  static V Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
  static V Set(double v) { return _mm_set1_pd(v); }
  static V Zero() { return _mm_setzero_pd(); }
  static V Add(V a, V b) { return _mm_add_pd(a, b); }
  static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
  static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
  static V Div(V a, V b) { return _mm_div_pd(a, b); }
  static V Sqrt(V a) { return _mm_sqrt_pd(a); }
  static V Min(V a, V b) { return _mm_min_pd(a, b); }
  static V Max(V a, V b) { return _mm_max_pd(a, b); }
  static V And(V a, V b) { return _mm_and_pd(a, b); }
  static V Or(V a, V b) { return _mm_or_pd(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_pd(a, b); }
  static V Xor(V a, V b) { return _mm_xor_pd(a, b); }
  static V SignBit() { return _mm_set1_pd(-0.0); }
  static V Abs(V a) { return _mm_andnot_pd(SignBit(), a); }
  static V Less(V a, V b) { return _mm_cmplt_pd(a, b); }
  static V Select(V mask, V yes, V no) { return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no)); }
  static bool All(V mask) { return _mm_movemask_pd(mask) == 0x3; }
  // The two floats at p as doubles.
  static V LoadFloats(const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  }
  // The (re, im) float pairs at p as the real and the imaginary lanes.
  static void LoadPairs(const float* p, V& re, V& im) {
    const __m128 v = _mm_loadu_ps(p);
    const __m128 apart = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 2, 0));
    re = _mm_cvtps_pd(apart);
    im = _mm_cvtps_pd(_mm_movehl_ps(apart, apart));
  }
  // The lanes rounded to float and stored as kLanes floats.
  static void StoreFloats(float* p, V v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(v)); }
  static I Bits(V a) { return _mm_castpd_si128(a); }
  static V FromBits(I a) { return _mm_castsi128_pd(a); }
  static I IntSet(int64_t v) { return _mm_set1_epi64x(v); }
  static I IntAnd(I a, I b) { return _mm_and_si128(a, b); }
  static I IntOr(I a, I b) { return _mm_or_si128(a, b); }
  template <int kBits>
  static I ShiftRight(I a) {
    return _mm_srli_epi64(a, kBits);
  }
  template <int kBits>
  static I ShiftLeft(I a) {
    return _mm_slli_epi64(a, kBits);
  }
  // yes where the sign bit of mask is set, else no: the sign spread over its lane first.
  static V SignSelect(V mask, V yes, V no) {
    const V full = _mm_castsi128_pd(_mm_shuffle_epi32(_mm_srai_epi32(_mm_castpd_si128(mask), 31), _MM_SHUFFLE(3, 3, 1, 1)));
    return Select(full, yes, no);
  }
};

#include "dsp/kernels/yblockmath_angles.h"

#include "dsp/kernels/yslotdraws.h"
#include "dsp/kernels/ypeak_groups.h"
#include "dsp/kernels/ypeak_valleys.h"
#include "dsp/kernels/yframetails.h"

}  // namespace

namespace ykernels::baseline {

void BinAngles(float* angle, const float* pairs, int32_t n) {
  AngleBlock<BaselineFloatLanes>(angle, pairs, n, [](int32_t, int32_t, __m128, __m128) {});
}

float BinAnglesMagnitudes(float* angle, float* magnitude, const float* pairs, int32_t n) {
  AngleBlock<BaselineFloatLanes>(angle, pairs, n, [&](int32_t i, int32_t m, __m128, __m128) {
    BinMagnitudeBlock<BaselineDoubleLanes>(magnitude + i, pairs + 2 * i, m);
  });
  return PeakMagnitude(magnitude, n, 0.0f);
}

void SineCosineDoubles(double* sine, double* cosine, const double* x, int32_t n) {
  SineCosineBlock<BaselineDoubleLanes>(sine, cosine, x, n);
}

void LogDoubles(double* out, const double* x, int32_t n) { LogDoubleBlock<BaselineDoubleLanes>(out, x, n); }

void BinFrequencies(double* frequency, double* previous, const float* phase, int32_t n, int32_t first, double advance,
                    double binWidth) {
  BinFrequencyBlock<BaselineDoubleLanes>(frequency, previous, phase, n, first, advance, binWidth);
}

void BinMagnitudes(float* magnitude, const float* pairs, int32_t n) {
  BinMagnitudeBlock<BaselineDoubleLanes>(magnitude, pairs, n);
}

namespace {

// The magnitudes, with kScaled each then multiplied by g.
template <bool kScaled>
void PairMagnitudeBlock(float* magnitude, const float* pairs, int32_t n, float g) {
  const __m128 gains = _mm_set1_ps(g);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 a = _mm_loadu_ps(pairs + 2 * i);
    const __m128 b = _mm_loadu_ps(pairs + 2 * i + 4);
    const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 m = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
    _mm_storeu_ps(magnitude + i, kScaled ? _mm_mul_ps(m, gains) : m);
  }
  for (; i < n; ++i) {
    const float re = pairs[2 * i];
    const float im = pairs[2 * i + 1];
    const float m = std::sqrt(re * re + im * im);
    magnitude[i] = kScaled ? m * g : m;
  }
}

}  // namespace

void PairMagnitudes(float* magnitude, const float* pairs, int32_t n) { PairMagnitudeBlock<false>(magnitude, pairs, n, 1.0f); }

void PairMagnitudesScaled(float* magnitude, const float* pairs, int32_t n, float g) {
  PairMagnitudeBlock<true>(magnitude, pairs, n, g);
}

void ScalePairs(float* out, const float* pairs, const float* gain, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 g = _mm_loadu_ps(gain + i);
    const __m128 a = _mm_loadu_ps(pairs + 2 * i);
    const __m128 b = _mm_loadu_ps(pairs + 2 * i + 4);
    _mm_storeu_ps(out + 2 * i, _mm_mul_ps(a, _mm_unpacklo_ps(g, g)));
    _mm_storeu_ps(out + 2 * i + 4, _mm_mul_ps(b, _mm_unpackhi_ps(g, g)));
  }
  for (; i < n; ++i) {
    const float g = gain[i];
    out[2 * i] = pairs[2 * i] * g;
    out[2 * i + 1] = pairs[2 * i + 1] * g;
  }
}

// The synthesis steps in the order the frame processors rounded them: the gain first, then the
// window, each a product of its own.
void OverlapAddFrame(float* accumulator, float* data, const float* window, int32_t n, int32_t hop, float gain,
                     uint8_t windowed) {
  if (n < 1) return;
  const bool scaled = gain != 1.0f;
  const __m128 g = _mm_set1_ps(gain);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 v = _mm_loadu_ps(data + i);
    if (scaled) v = _mm_mul_ps(v, g);
    if (windowed != 0) v = _mm_mul_ps(v, _mm_loadu_ps(window + i));
    _mm_storeu_ps(data + i, v);
    _mm_storeu_ps(accumulator + i, _mm_add_ps(_mm_loadu_ps(accumulator + i + hop), v));
  }
  OverlapAddFrameTail(accumulator, data, window, i, n, hop, gain, scaled, windowed);
}

void BandShareRows(float* const* rows, const float* levelDb, const double* upper, const double* lower, int32_t n,
                   int32_t bandCount, double slope, double scale) {
  constexpr int32_t kBands = 16;
  constexpr int32_t kStretch = 64;
  if (n < 1 || bandCount < 1 || bandCount > kBands) return;
  const auto term = [](double x) { return std::isnan(x) ? -6.0 : (x < 0.0 ? x : 0.0); };
  double power[kBands][kStretch];
  // Stretches of a multiple of four keep the exponential's groups where a whole call puts them.
  for (int32_t i0 = 0; i0 < n; i0 += kStretch) {
    const int32_t m = n - i0 < kStretch ? n - i0 : kStretch;
    for (int32_t d = 0; d < bandCount; ++d) {
      double* p = power[d];
      for (int32_t k = 0; k < m; ++k) {
        const double level = levelDb[i0 + k];
        double g = 0.0;
        for (int32_t j = 0; j < d; ++j) g += term((level - upper[j]) * slope);
        for (int32_t j = d; j < bandCount - 1; ++j) g += term((lower[j] - level) * slope);
        p[k] = g * scale;
      }
      ExpDoubles(p, p, m);
    }
    for (int32_t k = 0; k < m; ++k) {
      double sum = 0.0;
      for (int32_t d = 0; d < bandCount; ++d) sum += power[d][k];
      const float share = sum > 0.0 ? static_cast<float>(1.0 / sum) : 1.0f;
      for (int32_t d = 0; d < bandCount; ++d) {
        if (rows[d] != nullptr) rows[d][i0 + k] = static_cast<float>(power[d][k]) * share;
      }
    }
  }
}

void BandShares(float* gains, const float* levelDb, const double* upper, const double* lower, int32_t n,
                int32_t bandCount, double slope, double scale) {
  if (n < 1 || bandCount < 1 || bandCount > 16) return;
  float* rows[16];
  for (int32_t d = 0; d < bandCount; ++d) rows[d] = gains + static_cast<int64_t>(d) * n;
  BandShareRows(rows, levelDb, upper, lower, n, bandCount, slope, scale);
}

void TransientRise(float* level, float* ring, double* sum, double* held, int32_t n, double reciprocalLength,
                   double rateFactor, double threshold, double decay, double floor) {
  for (int32_t k = 0; k < n; ++k) {
    const float x = std::isfinite(level[k]) ? level[k] : 0.0f;
    const double oldMean = std::max(sum[k] * reciprocalLength, 1e-8);
    sum[k] += static_cast<double>(x) - static_cast<double>(ring[k]);
    ring[k] = x;
    const double ratio = std::max(sum[k] * reciprocalLength, 1e-8) / oldMean;
    double rise = 0.0;
    if (ratio > 1.0) rise = std::min((ratio - 1.0) * rateFactor, threshold) / threshold;
    double h = held[k] * decay;
    if (rise > h) h = rise;
    if (!(h >= floor)) h = 0.0;
    held[k] = h;
    level[k] = static_cast<float>(std::min(h, 1.0));
  }
}

void TransientRiseLogs(float* level, float* ring, double* sum, double* held, int32_t n, double reciprocalLength,
                       double rateFactor, double threshold, double decay, double floor, float logFloor,
                       float logScale) {
  TransientRise(level, ring, sum, held, n, reciprocalLength, rateFactor, threshold, decay, floor);
  FlooredLogFloats(level, level, n, logFloor, logScale);
}

void MultiplyPackedSpectraDouble(double* x, const double* h, int32_t n) {
  if (n < 1) return;
  x[0] *= h[0];
  x[1] *= h[1];
  for (int32_t k = 1; k < n; ++k) {
    const double re = x[2 * k] * h[2 * k] - x[2 * k + 1] * h[2 * k + 1];
    const double im = x[2 * k] * h[2 * k + 1] + x[2 * k + 1] * h[2 * k];
    x[2 * k] = re;
    x[2 * k + 1] = im;
  }
}

int32_t LagProductSums(double* sums, const float* pairs, int32_t n) {
  // Parts 0 and 1 in one pair of lanes and parts 2 and 3 in another, each lane summing its
  // part in rising order.
  __m128d e01 = _mm_setzero_pd(), e23 = _mm_setzero_pd();
  __m128d r01 = _mm_setzero_pd(), r23 = _mm_setzero_pd();
  __m128d i01 = _mm_setzero_pd(), i23 = _mm_setzero_pd();
  const auto step = [](__m128d& e, __m128d& r, __m128d& i, __m128d a, __m128d b, __m128d c, __m128d d) {
    e = _mm_add_pd(e, _mm_add_pd(_mm_mul_pd(a, a), _mm_mul_pd(b, b)));
    r = _mm_add_pd(r, _mm_add_pd(_mm_mul_pd(c, a), _mm_mul_pd(d, b)));
    i = _mm_add_pd(i, _mm_sub_pd(_mm_mul_pd(d, a), _mm_mul_pd(c, b)));
  };
  int32_t k = 1;
  for (; k + 4 < n; k += 4) {
    // Bins k .. k + 3 and the one above them as (re, im) pairs.
    const float* w = pairs + 2 * k;
    const __m128 p01 = _mm_loadu_ps(w);
    const __m128 p23 = _mm_loadu_ps(w + 4);
    const __m128 p4 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 8)));
    const __m128 re0123 = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im0123 = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 p34 = _mm_shuffle_ps(p23, p4, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 re1234 =
        _mm_shuffle_ps(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(0, 0, 2, 2)), p34, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 im1234 =
        _mm_shuffle_ps(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(1, 1, 3, 3)), p34, _MM_SHUFFLE(3, 1, 2, 0));
    step(e01, r01, i01, _mm_cvtps_pd(re0123), _mm_cvtps_pd(im0123), _mm_cvtps_pd(re1234), _mm_cvtps_pd(im1234));
    step(e23, r23, i23, _mm_cvtps_pd(_mm_movehl_ps(re0123, re0123)), _mm_cvtps_pd(_mm_movehl_ps(im0123, im0123)),
         _mm_cvtps_pd(_mm_movehl_ps(re1234, re1234)), _mm_cvtps_pd(_mm_movehl_ps(im1234, im1234)));
  }
  _mm_storeu_pd(sums, e01);
  _mm_storeu_pd(sums + 2, e23);
  _mm_storeu_pd(sums + 4, r01);
  _mm_storeu_pd(sums + 6, r23);
  _mm_storeu_pd(sums + 8, i01);
  _mm_storeu_pd(sums + 10, i23);
  return k;
}

void AddPolarPairs(float* pairs, const double* magnitude, const double* cosine, const double* sine, int32_t n) {
  int32_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const __m128d a = _mm_loadu_pd(magnitude + k);
    const __m128 re = _mm_cvtpd_ps(_mm_mul_pd(a, _mm_loadu_pd(cosine + k)));
    const __m128 im = _mm_cvtpd_ps(_mm_mul_pd(a, _mm_loadu_pd(sine + k)));
    float* out = pairs + 2 * k;
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(re, im)));
  }
  for (; k < n; ++k) {
    pairs[2 * k] += static_cast<float>(magnitude[k] * cosine[k]);
    pairs[2 * k + 1] += static_cast<float>(magnitude[k] * sine[k]);
  }
}

// Two bins at a time, each taking the larger magnitude and its phase by a mask instead of a
// branch, which overlapping regions mispredict.
void MoveLouderBins(double* magnitudes, double* phases, const float* magnitude, const float* phase, double gain,
                    double turn, int32_t n) {
  const __m128d g = _mm_set1_pd(gain);
  const __m128d t = _mm_set1_pd(turn);
  int32_t j = 0;
  for (; j + 2 <= n; j += 2) {
    const __m128d a =
        _mm_mul_pd(_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(magnitude + j)))), g);
    const __m128d before = _mm_loadu_pd(magnitudes + j);
    const __m128d larger = _mm_cmpgt_pd(a, before);
    _mm_storeu_pd(magnitudes + j, _mm_or_pd(_mm_and_pd(larger, a), _mm_andnot_pd(larger, before)));
    const __m128d moved =
        _mm_add_pd(_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(phase + j)))), t);
    const __m128d kept = _mm_loadu_pd(phases + j);
    _mm_storeu_pd(phases + j, _mm_or_pd(_mm_and_pd(larger, moved), _mm_andnot_pd(larger, kept)));
  }
  for (; j < n; ++j) {
    const double a = magnitude[j] * gain;
    if (a > magnitudes[j]) {
      magnitudes[j] = a;
      phases[j] = phase[j] + turn;
    }
  }
}

// yes where the mask is set, no elsewhere.
static inline __m128d SelectPairs(__m128d mask, __m128d yes, __m128d no) {
  return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// The two bins from j of a move: where the moved magnitude (magnitude x gain) is larger than
// the one in place, it and the moved phase (phase + turn) take the bin. Returns the bins taken.
static inline __m128d MoveLouderTwo(double* magnitudes, double* phases, const float* magnitude, const float* phase,
                                    __m128d g, __m128d t, int32_t j) {
  const __m128d a =
      _mm_mul_pd(_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(magnitude + j)))), g);
  const __m128d before = _mm_loadu_pd(magnitudes + j);
  const __m128d larger = _mm_cmpgt_pd(a, before);
  _mm_storeu_pd(magnitudes + j, SelectPairs(larger, a, before));
  const __m128d moved =
      _mm_add_pd(_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(phase + j)))), t);
  _mm_storeu_pd(phases + j, SelectPairs(larger, moved, _mm_loadu_pd(phases + j)));
  return larger;
}

// The rotation of bins j and j + 1 (the four floats from p): x c - y s and x s + y c of each
// pair (x, y).
struct RotatedTwo {
  __m128d re;
  __m128d im;
};
static inline RotatedTwo RotateTwo(const float* p, __m128d cosine, __m128d sine) {
  const __m128 q = _mm_loadu_ps(p);
  const __m128d x = _mm_cvtps_pd(_mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128d y = _mm_cvtps_pd(_mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 1, 3, 1)));
  return {_mm_sub_pd(_mm_mul_pd(x, cosine), _mm_mul_pd(y, sine)),
          _mm_add_pd(_mm_mul_pd(x, sine), _mm_mul_pd(y, cosine))};
}

// A louder move's two bins a step, each step's bins taken and rotated pairs handed to
// store(j, larger, rotated); returns the first bin left for the tail.
template <typename StoreTwo>
static inline int32_t MoveLouderSteps(double* magnitudes, double* phases, const float* magnitude, const float* phase,
                                      const float* pairs, double gain, double turn, double c, double s, int32_t n,
                                      StoreTwo store) {
  const __m128d g = _mm_set1_pd(gain);
  const __m128d t = _mm_set1_pd(turn);
  const __m128d cosine = _mm_set1_pd(c);
  const __m128d sine = _mm_set1_pd(s);
  int32_t j = 0;
  for (; j + 2 <= n; j += 2) {
    const __m128d larger = MoveLouderTwo(magnitudes, phases, magnitude, phase, g, t, j);
    store(j, larger, RotateTwo(pairs + 2 * j, cosine, sine));
  }
  return j;
}

// MoveLouderBins' two bins a step, with the pairs' rotation selected by the same mask.
void MoveLouderPairs(double* magnitudes, double* phases, double* re, double* im, const float* magnitude,
                     const float* phase, const float* pairs, double gain, double turn, double c, double s, int32_t n) {
  const int32_t j = MoveLouderSteps(magnitudes, phases, magnitude, phase, pairs, gain, turn, c, s, n,
                                    [&](int32_t k, __m128d larger, const RotatedTwo& r) {
                                      _mm_storeu_pd(re + k, SelectPairs(larger, r.re, _mm_loadu_pd(re + k)));
                                      _mm_storeu_pd(im + k, SelectPairs(larger, r.im, _mm_loadu_pd(im + k)));
                                    });
  MoveLouderPairsTail(magnitudes, phases, re, im, magnitude, phase, pairs, gain, turn, c, s, j, n);
}

// MoveLouderPairs' two bins a step for the list, the rotated pairs rounded to float beside each
// other as (re, im), so that one 64-bit lane holds a bin's and the bin's mask selects it whole.
static void MoveLouderRotated(double* magnitudes, double* phases, float* rotated, const float* magnitude,
                              const float* phase, const float* pairs, double gain, double turn, double c, double s,
                              int32_t n) {
  const int32_t j = MoveLouderSteps(magnitudes, phases, magnitude, phase, pairs, gain, turn, c, s, n,
                                    [&](int32_t k, __m128d larger, const RotatedTwo& r) {
                                      const __m128 both = _mm_unpacklo_ps(_mm_cvtpd_ps(r.re), _mm_cvtpd_ps(r.im));
                                      double* to = reinterpret_cast<double*>(rotated + 2 * k);
                                      _mm_storeu_pd(to, SelectPairs(larger, _mm_castps_pd(both), _mm_loadu_pd(to)));
                                    });
  MoveLouderRotatedTail(magnitudes, phases, rotated, magnitude, phase, pairs, gain, turn, c, s, j, n);
}

void MoveLouderPairList(double* magnitudes, double* phases, float* rotated, const float* magnitude,
                        const float* phase, const float* pairs, const int32_t* moves, const double* levels,
                        const double* turns, const double* cosines, const double* sines, int32_t count) {
  const auto move = [&](std::ptrdiff_t t, std::ptrdiff_t f, double gain, double turn, double c, double s, int32_t n) {
    MoveLouderRotated(magnitudes + t, phases + t, rotated + 2 * t, magnitude + f, phase + f, pairs + 2 * f, gain, turn,
                      c, s, n);
  };
  EachLouderMove(move, moves, levels, turns, cosines, sines, count);
}

// A bin's rotated pair is one 64-bit lane, kept where its mask is set and +0 elsewhere.
void AddTakenPairs(float* pairs, float* copy, const float* dry, float scale, const double* magnitudes,
                   const float* rotated, int32_t n) {
  const __m128d zero = _mm_setzero_pd();
  const __m128 scales = _mm_set1_ps(scale);
  int32_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const __m128d taken = _mm_cmpgt_pd(_mm_loadu_pd(magnitudes + k), zero);
    const __m128d pair = _mm_loadu_pd(reinterpret_cast<const double*>(rotated + 2 * k));
    const __m128 both = _mm_castpd_ps(_mm_and_pd(taken, pair));
    const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(dry + 2 * k), scales), both);
    _mm_storeu_ps(pairs + 2 * k, sum);
    _mm_storeu_ps(copy + 2 * k, sum);
  }
  AddTakenPairsTail(pairs, copy, dry, scale, magnitudes, rotated, k, n);
}

void DrawCells(int32_t* out, uint32_t* edges, const uint32_t* draws, const int32_t* table, int32_t n, int32_t shift) {
  const __m128i largest = _mm_set1_epi32(-1);
  const __m128i bits = _mm_cvtsi32_si128(shift);
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    uint32_t negative = 0;
    for (int32_t g = 0; g < 32; g += 4) {
      const int32_t k = i + g;
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draws + k));
      d = _mm_srl_epi32(_mm_andnot_si128(_mm_cmpeq_epi32(d, largest), d), bits);
      const __m128i cells = _mm_setr_epi32(table[_mm_cvtsi128_si32(d)],
                                           table[_mm_cvtsi128_si32(_mm_shuffle_epi32(d, _MM_SHUFFLE(1, 1, 1, 1)))],
                                           table[_mm_cvtsi128_si32(_mm_shuffle_epi32(d, _MM_SHUFFLE(2, 2, 2, 2)))],
                                           table[_mm_cvtsi128_si32(_mm_shuffle_epi32(d, _MM_SHUFFLE(3, 3, 3, 3)))]);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), cells);
      negative |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(cells))) << g;
    }
    edges[i / 32] = negative;
  }
  DrawCellsTail(out, edges, draws, table, i, n, shift);
}

void MixDrawnRows(float* out, const float* in, const float* rows, int32_t stride, const int32_t* picked, int32_t at,
                  int32_t n, float kept, float smeared) {
  // Eight reads before their stores: fewer instructions between the misses lets more of them
  // wait at once, and the loop's own steps come once for eight.
  const __m128 keptLanes = _mm_set1_ps(kept);
  const __m128 smearedLanes = _mm_set1_ps(smeared);
  const auto element = [&](int32_t j) { return rows[picked[j] * stride + at + j]; };
  const auto mixed = [&](int32_t j, __m128 x) {
    _mm_storeu_ps(out + at + j,
                  _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(in + at + j), keptLanes), _mm_mul_ps(x, smearedLanes)));
  };
  int32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const float v0 = element(j), v1 = element(j + 1), v2 = element(j + 2), v3 = element(j + 3);
    const float v4 = element(j + 4), v5 = element(j + 5), v6 = element(j + 6), v7 = element(j + 7);
    mixed(j, _mm_setr_ps(v0, v1, v2, v3));
    mixed(j + 4, _mm_setr_ps(v4, v5, v6, v7));
  }
  MixDrawnRowsTail(out, in, rows, stride, picked, at, j, n, kept, smeared);
}

void WholeSlots(int32_t* out, const uint32_t* draws, int32_t n, int32_t top) {
  // Four draws at a time in 32 x 32-bit products: adding 2^31 - 1 and the low bit of the
  // whole part carries into the whole part exactly when the rest rounds it up.
  const __m128i factor = _mm_set1_epi32(top);
  const __m128i bias = _mm_set1_epi64x(0x7FFFFFFF);
  const __m128i lowBit = _mm_set1_epi64x(1);
  const __m128i largest = _mm_set1_epi32(-1);
  const auto rounded = [&](__m128i p) {
    const __m128i odd = _mm_and_si128(_mm_srli_epi64(p, 32), lowBit);
    return _mm_srli_epi64(_mm_add_epi64(_mm_add_epi64(p, bias), odd), 32);
  };
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(draws + i));
    d = _mm_andnot_si128(_mm_cmpeq_epi32(d, largest), d);
    const __m128i even = rounded(_mm_mul_epu32(d, factor));
    const __m128i odd = rounded(_mm_mul_epu32(_mm_srli_epi64(d, 32), factor));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(even, _mm_slli_epi64(odd, 32)));
  }
  for (; i < n; ++i) out[i] = WholeSlotOf(draws[i], top);
}

uint64_t GeneratorDraws(uint32_t* out, uint64_t state, int32_t n) {
  // Four steps at once, so that four chains of the generator run side by side; the products
  // wrap modulo 2^64, of which the 48 bits kept are the same. The bits above them never reach
  // those below, so the states go unmasked until the last.
  int32_t i = 0;
  if (n >= 4) {
    uint64_t s0 = state * kGeneratorFactor + kGeneratorTerm;
    uint64_t s1 = s0 * kGeneratorFactor + kGeneratorTerm;
    uint64_t s2 = s1 * kGeneratorFactor + kGeneratorTerm;
    uint64_t s3 = s2 * kGeneratorFactor + kGeneratorTerm;
    const uint64_t a4 = GeneratorFactorOf(4);
    const uint64_t c4 = GeneratorTermOf(4);
    for (;;) {
      out[i] = static_cast<uint32_t>(s0 >> 16);
      out[i + 1] = static_cast<uint32_t>(s1 >> 16);
      out[i + 2] = static_cast<uint32_t>(s2 >> 16);
      out[i + 3] = static_cast<uint32_t>(s3 >> 16);
      i += 4;
      if (i + 4 > n) break;
      s0 = s0 * a4 + c4;
      s1 = s1 * a4 + c4;
      s2 = s2 * a4 + c4;
      s3 = s3 * a4 + c4;
    }
    state = s3 & kGeneratorMask;
  }
  return GeneratorTail(out, state, i, n);
}

uint64_t GeneratorSlots(int32_t* out, uint64_t state, int32_t n, int32_t top) {
  // The draws of a run of them wait in the cache between the two kernels.
  constexpr int32_t kRun = 64;
  uint32_t draws[kRun];
  for (int32_t start = 0; start < n; start += kRun) {
    const int32_t count = n - start < kRun ? n - start : kRun;
    state = GeneratorDraws(draws, state, count);
    WholeSlots(out + start, draws, count, top);
  }
  return state;
}

uint64_t MixGeneratedRows(float* out, const float* in, const float* rows, int32_t stride, uint64_t state, int32_t at,
                          int32_t n, float kept, float smeared, const int32_t* bounds, int32_t boundCount,
                          const int32_t* cells, int32_t shift, int32_t top, YSmearEdge edge, void* context) {
  // The kernels one after another over runs of draws that wait in the cache; a run starts at
  // a multiple of eight, so its eights are the call's.
  constexpr int32_t kRun = 64;
  uint32_t draws[kRun];
  int32_t picked[kRun];
  uint32_t edges[kRun / 32];
  for (int32_t start = 0; start < n; start += kRun) {
    const int32_t count = n - start < kRun ? n - start : kRun;
    state = GeneratorDraws(draws, state, count);
    if (bounds != nullptr || cells != nullptr) {
      if (bounds != nullptr) {
        for (int32_t word = 0; word < (count + 31) / 32; ++word) edges[word] = 0;
        for (int32_t k = 0; k < count; ++k) {
          picked[k] = BoundedSlotOf(draws[k], bounds, boundCount);
          edges[k / 32] |= (static_cast<uint32_t>(picked[k]) >> 31) << (k % 32);
        }
      } else {
        DrawCells(picked, edges, draws, cells, count, shift);
      }
      for (int32_t word = 0; word < (count + 31) / 32; ++word) {
        for (uint32_t bits = edges[word]; bits != 0; bits &= bits - 1) {
          const int32_t k = 32 * word + __builtin_ctz(bits);
          const int32_t eight = k & ~7;
          const int32_t m = count - eight < 8 ? count - eight : 8;
          picked[k] = edge(context, draws + eight, k - eight, m, picked[k]);
        }
      }
    } else {
      WholeSlots(picked, draws, count, top);
    }
    MixDrawnRows(out, in, rows, stride, picked, at + start, count, kept, smeared);
  }
  return state;
}

int32_t PeakGroups(int32_t* peaks, const float* m, int32_t first, int32_t end) {
  return static_cast<int32_t>(PeakGroupsOfFour(peaks, m, first, end) - peaks);
}

void PeakValleys(int32_t* valleys, const float* m, const int32_t* peaks, int32_t found, int32_t count) {
  const auto shortest = [](const float* first, int64_t length) {
    const float* outside = kValleyOutside + 8 - length;
    const __m128 v0 = _mm_max_ps(_mm_loadu_ps(first), _mm_loadu_ps(outside));
    const __m128 v1 = _mm_max_ps(_mm_loadu_ps(first + 4), _mm_loadu_ps(outside + 4));
    // The integer shuffle turns the lanes into a copy, where the float one turns them in place.
    __m128 low = _mm_min_ps(v0, v1);
    low = _mm_min_ps(low, _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(low), _MM_SHUFFLE(1, 0, 3, 2))));
    low = _mm_min_ps(low, _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(low), _MM_SHUFFLE(2, 3, 0, 1))));
    if (_mm_comieq_ss(low, _mm_set_ss(-__builtin_inff()))) return -1;
    // Equal magnitudes (0 and -0 among them) keep the first, as the strict comparison does.
    const int32_t bits = _mm_movemask_ps(_mm_cmpeq_ps(v0, low)) | _mm_movemask_ps(_mm_cmpeq_ps(v1, low)) << 4;
    return __builtin_ctz(static_cast<unsigned>(bits));
  };
  WalkValleys<8>(valleys, m, peaks, found, count, shortest, shortest, [](int64_t i, int64_t, auto) { return i; });
}

}  // namespace ykernels::baseline

void BinAngles(float* angle, const float* pairs, int32_t n) { YVectorKernels::BinAngles(angle, pairs, n); }

void SineCosineDoubles(double* sine, double* cosine, const double* x, int32_t n) {
  YVectorKernels::SineCosineDoubles(sine, cosine, x, n);
}

void LogDoubles(double* out, const double* x, int32_t n) { YVectorKernels::LogDoubles(out, x, n); }

void BinFrequencies(double* frequency, double* previous, const float* phase, int32_t n, int32_t first, double advance,
                    double binWidth) {
  YVectorKernels::BinFrequencies(frequency, previous, phase, n, first, advance, binWidth);
}

void BinMagnitudes(float* magnitude, const float* pairs, int32_t n) { YVectorKernels::BinMagnitudes(magnitude, pairs, n); }
float BinAnglesMagnitudes(float* angle, float* magnitude, const float* pairs, int32_t n) {
  return YVectorKernels::BinAnglesMagnitudes(angle, magnitude, pairs, n);
}

int32_t LagProductSums(double* sums, const float* pairs, int32_t n) {
  return YVectorKernels::LagProductSums(sums, pairs, n);
}

void AddPolarPairs(float* pairs, const double* magnitude, const double* cosine, const double* sine, int32_t n) {
  YVectorKernels::AddPolarPairs(pairs, magnitude, cosine, sine, n);
}

void MoveLouderBins(double* magnitudes, double* phases, const float* magnitude, const float* phase, double gain,
                    double turn, int32_t n) {
  YVectorKernels::MoveLouderBins(magnitudes, phases, magnitude, phase, gain, turn, n);
}

void MoveLouderPairs(double* magnitudes, double* phases, double* re, double* im, const float* magnitude,
                     const float* phase, const float* pairs, double gain, double turn, double c, double s, int32_t n) {
  YVectorKernels::MoveLouderPairs(magnitudes, phases, re, im, magnitude, phase, pairs, gain, turn, c, s, n);
}

void MoveLouderPairList(double* magnitudes, double* phases, float* rotated, const float* magnitude,
                        const float* phase, const float* pairs, const int32_t* moves, const double* levels,
                        const double* turns, const double* cosines, const double* sines, int32_t count) {
  YVectorKernels::MoveLouderPairList(magnitudes, phases, rotated, magnitude, phase, pairs, moves, levels, turns,
                                     cosines, sines, count);
}

void AddTakenPairs(float* pairs, float* copy, const float* dry, float scale, const double* magnitudes,
                   const float* rotated, int32_t n) {
  YVectorKernels::AddTakenPairs(pairs, copy, dry, scale, magnitudes, rotated, n);
}

void DrawCells(int32_t* out, uint32_t* edges, const uint32_t* draws, const int32_t* table, int32_t n, int32_t shift) {
  YVectorKernels::DrawCells(out, edges, draws, table, n, shift);
}

void WholeSlots(int32_t* out, const uint32_t* draws, int32_t n, int32_t top) {
  YVectorKernels::WholeSlots(out, draws, n, top);
}

void MixDrawnRows(float* out, const float* in, const float* rows, int32_t stride, const int32_t* picked, int32_t at,
                  int32_t n, float kept, float smeared) {
  YVectorKernels::MixDrawnRows(out, in, rows, stride, picked, at, n, kept, smeared);
}

uint64_t GeneratorDraws(uint32_t* out, uint64_t state, int32_t n) { return YVectorKernels::GeneratorDraws(out, state, n); }

uint64_t GeneratorSlots(int32_t* out, uint64_t state, int32_t n, int32_t top) {
  return YVectorKernels::GeneratorSlots(out, state, n, top);
}

int32_t PeakGroups(int32_t* peaks, const float* m, int32_t first, int32_t end) {
  return YVectorKernels::PeakGroups(peaks, m, first, end);
}

void PeakValleys(int32_t* valleys, const float* m, const int32_t* peaks, int32_t found, int32_t count) {
  YVectorKernels::PeakValleys(valleys, m, peaks, found, count);
}

void PairMagnitudes(float* magnitude, const float* pairs, int32_t n) { YVectorKernels::PairMagnitudes(magnitude, pairs, n); }

void PairMagnitudesScaled(float* magnitude, const float* pairs, int32_t n, float g) {
  YVectorKernels::PairMagnitudesScaled(magnitude, pairs, n, g);
}

void ScalePairs(float* out, const float* pairs, const float* gain, int32_t n) {
  YVectorKernels::ScalePairs(out, pairs, gain, n);
}

void BandShares(float* gains, const float* levelDb, const double* upper, const double* lower, int32_t n,
                int32_t bandCount, double slope, double scale) {
  YVectorKernels::BandShares(gains, levelDb, upper, lower, n, bandCount, slope, scale);
}

void BandShareRows(float* const* rows, const float* levelDb, const double* upper, const double* lower, int32_t n,
                   int32_t bandCount, double slope, double scale) {
  YVectorKernels::BandShareRows(rows, levelDb, upper, lower, n, bandCount, slope, scale);
}

void MultiplyPackedSpectraDouble(double* x, const double* h, int32_t n) {
  YVectorKernels::MultiplyPackedSpectraDouble(x, h, n);
}

void TransientRise(float* level, float* ring, double* sum, double* held, int32_t n, double reciprocalLength,
                   double rateFactor, double threshold, double decay, double floor) {
  YVectorKernels::TransientRise(level, ring, sum, held, n, reciprocalLength, rateFactor, threshold, decay, floor);
}

void TransientRiseLogs(float* level, float* ring, double* sum, double* held, int32_t n, double reciprocalLength,
                       double rateFactor, double threshold, double decay, double floor, float logFloor,
                       float logScale) {
  YVectorKernels::TransientRiseLogs(level, ring, sum, held, n, reciprocalLength, rateFactor, threshold, decay, floor,
                                    logFloor, logScale);
}
