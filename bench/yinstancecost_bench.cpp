// What an instance of the product costs before it processes: the resident memory each set-up
// instance adds after the first, the time a host takes to load the library and make, set up
// and activate an instance (beside two Debian peers in the same loader), and the first block
// after a mode switch against an ordinary block of the new mode.
#ifdef OMBRIVOX_BENCH_PRODUCT
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "product_instance.h"
#ifdef OMBRIVOX_BENCH_HOST
#include "hosted_plugin.h"
#endif

namespace {

using benchutil::ProductInstance;

double ResidentMiB() {
  long pages = 0;
  long resident = 0;
  if (FILE* file = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(file);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the heap holds in blocks handed out.
double HeapMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Eight instances made and set up; "first_MiB" is what the first one took, "more_MiB" what
// each further one adds on average.
void InstanceMemory(benchmark::State& state) {
  constexpr int32_t kInstances = 8;
  for (auto _ : state) {
    const double before = ResidentMiB();
    std::vector<std::unique_ptr<ProductInstance>> instances;
    instances.push_back(std::make_unique<ProductInstance>());
    const double first = ResidentMiB();
    while (instances.size() < kInstances) instances.push_back(std::make_unique<ProductInstance>());
    const double all = ResidentMiB();
    state.counters["first_MiB"] = first - before;
    state.counters["more_MiB"] = (all - first) / (kInstances - 1);
  }
}
BENCHMARK(InstanceMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// What each mode's chain adds to a set-up instance once it has been selected (its modules'
// buffers), in the order of the banks: "mode_N_MiB" for modes 1 to 15 (the first mode's chain
// is part of the set-up) and "chains_MiB" for all of them, which an instance that keeps every
// chain ready holds on top of its set-up.
void ChainMemory(benchmark::State& state) {
  for (auto _ : state) {
    ProductInstance product;
    const double start = ResidentMiB();
    double before = start;
    for (int32_t mode = 1; mode < 16; ++mode) {
      product.SelectMode(mode, 1);
      const double after = ResidentMiB();
      state.counters["mode_" + std::to_string(mode) + "_MiB"] = after - before;
      before = after;
    }
    state.counters["chains_MiB"] = before - start;
  }
  // What a fresh set-up instance holds once the event drive has made every other chain ready.
  // Resident, and as heap blocks: the ready chains' buffers stay untouched until they play.
  ProductInstance product;
  const double start = ResidentMiB();
  const double heap = HeapMiB();
  product.PrepareAll();
  state.counters["prepared_MiB"] = ResidentMiB() - start;
  state.counters["prepared_heap_MiB"] = HeapMiB() - heap;
}
BENCHMARK(ChainMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Eight instances as in InstanceMemory, each with every mode's chain set up as in
// ChainMemory: what an instance that keeps every chain ready costs. What chains design alike
// and never write (the linear-phase bands' kernel spectra) the instances share.
void InstanceMemoryAllChains(benchmark::State& state) {
  constexpr int32_t kInstances = 8;
  for (auto _ : state) {
    const double before = ResidentMiB();
    std::vector<std::unique_ptr<ProductInstance>> instances;
    auto add = [&instances] {
      instances.push_back(std::make_unique<ProductInstance>());
      for (int32_t mode = 1; mode < 16; ++mode) instances.back()->SelectMode(mode, 1);
    };
    add();
    const double first = ResidentMiB();
    while (instances.size() < kInstances) add();
    const double all = ResidentMiB();
    state.counters["first_MiB"] = first - before;
    state.counters["more_MiB"] = (all - first) / (kInstances - 1);
  }
}
BENCHMARK(InstanceMemoryAllChains)->Iterations(1)->Unit(benchmark::kMillisecond);

// The slowest of the first blocks after the host changes the mode (the change reaches the
// chain through posted events, which run between the blocks as a GUI timer would run them,
// outside the timing), against the blocks of that mode once it has settled ("x_ordinary").
double BlockSeconds(ProductInstance& product) {
  const auto start = std::chrono::steady_clock::now();
  product.Block();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// With prepared, the chain is made ready ahead, as the event drive has it: the block where
// the change lands swaps the ready routing in, and the crossfade runs both chains.
void RunModeSwitchFirstBlock(benchmark::State& state, bool prepared) {
  benchutil::FlushDenormals();
  const int32_t mode = static_cast<int32_t>(state.range(0));
  ProductInstance product;
  product.SelectMode(mode);
  constexpr int32_t kOrdinary = 200;
  double ordinary = 0.0;
  for (int32_t i = 0; i < kOrdinary; ++i) ordinary += BlockSeconds(product) / kOrdinary;
  double slowest = 0.0;
  for (auto _ : state) {
    product.SelectMode(mode == 0 ? 1 : 0, 0);
    if (prepared) {
      // The fade and the longest latency over, the outgoing chain collected and made ready again.
      for (int32_t i = 0; i < 64; ++i) product.Block();
      product.PrepareAll();
    }
    product.Plugin().SetParameterFromHost(0, product.ModeRow(), static_cast<double>(mode) / 15.0);
    double worst = 0.0;
    for (int32_t i = 0; i < 8; ++i) {
      worst = std::max(worst, BlockSeconds(product));
      while (GlobalEventQueue.GetCount() > 0) GlobalEventQueue.ExecutePendingEvents();
    }
    state.SetIterationTime(worst);
    slowest += worst;
  }
  state.counters["x_ordinary"] = slowest / static_cast<double>(state.iterations()) / ordinary;
}

void ModeSwitchFirstBlock(benchmark::State& state) { RunModeSwitchFirstBlock(state, false); }
BENCHMARK(ModeSwitchFirstBlock)->DenseRange(0, 15)->UseManualTime()->Unit(benchmark::kMicrosecond);

void ModeSwitchFirstBlockPrepared(benchmark::State& state) { RunModeSwitchFirstBlock(state, true); }
BENCHMARK(ModeSwitchFirstBlockPrepared)->DenseRange(0, 15)->UseManualTime()->Unit(benchmark::kMicrosecond);

#ifdef OMBRIVOX_BENCH_HOST
const char* const kLoaded[] = {OMBRIVOX_BENCH_LIBRARY, "/usr/lib/lxvst/DragonflyHallReverb-vst.so",
                               "/usr/lib/vst/lsp-plugins/compressor-stereo.so"};

// As a host does it: dlopen, entry point, instance, set-up at 48 kHz with blocks of 256 and
// activation; undoing all of it is left out of the time. "first_ms" is the first load of the
// run, before the system has the library's pages at hand.
void LoadAndSetUp(benchmark::State& state) {
  const char* path = kLoaded[state.range(0)];
  state.SetLabel(path);
  bool first = true;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    try {
      std::unique_ptr<host::HostedPlugin> plugin = host::LoadVst2(path);
      host::ProcessSettings settings;
      settings.sampleRate = 48000;
      settings.maxBlockSize = 256;
      plugin->Start(settings);
      state.PauseTiming();
      if (first) {
        state.counters["first_ms"] =
            1e3 * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      plugin->Stop();
      plugin.reset();
      state.ResumeTiming();
    } catch (const host::HostError& error) {
      state.SkipWithError(error.what());
      return;
    }
    first = false;
  }
}
BENCHMARK(LoadAndSetUp)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

#endif
