#pragma once
// The product made as a host's entry point makes it, and its multiparameters set as a host
// sets them, for the tests that render the modes.
#include <memory>

#include "control/ymultiparameter.h"
#include "core/yevent.h"
#include "modules/yeffectmodules.h"
#include "multiband/ymultibandmodules.h"
#include "product/ycustomplugin.h"

namespace productrig {

inline std::unique_ptr<CustomPlugin> MakeProduct(double rate, int32_t block) {
  RegisterEffectModules();
  RegisterMultibandModules();
  auto plugin = std::make_unique<CustomPlugin>(YPluginCreationContext(nullptr, YString("Ombrivox"), YString()));
  plugin->Initialize();
  plugin->SampleRate = rate;
  plugin->RequestedBlockSize = block;
  plugin->Setup();
  plugin->BuildParameterTable(true);
  return plugin;
}

// The posted changes (a mode chain switched on or off), as the event drive runs them.
inline void DrainEvents() {
  for (int32_t pass = 0; pass < 16 && GlobalEventQueue.GetCount() > 0; ++pass) GlobalEventQueue.ExecutePendingEvents();
}

// Multiparameter `multi` through its row of the parameter table, as a host's change.
inline void SetFromHost(CustomPlugin& plugin, int32_t multi, double value) {
  YParameterTable& table = plugin.GetTable();
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    if (table[i].parameter == &plugin.MultiParameters[multi]->GetValueParameter()) {
      plugin.SetParameterFromHost(0, i, value);
    }
  }
}

}  // namespace productrig
