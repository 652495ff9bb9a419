// Biquad and IIR filter kernels through the table, beside plain scalar loops of the same
// recurrences (with the same limit), in samples per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "bench_util.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/ybiquad.h"

namespace {

constexpr int32_t kBlock = 1024;

using benchutil::FlushDenormals;
using benchutil::TimeBlock;

template <typename T>
std::vector<T> Noise(size_t count) {
  return benchutil::Noise<T>(count, 12345);
}

inline double ScalarLimit(double y) { return std::max(std::min(y, 100000.0), -100000.0); }

// The plain loop: one sample at a time, the limit as min and max.
template <typename Sample>
void ScalarSection(const YBiquad& f, YBiquadState& s, const Sample* in, Sample* out, int32_t n) {
  double y1 = s.y1, x1 = s.x1, y2 = s.y2, x2 = s.x2;
  for (int32_t i = 0; i < n; ++i) {
    const double x = in[i];
    const double y = ScalarLimit(f.b0 * x + f.fa1 * y1 + f.b1 * x1 + f.fa2 * y2 + f.b2 * x2);
    out[i] = static_cast<Sample>(y);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
  }
  s = {y1, x1, y2, x2};
}

// The oversampler's cascade: ten Butterworth low-pass sections at 20 kHz, 384 kHz.
struct Oversampler {
  Oversampler() {
    for (int32_t k = 0; k < 10; ++k) {
      filters[k].Setup(YBiquadType::LowPass, 0, 20000, 384000, ButterworthQTable[9].q[k]);
    }
  }
  YBiquad filters[10];
  YBiquadState states[10] = {};
};

// One peak section over a block: the table kernel or the plain loop.
template <typename Sample, bool kPlain>
void BM_BiquadSection(benchmark::State& state) {
  FlushDenormals();
  YBiquad f;
  f.Setup(YBiquadType::Peak, 6, 1000, 48000, 1.5);
  YBiquadState s{};
  const std::vector<Sample> in = Noise<Sample>(kBlock);
  std::vector<Sample> out(kBlock);
  TimeBlock(state, kBlock, out.data(), [&] {
    if constexpr (kPlain) {
      ScalarSection(f, s, in.data(), out.data(), kBlock);
    } else if constexpr (std::is_same_v<Sample, float>) {
      YVectorKernels::ProcessBiquad(&f, &s, in.data(), out.data(), kBlock);
    } else {
      YVectorKernels::ProcessBiquadDouble(&f, &s, in.data(), out.data(), kBlock);
    }
  });
}
BENCHMARK_TEMPLATE(BM_BiquadSection, float, false)->Name("BM_BiquadSectionFloat");
BENCHMARK_TEMPLATE(BM_BiquadSection, float, true)->Name("BM_BiquadScalarSectionFloat");
BENCHMARK_TEMPLATE(BM_BiquadSection, double, false)->Name("BM_BiquadSectionDouble");
BENCHMARK_TEMPLATE(BM_BiquadSection, double, true)->Name("BM_BiquadScalarSectionDouble");

// Argument: 0 runs every section singly, 1 merges them in pairs. Blocks of 7 take the short
// path: each sample through four stages at once.
template <int32_t kLength>
void BM_BiquadCascade10(benchmark::State& state) {
  FlushDenormals();
  auto o = std::make_unique<Oversampler>();
  o->filters[0].pairing = static_cast<uint8_t>(state.range(0));
  const std::vector<float> in = Noise<float>(kLength);
  std::vector<float> out(kLength);
  TimeBlock(state, kLength, out.data(), [&] {
    YVectorKernels::ProcessBiquadCascade(o->filters, o->states, 10, in.data(), out.data(), kLength,
                                         true);
  });
}
BENCHMARK_TEMPLATE(BM_BiquadCascade10, kBlock)->Name("BM_BiquadCascade10")->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(BM_BiquadCascade10, 7)->Name("BM_BiquadCascade10Short")->Arg(0)->Arg(1);

// The plain cascade: the block in double, stage after stage, one sample at a time.
void BM_BiquadScalarCascade10(benchmark::State& state) {
  FlushDenormals();
  auto o = std::make_unique<Oversampler>();
  const std::vector<float> in = Noise<float>(kBlock);
  std::vector<float> out(kBlock);
  std::vector<double> work(kBlock);
  TimeBlock(state, kBlock, out.data(), [&] {
    std::copy(in.begin(), in.end(), work.begin());
    for (int32_t k = 0; k < 10; ++k) {
      ScalarSection(o->filters[k], o->states[k], work.data(), work.data(), kBlock);
    }
    std::copy(work.begin(), work.end(), out.begin());
  });
}
BENCHMARK(BM_BiquadScalarCascade10);

void BM_BiquadPair(benchmark::State& state) {
  FlushDenormals();
  auto o = std::make_unique<Oversampler>();
  YBiquadCombined* section = o->filters[0].GetCombined(&o->filters[1], nullptr, nullptr);
  YBiquadPairState s{};
  const std::vector<double> in = Noise<double>(kBlock);
  std::vector<double> buffer(kBlock);
  TimeBlock(state, kBlock, buffer.data(), [&] {
    // Fresh input each time: filtering the same buffer over and over would drive the
    // resonant sections into the limit.
    std::copy(in.begin(), in.end(), buffer.begin());
    YVectorKernels::ProcessBiquadPair(section, &s, buffer.data(), kBlock);
  });
}
BENCHMARK(BM_BiquadPair);

// The plain fourth-order loop, limited.
void BM_BiquadScalarPair(benchmark::State& state) {
  FlushDenormals();
  auto o = std::make_unique<Oversampler>();
  const YBiquadCombined& c = *o->filters[0].GetCombined(&o->filters[1], nullptr, nullptr);
  double x1 = 0, x2 = 0, x3 = 0, x4 = 0, y1 = 0, y2 = 0, y3 = 0, y4 = 0;
  const std::vector<double> in = Noise<double>(kBlock);
  std::vector<double> buffer(kBlock);
  TimeBlock(state, kBlock, buffer.data(), [&] {
    std::copy(in.begin(), in.end(), buffer.begin());
    for (int32_t i = 0; i < kBlock; ++i) {
      const double x = buffer[static_cast<size_t>(i)];
      const double y = ScalarLimit(c.b0 * x + c.b1 * x1 + c.b2 * x2 + c.b3 * x3 + c.b4 * x4 +
                                   c.fa1 * y1 + c.fa2 * y2 + c.fa3 * y3 + c.fa4 * y4);
      buffer[static_cast<size_t>(i)] = y;
      x4 = x3;
      x3 = x2;
      x2 = x1;
      x1 = x;
      y4 = y3;
      y3 = y2;
      y2 = y1;
      y1 = y;
    }
  });
}
BENCHMARK(BM_BiquadScalarPair);

void BM_BiquadOnePoleSmooth(benchmark::State& state) {
  FlushDenormals();
  const std::vector<float> in = Noise<float>(kBlock);
  std::vector<float> out(kBlock);
  double s = 0;
  TimeBlock(state, kBlock, out.data(), [&] {
    s = YVectorKernels::OnePoleSmooth(out.data(), in.data(), kBlock, 0.01, 0.99, s);
  });
}
BENCHMARK(BM_BiquadOnePoleSmooth);

void BM_BiquadScalarOnePoleSmooth(benchmark::State& state) {
  FlushDenormals();
  const std::vector<float> in = Noise<float>(kBlock);
  std::vector<float> out(kBlock);
  double s = 0;
  TimeBlock(state, kBlock, out.data(), [&] {
    for (int32_t i = 0; i < kBlock; ++i) {
      s = 0.99 * s + 0.01 * in[static_cast<size_t>(i)];
      out[static_cast<size_t>(i)] = static_cast<float>(s);
    }
  });
}
BENCHMARK(BM_BiquadScalarOnePoleSmooth);

}  // namespace
