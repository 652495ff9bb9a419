// A second of 48 kHz audio through 16 modulators of one kind, each driving 4 links, in the
// plug-in's modulator blocks of 32 samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "control/link_host.h"
#include "control/ylfo.h"

using namespace linkhost;

namespace {

// The 64 passed to the base matches 16 modulators times 4 links.
class ModulatorHost : public LinkHostPlugin {
 public:
  ModulatorHost() : LinkHostPlugin(64, 0) {
    ModulatorCount = 16;
    Initialize();
    SampleRate = 48000;
    Setup();
  }
};

void BM_ModulatorsSecond(benchmark::State& state) {
  const int32_t kind = static_cast<int32_t>(state.range(0));
  ModulatorHost plugin;
  for (int32_t m = 0; m < 16; ++m) {
    YAudioPlugin::YLFO& lfo = *plugin.Modulators[m];
    lfo.mode = kind;
    // Gives each modulator its own rate, from 0.5 for the first to 15.5 for the last, so they do
    // not run in step.
    lfo.frequency.value.Set(0.5 + m);
    for (int32_t k = 0; k < 4; ++k) {
      auto* link = new YParameterLink(&plugin);
      // The name must be set before ResolveTarget. m * 4 + k runs from T0 to T63, so no two links
      // share a target name; modulator 2 drives T8 to T11.
      link->ParameterName = T("T" + std::to_string(m * 4 + k));
      link->ResolveTarget();
      link->FullRange = k;
      lfo.Links.Add(link);
    }
    lfo.RefreshLinkOwners();
    lfo.Setup();
  }
  constexpr int32_t kBlock = 32;
  std::vector<float> tone(kBlock);
  float* inputs[2] = {tone.data(), tone.data()};
  int64_t at = 0;
  for (auto _ : state) {
    // 1500 blocks of 32 make exactly 48000 samples. The sample count at carries over between
    // iterations, so tone and transport position continue without a jump.
    for (int32_t done = 0; done < 48000; done += kBlock, at += kBlock) {
      for (int32_t i = 0; i < kBlock; ++i) tone[i] = static_cast<float>(0.5 * std::sin(0.01 * (at + i)));
      plugin.transport.position = at / 24000.0;
      for (YAudioPlugin::YLFO* lfo : plugin.Modulators) lfo->Process(inputs, kBlock, 2);
    }
  }
  benchmark::DoNotOptimize(plugin.Target(0)->GetNormalized());
  state.SetLabel(std::string("kind ") + std::to_string(kind));
}

}  // namespace

BENCHMARK(BM_ModulatorsSecond)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
