// The generator as a preset target: a preset holds its whole settings tree, and randomizing
// draws new harmonics only in Harmonics mode.
#include "gui/generator/ygeneratorpresets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/yrandom.h"
#include "generator/ysignalgenerator.h"
#include "io/yxmlitem.h"

TEST(YSignalGeneratorPresets, APresetCarriesTheSettingsAndRandomizingTouchesOnlyTheHarmonicsMode) {
  YSignalGenerator generator;
  YSignalGeneratorPresets presets(generator);
  EXPECT_TRUE(presets.HasOwnPresets());
  generator.EditedSettings.Shape = 11;
  generator.EditedSettings.StepDepth = 0.4;
  YXmlItem preset;
  ASSERT_TRUE(presets.SavePreset(preset, false));

  YSignalGenerator other;
  YSignalGeneratorPresets otherPresets(other);
  ASSERT_TRUE(otherPresets.LoadPreset(preset));
  EXPECT_EQ(other.EditedSettings.Shape, 11);
  EXPECT_EQ(other.ActiveSettings.StepDepth, 0.4);

  YXmlItem before;
  ASSERT_TRUE(presets.SavePreset(before, false));
  const int64_t seed = generator.Seed;
  presets.Randomize();
  YXmlItem after;
  ASSERT_TRUE(presets.SavePreset(after, false));
  EXPECT_EQ(generator.Seed, seed);
  EXPECT_EQ(YXmlItem::SaveToText(before), YXmlItem::SaveToText(after));

  generator.Mode = 1;
  // A fixed draw: a random one may give a lone fundamental, the harmonics it replaces.
  YRandom::SetSharedState(20261229);
  float magnitudes[YSignalGenerator::kHarmonics];
  std::copy(generator.ActiveHarmonics.Magnitudes, generator.ActiveHarmonics.Magnitudes + YSignalGenerator::kHarmonics,
            magnitudes);
  presets.Randomize();
  EXPECT_FALSE(std::equal(magnitudes, magnitudes + YSignalGenerator::kHarmonics, generator.ActiveHarmonics.Magnitudes));
}
