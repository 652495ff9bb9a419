// How a preset bar goes with the control that holds it: the Presets button tells its manager
// once, while the button is still whole, and the manager then leaves the bar's buttons alone.
#include <gtest/gtest.h>

#include <string>

#include "gui/controlbase/ycontrol.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "preset_fixture.h"
#include "presets/ypresetbar.h"
#include "presets/ypresetmanager.h"

namespace {

using testutil::S;

struct Host : YControl {
  Host() = default;
};

// Reads the button from its own extra event, as a handler during its destruction would.
struct Witness : YEventReceiver {
  void On(YEventArgs* args) {
    ++calls;
    emptyArgument = args->sender == nullptr && args->data == nullptr;
    name = S(button->name);
    ownerKnown = button->owner == owner;
  }
  YPresetsCaptionButton* button = nullptr;
  YControl* owner = nullptr;
  int32_t calls = 0;
  bool emptyArgument = false;
  bool ownerKnown = false;
  std::string name;
};

TEST(PresetBarTeardown, ThePresetsButtonTellsOnceWhileWholeAndTheManagerForgetsTheBar) {
  presettest::BoundManager bound("Synth");
  YHeadlessWindowSystem windows;
  bound.Create("First", 1);
  Witness witness;
  {
    Host host;
    // Buttons before and after the Presets button: the host deletes its parts in order.
    bound.manager.AddClipboardButtons(&host);
    witness.button = bound.manager.AddPresetButtons(&host, 1, false, true, true);
    witness.owner = &host;
    witness.button->Destroyed.AddHandler(&witness, &Witness::On);
    ASSERT_GT(bound.manager.buttons.GetCount(), 1);
  }
  EXPECT_EQ(witness.calls, 1);
  EXPECT_TRUE(witness.emptyArgument);
  EXPECT_EQ(witness.name, "Presets");
  EXPECT_TRUE(witness.ownerKnown);
  EXPECT_EQ(bound.manager.presetsButton, nullptr);
  EXPECT_EQ(bound.manager.buttons.GetCount(), 0);
  // Stepping updates the bar's buttons: with the bar gone it must touch none of them.
  EXPECT_TRUE(bound.manager.StepPreset(nullptr, 1));
  EXPECT_EQ(S(bound.manager.current.name), "First");
}

}  // namespace
