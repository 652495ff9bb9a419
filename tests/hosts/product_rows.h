#pragma once
// The product's multiparameters by name, as the host-level tests find their rows.
#include <cstdint>

#include "control/ymultiparameter.h"
#include "core/ylock.h"
#include "plugin/yaudioplugin.h"

namespace hosttest {

// The host row of the multiparameter called name, or -1.
inline int32_t MultiRow(YAudioPlugin* plugin, const char* name) {
  YLock settings(plugin->GetSettingsLock(), true, true);
  for (YMultiParameter* multi : plugin->MultiParameters) {
    if (multi->Name == YString::ConstructFromAscii(name)) return plugin->GetParameterRowIndex(&multi->GetValueParameter());
  }
  return -1;
}

}  // namespace hosttest
