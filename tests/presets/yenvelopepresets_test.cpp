// The envelope controls' preset buttons come from the installed maker.
#include "presets/yenvelopepresets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gui/controlbase/ycaptionbutton.h"
#include "gui/graph/yenvelopeeditor.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "preset_bar_host.h"
#include "text_util.h"

namespace {

using presetbartest::Host;
using presetbartest::PartNames;

// The bar is decided when an editor is constructed, so one editor is built before the maker is
// installed and has no caption parts, while one built afterwards has its presets.
TEST(YEnvelopePresets, TheInstalledMakerGivesTheEditorItsBarOfEnvelopePresets) {
  YHeadlessWindowSystem windows;
  Host host;
  YEnvelope envelope;
  {
    YEnvelopeEditorGraph without(&host, YString("Plain"), &envelope, YString(), 0, 1);
    EXPECT_TRUE(PartNames(without).empty());
  }
  InstallEnvelopePresetButtons();
  {
    YEnvelopeEditorGraph editor(&host, YString("Shape"), &envelope, YString(), 0, 1);
    ASSERT_NE(editor.presets, nullptr);
    const std::set<std::string> names = PartNames(editor);
    EXPECT_FALSE(names.empty());
    // PartNames returns a set, so this count is 1 however many parts share the name.
    EXPECT_EQ(names.count("Presets"), 1u) << names.size();
  }
  // Clears the shared maker, so later tests start without it.
  YEnvelopeGraphMenu::InstalledPresetsMaker() = nullptr;
}

}  // namespace
