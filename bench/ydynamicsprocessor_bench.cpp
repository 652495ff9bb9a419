// The dynamics processor on one second of stereo audio at 48 kHz, cut into host blocks of
// several lengths: a typical compressor (4:1 above -20 dB with a rounded knee, curve
// interpolated in dB, 10 ms true RMS, 5 ms attack, 100 ms release, channels fully linked).
// The time per iteration is the time per second of audio; "realtime" is the real-time factor.
#include <benchmark/benchmark.h>
#ifdef OMBRIVOX_BENCH_LADSPA
#include <dlfcn.h>
#include <ladspa.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dsp/ydynamicsdetector.h"
#include "dsp/ydynamicsprocessor.h"
#include "dsp/ytransfercurve.h"
#include "peer_compare.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int32_t kSeconds = 1;
constexpr int32_t kLength = static_cast<int32_t>(kRate) * kSeconds;
constexpr int32_t kChannels = 2;

using benchutil::FlushDenormals;

// Noise under a slow tremolo between about -40 and 0 dBFS, so the compressor works on both
// sides of its threshold and in attack and release.
std::vector<float> Programme(uint32_t seed) {
  std::vector<float> x(kLength);
  benchutil::Lcg lcg(seed);
  for (int32_t i = 0; i < kLength; ++i) {
    const double noise = lcg.Signed();
    const double envelope = std::pow(10.0, -1.0 + std::sin(2.0 * 3.14159265 * 3.0 * i / kRate));
    x[i] = static_cast<float>(noise * envelope);
  }
  return x;
}

// The typical compressor of these benchmarks, its two channels prepared.
struct Compressor {
  YDynamicsProcessor processor;
  YDynamicsProcessorChannel channels[kChannels];
  YDynamicsProcessorChannel* states[kChannels] = {&channels[0], &channels[1]};

  Compressor() {
    processor.InitSideChain(nullptr);
    processor.SetSampleRate(kRate);
    YDynamicsProcessorSettings settings;
    settings.SampleRate = kRate;
    settings.Attack = 0.005;
    settings.Release = 0.1;
    settings.RMSLength = 0.01;
    settings.CurveDomain = 2;
    YTransferCurveRow row;
    row.threshold = 0.1;
    row.ratio = 4.0;
    row.smoothing = 0.5;
    BuildTransferCurve(&row, 1, nullptr, settings.Curve, 20.0, false);
    processor.Recalculate(settings);
    for (YDynamicsProcessorChannel& channel : channels) processor.PrepareChannel(channel);
  }
  void Process(float* left, float* right, float* outLeft, float* outRight, int32_t n) {
    float* in[kChannels] = {left, right};
    float* out[kChannels] = {outLeft, outRight};
    processor.Process(in, out, nullptr, n, kChannels, states, false);
  }
};

void BM_DynamicsProcessor(benchmark::State& state) {
  FlushDenormals();
  const int32_t block = static_cast<int32_t>(state.range(0));
  Compressor compressor;

  std::vector<float> left = Programme(1);
  std::vector<float> right = Programme(2);
  std::vector<float> outLeft(kLength);
  std::vector<float> outRight(kLength);
  for (auto _ : state) {
    for (int32_t start = 0; start < kLength; start += block) {
      const int32_t n = std::min(block, kLength - start);
      compressor.Process(left.data() + start, right.data() + start, outLeft.data() + start,
                         outRight.data() + start, n);
    }
    benchmark::DoNotOptimize(outLeft.data());
    benchmark::DoNotOptimize(outRight.data());
  }
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(kSeconds),
                                                  benchmark::Counter::kIsIterationInvariantRate);
  state.SetItemsProcessed(state.iterations() * kLength * kChannels);
}
BENCHMARK(BM_DynamicsProcessor)->Arg(64)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);

