// The reverb module on ten seconds of 48 kHz stereo in 480-sample blocks, at its defaults
// (Complexity 8) and at Complexity 64 with modulation, widening, both cut filters and a
// predelay. Its peer is BM_SoxReverb in yalgorithmreverb_bench.cpp, which runs sox's
// "reverb" over the same ten seconds of stereo; compare the "realtime" counters (seconds of
// audio per second) of the two in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench_util.h"
#include "modular/ymodulecatalog.h"
#include "modules/yeffectmodules.h"
#include "modules/yglimmerhall.h"
#include "plugin/test_host.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kSeconds = 10;
constexpr int32_t kLength = static_cast<int32_t>(kRate) * kSeconds;
constexpr int32_t kBlock = 480;

void SetValue(YParameter& parameter, double v) {
  const double x = parameter.GetValueObject()->ToNormalized(v);
  parameter.SetNormalized(x);
  parameter.SetTargetNormalized(x);
}

void BM_Glimmerhall(benchmark::State& state) {
  benchutil::FlushDenormals();
  RegisterEffectModules();
  YAudioPlugin* plugin =
      GetModuleFactory("Glimmerhall")(YPluginCreationContext{nullptr, YString("Bench"), YString()});
  plugin->MaxChannelCount = 2;
  plugin->MinChannelCount = 1;
  testhost::QuietHost host;
  host.AttachPlugin(plugin, YString("Host"));
  host.SetSampleRate(kRate);
  host.SetChannelCounts(2, 2);
  host.UpdateChannelConfiguration(false);
  auto& reverb = *static_cast<YGlimmerhall*>(plugin);
  if (state.range(0) != 0) {
    SetValue(reverb.Complexity, 64);
    SetValue(reverb.Modulation, 0.5);
    SetValue(reverb.Widening, 0.5);
    SetValue(reverb.LowCut, 2.0);
    SetValue(reverb.HighCut, 3.8);
    SetValue(reverb.Predelay, 0.02);
  }
  plugin->UpdateIfParametersChanged();
  std::vector<float> in[2];
  std::vector<float> out[2];
  benchutil::Lcg lcg(1);
  for (int32_t c = 0; c < 2; ++c) {
    in[c].assign(kLength, 0.0f);
    out[c].assign(kLength, 0.0f);
    for (int32_t i = 0; i < kLength; ++i) {
      const float v = static_cast<float>(lcg.Signed());
      if (i % 24000 < 2400) in[c][i] = v * 0.5f;
    }
  }
  for (auto _ : state) {
    for (int32_t start = 0; start < kLength; start += kBlock) {
      const int32_t n = std::min(kBlock, kLength - start);
      float* ins[2] = {in[0].data() + start, in[1].data() + start};
      float* outs[2] = {out[0].data() + start, out[1].data() + start};
      plugin->UpdateIfParametersChanged();
      plugin->ProcessBasicPlugin(ins, outs, n);
    }
    benchmark::DoNotOptimize(out[0].data());
    benchmark::DoNotOptimize(out[1].data());
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(kSeconds),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Glimmerhall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
