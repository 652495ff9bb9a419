// The host road of a block: a recursive filter whose state decays into the denormal range
// must cost no more than one fed with normal signal, since every block flushes denormals.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>
#include <xmmintrin.h>

#include "bench_util.h"
#include "plugin/yaudioplugin.h"
#include "plugin/yaudioplugininterface.h"

namespace {

class NullHost : public YAudioPluginInterface {
 public:
  void BeginEdit(int32_t) override {}
  void AutomateParameter(int32_t, double) override {}
  void EndEdit(int32_t) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t*) override {}
};

// Eight cascaded one-pole filters per channel with a long decay.
class DecayPlugin : public YAudioPlugin {
 public:
  DecayPlugin() : YAudioPlugin(YPluginCreationContext{nullptr, YString("Decay"), YString()}) {}
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    for (int32_t c = 0; c < ProcessChannelCount; ++c) {
      const float* in = inputs[c];
      float* out = outputs[c];
      float* s = state[c];
      for (int32_t i = 0; i < n; ++i) {
        float x = in[i];
        for (int k = 0; k < 8; ++k) {
          s[k] = 0.9995f * s[k] + 0.0005f * x;
          x = s[k];
        }
        out[i] = x;
      }
    }
  }
  float state[2][8] = {};
};

void RunBlocks(benchmark::State& state, bool decaying) {
  NullHost host;
  auto* plugin = new DecayPlugin;
  plugin->InputBusCount = 1;
  plugin->MaxChannelCount = 2;
  // Sleeping would skip the very work this measures.
  plugin->SleepOnSilence = false;
  host.AttachPlugin(plugin, YString("Bench"));
  host.SetSampleRate(48000);
  host.SetChannelCounts(2, 2);
  host.UpdateChannelConfiguration(false);
  const int32_t n = 512;
  std::vector<float> l(n), r(n), o0(n), o1(n);
  benchutil::Lcg lcg(1);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = static_cast<int32_t>(lcg.Next());
    l[i] = r[i] = decaying ? 0.0f : static_cast<float>(v) * 1e-10f;
  }
  for (auto _ : state) {
    if (decaying) {
      // Each block starts from a denormal state that the filters would carry along.
      for (auto& channel : plugin->state) {
        for (float& s : channel) s = 1e-40f;
      }
    }
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {o0.data(), o1.data()};
    host.ProcessAudio(ins, outs, n);
    benchmark::DoNotOptimize(o0.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_HostBlockNormalSignal(benchmark::State& state) { RunBlocks(state, false); }
void BM_HostBlockDecayIntoDenormals(benchmark::State& state) { RunBlocks(state, true); }

// The same denormal state through the plug-in's processing without the host road's
// flush, for what the road saves.
void BM_DenormalStateWithoutFlush(benchmark::State& state) {
  DecayPlugin plugin;
  const int32_t n = 512;
  std::vector<float> l(n), r(n), o0(n), o1(n);
  const unsigned int saved = _mm_getcsr();
  _mm_setcsr(saved & ~0x8040u);
  for (auto _ : state) {
    for (auto& channel : plugin.state) {
      for (float& s : channel) s = 1e-40f;
    }
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {o0.data(), o1.data()};
    plugin.ProcessBasicPlugin(ins, outs, n);
    benchmark::DoNotOptimize(o0.data());
  }
  _mm_setcsr(saved);
  state.SetItemsProcessed(state.iterations() * n);
}

// A plug-in that copies its input: what the driver costs around the plainest processing.
class PassPlugin : public YAudioPlugin {
 public:
  PassPlugin() : YAudioPlugin(YPluginCreationContext{nullptr, YString("Pass"), YString()}) {}
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    for (int32_t c = 0; c < ProcessChannelCount; ++c) {
      std::copy(inputs[c], inputs[c] + n, outputs[c]);
    }
  }
};

// One stereo host block through the whole host road and block driver.
void BM_DriverPassThrough(benchmark::State& state) {
  NullHost host;
  auto* plugin = new PassPlugin;
  plugin->InputBusCount = 1;
  plugin->MaxChannelCount = 2;
  plugin->SleepOnSilence = false;
  host.AttachPlugin(plugin, YString("Bench"));
  host.SetSampleRate(48000);
  host.SetChannelCounts(2, 2);
  host.UpdateChannelConfiguration(false);
  const auto n = static_cast<int32_t>(state.range(0));
  std::vector<float> l(n, 0.25f), r(n, -0.25f), o0(n), o1(n);
  for (auto _ : state) {
    float* ins[2] = {l.data(), r.data()};
    float* outs[2] = {o0.data(), o1.data()};
    host.ProcessAudio(ins, outs, n);
    benchmark::DoNotOptimize(o0.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// The plain copy of the same buffers, for the driver's overhead per block.
void BM_DriverPlainCopy(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  std::vector<float> l(n, 0.25f), r(n, -0.25f), o0(n), o1(n);
  for (auto _ : state) {
    std::copy(l.begin(), l.end(), o0.begin());
    std::copy(r.begin(), r.end(), o1.begin());
    benchmark::DoNotOptimize(o0.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_DriverPassThrough)->Arg(64)->Arg(512);
BENCHMARK(BM_DriverPlainCopy)->Arg(64)->Arg(512);
BENCHMARK(BM_HostBlockNormalSignal);
BENCHMARK(BM_HostBlockDecayIntoDenormals);
BENCHMARK(BM_DenormalStateWithoutFlush);
