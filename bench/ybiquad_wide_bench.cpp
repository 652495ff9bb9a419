// The AVX2 builds of the biquad family and the waveshaper kernels beside their baseline builds,
// called directly, in samples per second; and the oversampler's cascade of ten sections beside
// this processor's throughput bound for the same arithmetic.
//
// The bound: ten sections cost five multiply-adds per sample each. With the sections
// independent (nothing waiting on a recurrence or on the section before), the processor runs
// them at its fused multiply-add throughput; the bound kernel does exactly that many
// multiply-adds per sample, four doubles per instruction, with every sum independent of the
// others. BM_WideBiquadCascade10Bound_* reports ratio_to_bound: the cascade's time per sample
// over the bound kernel's, both timed in alternating runs of the thread's CPU time (median of
// five). The bound is measured on this processor in the same run, never assumed. The goal is a
// ratio within 1.5. The AVX-512 runs show the build a level-9 processor runs (the same
// four-lane source with twice the registers). A processor below the AVX2 level skips the AVX2
// runs, one below level 9 the AVX-512 runs.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <type_traits>
#include <vector>

#include "bench_util.h"
#include "core/ysystem.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/ybiquad.h"
#include "dsp/ywaveshaper.h"

namespace {

using benchutil::FlushDenormals;
using benchutil::TimeBlock;

constexpr int32_t kBlock = 1024;
constexpr int32_t kSections = 10;

bool HasAvx2() { return GetProcessorLevel() >= 8; }
bool HasAvx512() { return GetProcessorLevel() > 8; }

// The cascade's builds: baseline, AVX2 and AVX-512 (the build a level-9 processor runs).
enum class Build { Baseline, Avx2, Avx512 };

// The oversampler's cascade: ten Butterworth low-pass sections at 20 kHz, 384 kHz.
struct Oversampler {
  explicit Oversampler(bool pairing) {
    for (int32_t k = 0; k < kSections; ++k) {
      filters[k].Setup(YBiquadType::LowPass, 0, 20000, 384000, ButterworthQTable[9].q[k]);
    }
    filters[0].pairing = pairing ? 1 : 0;
  }
  YBiquad filters[kSections];
  YBiquadState states[kSections] = {};
};

using CascadeFn = decltype(&ykernels::baseline::ProcessBiquadCascade);

CascadeFn Cascade(Build build) {
  switch (build) {
    case Build::Avx2:
      return &ykernels::avx2::ProcessBiquadCascade;
    case Build::Avx512:
      return &ykernels::avx512::ProcessBiquadCascade;
    default:
      return &ykernels::baseline::ProcessBiquadCascade;
  }
}

// Whether this processor runs the build; if not, the benchmark says so and skips.
bool CanRun(benchmark::State& state, Build build) {
  if (build == Build::Avx2 && !HasAvx2()) {
    state.SkipWithError("this processor cannot run the AVX2 builds");
    return false;
  }
  if (build == Build::Avx512 && !HasAvx512()) {
    state.SkipWithError("this processor cannot run the AVX-512 builds");
    return false;
  }
  return true;
}

// Ten independent five-term sums per sample: out[k][n] = sum over j of c[k][j] x[n - j]. The
// sums land in small rows that stay in the first-level cache (the last 64 samples of each,
// rows 72 doubles apart), so that the stores never hold the multiply-adds back.
constexpr int32_t kBoundRow = 72;
__attribute__((target("avx2,fma"))) void BoundKernel(const double* x, double* out, const double* c,
                                                     int32_t n) {
  for (int32_t i = 4; i + 4 <= n; i += 4) {
    const __m256d x0 = _mm256_loadu_pd(x + i);
    const __m256d x1 = _mm256_loadu_pd(x + i - 1);
    const __m256d x2 = _mm256_loadu_pd(x + i - 2);
    const __m256d x3 = _mm256_loadu_pd(x + i - 3);
    const __m256d x4 = _mm256_loadu_pd(x + i - 4);
    for (int32_t k = 0; k < kSections; ++k) {
      const double* const ck = c + 5 * k;
      __m256d s = _mm256_mul_pd(_mm256_broadcast_sd(ck), x0);
      s = _mm256_fmadd_pd(_mm256_broadcast_sd(ck + 1), x1, s);
      s = _mm256_fmadd_pd(_mm256_broadcast_sd(ck + 2), x2, s);
      s = _mm256_fmadd_pd(_mm256_broadcast_sd(ck + 3), x3, s);
      s = _mm256_fmadd_pd(_mm256_broadcast_sd(ck + 4), x4, s);
      _mm256_storeu_pd(out + k * kBoundRow + (i & 63), s);
    }
  }
}

struct BoundData {
  std::vector<double> x = benchutil::Noise<double>(kBlock, 3);
  std::vector<double> out = std::vector<double>(static_cast<size_t>(kSections) * kBoundRow);
  std::vector<double> c = benchutil::Noise<double>(5 * kSections, 4);
  void Run() { BoundKernel(x.data(), out.data(), c.data(), kBlock); }
};

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// CPU time of this thread per call (the machine may be busy with other work).
template <typename Body>
double SecondsPerCall(Body body, int32_t calls) {
  const double start = ThreadSeconds();
  for (int32_t i = 0; i < calls; ++i) {
    body();
    benchmark::ClobberMemory();
  }
  return (ThreadSeconds() - start) / calls;
}

// The cascade over one block, in place (as the oversampler runs it); argument 1 pairs.
void RunCascade10(benchmark::State& state, Build build) {
  if (!CanRun(state, build)) return;
  FlushDenormals();
  auto o = std::make_unique<Oversampler>(state.range(0) != 0);
  const std::vector<float> in = benchutil::Noise<float>(kBlock, 12345);
  std::vector<float> buffer(kBlock);
  const CascadeFn cascade = Cascade(build);
  TimeBlock(state, kBlock, [&] {
    std::copy(in.begin(), in.end(), buffer.begin());
    cascade(o->filters, o->states, kSections, buffer.data(), buffer.data(), kBlock, true);
  });
}

void BM_WideBiquadCascade10_Baseline(benchmark::State& state) { RunCascade10(state, Build::Baseline); }
void BM_WideBiquadCascade10_Avx2(benchmark::State& state) { RunCascade10(state, Build::Avx2); }
void BM_WideBiquadCascade10_Avx512(benchmark::State& state) { RunCascade10(state, Build::Avx512); }
BENCHMARK(BM_WideBiquadCascade10_Baseline)->Arg(0)->Arg(1);
BENCHMARK(BM_WideBiquadCascade10_Avx2)->Arg(0)->Arg(1);
BENCHMARK(BM_WideBiquadCascade10_Avx512)->Arg(0)->Arg(1);

// The bound kernel alone, in samples per second.
void BM_WideBiquadBound(benchmark::State& state) {
  if (!HasAvx2()) {
    state.SkipWithError("this processor cannot run the AVX2 bound kernel");
    return;
  }
  BoundData d;
  TimeBlock(state, kBlock, [&] { d.Run(); });
}
BENCHMARK(BM_WideBiquadBound);

// The cascade's time beside the bound's, alternating, median of five ratios.
void RunRatio(benchmark::State& state, Build build) {
  if (!HasAvx2()) {
    state.SkipWithError("this processor cannot run the AVX2 bound kernel");
    return;
  }
  if (!CanRun(state, build)) return;
  FlushDenormals();
  auto o = std::make_unique<Oversampler>(state.range(0) != 0);
  const std::vector<float> in = benchutil::Noise<float>(kBlock, 12345);
  std::vector<float> buffer(kBlock);
  const CascadeFn cascade = Cascade(build);
  BoundData bound;
  const auto runCascade = [&] {
    std::copy(in.begin(), in.end(), buffer.begin());
    cascade(o->filters, o->states, kSections, buffer.data(), buffer.data(), kBlock, true);
  };
  const auto runBound = [&] { bound.Run(); };
  std::vector<double> ratios;
  for (auto _ : state) {
    ratios.clear();
    for (int32_t trial = 0; trial < 5; ++trial) {
      const double c = SecondsPerCall(runCascade, 500);
      const double b = SecondsPerCall(runBound, 500);
      ratios.push_back(c / b);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_to_bound"] = ratios[2];
}

void BM_WideBiquadCascade10Bound_Baseline(benchmark::State& state) { RunRatio(state, Build::Baseline); }
void BM_WideBiquadCascade10Bound_Avx2(benchmark::State& state) { RunRatio(state, Build::Avx2); }
void BM_WideBiquadCascade10Bound_Avx512(benchmark::State& state) { RunRatio(state, Build::Avx512); }
BENCHMARK(BM_WideBiquadCascade10Bound_Baseline)->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK(BM_WideBiquadCascade10Bound_Avx2)->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK(BM_WideBiquadCascade10Bound_Avx512)->Arg(0)->Arg(1)->Iterations(3);

// ---- one section, a merged pair, the smoother ----

template <bool kAvx2, typename Sample>
void RunSection(benchmark::State& state) {
  if (kAvx2 && !HasAvx2()) {
    state.SkipWithError("this processor cannot run the AVX2 builds");
    return;
  }
  FlushDenormals();
  YBiquad f;
  f.Setup(YBiquadType::Peak, 6, 1000, 48000, 1.5);
  YBiquadState s{};
  const std::vector<Sample> in = benchutil::Noise<Sample>(kBlock, 5);
  std::vector<Sample> out(kBlock);
  TimeBlock(state, kBlock, out.data(), [&] {
    if constexpr (std::is_same_v<Sample, float>) {
      (kAvx2 ? &ykernels::avx2::ProcessBiquad : &ykernels::baseline::ProcessBiquad)(&f, &s, in.data(), out.data(),
                                                                                     kBlock);
    } else {
      (kAvx2 ? &ykernels::avx2::ProcessBiquadDouble : &ykernels::baseline::ProcessBiquadDouble)(
          &f, &s, in.data(), out.data(), kBlock);
    }
  });
}
BENCHMARK_TEMPLATE(RunSection, false, float)->Name("BM_WideBiquadSection_Baseline");
BENCHMARK_TEMPLATE(RunSection, true, float)->Name("BM_WideBiquadSection_Avx2");
BENCHMARK_TEMPLATE(RunSection, false, double)->Name("BM_WideBiquadSectionDouble_Baseline");
BENCHMARK_TEMPLATE(RunSection, true, double)->Name("BM_WideBiquadSectionDouble_Avx2");

template <bool kAvx2>
void RunPair(benchmark::State& state) {
  if (kAvx2 && !HasAvx2()) {
    state.SkipWithError("this processor cannot run the AVX2 builds");
    return;
  }
  FlushDenormals();
  auto o = std::make_unique<Oversampler>(false);
  YBiquadCombined* section = o->filters[0].GetCombined(&o->filters[1], nullptr, nullptr);
  YBiquadPairState s{};
  const std::vector<double> in = benchutil::Noise<double>(kBlock, 6);
  std::vector<double> buffer(kBlock);
  const auto pair = kAvx2 ? &ykernels::avx2::ProcessBiquadPair : &ykernels::baseline::ProcessBiquadPair;
  TimeBlock(state, kBlock, buffer.data(), [&] {
    std::copy(in.begin(), in.end(), buffer.begin());
    pair(section, &s, buffer.data(), kBlock);
  });
}
BENCHMARK_TEMPLATE(RunPair, false)->Name("BM_WideBiquadPair_Baseline");
BENCHMARK_TEMPLATE(RunPair, true)->Name("BM_WideBiquadPair_Avx2");

template <bool kAvx2>
void RunOnePole(benchmark::State& state) {
  if (kAvx2 && !HasAvx2()) {
    state.SkipWithError("this processor cannot run the AVX2 builds");
    return;
  }
  FlushDenormals();
  const std::vector<float> in = benchutil::Noise<float>(kBlock, 7);
  std::vector<float> out(kBlock);
  double s = 0;
  const auto smooth = kAvx2 ? &ykernels::avx2::OnePoleSmooth : &ykernels::baseline::OnePoleSmooth;
  TimeBlock(state, kBlock, out.data(), [&] { s = smooth(out.data(), in.data(), kBlock, 0.01, 0.99, s); });
}
BENCHMARK_TEMPLATE(RunOnePole, false)->Name("BM_WideOnePoleSmooth_Baseline");
BENCHMARK_TEMPLATE(RunOnePole, true)->Name("BM_WideOnePoleSmooth_Avx2");

// ---- a stereo pair's cascades: the amplifier's input filters (two sections) and its tone
// cascade (six), both channels in one call, per sample of one channel ----

void RunCascadePair(benchmark::State& state, Build build) {
  if (!CanRun(state, build)) return;
  FlushDenormals();
  constexpr int32_t kPairBlock = 256;
  const int32_t count = static_cast<int32_t>(state.range(0));
  YBiquad filters[6];
  const YBiquadType types[6] = {YBiquadType::HighPass, YBiquadType::LowPass, YBiquadType::Peak,
                                YBiquadType::Peak,     YBiquadType::HighShelf, YBiquadType::HighPass};
  for (int32_t k = 0; k < 6; ++k) filters[k].Setup(types[k], 3, 400.0 + 2000.0 * k, 48000, 0.7);
  YBiquadState states[2][6] = {};
  YBiquad* stages[6];
  YBiquadState* lists[2][6];
  for (int32_t k = 0; k < 6; ++k) {
    stages[k] = &filters[k];
    lists[0][k] = &states[0][k];
    lists[1][k] = &states[1][k];
  }
  const std::vector<float> in = benchutil::Noise<float>(2 * kPairBlock, 8);
  std::vector<float> left(in.begin(), in.begin() + kPairBlock);
  std::vector<float> right(in.begin() + kPairBlock, in.end());
  const auto pair = build == Build::Avx512 ? &ykernels::avx512::ProcessBiquadCascadeIndirectPair
                    : build == Build::Avx2 ? &ykernels::avx2::ProcessBiquadCascadeIndirectPair
                                           : &ykernels::baseline::ProcessBiquadCascadeIndirectPair;
  TimeBlock(state, kPairBlock, left.data(), [&] {
    pair(stages, lists[0], lists[1], count, left.data(), left.data(), right.data(), right.data(), kPairBlock, false);
  });
}
void BM_WideBiquadCascadePair_Baseline(benchmark::State& state) { RunCascadePair(state, Build::Baseline); }
void BM_WideBiquadCascadePair_Avx2(benchmark::State& state) { RunCascadePair(state, Build::Avx2); }
void BM_WideBiquadCascadePair_Avx512(benchmark::State& state) { RunCascadePair(state, Build::Avx512); }
BENCHMARK(BM_WideBiquadCascadePair_Baseline)->Arg(1)->Arg(2)->Arg(6);
BENCHMARK(BM_WideBiquadCascadePair_Avx2)->Arg(1)->Arg(2)->Arg(6);
BENCHMARK(BM_WideBiquadCascadePair_Avx512)->Arg(1)->Arg(2)->Arg(6);

// ---- waveshapers: each curve's plain kernel and the folded cubic, with the even term ----

template <bool kAvx2>
void RunShaper(benchmark::State& state) {
  if (kAvx2 && !HasAvx2()) {
    state.SkipWithError("this processor cannot run the AVX2 builds");
    return;
  }
  const int32_t shape = static_cast<int32_t>(state.range(0));
  YWaveshaper w;
  w.SetShape(shape, 0.0, true, false);
  w.mix = 0.8f;
  w.asymmetry = static_cast<float>(state.range(1)) * 0.3f;
  const auto select = kAvx2 ? &ykernels::avx2::GetWaveshaperKernel : &ykernels::baseline::GetWaveshaperKernel;
  const YWaveshaperKernel kernel = select(false, false, shape >= 7, shape);
  const std::vector<float> in = benchutil::Noise<float>(kBlock, 7, 1.4f);
  std::vector<float> out(kBlock);
  YWaveshaperState channel;
  TimeBlock(state, kBlock, out.data(), [&] { kernel(&w, &channel, in.data(), out.data(), kBlock); });
}
BENCHMARK_TEMPLATE(RunShaper, false)->Name("BM_WideWaveshaper_Baseline")->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}});
BENCHMARK_TEMPLATE(RunShaper, true)->Name("BM_WideWaveshaper_Avx2")->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}});

}  // namespace
