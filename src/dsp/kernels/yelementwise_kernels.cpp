// Baseline (SSE2) builds of the element-wise kernels: most run eight floats (two vectors) or
// four doubles per step and finish with a scalar loop that computes exactly what the vector
// lanes compute, so the split point never shows in the results.
#include "dsp/kernels/yelementwise_kernels.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {
namespace {

inline __m128 SignMask4() {
  return _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
}

inline __m128d SignMask2() {
  return _mm_castsi128_pd(_mm_set1_epi64x(static_cast<int64_t>(0x8000000000000000u)));
}

inline __m128 Abs4(__m128 v) { return _mm_andnot_ps(SignMask4(), v); }

// The processor's rounding of a double to float (an out-of-range value becomes an infinity,
// which a C++ conversion does not promise).
inline float ToFloat(double v) {
  return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(v)));
}

// Sign flips by bit, so that 0 becomes -0 and a NaN keeps its payload.
inline float FlipSign(float v) { return _mm_cvtss_f32(_mm_xor_ps(_mm_set_ss(v), SignMask4())); }

inline double FlipSign(double v) { return _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(v), SignMask2())); }

// The minimum and maximum of the SSE instructions: the second operand whenever the comparison
// fails, so a NaN in either place gives the second operand. The clamps rely on it.
inline float MinSse(float a, float b) { return a < b ? a : b; }
inline float MaxSse(float a, float b) { return a > b ? a : b; }
inline double MinSse(double a, double b) { return a < b ? a : b; }
inline double MaxSse(double a, double b) { return a > b ? a : b; }

inline __m128 Clamp4(__m128 v, __m128 lo, __m128 hi) { return _mm_max_ps(_mm_min_ps(v, hi), lo); }
inline float Clamp1(float v, float lo, float hi) { return MaxSse(MinSse(v, hi), lo); }

// floor without SSE4.1: truncate, step negative non-integers down by one and keep the sign
// of x (floor(-0) is -0). From 2^23 up every float is an integer, as are the infinities, and
// a NaN stays itself; those lanes keep x.
inline __m128 Floor4(__m128 x) {
  const __m128 sign = SignMask4();
  const __m128 fractional = _mm_cmplt_ps(_mm_andnot_ps(sign, x), _mm_set1_ps(8388608.0f));
  __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
  t = _mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, x), _mm_set1_ps(1.0f)));
  t = _mm_or_ps(t, _mm_and_ps(x, sign));
  return _mm_or_ps(_mm_and_ps(fractional, t), _mm_andnot_ps(fractional, x));
}

// The gains start + i * step of a float ramp, eight at a time: one double accumulator per
// lane, starting at start + lane * step and advancing by eight steps, each rounded to float
// where it meets the sample.
class FloatRamp8 {
 public:
  FloatRamp8(double start, double step)
      : r0_(_mm_setr_pd(start, start + step)),
        r1_(_mm_setr_pd(start + 2.0 * step, start + 3.0 * step)),
        r2_(_mm_setr_pd(start + 4.0 * step, start + 5.0 * step)),
        r3_(_mm_setr_pd(start + 6.0 * step, start + 7.0 * step)),
        advance_(_mm_set1_pd(8.0 * step)) {}

  void Next(__m128& g0, __m128& g1) {
    g0 = _mm_movelh_ps(_mm_cvtpd_ps(r0_), _mm_cvtpd_ps(r1_));
    g1 = _mm_movelh_ps(_mm_cvtpd_ps(r2_), _mm_cvtpd_ps(r3_));
    r0_ = _mm_add_pd(r0_, advance_);
    r1_ = _mm_add_pd(r1_, advance_);
    r2_ = _mm_add_pd(r2_, advance_);
    r3_ = _mm_add_pd(r3_, advance_);
  }

 private:
  __m128d r0_, r1_, r2_, r3_;
  __m128d advance_;
};

