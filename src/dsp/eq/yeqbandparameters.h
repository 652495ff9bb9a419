#pragma once
// The host-facing parameters of an EQ graph's bands: seven per band, named after the band
// ("Enable 1", "Frequency 1", ...), each bound to the band field it edits. The parameter
// objects belong to the plug-in core, which installs the factory below; until it does, the
// list holds no parameters and binding has nothing to do.
#include <cstdint>

#include "core/yarray.h"
#include "core/ystring.h"

class YEqGraph;

// One band's parameter set, made and bound by the plug-in core.
class YEqBandParameters {
 public:
  virtual ~YEqBandParameters() = default;
  // Points the parameters at the band fields of band index of graph.
  virtual void BindToBand(YEqGraph& graph, int32_t index) = 0;
};

// Builds band set index (from 0) of graph, its names numbered index + 1.
using YEqBandParameterFactory = YEqBandParameters* (*)(YEqGraph& graph, int32_t index);

class YEqBandParameterList {
 public:
  YEqBandParameterList() = default;
  YEqBandParameterList(const YEqBandParameterList&) = delete;
  YEqBandParameterList& operator=(const YEqBandParameterList&) = delete;

  // The plug-in core installs its factory once at start-up.
  static void SetFactory(YEqBandParameterFactory factory);
  static YEqBandParameterFactory GetFactory();

  // Stores the graph and the prefix (when not empty) and builds one band set per band up to
  // the graph's BandCount through the factory. Called once, before the bands are reset.
  void Create(YEqGraph& graph, const YString& prefix);
  // Binds band set i to band i for every i below the graph's BandCount.
  void BindToBands();

  YEqGraph* Graph = nullptr;
  int32_t OrderingValue = 0;
  // Bit 0: the band parameters are host-visible.
  uint8_t Options = 0;
  YString Prefix;
  YOwnedPointerArray<YEqBandParameters> BandSets;
};
