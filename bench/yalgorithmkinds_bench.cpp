// Heavy kinds of the algorithm engine on ten seconds of 48 kHz stereo noise in 480-sample
// blocks: the feedback delay network at 16, 64 and 256 lines (its mix costs N^2 per sample)
// and the spectral pitch shifter at frame sizes of 1024 and 4096. The trees are set up once
// outside the timing. "realtime" is seconds of audio per second of time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithm/yalgorithm.h"
#include "algorithm/yalgorithmprocessor.h"
#include "algorithm/yalgorithmsettings.h"
#include "bench_util.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kSeconds = 10;
constexpr int32_t kLength = static_cast<int32_t>(kRate) * kSeconds;
constexpr int32_t kBlock = 480;

std::vector<float> Noise(uint32_t seed) {
  std::vector<float> v(kLength);
  benchutil::Lcg lcg(seed);
  for (float& x : v) x = static_cast<float>(lcg.Signed() * 0.5);
  return v;
}

const std::vector<float>& Input(int32_t channel) {
  static const std::vector<float> x[2] = {Noise(1), Noise(2)};
  return x[channel];
}

void RunKind(benchmark::State& state, const std::string& definition) {
  benchutil::FlushDenormals();
  YAlgorithmSettings settings;
  settings.SampleRate = kRate;
  settings.ChannelCount = 2;
  settings.Length = 2.0;
  std::unique_ptr<YAlgorithmProcessor> root(YAlgorithm::Parse(YString::ConstructFromAscii(definition.c_str()), 1));
  YAlgorithmChannelState channels[2];
  root->Reset();
  for (int32_t c = 0; c < 2; ++c) {
    channels[c].Update(root.get(), settings, 1024u * c, c == 0 ? nullptr : &channels[0]);
    root->Update(c, channels[c]);
  }
  std::vector<float> left(kLength), right(kLength);
  for (auto _ : state) {
    for (int32_t start = 0; start < kLength; start += kBlock) {
      const int32_t n = std::min(kBlock, kLength - start);
      const float* ins[2] = {Input(0).data() + start, Input(1).data() + start};
      float* outs[2] = {left.data() + start, right.data() + start};
      root->ProcessChannels(ins, outs, n, 2);
    }
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(kSeconds),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AlgorithmFDN(benchmark::State& state) {
  RunKind(state, "fdn(" + std::to_string(state.range(0)) + ")");
}
BENCHMARK(BM_AlgorithmFDN)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_AlgorithmPitch(benchmark::State& state) {
  RunKind(state, "pitch(" + std::to_string(state.range(0)) + ";7;0;1)");
}
BENCHMARK(BM_AlgorithmPitch)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
