/*
 * Builds two multiband plug-ins whose bands run nested effect modules, and hooks their factories
 * into the module catalogue. A plug-in's constructor stores the creation context, then fills
 * BandModules from it through AppendBandModules. RegisterMultibandModules hands the catalogue one
 * factory function per plug-in, and each call of such a function news a plug-in that the caller
 * receives as a raw pointer.
 */
#include "multiband/ymultibandmodules.h"

#include <memory>

#include "modular/ymodulecatalog.h"
#include "modules/ydistortion.h"
#include "modules/ymodulefactory.h"
#include "modules/yratio.h"

namespace {

template <class T>
void AppendBandModules(YAudioPluginMB& owner, const YPluginCreationContext& context, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    std::unique_ptr<T> module = std::make_unique<T>(context);
    module->PluginFlags |= kNestedModuleFlag;
    // Flag and parent are set before the module joins the list, so nothing that walks BandModules
    // meets a module lacking them.
    module->Parent = &owner;
    owner.BandModules.Add(module.release());
  }
}

}  // namespace

YRatioMB::YRatioMB(const YPluginCreationContext& creation) : YAudioPluginMB(creation), context(creation) {
  SetNames(Text("YRatioMB"), Text("Tools"));
  // The context member is initialised before this body runs, so the modules can be built from it.
  CreateBandModules(6);
  InputBusCount = 2;
  busValue3 = 2;
  // Like the ratio module itself: no oversampling parameters.
  FeatureBytes[0] &= static_cast<uint8_t>(~kNoPhaseSync);
  ModulatorCount = 4;
  nameTexts[1] = Text("YRatioMB");
  nameTexts[2] = Text("YRatioMB");
  ForcedMultiParameterCount = 64;
}

void YRatioMB::CreateBandModules(int32_t n) { AppendBandModules<YRatio>(*this, context, n); }

YAudioPlugin* CreateRatioMB(const YPluginCreationContext& context) { return new YRatioMB(context); }

YDistortionMB::YDistortionMB(const YPluginCreationContext& creation)
    : YAudioPluginMB(creation), context(creation) {
  SetNames(Text("YDistortionMB"), Text("Distortion"));
  CreateBandModules(6);
  DefaultBandCount = 1;
  ModulatorCount = 4;
  OutputGainTag = 1;
  nameTexts[1] = Text("YMultiBandDistortion");
  nameTexts[2] = Text("YMultiBandDistortion");
  ForcedMultiParameterCount = 64;
}

void YDistortionMB::CreateBandModules(int32_t n) { AppendBandModules<YDistortion>(*this, context, n); }

YAudioPlugin* CreateDistortionMB(const YPluginCreationContext& context) { return new YDistortionMB(context); }

void RegisterMultibandModules() {
  SetModuleFactory("Ratio MB", &CreateRatioMB);
  SetModuleFactory("Distortion MB", &CreateDistortionMB);
}
