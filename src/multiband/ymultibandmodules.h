#pragma once
// The multiband forms of the effect modules: a multiband plug-in whose bands each run one
// module of the effect, and the catalogue factories that make them.
#include "multiband/yaudiopluginmb.h"

// Six ratio modules, one per band; the "Multi" mode of the product uses it.
class YRatioMB : public YAudioPluginMB {
 public:
  explicit YRatioMB(const YPluginCreationContext& context);

  // Appends n ratio modules made from this plug-in's creation context.
  void CreateBandModules(int32_t n);
  // The crossover and the bands start over in place.
  bool RestartIsRealTimeSafe() const override { return true; }

 private:
  YPluginCreationContext context;
};

YAudioPlugin* CreateRatioMB(const YPluginCreationContext& context);

// Six distortion modules, one per band, starting with one band in use.
class YDistortionMB : public YAudioPluginMB {
 public:
  explicit YDistortionMB(const YPluginCreationContext& context);

  // Appends n distortion modules made from this plug-in's creation context.
  void CreateBandModules(int32_t n);

 private:
  YPluginCreationContext context;
};

YAudioPlugin* CreateDistortionMB(const YPluginCreationContext& context);

// Installs the factories of the multiband forms behind their catalogue rows. Safe to call any
// number of times.
void RegisterMultibandModules();
