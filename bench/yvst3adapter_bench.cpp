// One stereo block with a side-chain through the VST3 adapter's process call, beside the same
// block handed to the plug-in core directly: the difference is the adapter's own cost (the
// parameter, transport and event steps and the channel mapping). Both run the product's
// embedded chain.
#ifdef OMBRIVOX_BENCH_PRODUCT
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_util.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/vst3/yvst3factory.h"
#include "vst3_block.h"

namespace {

using namespace platform::vst3;

struct ProductInstance : benchutil::Vst3Block {
  explicit ProductInstance(int32 n) : Vst3Block(n, 0.5, kRealtime) {
    adapter = static_cast<yvst3::YAudioPluginVST3Adapter*>(
        static_cast<IAudioProcessor*>(yvst3::CreateInstance()));
    adapter->initialize(nullptr);
    ProcessSetup setup{kRealtime, kSample32, n, 48000.0};
    adapter->setupProcessing(setup);
    adapter->setActive(1);
    adapter->setProcessing(1);
  }
  ~ProductInstance() {
    adapter->setProcessing(0);
    adapter->setActive(0);
    adapter->terminate();
    adapter->release();
  }
  yvst3::YAudioPluginVST3Adapter* adapter;
};

void BM_Vst3AdapterProcess(benchmark::State& state) {
  const int32 n = static_cast<int32>(state.range(0));
  ProductInstance product(n);
  for (auto _ : state) {
    product.adapter->process(product.data);
    benchmark::DoNotOptimize(product.channels[4].data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Vst3PluginCoreProcess(benchmark::State& state) {
  const int32 n = static_cast<int32>(state.range(0));
  ProductInstance product(n);
  for (auto _ : state) {
    float* inputs[4] = {product.pointers[0], product.pointers[1], product.pointers[2],
                        product.pointers[3]};
    float* outputs[2] = {product.pointers[4], product.pointers[5]};
    product.adapter->ProcessAudio(inputs, outputs, n);
    benchmark::DoNotOptimize(product.channels[4].data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_Vst3AdapterProcess)->Arg(64)->Arg(512);
BENCHMARK(BM_Vst3PluginCoreProcess)->Arg(64)->Arg(512);

}  // namespace
#endif