// y[i] = in[i * stride] (or y[i] += ...), four outputs per step and the remaining one to
// three after. All four reads of a step happen before its store, so out may be the input
// itself (every later read lies at or beyond the next output). The stride arrives as a
// constant for the dedicated paths, so the compiler folds the offsets.
template <bool kAdd, typename Stride>
inline __attribute__((always_inline)) void GatherLoop(float* y, const float* in, int32_t n,
                                                      Stride stride) {
  const ptrdiff_t s = static_cast<ptrdiff_t>(stride);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const ptrdiff_t base = static_cast<ptrdiff_t>(i) * s;
    __m128 v = _mm_setr_ps(in[base], in[base + s], in[base + 2 * s], in[base + 3 * s]);
    if constexpr (kAdd) v = _mm_add_ps(_mm_loadu_ps(y + i), v);
    _mm_storeu_ps(y + i, v);
  }
  for (; i < n; ++i) {
    const float v = in[static_cast<ptrdiff_t>(i) * s];
    if constexpr (kAdd) {
      y[i] += v;
    } else {
      y[i] = v;
    }
  }
}

template <ptrdiff_t kStride>
using FixedStride = std::integral_constant<ptrdiff_t, kStride>;

// Stride 2 takes the even lanes of two loads. The loads of a step reach one float past its
// last addressed input, so the step runs only while a later output exists.
template <bool kAdd>
void GatherEven(float* y, const float* in, int32_t n) {
  int32_t i = 0;
  for (; i + 4 < n; i += 4) {
    const float* const p = in + 2 * static_cast<ptrdiff_t>(i);
    __m128 v = _mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _MM_SHUFFLE(2, 0, 2, 0));
    if constexpr (kAdd) v = _mm_add_ps(_mm_loadu_ps(y + i), v);
    _mm_storeu_ps(y + i, v);
  }
  GatherLoop<kAdd>(y + i, in + 2 * static_cast<ptrdiff_t>(i), n - i, FixedStride<2>{});
}

template <bool kAdd>
void Gather(float* y, const float* in, int32_t n, int32_t stride) {
  switch (stride) {
    case 2:
      return GatherEven<kAdd>(y, in, n);
    case 4:
      return GatherLoop<kAdd>(y, in, n, FixedStride<4>{});
    case 8:
      return GatherLoop<kAdd>(y, in, n, FixedStride<8>{});
    case 16:
      return GatherLoop<kAdd>(y, in, n, FixedStride<16>{});
    case 32:
      return GatherLoop<kAdd>(y, in, n, FixedStride<32>{});
    case 64:
      return GatherLoop<kAdd>(y, in, n, FixedStride<64>{});
    case 128:
      return GatherLoop<kAdd>(y, in, n, FixedStride<128>{});
    case 256:
      return GatherLoop<kAdd>(y, in, n, FixedStride<256>{});
    default:
      return GatherLoop<kAdd>(y, in, n, stride);
  }
}

