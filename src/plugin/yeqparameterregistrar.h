#pragma once
// Puts the seven host-facing parameters of every band of an EQ into a plug-in's parameter
// table, grouped as "EQ 1", "EQ 2", ... (after the EQ's prefix when it has one), and tells the
// host when the bands change outside their parameters (a drag in the EQ display).
#include <cstdint>

#include "core/ystring.h"

class YAudioPluginBase;
class YEqGraph;
class YParameter;

class YEqParameterRegistrar {
 public:
  static constexpr int32_t kRegistered = 7;

  explicit YEqParameterRegistrar(YEqGraph& owner) : Owner(owner) {}

  // Sets the EQ's ParametersRegistered and adds band i's parameters under "EQ i+1".
  void RegisterParameters(YAudioPluginBase* plugin);
  // The registered parameter k (0 to 6) of band index; null when there is none.
  YParameter* GetParameter(int32_t index, int32_t k) const;
  // Reports the band's registered values to the plug-in's host as changes.
  void ReportBand(int32_t index);

  YEqGraph& Owner;
  // The plug-in the parameters were registered with.
  YAudioPluginBase* Plugin = nullptr;
};
