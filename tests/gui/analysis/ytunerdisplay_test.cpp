// The tuner display: which view it draws, the single pitch's bar, colours and layouts, the
// string cells, the click switch, painted into a recording drawer that answers with a
// monospaced font and white text.
#include "gui/analysis/ytunerdisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../controls/controls_test_util.h"
#include "core/ycolor.h"
#include "dsp/analysis/ytuner.h"
#include "sox_tones.h"
#include "tuner_text_drawer.h"
#include "text_util.h"

namespace {

using testutil::T;
using controltest::Tree;
using tunertest::TextDrawer;

struct Tuner {
  explicit Tuner(bool withStrings = true, bool withPitch = true, int32_t w = 300, int32_t h = 100)
      : display(t.window, T("Tuner"), withStrings ? &strings : nullptr, withPitch ? &pitch : nullptr) {
    strings.settings = display.settings;
    pitch.settings = display.settings;
    display.size = {w, h};
    display.clientRect = {0, 0, w - 1, h - 1};
  }
  // A pitch dev semitones above A4.
  void Sound(double dev) { pitch.detector.pitch = 440.0 * std::exp2(dev / 12.0); }
  void Find(int32_t string, double dev) {
    strings.found[string].store(1);
    strings.shownDeviation[string].store(dev);
  }
  const std::vector<std::string>& Paint() {
    drawer.Clear();
    display.Paint(drawer);
    return drawer.GetLog();
  }
  // The logged text calls that draw the text.
  std::vector<std::string> Texts(const char* text) {
    std::vector<std::string> found;
    const std::string quoted = std::string(",\"") + text + "\",";
    for (const std::string& line : drawer.GetLog()) {
      if (line.rfind("AlignedTextOut(", 0) == 0 && line.find(quoted) != std::string::npos) found.push_back(line);
    }
    return found;
  }
  bool Logged(const std::string& line) const {
    for (const std::string& entry : drawer.GetLog()) {
      if (entry == line) return true;
    }
    return false;
  }

