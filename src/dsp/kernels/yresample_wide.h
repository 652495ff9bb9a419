// The width-generic builds of the cubic resampler and the spectral tilt, written over the
// vector-width policies and the vector approximations (ywide_math.h), included inside a wide
// build's namespace after them. Both run full vectors, then one half vector, then single
// elements; the single elements use the runtime's logf and expf and the same fused steps.
#pragma once

#include "dsp/kernels/ywide_cubic.h"

namespace {

// Outputs whose read positions stay on the stack; longer blocks take them from the heap.
constexpr int32_t kStackPositions = 1024;
// Bins whose frequency ratios are prepared at once.
constexpr int32_t kTiltRun = 1024;

// Owns the heap positions of a long block. Nothing of the standard library is instantiated in
// a wide build (its copy could stand in for the baseline's), so this is its own small owner.
struct HeapPositions {
  int64_t* data = nullptr;
  HeapPositions() = default;
  HeapPositions(const HeapPositions&) = delete;
  HeapPositions& operator=(const HeapPositions&) = delete;
  ~HeapPositions() { delete[] data; }
};

// Samples to 32.32 fixed point, truncated toward zero with the processor's conversion (out of
// range and NaN give the integer indefinite instead of undefined behaviour).
inline int64_t ToFixedPosition(double samples) {
  return _mm_cvttsd_si64(_mm_set_sd(samples * 4294967296.0));
}

// One vector of outputs at positions p[0 ..]: consecutive sample indices load the four point
// vectors straight from the source, any other spacing fetches every point on its own.
template <typename L>
inline __attribute__((always_inline)) void ResampleVector(float* out, const int64_t* p,
                                                          const float* source) {
  using V = typename L::V;
  using I = typename L::I;
  I index;
  I fractionBits;
  L::SplitPositions(p, index, fractionBits);
  const int32_t first = L::FirstLane(index);
  V y0, y1, y2, y3;
  if (int64_t{L::LastLane(index)} - first == L::kLanes - 1) {
    const float* const run = source + first;
    y0 = L::Load(run - 1);
    y1 = L::Load(run);
    y2 = L::Load(run + 1);
    y3 = L::Load(run + 2);
  } else {
    L::GatherNeighbours(source, index, y0, y1, y2, y3);
  }
  // The unsigned fraction: its low 31 bits as a signed integer, 2^31 added where the top bit
  // is set.
  const V low = L::IntToFloat(L::IntAnd(fractionBits, L::IntSet(0x7FFFFFFF)));
  const V top = L::IntLess(fractionBits, L::IntSet(0));
  const V fraction = L::Add(low, L::And(top, L::Set(2147483648.0f)));
  const V t = L::Mul(fraction, L::Set(2.3283064365386963e-10f));       // 2^-32
  const V halfT = L::Mul(fraction, L::Set(1.16415321826934814e-10f));  // 2^-33
  L::Store(out, CatmullRom<L>(y0, y1, y2, y3, t, halfT));
}

inline float ResampleOne(int64_t position, const float* source) {
  const int32_t index = static_cast<int32_t>(position >> 32);
  const uint32_t bits = static_cast<uint32_t>(position);
  float fraction = static_cast<float>(static_cast<int32_t>(bits & 0x7FFFFFFFu));
  if ((bits & 0x80000000u) != 0) fraction += 2147483648.0f;
  const float* const s = source + index;
  return CatmullRomOne(s[-1], s[0], s[1], s[2], fraction * 2.3283064365386963e-10f,
                       fraction * 1.16415321826934814e-10f);
}

}  // namespace

void ResampleCubic(float* out, int32_t count, const float* source, int32_t limit, double start,
                   double step) {
  if (count <= 0) return;
  alignas(64) int64_t stackPositions[kStackPositions];
  HeapPositions heap;
  int64_t* positions = stackPositions;
  if (count > kStackPositions) {
    heap.data = new int64_t[static_cast<size_t>(count)];
    positions = heap.data;
  }
  int32_t n = 0;
  baseline::FixedPositionRamp(positions, count, ToFixedPosition(start), ToFixedPosition(step),
                              int64_t{limit} * kFixedPositionOne, &n);
  int32_t k = 0;
  for (; k + FloatLanes::kLanes <= n; k += FloatLanes::kLanes) {
    ResampleVector<FloatLanes>(out + k, positions + k, source);
  }
  if (k + HalfFloatLanes::kLanes <= n) {
    ResampleVector<HalfFloatLanes>(out + k, positions + k, source);
    k += HalfFloatLanes::kLanes;
  }
  if (k + QuarterFloatLanes::kLanes <= n) {
    ResampleVector<QuarterFloatLanes>(out + k, positions + k, source);
    k += QuarterFloatLanes::kLanes;
  }
  for (; k < n; ++k) out[k] = ResampleOne(positions[k], source);
  // Past the limit the block ends in silence.
  for (int32_t i = n; i < count; ++i) out[i] = 0.0f;
}

void SpectralTilt(float* out, const float* in, int32_t n, double tilt, double sampleRate) {
  if (n <= 0) return;
  using F = FloatLanes;
  using H = HalfFloatLanes;
  using Q = QuarterFloatLanes;
  using D = DoubleLanes;
  // tilt dB per octave as a power of the ratio to 20 Hz: log2(10) / 20.
  const float k = static_cast<float>(tilt * 0.16609640474436813);
  // Bin i of n lies at i * sampleRate / (2n) Hz, i * sampleRate / (40n) times 20 Hz.
  const double c = 1.0 / (40.0 * static_cast<double>(n));
  const D::V perBin = D::Set(sampleRate * c);
  alignas(64) float ratio[kTiltRun];
  for (int32_t s = 0; s < n; s += kTiltRun) {
    const int32_t length = n - s < kTiltRun ? n - s : kTiltRun;
    int32_t j = 0;
    for (; j + D::kLanes <= length; j += D::kLanes) {
      D::StoreFloats(ratio + j, D::Mul(perBin, D::Iota(s + j)));
    }
    for (; j < length; ++j) {
      ratio[j] = static_cast<float>(c * (static_cast<double>(s + j) * sampleRate));
    }

    const float* const x = in + s;
    float* const y = out + s;
    j = 0;
    // A ratio of 1 or less (20 Hz and below), or a NaN ratio, gives log 0 and gain 1.
    for (; j + F::kLanes <= length; j += F::kLanes) {
      const F::V m = F::Max(F::Load(ratio + j), F::Set(1.0f));
      F::Store(y + j, F::Mul(F::Load(x + j), VectorExp<F>(F::Mul(F::Set(k), VectorLog<F>(m)))));
    }
    if (j + H::kLanes <= length) {
      const H::V m = H::Max(H::Load(ratio + j), H::Set(1.0f));
      H::Store(y + j, H::Mul(H::Load(x + j), VectorExp<H>(H::Mul(H::Set(k), VectorLog<H>(m)))));
      j += H::kLanes;
    }
    if (j + Q::kLanes <= length) {
      const Q::V m = Q::Max(Q::Load(ratio + j), Q::Set(1.0f));
      Q::Store(y + j, Q::Mul(Q::Load(x + j), VectorExp<Q>(Q::Mul(Q::Set(k), VectorLog<Q>(m)))));
      j += Q::kLanes;
    }
    for (; j < length; ++j) {
      const float m = ratio[j] > 1.0f ? ratio[j] : 1.0f;
      y[j] = x[j] * ::expf(k * ::logf(m));
    }
  }
}
