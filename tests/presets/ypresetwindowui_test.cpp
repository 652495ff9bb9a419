// The presets window opened and closed from its manager through the framework's windows,
// and its saved state restored around the refill.
#include "presets/ypresetwindowui.h"

#include <gtest/gtest.h>

#include "gui/controls/yedit.h"
#include "gui/window/ycontrolwindow.h"
#include "presets_window_fixture.h"

using testutil::S;
using testutil::U;

namespace {

struct PresetWindowUI : presettest::PresetsWindowTest {
  PresetWindowUI() { InstallPresetWindows(); }
  ~PresetWindowUI() override { PresetUI() = nullptr; }
};

TEST_F(PresetWindowUI, ASecondPressClosesTheWindowAndAHiddenOneIsReplaced) {
  YPresetManager& manager = bound.manager;
  manager.ShowPresetsWindow(nullptr, false);
  YPresetsWindow* first = manager.presetsWindow;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsShown());
  EXPECT_EQ(S(first->name), "Presets_Synth");
  manager.ShowPresetsWindow(nullptr, false);
  EXPECT_EQ(manager.presetsWindow, nullptr);

  manager.ShowPresetsWindow(nullptr, false);
  ASSERT_NE(manager.presetsWindow, nullptr);
  ycontrolwindow::HideWindow(manager.presetsWindow);
  manager.ShowPresetsWindow(nullptr, false);
  ASSERT_NE(manager.presetsWindow, nullptr);
  EXPECT_TRUE(manager.presetsWindow->IsShown());

  // A window that goes by other means is forgotten, not destroyed again.
  delete manager.presetsWindow;
  EXPECT_EQ(manager.presetsWindow, nullptr);
}

TEST_F(PresetWindowUI, RestoringAStateSelectsTheSavedFolderThenThePendingPreset) {
  auto* saved = new YPresetsWindow(bound.manager, nullptr);
  SelectFolder(*saved, "Pads");
  saved->searchEdit->SetText(U("warm"));
  YXmlItem state;
  saved->SaveWindowState(state);
  delete saved;

  auto* plain = new YPresetsWindow(bound.manager, nullptr);
  plain->LoadWindowState(state);
  ASSERT_NE(plain->GetCurrentFolder(), nullptr);
  EXPECT_EQ(S(plain->GetCurrentFolder()->name), "Pads");
  EXPECT_EQ(S(plain->searchEdit->GetText()), "warm");
  EXPECT_EQ(Listed(*plain), "Warm pad");
  delete plain;

  bound.manager.current.id = U("Bass~Bass");
  auto* pending = new YPresetsWindow(bound.manager, nullptr);
  ASSERT_NE(pending->pendingPreset, nullptr);
  pending->searchEdit->SetText(YString());
  pending->LoadWindowState(YXmlItem());
  EXPECT_EQ(pending->pendingPreset, nullptr);
  EXPECT_EQ(S(pending->GetCurrentFolder()->name), "Bass");
  ASSERT_NE(pending->GetSelectedPreset(), nullptr);
  EXPECT_EQ(presettest::Attr(*pending->GetSelectedPreset(), "name"), "Bass");
  delete pending;
}

}  // namespace
