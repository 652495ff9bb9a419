#pragma once
// What the modules that keep their signal memory in state records share: building a record in
// the memory a modular parent provides, finding it again in a block, the per-block change
// flags of their modulated gains and mixes, and the widening and log-frequency parameters
// they set up alike.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "dsp/kernels/ykernels.h"
#include "modular/yaudiopluginmodular.h"
#include "plugin/yformattedparameter.h"

namespace modulestate {

// The record's size, built in memory when given (ConstructState).
template <class State>
int32_t Construct(void* memory, YAudioPlugin* module) {
  if (memory != nullptr) new (memory) State(module);
  return static_cast<int32_t>(sizeof(State));
}

// The module's record in a block's state argument, or own when the argument is none of its.
template <class State>
State& Find(void* state, State& own) {
  auto* record = state != nullptr ? dynamic_cast<State*>(static_cast<YModuleState*>(state)) : nullptr;
  return record != nullptr ? *record : own;
}

// Readies a record the module built (PrepareState).
template <class State, class Module>
bool Prepare(void* state, Module& module) {
  if (state != nullptr) static_cast<State*>(static_cast<YModuleState*>(state))->Prepare(module);
  return true;
}

// A modulated parameter and the processing value it had at the last block.
struct Tracked {
  YFormattedParameter& parameter;
  double& recorded;
};

// The change flags of each parameter that has a modulation record, from its value at the
// last block to its current one, which becomes the recorded one.
inline void UpdateBlockFlags(std::initializer_list<Tracked> parameters) {
  for (const Tracked& t : parameters) {
    YParameterModulation* modulation = t.parameter.GetModulation();
    if (modulation == nullptr) continue;
    double target = 0;
    double minimum = 0;
    double maximum = 0;
    double start = 0;
    t.parameter.GetBlockRange(minimum, maximum, start, target);
    modulation->UpdateBlockFlags(t.recorded, target);
    t.recorded = target;
  }
}

// The stereo width w = 1 + width on the first two channels: ramped from the last block's
// value when it moved, constant otherwise, nothing at a width of 0.
template <class P>
void ApplyWidth(P& width, float** channels, int32_t n, bool compensate) {
  const double q = width.GetProcessing();
  const double o = width.previous;
  if (std::fabs(q - o) >= 1e-10) {
    width.previous = q;
    YVectorKernels::WidthRamp(channels[0], channels[1], channels[0], channels[1], n, o + 1, (q - o) / n, compensate);
  } else if (std::fabs(q) >= 1e-10) {
    YVectorKernels::Width(channels[0], channels[1], channels[0], channels[1], n, static_cast<float>(q + 1),
                          compensate);
  }
}

// A gain in dB with the gain value's range and format, at its default, named.
inline void InitializeDecibels(YDecibelParameter& p, YAudioPlugin* owner, const char* name, const char* key,
                               const char* help, double minimum, double maximum, double def) {
  YDoubleValue::ConstructGain(p.value, minimum, maximum);
  p.value.def = def;
  p.value.Set(def);
  p.value.Clamp();
  p.InitializeFormatted(owner, YString::ConstructFromAscii(name), YString::ConstructFromAscii(key),
                        YString::ConstructFromAscii(help));
}

// A frequency on a logarithmic travel with a fixed text at one end: range, logarithms, text
// and default, before it is named.
template <class P>
void SetLogRange(P& parameter, double minimum, double maximum, double def, const YString& text) {
  parameter.value.min = minimum;
  parameter.value.max = maximum;
  parameter.value.logMin = std::log(minimum);
  parameter.value.logMax = std::log(maximum);
  parameter.value.fixedText = text;
  parameter.value.UpdateIncrements();
  parameter.value.def = def;
  parameter.value.Set(def);
}

}  // namespace modulestate
