// The product's cost per instance in each of its sixteen modes: stereo A and B at 48 kHz in
// blocks of 256 through the plug-in core, as "core%", the share of one core that real time
// takes.
#ifdef OMBRIVOX_BENCH_PRODUCT
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_util.h"
#include "core/yevent.h"
#include "modules/yeffectmodules.h"
#include "multiband/ymultibandmodules.h"
#include "plugin/ytransportinfo.h"
#include "product/ycustomplugin.h"

namespace {

constexpr int32_t kBlock = 256;
constexpr double kRate = 48000;

void ProductMode(benchmark::State& state) {
  benchutil::FlushDenormals();
  RegisterEffectModules();
  RegisterMultibandModules();
  auto plugin = std::make_unique<CustomPlugin>(YPluginCreationContext(nullptr, YString("Ombrivox"), YString()));
  plugin->Initialize();
  plugin->SleepOnSilence = false;
  plugin->SampleRate = kRate;
  plugin->Setup();
  plugin->BuildParameterTable(true);
  YParameterTable& table = plugin->GetTable();
  int32_t modeRow = -1;
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    if (table[i].parameter == &plugin->MultiParameters[1]->GetValueParameter()) modeRow = i;
  }
  const int32_t S = plugin->ChannelStride;
  std::vector<std::vector<float>> in(static_cast<std::size_t>(2 * S), std::vector<float>(kBlock));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(S), std::vector<float>(kBlock));
  benchutil::Lcg random(11);
  for (auto& channel : in) {
    for (float& v : channel) v = static_cast<float>(0.3 * random.Signed());
  }
  std::vector<float*> ip, op;
  for (auto& v : in) ip.push_back(v.data());
  for (auto& v : out) op.push_back(v.data());
  auto block = [&] { YAudioPluginBase::ProcessCore(plugin.get(), ip.data(), op.data(), kBlock, YTransportInfo()); };
  plugin->SetParameterFromHost(0, modeRow, static_cast<double>(state.range(0)) / 15.0);
  for (int32_t i = 0; i < 8; ++i) {
    block();
    while (GlobalEventQueue.GetCount() > 0) GlobalEventQueue.ExecutePendingEvents();
  }
  plugin->RecheckLatency(true, false);
  for (int32_t i = 0; i < 200; ++i) block();
  for (auto _ : state) {
    block();
    benchmark::DoNotOptimize(op.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  // Seconds of CPU per second of audio, as a percentage of one core.
  state.counters["core%"] = benchmark::Counter(kBlock / (100.0 * kRate),
                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

// Modes in the order of the "Mode" banks: Filter, Spectrum, Morph, Stereo, Pan, Transients,
// Dynamics, Follower, Liquid, Multi, Diffuser, Wash, Blur, Pitch, Shift, Redux.
BENCHMARK(ProductMode)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond);

#endif
