// The envelope generator's own presets: once installed, every ADSR has its "YADSR" section,
// whose presets file carries all of its settings from one ADSR to another.
#include "presets/yadsrpresets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "generator/yadsr.h"
#include "io/yarchive.h"
#include "io/yxmlitem.h"
#include "preset_fixture.h"
#include "text_util.h"

namespace {

using testutil::S;

TEST(ADSRPresets, TheYADSRSectionIsSavedAndLoaded) {
  presettest::DataRoot data;
  ADSRPresetSectionMaker() = nullptr;
  YADSR before;
  EXPECT_EQ(before.GetPresets(), nullptr) << "without the preset library an ADSR has no presets";
  InstallADSRPresets();

  YADSR saved;
  saved.SampleRate = 48000;
  saved.EditedSettings[YADSR::kAttack] = 0.5;
  saved.EditedSettings[YADSR::kSustain] = 0.25;
  saved.CommitSettings();
  saved.TremoloBySustain = true;
  saved.TempoSync = 15;
  YADSRPresetSection* section = saved.GetPresets();
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(saved.GetPresets(), section) << "one section per ADSR";
  YPresetManager& manager = section->GetManager();
  EXPECT_EQ(S(manager.name), "YADSR");
  EXPECT_EQ(manager.target, &section->GetTarget());
  manager.CreatePreset(nullptr, testutil::U("Slow attack"), false, true);
  EXPECT_TRUE(std::filesystem::exists(S(manager.GetFilePath(false))));

  // Another ADSR reads the preset from the file and takes every setting, rebuilt.
  YADSR loaded;
  loaded.SampleRate = 48000;
  YPresetManager& other = loaded.GetPresets()->GetManager();
  other.LoadPresets();
  YXmlItem& preset = other.FindRootPreset(0);
  EXPECT_EQ(presettest::Attr(preset, "name"), "Slow attack");
  ASSERT_TRUE(other.ApplyPreset(preset, nullptr));
  for (const double* s : {loaded.EditedSettings, loaded.Settings}) {
    EXPECT_EQ(s[YADSR::kAttack], 0.5);
    EXPECT_EQ(s[YADSR::kSustain], 0.25);
  }
  EXPECT_TRUE(loaded.TremoloBySustain);
  EXPECT_EQ(loaded.TempoSync, 15);
  EXPECT_EQ(loaded.Curve.AttackEnd, 24000);

  ADSRPresetSectionMaker() = nullptr;
}

}  // namespace

namespace {

// The current preset is the manager's record: what the manager loads is what the settings
// save, and what the settings load is what the bar shows, whichever came first.
TEST(ADSRPresets, TheCurrentPresetIsTheManagersRecord) {
  presettest::DataRoot data;
  InstallADSRPresets();
  YCurrentPreset slow;
  slow.id = testutil::U("Pads~Slow");
  slow.name = testutil::U("Slow");

  YADSR early;
  early.SetCurrentPreset(slow);
  YADSRPresetSection* section = early.GetPresets();
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(S(section->GetManager().current.id), "Pads~Slow") << "a section made later takes it";

  YCurrentPreset fast;
  fast.id = testutil::U("Pads~Fast");
  section->GetManager().current = fast;
  EXPECT_EQ(S(early.GetCurrentPreset().id), "Pads~Fast");
  YXmlItem item;
  YArchive save{YArchive::Storing, &item};
  early.Store(save);
  EXPECT_EQ(S(item.GetAttributeText(YHashedName("CurrentPresetID"), YString())), "Pads~Fast");

  YADSR loaded;
  YPresetManager& manager = loaded.GetPresets()->GetManager();
  YArchive load{0, &item};
  loaded.Store(load);
  EXPECT_EQ(S(manager.current.id), "Pads~Fast");
  EXPECT_EQ(S(loaded.GetCurrentPreset().id), "Pads~Fast");

  ADSRPresetSectionMaker() = nullptr;
}

}  // namespace
