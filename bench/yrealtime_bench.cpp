// The block time of one product instance through the VST3 adapter (block 256 at 48 kHz, in one
// mode, at the pace of real time), alone and while another thread makes and releases instances and a third loads the
// state into it (every 10 ms): the worst block and the 99.9th percentile of 4000 blocks, in
// microseconds, against the block's deadline of 5333 microseconds. A block that finds a load
// holding the processing lock passes through dry and takes almost no time; the counters tell
// how many did and what the worst block spent its time on.
#ifdef OMBRIVOX_BENCH_PRODUCT
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "hosts/vst3/yaudiopluginvst3adapter.h"
#include "hosts/vst3/yvst3factory.h"
#include "vst3_block.h"
#include "io/ystream.h"
#include "plugin/yaudioplugin.h"

namespace {

using namespace platform::vst3;

constexpr int32 kBlock = 256;
constexpr int32_t kBlocks = 4000;

// A stream over a byte vector, enough for getState and setState.
class Bytes final : public IBStream {
 public:
  tresult queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() override { return 1; }
  uint32 release() override { return 1; }
  tresult read(void* buffer, int32 n, int32* got) override {
    const int32 k = std::min<int32>(n, static_cast<int32>(data.size() - position));
    std::copy(data.begin() + position, data.begin() + position + k, static_cast<uint8_t*>(buffer));
    position += static_cast<size_t>(k);
    if (got != nullptr) *got = k;
    return kResultOk;
  }
  tresult write(void* buffer, int32 n, int32* written) override {
    const auto* b = static_cast<const uint8_t*>(buffer);
    data.insert(data.end(), b, b + n);
    if (written != nullptr) *written = n;
    return kResultOk;
  }
  tresult seek(int64, int32, int64*) override { return kNotImplemented; }
  tresult tell(int64*) override { return kNotImplemented; }
  std::vector<uint8_t> data;
  size_t position = 0;
};

yvst3::YAudioPluginVST3Adapter* MakeInstance() {
  auto* adapter = static_cast<yvst3::YAudioPluginVST3Adapter*>(static_cast<IAudioProcessor*>(yvst3::CreateInstance()));
  adapter->initialize(nullptr);
  ProcessSetup setup{kRealtime, kSample32, kBlock, 48000.0};
  adapter->setupProcessing(setup);
  adapter->setActive(1);
  adapter->setProcessing(1);
  return adapter;
}

void Release(yvst3::YAudioPluginVST3Adapter* adapter) {
  adapter->setProcessing(0);
  adapter->setActive(0);
  adapter->terminate();
  adapter->release();
}

double ThreadCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

void BlockTimes(benchmark::State& state, bool contended) {
  benchutil::FlushDenormals();
  const int32_t mode = static_cast<int32_t>(state.range(0));
  yvst3::YAudioPluginVST3Adapter* adapter = MakeInstance();
  YAudioPlugin* plugin = adapter->GetPlugin();
  int32_t modeRow = -1;
  for (int32_t i = 0; i < plugin->GetTable().GetCount(); ++i) {
    if (plugin->GetTable()[i].parameter == &plugin->MultiParameters[1]->GetValueParameter()) modeRow = i;
  }
  plugin->SetParameterFromHost(0, modeRow, mode / 15.0);
  benchutil::Vst3Block block(kBlock, 0.3, kRealtime);
  ProcessData& data = block.data;
  auto& channels = block.channels;
  // The mode is taken up off the audio thread; a real-time host keeps playing meanwhile.
  for (int32_t i = 0; i < 100; ++i) {
    adapter->process(data);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Bytes saved;
  adapter->getState(&saved);
  std::atomic<bool> done{false};
  std::vector<std::thread> others;
  if (contended) {
    others.emplace_back([&] {
      while (!done.load()) Release(MakeInstance());
    });
  }
  // How long a load holds the processing lock, the time in which blocks pass through dry.
  std::atomic<int64_t> loadNs{0}, loads{0};
  if (contended) {
    others.emplace_back([&] {
      while (!done.load()) {
        Bytes load;
        load.data = saved.data;
        const auto t0 = std::chrono::steady_clock::now();
        adapter->setState(&load);
        loadNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
        ++loads;
        // A load every 10 ms, a host's autosave and restore many times faster than real.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  std::vector<double> times;
  times.reserve(kBlocks);
  double worstWall = 0, worstCpu = 0, worstVol = 0, worstInvol = 0;
  for (auto _ : state) {
    times.clear();
    // Blocks come at the pace of a playing host, one every 5.33 ms: run back to back, most
    // of them would fall inside a single load and pass through dry.
    const auto period = std::chrono::microseconds(kBlock * 1000000 / 48000);
    auto next = std::chrono::steady_clock::now();
    for (int32_t b = 0; b < kBlocks; ++b) {
      next += period;
      std::this_thread::sleep_until(next);
      rusage u0, u1;
      getrusage(RUSAGE_THREAD, &u0);
      const double c0 = ThreadCpuMicroseconds();
      const auto start = std::chrono::steady_clock::now();
      adapter->process(data);
      const auto end = std::chrono::steady_clock::now();
      const double c1 = ThreadCpuMicroseconds();
      getrusage(RUSAGE_THREAD, &u1);
      const double wall = std::chrono::duration<double, std::micro>(end - start).count();
      times.push_back(wall);
      if (wall > worstWall) {
        worstWall = wall;
        worstCpu = c1 - c0;
        worstVol = static_cast<double>(u1.ru_nvcsw - u0.ru_nvcsw);
        worstInvol = static_cast<double>(u1.ru_nivcsw - u0.ru_nivcsw);
      }
      benchmark::DoNotOptimize(channels[4].data());
    }
  }
  done.store(true);
  for (std::thread& t : others) t.join();
  Release(adapter);
  std::sort(times.begin(), times.end());
  state.counters["worst_us"] = times.back();
  state.counters["p999_us"] = times[static_cast<size_t>(0.999 * (times.size() - 1))];
  state.counters["median_us"] = times[times.size() / 2];
  state.counters["load_ms"] = loads.load() ? loadNs.load() / 1e6 / loads.load() : 0;
  // Blocks that found a load holding the lock and passed through dry (a processed block takes
  // hundreds of microseconds).
  int64_t dry = 0;
  for (double t : times) dry += t < 5 ? 1 : 0;
  state.counters["dry_blocks"] = static_cast<double>(dry);
  // The sorted times put the dry blocks first.
  state.counters["processed_median_us"] = dry < kBlocks ? times[static_cast<size_t>(dry + (kBlocks - dry) / 2)] : 0;
  // What the worst block did with its time: its own work (thread CPU time), waits (voluntary
  // switches: a lock or a sleep) or other threads taking the core (involuntary switches).
  state.counters["worst_cpu_us"] = worstCpu;
  state.counters["worst_waits"] = worstVol;
  state.counters["worst_preempted"] = worstInvol;
}

void BM_ProductBlockAlone(benchmark::State& state) { BlockTimes(state, false); }
void BM_ProductBlockBesideCreationAndLoads(benchmark::State& state) { BlockTimes(state, true); }

}  // namespace

// One pass of 4000 blocks each; the argument is the mode (its bank in "Mode"): Diffuser and
// Blur, the heaviest two (about 420 microseconds a block each on the machine of the first
// measurement).
BENCHMARK(BM_ProductBlockAlone)->Arg(10)->Arg(12)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProductBlockBesideCreationAndLoads)->Arg(10)->Arg(12)->Iterations(1)->Unit(benchmark::kMillisecond);

#endif
