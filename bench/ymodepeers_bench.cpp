// Each of the product's sixteen modes beside the Debian plug-ins of its kind, in the same
// process and the same loop (peer_compare.h), as a user meets both: ours loaded through its
// VST3 or its VST2 entry point as the command-line host loads it, one instance with its
// parameters at their defaults but "Mode" and "A/B"; each peer with every port at its default
// but the few a user sets to make it do the job. Stereo at 48 kHz in blocks of 256, offline,
// one second of audio per run. A stereo job a mono peer does takes two instances of it; where
// a mode's chain does several jobs, a chain of peers doing them runs beside the single
// nearest one. "ratio" is ours over the peer per instance: ours processes its A and B inputs,
// so at A/B 0.5 it runs both, at 0 and 1 the modes of one module per input mostly one.
// A peer that is not installed skips its row with a message.
#if defined(OMBRIVOX_BENCH_PRODUCT) && defined(OMBRIVOX_BENCH_LADSPA) && defined(OMBRIVOX_BENCH_HOST)
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "hosted_plugin.h"
#include "peer_compare.h"
#include "product_instance.h"

namespace {

using benchutil::NoiseStretch;

constexpr int32_t kBlock = 256;
constexpr double kRate = 48000;
constexpr int32_t kBlocksPerRun = static_cast<int32_t>(kRate) / kBlock;  // about one second
constexpr double kSecondsPerRun = kBlocksPerRun * kBlock / kRate;
// Ours and the peers get the same four channels: A left and right, then B (our side-chain
// input; a peer that takes a second signal, a vocoder's carrier or an imposer's source).
constexpr int32_t kLanes = 4;

struct Setting {
  const char* name;  // VST2: the parameter's name; LADSPA: the start of the port's name
  double value;      // VST2: normalized; LADSPA: the port's own unit
};

enum class Kind { Vst2, Ladspa };

// Where one instance of a stage reads and writes: lanes by index (-1: an output nobody
// reads). Empty lists: the instance's inputs and outputs in lane order.
struct Wiring {
  std::vector<int32_t> in;
  std::vector<int32_t> out;
};

struct Stage {
  Kind kind;
  const char* path;
  const char* label;  // LADSPA: the descriptor's label
  std::vector<Setting> settings;
  std::vector<Wiring> instances = {Wiring{}};
};

// Two mono instances, one per channel of A.
const std::vector<Wiring> kMonoPair = {{{0}, {0}}, {{1}, {1}}};

struct PeerSet {
  int32_t mode;
  const char* name;
  std::vector<Stage> stages;  // run in order, each on the lanes the one before wrote
};

const char* const kParaEq = "/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so";
const char* const kEarly = "/usr/lib/lxvst/DragonflyEarlyReflections-vst.so";
const char* const kSpatialiser = "/usr/lib/ladspa/matrix_spatialiser_1422.so";
const char* const kBitcrush = "/usr/lib/vst/MaBitcrush-vst.so";
const char* const kImposer = "/usr/lib/vst/AmplitudeImposer-vst.so";
// The para-equaliser as a high-pass and a low-pass of 24 dB an octave.
const std::vector<Setting> kHighLow = {{"ft_0", 0.3}, {"s_0", 0.35}, {"f_0", 0.3},
                                       {"ft_1", 0.5}, {"s_1", 0.35}, {"f_1", 0.85}};

const std::vector<PeerSet>& Peers() {
  static const std::vector<PeerSet> peers = {
      {0, "LSP Para-EQ HP24+LP24", {{Kind::Vst2, kParaEq, "", kHighLow}}},
      {1, "SWH mbeq x2",
       {{Kind::Ladspa, "/usr/lib/ladspa/mbeq_1197.so", "mbeq", {{"50Hz", -6.0}, {"5kHz", 6.0}}, kMonoPair}}},
      // The vocoder is mono: a formant (A) and a carrier (B) per channel; its band count has
      // no default, and a user sets it to what the plug-in offers.
      {2, "SWH vocoder x2, 16 bands",
       {{Kind::Ladspa, "/usr/lib/ladspa/vocoder_1337.so", "vocoder", {{"Number of bands", 16}},
         {{{0, 2}, {0, -1}}, {{1, 3}, {1, -1}}}}}},
      {3, "SWH matrix spatialiser", {{Kind::Ladspa, kSpatialiser, "matrixSpatialiser", {{"Width", 100}}}}},
      {4, "SWH matrix spatialiser", {{Kind::Ladspa, kSpatialiser, "matrixSpatialiser", {{"Width", 100}}}}},
      {4, "DPF PingPongPan", {{Kind::Vst2, "/usr/lib/vst/PingPongPan-vst.so", "", {}}}},
      {5, "LSP Dyna-Processor", {{Kind::Vst2, "/usr/lib/vst/lsp-plugins/dyna-processor-stereo.so", "", {}}}},
      {6, "LSP Compressor", {{Kind::Vst2, "/usr/lib/vst/lsp-plugins/compressor-stereo.so", "", {}}}},
      {7, "DPF Amplitude Imposer", {{Kind::Vst2, kImposer, "", {}}}},
      // Follower's jobs: A takes B's envelope and B takes A's.
      {7, "chain: Amplitude Imposer A<-B, B<-A",
       {{Kind::Vst2, kImposer, "", {}, {{{0, 1, 2, 3}, {0, 1}}, {{2, 3, 0, 1}, {2, 3}}}}}},
      {8, "LSP Graphic EQ x16", {{Kind::Vst2, "/usr/lib/vst/lsp-plugins/graph-equalizer-x16-stereo.so", "",
                                  {{"g_3", 0.7}, {"g_9", 0.3}}}}},
      {9, "LSP Crossover", {{Kind::Vst2, "/usr/lib/vst/lsp-plugins/crossover-stereo.so", "", {}}}},
      {10, "Dragonfly Early Reflections", {{Kind::Vst2, kEarly, "", {}}}},
      {11, "Dragonfly Hall", {{Kind::Vst2, "/usr/lib/lxvst/DragonflyHallReverb-vst.so", "", {}}}},
      {12, "Dragonfly Early Reflections", {{Kind::Vst2, kEarly, "", {}}}},
      {13, "Rubber Band stereo",
       {{Kind::Ladspa, "/usr/lib/ladspa/ladspa-rubberband.so", "rubberband-pitchshifter-stereo",
         {{"Semitones", 5.0}}}}},
      {14, "SWH Bode x2",
       {{Kind::Ladspa, "/usr/lib/ladspa/bode_shifter_1431.so", "bodeShifter", {{"Frequency shift", 100.0}},
         kMonoPair}}},
      {15, "DPF MaBitcrush x2", {{Kind::Vst2, kBitcrush, "", {}, kMonoPair}}},
      // Redux's jobs per input: amp, equaliser, gate, destroyer.
      {15, "chain: SWH amp x2, LSP Para-EQ, LSP Gate, MaBitcrush x2",
       {{Kind::Ladspa, "/usr/lib/ladspa/amp_1181.so", "amp", {{"Amps gain", 6.0}}, kMonoPair},
        {Kind::Vst2, kParaEq, "", kHighLow},
        {Kind::Vst2, "/usr/lib/vst/lsp-plugins/gate-stereo.so", "", {}},
        {Kind::Vst2, kBitcrush, "", {}, kMonoPair}}},
  };
  return peers;
}

// Output buffers of one instance, and the lanes it reads and writes.
struct Instance {
  std::vector<int32_t> in;
  std::vector<int32_t> out;
  std::vector<std::vector<float>> outputs;
  std::vector<float*> inPointers;
  std::vector<float*> outPointers;
  void Wire(const Wiring& wiring, int32_t inputs, int32_t outputCount) {
    in = wiring.in;
    out = wiring.out;
    for (int32_t i = static_cast<int32_t>(in.size()); i < inputs; ++i) in.push_back(i % kLanes);
    for (int32_t i = static_cast<int32_t>(out.size()); i < outputCount; ++i) out.push_back(i < kLanes ? i : -1);
    in.resize(static_cast<std::size_t>(inputs));
    out.resize(static_cast<std::size_t>(outputCount));
    outputs.assign(static_cast<std::size_t>(outputCount), std::vector<float>(kBlock));
    inPointers.assign(in.size(), nullptr);
    for (auto& v : outputs) outPointers.push_back(v.data());
  }
  void Gather(const std::array<float*, kLanes>& lanes) {
    for (std::size_t i = 0; i < in.size(); ++i) inPointers[i] = lanes[static_cast<std::size_t>(in[i])];
  }
  // The lanes this instance wrote, after every instance of its stage has read.
  void Scatter(std::array<float*, kLanes>& lanes) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] >= 0) lanes[static_cast<std::size_t>(out[i])] = outPointers[i];
    }
  }
};