// Sum of squares over c >= 1 channels, scaled or not. One and two channels have their own
// formulas; from three on, element by element, channel 0 squared and then each further
// channel's square added in channel order, which rounds exactly as squaring channel 0 into out
// and adding the channels' products one array at a time would, and lets out be any channel.
template <bool kScaled>
void SumSquares(float* out, const float* const* channels, int32_t c, int32_t n, float g) {
  if (n <= 0 || c < 1) return;
  const float* const ch0 = channels[0];
  const __m128 gain = _mm_set1_ps(g);
  int32_t i = 0;
  if (c == 1) {
    for (; i + 8 <= n; i += 8) {
      const __m128 a0 = _mm_loadu_ps(ch0 + i);
      const __m128 a1 = _mm_loadu_ps(ch0 + i + 4);
      __m128 s0 = _mm_mul_ps(a0, a0);
      __m128 s1 = _mm_mul_ps(a1, a1);
      if constexpr (kScaled) {
        s0 = _mm_mul_ps(s0, gain);
        s1 = _mm_mul_ps(s1, gain);
      }
      _mm_storeu_ps(out + i, s0);
      _mm_storeu_ps(out + i + 4, s1);
    }
    for (; i < n; ++i) {
      const float s = ch0[i] * ch0[i];
      out[i] = kScaled ? s * g : s;
    }
    return;
  }
  if (c == 2) {
    const float* const ch1 = channels[1];
    for (; i + 8 <= n; i += 8) {
      const __m128 a0 = _mm_loadu_ps(ch0 + i);
      const __m128 a1 = _mm_loadu_ps(ch0 + i + 4);
      const __m128 b0 = _mm_loadu_ps(ch1 + i);
      const __m128 b1 = _mm_loadu_ps(ch1 + i + 4);
      __m128 s0 = _mm_add_ps(_mm_mul_ps(b0, b0), _mm_mul_ps(a0, a0));
      __m128 s1 = _mm_add_ps(_mm_mul_ps(b1, b1), _mm_mul_ps(a1, a1));
      if constexpr (kScaled) {
        s0 = _mm_mul_ps(s0, gain);
        s1 = _mm_mul_ps(s1, gain);
      }
      _mm_storeu_ps(out + i, s0);
      _mm_storeu_ps(out + i + 4, s1);
    }
    for (; i < n; ++i) {
      const float s = ch1[i] * ch1[i] + ch0[i] * ch0[i];
      out[i] = kScaled ? s * g : s;
    }
    return;
  }
  // The final scaling: a gain of exactly 1 leaves the sum, exactly 0 gives zeros (even where
  // the sum is infinite or NaN), any other multiplies.
  const bool scale = kScaled && g != 1.0f;
  const bool zero = kScaled && g == 0.0f;
  for (; i + 8 <= n; i += 8) {
    __m128 s0;
    __m128 s1;
    if (zero) {
      s0 = _mm_setzero_ps();
      s1 = _mm_setzero_ps();
    } else {
      const __m128 a0 = _mm_loadu_ps(ch0 + i);
      const __m128 a1 = _mm_loadu_ps(ch0 + i + 4);
      s0 = _mm_mul_ps(a0, a0);
      s1 = _mm_mul_ps(a1, a1);
      for (int32_t k = 1; k < c; ++k) {
        const __m128 b0 = _mm_loadu_ps(channels[k] + i);
        const __m128 b1 = _mm_loadu_ps(channels[k] + i + 4);
        s0 = _mm_add_ps(s0, _mm_mul_ps(b0, b0));
        s1 = _mm_add_ps(s1, _mm_mul_ps(b1, b1));
      }
      if (scale) {
        s0 = _mm_mul_ps(s0, gain);
        s1 = _mm_mul_ps(s1, gain);
      }
    }
    _mm_storeu_ps(out + i, s0);
    _mm_storeu_ps(out + i + 4, s1);
  }
  for (; i < n; ++i) {
    if (zero) {
      out[i] = 0.0f;
      continue;
    }
    float s = ch0[i] * ch0[i];
    for (int32_t k = 1; k < c; ++k) s = s + channels[k][i] * channels[k][i];
    out[i] = scale ? s * g : s;
  }
}


// The reciprocal lengths of two (x, y) pairs, the squared lengths floored, both in one
// vector so that the pairs share one square root and one division. The floor goes first into
// the maximum, so a NaN length stays NaN and spoils both coordinates instead of scaling the
// other one by the floor.
inline __m128d ReciprocalLengths(__m128d squares0, __m128d squares1) {
  const __m128d length2 =
      _mm_add_pd(_mm_unpacklo_pd(squares0, squares1), _mm_unpackhi_pd(squares0, squares1));
  const __m128d floored = _mm_max_pd(_mm_set1_pd(kNormalizeSquaredLengthFloor), length2);
  return _mm_div_pd(_mm_set1_pd(1.0), _mm_sqrt_pd(floored));
}

// (x, y) to (-y, x), the minus by the sign bit.
inline __m128d Perpendicular1(__m128d v) {
  return _mm_xor_pd(_mm_shuffle_pd(v, v, 1),
                    _mm_castsi128_pd(_mm_set_epi64x(0, static_cast<int64_t>(0x8000000000000000u))));
}

// The pair kernels' result: the number of doubles written.
inline int32_t DoublesOfPairs(int32_t n) {
  return n > 0 ? static_cast<int32_t>(static_cast<uint32_t>(n) * 2u) : 0;
}

}  // namespace

