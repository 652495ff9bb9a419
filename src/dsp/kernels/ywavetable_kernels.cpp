// Baseline (SSE2) builds of the wavetable family: the block reads at floating phases, the
// fixed-point phase ramp and oscillators, and the cubic read at 32.32 positions.
#include "dsp/kernels/ywavetable_kernels.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

#include "dsp/kernels/ykernels.h"

namespace ykernels::baseline {
namespace {

// The fraction of a 32.32 position as a float: the unsigned low word times 2^-32, exact in
// double and rounded to float once.
inline float PositionFraction(int64_t position) {
  return static_cast<float>(static_cast<double>(static_cast<uint32_t>(position)) *
                            2.3283064365386963e-10);
}

inline int32_t PositionIndex(int64_t position) { return static_cast<int32_t>(position >> 32); }

// Catmull-Rom between b (f = 0) and c (f = 1), neighbours a and d. The four-lane form below
// keeps exactly this order of operations, so a sample gives the same value in either path.
inline float CatmullRom(float a, float b, float c, float d, float f) {
  return ((0.5f * f * (3.0f * (b - c) - a + d) + (a + 2.0f * c - 0.5f * (5.0f * b + d))) * f +
          0.5f * (c - a)) *
             f +
         b;
}

inline __m128 CatmullRom4(__m128 a, __m128 b, __m128 c, __m128 d, __m128 f) {
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 two = _mm_set1_ps(2.0f);
  const __m128 three = _mm_set1_ps(3.0f);
  const __m128 five = _mm_set1_ps(5.0f);
  const __m128 cubic = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(three, _mm_sub_ps(b, c)), a), d);
  const __m128 quadratic = _mm_sub_ps(_mm_add_ps(a, _mm_mul_ps(two, c)),
                                      _mm_mul_ps(half, _mm_add_ps(_mm_mul_ps(five, b), d)));
  __m128 y = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(half, f), cubic), quadratic);
  y = _mm_add_ps(_mm_mul_ps(y, f), _mm_mul_ps(half, _mm_sub_ps(c, a)));
  return _mm_add_ps(_mm_mul_ps(y, f), b);
}

constexpr uint32_t kIndexMask = kWavetableSize - 1;
// A phase in cycles to fixed point (2^32 = one cycle) and back. The two scales differ by one
// in the last place on purpose: the owner's phases were made this way.
constexpr double kFixedFromCycles = 4294967295.0;
constexpr double kCyclesFromFixed = 2.3283064370807974e-10;       // 1 / 4294967295
constexpr float kFloatCyclesFromFixed = 2.3283064365386963e-10f;  // 2^-32
// The low 19 bits of the accumulator are the fraction between two table points.
constexpr uint32_t kFractionMask = 0x7FFFF;
constexpr float kFractionScale = 1.9073486328125e-06f;  // 2^-19

// The fractional part (sign kept, so -0.25 becomes 0.75 after the wrap) times 4294967295,
// truncated with the processor's conversion: NaN and infinity give the integer indefinite,
// whose low word is 0, instead of undefined behaviour.
inline uint32_t ToFixedPhase(double cycles) {
  const double fraction = cycles - std::trunc(cycles);
  return static_cast<uint32_t>(_mm_cvttsd_si64(_mm_set_sd(fraction * kFixedFromCycles)));
}

inline double FromFixedPhase(uint32_t accumulator) {
  return static_cast<double>(accumulator) * kCyclesFromFixed;
}

// Table position of a phase on the per-sample path: x = phase * 8192 in double, i = trunc(x)
// mod 8192 and f = x - trunc(x). The neighbours of i are read through the guard samples.
// A negative index (a phase below 0, which callers never pass) is brought into 0 .. 8191 as
// the vector path's mask does, so even that reads nothing outside the table.
struct TablePosition {
  int32_t index;
  float fraction;
};

inline TablePosition PositionOf(float phase) {
  const double x = static_cast<double>(phase) * kWavetableSize;
  // The 64-bit conversion: out of range and NaN give the indefinite, a multiple of 8192.
  int32_t index = static_cast<int32_t>(_mm_cvttsd_si64(_mm_set_sd(x)) % kWavetableSize);
  if (index < 0) index += kWavetableSize;
  return {index, static_cast<float>(x - std::trunc(x))};
}

// The vector path's positions: x = phase * 8192 in single precision, truncated; the indices
// are masked to 13 bits by the caller, point by point.
inline __m128 VectorPositions(__m128 phase, int32_t* index) {
  const __m128 x = _mm_mul_ps(phase, _mm_set1_ps(static_cast<float>(kWavetableSize)));
  const __m128i truncated = _mm_cvttps_epi32(x);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(index), truncated);
  return _mm_sub_ps(x, _mm_cvtepi32_ps(truncated));
}

