// Each of the product's sixteen modes beside the Debian plug-in of its kind, in the same
// process and the same loop (peer_compare.h): stereo at 48 kHz in blocks of 256, one second of
// audio per run. Peers come in through the command-line host's VST2 loader or their LADSPA
// descriptor; a mono LADSPA peer runs as two instances. Our figure covers both of the product's
// stereo inputs (A and B), so "per_stream", half of "ratio", is the figure to hold against 1.
// A peer that is not installed skips its row with a message.
#if defined(OMBRIVOX_BENCH_PRODUCT) && defined(OMBRIVOX_BENCH_LADSPA) && defined(OMBRIVOX_BENCH_HOST)
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <ladspa.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "hosted_plugin.h"
#include "peer_compare.h"
#include "product_instance.h"

namespace {

using benchutil::ProductInstance;

constexpr int32_t kBlock = ProductInstance::kBlock;
constexpr double kRate = ProductInstance::kRate;
constexpr int32_t kBlocksPerRun = static_cast<int32_t>(kRate) / kBlock;  // about one second
constexpr double kSecondsPerRun = kBlocksPerRun * kBlock / kRate;

struct Setting {
  const char* name;  // VST2: the parameter's name; LADSPA: the start of the port's name
  double value;      // VST2: normalized; LADSPA: the port's own unit
};

enum class Kind { Vst2, Ladspa };

struct Peer {
  const char* mode;
  Kind kind;
  const char* path;
  const char* label;  // LADSPA: the descriptor's label
  std::vector<Setting> settings;
};

// The peer of each mode, with settings that make it do its work (an equaliser with its
// filters on, a shifter that shifts).
const Peer kPeers[16] = {
    {"Filter", Kind::Vst2, "/usr/lib/vst/lsp-plugins/para-equalizer-x16-stereo.so", "",
     {{"ft_0", 0.3}, {"s_0", 0.35}, {"f_0", 0.3}, {"ft_1", 0.5}, {"s_1", 0.35}, {"f_1", 0.85}}},
    {"Spectrum", Kind::Ladspa, "/usr/lib/ladspa/mbeq_1197.so", "mbeq", {{"50Hz", -6.0}, {"5kHz", 6.0}}},
    {"Morph", Kind::Ladspa, "/usr/lib/ladspa/vocoder_1337.so", "vocoder", {}},
    {"Stereo", Kind::Ladspa, "/usr/lib/ladspa/matrix_spatialiser_1422.so", "matrixSpatialiser", {{"Width", 100}}},
    {"Pan", Kind::Vst2, "/usr/lib/vst/PingPongPan-vst.so", "", {}},
    {"Transients", Kind::Vst2, "/usr/lib/vst/lsp-plugins/dyna-processor-stereo.so", "", {}},
    {"Dynamics", Kind::Vst2, "/usr/lib/vst/lsp-plugins/compressor-stereo.so", "", {}},
    {"Follower", Kind::Vst2, "/usr/lib/vst/AmplitudeImposer-vst.so", "", {}},
    {"Liquid", Kind::Vst2, "/usr/lib/vst/lsp-plugins/graph-equalizer-x16-stereo.so", "", {{"g_3", 0.7}, {"g_9", 0.3}}},
    {"Multi", Kind::Vst2, "/usr/lib/vst/lsp-plugins/crossover-stereo.so", "", {}},
    {"Diffuser", Kind::Vst2, "/usr/lib/lxvst/DragonflyEarlyReflections-vst.so", "", {}},
    {"Wash", Kind::Vst2, "/usr/lib/lxvst/DragonflyHallReverb-vst.so", "", {}},
    {"Blur", Kind::Vst2, "/usr/lib/lxvst/DragonflyEarlyReflections-vst.so", "", {}},
    {"Pitch", Kind::Ladspa, "/usr/lib/ladspa/ladspa-rubberband.so", "rubberband-pitchshifter-stereo",
     {{"Semitones", 5.0}}},
    {"Shift", Kind::Ladspa, "/usr/lib/ladspa/bode_shifter_1431.so", "bodeShifter", {{"Frequency shift", 100.0}}},
    {"Redux", Kind::Vst2, "/usr/lib/vst/MaBitcrush-vst.so", "", {}},
};

// The signal both sides process, a stretch of it each block as the product gets it, and a
// peer's output buffers.
struct Buffers {
  std::vector<std::vector<float>> in;
  std::vector<std::vector<float>> out;
  std::vector<float*> inPointers;
  std::vector<float*> outPointers;
  int64_t block = 0;
  Buffers(int32_t inputs, int32_t outputs) {
    in.assign(static_cast<std::size_t>(inputs), std::vector<float>(kBlock));
    out.assign(static_cast<std::size_t>(outputs), std::vector<float>(kBlock));
    for (auto& v : in) inPointers.push_back(v.data());
    for (auto& v : out) outPointers.push_back(v.data());
    Next();
  }
  void Next() { benchutil::NoiseStretch::Fill(inPointers, block++); }
};

class PeerRunner {
 public:
  virtual ~PeerRunner() = default;
  virtual void Block() = 0;
};

class Vst2Runner final : public PeerRunner {
 public:
  explicit Vst2Runner(const Peer& peer) : plugin_(host::LoadVst2(peer.path)) {
    for (const Setting& setting : peer.settings) {
      for (int32_t i = 0; i < plugin_->ParameterCount(); ++i) {
        if (plugin_->ParameterName(i) == setting.name) plugin_->SetParameter(i, setting.value);
      }
    }
    host::ProcessSettings settings;
    settings.sampleRate = kRate;
    settings.maxBlockSize = kBlock;
    plugin_->Start(settings);
    buffers_ = std::make_unique<Buffers>(plugin_->MainInputs() + plugin_->SideChainInputs(), plugin_->Outputs());
  }
  ~Vst2Runner() override { plugin_->Stop(); }
  void Block() override {
    buffers_->Next();
    plugin_->Process(buffers_->inPointers.data(), buffers_->outPointers.data(), kBlock);
  }

