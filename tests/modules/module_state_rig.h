#pragma once
// Shared steps of the tests of the modules with state records: a parameter moved by its value
// and a module run inside a modular host.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "modular/yaudiopluginmodular.h"
#include "modular/yprocessor.h"
#include "module_rig.h"

namespace moduletest {

// A parameter moved the way a host moves it, by its value: a switch by 0 or 1, a choice by
// its item index.
inline void SetByValue(YParameter& parameter, double v) {
  YValue* value = parameter.GetValueObject();
  double x = value != nullptr ? value->ToNormalized(v) : v;
  if (auto* choice = dynamic_cast<YChoiceParameter*>(&parameter)) x = (v + 0.5) / choice->value.count;
  parameter.SetNormalized(x);
  parameter.SetTargetNormalized(x);
}

// The catalogue row placed in a modular host at 48 kHz and run for `blocks` blocks of 512
// samples, every input channel holding input (restarting each block) and, with impulse, only
// the first block; the energy of output channel 0 from block `from` on. The module placed is
// checked to be a T.
template <class T>
double EnergyThroughModularHost(const char* row, const std::vector<float>& input, int32_t blocks, int32_t from,
                                bool impulse) {
  RegisterEffectModules();
  auto host = std::make_unique<YAudioPluginModular>(Context(), false);
  host->RowCount = 6;
  host->Initialize();
  host->SampleRate = 48000;
  host->Setup();
  auto* slot = host->CreateProcessor(0, 0, host->FindCatalogEntry(YString::ConstructFromAscii(row)));
  EXPECT_NE(slot, nullptr) << row;
  if (slot == nullptr) return 0;
  EXPECT_NE(dynamic_cast<T*>(slot->Module), nullptr) << row;
  host->Setup();
  const int32_t n = static_cast<int32_t>(input.size());
  std::vector<std::vector<float>> inputs(static_cast<size_t>(host->InputBusCount * host->ChannelStride));
  std::vector<std::vector<float>> outputs(static_cast<size_t>(host->OutputBusCount * host->ChannelStride),
                                          std::vector<float>(static_cast<size_t>(n), 0.0f));
  double energy = 0;
  for (int32_t block = 0; block < blocks; ++block) {
    for (auto& v : inputs) v = impulse && block > 0 ? std::vector<float>(static_cast<size_t>(n), 0.0f) : input;
    std::vector<float*> in, out;
    for (auto& v : inputs) in.push_back(v.data());
    for (auto& v : outputs) out.push_back(v.data());
    YAudioPluginBase::ProcessCore(host.get(), in.data(), out.data(), n, YTransportInfo());
    for (float v : outputs[0]) {
      EXPECT_TRUE(std::isfinite(v)) << row;
      if (block >= from) energy += static_cast<double>(v) * v;
    }
  }
  return energy;
}

}  // namespace moduletest