class StageRunner {
 public:
  virtual ~StageRunner() = default;
  void Block(std::array<float*, kLanes>& lanes) {
    for (Instance& instance : instances_) instance.Gather(lanes);
    Run();
    for (Instance& instance : instances_) instance.Scatter(lanes);
  }

 protected:
  virtual void Run() = 0;
  std::vector<Instance> instances_;
};

class Vst2Stage final : public StageRunner {
 public:
  explicit Vst2Stage(const Stage& stage) {
    for (const Wiring& wiring : stage.instances) {
      plugins_.push_back(host::LoadVst2(stage.path));
      host::HostedPlugin& plugin = *plugins_.back();
      for (const Setting& setting : stage.settings) {
        for (int32_t i = 0; i < plugin.ParameterCount(); ++i) {
          if (plugin.ParameterName(i) == setting.name) plugin.SetParameter(i, setting.value);
        }
      }
      host::ProcessSettings settings;
      settings.sampleRate = kRate;
      settings.maxBlockSize = kBlock;
      settings.offline = true;
      plugin.Start(settings);
      instances_.emplace_back();
      instances_.back().Wire(wiring, plugin.MainInputs() + plugin.SideChainInputs(), plugin.Outputs());
    }
  }
  ~Vst2Stage() override {
    for (auto& plugin : plugins_) plugin->Stop();
  }

