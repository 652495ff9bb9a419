// The signal generator editor's preset bars: once installed, the editor and its windows carry
// a bar of their own section, and a preset loaded into the editor's generator reaches it.
#include "presets/ygeneratorpresetbars.h"

#include <gtest/gtest.h>

#include <memory>

#include "generator/ysignalgenerator.h"
#include "gui/generator/ygeneratorsubwindows.h"
#include "gui/generator/ysignalgeneratoreditor.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "preset_fixture.h"

namespace {

// Counts the change events delivered to it, so that a test can tell whether a load reached the
// editor's listeners.
struct Changes : YEventReceiver {
  void On(YEventArgs*) { ++count; }
  int32_t count = 0;
};

TEST(GeneratorPresetBars, TheEditorAndItsWindowsCarryTheirSectionsAndAPresetReachesTheEditor) {
  presettest::DataRoot data;
  YHeadlessWindowSystem windows;
  // Installed before the editor is made, since the bar is expected as soon as the editor has been
  // constructed.
  InstallGeneratorPresetBars();
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = new YControl(root.get(), YString("Main"));
  auto* editor = new YSignalGeneratorEditor(window, YString("Editor"));
  auto* bar = dynamic_cast<YGeneratorPresetManagerBar*>(editor->presets.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->manager.name, YString("YSignalGenerator"));
  EXPECT_GT(editor->parts.GetCount(), 0) << "the bar's buttons sit in the editor's caption";
  Changes changes;
  editor->changeEvent.AddHandler(&changes, &Changes::On);

  // A separate generator with no editor supplies the preset, so the values checked below can reach
  // the editor's generator only through ApplyPreset.
  YSignalGenerator source;
  source.EditedSettings.Shape = 13;
  source.Mode = 1;
  source.HarmonicCount = 7;
  YSignalGeneratorPresets sourcePresets(source);
  YXmlItem preset;
  ASSERT_TRUE(sourcePresets.SavePreset(preset, false));
  ASSERT_TRUE(bar->manager.ApplyPreset(preset, editor));
  EXPECT_EQ(editor->generator->Mode, 1);
  EXPECT_EQ(editor->generator->HarmonicCount, 7);
  // The scale holds one item more than the harmonic count, so 7 harmonics give 8 items. This shows
  // that the editor's controls were refreshed, not just its generator.
  EXPECT_EQ(editor->harmonicsScale.GetItemCount(), 8);
  // The test does not run the event queue itself, so at least one change must have arrived by the
  // time ApplyPreset returns.
  EXPECT_GT(changes.count, 0);

  // Both windows are toggled open first, because their bars are read through advancedWindow and
  // harmonicsWindow below.
  editor->ToggleAdvancedWindow();
  editor->ToggleHarmonicsGenerator();
  auto* advanced = dynamic_cast<YGeneratorPresetManagerBar*>(editor->advancedWindow->presets.get());
  auto* harmonics = dynamic_cast<YGeneratorPresetManagerBar*>(editor->harmonicsWindow->presets.get());
  ASSERT_NE(advanced, nullptr);
  ASSERT_NE(harmonics, nullptr);
  EXPECT_EQ(advanced->manager.name, YString("YOscillator_AdvancedSettings"));
  // Each bar is bound to the object its section describes: the settings for the advanced window,
  // the content for the harmonics window.
  EXPECT_EQ(advanced->manager.target, editor->advancedWindow->settings);
  EXPECT_EQ(harmonics->manager.name, YString("YOscillator_HarmonicGenerator"));
  EXPECT_EQ(harmonics->manager.target, editor->harmonicsWindow->content);

  GeneratorPresetBarMaker() = nullptr;
  // Deleted while root, the window system and the change counter still exist; those locals are
  // destroyed only at the end of the test.
  delete window;
}

TEST(GeneratorPresetBars, TheEditorsWindowStateCarriesTheBarsCurrentPreset) {
  presettest::DataRoot data;
  YHeadlessWindowSystem windows;
  InstallGeneratorPresetBars();
  std::unique_ptr<YControl> root(YControl::MakeGuiRoot());
  auto* window = new YControl(root.get(), YString("Main"));
  auto* saved = new YSignalGeneratorEditor(window, YString("Saved"));
  auto* loaded = new YSignalGeneratorEditor(window, YString("Loaded"));
  auto* savedBar = dynamic_cast<YGeneratorPresetManagerBar*>(saved->presets.get());
  auto* loadedBar = dynamic_cast<YGeneratorPresetManagerBar*>(loaded->presets.get());
  ASSERT_NE(savedBar, nullptr);
  ASSERT_NE(loadedBar, nullptr);

  // The id is a path joined with '~' whose last part is the preset's name, here "Sub 1".
  savedBar->manager.current.id = YString("Bass~Deep~Sub 1");
  savedBar->manager.current.name = YString("Sub 1");
  YXmlItem state;
  ASSERT_TRUE(saved->SaveWindowState(state));
  const YXmlItem* value = state.FindSubItem(YString("value"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetAttributeText(YHashedName("CurrentPresetID"), YString()), YString("Bass~Deep~Sub 1"));
  // The name is not stored under a key of its own, yet the loading bar below must show "Sub 1",
  // the last part of the stored id.
  EXPECT_FALSE(value->HasAttribute(YHashedName("CurrentPresetName")));

  loaded->LoadWindowState(state);
  EXPECT_EQ(loadedBar->manager.current.id, YString("Bass~Deep~Sub 1"));
  EXPECT_EQ(loadedBar->manager.current.name, YString("Sub 1"));

  // A state stored before the record existed names no preset.
  YXmlItem older;
  // The "value" element is present but has no CurrentPresetID. The bar still holds "Sub 1" from
  // the load above, so the empty record expected below proves that loading clears it.
  older.GetOrAddSubItem(YString("value"));
  loaded->LoadWindowState(older);
  EXPECT_TRUE(loadedBar->manager.current.id.IsEmpty());
  EXPECT_TRUE(loadedBar->manager.current.name.IsEmpty());

  // The maker is shared by all editors, so it is reset before the next test.
  GeneratorPresetBarMaker() = nullptr;
  delete window;
}

}  // namespace
