/*
 * Tests place one of the replaced catalogue types in a host, reach the module behind the effect,
 * and steer what the host sees through its public fields. Latency acts in two places: GetLatency
 * reports the field at once, but the delay lines get their length in Setup_Locked, so a changed
 * latency needs another setup before processing. The factories are swapped for the lifetime of the
 * fixture object, one test.
 */
#pragma once
// A module for driving the modular host before the real modules exist: a gain with a
// settable latency, and a fixture that installs it as the factory of a few catalogue rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/yexception.h"
#include "io/yxmlitem.h"
#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "plugin/yformattedparameter.h"

namespace modulartest {

// Multiplies by "Gain" and delays by latency samples.
class LatencyGain : public YAudioPlugin {
 public:
  explicit LatencyGain(const YPluginCreationContext& context) : YAudioPlugin(context) {
    SetNames(YString("LatencyGain"), YString());
    gain.value.min = 0;
    gain.value.max = 4;
    // At the default gain of 1 the module passes its input on unchanged, apart from the delay.
    gain.value.def = 1;
    gain.value.Set(1);
    gain.InitializeFormatted(this, YString("Gain"), YString("Gain"), YString());
  }
  int32_t GetLatency() override {
    if (throwOnLatency) throw YException(YString(), YString("Latency unknown."), 0);
    return latency;
  }
  int32_t GetSleepDelay() override { return sleepDelay; }
  bool IsReady() override { return ready; }
  void Setup_Locked() override {
    YAudioPlugin::Setup_Locked();
    ++setups;
    // Each channel of each output bus gets a ring of latency + 1 samples: latency 3 gives 4 slots.
    // Assigning also silences what an earlier setup left behind.
    lines.assign(static_cast<std::size_t>(ChannelStride) * OutputBusCount,
                 std::vector<float>(static_cast<std::size_t>(latency) + 1, 0.0f));
    position = 0;
  }
  void ProcessBasicPlugin(float** inputs, float** outputs, int32_t n) override {
    const float g = static_cast<float>(gain.value.Get());
    for (int32_t bus = 0; bus < OutputBusCount; ++bus) {
      for (int32_t c = 0; c < ProcessChannelCount && c < ChannelStride; ++c) {
        const int32_t k = bus * ChannelStride + c;
        std::vector<float>& line = lines[static_cast<std::size_t>(k)];
        // An output bus without a matching input bus is fed silence.
        const float* in = bus < InputBusCount ? inputs[k] : nullptr;
        // Each channel starts from the same position; the shared one moves on only after all
        // channels are done.
        int32_t p = position;
        for (int32_t i = 0; i < n; ++i) {
          line[static_cast<std::size_t>(p)] = in != nullptr ? in[i] * g : 0.0f;
          // After the step, p is at the oldest sample. With latency 2, the sample written to slot
          // 0 is read two steps later, when p wraps from 2 to 0. With latency 0, p stays 0 and the
          // sample just written comes out.
          p = p + 1 > latency ? 0 : p + 1;
          outputs[k][i] = line[static_cast<std::size_t>(p)];
        }
      }
    }
    // Gives the slot the loops ended on: latency 3, position 2 and 5 samples make 7 % 4 = 3.
    position = (position + n) % (latency + 1);
  }

  // The block on a state record: the same processing.
  int32_t ProcessBlock(void* argument, void* state, float** inputs, float** outputs, int32_t n,
                       bool ownBuffers) override {
    // The delay lines live in the module, not in the state record, so calls with different records
    // continue the same stream.
    static_cast<void>(argument);
    static_cast<void>(state);
    static_cast<void>(ownBuffers);
    ProcessBasicPlugin(inputs, outputs, n);
    return 0;
  }

  YValueParameter gain;
  int32_t latency = 0;
  int32_t sleepDelay = 0;
  bool ready = true;
  bool throwOnLatency = false;
  std::vector<std::vector<float>> lines;
  int32_t position = 0;
  int32_t setups = 0;
};

inline YAudioPlugin* MakeLatencyGain(const YPluginCreationContext& context) {
  auto* module = new LatencyGain(context);
  module->PluginFlags |= YAudioPlugin::kIsModule;
  return module;
}

inline const char* const kTestRows[] = {"Ratio", "Mixer", "Crossover", "Brumolt", "Band-pass"};

inline YPluginCreationContext TestContext() { return YPluginCreationContext{nullptr, YString("Test"), YString()}; }

// Installs the test module behind a few rows, and restores what was there.
class ModularTest : public ::testing::Test {
 public:
  ModularTest() {
    // SetModuleFactory hands back the factory it replaces, so saved[i] belongs to kTestRows[i];
    // the destructor relies on that pairing.
    for (const char* row : kTestRows) saved.push_back(SetModuleFactory(row, &MakeLatencyGain));
  }
  ~ModularTest() override {
    for (std::size_t i = 0; i < saved.size(); ++i) SetModuleFactory(kTestRows[i], saved[i]);
  }

  // A host with its catalogue, initialised and set up at 48 kHz.
  static std::unique_ptr<YAudioPluginModular> MakeHost(int32_t rows = 6) {
    auto host = std::make_unique<YAudioPluginModular>(TestContext(), false);
    // Must come before Initialize, which builds the grid from the row count.
    host->RowCount = rows;
    host->Initialize();
    host->SampleRate = 48000;
    host->Setup();
    return host;
  }

  static YAudioPluginModular::Processor* Place(YAudioPluginModular& host, int32_t row,
                                               int32_t column, const char* type) {
    return host.CreateProcessor(row, column, host.FindCatalogEntry(YString::ConstructFromAscii(type)));
  }

  static LatencyGain& ModuleOf(YAudioPluginWithFX::Effect* effect) {
    // The cast is unchecked: it holds only for effects made from a type in kTestRows, not for a
    // nested host such as "Modular 6".
    return *static_cast<LatencyGain*>(effect->Module);
  }

  std::vector<YModuleFactory> saved;
};

}  // namespace modulartest
