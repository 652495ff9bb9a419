/*
 * Works a colour editor through its hex entry, sliders, field, swatches and random buttons, which
 * all lead to one colour with alpha in the top byte. The colour and channels change at once and
 * can be read straight after the input, while the editor's change event waits for the window's
 * ticks and is counted by Deliver. Where parsing, HSV or random numbers decide the result, the
 * expected value comes from a Python script that answers one line per request.
 */
#include "gui/controlbase/cursor_at.h"
#include "gui/controls/ycoloreditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../controlbase/control_test_util.h"
#include "core/ycolor.h"
#include "core/yrandom.h"
#include "gui/controlbase/ycaptionbutton.h"
#include "gui/controls/ycolorfield.h"
#include "gui/controls/yedit.h"
#include "gui/controls/ytracker.h"
#include "io/yxmlitem.h"
#include "reference_script.h"
#include "text_util.h"

using testutil::T;
using controltest::Tree;

namespace {

using E = YControlEvent;

// The answers of the colour reference script to the requests, one line each.
std::vector<std::string> Reference(const std::vector<std::string>& requests) {
  // All requests go into a single run of the script. Answers are matched to requests by position
  // alone, so callers check the number of lines before they index them.
  std::string input;
  for (const std::string& r : requests) input += r + "\n";
  std::istringstream lines(testutil::RunReference("color_editor.py", {}, input));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

// The script answers in decimal. An opaque colour exceeds a signed 32-bit number, so the text is
// read as unsigned 64-bit and then narrowed.
uint32_t Number(const std::string& text) { return static_cast<uint32_t>(std::strtoull(text.c_str(), nullptr, 10)); }

// Red, green and blue of the colour within two steps of the reference's (the byte HSV
// conversion is integer arithmetic), and the alpha exactly.
void ExpectNear(uint32_t colour, const std::string& reference) {
  // The reference lists red, green, blue and alpha in this order.
  const std::vector<double> want = testutil::ParseNumbers(reference);
  ASSERT_EQ(want.size(), 4u) << reference;
  EXPECT_NEAR(static_cast<double>((colour >> 16) & 255u), want[0], 2) << reference;
  EXPECT_NEAR(static_cast<double>((colour >> 8) & 255u), want[1], 2) << reference;
  EXPECT_NEAR(static_cast<double>(colour & 255u), want[2], 2) << reference;
  EXPECT_EQ(colour >> 24, static_cast<uint32_t>(want[3])) << reference;
}

struct EditorFixture : Tree, YEventReceiver {
  EditorFixture() : Tree(800, 700) {
    // The bound value is a signed integer, so an opaque colour is stored as a negative number with
    // the same bits.
    editor = new YColorEditor(window, T("editor"), YBoundInt::Value(static_cast<int32_t>(0xFF336699u)));
    editor->changeEvent.AddHandler(this, &EditorFixture::OnChange);
    Show();
    editor->SetColorValue(0xFF336699u, true, true);
  }
  void OnChange(YEventArgs*) { ++changes; }
  // Two ticks: an event of a child, then the editor's change it leads to.
  int32_t Deliver() {
    native->Tick();
    native->Tick();
    const int32_t n = changes;
    changes = 0;
    return n;
  }
  // Setting the text alone does not apply it: the entry is read when Return reaches the edit.
  void EnterHex(const std::string& text) {
    editor->hex->SetText(testutil::U(text));
    // Return as the focused edit gets it.
    YControlEvent key;
    key.type = E::kKeyDown;
    key.key = E::kVkEnter;
    key.sender = editor->hex;
    editor->hex->ProcessEvent(key);
  }
  // A slider moved to n of 0..255, as a drag along it sets it.
  void Slide(int32_t channel, int32_t n) {
    // The slider takes a position from 0 to 1, so 200 goes in as about 0.784 and has to come back
    // as exactly 200.
    editor->sliders[channel]->SetNormalizedValue(n / 255.0, YValueControl::kValue);
  }
  YColorEditor* editor;
  int32_t changes = 0;
};

TEST(ColorEditor, TheHexEntryGivesTheColourThatPythonReads) {
  // Besides six and eight digits, the list has text with a wrong digit, no text and no hex digit
  // at all. These too must give the script's colour and exactly one change.
  const std::vector<std::string> texts = {"FF000080", "00FF00", "12G4", "", "zz", "abcdef", "0000FF"};
  std::vector<std::string> requests;
  for (const std::string& t : texts) requests.push_back("hex " + t);
  const std::vector<std::string> want = Reference(requests);
  ASSERT_EQ(want.size(), texts.size());
  EditorFixture f;
  ASSERT_NE(f.editor->hex->linkedControl, nullptr);
  EXPECT_EQ(testutil::S(f.editor->hex->linkedControl->name), "hexLabel");
  for (size_t i = 0; i < texts.size(); ++i) {
    f.EnterHex(texts[i]);
    EXPECT_EQ(f.Deliver(), 1) << texts[i];
    EXPECT_EQ(f.editor->GetColor(), Number(want[i])) << texts[i];
    EXPECT_EQ(f.editor->GetChannelColor(), Number(want[i])) << texts[i];
    // The entry shows the colour it made.
    EXPECT_EQ(testutil::S(f.editor->hex->GetText()), testutil::S(ColorToHexText(Number(want[i])))) << texts[i];
  }
}

TEST(ColorEditor, SlidersMakeTheColourFromTheirChannels) {
  EditorFixture f;
  f.Slide(YColorEditor::kRed, 200);
  // 200 is 0xC8 and replaces only the red byte 0x33.
  EXPECT_EQ(f.editor->GetColor(), 0xFFC86699u);
  f.Slide(YColorEditor::kAlpha, 16);
  EXPECT_EQ(f.editor->GetColor(), 0x10C86699u);
  EXPECT_EQ(f.Deliver(), 2);
  // The HSV sliders go through HSV: the reference computes the colour with colorsys.
  f.Slide(YColorEditor::kHue, 40);
  f.Slide(YColorEditor::kSaturation, 180);
  f.Slide(YColorEditor::kValue, 220);
  // The last number is the alpha 16 set above, which the HSV sliders must leave alone.
  const std::vector<std::string> want = Reference({"hsv 40 180 220 16"});
  ASSERT_EQ(want.size(), 1u);
  ExpectNear(f.editor->GetColor(), want[0]);
  // The red slider's value has to follow a colour that was made through HSV.
  EXPECT_EQ(f.editor->channelValues[YColorEditor::kRed].Get(), static_cast<int32_t>((f.editor->GetColor() >> 16) & 255u));
}

TEST(ColorEditor, TheFieldPicksTheColourOfItsHsvBytes) {
  EditorFixture f;
  f.editor->field->hue = 170;
  f.editor->field->saturation = 90;
  f.editor->field->value = 250;
  // Setting the field's members tells nobody, so the change is raised by hand as a pick with the
  // mouse would do.
  ExecuteOnChange(f.editor->field);
  const std::vector<std::string> want = Reference({"hsv 170 90 250 255"});
  ASSERT_EQ(want.size(), 1u);
  ExpectNear(f.editor->GetColor(), want[0]);
  // The hue is compared exactly although the colour has a tolerance: the channel keeps the picked
  // byte and is not computed back from the rounded colour.
  EXPECT_EQ(f.editor->GetChannel(YColorEditor::kHue), 170);
}

TEST(ColorEditor, SeededRandomButtonsGiveThePythonDrawsAndAdvanceTheGeneratorByFour) {
  const uint64_t seed = 0x123456789ABCull;
  const std::vector<std::string> want = Reference({"random " + std::to_string(seed) + " 16"});
  ASSERT_EQ(want.size(), 1u);
  const std::vector<double> numbers = testutil::ParseNumbers(want[0]);
  ASSERT_EQ(numbers.size(), 3u);
  // The generator is shared by the whole process, so its state is saved here and put back at the
  // end for the tests that follow.
  const uint64_t before = YRandom::GetSharedState();
  EditorFixture f;
  f.Slide(YColorEditor::kAlpha, 16);
  // Takes the slider's change out of the count, which leaves just the two button changes for the
  // check below.
  f.Deliver();
  // Seeded only now, so that no draw made while the editor was built can shift the sequence.
  YRandom::SetSharedState(seed);
  f.editor->randomButton->OnClicked(false);
  EXPECT_EQ(f.editor->GetColor(), static_cast<uint32_t>(numbers[0]));
  EXPECT_EQ(f.editor->GetColor() >> 24, 16u);  // "Random" keeps the alpha
  f.editor->randomWithAlphaButton->OnClicked(false);
  EXPECT_EQ(f.editor->GetColor(), static_cast<uint32_t>(numbers[1]));
  // The expected state was parsed as a double, which holds whole numbers exactly up to 2 to the
  // power of 53.
  EXPECT_EQ(YRandom::GetSharedState(), static_cast<uint64_t>(numbers[2]));
  EXPECT_EQ(f.Deliver(), 2);
  YRandom::SetSharedState(before);
}

TEST(ColorEditor, BlackKeepsTheHueAndSaturationOfTheColourBefore) {
  EditorFixture f;
  f.editor->SetColorValue(0xFFFF0000u, true, false);
  // Red has hue 0, so a hue wrongly reset to 0 would go unnoticed after it. This colour has a hue
  // and a saturation that both differ from 0.
  f.editor->SetColorValue(0xFF00FF80u, true, false);
  const int32_t hue = f.editor->GetChannel(YColorEditor::kHue);
  const int32_t saturation = f.editor->GetChannel(YColorEditor::kSaturation);
  // Black has no hue or saturation of its own. Taking them as 0 would make the sliders jump and
  // lose the user's hue as soon as the value reaches 0.
  f.editor->SetColorValue(0xFF000000u, true, false);
  EXPECT_EQ(f.editor->GetChannel(YColorEditor::kHue), hue);
  EXPECT_EQ(f.editor->GetChannel(YColorEditor::kSaturation), saturation);
  EXPECT_EQ(f.editor->GetChannel(YColorEditor::kValue), 0);
  EXPECT_EQ(f.editor->channelValues[YColorEditor::kHue].Get(), hue);
  // A grey keeps the hue only.
  f.editor->SetColorValue(0xFF808080u, true, false);
  EXPECT_EQ(f.editor->GetChannel(YColorEditor::kHue), hue);
  EXPECT_EQ(f.editor->GetChannel(YColorEditor::kSaturation), 0);
  // SetColor itself posts nothing.
  EXPECT_EQ(f.Deliver(), 0);
}

TEST(ColorEditor, ThePreviousSwatchBringsBackTheColourTheEditorWasGiven) {
  EditorFixture f;
  f.EnterHex("00FF00");
  f.editor->OnRandom();
  // Drops the changes of the entry and the random colour, so the last check counts only the click
  // on the swatch.
  f.Deliver();
  EXPECT_NE(f.editor->GetColor(), 0xFF336699u);
  EXPECT_EQ(f.editor->previousSwatch->GetColor(), 0xFF336699u);
  EXPECT_EQ(controltest::CursorAt(*f.editor->previousSwatch, {2, 2}), 4);
  YControlPositionArgs click;
  click.sender = f.editor->previousSwatch;
  // Runs the click's handlers at once, while the change the editor raises in turn still waits for
  // Deliver.
  f.editor->previousSwatch->clickEvent.ExecuteImmediately(&click);
  EXPECT_EQ(f.editor->GetColor(), 0xFF336699u);
  EXPECT_EQ(f.Deliver(), 1);
}

TEST(ColorEditor, TheHsvBoxesChooseTheStripOfTheField) {
  EditorFixture f;
  EXPECT_EQ(f.editor->field->stripChannel, YColorField::kStripHue);
  // The three boxes exclude each other, so checking the third clears the first. Only the field's
  // view changes and not the colour, hence no change event.
  f.editor->hsvBoxes[2]->Toggle();
  EXPECT_EQ(f.editor->field->stripChannel, YColorField::kStripValue);
  EXPECT_EQ(f.editor->hsvBoxes[0]->GetState(), 0);
  EXPECT_EQ(f.Deliver(), 0);
}

TEST(ColorEditor, WindowStateRestoresTheColourOnlyWhenTheDescriptionAsksForIt) {
  EditorFixture f;
  YXmlItem state;
  f.editor->SetColorValue(0x80112233u, true, false);
  ASSERT_TRUE(f.editor->SaveWindowState(state));
  // The text puts the alpha last, while the number has it in the top byte: 0x80112233 is written
  // as 11223380.
  EXPECT_EQ(testutil::S(state.GetAttributeText("color", YString())), "11223380");
  f.editor->SetColorValue(0xFF445566u, true, true);
  f.editor->LoadWindowState(state);
  EXPECT_EQ(f.editor->GetColor(), 0xFF445566u);
  // Without this flag the saved colour is ignored. With it, loading also sets the previous swatch,
  // so going back leads to the restored colour.
  f.editor->flags.saveSubControlState = 1;
  f.editor->LoadWindowState(state);
  EXPECT_EQ(f.editor->GetColor(), 0x80112233u);
  EXPECT_EQ(f.editor->previousSwatch->GetColor(), 0x80112233u);
}

TEST(ColorEditor, PresetsKeepTheColourAsHexAndAPresetWithoutOneShowsBlack) {
  EditorFixture f;
  YXmlItem preset;
  f.editor->SetColorValue(0xFF0A0B0Cu, true, false);
  ASSERT_TRUE(f.editor->SavePreset(preset, 0, nullptr, true, YString()));
  // A different colour goes in between, so the match after loading can only come from the preset.
  f.editor->SetColorValue(0xFFFFFFFFu, true, false);
  ASSERT_TRUE(f.editor->LoadPreset(preset, nullptr));
  EXPECT_EQ(f.editor->GetColor(), 0xFF0A0B0Cu);
  YXmlItem empty;
  YCaptionHandle caption;
  ASSERT_TRUE(f.editor->GetPresetCaption(empty, caption));
  ASSERT_NE(caption.Get(), nullptr);
  ASSERT_NE(caption.Get()->ownedIcon, nullptr);
  EXPECT_EQ(caption.Get()->ownedIcon->GetWidth(), 48);
  // The pixel is opaque black, so a missing colour is not shown as a transparent icon.
  EXPECT_EQ(caption.Get()->ownedIcon->PixelAt(10, 10), 0xFF000000u);
}

TEST(ColorEditor, TheRampAndPaletteHoldTheirFixedColours) {
  EditorFixture f;
  std::vector<uint32_t> colours;
  // Collects the buttons in child order, which the indexes below rely on: 9 greys first, then 80
  // palette colours.
  for (int32_t i = 0; i < f.editor->GetChildCount(); ++i) {
    if (auto* b = dynamic_cast<YColorSelectButton*>(f.editor->GetChild(i))) colours.push_back(b->GetColor());
  }
  ASSERT_EQ(colours.size(), 9u + 80u);
  EXPECT_EQ(colours[1], 0xFF1F1F1Fu);  // 255 / 8 = 31
  EXPECT_EQ(colours[8], 0xFFFFFFFFu);
  uint32_t red = 0xFF000000u;
  // The conversion fills in red, green and blue, so the alpha is set beforehand for the compare
  // with an opaque button.
  HSVToRGB(&red, 0, 255, 255);
  EXPECT_EQ(colours[9], red);
  uint32_t last = 0xFF000000u;
  HSVToRGB(&last, 229, 127, 63);
  EXPECT_EQ(colours.back(), last);
}

}  // namespace
