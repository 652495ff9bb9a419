#pragma once
// A test plug-in that owns an EQ model and puts its bands' parameters, host-visible, into its
// table under "EQ n".
#include "dsp/eq/yeqgraph.h"
#include "plugin/yeqparameterregistrar.h"
#include "test_host.h"

namespace testhost {

class EqPlugin : public GainPlugin {
 public:
  EqPlugin(int32_t bands, const char* prefix) {
    eq.BandCount = bands;
    eq.Parameters.Options = 1;
    eq.Parameters.Create(eq, YString::ConstructFromAscii(prefix));
    eq.ResetBands(false);
  }
  ~EqPlugin() override { ClearParameters(); }
  void RegisterParameters() override {
    GainPlugin::RegisterParameters();
    registrar.RegisterParameters(this);
  }

  YEqGraph eq;
  YEqParameterRegistrar registrar{eq};
};

}  // namespace testhost