 private:
  void Run() override {
    for (std::size_t k = 0; k < plugins_.size(); ++k) {
      plugins_[k]->Process(instances_[k].inPointers.data(), instances_[k].outPointers.data(), kBlock);
    }
  }
  std::vector<std::unique_ptr<host::HostedPlugin>> plugins_;
};

// A LADSPA plug-in: its control ports at their hinted defaults unless a setting names them.
class LadspaStage final : public StageRunner {
 public:
  explicit LadspaStage(const Stage& stage) {
    library_ = dlopen(stage.path, RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) throw host::HostError(host::LoadFailure(stage.path));
    auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library_, "ladspa_descriptor"));
    for (unsigned long i = 0; entry != nullptr && descriptor_ == nullptr; ++i) {
      const LADSPA_Descriptor* d = entry(i);
      if (d == nullptr) break;
      if (std::string(d->Label) == stage.label) descriptor_ = d;
    }
    if (descriptor_ == nullptr) throw host::HostError(std::string("no LADSPA plug-in ") + stage.label);
    int32_t audioIn = 0;
    int32_t audioOut = 0;
    controls_.assign(descriptor_->PortCount, 0.0f);
    for (unsigned long p = 0; p < descriptor_->PortCount; ++p) {
      const LADSPA_PortDescriptor kind = descriptor_->PortDescriptors[p];
      if (LADSPA_IS_PORT_AUDIO(kind)) {
        (LADSPA_IS_PORT_INPUT(kind) ? audioIn : audioOut) += 1;
        continue;
      }
      controls_[p] = Default(descriptor_->PortRangeHints[p]);
      for (const Setting& setting : stage.settings) {
        if (std::string(descriptor_->PortNames[p]).rfind(setting.name, 0) == 0) controls_[p] = static_cast<float>(setting.value);
      }
    }
    for (const Wiring& wiring : stage.instances) {
      instances_.emplace_back();
      instances_.back().Wire(wiring, audioIn, audioOut);
    }
    for (Instance& instance : instances_) {
      LADSPA_Handle handle = descriptor_->instantiate(descriptor_, static_cast<unsigned long>(kRate));
      if (handle == nullptr) throw host::HostError(std::string("LADSPA plug-in refused to start: ") + stage.label);
      handles_.push_back(handle);
      int32_t out = 0;
      for (unsigned long p = 0; p < descriptor_->PortCount; ++p) {
        const LADSPA_PortDescriptor kind = descriptor_->PortDescriptors[p];
        if (!LADSPA_IS_PORT_AUDIO(kind)) {
          descriptor_->connect_port(handle, p, &controls_[p]);
        } else if (!LADSPA_IS_PORT_INPUT(kind)) {
          descriptor_->connect_port(handle, p, instance.outPointers[static_cast<std::size_t>(out++)]);
        }
      }
      if (descriptor_->activate != nullptr) descriptor_->activate(handle);
    }
  }
  ~LadspaStage() override {
    for (LADSPA_Handle handle : handles_) {
      if (descriptor_->deactivate != nullptr) descriptor_->deactivate(handle);
      descriptor_->cleanup(handle);
    }
    if (library_ != nullptr) dlclose(library_);
  }

 private:
  // The inputs move from block to block with the lanes: connected again before each run.
  void Run() override {
    for (std::size_t k = 0; k < handles_.size(); ++k) {
      int32_t in = 0;
      for (unsigned long p = 0; p < descriptor_->PortCount; ++p) {
        const LADSPA_PortDescriptor kind = descriptor_->PortDescriptors[p];
        if (LADSPA_IS_PORT_AUDIO(kind) && LADSPA_IS_PORT_INPUT(kind)) {
          descriptor_->connect_port(handles_[k], p, instances_[k].inPointers[static_cast<std::size_t>(in++)]);
        }
      }
      descriptor_->run(handles_[k], kBlock);
    }
  }

  static float Default(const LADSPA_PortRangeHint& hint) {
    const LADSPA_PortRangeHintDescriptor h = hint.HintDescriptor;
    const float low = hint.LowerBound;
    const float high = hint.UpperBound;
    if (LADSPA_IS_HINT_DEFAULT_MINIMUM(h)) return low;
    if (LADSPA_IS_HINT_DEFAULT_MAXIMUM(h)) return high;
    if (LADSPA_IS_HINT_DEFAULT_LOW(h)) return 0.75f * low + 0.25f * high;
    if (LADSPA_IS_HINT_DEFAULT_MIDDLE(h)) return 0.5f * (low + high);
    if (LADSPA_IS_HINT_DEFAULT_HIGH(h)) return 0.25f * low + 0.75f * high;
    if (LADSPA_IS_HINT_DEFAULT_1(h)) return 1.0f;
    if (LADSPA_IS_HINT_DEFAULT_100(h)) return 100.0f;
    if (LADSPA_IS_HINT_DEFAULT_440(h)) return 440.0f;
    return 0.0f;
  }

  void* library_ = nullptr;
  const LADSPA_Descriptor* descriptor_ = nullptr;
  std::vector<LADSPA_Handle> handles_;
  std::vector<float> controls_;  // one per port, shared by the instances
};