 private:
  std::unique_ptr<host::HostedPlugin> plugin_;
  std::unique_ptr<Buffers> buffers_;
};

// A LADSPA plug-in: its control ports at their hinted defaults unless a setting names them,
// its audio inputs and outputs in port order; a mono plug-in runs once per channel.
class LadspaRunner final : public PeerRunner {
 public:
  explicit LadspaRunner(const Peer& peer) {
    library_ = dlopen(peer.path, RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) throw host::HostError(host::LoadFailure(peer.path));
    auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library_, "ladspa_descriptor"));
    for (unsigned long i = 0; entry != nullptr && descriptor_ == nullptr; ++i) {
      const LADSPA_Descriptor* d = entry(i);
      if (d == nullptr) break;
      if (std::string(d->Label) == peer.label) descriptor_ = d;
    }
    if (descriptor_ == nullptr) throw host::HostError(std::string("no LADSPA plug-in ") + peer.label);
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
      for (const Setting& setting : peer.settings) {
        if (std::string(descriptor_->PortNames[p]).rfind(setting.name, 0) == 0) controls_[p] = static_cast<float>(setting.value);
      }
    }
    const int32_t instances = audioIn >= 2 ? 1 : 2;
    buffers_ = std::make_unique<Buffers>(audioIn * instances, audioOut * instances);
    for (int32_t k = 0; k < instances; ++k) {
      LADSPA_Handle handle = descriptor_->instantiate(descriptor_, static_cast<unsigned long>(kRate));
      if (handle == nullptr) throw host::HostError(std::string("LADSPA plug-in refused to start: ") + peer.label);
      handles_.push_back(handle);
      int32_t in = 0;
      int32_t out = 0;
      for (unsigned long p = 0; p < descriptor_->PortCount; ++p) {
        const LADSPA_PortDescriptor kind = descriptor_->PortDescriptors[p];
        if (!LADSPA_IS_PORT_AUDIO(kind)) {
          descriptor_->connect_port(handle, p, &controls_[p]);
        } else if (LADSPA_IS_PORT_INPUT(kind)) {
          descriptor_->connect_port(handle, p, buffers_->inPointers[static_cast<std::size_t>(k * audioIn + in++)]);
        } else {
          descriptor_->connect_port(handle, p, buffers_->outPointers[static_cast<std::size_t>(k * audioOut + out++)]);
        }
      }
      if (descriptor_->activate != nullptr) descriptor_->activate(handle);
    }
  }
  ~LadspaRunner() override {
    for (LADSPA_Handle handle : handles_) {
      if (descriptor_->deactivate != nullptr) descriptor_->deactivate(handle);
      descriptor_->cleanup(handle);
    }
    if (library_ != nullptr) dlclose(library_);
  }
  void Block() override {
    buffers_->Next();
    for (LADSPA_Handle handle : handles_) descriptor_->run(handle, kBlock);
  }

 private:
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
  std::unique_ptr<Buffers> buffers_;
};

std::unique_ptr<PeerRunner> OpenPeer(const Peer& peer) {
  if (peer.kind == Kind::Vst2) return std::make_unique<Vst2Runner>(peer);
  return std::make_unique<LadspaRunner>(peer);
}

// The mode of state.range(0) at an "A/B" position (0 to 1) beside its peer.
void RunBesidePeer(benchmark::State& state, double ab) {
  benchutil::FlushDenormals();
  const int32_t mode = static_cast<int32_t>(state.range(0));
  const Peer& peer = kPeers[mode];
  std::unique_ptr<PeerRunner> runner;
  try {
    runner = OpenPeer(peer);
  } catch (const host::HostError& error) {
    state.SkipWithError(error.what());
    return;
  }
  ProductInstance product;
  constexpr int32_t kAB = 0;
  product.Plugin().SetParameterFromHost(0, product.MultiParameterRow(kAB), ab);
  product.SelectMode(mode);
  for (int32_t i = 0; i < 200; ++i) runner->Block();
  state.SetLabel(std::string(peer.mode) + " vs " + peer.path + (peer.label[0] != 0 ? std::string(" ") + peer.label : ""));
  benchutil::CompareWithPeer(
      state, kSecondsPerRun,
      [&] {
        for (int32_t i = 0; i < kBlocksPerRun; ++i) product.Block();
      },
      [&] {
        for (int32_t i = 0; i < kBlocksPerRun; ++i) runner->Block();
      });
  state.counters["per_stream"] = 0.5 * state.counters["ratio"];
}

// At A/B 0, where a mode of one module per input runs only A's.
void ModeBesidePeer(benchmark::State& state) { RunBesidePeer(state, 0.0); }

// Halfway, where such a mode runs both inputs' modules and the ratio between them.
void ModeBesidePeerMidway(benchmark::State& state) { RunBesidePeer(state, 0.5); }

}  // namespace

// Modes in the order of the "Mode" banks.
BENCHMARK(ModeBesidePeer)->DenseRange(0, 15)->Unit(benchmark::kMillisecond);
BENCHMARK(ModeBesidePeerMidway)->DenseRange(0, 15)->Unit(benchmark::kMillisecond);

#endif
