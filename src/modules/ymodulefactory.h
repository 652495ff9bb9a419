#pragma once
// What every catalogue factory of the effect modules does: make the module and mark it as a
// nested module, so that its initialisation builds no host parameter table of its own.
#include "plugin/yaudioplugin.h"

// The nested-module bit of PluginFlags.
inline constexpr uint8_t kNestedModuleFlag = 0x01;
// The per-slot bit of PluginFlags: the module serves the processor slots of a modular parent.
inline constexpr uint8_t kPerSlotFlag = 0x80;
// The high bit of a parameter's first option byte, which the parameter base sets by default;
// the modules clear it where their parameters do without it.
inline constexpr uint8_t kFirstOptionHighBit = 0x80;

template <class T>
YAudioPlugin* MakeModule(const YPluginCreationContext& context) {
  // A constructor that throws leaves nothing behind: new frees the memory and the members
  // already built are destroyed.
  T* module = new T(context);
  module->PluginFlags |= kNestedModuleFlag;
  return module;
}

inline YString Text(const char* ascii) { return YString::ConstructFromAscii(ascii); }

// Range, steps (range x 2.5e-4 and ten times that), default and value of a numeric
// parameter, then its naming with the processing value and the ramp start at the default.
template <class P>
void InitializeNumber(P& parameter, YAudioPlugin* owner, const char* name, const char* shortName,
                      const char* help, double minimum, double maximum, double defaultValue) {
  parameter.value.min = minimum;
  parameter.value.max = maximum;
  parameter.value.UpdateIncrements();
  parameter.value.def = defaultValue;
  parameter.value.Set(defaultValue);
  parameter.value.Clamp();
  // One after the other, as SetNames would pool them: the pool keeps its texts in that order.
  const YString pooledName = YParameter::NameFromBytes(name);
  const YString pooledShortName = YParameter::NameFromBytes(shortName);
  const YString pooledHelp = YParameter::NameFromBytes(help);
  parameter.InitializeFormatted(owner, pooledName, pooledShortName, pooledHelp);
}

// The processing value of a numeric parameter: what the block reads.
template <class P>
double Processing(const P& parameter) {
  return parameter.GetProcessing();
}
