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

}  // namespace

// Modes in the order of the "Mode" banks: Filter, Spectrum, Morph, Stereo, Pan, Transients,
// Dynamics, Follower, Liquid, Multi, Diffuser, Wash, Blur, Pitch, Shift, Redux; each at
// Dry/Wet 100 % and 0 %.
BENCHMARK(ProductMode)->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {100, 0}})->Unit(benchmark::kMicrosecond);

#endif
