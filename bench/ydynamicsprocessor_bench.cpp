// The dynamics processor on one second of stereo audio at 48 kHz, cut into host blocks of
// several lengths: a typical compressor (4:1 above -20 dB with a rounded knee, curve
// interpolated in dB, 10 ms true RMS, 5 ms attack, 100 ms release, channels fully linked).
// The time per iteration is the time per second of audio; "realtime" is the real-time factor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "dsp/ydynamicsprocessor.h"
#include "dsp/ytransfercurve.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kSeconds = 1;
constexpr int32_t kLength = static_cast<int32_t>(kRate) * kSeconds;
constexpr int32_t kChannels = 2;

using benchutil::FlushDenormals;

// Noise under a slow tremolo between about -40 and 0 dBFS, so the compressor works on both
// sides of its threshold and in attack and release.
std::vector<float> Programme(uint32_t seed) {
  std::vector<float> x(kLength);
  benchutil::Lcg lcg(seed);
  for (int32_t i = 0; i < kLength; ++i) {
    const double noise = lcg.Signed();
    const double envelope = std::pow(10.0, -1.0 + std::sin(2.0 * 3.14159265 * 3.0 * i / kRate));
    x[i] = static_cast<float>(noise * envelope);
  }
  return x;
}

void BM_DynamicsProcessor(benchmark::State& state) {
  FlushDenormals();
  const int32_t block = static_cast<int32_t>(state.range(0));

  YDynamicsProcessor processor;
  processor.InitSideChain(nullptr);
  processor.SetSampleRate(kRate);
  YDynamicsProcessorSettings settings;
  settings.SampleRate = kRate;
  settings.Attack = 0.005;
  settings.Release = 0.1;
  settings.RMSLength = 0.01;
  settings.CurveDomain = 2;
  YTransferCurveRow row;
  row.threshold = 0.1;
  row.ratio = 4.0;
  row.smoothing = 0.5;
  BuildTransferCurve(&row, 1, nullptr, settings.Curve, 20.0, false);
  processor.Recalculate(settings);
  YDynamicsProcessorChannel channels[kChannels];
  YDynamicsProcessorChannel* states[kChannels] = {&channels[0], &channels[1]};
  for (YDynamicsProcessorChannel& channel : channels) processor.PrepareChannel(channel);

  const std::vector<float> left = Programme(1);
  const std::vector<float> right = Programme(2);
  std::vector<float> outLeft(kLength);
  std::vector<float> outRight(kLength);
  for (auto _ : state) {
    for (int32_t start = 0; start < kLength; start += block) {
      const int32_t n = std::min(block, kLength - start);
      float* in[kChannels] = {const_cast<float*>(left.data()) + start,
                              const_cast<float*>(right.data()) + start};
      float* out[kChannels] = {outLeft.data() + start, outRight.data() + start};
      processor.Process(in, out, nullptr, n, kChannels, states, false);
    }
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(kSeconds),
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.SetItemsProcessed(state.iterations() * kLength * kChannels);
}
BENCHMARK(BM_DynamicsProcessor)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace
