/*
 * Builds the two fixed kinds of modular host and the factories that hand them out as plain plug-in
 * pointers. Each constructor settles names, row count and buses, and YVantor's also sets the
 * parameter and modulator counts. YVantor leaves its input names to CreateControllers and may
 * replace two counts in CreateParameters, while YVantorCreative finishes its inputs in the
 * constructor.
 */
#include "modular/yvantor.h"

#include <memory>

namespace {

// The plug-in core's no-controllers mark.
constexpr uint8_t kNoControllers = 0x01;
// The switches that make a plug-in store "AuditionDifference" with its global settings,
// "Sinc" and "SynchronizePhase" with its settings, and the one that withholds the last.
constexpr uint8_t kStoresAuditionDifference = 1 << 7;
// Equal values here do not clash, because the switches go into different bytes:
// "AuditionDifference" into OutputOptions, the two stores into ParameterFeatures and the
// withholding bit into FeatureBytes[0].
constexpr uint8_t kStoresSinc = 1 << 7;
constexpr uint8_t kStoresSynchronizePhase = 1 << 6;
constexpr uint8_t kWithholdsSynchronizePhase = 1 << 3;

template <class Host>
YAudioPlugin* MakeNested(const YPluginCreationContext& context, int32_t rows) {
  // The unique_ptr owns the host until release(), after which the caller does. The mark is added
  // once the constructor has finished, so constructor code cannot see it.
  auto host = std::make_unique<Host>(context, rows);
  host->PluginFlags |= kNoControllers;
  return host.release();
}

}  // namespace

YVantor::YVantor(const YPluginCreationContext& context, int32_t rowCount)
    : YAudioPluginModular(context, false) {
  SetNames(YString("YVantor"), YString());
  RowCount = rowCount;
  InputBusCount = 2;
  busValue3 = 2;
  MultiParameterCount = 32;
  ModulatorCount = 4;
  EffectOptions |= MetersEnabled;
}

void YVantor::CreateParameters() {
  if ((flagsA & kNestedChild) != 0 && settings != nullptr) {
    // Replaced ahead of the base call, so that it finds the product's counts. A host that is not
    // nested, or has no settings, keeps those of its constructor.
    ModulatorCount = settings->automation.ModularExMods;
    MultiParameterCount = settings->automation.ModularExMPs;
  }
  YAudioPluginModular::CreateParameters();
}

void YVantor::CreateControllers() {
  InputNames.Add(YString("Input"));
  if (InputBusCount > 1) InputNames.Add(SideChainInputName);
  YAudioPluginModular::CreateControllers();
}

YVantor1::YVantor1(const YPluginCreationContext& context) : YVantor(context, 6) {
  SetNames(YString("YVantor"), YString());
  nameTexts[4] = YString("YVantor1");
  // YVantor's constructor has already run, so these lines overwrite its values: 32
  // multi-parameters become 100 and 4 modulators become 16.
  RowCount = 6;
  MultiParameterCount = 100;
  ForcedMultiParameterCount = 128;
  ModulatorCount = 16;
  MIDIControllerCount = 128;
  SetFeedbackChannelsOffered(true);
  OutputOptions |= kStoresAuditionDifference;
  ParameterFeatures |= kStoresSinc | kStoresSynchronizePhase;
  FeatureBytes[0] |= kWithholdsSynchronizePhase;
}

YVantorCreative::YVantorCreative(const YPluginCreationContext& context, int32_t rowCount)
    : YAudioPluginModular(context, true) {
  SetNames(YString("YVantor"), YString());
  RowCount = rowCount;
  nameTexts[3] = YString("YVantorCreative");
  EffectOptions |= MetersEnabled;
  // Names and bus counts grow in step, ending at two of each.
  InputNames.Add(YString("Input"));
  InputBusCount = 1;
  busValue3 = 1;
  InputNames.Add(YString("Side-chain"));
  InputBusCount = 2;
  busValue3 = 2;
}

YAudioPlugin* CreateVantorModule(const YPluginCreationContext& context) {
  return new YVantor(context, 6);
}
YAudioPlugin* CreateNestedVantorModule6(const YPluginCreationContext& context) {
  return MakeNested<YVantor>(context, 6);
}
YAudioPlugin* CreateNestedVantorModule16(const YPluginCreationContext& context) {
  return MakeNested<YVantor>(context, 16);
}
YAudioPlugin* CreateNestedVantorModule32(const YPluginCreationContext& context) {
  return MakeNested<YVantor>(context, 32);
}
YAudioPlugin* CreateNestedVantorCreativeModule6(const YPluginCreationContext& context) {
  return MakeNested<YVantorCreative>(context, 6);
}
YAudioPlugin* CreateNestedVantorCreativeModule16(const YPluginCreationContext& context) {
  return MakeNested<YVantorCreative>(context, 16);
}
YAudioPlugin* CreateNestedVantorCreativeModule32(const YPluginCreationContext& context) {
  return MakeNested<YVantorCreative>(context, 32);
}
