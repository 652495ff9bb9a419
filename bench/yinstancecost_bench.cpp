// What an instance of the product costs before it processes: the resident memory of a fresh
// process holding one and eight instances whose chains are all ready, the time a host takes
// to load the library fresh and make, set up and activate a first and a further instance
// (beside two Debian peers in the same loader), what each mode's chain adds, and the first
// block after a mode switch against an ordinary block of the new mode.
#ifdef OMBRIVOX_BENCH_PRODUCT
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
// Memory and load time are measured in a fresh process each: this executable again, told by
// its environment to run one measurement instead of the benchmarks. A process that has
// loaded the library before, or has made and freed instances, has the library's pages at
// hand and a heap that hands the next instance memory it already holds.
constexpr const char* kChildVariable = "OMBRIVOX_BENCH_INSTANCE_CHILD";

const char* const kLoaded[] = {OMBRIVOX_BENCH_LIBRARY, "/usr/lib/lxvst/DragonflyHallReverb-vst.so",
                               "/usr/lib/vst/lsp-plugins/compressor-stereo.so"};

std::unique_ptr<host::HostedPlugin> Load(bool vst3, const char* path) {
  return vst3 ? host::LoadVst3(path) : host::LoadVst2(path);
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return 1e3 * std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The processor time of every thread of this process (the event drive's included), which a
// loaded machine stretches far less than the wall clock: it waits for a core in neither.
double ProcessorMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

// The child's measurement; what it prints on its standard output is the result.
//  "memory V N": resident MiB before the load, with 1 instance and with N, each set up and
//    run offline for a few blocks, where every mode's chain is made ready before the first
//    block, as the event drive makes it in real time about a second after the set-up.
//  "load V P": milliseconds to load library P and make, set up and activate an instance in
//    real time, then a further instance of it; then the same two as processor time.
// V is 1 for the VST3 entry point, 0 for VST2.
int RunChild(const std::string& job) {
  char what[16] = {};
  int vst3 = 0;
  char argument[4096] = {};
  if (std::sscanf(job.c_str(), "%15s %d %4095s", what, &vst3, argument) != 3) return 2;
  std::vector<std::unique_ptr<host::HostedPlugin>> plugins;
  try {
    if (std::string(what) == "memory") {
      const int32_t count = std::atoi(argument);
      std::vector<std::vector<float>> buffers(4, std::vector<float>(256));
      std::vector<float*> pointers;
      for (auto& v : buffers) pointers.push_back(v.data());
      const double before = ResidentMiB();
      double first = 0.0;
      for (int32_t n = 0; n < count; ++n) {
        plugins.push_back(Load(vst3 != 0, OMBRIVOX_BENCH_LIBRARY));
        host::ProcessSettings settings;
        settings.sampleRate = 48000;
        settings.maxBlockSize = 256;
        settings.offline = true;
        plugins.back()->Start(settings);
        for (int64_t block = 0; block < 8; ++block) {
          benchutil::NoiseStretch::Fill(pointers, block);
          plugins.back()->Process(pointers.data(), pointers.data() + 2, 256);
        }
        if (n == 0) first = ResidentMiB();
      }
      std::printf("%f %f %f\n", before, first, ResidentMiB());
    } else if (std::string(what) == "load") {
      host::ProcessSettings settings;
      settings.sampleRate = 48000;
      settings.maxBlockSize = 256;
      const auto start = std::chrono::steady_clock::now();
      const double startCpu = ProcessorMilliseconds();
      plugins.push_back(Load(vst3 != 0, argument));
      plugins.back()->Start(settings);
      const double first = Milliseconds(start);
      const double firstCpu = ProcessorMilliseconds() - startCpu;
      const auto again = std::chrono::steady_clock::now();
      const double againCpu = ProcessorMilliseconds();
      plugins.push_back(Load(vst3 != 0, argument));
      plugins.back()->Start(settings);
      std::printf("%f %f %f %f\n", first, Milliseconds(again), firstCpu, ProcessorMilliseconds() - againCpu);
    } else {
      return 2;
    }
    std::fflush(stdout);
    for (auto& plugin : plugins) plugin->Stop();
  } catch (const host::HostError& error) {
    std::printf("error %s\n", error.what());
    return 1;
  }
  return 0;
}

// Runs before the benchmark library's main in a child, and ends it there.
const bool kChild = [] {
  const char* job = std::getenv(kChildVariable);
  if (job == nullptr) return false;
  std::fflush(stdout);
  _exit(RunChild(job));
}();

// The child's output for job, or "" when it failed.
std::string RunInChild(const std::string& job) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    setenv(kChildVariable, job.c_str(), 1);
    execl("/proc/self/exe", "ombrivox_bench", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  std::string output;
  char chunk[256];
  for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s: %s\n", job.c_str(), output.c_str());
    return "";
  }
  return output;
}

// Resident memory of a fresh process holding 1 and then 8 instances, every chain ready:
// "first_MiB" what the first added to the loader's process, "more_MiB" each further one.
void InstanceMemory(benchmark::State& state) {
  constexpr int32_t kInstances = 8;
  const bool vst3 = state.range(0) != 0;
  state.SetLabel(vst3 ? "VST3" : "VST2");
  for (auto _ : state) {
    double before = 0.0;
    double first = 0.0;
    double all = 0.0;
    const std::string output = RunInChild("memory " + std::to_string(vst3 ? 1 : 0) + " " + std::to_string(kInstances));
    if (std::sscanf(output.c_str(), "%lf %lf %lf", &before, &first, &all) != 3) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    state.counters["first_MiB"] = first - before;
    state.counters["more_MiB"] = (all - first) / (kInstances - 1);
  }
}
BENCHMARK(InstanceMemory)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// As a host does it, in a process that has not loaded the library yet: dlopen, entry point,
// instance, set-up at 48 kHz with blocks of 256 and activation ("first_ms"), then the same
// for a further instance ("more_ms"). The least of the repetitions: a loaded machine only
// ever adds. Arguments: the library (ours, Dragonfly Hall, LSP Compressor) and the entry
// point (1 VST3, 0 VST2; the peers have only VST2). "first_cpu_ms" and "more_cpu_ms": the
// same as processor time of the whole process.
void LoadAndSetUp(benchmark::State& state) {
  const char* path = kLoaded[state.range(0)];
  const bool vst3 = state.range(1) != 0;
  state.SetLabel(std::string(vst3 ? "VST3 " : "VST2 ") + path);
  double least[4] = {1e9, 1e9, 1e9, 1e9};
  for (auto _ : state) {
    double measured[4] = {};
    const std::string output = RunInChild("load " + std::to_string(vst3 ? 1 : 0) + " " + path);
    if (std::sscanf(output.c_str(), "%lf %lf %lf %lf", &measured[0], &measured[1], &measured[2], &measured[3]) != 4) {
      state.SkipWithError("the measuring process failed");
      return;
    }
    for (int32_t i = 0; i < 4; ++i) least[i] = std::min(least[i], measured[i]);
  }
  state.counters["first_ms"] = least[0];
  state.counters["more_ms"] = least[1];
  state.counters["first_cpu_ms"] = least[2];
  state.counters["more_cpu_ms"] = least[3];
}
BENCHMARK(LoadAndSetUp)->Args({0, 1})->Args({0, 0})->Args({1, 0})->Args({2, 0})->Iterations(10)->Unit(benchmark::kMillisecond);
#endif
}  // namespace

#endif