// The four lanes' signal, the next stretch of it each block.
class Source {
 public:
  Source() {
    for (auto& v : channels_) v.resize(kBlock);
    for (std::size_t k = 0; k < kLanes; ++k) pointers_.push_back(channels_[k].data());
  }
  std::array<float*, kLanes> Next() {
    NoiseStretch::Fill(pointers_, block_++);
    std::array<float*, kLanes> lanes{};
    for (std::size_t k = 0; k < kLanes; ++k) lanes[k] = pointers_[k];
    return lanes;
  }

 private:
  std::array<std::vector<float>, kLanes> channels_;
  std::vector<float*> pointers_;
  int64_t block_ = 0;
};

class PeerChain {
 public:
  explicit PeerChain(const PeerSet& set) {
    for (const Stage& stage : set.stages) {
      if (stage.kind == Kind::Vst2) {
        stages_.push_back(std::make_unique<Vst2Stage>(stage));
      } else {
        stages_.push_back(std::make_unique<LadspaStage>(stage));
      }
    }
  }
  void Block() {
    std::array<float*, kLanes> lanes = source_.Next();
    for (auto& stage : stages_) stage->Block(lanes);
  }

 private:
  Source source_;
  std::vector<std::unique_ptr<StageRunner>> stages_;
};

enum class Entry { Vst3, Vst2 };

