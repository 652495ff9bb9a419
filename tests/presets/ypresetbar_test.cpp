// The preset bar's buttons in their caption-bar order and the clipboard transfer of a
// target's settings through the headless window system's store.
#include "presets/ypresetbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/controlbase/ycontrol.h"
#include "gui/controlbase/yxmlclipboard.h"
#include "gui/window/yheadlesswindowsystem.h"
#include "preset_fixture.h"
#include "presets/ypresetmanager.h"

using testutil::S;
using testutil::U;

namespace {

// A free-standing control whose caption bar the builders fill.
struct Host : YControl {
  Host() = default;
};

// The bar as the caption bar lays it out: by order key, then by creation; "|" for a gap.
std::string BarOrder(YControl& host) {
  // The parts array keeps creation order. The stable sort leaves buttons with equal order keys in
  // that order, which an ordinary sort would not guarantee.
  std::vector<YCaptionButton*> sorted;
  for (int32_t i = 0; i < host.parts.GetCount(); ++i) sorted.push_back(host.parts[i]);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const YCaptionButton* a, const YCaptionButton* b) { return a->order < b->order; });
  std::string out;
  for (const YCaptionButton* b : sorted) {
    out += S(b->name) + " ";
    // The spacer flag sits on a button and stands for a gap after it, so the mark follows the
    // button's name.
    if ((b->flags2 & YCaptionButton::kSpacer) != 0) out += "| ";
  }
  return out;
}

struct PresetBar : ::testing::Test {
  PresetBar() : bound("Synth") {}
  // Design mode outlives the fixture, so it is switched off here, even after a failed assertion,
  // to keep it from leaking into later tests.
  ~PresetBar() override { PresetDesignMode() = false; }
  presettest::BoundManager bound;
  YHeadlessWindowSystem windows;
};

TEST_F(PresetBar, ButtonsFollowTheirOrderKeysWhateverTheBuilderOrder) {
  struct Case {
    bool design;
    bool clipboardFirst;
    const char* expected;
  } cases[] = {
      {false, false, "Presets Previous Next Random | Copy Paste | "},
      {false, true, "Presets Previous Next Random | Copy Paste | "},
      {true, false, "Presets Previous Next Random Save Create | Copy Paste | "},
  };
  for (const Case& c : cases) {
    PresetDesignMode() = c.design;
    // The host lives on the heap so that it can be deleted in mid-test and the manager examined
    // afterwards.
    auto* host = new Host();
    YPresetManager& manager = bound.manager;
    if (c.clipboardFirst) manager.AddClipboardButtons(host);
    YPresetsCaptionButton* presets = manager.AddPresetButtons(host, 1, false, true, true);
    if (!c.clipboardFirst) manager.AddClipboardButtons(host);
    EXPECT_EQ(BarOrder(*host), c.expected);
    EXPECT_EQ(manager.presetsButton, presets);
    EXPECT_EQ(presets->manager, &manager);
    // The manager's list is in creation order, unlike the caption bar. With the clipboard pair
    // built first, Copy and Paste take indexes 0 and 1 and Presets lands on 2; otherwise it is 0.
    EXPECT_EQ(manager.buttons[c.clipboardFirst ? 2 : 0], presets);
    delete host;
    // The closed panel took its buttons with it, and the manager let go of them.
    EXPECT_EQ(manager.presetsButton, nullptr);
    EXPECT_EQ(manager.buttons.GetCount(), 0);
  }
}

TEST_F(PresetBar, PresetsButtonShowsTheCurrentNameOrTheDefaultCaption) {
  PresetDesignMode() = true;
  Host host;
  // No preset is current yet, so the button falls back to this caption.
  bound.manager.defaultCaption = YString("Presets");
  YPresetsCaptionButton* named = bound.manager.AddPresetButtons(&host, 1, false, false, true);
  ASSERT_NE(named->switchedCaption.Get(), nullptr);
  EXPECT_EQ(S(named->switchedCaption.Get()->text), "Presets");
  EXPECT_EQ(named->switchedCaption.Get()->iconId, 111);
  EXPECT_NE(named->flags2 & YCaptionButton::kUseSwitchedCaption, 0);
  EXPECT_EQ(named->widthLimit, 320);
  EXPECT_TRUE(bound.manager.showsName);

  bound.manager.current.name = U("Warm <pad> & \"air\"");
  Host other;
  YPresetsCaptionButton* renamed = bound.manager.AddPresetButtons(&other, 1, false, false, true);
  // The caption must carry the name character for character: the angle brackets, ampersand and
  // quotes are neither read as markup nor escaped.
  EXPECT_EQ(S(renamed->switchedCaption.Get()->text), "Warm <pad> & \"air\"");

  // Without the name only the icon shows, and Save and Create are not offered.
  Host plain;
  YPresetsCaptionButton* icon = bound.manager.AddPresetButtons(&plain, 0, false, false, true);
  EXPECT_EQ(icon->switchedCaption.Get(), nullptr);
  // The flag follows the latest bar built: the earlier bars with names still exist, yet building
  // one without a name turns it off.
  EXPECT_FALSE(bound.manager.showsName);
  EXPECT_EQ(BarOrder(plain), "Presets Previous Next | ");
}

