#pragma once
// The fixed configurations of the modular host: YVantor (the nested chains of the
// catalogue, and the base of the product's plug-in through YVantor1) and YVantorCreative,
// and the catalogue factories that make them.
#include <cstdint>

#include "modular/yaudiopluginmodular.h"

class YVantor : public YAudioPluginModular {
 public:
  YVantor(const YPluginCreationContext& context, int32_t rowCount);
  ~YVantor() override = default;

  // A nested YVantor takes its controller counts from the product's options.
  void CreateParameters() override;
  // Registers "Input" and, with a second input bus, the side-chain input.
  void CreateControllers() override;

  YString SideChainInputName{"Sidechain"};
};

class YVantor1 : public YVantor {
 public:
  explicit YVantor1(const YPluginCreationContext& context);
};

// A modular host configured by its constructor; its catalogue uses the second nested set.
class YVantorCreative : public YAudioPluginModular {
 public:
  YVantorCreative(const YPluginCreationContext& context, int32_t rowCount);
};

// The catalogue's factories. The nested forms carry the no-controllers mark.
YAudioPlugin* CreateVantorModule(const YPluginCreationContext& context);
YAudioPlugin* CreateNestedVantorModule6(const YPluginCreationContext& context);
YAudioPlugin* CreateNestedVantorModule16(const YPluginCreationContext& context);
YAudioPlugin* CreateNestedVantorModule32(const YPluginCreationContext& context);
YAudioPlugin* CreateNestedVantorCreativeModule6(const YPluginCreationContext& context);
YAudioPlugin* CreateNestedVantorCreativeModule16(const YPluginCreationContext& context);
YAudioPlugin* CreateNestedVantorCreativeModule32(const YPluginCreationContext& context);