// Ours as a host has it: the library through one entry point, "Mode" and "A/B" set by name,
// started offline (every mode's chain is made ready before the first block, as the event
// drive makes it about a second after a real-time start).
class Ours {
 public:
  Ours(Entry entry, int32_t mode, double ab) {
    plugin_ = entry == Entry::Vst3 ? host::LoadVst3(OMBRIVOX_BENCH_LIBRARY) : host::LoadVst2(OMBRIVOX_BENCH_LIBRARY);
    for (int32_t i = 0; i < plugin_->ParameterCount(); ++i) {
      const std::string name = plugin_->ParameterName(i);
      if (name == "Mode") plugin_->SetParameter(i, mode / 15.0);
      if (name == "A/B") plugin_->SetParameter(i, ab);
    }
    host::ProcessSettings settings;
    settings.sampleRate = kRate;
    settings.maxBlockSize = kBlock;
    settings.offline = true;
    plugin_->Start(settings);
    for (auto& v : outputs_) v.resize(kBlock);
    for (auto& v : outputs_) outPointers_.push_back(v.data());
  }
  ~Ours() { plugin_->Stop(); }
  void Block() {
    std::array<float*, kLanes> lanes = source_.Next();
    plugin_->Process(lanes.data(), outPointers_.data(), kBlock);
  }

 private:
  std::unique_ptr<host::HostedPlugin> plugin_;
  Source source_;
  std::array<std::vector<float>, 2> outputs_;
  std::vector<float*> outPointers_;
};

// Row state.range(0) of the peers, ours through entry state.range(1) at A/B state.range(2)/2.
void ModeBesidePeer(benchmark::State& state) {
  benchutil::FlushDenormals();
  const PeerSet& set = Peers()[static_cast<std::size_t>(state.range(0))];
  const auto entry = static_cast<Entry>(state.range(1));
  const double ab = 0.5 * static_cast<double>(state.range(2));
  std::unique_ptr<PeerChain> peer;
  std::unique_ptr<Ours> ours;
  try {
    peer = std::make_unique<PeerChain>(set);
    ours = std::make_unique<Ours>(entry, set.mode, ab);
  } catch (const host::HostError& error) {
    state.SkipWithError(error.what());
    return;
  }
  // The mode switch's crossfade and every delay and smoothing settled.
  for (int32_t i = 0; i < 400; ++i) {
    ours->Block();
    peer->Block();
  }
  state.SetLabel(std::string(benchutil::kModeNames[set.mode]) + (entry == Entry::Vst3 ? " VST3" : " VST2") +
                 " A/B " + std::to_string(ab).substr(0, 3) + " vs " + set.name);
  benchutil::CompareWithPeer(
      state, kSecondsPerRun,
      [&] {
        for (int32_t i = 0; i < kBlocksPerRun; ++i) ours->Block();
      },
      [&] {
        for (int32_t i = 0; i < kBlocksPerRun; ++i) peer->Block();
      });
}

void PeerRows(benchmark::internal::Benchmark* b) {
  for (int64_t ab : {1, 0, 2}) {
    for (int64_t entry : {0, 1}) {
      for (std::size_t row = 0; row < Peers().size(); ++row) b->Args({static_cast<int64_t>(row), entry, ab});
    }
  }
}

}  // namespace

// Arguments: peer row (modes in the order of the "Mode" banks), entry (0 VST3, 1 VST2),
// A/B in halves (1 first: the figure to hold against 1).
BENCHMARK(ModeBesidePeer)->Apply(PeerRows)->Unit(benchmark::kMillisecond);

#endif
