#pragma once
// The seven host-facing parameters of one EQ band, bound to the band fields they edit, so
// that a parameter change is a band change and a band change (a drag in the graph, a loaded
// preset) is what the parameter reports. The plug-in core installs the factory that the EQ
// graph's parameter list builds them through.
#include <cstdint>

#include "dsp/eq/yeqbandparameters.h"
#include "plugin/yboundparameter.h"

class YEqBand;

class YEqBandParameterSet : public YEqBandParameters {
 public:
  // Band number from 1; bandCount is the graph's wanted band count.
  YEqBandParameterSet(YEqGraph& graph, int32_t number, int32_t bandCount);
  ~YEqBandParameterSet() override;

  void BindToBand(YEqGraph& graph, int32_t index) override;

  // Reports to the graph: its parameters-changed flag and change event.
  YBoundOwner owner;
  YBoundSwitchParameter enable;
  YBoundLogParameter frequency;
  YBoundValueParameter gain;
  YBoundQParameter q;
  YBoundChoiceParameter type;
  YBoundPercentParameter harmonics;
  YBoundValueParameter semitones;
};

// The number of band types the Type parameter offers ("AllPass" is left out).
inline constexpr int32_t kEqOfferedBandTypes = 10;

// The factory of the graph's parameter list; installed at start-up, and by hand for tests.
YEqBandParameters* CreateEqBandParameterSet(YEqGraph& graph, int32_t index);