inline float Linear(float a, float b, float f) { return a + (b - a) * f; }

inline __m128 Linear4(__m128 a, __m128 b, __m128 f) {
  return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
}

// t[(i + offset) mod 8192], in unsigned arithmetic so that the integer indefinite of a NaN
// phase wraps like any other index.
inline float Wrapped(const float* t, int32_t i, uint32_t offset) {
  return t[(static_cast<uint32_t>(i) + offset) & kIndexMask];
}

// The four wrapped neighbours of the four indices, lane by lane.
inline void GatherCubic(const float* t, const int32_t* i, __m128& a, __m128& b, __m128& c,
                        __m128& d) {
  const uint32_t back = ~uint32_t{0};  // -1
  a = _mm_setr_ps(Wrapped(t, i[0], back), Wrapped(t, i[1], back), Wrapped(t, i[2], back),
                  Wrapped(t, i[3], back));
  b = _mm_setr_ps(Wrapped(t, i[0], 0), Wrapped(t, i[1], 0), Wrapped(t, i[2], 0),
                  Wrapped(t, i[3], 0));
  c = _mm_setr_ps(Wrapped(t, i[0], 1), Wrapped(t, i[1], 1), Wrapped(t, i[2], 1),
                  Wrapped(t, i[3], 1));
  d = _mm_setr_ps(Wrapped(t, i[0], 2), Wrapped(t, i[1], 2), Wrapped(t, i[2], 2),
                  Wrapped(t, i[3], 2));
}

// Four accumulators A, A + D, A + 2D, A + 3D as exact doubles times 1 / 4294967295, rounded
// to float: the same two roundings as FromFixedPhase and a float conversion.
inline __m128 PhasesOf(__m128i accumulators) {
  const __m128i flipped = _mm_xor_si128(accumulators, _mm_set1_epi32(INT32_MIN));
  const __m128d bias = _mm_set1_pd(2147483648.0);
  const __m128d scale = _mm_set1_pd(kCyclesFromFixed);
  const __m128d low = _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(flipped), bias), scale);
  const __m128d high =
      _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(flipped, 0xEE)), bias), scale);
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

inline __m128i Ramp4(uint32_t start, uint32_t step) {
  return _mm_setr_epi32(static_cast<int32_t>(start), static_cast<int32_t>(start + step),
                        static_cast<int32_t>(start + 2 * step),
                        static_cast<int32_t>(start + 3 * step));
}

}  // namespace

void WavetableReadLinear(const float* const* table, float* out, const float* phase, int32_t count) {
  if (count <= 0) return;
  const float* const t = *table;
  int32_t k = 0;
  alignas(16) int32_t index[4];
  for (; k + 4 <= count; k += 4) {
    const __m128 f = VectorPositions(_mm_loadu_ps(phase + k), index);
    const __m128 a = _mm_setr_ps(Wrapped(t, index[0], 0), Wrapped(t, index[1], 0),
                                 Wrapped(t, index[2], 0), Wrapped(t, index[3], 0));
    const __m128 b = _mm_setr_ps(Wrapped(t, index[0], 1), Wrapped(t, index[1], 1),
                                 Wrapped(t, index[2], 1), Wrapped(t, index[3], 1));
    _mm_storeu_ps(out + k, Linear4(a, b, f));
  }
  for (; k < count; ++k) {
    const TablePosition p = PositionOf(phase[k]);
    out[k] = Linear(t[p.index], t[p.index + 1], p.fraction);
  }
}

void WavetableLookup(const float* const* table, float* out, const float* phase, int32_t count) {
  if (count <= 0) return;
  const float* const t = *table;
  int32_t k = 0;
  alignas(16) int32_t index[4];
  for (; k + 4 <= count; k += 4) {
    const __m128 f = VectorPositions(_mm_loadu_ps(phase + k), index);
    __m128 a, b, c, d;
    GatherCubic(t, index, a, b, c, d);
    _mm_storeu_ps(out + k, CatmullRom4(a, b, c, d, f));
  }
  for (; k < count; ++k) {
    const TablePosition p = PositionOf(phase[k]);
    const float* const s = t + p.index;
    out[k] = CatmullRom(s[-1], s[0], s[1], s[2], p.fraction);
  }
}

void WavetableReadCubic(const float* const* table, float* out, const float* phase, int32_t count) {
  WavetableLookup(table, out, phase, count);
}

