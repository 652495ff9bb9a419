// The fixed cost of a host block, as a user meets it: each of the product's sixteen modes
// loaded through its VST3 or VST2 entry point (the command-line host's loaders), stereo with a
// side-chain at 48 kHz and A/B halfway, running the same audio in blocks of 32 and of 256 in
// alternation on one instance. "ns_32" and "ns_256" are the audio thread's CPU time per sample
// (per stereo frame) at each size; "ratio" is ns_32 over ns_256, which a small fixed cost per
// block keeps near 1.
#if defined(OMBRIVOX_BENCH_PRODUCT) && defined(OMBRIVOX_BENCH_HOST)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "hosted_plugin.h"
#include "product_instance.h"

namespace {

constexpr int32_t kSmall = 32;
constexpr int32_t kLarge = 256;
// Samples of one timed stretch at either size: a whole number of large blocks.
constexpr int32_t kStretch = 16 * kLarge;
constexpr double kRate = 48000.0;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

int FindParameter(host::HostedPlugin& plugin, const std::string& name) {
  for (int i = 0; i < plugin.ParameterCount(); ++i) {
    if (plugin.ParameterName(i) == name) return i;
  }
  throw host::HostError("no parameter " + name);
}

class Instance {
 public:
  Instance(bool vst3, int32_t mode)
      : plugin_(vst3 ? host::LoadVst3(OMBRIVOX_BENCH_LIBRARY) : host::LoadVst2(OMBRIVOX_BENCH_LIBRARY)) {
    plugin_->SetParameter(FindParameter(*plugin_, "A/B"), 0.5);
    plugin_->SetParameter(FindParameter(*plugin_, "Mode"), static_cast<double>(mode) / 15.0);
    host::ProcessSettings settings;
    settings.sampleRate = kRate;
    settings.maxBlockSize = kLarge;
    plugin_->Start(settings);
    const int32_t inputs = plugin_->MainInputs() + plugin_->SideChainInputs();
    in_.assign(static_cast<std::size_t>(inputs), std::vector<float>(kStretch));
    out_.assign(static_cast<std::size_t>(plugin_->Outputs()), std::vector<float>(kStretch));
    for (auto& v : in_) inPointers_.push_back(v.data());
    for (auto& v : out_) outPointers_.push_back(v.data());
    partIn_ = inPointers_;
    partOut_ = outPointers_;
    // The switch lands and the library's event drive readies the chains on its own thread:
    // a second of audio with pauses that leave it room, then the delays and glides settle.
    for (int32_t i = 0; i < 20; ++i) {
      Stretch(kLarge);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Instance() { plugin_->Stop(); }

  // kStretch samples of fresh noise in blocks of `length`.
  void Stretch(int32_t length) {
    for (int32_t b = 0; b < kStretch / benchutil::NoiseStretch::kBlock; ++b) {
      for (std::size_t k = 0; k < inPointers_.size(); ++k) {
        const float* from = benchutil::NoiseStretch::Get(static_cast<int32_t>(k), block_);
        std::copy(from, from + benchutil::NoiseStretch::kBlock,
                  inPointers_[k] + static_cast<std::ptrdiff_t>(b) * benchutil::NoiseStretch::kBlock);
      }
      ++block_;
    }
    for (int32_t offset = 0; offset < kStretch; offset += length) {
      for (std::size_t k = 0; k < inPointers_.size(); ++k) partIn_[k] = inPointers_[k] + offset;
      for (std::size_t k = 0; k < outPointers_.size(); ++k) partOut_[k] = outPointers_[k] + offset;
      plugin_->Process(partIn_.data(), partOut_.data(), length);
    }
  }

 private:
  std::unique_ptr<host::HostedPlugin> plugin_;
  int64_t block_ = 0;
  std::vector<std::vector<float>> in_;
  std::vector<std::vector<float>> out_;
  std::vector<float*> inPointers_;
  std::vector<float*> outPointers_;
  std::vector<float*> partIn_;
  std::vector<float*> partOut_;
};

void RunBlockSizes(benchmark::State& state, bool vst3) {
  benchutil::FlushDenormals();
  const int32_t mode = static_cast<int32_t>(state.range(0));
  std::unique_ptr<Instance> instance;
  try {
    instance = std::make_unique<Instance>(vst3, mode);
  } catch (const host::HostError& error) {
    state.SkipWithError(error.what());
    return;
  }
  state.SetLabel(std::string(vst3 ? "VST3 " : "VST2 ") + benchutil::kModeNames[mode]);
  double small = 0.0;
  double large = 0.0;
  bool smallFirst = true;
  const auto timed = [&](int32_t length, double& total) {
    const double start = ThreadCpuSeconds();
    instance->Stretch(length);
    total += ThreadCpuSeconds() - start;
  };
  for (auto _ : state) {
    if (smallFirst) {
      timed(kSmall, small);
      timed(kLarge, large);
    } else {
      timed(kLarge, large);
      timed(kSmall, small);
    }
    smallFirst = !smallFirst;
    benchmark::ClobberMemory();
  }
  const double samples = static_cast<double>(state.iterations()) * kStretch;
  state.counters["ns_32"] = 1e9 * small / samples;
  state.counters["ns_256"] = 1e9 * large / samples;
  state.counters["ratio"] = large > 0.0 ? small / large : 0.0;
}

void BlockSizeVst3(benchmark::State& state) { RunBlockSizes(state, true); }
void BlockSizeVst2(benchmark::State& state) { RunBlockSizes(state, false); }

}  // namespace

// Modes in the order of the "Mode" banks.
BENCHMARK(BlockSizeVst3)->DenseRange(0, 15)->Unit(benchmark::kMillisecond);
BENCHMARK(BlockSizeVst2)->DenseRange(0, 15)->Unit(benchmark::kMillisecond);

#endif
