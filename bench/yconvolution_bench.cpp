// The zero-latency convolution of one channel with impulses of 1 s and 10 s at 48 kHz
// (the six-stage layout), blocks of 128 and 1024 samples, larger stages on the worker pool
// or on the calling thread. Each iteration processes one second of audio, so the time per
// iteration is the cost of a second of mono audio on the calling thread (with the pool, the
// workers' share runs beside it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "dsp/yconvolution.h"

namespace {

using benchutil::TimeBlock;

constexpr int32_t kRate = 48000;

std::vector<float> Noise(size_t count, uint32_t seed) {
  return benchutil::Noise<float>(count, seed);
}

// Arguments: impulse seconds, block size, pool (1) or inline (0).
void BM_ConvolutionSecondOfAudio(benchmark::State& state) {
  const int32_t length = static_cast<int32_t>(state.range(0)) * kRate;
  const int32_t block = static_cast<int32_t>(state.range(1));
  const std::vector<float> impulse = Noise(size_t(length), 3);
  YConvolution::Filter filter(6);
  YConvolution::Initialize(filter, impulse.data(), length, true);
  filter.runStagesOnPool = state.range(2) != 0;
  YConvolution::State channel;
  YConvolution::InitializeState(filter, channel);
  const std::vector<float> input = Noise(size_t(kRate), 5);
  std::vector<float> output(static_cast<size_t>(kRate));
  TimeBlock(state, kRate, [&] {
    for (int32_t at = 0; at < kRate; at += block) {
      const int32_t n = std::min(block, kRate - at);
      YConvolution::ProcessChannel(filter, channel, input.data() + at, output.data() + at, n);
    }
    benchmark::DoNotOptimize(output.data());
  });
}
BENCHMARK(BM_ConvolutionSecondOfAudio)
    ->ArgsProduct({{1, 10}, {128, 1024}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
