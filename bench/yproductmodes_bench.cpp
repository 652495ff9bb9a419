// The product's cost per instance in each of its sixteen modes: stereo A and B at 48 kHz in
// blocks of 256 through the plug-in core, as "core%", the share of one core that real time
// takes.
#ifdef OMBRIVOX_BENCH_PRODUCT
#include <benchmark/benchmark.h>

#include "product_instance.h"

namespace {

using benchutil::ProductInstance;

// The second argument is "Dry/Wet" in percent: at 0 the output is the dry input.
void ProductMode(benchmark::State& state) {
  benchutil::FlushDenormals();
  ProductInstance product;
  constexpr int32_t kDryWet = 2;
  product.Plugin().SetParameterFromHost(0, product.MultiParameterRow(kDryWet), static_cast<double>(state.range(1)) / 100.0);
  product.SelectMode(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    product.Block();
    benchmark::DoNotOptimize(product.Outputs());
  }
  state.SetItemsProcessed(state.iterations() * ProductInstance::kBlock);
  // Seconds of CPU per second of audio, as a percentage of one core.
  state.counters["core%"] = benchmark::Counter(ProductInstance::kBlock / (100.0 * ProductInstance::kRate),
                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The first argument is the mode, the second the host's block length: 256 samples per
// iteration in blocks of that length, at Dry/Wet 100 %, where a small block shows what every
// block costs whatever its length.
void ProductModeBlockLength(benchmark::State& state) {
  benchutil::FlushDenormals();
  ProductInstance product;
  product.SelectMode(static_cast<int32_t>(state.range(0)));
  const int32_t length = static_cast<int32_t>(state.range(1));
  for (int32_t i = 0; i < 200; ++i) product.Blocks(length);
  for (auto _ : state) {
    product.Blocks(length);
    benchmark::DoNotOptimize(product.Outputs());
  }
  state.SetItemsProcessed(state.iterations() * ProductInstance::kBlock);
}

}  // namespace

// Modes in the order of the "Mode" banks: Filter, Spectrum, Morph, Stereo, Pan, Transients,
// Dynamics, Follower, Liquid, Multi, Diffuser, Wash, Blur, Pitch, Shift, Redux; each at
// Dry/Wet 100 % and 0 %.
BENCHMARK(ProductMode)->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {100, 0}})->Unit(benchmark::kMicrosecond);

// Filter, Stereo and Pan in host blocks of 32 and 256.
BENCHMARK(ProductModeBlockLength)->ArgsProduct({{0, 3, 4}, {32, 256}})->Unit(benchmark::kMicrosecond);

#endif
