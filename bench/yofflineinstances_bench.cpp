// Offline renders of several instances at once, as a host exports a session with many tracks:
// each thread renders its own instance through the VST3 adapter in offline mode, with the
// library's event drive running as in a host. The wall time of eight instances on eight
// threads against one instance on one thread is the figure (a host's export should scale as
// its real-time play does); the machine needs eight free cores for it to mean that.
#ifdef OMBRIVOX_BENCH_PRODUCT
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <vector>

#include "bench_util.h"
#include "control/ymultiparameter.h"
#include "core/ylock.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/vst3/yvst3factory.h"
#include "plugin/yaudioplugin.h"
#include "product/yeventpump.h"
#include "vst3_block.h"

namespace {

using namespace platform::vst3;

constexpr int32 kBlock = 256;
// About a second of audio at 48 kHz per iteration.
constexpr int32_t kBlocksPerIteration = 188;

struct OfflineInstance : benchutil::Vst3Block {
  explicit OfflineInstance(int32_t mode) : Vst3Block(kBlock, 0.3, kOffline) {
    adapter = static_cast<yvst3::YAudioPluginVST3Adapter*>(static_cast<IAudioProcessor*>(yvst3::CreateInstance()));
    adapter->initialize(nullptr);
    ProcessSetup setup{kOffline, kSample32, kBlock, 48000.0};
    adapter->setupProcessing(setup);
    adapter->setActive(1);
    adapter->setProcessing(1);
    YAudioPlugin* plugin = adapter->GetPlugin();
    int32_t row = -1;
    {
      YLock settings(plugin->GetSettingsLock(), true, true);
      for (YMultiParameter* multi : plugin->MultiParameters) {
        if (multi->Name == YString("Mode")) row = plugin->GetParameterRowIndex(&multi->GetValueParameter());
      }
    }
    if (row >= 0) {
      plugin->SetParameterFromHost(0, row, mode / 15.0);
      yeventpump::SettleAfterHostChange(plugin);
    }
    // Run in, so that the timed blocks play the mode's steady state.
    for (int32_t i = 0; i < 64; ++i) adapter->process(data);
  }
  ~OfflineInstance() {
    adapter->setProcessing(0);
    adapter->setActive(0);
    adapter->terminate();
    adapter->release();
  }
  OfflineInstance(const OfflineInstance&) = delete;
  OfflineInstance& operator=(const OfflineInstance&) = delete;
  yvst3::YAudioPluginVST3Adapter* adapter;
};

// The thread's waits (voluntary context switches: a lock, a condition, a sleep) so far.
long Waits() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

// The processor time the thread has had so far, in microseconds.
double ThreadMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Argument: the mode (0 Filter, 11 Wash). Each thread renders its own instance; the time is
// the wall time of the slowest.

void BM_OfflineInstancesOnTheirThreads(benchmark::State& state) {
  OfflineInstance instance(static_cast<int32_t>(state.range(0)));
  const long waits = Waits();
  const double began = ThreadMicroseconds();
  for (auto _ : state) {
    for (int32_t i = 0; i < kBlocksPerIteration; ++i) instance.adapter->process(instance.data);
    benchmark::DoNotOptimize(instance.channels[4].data());
  }
  state.SetItemsProcessed(state.iterations() * kBlocksPerIteration * kBlock);
  // Per thousand blocks of each thread: a render that waits for another thread per block shows
  // here whatever the machine's load.
  const double blocks = static_cast<double>(state.iterations() * kBlocksPerIteration);
  state.counters["waits_per_1000_blocks"] =
      benchmark::Counter(1000.0 * static_cast<double>(Waits() - waits) / blocks, benchmark::Counter::kAvgThreads);
  // The processor time of a block on its thread: on a machine without eight free cores the
  // wall time of eight grows with the load, while renders that keep out of each other's way
  // still take about what one alone takes per block.
  state.counters["cpu_us_per_block"] =
      benchmark::Counter((ThreadMicroseconds() - began) / blocks, benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_OfflineInstancesOnTheirThreads)->Arg(0)->Arg(11)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

#endif
