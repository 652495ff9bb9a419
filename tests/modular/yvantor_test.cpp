/*
 * Checks the names, counts, flags and input names that directly built Vantor products hold, then
 * uses the fixture's host to compare two nested modular rows placed in it.
 */
#include "modular/yvantor.h"

#include <gtest/gtest.h>

#include "modular_fixture.h"
#include "text_util.h"

namespace {

using modulartest::ModularTest;
using modulartest::TestContext;

using testutil::T;

TEST(Vantor, TheConfigurationsSetTheirNamesCountsAndInputs) {
  YVantor1 product(TestContext());
  EXPECT_TRUE(product.nameTexts[0] == T("YVantor"));
  EXPECT_TRUE(product.GetCategoryText() == T("YVantor1"));
  EXPECT_EQ(product.RowCount, 6);
  EXPECT_EQ(product.MultiParameterCount, 100);
  EXPECT_EQ(product.ForcedMultiParameterCount, 128);
  EXPECT_EQ(product.ModulatorCount, 16);
  EXPECT_EQ(product.MIDIControllerCount, 128);
  EXPECT_NE(product.EffectOptions & YAudioPluginWithFX::MetersEnabled, 0);
  EXPECT_EQ(product.EffectOptions & YAudioPluginWithFX::LinkChildLatency, 0);

  YVantorCreative creative(TestContext(), 16);
  EXPECT_TRUE(creative.nameTexts[3] == T("YVantorCreative"));
  EXPECT_EQ(creative.RowCount, 16);
  // A wrong count ends the test here, so index 1 below is not read from a shorter list.
  ASSERT_EQ(creative.InputNames.count, 2);
  EXPECT_TRUE(creative.InputNames[1] == T("Side-chain"));
  EXPECT_EQ(creative.InputBusCount, 2);
}

TEST(Vantor, InputNamesFollowTheInputBuses) {
  for (int32_t buses : {1, 2}) {
    YVantor host(TestContext(), 6);
    // Set before Initialize, after which the names must match it: 1 gives "Input" alone, 2 adds
    // "Sidechain", without the hyphen expected of the creative configuration.
    host.InputBusCount = buses;
    host.Initialize();
    ASSERT_EQ(host.InputNames.count, buses);
    EXPECT_TRUE(host.InputNames[0] == T("Input"));
    if (buses == 2) {
      EXPECT_TRUE(host.InputNames[1] == T("Sidechain"));
    }
  }
}

TEST_F(ModularTest, NestedChainsTakeTheirControllerCountsFromTheProduct) {
  auto host = MakeHost();
  // Distinct values, 4 and 1, show which setting reaches which count of the extended row.
  host->settings->automation.ModularExMPs = 4;
  host->settings->automation.ModularExMods = 1;
  auto* extended = Place(*host, 0, 0, "Modular extended");
  auto* nested = Place(*host, 1, 0, "Modular 16");
  EXPECT_EQ(extended->Module->MultiParameterCount, 4);
  EXPECT_EQ(extended->Module->ModulatorCount, 1);
  EXPECT_EQ(extended->Module->PluginFlags & YAudioPlugin::kIsModule, 0);
  // The cast has no runtime check, so this row must create a YAudioPluginModular.
  auto* inner = static_cast<YAudioPluginModular*>(nested->Module);
  EXPECT_NE(inner->PluginFlags & YAudioPlugin::kIsModule, 0);
  EXPECT_EQ(inner->ProcessorGrid.count, 16);
  EXPECT_EQ(inner->GetCatalog().count, 23);
  EXPECT_EQ(inner->MultiParameters.count, 0);
}

}  // namespace