  Tree t;
  controlstest::MonoFont mono;
  YTuner strings;
  YTunerPitchTracker pitch;
  YTunerDisplay display;
  TextDrawer drawer{&mono.font};
};

TEST(YTunerDisplay, OffShowsWhichTunerIsDisabled) {
  struct Case {
    bool strings, pitch, tunerOn, polyOn;
    const char* text;
  };
  const Case cases[] = {
      {true, true, false, true, "Disabled"},
      {true, false, true, false, "PolyTuner Disabled"},
      {false, true, false, true, "Tuner Disabled"},
  };
  for (const Case& c : cases) {
    Tuner tuner(c.strings, c.pitch);
    tuner.display.settings->TunerEnabled = c.tunerOn;
    tuner.display.settings->PolyTunerEnabled = c.polyOn;
    tuner.Paint();
    const auto texts = tuner.Texts(c.text);
    ASSERT_EQ(texts.size(), 1u) << c.text;
    // Faded to (255 * 80 + 80) >> 8 = 80 and centred on one line in the whole control.
    EXPECT_EQ(texts[0], std::string("AlignedTextOut(ptr,{0,0,299,99},\"") + c.text + "\",25,0x50ffffff,1)");
    EXPECT_EQ(tuner.drawer.GetLog().size(), 1u) << c.text;
  }
}

TEST(YTunerDisplay, ClicksSwitchTheShownTuner) {
  struct Case {
    bool pitch;
    bool tunerAfter, polyAfter;
  };
  for (const Case& c : {Case{true, false, true}, Case{false, true, false}}) {
    Tuner tuner(true, c.pitch);
    YControlEvent click;
    click.type = YControlEvent::kLeftDown;
    EXPECT_EQ(tuner.display.ProcessEvent(click), 1);
    EXPECT_EQ(tuner.display.settings->TunerEnabled, c.tunerAfter);
    EXPECT_EQ(tuner.display.settings->PolyTunerEnabled, c.polyAfter);
    EXPECT_FALSE(tuner.display.IsTunerOn());
    click.type = YControlEvent::kLeftDoubleClick;
    tuner.display.ProcessEvent(click);
    EXPECT_TRUE(tuner.display.IsTunerOn());
  }
}

TEST(YTunerDisplay, FourFoundStringsFallBackToThePitch) {
  for (int32_t found : {4, 5}) {
    Tuner tuner;
    tuner.Sound(0);
    for (int32_t i = 1; i <= found; ++i) tuner.Find(i, 0);
    tuner.Paint();
    EXPECT_EQ(tuner.Texts("A4").size(), found == 4 ? 1u : 0u) << found;
    EXPECT_EQ(tuner.Texts("E2").size(), found == 4 ? 0u : 1u) << found;
  }
}

TEST(YTunerDisplay, ASharpPitchGetsItsCentsBarAndFrequency) {
  Tuner tuner;
  tuner.display.options = YTunerDisplay::kFallBackToTuner;
  tuner.Sound(0.016);
  tuner.Paint();
  // midX 149, midY 49, s 5: the bar runs rint(290 * 0.016) = 5 pixels right of the marker.
  EXPECT_TRUE(tuner.Logged("Rectangle({0,49,299,99},0x64000000,1)"));
  EXPECT_TRUE(tuner.Logged("FillRectangle({154,49,159,99},0xf03f7f4b,1)")) << "green within 0.02";
  EXPECT_TRUE(tuner.Logged("FillRectangle({145,49,153,99},0xff000000,1)"));
  // The right third takes alpha rint(1000 * 0.016) = 16 before the frequency text.
  EXPECT_TRUE(tuner.Logged("FillRectangle({199,0,299,49},0x103f647f,1)"));
  ASSERT_EQ(tuner.Texts("+2").size(), 1u);
  EXPECT_EQ(tuner.Texts("+2")[0], "AlignedTextOut(ptr,{0,0,100,49},\"+2\",25,0xffffffff,1)");
  ASSERT_EQ(tuner.Texts("440.4 Hz").size(), 1u);
  EXPECT_EQ(tuner.Texts("440.4 Hz")[0], "AlignedTextOut(ptr,{199,0,299,49},\"440.4 Hz\",9,0xffffffff,1)");
  // m = rint(0.128 * 255) = 33 of the way from green to the sharp colour.
  const int32_t m = 33;
  char colour[16];
  std::snprintf(colour, sizeof(colour), "0x%08x",
                (254u << 24) | (static_cast<uint32_t>(((255 - m) * 63 + m * 63) >> 8) << 16) |
                    (static_cast<uint32_t>(((255 - m) * 127 + m * 100) >> 8) << 8) |
                    static_cast<uint32_t>(((255 - m) * 75 + m * 127) >> 8));
  ASSERT_EQ(tuner.Texts("A4").size(), 1u);
  EXPECT_EQ(tuner.Texts("A4")[0], std::string("AlignedTextOut(ptr,{0,0,299,49},\"A4\",25,") + colour + ",1)");
}

TEST(YTunerDisplay, SmallFlatDeviationsAreOkAndNarrowControlsDropTheBar) {
  struct Case {
    int32_t w;
    const char* bar;  // null: no bar
  };
  const Case cases[] = {
      {300, "FillRectangle({143,49,144,99},0xf03f7f4b,1)"},  // rint(290 * -0.004) = -1
      {130, nullptr},                                        // rint(120 * -0.004) = 0
  };
  for (const Case& c : cases) {
    Tuner tuner(true, true, c.w);
    tuner.Sound(-0.004);
    tuner.Paint();
    EXPECT_EQ(tuner.Texts("ok").size(), 1u) << c.w;
    EXPECT_EQ(tuner.drawer.Count("FillRectangle"), c.bar != nullptr ? 2 : 1) << c.w;
    if (c.bar != nullptr) {
      EXPECT_TRUE(tuner.Logged(c.bar));
    }
  }
}

TEST(YTunerDisplay, ANarrowControlDrawsNameAndCentsWithoutFrequency) {
  // "440.0 Hz" is 8 cells: it fits below (2 * 300) div 5 but not below (2 * 150) div 5.
  for (int32_t w : {300, 150}) {
    Tuner tuner(false, true, w);
    tuner.display.options = 0;
    tuner.Sound(0);
    tuner.Paint();
    const bool wide = w == 300;
    EXPECT_EQ(tuner.Texts("440.0 Hz").size(), wide ? 1u : 0u) << w;
    ASSERT_EQ(tuner.Texts("ok").size(), 1u) << w;
    if (!wide) {
      // Both in the note colour, side by side in the upper half.
      EXPECT_EQ(tuner.Texts("A4")[0], "AlignedTextOut(ptr,{0,0,74,49},\"A4\",25,0xff3f7f4b,1)");
      EXPECT_EQ(tuner.Texts("ok")[0], "AlignedTextOut(ptr,{74,0,149,49},\"ok\",25,0xff3f7f4b,1)");
    }
  }
}

TEST(YTunerDisplay, StringRowsStackFromTheBottom) {
  Tuner tuner(true, true, 300, 120);
  tuner.display.options = 0;
  tuner.Find(2, 0.005);
  tuner.Find(3, 0.1);
  tuner.Find(4, -0.5);
  tuner.Paint();
  // Six used strings share 120 pixels: 20 each, the lowest string (index 1) at the bottom,
  // each cell inset by ScaleX(2).
  const char* names[] = {"E2", "A2", "D3", "G3", "B3", "E4"};
  for (int32_t k = 0; k < 6; ++k) {
    const auto texts = tuner.Texts(names[k]);
    ASSERT_EQ(texts.size(), 1u) << names[k];
    const int32_t bottom = 120 - 20 * k;
    const std::string rect = "{0," + std::to_string(bottom - 18) + ",299," + std::to_string(bottom - 2) + "}";
    EXPECT_NE(texts[0].find(rect), std::string::npos) << texts[0];
    if (k >= 1 && k <= 3) continue;
    EXPECT_NE(texts[0].find("0x1effffff"), std::string::npos) << "not found: faded to 30";
  }
  // Found strings are drawn in their index colour; 0.005 gets no bar.
  char colour[16];
  std::snprintf(colour, sizeof(colour), "0x%08x", MakeIndexColour(2, 128, 128));
  EXPECT_NE(tuner.Texts("A2")[0].find(colour), std::string::npos);
  EXPECT_EQ(tuner.drawer.Count("FillRectangle"), 2);
  // The bar of index 3 (+0.1: k = 0.4) grows right from the "XX" span; index 4 (-0.5: k =
  // -1) fills everything left of it.
  const int32_t x = 2 * tuner.mono.cell;
  const int32_t from = (299 - x) / 2;
  const int32_t to = (299 + x) / 2;
  const int32_t grown = static_cast<int32_t>(std::nearbyint(0.4 * (299 - to + 1)));
  std::snprintf(colour, sizeof(colour), "0x%08x", MakeIndexColour(3, 128, 128));
  EXPECT_TRUE(tuner.Logged("FillRectangle({" + std::to_string(to) + ",62," + std::to_string(to + grown) + ",78}," +
                           colour + ",1)"));
  std::snprintf(colour, sizeof(colour), "0x%08x", MakeIndexColour(4, 128, 128));
  EXPECT_TRUE(tuner.Logged("FillRectangle({" + std::to_string(from - (from + 1)) + ",42," + std::to_string(from) +
                           ",58}," + colour + ",1)"));
}

TEST(YTunerDisplay, StringColumnsSplitTheWidth) {
  Tuner tuner(true, false, 300, 100);
  tuner.display.options = YTunerDisplay::kColumns;
  tuner.display.settings->Note[7] = 69;
  tuner.Paint();
  // Seven strings share 300 pixels by successive division: 42, 43, 43, 43, 43, 43, 43.
  const char* names[] = {"E2", "A2", "D3", "G3", "B3", "E4", "A4"};
  const int32_t lefts[] = {0, 42, 85, 128, 171, 214, 257, 300};
  for (int32_t k = 0; k < 7; ++k) {
    const auto texts = tuner.Texts(names[k]);
    ASSERT_EQ(texts.size(), 1u) << names[k];
    const std::string rect = "{" + std::to_string(lefts[k] + 2) + ",0," + std::to_string(lefts[k + 1] - 2) + ",99}";
    EXPECT_NE(texts[0].find(rect), std::string::npos) << texts[0];
  }
}

TEST(YTunerDisplay, SoxTonesShowTheirNotes) {
  Tuner tuner;
  tuner.pitch.SetSampleRate(48000);
  tuner.strings.SetSampleRate(48000);
  tuner.strings.UpdateNoteFrequencies();
  const std::vector<float> sine = testutil::Sox("synth 1 sine 440");
  for (size_t at = 0; at + 512 <= sine.size(); at += 512) tuner.pitch.Feed(sine.data() + at, 512);
  tuner.Paint();
  ASSERT_EQ(tuner.Texts("A4").size(), 1u) << "a 440 Hz feed is A4";
  EXPECT_EQ(tuner.Texts("ok").size(), 1u);

  const std::vector<float> chord = testutil::Sox("synth 1 pluck E2 pluck A2 pluck D3 remix -");
  for (size_t at = 0; at + 2048 <= 24000; at += 2048) tuner.strings.AddSamples(chord.data() + at, 2048);
  tuner.display.options = 0;
  tuner.Paint();
  // The string view, each found string in its colour and the others faded.
  const char* names[] = {nullptr, "E2", "A2", "D3", "G3", "B3", "E4"};
  for (int32_t i = 1; i <= 6; ++i) {
    char colour[16];
    std::snprintf(colour, sizeof(colour), "0x%08x", tuner.strings.IsFound(i) ? MakeIndexColour(i, 128, 128) : 0x1effffffu);
    ASSERT_EQ(tuner.Texts(names[i]).size(), 1u) << names[i];
    EXPECT_NE(tuner.Texts(names[i])[0].find(colour), std::string::npos) << tuner.Texts(names[i])[0];
  }
  for (int32_t i : {1, 2, 3}) EXPECT_TRUE(tuner.strings.IsFound(i)) << names[i];
  EXPECT_FALSE(tuner.strings.IsFound(4)) << "G3 is none of the chord's harmonics";
}

// The own fonts are "Roboto"; on a system without it (the test's fonts are DejaVu only) both
// views paint their texts in the style's fonts instead of failing.
TEST(YTunerDisplay, OwnFontsTheSystemLacksGiveWayToTheStyleFonts) {
  for (bool strings : {false, true}) {
    Tuner tuner;
    tuner.display.options = YTunerDisplay::kOwnFonts | (strings ? 0 : YTunerDisplay::kNoStringView);
    tuner.Sound(0);
    for (int32_t i = 1; i <= 6; ++i) tuner.Find(i, 0);
    ASSERT_NO_THROW(tuner.Paint()) << strings;
    EXPECT_EQ(tuner.Texts(strings ? "E2" : "A4").size(), 1u) << strings;
  }
}

TEST(YTunerDisplay, IndexColoursTurnRoundTheHueCircle) {
  const uint8_t hues[] = {255, 208, 161, 114, 67, 20, 229, 182};
  for (int32_t i = 0; i < 8; ++i) {
    uint32_t expected = 0xFF000000u;
    HSVToRGB(&expected, hues[i], 128, 128);
    EXPECT_EQ(MakeIndexColour(i, 128, 128), expected) << i;
  }
  EXPECT_EQ(MakeIndexColour(-3, 128, 128), MakeIndexColour(0, 128, 128));
}

}  // namespace