bool AnyAbsAtLeast(const float* x, int32_t n, float threshold) {
  // threshold <= |x| is an ordered comparison: a NaN element never counts.
  const __m128 t = _mm_set1_ps(threshold);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_cmple_ps(t, Abs4(_mm_loadu_ps(x + i)));
    const __m128 b = _mm_cmple_ps(t, Abs4(_mm_loadu_ps(x + i + 4)));
    if (_mm_movemask_ps(_mm_or_ps(a, b)) != 0) return true;
  }
  for (; i < n; ++i) {
    if (threshold <= std::fabs(x[i])) return true;
  }
  return false;
}

int32_t Negate(float* x, int32_t n) {
  const __m128 sign = SignMask4();
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    _mm_storeu_ps(x + i, _mm_xor_ps(_mm_loadu_ps(x + i), sign));
    _mm_storeu_ps(x + i + 4, _mm_xor_ps(_mm_loadu_ps(x + i + 4), sign));
  }
  for (; i < n; ++i) x[i] = FlipSign(x[i]);
  return 0;
}

double FillRamp(float* out, int32_t n, double start, double step) {
  if (n <= 0) return start;
  int32_t i = 0;
  if (n >= 8) {
    FloatRamp8 ramp(start, step);
    for (; i + 8 <= n; i += 8) {
      __m128 g0;
      __m128 g1;
      ramp.Next(g0, g1);
      _mm_storeu_ps(out + i, g0);
      _mm_storeu_ps(out + i + 4, g1);
    }
  }
  // The tail restarts from its first element; what follows the last is element n's value.
  double v = start + static_cast<double>(i) * step;
  for (; i < n; ++i) {
    out[i] = ToFloat(v);
    v += step;
  }
  return v;
}

int32_t FractionalPart(float* out, const float* x, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_loadu_ps(x + i);
    const __m128 b = _mm_loadu_ps(x + i + 4);
    _mm_storeu_ps(out + i, _mm_sub_ps(a, Floor4(a)));
    _mm_storeu_ps(out + i + 4, _mm_sub_ps(b, Floor4(b)));
  }
  // A tiny negative x gives 1 - tiny, which rounds to 1 itself.
  for (; i < n; ++i) out[i] = x[i] - std::floor(x[i]);
  return 0;
}

int32_t SubtractFromConstant(float* out, const float* x, int32_t n, float c) {
  const __m128 k = _mm_set1_ps(c);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_loadu_ps(x + i);
    const __m128 b = _mm_loadu_ps(x + i + 4);
    _mm_storeu_ps(out + i, _mm_sub_ps(k, a));
    _mm_storeu_ps(out + i + 4, _mm_sub_ps(k, b));
  }
  for (; i < n; ++i) out[i] = c - x[i];
  return 0;
}

int32_t Clamp(float* out, const float* x, int32_t n, float lo, float hi) {
  const __m128 l = _mm_set1_ps(lo);
  const __m128 h = _mm_set1_ps(hi);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_loadu_ps(x + i);
    const __m128 b = _mm_loadu_ps(x + i + 4);
    _mm_storeu_ps(out + i, Clamp4(a, l, h));
    _mm_storeu_ps(out + i + 4, Clamp4(b, l, h));
  }
  for (; i < n; ++i) out[i] = Clamp1(x[i], lo, hi);
  return 0;
}

