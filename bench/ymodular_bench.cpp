// One host block through a chain of pass-through modules in series: the cost of the modular
// host's own work per routed slot (pointer filling, each module's core road, the output mix),
// read as the difference between chain lengths.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench_util.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"

namespace {

class PassThrough : public YAudioPlugin {
 public:
  explicit PassThrough(const YPluginCreationContext& context) : YAudioPlugin(context) {}
  // Skips a channel whose input and output are the same buffer: there is nothing to move, and
  // memcpy must not be given overlapping ranges.
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    for (int32_t c = 0; c < ProcessChannelCount && c < ChannelStride; ++c) {
      if (inputs[c] != outputs[c]) std::memcpy(outputs[c], inputs[c], static_cast<std::size_t>(n) * sizeof(float));
    }
  }
};

// Sleeping on silence is switched off here as on the host, so that the modules' work does not
// hinge on the signal's level.
YAudioPlugin* MakePassThrough(const YPluginCreationContext& context) {
  auto* module = new PassThrough(context);
  module->PluginFlags |= 0x01;
  module->SleepOnSilence = false;
  return module;
}

void ChainBlock(benchmark::State& state) {
  const int32_t slots = static_cast<int32_t>(state.range(0));
  // The catalogue name "Band-pass" builds pass-through modules from here on; the previous factory
  // is kept to be put back at the end.
  const YModuleFactory previous = SetModuleFactory("Band-pass", &MakePassThrough);
  {
    // The inner scope destroys the host before the previous factory returns.
    auto host = std::make_unique<YAudioPluginModular>(YPluginCreationContext{nullptr, YString("Bench"), YString()}, false);
    host->SleepOnSilence = false;
    host->Initialize();
    host->SampleRate = 48000;
    host->Setup();
    const YModuleCatalogEntry* entry = host->FindCatalogEntry(YString("Band-pass"));
    for (int32_t c = 0; c < slots; ++c) host->CreateProcessor(0, c, entry);
    host->Setup();
    const int32_t n = 512;
    std::vector<float> l(n), r(n), outL(n), outR(n);
    benchutil::Lcg lcg(3);
    for (int32_t i = 0; i < n; ++i) {
      // Reading the bits as signed centres the noise on zero: at most 2^31 * 1e-10, about 0.21
      // either way.
      l[i] = static_cast<float>(static_cast<int32_t>(lcg.Next())) * 1e-10f;
      r[i] = -l[i];
    }
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    const YTransportInfo transport;
    for (auto _ : state) {
      YAudioPluginBase::ProcessCore(host.get(), in, out, n, transport);
      benchmark::DoNotOptimize(outL.data());
    }
    state.counters["slots"] = slots;
    // Items are sample frames, 512 per iteration whatever the slot count.
    state.SetItemsProcessed(state.iterations() * n);
  }
  SetModuleFactory("Band-pass", previous);
}
// Zero slots gives the host's base cost; the time at 16 less that at 4, over 12, is the cost per
// slot.
BENCHMARK(ChainBlock)->Arg(0)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
