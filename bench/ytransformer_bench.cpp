// The transformer a fifth and an octave up, stereo at 48 kHz: the cost of one second of audio
// in blocks of 512 samples, and beside it the quality of the result on a 440 Hz sine and a
// 220 Hz sawtooth: the error of the moved fundamental in cents and the energy of everything
// that is not a moved partial, relative to the whole output, in dB.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/yfft.h"
#include "modular/ymodulecatalog.h"
#include "modules/yeffectmodules.h"
#include "modules/ytransformer.h"
#include "plugin/test_host.h"

namespace {

constexpr double kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

struct Transformer {
  explicit Transformer(double semitones) {
    RegisterEffectModules();
    module = static_cast<YTransformerSTFT*>(GetModuleFactory("Transformer")(
        YPluginCreationContext{nullptr, YString("Bench"), YString()}));
    module->MaxChannelCount = 2;
    host.AttachPlugin(module, YString("Host"));
    host.SetSampleRate(kRate);
    host.SetChannelCounts(2, 2);
    host.UpdateChannelConfiguration(false);
    module->PitchShift.value.Set(semitones);
    module->PitchShift.SetTargetNormalized(module->PitchShift.GetNormalized());
    module->UpdateIfParametersChanged();
  }
  // Both channels of x through the module in blocks of 512; channel 0 of the output.
  std::vector<float> Run(const std::vector<float>& x) {
    std::vector<float> out(x.size());
    std::vector<float> l(512), r(512), ol(512), orr(512);
    for (size_t done = 0; done + 512 <= x.size(); done += 512) {
      std::copy(x.begin() + done, x.begin() + done + 512, l.begin());
      std::copy(l.begin(), l.end(), r.begin());
      float* in[2] = {l.data(), r.data()};
      float* o[2] = {ol.data(), orr.data()};
      module->ProcessBasicPlugin(in, o, 512);
      std::copy(ol.begin(), ol.end(), out.begin() + done);
    }
    return out;
  }
  testhost::QuietHost host;
  YTransformerSTFT* module = nullptr;
};

std::vector<float> Harmonics(double f0, int32_t count, size_t length) {
  std::vector<float> x(length, 0.0f);
  for (int32_t k = 1; k <= count && k * f0 < 20000; ++k) {
    for (size_t i = 0; i < length; ++i) x[i] += static_cast<float>(0.3 / k * std::sin(2 * kPi * k * f0 * i / kRate));
  }
  return x;
}

// Cents error of the partial nearest f, and the energy outside +-3 bins of the expected
// partials relative to the whole, from a Hann-windowed spectrum of 65536 samples.
void Quality(const std::vector<float>& y, double f0, int32_t count, double& cents, double& spurious) {
  const size_t n = 65536, begin = 24000;
  std::vector<double> power(n / 2 + 1, 0.0);
  // A plain DFT would be slow; the project's FFT does the transform.
  YFFT fft;
  fft.SetSize(static_cast<int32_t>(n));
  fft.AllocateWorkBuffer();
  std::vector<float> frame(n);
  for (size_t i = 0; i < n; ++i) frame[i] = y[begin + i] * static_cast<float>(0.5 - 0.5 * std::cos(2 * kPi * i / n));
  fft.Forward(frame.data());
  const std::vector<float>& packed = frame;
  for (size_t k = 1; k < n / 2; ++k) power[k] = double(packed[2 * k]) * packed[2 * k] + double(packed[2 * k + 1]) * packed[2 * k + 1];
  double total = 0, wanted = 0;
  for (size_t k = 1; k < n / 2; ++k) total += power[k];
  const double bin = kRate / n;
  for (int32_t h = 1; h <= count && h * f0 < 20000; ++h) {
    const size_t centre = static_cast<size_t>(std::lround(h * f0 / bin));
    for (size_t k = centre - 3; k <= centre + 3; ++k) wanted += power[k];
  }
  spurious = 10 * std::log10(std::max(total - wanted, 1e-30) / total);
  // The fundamental by parabolic interpolation of the log power around its peak.
  size_t peak = static_cast<size_t>(std::lround(f0 / bin));
  for (size_t k = peak - 3; k <= peak + 3; ++k) {
    if (power[k] > power[peak]) peak = k;
  }
  const double a = std::log(power[peak - 1]), b = std::log(power[peak]), c = std::log(power[peak + 1]);
  const double f = (peak + 0.5 * (a - c) / (a - 2 * b + c)) * bin;
  cents = 1200 * std::log2(f / f0);
}

void TransformerSecond(benchmark::State& state) {
  const double semitones = static_cast<double>(state.range(0));
  Transformer t(semitones);
  const std::vector<float> x = Harmonics(220, 40, static_cast<size_t>(kRate));
  for (auto _ : state) {
    const std::vector<float> y = t.Run(x);
    benchmark::DoNotOptimize(y.data());
  }
  // Items are seconds of stereo audio.
  state.SetItemsProcessed(state.iterations());
  const double ratio = std::exp2(semitones / 12);
  for (int32_t harmonics : {1, 40}) {
    Transformer q(semitones);
    const double f0 = harmonics == 1 ? 440 : 220;
    const std::vector<float> y = q.Run(Harmonics(f0, harmonics, 4 * static_cast<size_t>(kRate)));
    double cents = 0, spurious = 0;
    Quality(y, f0 * ratio, harmonics, cents, spurious);
    state.counters[harmonics == 1 ? "sine_cents" : "saw_cents"] = cents;
    state.counters[harmonics == 1 ? "sine_spurious_dB" : "saw_spurious_dB"] = spurious;
  }
}
BENCHMARK(TransformerSecond)->Arg(12)->Arg(7)->Unit(benchmark::kMillisecond);

}  // namespace
