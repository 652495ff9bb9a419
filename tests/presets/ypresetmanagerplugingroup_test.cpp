/*
 * Checks that presets of an on/off group carry the parameters of that group and leave the rest of
 * the plug-in alone. The factory has to be installed before AttachGroupPresets can give the group
 * its manager. Preset contents pass through that manager, while the id of the current preset
 * travels with the group's Store into a child item and from there into a second plug-in.
 */
#include "presets/ypresetmanagerplugingroup.h"

#include <gtest/gtest.h>

#include <string>

#include "io/yarchive.h"
#include "plugin/test_host.h"
#include "plugin/yformattedparameter.h"
#include "plugin/yparameterclasses.h"
#include "preset_fixture.h"

using testutil::S;

namespace {

// A group "Band" with one number after it, and a number before the group.
struct BandPlugin : testhost::GainPlugin {
  BandPlugin() {
    before.InitializeFormatted(this, YString("Before"), YString(), YString());
    band.InitializeOnOffButton(this, YString("Band"), YString("Band"), YString(), true);
    level.InitializeFormatted(this, YString("Level"), YString(), YString());
  }
  YValueParameter before;
  YOnOffParameter band;
  YValueParameter level;
};

YXmlItem* PresetManagerChild(YXmlItem& item) {
  for (YXmlItem* c = item.subItems.first; c != nullptr; c = c->next) {
    const std::string name = S(c->name);
    // The suffix has 13 characters, and the size check demands something in front of it, so a bare
    // "PresetManager" does not match.
    if (name.size() > 13 && name.compare(name.size() - 13, 13, "PresetManager") == 0) return c;
  }
  return nullptr;
}

}  // namespace

// A group's presets hold the group's parameters only, and its current preset travels with
// the plug-in's settings of the header.
TEST(YPresetManagerPluginGroup, PresetsOfAGroupHoldItsParametersOnly) {
  presettest::DataRoot root;
  InstallGroupPresets();
  BandPlugin p;
  AttachGroupPresets(p.band, YString("BandGroup"), 3);
  ASSERT_NE(p.band.groupPresets, nullptr);
  auto& manager = static_cast<YPresetManagerPluginGroup&>(*p.band.groupPresets);
  p.level.value.Set(0.25);
  p.before.value.Set(0.5);
  manager.CreatePreset(nullptr, YString("Quarter"), false, true);
  p.level.value.Set(0.75);
  manager.CreatePreset(nullptr, YString("ThreeQuarters"), false, true);
  // Moved away from the 0.5 it had when the presets were made, so a preset that wrongly held it
  // would show.
  p.before.value.Set(0.9);
  ASSERT_TRUE(manager.StepPreset(nullptr, 1));
  EXPECT_DOUBLE_EQ(p.level.value.Get(), 0.25);
  EXPECT_DOUBLE_EQ(p.before.value.Get(), 0.9) << "outside the group";

  YXmlItem state;
  YArchive save{YArchive::Storing, &state};
  p.band.Store(save, false);
  YXmlItem* child = PresetManagerChild(state);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(presettest::Attr(*child, "CurrentPresetID"), "Quarter");

  BandPlugin other;
  AttachGroupPresets(other.band, YString("BandGroup"), 3);
  // Saving writes the current key form; a load reads it when the item says so.
  YArchive load{YArchive::HashKeys, &state};
  other.band.Store(load, false);
  EXPECT_EQ(S(other.band.groupPresets->GetCurrentPreset().name), "Quarter");
  // Loading an item without the child has to clear the current preset rather than keep "Quarter".
  YXmlItem empty;
  YArchive loadEmpty{YArchive::HashKeys, &empty};
  other.band.Store(loadEmpty, false);
  EXPECT_TRUE(other.band.groupPresets->GetCurrentPreset().id.IsEmpty());
  YXmlItem none;
  YArchive saveNone{YArchive::Storing, &none};
  other.band.Store(saveNone, false);
  EXPECT_EQ(PresetManagerChild(none), nullptr) << "no current preset, no child";
  EXPECT_EQ(other.band.RandomizeGroup(), 2);
  // The factory is global; resetting it keeps later tests from getting group managers.
  SetGroupPresetsFactory(nullptr);
}
