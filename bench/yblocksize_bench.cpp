// The fixed cost of a host block, as a user meets it: each of the product's sixteen modes
// loaded through its VST3 or VST2 entry point (the command-line host's loaders), stereo with a
// side-chain at 48 kHz and A/B halfway, running the same audio in blocks of 32 and of 256 in
// alternation on one instance (peer_compare.h's loop, the large blocks in the peer's place).
// "ns_32" and "ns_256" are the CPU time per sample (per stereo frame) at each size; "ratio" is
// ns_32 over ns_256, which a small fixed cost per block keeps near 1.
#if defined(OMBRIVOX_BENCH_PRODUCT) && defined(OMBRIVOX_BENCH_HOST)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "hosted_plugin.h"
#include "peer_compare.h"
#include "product_instance.h"

namespace {

constexpr int32_t kSmall = 32;
constexpr int32_t kLarge = 256;
// Samples of one timed stretch at either size: a whole number of large blocks.
constexpr int32_t kStretch = 16 * kLarge;
constexpr double kRate = 48000.0;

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
    inputs_ = plugin_->MainInputs() + plugin_->SideChainInputs();
    const int32_t channels = inputs_ + plugin_->Outputs();
    samples_.assign(static_cast<std::size_t>(channels) * kStretch, 0.0f);
    for (int32_t k = 0; k < channels; ++k) starts_.push_back(samples_.data() + static_cast<std::ptrdiff_t>(k) * kStretch);
    moved_ = starts_;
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
    constexpr int32_t kNoise = benchutil::NoiseStretch::kBlock;
    for (int32_t b = 0; b < kStretch / kNoise; ++b, ++block_) {
      for (int32_t k = 0; k < inputs_; ++k) {
        const float* from = benchutil::NoiseStretch::Get(k, block_);
        std::copy(from, from + kNoise, starts_[static_cast<std::size_t>(k)] + static_cast<std::ptrdiff_t>(b) * kNoise);
      }
    }
    for (int32_t offset = 0; offset < kStretch; offset += length) {
      for (std::size_t k = 0; k < starts_.size(); ++k) moved_[k] = starts_[k] + offset;
      plugin_->Process(moved_.data(), moved_.data() + inputs_, length);
    }
  }

 private:
  std::unique_ptr<host::HostedPlugin> plugin_;
  int64_t block_ = 0;
  int32_t inputs_ = 0;
  // Every channel, the inputs' and then the outputs', kStretch samples each; where each
  // starts, and where each starts in the block being processed.
  std::vector<float> samples_;
  std::vector<float*> starts_;
  std::vector<float*> moved_;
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
  // The small blocks as "ours", the large ones as the "peer": the same stretch of audio, in
  // alternating order.
  const double seconds = kStretch / kRate;
  benchutil::CompareWithPeer(
      state, seconds, [&] { instance->Stretch(kSmall); }, [&] { instance->Stretch(kLarge); });
  // Milliseconds per second of audio, as nanoseconds per sample.
  state.counters["ns_32"] = state.counters["ours_ms"] * 1e6 / kRate;
  state.counters["ns_256"] = state.counters["peer_ms"] * 1e6 / kRate;
}

void BlockSizeVst3(benchmark::State& state) { RunBlockSizes(state, true); }
void BlockSizeVst2(benchmark::State& state) { RunBlockSizes(state, false); }

}  // namespace

// Modes in the order of the "Mode" banks.
BENCHMARK(BlockSizeVst3)->DenseRange(0, 15)->Unit(benchmark::kMillisecond);
BENCHMARK(BlockSizeVst2)->DenseRange(0, 15)->Unit(benchmark::kMillisecond);

#endif
