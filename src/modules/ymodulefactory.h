#pragma once
// What every catalogue factory of the effect modules does: make the module and mark it as a
// nested module, so that its initialisation builds no host parameter table of its own.
#include "plugin/yaudioplugin.h"

// The nested-module bit of PluginFlags.
inline constexpr uint8_t kNestedModuleFlag = 0x01;
// The per-slot bit of PluginFlags: the module serves the processor slots of a modular parent.
inline constexpr uint8_t kPerSlotFlag = 0x80;

template <class T>
YAudioPlugin* MakeModule(const YPluginCreationContext& context) {
  // A constructor that throws leaves nothing behind: new frees the memory and the members
  // already built are destroyed.
  T* module = new T(context);
  module->PluginFlags |= kNestedModuleFlag;
  return module;
}
