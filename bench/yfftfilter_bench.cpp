// The FFT filter beside direct convolution (the FIR vector kernel over a history buffer) for
// kernels of 33 to 4097 taps, 512-sample blocks of one channel; and the FFT filter with a
// 1025-tap kernel at block sizes from 1 to 4096, which shows what the FIFOs cost when blocks
// are small. Items are samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_util.h"
#include "dsp/kernels/ykernels.h"
#include "dsp/yfftfilter.h"

namespace {

using benchutil::TimeBlock;

constexpr int32_t kBlock = 512;

void KernelLengths(benchmark::internal::Benchmark* b) {
  for (int64_t taps : {33, 129, 513, 2049, 4097}) b->Arg(taps);
}

std::vector<float> Noise(size_t n) { return benchutil::Noise<float>(n, 1); }

// A low-pass of taps taps (taps odd), its spectrum computed.
void Design(YFFTFilter& filter, int32_t taps) {
  filter.DesignLowPass(10000.0, 48000.0, taps - 1, -1.0, true);
  filter.ComputeSpectrum();
}

void BM_FftFilterProcess(benchmark::State& state) {
  const int32_t taps = static_cast<int32_t>(state.range(0));
  YFFTFilter filter;
  Design(filter, taps);
  YFFTFilterState channel;
  const std::vector<float> input = Noise(kBlock);
  std::vector<float> output(kBlock);
  TimeBlock(state, kBlock, [&] {
    filter.Process(channel, input.data(), output.data(), kBlock);
    benchmark::DoNotOptimize(output.data());
  });
  state.counters["latency"] = filter.GetLatency();
}
BENCHMARK(BM_FftFilterProcess)->Apply(KernelLengths);

// The same kernel by direct convolution: the last taps - 1 input samples stay in front of the
// block so that every output sees its whole history.
void BM_FftFilterDirectConvolution(benchmark::State& state) {
  const int32_t taps = static_cast<int32_t>(state.range(0));
  YFFTFilter filter;
  Design(filter, taps);
  const std::vector<float> h(filter.kernel.begin(), filter.kernel.end());
  const std::vector<float> input = Noise(kBlock);
  std::vector<float> history(static_cast<size_t>(taps - 1 + kBlock), 0.0f);
  std::vector<float> output(kBlock);
  float* const block = history.data() + (taps - 1);
  TimeBlock(state, kBlock, [&] {
    std::memmove(history.data(), history.data() + kBlock, sizeof(float) * (taps - 1));
    std::copy(input.begin(), input.end(), block);
    std::fill(output.begin(), output.end(), 0.0f);
    YVectorKernels::FirAccumulate(block, output.data(), kBlock, h.data(), taps);
    benchmark::DoNotOptimize(output.data());
  });
}
BENCHMARK(BM_FftFilterDirectConvolution)->Apply(KernelLengths);

void BM_FftFilterBlockSize(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  YFFTFilter filter;
  Design(filter, 1025);
  YFFTFilterState channel;
  const std::vector<float> input = Noise(static_cast<size_t>(n));
  std::vector<float> output(static_cast<size_t>(n));
  TimeBlock(state, n, [&] {
    filter.Process(channel, input.data(), output.data(), n);
    benchmark::DoNotOptimize(output.data());
  });
}
BENCHMARK(BM_FftFilterBlockSize)->Arg(1)->Arg(32)->Arg(512)->Arg(4096);

}  // namespace
