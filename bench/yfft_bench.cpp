// Real FFTs of the sizes the frame engines, FIR filters, convolution stages and analysers use
// (128 to 262144 points), forward and inverse, single and double precision, in the packed
// layout; beside them FFTW's own r2c transform with an estimated and a measured plan, which
// shows what the packing costs and whether measuring plans would be worth its planning time.
// Also one analysis frame engine fed a second of audio in 512-sample blocks.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "dsp/yfft.h"
#include "ipp/fft.h"
#include "ipp/memory.h"

namespace {

using benchutil::TimeBlock;

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n = 128; n <= 262144; n *= 2) b->Arg(n);
}

std::vector<float> Noise(size_t n) { return benchutil::Noise<float>(n, 1); }

template <typename T>
class Aligned {
 public:
  explicit Aligned(size_t n) : data(static_cast<T*>(platform::IppMalloc(sizeof(T) * n))) {}
  ~Aligned() { platform::IppFree(data); }
  Aligned(const Aligned&) = delete;
  Aligned& operator=(const Aligned&) = delete;
  T* data;
};

int32_t OrderOf(int64_t n) {
  int32_t order = 0;
  while ((int64_t{1} << order) < n) ++order;
  return order;
}

template <bool kInverse>
void FloatTransform(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  YFFT fft;
  fft.SetSize(n);
  fft.AllocateWorkBuffer();
  const std::vector<float> input = Noise(static_cast<size_t>(n));
  Aligned<float> data(static_cast<size_t>(n));
  std::copy(input.begin(), input.end(), data.data);
  TimeBlock(state, n, [&] {
    if (kInverse) {
      fft.Inverse(data.data);
    } else {
      fft.Forward(data.data);
    }
    benchmark::DoNotOptimize(data.data);
  });
}

void BM_FftForwardFloat(benchmark::State& state) { FloatTransform<false>(state); }
BENCHMARK(BM_FftForwardFloat)->Apply(Sizes);

void BM_FftInverseFloat(benchmark::State& state) { FloatTransform<true>(state); }
BENCHMARK(BM_FftInverseFloat)->Apply(Sizes);

template <bool kInverse>
void DoubleTransform(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  const int32_t order = OrderOf(n);
  int32_t setupSize = 0, initSize = 0, workSize = 0;
  platform::FftGetSizeReal64(order, platform::FftScaling::kDivideInverseByN,
                             platform::FftHint::kFast, &setupSize, &initSize, &workSize);
  Aligned<uint8_t> memory(static_cast<size_t>(setupSize));
  Aligned<uint8_t> work(static_cast<size_t>(workSize));
  platform::FftSetupReal64* setup = nullptr;
  platform::FftInitReal64(&setup, order, platform::FftScaling::kDivideInverseByN,
                          platform::FftHint::kAccurate, memory.data, nullptr);
  const std::vector<float> input = Noise(static_cast<size_t>(n));
  Aligned<double> data(static_cast<size_t>(n));
  std::copy(input.begin(), input.end(), data.data);
  TimeBlock(state, n, [&] {
    if (kInverse) {
      platform::FftInversePacked(data.data, setup, work.data);
    } else {
      platform::FftForwardPacked(data.data, setup, work.data);
    }
    benchmark::DoNotOptimize(data.data);
  });
}

void BM_FftForwardDouble(benchmark::State& state) { DoubleTransform<false>(state); }
BENCHMARK(BM_FftForwardDouble)->Apply(Sizes);
void BM_FftInverseDouble(benchmark::State& state) { DoubleTransform<true>(state); }
BENCHMARK(BM_FftInverseDouble)->Apply(Sizes);

// FFTW alone, out of place into its half spectrum, without the packing.
template <unsigned kFlags>
void RawFftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Aligned<float> in(static_cast<size_t>(n));
  Aligned<fftwf_complex> out(static_cast<size_t>(n / 2 + 1));
  // Measured planning overwrites the arrays, so the input is filled after it.
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.data, out.data, kFlags);
  const std::vector<float> input = Noise(static_cast<size_t>(n));
  std::copy(input.begin(), input.end(), in.data);
  for (auto _ : state) {
    fftwf_execute_dft_r2c(plan, in.data, out.data);
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_FftRawFftwEstimate(benchmark::State& state) { RawFftw<FFTW_ESTIMATE>(state); }
BENCHMARK(BM_FftRawFftwEstimate)->Apply(Sizes);
void BM_FftRawFftwMeasure(benchmark::State& state) { RawFftw<FFTW_MEASURE>(state); }
BENCHMARK(BM_FftRawFftwMeasure)->Apply(Sizes);

// The one-time price of a measured plan, for comparison with what it saves per transform.
void BM_FftPlanMeasure(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Aligned<float> in(static_cast<size_t>(n));
  Aligned<fftwf_complex> out(static_cast<size_t>(n / 2 + 1));
  for (auto _ : state) {
    fftwf_forget_wisdom();
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in.data, out.data, FFTW_MEASURE);
    fftwf_destroy_plan(plan);
  }
}
BENCHMARK(BM_FftPlanMeasure)->Arg(1024)->Arg(16384)->Arg(262144)->Unit(benchmark::kMillisecond);

// A tuner-like analysis frame: 2048 points, overlap 0.875, one second at 48 kHz per iteration.
void BM_FftOverlapFrame(benchmark::State& state) {
  YOverlapFrame frame;
  frame.frameSize = 2048;
  frame.overlap = 0.875;
  frame.Setup();
  frame.Reset();
  const std::vector<float> input = Noise(48000);
  TimeBlock(state, 48000, [&] {
    for (int32_t pos = 0; pos < 48000; pos += 512) frame.AddSamples(input.data() + pos, 512);
  });
}
BENCHMARK(BM_FftOverlapFrame);

}  // namespace
