// Wavetable reads and oscillators, shape transforms, and the FIR, matrix and moving-average
// kernels: each table kernel beside a plain scalar loop of the same formula, in samples (or
// output values) per second.
#include <benchmark/benchmark.h>

#include <math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/kernels/ywavetable_kernels.h"

namespace {

using benchutil::TimeBlock;

// The benchmarks come in pairs: a YVectorKernels routine and a scalar loop, given identical
// inputs. Most pairs go through a runner such as RunRead or RunShape, which fills the buffers from
// fixed seeds and takes the code under test as a callable. The phase ramp and oscillator pairs
// instead keep a phase that each block hands to the next. Table reads share the sine cycle held by
// TheTable.
constexpr int32_t kBlock = 1024;
// Wraps a table index with a bitwise and, which works only while kWavetableSize is a power of two:
// -1 becomes the last index and kWavetableSize becomes 0.
constexpr int32_t kMask = kWavetableSize - 1;

std::vector<float> Uniform(size_t count, uint32_t seed, float lo, float hi) {
  return benchutil::Uniform<float>(count, seed, lo, hi);
}

// One sine cycle with a guard sample before it and two after it. storage must stay declared before
// t, whose initialiser uses it. A copied Table would keep t pointing into the source's storage, so
// hand it around by reference.
struct Table {
  std::vector<float> storage = std::vector<float>(kWavetableSize + 3);
  const float* t = storage.data() + 1;
  Table() {
    for (int32_t i = 0; i < kWavetableSize; ++i) {
      storage[static_cast<size_t>(i) + 1] =
          std::sin(6.2831853f * static_cast<float>(i) / kWavetableSize);
    }
    // The guards repeat the cycle: t[-1] is the last sample, t[kWavetableSize] the first and
    // t[kWavetableSize + 1] the second, as a four-point read needs at the ends.
    storage[0] = storage[kWavetableSize];
    storage[kWavetableSize + 1] = storage[1];
    storage[kWavetableSize + 2] = storage[2];
  }
  const float* const* table() const { return &t; }
};

const Table& TheTable() {
  static const Table table;
  return table;
}

// ---- scalar forms ----

inline float ScalarLinear(const float* t, float phase) {
  const float x = phase * kWavetableSize;
  const int32_t i = static_cast<int32_t>(x);
  // The fraction is taken before the index is masked, so phases of 1 and above wrap: 1.25 reads a
  // quarter of the way in. A negative phase would truncate toward zero and give a negative f.
  const float f = x - static_cast<float>(i);
  const float a = t[i & kMask];
  return a + (t[(i + 1) & kMask] - a) * f;
}

// Horner form of a cubic that passes through b at f = 0 and c at f = 1 with slopes (c - a) / 2 and
// (d - b) / 2, so neighbouring segments join smoothly. Points 0, 0, 1, 1 at f = 0.5 give 0.5.
inline float CatmullRom(float a, float b, float c, float d, float f) {
  return ((0.5f * f * (3.0f * (b - c) - a + d) + (a + 2.0f * c - 0.5f * (5.0f * b + d))) * f +
          0.5f * (c - a)) *
             f +
         b;
}

inline float ScalarCubic(const float* t, float phase) {
  const float x = phase * kWavetableSize;
  const int32_t i = static_cast<int32_t>(x);
  const float f = x - static_cast<float>(i);
  return CatmullRom(t[(i - 1) & kMask], t[i & kMask], t[(i + 1) & kMask], t[(i + 2) & kMask], f);
}

// Turns a phase in cycles into a 32-bit fraction of a cycle, dropping whole cycles. Going through
// int64_t makes negative phases wrap: -0.25 becomes -1073741823, then 3221225473, about 0.75 of a
// cycle.
inline uint32_t Fixed(double v) {
  return static_cast<uint32_t>(static_cast<int64_t>((v - std::trunc(v)) * 4294967295.0));
}

// ---- wavetable ----

template <typename Fn>
void RunRead(benchmark::State& state, Fn read) {
  const std::vector<float> phase = Uniform(kBlock, 1, 0.0f, 1.0f);
  std::vector<float> out(kBlock);
  TimeBlock(state, kBlock, [&] {
    read(out.data(), phase.data());
    benchmark::DoNotOptimize(out.data());
  });
}

void BM_WavetableReadLinear(benchmark::State& state) {
  RunRead(state, [](float* out, const float* phase) {
    YVectorKernels::WavetableReadLinear(TheTable().table(), out, phase, kBlock);
  });
}
BENCHMARK(BM_WavetableReadLinear);

void BM_WavetableReadLinearScalar(benchmark::State& state) {
  RunRead(state, [](float* out, const float* phase) {
    const float* t = TheTable().t;
    for (int32_t k = 0; k < kBlock; ++k) out[k] = ScalarLinear(t, phase[k]);
  });
}
BENCHMARK(BM_WavetableReadLinearScalar);

void BM_WavetableReadCubic(benchmark::State& state) {
  RunRead(state, [](float* out, const float* phase) {
    YVectorKernels::WavetableReadCubic(TheTable().table(), out, phase, kBlock);
  });
}
BENCHMARK(BM_WavetableReadCubic);

void BM_WavetableReadCubicScalar(benchmark::State& state) {
  RunRead(state, [](float* out, const float* phase) {
    const float* t = TheTable().t;
    for (int32_t k = 0; k < kBlock; ++k) out[k] = ScalarCubic(t, phase[k]);
  });
}
BENCHMARK(BM_WavetableReadCubicScalar);

void BM_WavetablePhaseRamp(benchmark::State& state) {
  std::vector<float> out(kBlock);
  double phase = 0.1;
  TimeBlock(state, kBlock, out.data(),
            [&] { phase = YVectorKernels::PhaseRamp(out.data(), phase, 0.00123, kBlock); });
}
BENCHMARK(BM_WavetablePhaseRamp);

void BM_WavetablePhaseRampScalar(benchmark::State& state) {
  std::vector<float> out(kBlock);
  double phase = 0.1;
  TimeBlock(state, kBlock, out.data(), [&] {
    // The step comes to 5282809. Overflow of uint32_t is the phase wrap, and each sample is
    // computed from a0 and k alone, so no rounding builds up along the block.
    const uint32_t a0 = Fixed(phase), d = Fixed(0.00123);
    for (int32_t k = 0; k < kBlock; ++k) {
      out[static_cast<size_t>(k)] = static_cast<float>(
          static_cast<double>(a0 + static_cast<uint32_t>(k) * d) * 2.3283064370807974e-10);
    }
    // The next block starts where sample kBlock would fall: 0.1 + 1024 * 0.00123 = 1.35952, which
    // wraps to about 0.3595. The float cast keeps 24 significant bits.
    phase = static_cast<float>(a0 + kBlock * d) * 2.3283064365386963e-10f;
  });
}
BENCHMARK(BM_WavetablePhaseRampScalar);

void BM_WavetableOscillatorCubic(benchmark::State& state) {
  std::vector<float> out(kBlock);
  double phase = 0.1;
  TimeBlock(state, kBlock, out.data(), [&] {
    phase = YVectorKernels::WavetableOscillatorCubic(TheTable().table(), out.data(), phase, 0.00123,
                                                     kBlock);
  });
}
BENCHMARK(BM_WavetableOscillatorCubic);

void BM_WavetableOscillatorCubicScalar(benchmark::State& state) {
  std::vector<float> out(kBlock);
  const float* t = TheTable().t;
  double phase = 0.1;
  TimeBlock(state, kBlock, out.data(), [&] {
    uint32_t a = Fixed(phase);
    const uint32_t d = Fixed(0.00123);
    for (int32_t k = 0; k < kBlock; ++k, a += d) {
      // The top 13 bits select one of 8192 samples and the low 19 bits, scaled by 2^-19, are the
      // fraction. No mask is needed because s[-1] and s[2] reach no further than the guard
      // samples.
      const float* s = t + (a >> 19);
      out[static_cast<size_t>(k)] = CatmullRom(
          s[-1], s[0], s[1], s[2], static_cast<float>(a & 0x7FFFF) * 1.9073486328125e-06f);
    }
    phase = a * 2.3283064370807974e-10;
  });
}
BENCHMARK(BM_WavetableOscillatorCubicScalar);

// ---- shape transforms ----

using ShapeFn = void (*)(const float* const*, float*, const float*, const float*, int32_t, int32_t,
                         uint8_t);

template <typename Fn>
void RunShape(benchmark::State& state, Fn shape) {
  const std::vector<float> phase = Uniform(kBlock, 2, 0.0f, 1.0f);
  const std::vector<float> param = Uniform(kBlock, 3, 0.0f, 1.0f);
  std::vector<float> out(kBlock);
  TimeBlock(state, kBlock, [&] {
    shape(out.data(), phase.data(), param.data());
    benchmark::DoNotOptimize(out.data());
  });
}

void RunShapeKernel(benchmark::State& state, ShapeFn kernel) {
  RunShape(state, [kernel](float* out, const float* phase, const float* param) {
    kernel(TheTable().table(), out, phase, param, 0, kBlock, 0);
  });
}

void BM_ShapeSkew(benchmark::State& state) { RunShapeKernel(state, &YVectorKernels::ShapeSkew); }
BENCHMARK(BM_ShapeSkew);

void BM_ShapeSkewScalar(benchmark::State& state) {
  RunShape(state, [](float* out, const float* phase, const float* param) {
    const float* t = TheTable().t;
    for (int32_t k = 0; k < kBlock; ++k) {
      const float phi = phase[k];
      // w runs from 0.01 to 0.99, so neither division below meets zero. Phases up to w are spread
      // over the first half of the cycle, the rest over the second: param 0.25 gives w = 0.255,
      // and phi 0.1275 reads at 0.25.
      const float w = 0.01f + 0.98f * param[k];
      const float s = phi <= w ? 0.5f * phi / w : 0.5f + 0.5f * (phi - w) / (1.0f - w);
      out[k] = ScalarLinear(t, s);
    }
  });
}
BENCHMARK(BM_ShapeSkewScalar);

void BM_ShapeChirpHann(benchmark::State& state) {
  RunShapeKernel(state, &YVectorKernels::ShapeChirpHann);
}
BENCHMARK(BM_ShapeChirpHann);

void BM_ShapeChirpHannScalar(benchmark::State& state) {
  RunShape(state, [](float* out, const float* phase, const float* param) {
    const float* t = TheTable().t;
    for (int32_t k = 0; k < kBlock; ++k) {
      const float phi = phase[k];
      // The read phase can pass 1 and is wrapped by ScalarLinear: phi 0.5 with param 1 gives 4.25,
      // read at 0.25. The cosine window is 0 at phi 0 and 1, fading out the ends of the sweep.
      out[k] = ScalarLinear(t, phi + 15.0f * param[k] * (phi * phi)) *
               (0.5f - 0.5f * cosf(6.2831855f * phi));
    }
  });
}
BENCHMARK(BM_ShapeChirpHannScalar);

void BM_ShapePower(benchmark::State& state) { RunShapeKernel(state, &YVectorKernels::ShapePower); }
BENCHMARK(BM_ShapePower);

void BM_ShapePowerScalar(benchmark::State& state) {
  RunShape(state, [](float* out, const float* phase, const float* param) {
    const float* t = TheTable().t;
    for (int32_t k = 0; k < kBlock; ++k) {
      const float y = ScalarLinear(t, phase[k]);
      // 4.321928 is log2(20), so the exponent runs from 1/20 at param 0, through 1 at 0.5, to 20
      // at 1.
      const float g = exp2f(4.321928f * (2.0f * param[k] - 1.0f));
      // The power is taken of the magnitude and the sign restored, since powf of a negative base
      // with a fractional exponent returns NaN.
      out[k] = copysignf(powf(fabsf(y), g), y);
    }
  });
}
BENCHMARK(BM_ShapePowerScalar);

void BM_ShapeSelfLookup(benchmark::State& state) {
  RunShapeKernel(state, &YVectorKernels::ShapeSelfLookup);
}
BENCHMARK(BM_ShapeSelfLookup);

void BM_ShapeSelfLookupScalar(benchmark::State& state) {
  RunShape(state, [](float* out, const float* phase, const float* param) {
    const float* t = TheTable().t;
    for (int32_t k = 0; k < kBlock; ++k) {
      const float y = ScalarLinear(t, phase[k]);
      // The first read, moved from [-1, 1] to [0, 1], becomes the phase of the second: y = 0 reads
      // at 0.5, and y = 1 wraps to the first sample.
      const float z = ScalarLinear(t, std::min(std::max(0.5f * y + 0.5f, 0.0f), 1.0f));
      out[k] = y + (z - y) * param[k];
    }
  });
}
BENCHMARK(BM_ShapeSelfLookupScalar);

void BM_ShapeSelfModulateTwice(benchmark::State& state) {
  RunShapeKernel(state, &YVectorKernels::ShapeSelfModulateTwice);
}
BENCHMARK(BM_ShapeSelfModulateTwice);

void BM_ShapeSelfModulateTwiceScalar(benchmark::State& state) {
  RunShape(state, [](float* out, const float* phase, const float* param) {
    const float* t = TheTable().t;
    for (int32_t k = 0; k < kBlock; ++k) {
      // m runs from 0.5 to 2.5. The clamped value plus 1 spans 0 to 2, so the phase covers one
      // cycle at param 0 and five at param 1.
      const float m = 2.0f * (param[k] * param[k]) + 0.5f;
      const float y = ScalarLinear(t, phase[k]);
      const float y1 = ScalarLinear(t, (std::min(std::max(y, -1.0f), 1.0f) + 1.0f) * m);
      out[k] = ScalarLinear(t, (std::min(std::max(y1, -1.0f), 1.0f) + 1.0f) * m);
    }
  });
}
BENCHMARK(BM_ShapeSelfModulateTwiceScalar);

// ---- FIR, matrix product, moving average ----

constexpr int32_t kTaps = 256;
constexpr int32_t kFirBlock = 512;

template <typename Fn>
void RunFir(benchmark::State& state, Fn fir) {
  const std::vector<float> x = Uniform(kTaps + kFirBlock, 4, -1.0f, 1.0f);
  const std::vector<float> h = Uniform(kTaps, 5, -0.1f, 0.1f);
  std::vector<float> y(kFirBlock, 0.0f);
  TimeBlock(state, kFirBlock, [&] {
    // x starts kTaps samples into its buffer so that x[j - k] can reach back 255 samples before
    // the block.
    fir(x.data() + kTaps, y.data(), h.data());
    benchmark::DoNotOptimize(y.data());
  });
}

void BM_FirAccumulate(benchmark::State& state) {
  RunFir(state, [](const float* x, float* y, const float* h) {
    YVectorKernels::FirAccumulate(x, y, kFirBlock, h, kTaps);
  });
}
BENCHMARK(BM_FirAccumulate);

void BM_FirAccumulateScalar(benchmark::State& state) {
  RunFir(state, [](const float* x, float* y, const float* h) {
    for (int32_t j = 0; j < kFirBlock; ++j) {
      float sum = 0.0f;
      for (int32_t k = 0; k < kTaps; ++k) sum += h[k] * x[j - k];
      y[j] += sum;
    }
  });
}
BENCHMARK(BM_FirAccumulateScalar);

template <typename Fn>
void RunMatrix(benchmark::State& state, Fn multiply) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const std::vector<float> a = Uniform(static_cast<size_t>(n * n), 6, -1.0f, 1.0f);
  const std::vector<float> b = Uniform(static_cast<size_t>(n * n), 7, -1.0f, 1.0f);
  std::vector<float> c(static_cast<size_t>(n * n));
  for (auto _ : state) {
    multiply(c.data(), a.data(), b.data(), n);
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
  // Counts output values, not multiply-adds: n = 8 gives 64 items for 512 products.
  state.SetItemsProcessed(state.iterations() * n * n);
}

void BM_FirMatrixMultiply(benchmark::State& state) {
  RunMatrix(state, [](float* c, const float* a, const float* b, int32_t n) {
    YVectorKernels::MatrixMultiply(c, a, b, n);
  });
}
BENCHMARK(BM_FirMatrixMultiply)->Arg(8)->Arg(16);

void BM_FirMatrixMultiplyScalar(benchmark::State& state) {
  RunMatrix(state, [](float* c, const float* a, const float* b, int32_t n) {
    for (int32_t r = 0; r < n; ++r) {
      for (int32_t col = 0; col < n; ++col) {
        float sum = 0.0f;
        for (int32_t k = 0; k < n; ++k) sum += a[r * n + k] * b[k * n + col];
        c[r * n + col] = sum;
      }
    }
  });
}
BENCHMARK(BM_FirMatrixMultiplyScalar)->Arg(8)->Arg(16);

constexpr int32_t kSpectrum = 2048;
constexpr int32_t kWindow = 9;

template <typename Fn>
void RunAverage(benchmark::State& state, Fn average) {
  const std::vector<float> src = Uniform(kSpectrum, 8, 0.0f, 1.0f);
  std::vector<float> dst(kSpectrum);
  TimeBlock(state, kSpectrum, [&] {
    average(dst.data(), src.data());
    benchmark::DoNotOptimize(dst.data());
  });
}

void BM_FirMovingAverage(benchmark::State& state) {
  RunAverage(state, [](float* dst, const float* src) {
    YVectorKernels::MovingAverage(dst, src, kSpectrum, kWindow, true);
  });
}
BENCHMARK(BM_FirMovingAverage);

void BM_FirMovingAverageScalar(benchmark::State& state) {
  RunAverage(state, [](float* dst, const float* src) {
    // With a window of 9, back is 4 and ahead is 5: left sums src[j - 4] to src[j - 1] and right
    // sums src[j] to src[j + 4].
    const int32_t back = kWindow / 2, ahead = (kWindow + 1) / 2;
    double right = 0.0, left = 0.0;
    for (int32_t k = 0; k < std::min(ahead, kSpectrum); ++k) right += src[k];
    right = static_cast<float>(right);
    const float scale = static_cast<float>(1.0 / kWindow);
    for (int32_t j = 0; j < kSpectrum; ++j) {
      // The divisor is the full window even at the ends, so an input of all ones gives 5/9 at
      // dst[0] and reaches about 1 at dst[4]. The floor at 0 catches a running sum that rounding
      // has taken below zero.
      dst[j] = std::max(static_cast<float>(left + right) * scale, 0.0f);
      // Both sums slide on by one sample; near the start nothing leaves left, and near the end
      // nothing enters right.
      left += j >= back ? static_cast<float>(src[j] - src[j - back]) : src[j];
      right += j + ahead < kSpectrum ? static_cast<float>(src[j + ahead] - src[j]) : -src[j];
    }
  });
}
BENCHMARK(BM_FirMovingAverageScalar);

}  // namespace