TEST_F(PresetBar, StepsShowTheCurrentNameAndTheRandomSettingsButtonFollowsTheClipboard) {
  bound.Create("First", 1);
  bound.Create("Second", 2);
  Host host;
  bound.manager.AddRandomButton(&host, false, true);
  bound.manager.AddClipboardButtons(&host);
  YPresetsCaptionButton* presets = bound.manager.AddPresetButtons(&host, 1, false, true, true);
  // Two buttons are called Random. The one before the first gap comes with the preset buttons; the
  // last one comes from AddRandomButton, which was called first but whose order key places it
  // behind Paste.
  EXPECT_EQ(BarOrder(host), "Presets Previous Next Random | Copy Paste | Random ");
  // The button was built before any preset was current, so its caption can match only if the step
  // updates existing buttons.
  ASSERT_TRUE(bound.manager.StepPreset(nullptr, 1));
  ASSERT_NE(presets->switchedCaption.Get(), nullptr);
  EXPECT_EQ(S(presets->switchedCaption.Get()->text), S(bound.manager.current.name));
  EXPECT_FALSE(bound.manager.current.name.IsEmpty());
  for (int32_t i = 0; i < bound.manager.buttons.GetCount(); ++i) {
    EXPECT_NE(bound.manager.buttons[i]->flags & YCaptionButton::kEnabled, 0);
  }
}

TEST_F(PresetBar, CopyThenPasteGivesTheTargetItsSettingsBackInBothForms) {
  for (bool compressed : {true, false}) {
    // The value is 0.25 when copied and 0.75 before the paste, so finding 0.25 again proves that
    // the settings came from the clipboard.
    bound.target.value = 0.25;
    if (compressed) {
      ASSERT_TRUE(bound.manager.ClipboardCopy(nullptr));
      // The compressed form is recognised by its leading "$"; the readable form starts with an XML
      // declaration instead.
      EXPECT_EQ(S(windows.GetClipboardText()).substr(0, 1), "$");
    } else {
      // What Copy puts there with Alt held: the readable XML of the tree.
      YXmlItem tree;
      // The tree must bear the manager's own name, since paste refuses a tree named otherwise.
      tree.name = YString("Synth");
      bound.target.SavePreset(tree, 0, nullptr, true, YString());
      CopyXmlToClipboard(tree, false);
      EXPECT_EQ(S(windows.GetClipboardText()).substr(0, 5), "<?xml");
    }
    bound.target.value = 0.75;
    int loaded = 0;
    struct Listener : YEventReceiver {
      void On(YEventArgs*) { ++*count; }
      int* count;
    } listener;
    // The counter is new in each pass, so a result of 1 means one event for one paste, not a
    // running total.
    listener.count = &loaded;
    bound.manager.PresetLoaded.AddHandler(&listener, &Listener::On);
    EXPECT_TRUE(bound.manager.ClipboardPaste(nullptr));
    EXPECT_DOUBLE_EQ(bound.target.value, 0.25);
    EXPECT_EQ(loaded, 1);
  }
}

TEST_F(PresetBar, PasteRefusesAnEmptyClipboardAnotherManagersTreeAndUnreadableText) {
  YXmlItem foreign;
  foreign.name = YString("Reverb");
  YVariant v;
  v.SetDouble(0.5);
  foreign.SetAttribute(YHashedName("Value"), v);
  const YString foreignText = YXmlItem::SaveToText(foreign);
  // Four different refusals: no text, a valid tree with another root name, a compressed marker
  // followed by undecodable text, and XML that breaks off although it begins with the right name.
  const YString texts[] = {YString(), foreignText, YString("$not base64 at all"), YString("<Synth")};
  for (const YString& text : texts) {
    bound.target.value = 0.125;
    // The load counter catches a load that happens to leave the value unchanged, which comparing
    // the value alone would miss.
    bound.target.loads = 0;
    windows.SetClipboardText(text);
    EXPECT_FALSE(bound.manager.ClipboardPaste(nullptr)) << S(text);
    EXPECT_DOUBLE_EQ(bound.target.value, 0.125);
    EXPECT_EQ(bound.target.loads, 0);
  }
}

TEST_F(PresetBar, UnboundManagerNeitherCopiesNorPastes) {
  YPresetManager unbound;
  presettest::NumberTarget target;
  // A target alone is not enough: the manager was never bound, so both calls must return false.
  // Copy must also leave the clipboard's earlier text in place instead of clearing it first.
  unbound.target = &target;
  windows.SetClipboardText(YString("kept"));
  EXPECT_FALSE(unbound.ClipboardCopy(nullptr));
  EXPECT_FALSE(unbound.ClipboardPaste(nullptr));
  EXPECT_EQ(S(windows.GetClipboardText()), "kept");
}

}  // namespace