// The two level followers of the dynamics module (peak levels of the raw samples, the linear
// attack and the logarithmic release both at 20 ms, the opto release time) on one second of the
// power of two noises as above, in blocks of 256: their choice between attack and release
// changes at nearly every other sample. Argument 0 runs them one after the other, 1 side by
// side (ProcessPair), 2 through the kernel table's paired steps (FollowPair, as the module
// runs them), 3 as 2 with the manual release time, whose coefficient no update recomputes:
// the paired steps' own time, without the opto function's powers. The time per iteration is
// the time per second of audio.
void BM_LevelFollowers(benchmark::State& state) {
  FlushDenormals();
  constexpr int32_t kBlock = 256;
  YDynamicsDetectorSettings settings;
  settings.SampleRate = kRate;
  settings.Attack = 0.02;
  settings.Release = 0.02;
  const int64_t form = state.range(0);
  settings.ReleaseTimeMode = form == 3 ? kReleaseManual : kReleaseOpto;
  settings.AttackMode = kDetectorFast;
  settings.ReleaseMode = kDetectorFast;
  YDynamicsDetector detector;
  detector.SetSettings(settings);
  YDynamicsDetectorState followers[2];
  std::vector<float> power[2];
  for (int32_t k = 0; k < 2; ++k) {
    detector.PrepareState(followers[k]);
    const std::vector<float> x = Programme(static_cast<uint32_t>(k + 1));
    power[k].resize(kLength);
    for (int32_t i = 0; i < kLength; ++i)
      power[k][static_cast<size_t>(i)] = x[static_cast<size_t>(i)] * x[static_cast<size_t>(i)];
  }
  std::vector<float> level[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  for (auto _ : state) {
    for (int32_t start = 0; start + kBlock <= kLength; start += kBlock) {
      for (int32_t k = 0; k < 2; ++k) {
        std::copy(power[k].begin() + start, power[k].begin() + start + kBlock, level[k].begin());
      }
      if (form >= 2) {
        YDynamicsDetector::FollowPair(detector, followers[0], level[0].data(), detector,
                                      followers[1], level[1].data(), kBlock);
      } else if (form == 1) {
        YDynamicsDetector::ProcessPair(detector, followers[0], level[0].data(), detector,
                                       followers[1], level[1].data(), kBlock);
      } else {
        detector.Process(followers[0], level[0].data(), kBlock);
        detector.Process(followers[1], level[1].data(), kBlock);
      }
    }
    benchmark::DoNotOptimize(level[0].data());
    benchmark::DoNotOptimize(level[1].data());
  }
  state.SetItemsProcessed(state.iterations() * (kLength / kBlock) * kBlock * 2);
}
BENCHMARK(BM_LevelFollowers)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

#ifdef OMBRIVOX_BENCH_LADSPA
// The same compressor in blocks of 512 beside the SC4 compressor of swh-plugins with the same
// settings, loaded in process through its LADSPA descriptor.
constexpr int32_t kBlock = 512;

// The SC4 plug-in from the LADSPA path (or the Debian folder), its control ports set.
struct Sc4 {
  void* library = nullptr;
  const LADSPA_Descriptor* descriptor = nullptr;
  LADSPA_Handle handle = nullptr;
  LADSPA_Data controls[16] = {};

  bool Open() {
    std::string folders = std::getenv("LADSPA_PATH") != nullptr ? std::getenv("LADSPA_PATH") : "";
    folders += ":/usr/lib/ladspa:/usr/local/lib/ladspa";
    size_t start = 0;
    while (library == nullptr && start <= folders.size()) {
      const size_t end = std::min(folders.find(':', start), folders.size());
      const std::string folder = folders.substr(start, end - start);
      if (!folder.empty()) library = dlopen((folder + "/sc4_1882.so").c_str(), RTLD_NOW);
      start = end + 1;
    }
    if (library == nullptr) return false;
    auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(library, "ladspa_descriptor"));
    if (entry == nullptr || (descriptor = entry(0)) == nullptr) return false;
    handle = descriptor->instantiate(descriptor, static_cast<unsigned long>(kRate));
    return handle != nullptr && descriptor->PortCount <= 16;
  }
  ~Sc4() {
    if (handle != nullptr) descriptor->cleanup(handle);
    if (library != nullptr) dlclose(library);
  }
  unsigned long audioPorts[4] = {};  // left in, right in, left out, right out

  // Finds the audio ports in order (inputs, outputs) and connects each control port by its
  // name.
  void Configure() {
    int32_t in = 0;
    int32_t out = 0;
    for (unsigned long p = 0; p < descriptor->PortCount; ++p) {
      const LADSPA_PortDescriptor kind = descriptor->PortDescriptors[p];
      if (LADSPA_IS_PORT_AUDIO(kind)) {
        if (LADSPA_IS_PORT_INPUT(kind)) {
          audioPorts[std::min(in++, 1)] = p;
        } else {
          audioPorts[2 + std::min(out++, 1)] = p;
        }
        continue;
      }
      const std::string name = descriptor->PortNames[p];
      float value = 0.0f;
      if (name.rfind("RMS", 0) == 0) value = 0.0f;  // 0 is RMS, 1 peak
      if (name.rfind("Attack", 0) == 0) value = 5.0f;
      if (name.rfind("Release", 0) == 0) value = 100.0f;
      if (name.rfind("Threshold", 0) == 0) value = -20.0f;
      if (name.rfind("Ratio", 0) == 0) value = 4.0f;
      if (name.rfind("Knee", 0) == 0) value = 6.0f;
      controls[p] = value;
      descriptor->connect_port(handle, p, &controls[p]);
    }
    if (descriptor->activate != nullptr) descriptor->activate(handle);
  }
  // As a host does it: the block's own buffers, connected before each run.
  void Run(float* left, float* right, float* outLeft, float* outRight, unsigned long n) {
    float* buffers[4] = {left, right, outLeft, outRight};
    for (int32_t i = 0; i < 4; ++i) descriptor->connect_port(handle, audioPorts[i], buffers[i]);
    descriptor->run(handle, n);
  }
};

void BM_DynamicsVsSc4(benchmark::State& state) {
  benchutil::FlushDenormals();
  Compressor compressor;

  std::vector<float> left = Programme(1);
  std::vector<float> right = Programme(2);
  std::vector<float> outLeft(kLength);
  std::vector<float> outRight(kLength);

  Sc4 sc4;
  if (!sc4.Open()) {
    state.SkipWithError("the SC4 LADSPA plug-in (swh-plugins) is not installed");
    return;
  }
  sc4.Configure();

  const int32_t blocks = kLength / kBlock;
  const auto ours = [&] {
    for (int32_t b = 0; b < blocks; ++b) {
      const int32_t at = b * kBlock;
      compressor.Process(left.data() + at, right.data() + at, outLeft.data() + at,
                         outRight.data() + at, kBlock);
    }
    benchmark::DoNotOptimize(outLeft.data());
  };
  const auto peer = [&] {
    for (int32_t b = 0; b < blocks; ++b) {
      const int32_t at = b * kBlock;
      sc4.Run(left.data() + at, right.data() + at, outLeft.data() + at, outRight.data() + at,
              kBlock);
    }
    benchmark::DoNotOptimize(outLeft.data());
  };
  benchutil::CompareWithPeer(state, double(blocks * kBlock) / kRate, ours, peer);
}
BENCHMARK(BM_DynamicsVsSc4)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
