#pragma once
// A multiband plug-in of test band modules, attached to a quiet host and run block by block.
// Each band module delays its input by a chosen latency and scales it by a chosen factor, so
// that with factor 1 and no latency the bands are unity and the plug-in's output is the
// crossover's sum.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "multiband/yaudiopluginmb.h"
#include "plugin/test_host.h"

namespace mbtest {

class DelayModule : public YAudioPlugin {
 public:
  DelayModule(const YPluginCreationContext& context, int32_t newLatency, float newFactor)
      : YAudioPlugin(context), latency(newLatency), factor(newFactor) {}
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    for (int32_t k = 0; k < 2; ++k) {
      std::vector<float>& ring = rings[k];
      ring.resize(static_cast<size_t>(latency) + 1, 0.0f);
      for (int32_t i = 0; i < n; ++i) {
        ring[static_cast<size_t>(position[k])] = inputs[k][i];
        position[k] = (position[k] + 1) % (latency + 1);
        outputs[k][i] = ring[static_cast<size_t>(position[k])] * factor;
      }
    }
  }
  int32_t GetLatency() override { return latency; }
  int32_t GetTailLength() override { return tail; }
  // With saysUnheard, a factor of 0 (and no latency) takes nothing of the input, as a mixer's
  // weight of 0 does.
  bool IsInputUnheard(int32_t bus) override { return saysUnheard && bus == 0 && factor == 0.0f && latency == 0; }

  int32_t latency;
  float factor;
  bool saysUnheard = false;
  int32_t tail = 0;
  std::vector<float> rings[2];
  int32_t position[2] = {0, 0};
};

class TestMB : public YAudioPluginMB {
 public:
  TestMB(const YPluginCreationContext& context, int32_t slots, std::vector<int32_t> latencies,
         std::vector<float> factors)
      : YAudioPluginMB(context) {
    SetNames(YString("YTestMB"), YString("Tools"));
    for (int32_t i = 0; i < slots; ++i) {
      const int32_t latency = i < static_cast<int32_t>(latencies.size()) ? latencies[static_cast<size_t>(i)] : 0;
      const float factor = i < static_cast<int32_t>(factors.size()) ? factors[static_cast<size_t>(i)] : 1.0f;
      auto* delay = new DelayModule(context, latency, factor);
      delay->PluginFlags |= YAudioPlugin::kIsModule;
      BandModules.Add(delay);
    }
  }
  DelayModule& Band(int32_t b) { return *static_cast<DelayModule*>(BandModules[b]); }
};

inline YPluginCreationContext Context() {
  return YPluginCreationContext{nullptr, YString::ConstructFromAscii("Test"), YString()};
}

// Sets a parameter's value and processing target the way a host moves it, without the
// change events.
template <class P>
void Set(P& parameter, double v) {
  parameter.value.Set(v);
  parameter.value.Clamp();
  parameter.SetProcessing(parameter.value.Get());
  parameter.previous = parameter.value.Get();
}

struct Rig {
  explicit Rig(double rate = 48000, int32_t slots = 6, std::vector<int32_t> latencies = {},
               std::vector<float> factors = {}, uint8_t optionsB = YAudioPluginMB::kSwitchableMaster) {
    plugin = new TestMB(Context(), slots, std::move(latencies), std::move(factors));
    plugin->OptionsB = optionsB;
    plugin->MaxChannelCount = 2;
    plugin->MinChannelCount = 1;
    host.AttachPlugin(plugin, YString("Host"));
    host.SetSampleRate(rate);
    host.SetChannelCounts(2, 2);
    host.UpdateChannelConfiguration(false);
  }

  // A crossover choice and band count, then the set-up that starts every state from silence.
  void Configure(int32_t type, int32_t slope, int32_t bands) {
    *plugin->CrossoverType.value.GetVariable() = type;
    *plugin->Slope.value.GetVariable() = slope;
    plugin->ResetBands(bands);
    plugin->Setup();
  }

  // Runs a stereo signal through in blocks of block samples; the output of both channels.
  std::vector<std::vector<float>> Run(const std::vector<float>& left, const std::vector<float>& right,
                                      int32_t block = 512) {
    const int32_t n = static_cast<int32_t>(left.size());
    std::vector<std::vector<float>> out(2, std::vector<float>(left.size(), 0.0f));
    std::vector<float> inL(static_cast<size_t>(block)), inR(static_cast<size_t>(block));
    std::vector<float> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    for (int32_t first = 0; first < n; first += block) {
      const int32_t count = std::min(block, n - first);
      std::copy(left.begin() + first, left.begin() + first + count, inL.begin());
      std::copy(right.begin() + first, right.begin() + first + count, inR.begin());
      float* in[2] = {inL.data(), inR.data()};
      float* outs[2] = {outL.data(), outR.data()};
      plugin->UpdateIfParametersChanged();
      plugin->CheckModulatorsActive(count);
      plugin->ProcessBasicPlugin(in, outs, count);
      std::copy(outL.begin(), outL.begin() + count, out[0].begin() + first);
      std::copy(outR.begin(), outR.begin() + count, out[1].begin() + first);
    }
    return out;
  }

  std::vector<float> Impulse(int32_t length, int32_t at = 0) {
    std::vector<float> x(static_cast<size_t>(length), 0.0f);
    x[static_cast<size_t>(at)] = 1.0f;
    return x;
  }

  testhost::QuietHost host;
  TestMB* plugin = nullptr;
};

// The largest deviation in dB of |H(f)| from 1 over frequencies spread logarithmically from
// 20 Hz to 20 kHz, for the response h at the given rate.
inline double MagnitudeDeviationDb(const std::vector<float>& h, double rate, int32_t points = 60) {
  double worst = 0.0;
  for (int32_t k = 0; k < points; ++k) {
    const double f = 20.0 * std::pow(1000.0, static_cast<double>(k) / (points - 1));
    const double w = 2.0 * M_PI * f / rate;
    std::complex<double> sum = 0.0;
    const std::complex<double> step = std::polar(1.0, -w);
    std::complex<double> phasor = 1.0;
    for (float x : h) {
      sum += static_cast<double>(x) * phasor;
      phasor *= step;
    }
    worst = std::max(worst, std::fabs(20.0 * std::log10(std::abs(sum))));
  }
  return worst;
}

}  // namespace mbtest
