// The multiband plug-in splitting 48 kHz stereo into 4 and 8 bands, running a unity band
// module on each and summing them back, in 512-sample blocks, for the analog (Linkwitz-Riley
// 24 dB/oct) and the linear-phase crossover. Items are stereo samples, so items per second
// over 48000 is the real-time factor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_util.h"
#include "multiband/yaudiopluginmb.h"
#include "plugin/test_host.h"

namespace {

constexpr int32_t kBlock = 512;

class PassModule : public YAudioPlugin {
 public:
  using YAudioPlugin::YAudioPlugin;
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    for (int32_t k = 0; k < 2; ++k) {
      if (inputs[k] != outputs[k]) std::memcpy(outputs[k], inputs[k], static_cast<size_t>(n) * sizeof(float));
    }
  }
};

class BenchMB : public YAudioPluginMB {
 public:
  BenchMB(const YPluginCreationContext& context, int32_t slots) : YAudioPluginMB(context) {
    for (int32_t i = 0; i < slots; ++i) {
      auto* band = new PassModule(context);
      band->PluginFlags |= 0x01;
      BandModules.Add(band);
    }
  }
};

void BM_MultibandSplitProcessSum(benchmark::State& state) {
  benchutil::FlushDenormals();
  const int32_t bands = static_cast<int32_t>(state.range(0));
  const int32_t type = static_cast<int32_t>(state.range(1));
  const YPluginCreationContext context{nullptr, YString::ConstructFromAscii("Bench"), YString()};
  testhost::QuietHost host;
  auto* plugin = new BenchMB(context, bands);
  plugin->MaxChannelCount = 2;
  host.AttachPlugin(plugin, YString("Host"));
  host.SetSampleRate(48000);
  host.SetChannelCounts(2, 2);
  host.UpdateChannelConfiguration(false);
  *plugin->CrossoverType.value.GetVariable() = type;
  *plugin->Slope.value.GetVariable() = 3;
  plugin->ResetBands(bands);
  // Splits spread over 60 Hz to 12 kHz.
  for (int32_t s = 0; s + 1 < bands; ++s) {
    YCrossoverSplitParameter& split = *plugin->SplitParameters[s];
    const double v = std::log10(60.0) + (std::log10(12000.0) - std::log10(60.0)) * s / (bands - 2 > 0 ? bands - 2 : 1);
    split.value.Set(v);
    split.SetProcessing(v);
  }
  plugin->Setup();
  std::vector<float> left = benchutil::Noise<float>(kBlock, 1), right = benchutil::Noise<float>(kBlock, 2);
  std::vector<float> outL(kBlock), outR(kBlock);
  float* in[2] = {left.data(), right.data()};
  float* out[2] = {outL.data(), outR.data()};
  benchutil::TimeBlock(state, kBlock, outL.data(), [&] {
    plugin->CheckModulatorsActive(kBlock);
    plugin->ProcessBasicPlugin(in, out, kBlock);
  });
}

BENCHMARK(BM_MultibandSplitProcessSum)
    ->ArgNames({"bands", "type"})
    ->Args({4, YAudioPluginMB::kAnalog})
    ->Args({8, YAudioPluginMB::kAnalog})
    ->Args({4, YAudioPluginMB::kLinearPhase})
    ->Args({8, YAudioPluginMB::kLinearPhase});

}  // namespace
