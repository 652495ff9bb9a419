// What an instance of the product costs before it processes: the resident memory each set-up
// instance adds after the first, the time a host takes to load the library and make, set up
// and activate an instance (beside two Debian peers in the same loader), and the first block
// after a mode switch against an ordinary block of the new mode.
#ifdef OMBRIVOX_BENCH_PRODUCT
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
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
// outside the timing), against the mean block of that mode once it has settled ("x_ordinary")
// and against the slowest of eight settled blocks ("x_settled8").
double BlockSeconds(ProductInstance& product) {
  const auto start = std::chrono::steady_clock::now();
  product.Block();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The page faults of this process so far: the first write to a page that an allocation took
// from the system costs one.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The mean time of n settled blocks, apart for a profile (callgrind
// --toggle-collect='*OrdinaryBlockSeconds*': <0> the outgoing mode's, <1> the new mode's).
template <int32_t Which>
[[gnu::noinline]] double OrdinaryBlockSeconds(ProductInstance& product, int32_t n) {
  int32_t which = Which;  // keeps the two apart: the linker would fold identical bodies
  benchmark::DoNotOptimize(which);
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) sum += BlockSeconds(product);
  return sum / n;
}

// One block after the change, each apart so that a profile shows what every one of them
// costs (callgrind --toggle-collect='*SwitchBlock*'), without the posted changes that run
// after it outside the timing.
template <int32_t Index>
[[gnu::noinline]] double SwitchBlock(ProductInstance& product) {
  int32_t index = Index;
  benchmark::DoNotOptimize(index);
  return BlockSeconds(product);
}

// The slowest of the first eight blocks after the change.
template <int32_t... Index>
double FirstBlocksAfterSwitch(ProductInstance& product, std::integer_sequence<int32_t, Index...>) {
  double worst = 0.0;
  auto block = [&](double seconds) {
    worst = std::max(worst, seconds);
    while (GlobalEventQueue.GetCount() > 0) GlobalEventQueue.ExecutePendingEvents();
  };
  (block(SwitchBlock<Index>(product)), ...);
  return worst;
}

// How the new mode's chain meets the change.
enum class Readiness {
  kRebuilt,   // the change rebuilds the routing through the posted events
  kPrepared,  // made ready ahead, as the event drive has it, right before the change
  kAhead,     // made ready ahead, then a tick of the drive's blocks before the change
};

// Prepared, the block where the change lands swaps the ready routing in, and the crossfade
// runs both chains. The preparation runs on this thread here and writes well beyond the
// caches, so the landing block finds the playing chain's memory cold as well; the drive
// prepares on its own thread at its tick, and blocks run between it and the host's change,
// which the ahead form has (one tick of 25 ms is five blocks of 256 at 48 kHz).
void RunModeSwitchFirstBlock(benchmark::State& state, Readiness readiness) {
  const bool prepared = readiness != Readiness::kRebuilt;
  benchutil::FlushDenormals();
  const int32_t mode = static_cast<int32_t>(state.range(0));
  const int32_t outgoingMode = mode == 0 ? 1 : 0;
  ProductInstance product;
  constexpr int32_t kOrdinary = 200;
  // The crossfade runs both chains, so a block of the outgoing mode's plus one of the new
  // mode's is the floor of a switch ("x_floor"), which no first-block work can go below.
  product.SelectMode(outgoingMode);
  const double outgoing = OrdinaryBlockSeconds<0>(product, kOrdinary);
  product.SelectMode(mode);
  const double ordinary = OrdinaryBlockSeconds<1>(product, kOrdinary);
  state.counters["x_floor"] = (outgoing + ordinary) / ordinary;
  double slowest = 0.0;
  double slowestSettled = 0.0;
  long faults = 0;
  for (auto _ : state) {
    product.SelectMode(outgoingMode, 0);
    if (prepared) {
      // The fade and the longest latency over, the outgoing chain collected and made ready again.
      for (int32_t i = 0; i < 64; ++i) product.Block();
      product.PrepareAll();
      if (readiness == Readiness::kAhead) {
        for (int32_t i = 0; i < 5; ++i) product.Block();
      }
    }
    product.Plugin().SetParameterFromHost(0, product.ModeRow(), static_cast<double>(mode) / 15.0);
    const long faultsBefore = MinorFaults();
    const double worst = FirstBlocksAfterSwitch(product, std::make_integer_sequence<int32_t, 8>());
    faults += MinorFaults() - faultsBefore;
    state.SetIterationTime(worst);
    slowest += worst;
    // The same statistic over eight settled blocks: a mode that works in frames or chunks
    // has its heavy blocks among any eight, and on a loaded machine the slowest of eight
    // meets the scheduler more often than their mean does.
    state.PauseTiming();
    for (int32_t i = 0; i < 64; ++i) product.Block();
    double settled = 0.0;
    for (int32_t i = 0; i < 8; ++i) settled = std::max(settled, BlockSeconds(product));
    slowestSettled += settled;
    state.ResumeTiming();
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["x_ordinary"] = slowest / iterations / ordinary;
  state.counters["x_settled8"] = slowest / slowestSettled;
  state.counters["faults"] = static_cast<double>(faults) / iterations;
}

void ModeSwitchFirstBlock(benchmark::State& state) {
  RunModeSwitchFirstBlock(state, Readiness::kRebuilt);
}
BENCHMARK(ModeSwitchFirstBlock)->DenseRange(0, 15)->UseManualTime()->Unit(benchmark::kMicrosecond);

void ModeSwitchFirstBlockPrepared(benchmark::State& state) {
  RunModeSwitchFirstBlock(state, Readiness::kPrepared);
}
BENCHMARK(ModeSwitchFirstBlockPrepared)
    ->DenseRange(0, 15)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void ModeSwitchFirstBlockAhead(benchmark::State& state) {
  RunModeSwitchFirstBlock(state, Readiness::kAhead);
}
BENCHMARK(ModeSwitchFirstBlockAhead)
    ->DenseRange(0, 15)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The first switch of a new instance, whose event drive made every chain ready at its set-up:
// the ready chains' buffers lie in pages that nothing has written yet, so the first blocks
// of the new mode meet them ("faults": the page faults of the first eight blocks).
void ModeSwitchFirstOfInstance(benchmark::State& state) {
  benchutil::FlushDenormals();
  const int32_t mode = static_cast<int32_t>(state.range(0));
  double ratio = 0.0;
  long faults = 0;
  for (auto _ : state) {
    ProductInstance product;
    if (mode == 0) product.SelectMode(1);
    product.PrepareAll();
    for (int32_t i = 0; i < 5; ++i) product.Block();
    product.Plugin().SetParameterFromHost(0, product.ModeRow(), static_cast<double>(mode) / 15.0);
    const long faultsBefore = MinorFaults();
    const double worst = FirstBlocksAfterSwitch(product, std::make_integer_sequence<int32_t, 8>());
    faults += MinorFaults() - faultsBefore;
    state.SetIterationTime(worst);
    for (int32_t i = 0; i < 64; ++i) product.Block();
    ratio += worst / OrdinaryBlockSeconds<1>(product, 200);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["x_ordinary"] = ratio / iterations;
  state.counters["faults"] = static_cast<double>(faults) / iterations;
}
BENCHMARK(ModeSwitchFirstOfInstance)
    ->DenseRange(0, 15)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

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