int32_t DeinterleavePair(float* out0, float* out1, const float* in, int32_t n) {
  const int32_t pairs = n / 2;  // 0 for n <= 1, also for negative n
  int32_t k = 0;
  for (; k + 4 <= pairs; k += 4) {
    const __m128 a = _mm_loadu_ps(in + 2 * k);
    const __m128 b = _mm_loadu_ps(in + 2 * k + 4);
    _mm_storeu_ps(out0 + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(out1 + k, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  for (; k < pairs; ++k) {
    const float first = in[2 * k];
    const float second = in[2 * k + 1];
    out0[k] = first;
    out1[k] = second;
  }
  return 0;
}

int32_t GatherStrided(float* out, const float* in, int32_t n, int32_t stride) {
  if (n <= 0) return 0;
  if (stride == 1) {
    if (out != in) std::memmove(out, in, static_cast<size_t>(n) * sizeof(float));
    return 0;
  }
  Gather<false>(out, in, n, stride);
  return 0;
}

int32_t GatherStridedAdd(float* y, const float* in, int32_t n, int32_t stride) {
  if (n <= 0) return 0;
  if (stride == 1) {
    Add(y, in, n);
    return 0;
  }
  Gather<true>(y, in, n, stride);
  return 0;
}

double MultiplyRamp(float* out, const float* x, int32_t n, double start, double step) {
  if (n <= 0) return start;
  int32_t i = 0;
  if (n >= 8) {
    FloatRamp8 ramp(start, step);
    for (; i + 8 <= n; i += 8) {
      __m128 g0;
      __m128 g1;
      ramp.Next(g0, g1);
      _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(x + i), g0));
      _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_loadu_ps(x + i + 4), g1));
    }
  }
  double v = start + static_cast<double>(i) * step;
  for (; i < n; ++i) {
    out[i] = x[i] * ToFloat(v);
    v += step;
  }
  return v;
}

void MultiplyAdd(float* y, const float* x, int32_t n, float g) {
  const __m128 k = _mm_set1_ps(g);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_mul_ps(_mm_loadu_ps(x + i), k);
    const __m128 b = _mm_mul_ps(_mm_loadu_ps(x + i + 4), k);
    _mm_storeu_ps(y + i, _mm_add_ps(a, _mm_loadu_ps(y + i)));
    _mm_storeu_ps(y + i + 4, _mm_add_ps(b, _mm_loadu_ps(y + i + 4)));
  }
  for (; i < n; ++i) y[i] = x[i] * g + y[i];
}

int32_t MultiplyRampAdd(float* y, const float* x, int32_t n, double start, double step) {
  if (n <= 0) return 0;
  int32_t i = 0;
  if (n >= 8) {
    FloatRamp8 ramp(start, step);
    for (; i + 8 <= n; i += 8) {
      __m128 g0;
      __m128 g1;
      ramp.Next(g0, g1);
      const __m128 a = _mm_mul_ps(g0, _mm_loadu_ps(x + i));
      const __m128 b = _mm_mul_ps(g1, _mm_loadu_ps(x + i + 4));
      _mm_storeu_ps(y + i, _mm_add_ps(a, _mm_loadu_ps(y + i)));
      _mm_storeu_ps(y + i + 4, _mm_add_ps(b, _mm_loadu_ps(y + i + 4)));
    }
  }
  double v = start + static_cast<double>(i) * step;
  for (; i < n; ++i) {
    y[i] = ToFloat(v) * x[i] + y[i];
    v += step;
  }
  return 0;
}

int32_t OffsetScale(float* out, const float* x, int32_t n, float offset, float scale) {
  const __m128 o = _mm_set1_ps(offset);
  const __m128 s = _mm_set1_ps(scale);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_loadu_ps(x + i);
    const __m128 b = _mm_loadu_ps(x + i + 4);
    _mm_storeu_ps(out + i, _mm_mul_ps(_mm_add_ps(a, o), s));
    _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_add_ps(b, o), s));
  }
  for (; i < n; ++i) out[i] = (x[i] + offset) * scale;
  return 0;
}

int32_t OffsetScaleClamp(float* out, const float* x, int32_t n, float offset, float scale, float lo,
                         float hi) {
  const __m128 o = _mm_set1_ps(offset);
  const __m128 s = _mm_set1_ps(scale);
  const __m128 l = _mm_set1_ps(lo);
  const __m128 h = _mm_set1_ps(hi);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_loadu_ps(x + i);
    const __m128 b = _mm_loadu_ps(x + i + 4);
    _mm_storeu_ps(out + i, Clamp4(_mm_mul_ps(_mm_add_ps(a, o), s), l, h));
    _mm_storeu_ps(out + i + 4, Clamp4(_mm_mul_ps(_mm_add_ps(b, o), s), l, h));
  }
  for (; i < n; ++i) out[i] = Clamp1((x[i] + offset) * scale, lo, hi);
  return 0;
}

