// The step sequencer's preset buttons come from the installed maker, on the "YStepSequence"
// list that both of its owners share.
#include "presets/ystepsequencepresets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gui/controlbase/ycaptionbutton.h"
#include "gui/graph/ystepsequencer.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "preset_bar_host.h"
#include "text_util.h"

namespace {

using presetbartest::Host;
using presetbartest::PartNames;

// The maker is process-wide state, so one editor is built before the install call and one after
// it, and each check depends on that order.
TEST(YStepSequencePresets, TheInstalledMakerGivesTheEditorItsPresetBar) {
  YHeadlessWindowSystem windows;
  Host host;
  int32_t count = 4;
  double values[32] = {};
  {
    YStepSequencer without(&host, YString("Plain"), YString("Step sequencer"), &count, values, nullptr, nullptr);
    EXPECT_EQ(without.Presets, nullptr);
    EXPECT_TRUE(PartNames(without).empty());
  }
  InstallStepSequencePresetButtons();
  {
    YStepSequencer editor(&host, YString("Steps"), YString("Step sequencer"), &count, values, nullptr, nullptr);
    ASSERT_NE(editor.Presets, nullptr);
    const std::set<std::string> names = PartNames(editor);
    // The names come from a set, so a count of 1 proves only that a part is present, not that it
    // exists once.
    for (const char* name : {"Presets", "Previous", "Next", "Random", "Copy", "Paste"}) {
      EXPECT_EQ(names.count(name), 1u) << name;
    }
  }
  // The maker outlives this test; clearing it keeps sequencers built by later tests without a bar.
  YStepSequencer::InstalledPresetsMaker() = nullptr;
}

}  // namespace
