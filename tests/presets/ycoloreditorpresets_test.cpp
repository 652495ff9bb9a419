// The colour editor's presets through the maker the presets module installs: the bar on the
// editor's caption, colours through the clipboard, the change event after a load, and the
// editor going first with its manager.
#include "presets/ycoloreditorpresets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ycoloreditor.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "preset_fixture.h"

namespace {

using testutil::S;

struct ChangeCounter : YEventReceiver {
  void On(YEventArgs*) { ++count; }
  int32_t count = 0;
};

struct EditorPresets : ::testing::Test {
  EditorPresets() { InstallColorEditorPresets(); }
  ~EditorPresets() override { SetColorPresetsMaker(nullptr); }
  YColorEditor* MakeEditor(uint32_t colour) {
    return new YColorEditor(root.get(), YString("editor"), YBoundInt::Value(static_cast<int32_t>(colour)));
  }
  presettest::DataRoot data;
  YHeadlessWindowSystem windows;
  std::unique_ptr<YControl> root{YControl::MakeGuiRoot()};
};

std::string PartNames(const YControl& control) {
  std::string out;
  for (int32_t i = 0; i < control.parts.GetCount(); ++i) out += S(control.parts[i]->name) + " ";
  return out;
}

TEST_F(EditorPresets, AnEditorGetsItsBarAndAManagerBoundToItself) {
  YColorEditor* editor = MakeEditor(0xFF336699u);
  auto* presets = dynamic_cast<YColorEditorPresets*>(editor->presets.get());
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(presets->target, editor);
  EXPECT_EQ(presets->owner, editor);
  EXPECT_EQ(S(presets->name), "ycolor");
  // The random-colour buttons first, then the preset bar and the clipboard buttons.
  EXPECT_EQ(PartNames(*editor), "Random RandomizeWithAlpha Presets Previous Next Random Copy Paste ");
  delete editor;

  // Without the maker an editor has no presets.
  SetColorPresetsMaker(nullptr);
  editor = MakeEditor(0xFF336699u);
  EXPECT_EQ(editor->presets, nullptr);
  EXPECT_EQ(PartNames(*editor), "Random RandomizeWithAlpha ");
  delete editor;
}

TEST_F(EditorPresets, APastedColourLoadsAndTheEditorPostsItsChange) {
  YColorEditor* editor = MakeEditor(0x80112233u);
  editor->SetColorValue(0x80112233u, true, true);
  auto* presets = static_cast<YColorEditorPresets*>(editor->presets.get());
  ChangeCounter changes;
  editor->changeEvent.AddHandler(&changes, &ChangeCounter::On);
  ASSERT_TRUE(presets->ClipboardCopy(nullptr));
  editor->SetColorValue(0xFFFFFFFFu, true, false);
  GlobalEventQueue.ExecutePendingEvents();
  const int32_t before = changes.count;
  ASSERT_TRUE(presets->ClipboardPaste(nullptr));
  EXPECT_EQ(editor->GetChannelColor(), 0x80112233u);
  EXPECT_EQ(changes.count, before);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(changes.count, before + 1);

  // A preset saved from the editor holds its colour as hexadecimal text and loads back.
  YXmlItem preset;
  ASSERT_TRUE(editor->SavePreset(preset, 0, nullptr, true, YString()));
  editor->SetColorValue(0xFF000000u, true, false);
  presets->ApplyPreset(preset, nullptr);
  EXPECT_EQ(editor->GetChannelColor(), 0x80112233u);
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(changes.count, before + 2);
  // The editor takes its manager and bar with it; nothing it posted is delivered later.
  editor->SetColorValue(0xFF000000u, true, false);
  presets->ApplyPreset(preset, nullptr);
  delete editor;
  GlobalEventQueue.ExecutePendingEvents();
  EXPECT_EQ(changes.count, before + 2);
}

}  // namespace