int32_t ScaleOffset(float* out, const float* x, int32_t n, float scale, float offset) {
  const __m128 s = _mm_set1_ps(scale);
  const __m128 o = _mm_set1_ps(offset);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_loadu_ps(x + i);
    const __m128 b = _mm_loadu_ps(x + i + 4);
    _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(a, s), o));
    _mm_storeu_ps(out + i + 4, _mm_add_ps(_mm_mul_ps(b, s), o));
  }
  for (; i < n; ++i) out[i] = x[i] * scale + offset;
  return 0;
}

int32_t MultiplyScaled(float* out, const float* a, const float* b, int32_t n, float g) {
  const __m128 k = _mm_set1_ps(g);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 p = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(a + i), k), _mm_loadu_ps(b + i));
    const __m128 q = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(a + i + 4), k), _mm_loadu_ps(b + i + 4));
    _mm_storeu_ps(out + i, p);
    _mm_storeu_ps(out + i + 4, q);
  }
  for (; i < n; ++i) out[i] = (a[i] * g) * b[i];
  return 0;
}

int32_t MultiplyScaledAdd(float* y, const float* a, const float* b, int32_t n, float g) {
  const __m128 k = _mm_set1_ps(g);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 p = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(a + i), k), _mm_loadu_ps(b + i));
    const __m128 q = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(a + i + 4), k), _mm_loadu_ps(b + i + 4));
    _mm_storeu_ps(y + i, _mm_add_ps(p, _mm_loadu_ps(y + i)));
    _mm_storeu_ps(y + i + 4, _mm_add_ps(q, _mm_loadu_ps(y + i + 4)));
  }
  for (; i < n; ++i) y[i] = (a[i] * g) * b[i] + y[i];
  return 0;
}

int32_t MultiplyConjugate(float* out, const float* x, const float* y, int32_t n) {
  // Four pairs per step, split into real and imaginary vectors and woven back; each step
  // loads all of its pairs before it stores, so out may be x, y or both.
  int32_t k = 0;
  for (; k + 4 <= n; k += 4) {
    const __m128 x0 = _mm_loadu_ps(x + 2 * k);
    const __m128 x1 = _mm_loadu_ps(x + 2 * k + 4);
    const __m128 y0 = _mm_loadu_ps(y + 2 * k);
    const __m128 y1 = _mm_loadu_ps(y + 2 * k + 4);
    const __m128 xr = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 xi = _mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 yr = _mm_shuffle_ps(y0, y1, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 yi = _mm_shuffle_ps(y0, y1, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 re = _mm_add_ps(_mm_mul_ps(yi, xi), _mm_mul_ps(yr, xr));
    const __m128 im = _mm_sub_ps(_mm_mul_ps(yr, xi), _mm_mul_ps(yi, xr));
    _mm_storeu_ps(out + 2 * k, _mm_unpacklo_ps(re, im));
    _mm_storeu_ps(out + 2 * k + 4, _mm_unpackhi_ps(re, im));
  }
  for (; k < n; ++k) {
    const float xr = x[2 * k];
    const float xi = x[2 * k + 1];
    const float yr = y[2 * k];
    const float yi = y[2 * k + 1];
    out[2 * k] = yi * xi + yr * xr;
    out[2 * k + 1] = yr * xi - yi * xr;
  }
  return 0;
}

int32_t PowerFour(float* out, const float* x, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_loadu_ps(x + i);
    const __m128 b = _mm_loadu_ps(x + i + 4);
    const __m128 a2 = _mm_mul_ps(a, a);
    const __m128 b2 = _mm_mul_ps(b, b);
    _mm_storeu_ps(out + i, _mm_mul_ps(a2, a2));
    _mm_storeu_ps(out + i + 4, _mm_mul_ps(b2, b2));
  }
  for (; i < n; ++i) {
    const float s = x[i] * x[i];
    out[i] = s * s;
  }
  return 0;
}

int32_t SumOfSquares(float* out, const float* const* channels, int32_t channelCount, int32_t n) {
  SumSquares<false>(out, channels, channelCount, n, 1.0f);
  return 0;
}

int32_t SumOfSquaresScaled(float* out, const float* const* channels, int32_t channelCount,
                           int32_t n, float g) {
  SumSquares<true>(out, channels, channelCount, n, g);
  return 0;
}

int32_t Add(float* y, const float* x, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    _mm_storeu_ps(y + i, _mm_add_ps(_mm_loadu_ps(y + i), _mm_loadu_ps(x + i)));
    _mm_storeu_ps(y + i + 4, _mm_add_ps(_mm_loadu_ps(y + i + 4), _mm_loadu_ps(x + i + 4)));
  }
  for (; i < n; ++i) y[i] += x[i];
  return 0;
}

