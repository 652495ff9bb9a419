// The width-generic builds of the wavetable family: the block reads at floating phases, the
// fixed-point phase ramp and the two oscillators, written over the vector-width policies and
// included inside a wide build's namespace after them. Table entries are gathered lane by
// lane; every index is reduced to the cycle with the mask 0x1FFF and its neighbours are read
// from the guard entries beside the cycle.
#pragma once

#include "dsp/kernels/ywide_cubic.h"

namespace {

constexpr int32_t kIndexMask = kWavetableSize - 1;
// A phase in cycles to fixed point (2^32 - 1 steps to the cycle) and back; the two scales
// are not each other's inverse to the last place, as the owners' phases were made this way.
constexpr double kFixedFromCycles = 4294967295.0;
constexpr double kCyclesFromFixed = 2.3283064370807974e-10;       // 1 / 4294967295
constexpr float kFloatCyclesFromFixed = 2.3283064365386963e-10f;  // 2^-32
// The low 19 bits of an accumulator word lie between two table entries.
constexpr int32_t kFractionBits = 19;
constexpr uint32_t kFractionMask = 0x7FFFF;
constexpr float kFractionScale = 1.9073486328125e-06f;       // 2^-19
constexpr float kHalfFractionScale = 9.5367431640625e-07f;  // 2^-20

// The fractional part (sign kept: -0.25 becomes 0.75 after the wrap) times 2^32 - 1, truncated
// to 64 bits by the processor (NaN and infinity give the integer indefinite, whose low word is
// 0), low 32 bits kept.
inline uint32_t ToFixedPhase(double cycles) {
  const __m128d x = _mm_set_sd(cycles);
  const __m128d fraction = _mm_sub_sd(x, _mm_round_sd(x, x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
  return static_cast<uint32_t>(_mm_cvttsd_si64(_mm_mul_sd(fraction, _mm_set_sd(kFixedFromCycles))));
}

inline double FromFixedPhase(uint32_t word) { return static_cast<double>(word) * kCyclesFromFixed; }

// One vector of phases to masked table indices and fractions, in single precision.
template <typename L>
inline __attribute__((always_inline)) typename L::V TablePositions(typename L::V phase,
                                                                   typename L::I& index) {
  const typename L::V y = L::Mul(phase, L::Set(static_cast<float>(kWavetableSize)));
  const typename L::I truncated = L::Truncate(y);
  index = L::IntAnd(truncated, L::IntSet(kIndexMask));
  return L::Sub(y, L::IntToFloat(truncated));
}

// The vector reads take the neighbours of an index in the cycle from the guard entries
// (t[-1] .. t[8193]), which repeat the cycle, as a reduction of every neighbour would.
template <typename L>
inline __attribute__((always_inline)) void LinearVector(const float* t, float* out,
                                                        const float* phase) {
  typename L::I index;
  const typename L::V f = TablePositions<L>(L::Load(phase), index);
  typename L::V a, b;
  L::GatherPairs(t, index, a, b);
  L::Store(out, L::MulAdd(f, L::Sub(b, a), a));
}

template <typename L>
inline __attribute__((always_inline)) void CubicVector(const float* t, float* out,
                                                       const float* phase) {
  typename L::I index;
  const typename L::V f = TablePositions<L>(L::Load(phase), index);
  typename L::V y0, y1, y2, y3;
  L::GatherNeighbours(t, index, y0, y1, y2, y3);
  L::Store(out, CatmullRom<L>(y0, y1, y2, y3, f, L::Mul(f, L::Set(0.5f))));
}

// The element path of the reads: the position in double (8192 x is exact in float too), the
// index from the 64-bit truncation reduced to the cycle, as the baseline's element path has it.
struct TablePosition {
  int32_t index;
  float fraction;
};

inline TablePosition PositionOf(float phase) {
  const __m128d y = _mm_set_sd(static_cast<double>(phase) * kWavetableSize);
  const __m128d whole = _mm_round_sd(y, y, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const int32_t index = static_cast<int32_t>(_mm_cvttsd_si64(y) & kIndexMask);
  return {index, static_cast<float>(_mm_cvtsd_f64(_mm_sub_sd(y, whole)))};
}

inline float TableAt(const float* t, int32_t index, int32_t offset) {
  return t[(index + offset) & kIndexMask];
}

inline float LinearOne(const float* t, float phase) {
  const TablePosition p = PositionOf(phase);
  const float a = t[p.index];
  return Scalar::MulAdd(p.fraction, TableAt(t, p.index, 1) - a, a);
}

// The element path's grouping of the cubic: the polynomial from its highest term inward.
inline float CubicOne(const float* t, float phase) {
  const TablePosition p = PositionOf(phase);
  const float y0 = TableAt(t, p.index, -1);
  const float y1 = t[p.index];
  const float y2 = TableAt(t, p.index, 1);
  const float y3 = TableAt(t, p.index, 2);
  const float f = p.fraction;
  const float c3 = Scalar::MulAdd(3.0f, y1 - y2, y3 - y0);
  const float a1 = Scalar::MulSub(f, c3, Scalar::MulAdd(5.0f, y1, y3));
  const float a2 = Scalar::MulAdd(0.5f, a1, Scalar::MulAdd(2.0f, y2, y0));
  const float a3 = Scalar::MulAdd(f, a2, (y2 - y0) * 0.5f);
  return Scalar::MulAdd(f, a3, y1);
}

// The eight accumulator words' table entries, read through the guard entries (each index is
// below 8192, its neighbours t[-1] .. t[8193]).
struct WordPositions {
  FloatLanes::I index;
  FloatLanes::V fraction;
  FloatLanes::V halfFraction;
};

inline __attribute__((always_inline)) WordPositions OfWords(FloatLanes::I words) {
  using F = FloatLanes;
  const F::V steps = F::IntToFloat(F::IntAnd(words, F::IntSet(static_cast<int32_t>(kFractionMask))));
  return {F::template ShiftRight<kFractionBits>(words), F::Mul(steps, F::Set(kFractionScale)),
          F::Mul(steps, F::Set(kHalfFractionScale))};
}

}  // namespace

void WavetableReadLinear(const float* const* table, float* out, const float* phase, int32_t count) {
  using F = FloatLanes;
  using H = HalfFloatLanes;
  if (count <= 0) return;
  const float* const t = *table;
  int32_t k = 0;
  for (; k + 2 * F::kLanes <= count; k += 2 * F::kLanes) {
    LinearVector<F>(t, out + k, phase + k);
    LinearVector<F>(t, out + k + F::kLanes, phase + k + F::kLanes);
  }
  if (k + F::kLanes <= count) {
    LinearVector<F>(t, out + k, phase + k);
    k += F::kLanes;
  }
  if (k + H::kLanes <= count) {
    LinearVector<H>(t, out + k, phase + k);
    k += H::kLanes;
  }
  if (k + QuarterFloatLanes::kLanes <= count) {
    LinearVector<QuarterFloatLanes>(t, out + k, phase + k);
    k += QuarterFloatLanes::kLanes;
  }
  for (; k < count; ++k) out[k] = LinearOne(t, phase[k]);
}

void WavetableReadCubic(const float* const* table, float* out, const float* phase, int32_t count) {
  using F = FloatLanes;
  using H = HalfFloatLanes;
  if (count <= 0) return;
  const float* const t = *table;
  int32_t k = 0;
  for (; k + F::kLanes <= count; k += F::kLanes) CubicVector<F>(t, out + k, phase + k);
  if (k + H::kLanes <= count) {
    CubicVector<H>(t, out + k, phase + k);
    k += H::kLanes;
  }
  if (k + QuarterFloatLanes::kLanes <= count) {
    CubicVector<QuarterFloatLanes>(t, out + k, phase + k);
    k += QuarterFloatLanes::kLanes;
  }
  for (; k < count; ++k) out[k] = CubicOne(t, phase[k]);
}

double PhaseRamp(float* out, double start, double increment, int32_t count) {
  using F = FloatLanes;
  const uint32_t c0 = ToFixedPhase(start);
  const uint32_t d = ToFixedPhase(increment);
  int32_t k = 0;
  if (count >= 4 * F::kLanes) {
    const int32_t passed = count - count % (4 * F::kLanes);
    F::I words = F::WordRamp(c0, d);
    const F::I advance = F::IntSet(static_cast<int32_t>(d * static_cast<uint32_t>(F::kLanes)));
    for (; k < passed; k += F::kLanes) {
      F::Store(out + k, F::WordsTimes(words, kCyclesFromFixed));
      words = F::IntAdd(words, advance);
    }
  }
  uint32_t word = c0 + static_cast<uint32_t>(k) * d;
  for (; k < count; ++k, word += d) out[k] = Scalar::ToFloat(FromFixedPhase(word));
  // The phase after the block in single precision, as the ramp's own values are.
  return static_cast<double>(static_cast<float>(word) * kFloatCyclesFromFixed);
}

double WavetableOscillatorLinear(const float* const* table, float* out, double start,
                                 double increment, int32_t count) {
  using F = FloatLanes;
  uint32_t w = ToFixedPhase(start);
  const uint32_t h = ToFixedPhase(increment);
  const float* const t = *table;
  int32_t k = 0;
  for (; k + F::kLanes <= count; k += F::kLanes, w += h * static_cast<uint32_t>(F::kLanes)) {
    const WordPositions p = OfWords(F::WordRamp(w, h));
    F::V a, b;
    F::GatherPairs(t, p.index, a, b);
    F::Store(out + k, F::MulAdd(p.fraction, F::Sub(b, a), a));
  }
  for (; k < count; ++k, w += h) {
    const float* const s = t + (w >> kFractionBits);
    out[k] = Scalar::MulAdd(static_cast<float>(w & kFractionMask) * kFractionScale, s[1] - s[0], s[0]);
  }
  return FromFixedPhase(w);
}

double WavetableOscillatorCubic(const float* const* table, float* out, double start,
                                double increment, int32_t count) {
  using F = FloatLanes;
  uint32_t w = ToFixedPhase(start);
  const uint32_t h = ToFixedPhase(increment);
  const float* const t = *table;
  int32_t k = 0;
  for (; k + F::kLanes <= count; k += F::kLanes, w += h * static_cast<uint32_t>(F::kLanes)) {
    const WordPositions p = OfWords(F::WordRamp(w, h));
    F::V y0, y1, y2, y3;
    F::GatherNeighbours(t, p.index, y0, y1, y2, y3);
    F::Store(out + k, CatmullRom<F>(y0, y1, y2, y3, p.fraction, p.halfFraction));
  }
  for (; k < count; ++k, w += h) {
    const float* const s = t + (w >> kFractionBits);
    const float steps = static_cast<float>(w & kFractionMask);
    out[k] = CatmullRomOne(s[-1], s[0], s[1], s[2], steps * kFractionScale,
                           steps * kHalfFractionScale);
  }
  return FromFixedPhase(w);
}