double PhaseRamp(float* out, double start, double increment, int32_t count) {
  const uint32_t a0 = ToFixedPhase(start);
  const uint32_t d = ToFixedPhase(increment);
  int32_t k = 0;
  if (count > 0) {
    __m128i a = Ramp4(a0, d);
    const __m128i step = _mm_set1_epi32(static_cast<int32_t>(4 * d));
    for (; k + 4 <= count; k += 4) {
      _mm_storeu_ps(out + k, PhasesOf(a));
      a = _mm_add_epi32(a, step);
    }
    for (; k < count; ++k) {
      out[k] = static_cast<float>(FromFixedPhase(a0 + static_cast<uint32_t>(k) * d));
    }
  }
  // The phase after the block in single precision, as the ramp's own values are.
  const uint32_t end = a0 + static_cast<uint32_t>(k) * d;
  return static_cast<double>(static_cast<float>(end) * kFloatCyclesFromFixed);
}

double WavetableOscillatorLinear(const float* const* table, float* out, double start,
                                 double increment, int32_t count) {
  uint32_t a = ToFixedPhase(start);
  const uint32_t d = ToFixedPhase(increment);
  const float* const t = *table;
  for (int32_t k = 0; k < count; ++k, a += d) {
    const float* const s = t + (a >> 19);
    out[k] = Linear(s[0], s[1], static_cast<float>(a & kFractionMask) * kFractionScale);
  }
  return FromFixedPhase(a);
}

double WavetableOscillatorCubic(const float* const* table, float* out, double start,
                                double increment, int32_t count) {
  uint32_t a = ToFixedPhase(start);
  const uint32_t d = ToFixedPhase(increment);
  const float* const t = *table;
  int32_t k = 0;
  if (count >= 4) {
    __m128i phases = Ramp4(a, d);
    const __m128i step = _mm_set1_epi32(static_cast<int32_t>(4 * d));
    const __m128i fractionMask = _mm_set1_epi32(static_cast<int32_t>(kFractionMask));
    const __m128 fractionScale = _mm_set1_ps(kFractionScale);
    alignas(16) int32_t index[4];
    for (; k + 4 <= count; k += 4) {
      _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_srli_epi32(phases, 19));
      const __m128 f =
          _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(phases, fractionMask)), fractionScale);
      __m128 p0, p1, p2, p3;
      GatherCubic(t, index, p0, p1, p2, p3);
      _mm_storeu_ps(out + k, CatmullRom4(p0, p1, p2, p3, f));
      phases = _mm_add_epi32(phases, step);
    }
    a += static_cast<uint32_t>(k) * d;
  }
  for (; k < count; ++k, a += d) {
    const float* const s = t + (a >> 19);
    out[k] =
        CatmullRom(s[-1], s[0], s[1], s[2], static_cast<float>(a & kFractionMask) * kFractionScale);
  }
  return FromFixedPhase(a);
}

void ReadCubicAtPositions(const YCubicReadContext* context, float* out, const int64_t* positions,
                          int32_t count) {
  if (count <= 0) return;
  const float* const base = context->base;
  const bool shortcut = context->allowRunShortcut != 0;
  int32_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const int64_t* const p = positions + k;
    const int32_t m = PositionIndex(p[0]);
    __m128 a;
    __m128 b;
    __m128 c;
    __m128 d;
    if (shortcut && int64_t{PositionIndex(p[3])} == int64_t{m} + 3) {
      // Four consecutive indices: the points of sample j are base[m + j] .. base[m + j + 3].
      const float* const run = base + m;
      a = _mm_loadu_ps(run);
      b = _mm_loadu_ps(run + 1);
      c = _mm_loadu_ps(run + 2);
      d = _mm_loadu_ps(run + 3);
    } else {
      const float* const s0 = base + PositionIndex(p[0]);
      const float* const s1 = base + PositionIndex(p[1]);
      const float* const s2 = base + PositionIndex(p[2]);
      const float* const s3 = base + PositionIndex(p[3]);
      a = _mm_setr_ps(s0[0], s1[0], s2[0], s3[0]);
      b = _mm_setr_ps(s0[1], s1[1], s2[1], s3[1]);
      c = _mm_setr_ps(s0[2], s1[2], s2[2], s3[2]);
      d = _mm_setr_ps(s0[3], s1[3], s2[3], s3[3]);
    }
    const __m128 f = _mm_setr_ps(PositionFraction(p[0]), PositionFraction(p[1]),
                                 PositionFraction(p[2]), PositionFraction(p[3]));
    _mm_storeu_ps(out + k, CatmullRom4(a, b, c, d, f));
  }
  for (; k < count; ++k) {
    const float* const s = base + PositionIndex(positions[k]);
    out[k] = CatmullRom(s[0], s[1], s[2], s[3], PositionFraction(positions[k]));
  }
}

}  // namespace ykernels::baseline