int32_t Swap(float* a, float* b, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a0 = _mm_loadu_ps(a + i);
    const __m128 a1 = _mm_loadu_ps(a + i + 4);
    const __m128 b0 = _mm_loadu_ps(b + i);
    const __m128 b1 = _mm_loadu_ps(b + i + 4);
    _mm_storeu_ps(a + i, b0);
    _mm_storeu_ps(a + i + 4, b1);
    _mm_storeu_ps(b + i, a0);
    _mm_storeu_ps(b + i + 4, a1);
  }
  for (; i < n; ++i) {
    const float t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
  return 0;
}

int32_t MultiplyGeometric(float* out, const float* x, int32_t n, double ratio) {
  // One element at a time: the factor is the running product, never a power.
  double factor = 1.0;
  for (int32_t i = 0; i < n; ++i) {
    out[i] = ToFloat(static_cast<double>(x[i]) * factor);
    factor *= ratio;
  }
  return 0;
}

int32_t NegateDouble(double* x, int32_t n) {
  const __m128d sign = SignMask2();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_pd(x + i, _mm_xor_pd(_mm_loadu_pd(x + i), sign));
    _mm_storeu_pd(x + i + 2, _mm_xor_pd(_mm_loadu_pd(x + i + 2), sign));
  }
  for (; i < n; ++i) x[i] = FlipSign(x[i]);
  return 0;
}

double FillRampDouble(double* out, int32_t n, double start, double step) {
  if (n <= 0) return start;
  int32_t i = 0;
  if (n >= 4) {
    __m128d r0 = _mm_setr_pd(start, start + step);
    __m128d r1 = _mm_setr_pd(start + 2.0 * step, start + 3.0 * step);
    const __m128d advance = _mm_set1_pd(4.0 * step);
    for (; i + 4 <= n; i += 4) {
      _mm_storeu_pd(out + i, r0);
      _mm_storeu_pd(out + i + 2, r1);
      r0 = _mm_add_pd(r0, advance);
      r1 = _mm_add_pd(r1, advance);
    }
  }
  double v = start + static_cast<double>(i) * step;
  for (; i < n; ++i) {
    out[i] = v;
    v += step;
  }
  return v;
}

int32_t ClampDouble(double* out, const double* x, int32_t n, double lo, double hi) {
  const __m128d l = _mm_set1_pd(lo);
  const __m128d h = _mm_set1_pd(hi);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128d a = _mm_loadu_pd(x + i);
    const __m128d b = _mm_loadu_pd(x + i + 2);
    _mm_storeu_pd(out + i, _mm_max_pd(_mm_min_pd(a, h), l));
    _mm_storeu_pd(out + i + 2, _mm_max_pd(_mm_min_pd(b, h), l));
  }
  for (; i < n; ++i) out[i] = MaxSse(MinSse(x[i], hi), lo);
  return 0;
}

int32_t OffsetScaleDouble(double* out, const double* x, int32_t n, double offset, double scale) {
  const __m128d o = _mm_set1_pd(offset);
  const __m128d s = _mm_set1_pd(scale);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128d a = _mm_loadu_pd(x + i);
    const __m128d b = _mm_loadu_pd(x + i + 2);
    _mm_storeu_pd(out + i, _mm_mul_pd(_mm_add_pd(a, o), s));
    _mm_storeu_pd(out + i + 2, _mm_mul_pd(_mm_add_pd(b, o), s));
  }
  for (; i < n; ++i) out[i] = (x[i] + offset) * scale;
  return 0;
}

