#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controlbase/ycontrol.h"
#include "io/yxmlitem.h"
#include "preset_fixture.h"
#include "presets/ypresetmanager.h"

using presettest::Attr;
using presettest::DataRoot;
using testutil::S;
using testutil::U;

namespace {

// A panel whose presets are its controls' state: a collapsable "Knobs" group and a kept
// caption button "Pin".
struct Panel {
  Panel() {
    root.reset(YControl::MakeGuiRoot());
    window = std::make_unique<YControl>(root.get(), YString("Panel"));
    knobs = new YControl(window.get(), YString("Knobs"));
    knobs->flags.collapsable = 1;
    pin = new YCaptionButton(YString("Pin"), YCaptionHandle(YString("Pin"), 0), true);
    window->AddPart(pin);
  }
  std::unique_ptr<YControl> root;
  std::unique_ptr<YControl> window;
  YControl* knobs;
  YCaptionButton* pin;
};

TEST(YControlPreset, AControlsStateTravelsThroughItsPresetsFile) {
  DataRoot data;
  Panel panel;
  panel.knobs->SetCollapsed(YCollapseRequest::Value(true));
  *panel.pin->switchState.current = true;
  YPresetManager manager;
  manager.SetTarget(panel.window.get(), YString("Panel"), nullptr, YString());
  manager.CreatePreset(nullptr, YString("Folded"), false, true);

  // Read back as the outside sees the file: a fresh manager and the preset's settings.
  Panel other;
  YPresetManager reader;
  reader.SetTarget(other.window.get(), YString("Panel"), nullptr, YString());
  reader.LoadPresets();
  YXmlItem settings;
  reader.GetPresetSettings(0, settings);
  EXPECT_EQ(Attr(settings, "name"), "Folded");
  const YXmlItem* state = settings.FindSubItem(YString("state"));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(Attr(*state, "Pin"), "1");
  const YXmlItem* knobs = state->FindSubItem(YString("Knobs"));
  ASSERT_NE(knobs, nullptr);
  EXPECT_EQ(Attr(*knobs, "collapsed"), "1");

  // Another panel of the same kind takes the state from the file.
  YPresetList list;
  YPresetManager::CollectPresets(reader.tree, list, true);
  ASSERT_EQ(list.count, 1);
  ASSERT_TRUE(reader.ApplyPreset(*list[0], nullptr));
  EXPECT_TRUE(other.knobs->IsCollapsed());
  EXPECT_TRUE(other.pin->switchState.Get());
}

}  // namespace