int32_t ScaleOffsetDouble(double* out, const double* x, int32_t n, double scale, double offset) {
  const __m128d s = _mm_set1_pd(scale);
  const __m128d o = _mm_set1_pd(offset);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128d a = _mm_loadu_pd(x + i);
    const __m128d b = _mm_loadu_pd(x + i + 2);
    _mm_storeu_pd(out + i, _mm_add_pd(_mm_mul_pd(a, s), o));
    _mm_storeu_pd(out + i + 2, _mm_add_pd(_mm_mul_pd(b, s), o));
  }
  for (; i < n; ++i) out[i] = x[i] * scale + offset;
  return 0;
}

int32_t Normalize2D(double* out, const double* in, int32_t n) {
  // Each step reads its pairs whole before it writes them, so out may be in.
  int32_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const __m128d a = _mm_loadu_pd(in + 2 * k);
    const __m128d b = _mm_loadu_pd(in + 2 * k + 2);
    const __m128d r = ReciprocalLengths(_mm_mul_pd(a, a), _mm_mul_pd(b, b));
    _mm_storeu_pd(out + 2 * k, _mm_mul_pd(a, _mm_unpacklo_pd(r, r)));
    _mm_storeu_pd(out + 2 * k + 2, _mm_mul_pd(b, _mm_unpackhi_pd(r, r)));
  }
  if (k < n) {
    // The odd last pair: given as both pairs, its length fills both lanes.
    const __m128d a = _mm_loadu_pd(in + 2 * k);
    const __m128d squares = _mm_mul_pd(a, a);
    _mm_storeu_pd(out + 2 * k, _mm_mul_pd(a, ReciprocalLengths(squares, squares)));
  }
  return DoublesOfPairs(n);
}

int32_t Perpendicular2D(double* out, const double* in, int32_t n) {
  int32_t k = 0;
  for (; k + 2 <= n; k += 2) {
    const __m128d a = Perpendicular1(_mm_loadu_pd(in + 2 * k));
    const __m128d b = Perpendicular1(_mm_loadu_pd(in + 2 * k + 2));
    _mm_storeu_pd(out + 2 * k, a);
    _mm_storeu_pd(out + 2 * k + 2, b);
  }
  for (; k < n; ++k) _mm_storeu_pd(out + 2 * k, Perpendicular1(_mm_loadu_pd(in + 2 * k)));
  return DoublesOfPairs(n);
}

int32_t CubeDouble(double* out, const double* x, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128d a = _mm_loadu_pd(x + i);
    const __m128d b = _mm_loadu_pd(x + i + 2);
    _mm_storeu_pd(out + i, _mm_mul_pd(_mm_mul_pd(a, a), a));
    _mm_storeu_pd(out + i + 2, _mm_mul_pd(_mm_mul_pd(b, b), b));
  }
  for (; i < n; ++i) out[i] = (x[i] * x[i]) * x[i];
  return 0;
}

int32_t PowerFourDouble(double* out, const double* x, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128d a = _mm_loadu_pd(x + i);
    const __m128d b = _mm_loadu_pd(x + i + 2);
    const __m128d a2 = _mm_mul_pd(a, a);
    const __m128d b2 = _mm_mul_pd(b, b);
    _mm_storeu_pd(out + i, _mm_mul_pd(a2, a2));
    _mm_storeu_pd(out + i + 2, _mm_mul_pd(b2, b2));
  }
  for (; i < n; ++i) {
    const double s = x[i] * x[i];
    out[i] = s * s;
  }
  return 0;
}

int32_t SwapDouble(double* a, double* b, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128d a0 = _mm_loadu_pd(a + i);
    const __m128d a1 = _mm_loadu_pd(a + i + 2);
    const __m128d b0 = _mm_loadu_pd(b + i);
    const __m128d b1 = _mm_loadu_pd(b + i + 2);
    _mm_storeu_pd(a + i, b0);
    _mm_storeu_pd(a + i + 2, b1);
    _mm_storeu_pd(b + i, a0);
    _mm_storeu_pd(b + i + 2, a1);
  }
  for (; i < n; ++i) {
    const double t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
  return 0;
}

}  // namespace ykernels::baseline
