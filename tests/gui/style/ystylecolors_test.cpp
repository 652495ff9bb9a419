// The style's two colour sets, state alphas, readable control colours, the overlay of
// inactive windows and the text shadow alphas.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

#include "gui/style/ybasestyle.h"
#include "io/yxmlitem.h"
#include "reference_script.h"

namespace {

// Checks how a style derives its drawing colours from a few inputs: main colours, colour entries
// of the definition, state alpha factors and shadow settings. The fixture ties a bare definition
// tree to a style and reads settings and metrics at construction. Tests then overwrite metrics,
// main colours or tree entries before calling the reading method, because ReadColors works from
// what is there at that moment. State factors and the overlay colour are looked up at query time,
// so they may change after it.
struct Style {
  Style() {
    style.definitionRoot = &root;
    style.ReadDefinitionSettings(1);
    style.ReadMetrics();
  }
  void SetMain(int32_t i, uint32_t color) { style.mainColors[i] = color; }
  YXmlItem& Colors() { return *root.GetOrAddSubItem(YString("colors")); }
  YXmlItem root;
  YBaseStyle style;
};

// With the metric at 255, main colour 2 is ignored and the pair is white and black. With 0, a dark
// colour becomes the second colour and its brightened form the first: 004020 grows to 00FF7F,
// keeping hue and alpha 80. A light colour such as C0C0C0 becomes the first, with black as the
// second.
TEST(StyleColors, TextAndShapeColoursFollowMainColourTwo) {
  struct Case {
    int32_t noColor2;
    uint32_t main2, text, text2;
  };
  for (const Case& c : {Case{255, 0xFF282828u, 0xFFFFFFFFu, 0xFF000000u},
                        Case{0, 0xFF282828u, 0xFFFFFFFFu, 0xFF282828u},
                        Case{0, 0xFFC0C0C0u, 0xFFC0C0C0u, 0xFF000000u},
                        Case{0, 0x80004020u, 0x8000FF7Fu, 0x80004020u},
                        Case{0, 0x40000000u, 0x40FFFFFFu, 0x40000000u}}) {
    Style s;
    // Must follow the constructor, whose ReadMetrics call fills this array, and precede
    // ReadColors, which depends on it.
    s.style.metrics[kMetricNoColor2ForTextAndShapes] = c.noColor2;
    s.SetMain(2, c.main2);
    s.style.ReadColors();
    EXPECT_EQ(s.style.colors[0], c.text) << std::hex << c.main2;
    EXPECT_EQ(s.style.colors[1], c.text);
    EXPECT_EQ(s.style.colors2[0], c.text2) << std::hex << c.main2;
    EXPECT_EQ(s.style.colors2[1], c.text2);
  }
}

TEST(StyleColors, HueColoursTakeTheReferenceBrightness) {
  Style s;
  s.style.metrics[kMetricNoColor2ForTextAndShapes] = 0;
  s.SetMain(2, 0xFFC0C0C0u);
  // Colour text puts alpha last, so this is red 40 with alpha FF. Red is then raised to C0 in the
  // first set and 80 in the second, while the alpha is kept.
  s.Colors().SetAttribute("red", YVariant()).SetText(YString("400000FF"));
  s.Colors().SetAttribute("green", YVariant()).SetText(YString("00800080"));
  s.style.ReadColors();
  EXPECT_EQ(s.style.colors[2], 0xFFC00000u);
  EXPECT_EQ(s.style.colors2[2], 0xFF800000u);
  EXPECT_EQ(s.style.colors[3], 0x8000C000u);
  EXPECT_EQ(s.style.colors2[3], 0x80008000u);
  // Absent: a grey of the reference brightness with alpha 0.
  EXPECT_EQ(s.style.colors[4], 0x00C0C0C0u);
  EXPECT_EQ(s.style.colors2[4], 0x00808080u);
}

TEST(StyleColors, StateAlphasAgreeWithTheNumpyTranscription) {
  Style s;
  s.style.disabledAlpha = 0.5f;
  // A factor above 1 makes opaque inputs exceed 255, so the comparison also covers the upper end
  // of the alpha range.
  s.style.focusedAlpha = 1.3f;
  s.style.highlightedAlpha = 0.77f;
  s.style.clickedAlpha = 0.9f;
  std::string pixels;
  uint32_t state = 5;
  for (int32_t i = 0; i < 64; ++i) {
    // Unsigned arithmetic wraps, so the same 64 words arise on every platform.
    state = state * 1664525u + 1013904223u;
    char word[16];
    std::snprintf(word, sizeof word, "%08x ", state);
    pixels += word;
  }
  std::string input;
  for (int32_t st = 0; st < 16; ++st)
    input += "statealpha " + std::to_string(st) + " 0.5 1.3 0.77 0.9\n" + pixels + "\n";
  // One run answers for all states; the loops below must consume its output in the order in which
  // the blocks were written.
  std::istringstream out(testutil::RunReference("style_colors.py", {}, input));
  for (int32_t st = 0; st < 16; ++st) {
    std::istringstream in(pixels);
    for (int32_t i = 0; i < 64; ++i) {
      std::string given, want;
      in >> given;
      out >> want;
      char got[16];
      const uint32_t color = static_cast<uint32_t>(std::stoul(given, nullptr, 16));
      std::snprintf(got, sizeof got, "%08x", s.style.ApplyStateAlpha(color, static_cast<uint8_t>(st)));
      ASSERT_EQ(got, want) << "state " << st << " colour " << given;
    }
  }
}

TEST(StyleColors, ControlColoursAndOverlay) {
  Style s;
  s.style.ReadColors();
  s.style.disabledAlpha = 0.5f;
  EXPECT_EQ(s.style.GetColor(0), 0xFFFFFFFFu);
  // State 0 lacks the enabled bit, so the disabled factor applies: 255 * 0.5 = 127.5, cut to 7F.
  EXPECT_EQ(s.style.GetStateColor(0, false, 0), 0x7FFFFFFFu);
  EXPECT_EQ(s.style.GetStateColor(0, true, kStateEnabled), 0xFF000000u);
  // On a white shape colour white stays and black turns white; inverted, the other way.
  EXPECT_EQ(s.style.AdjustColor(0xFFFFFFFFu, false, kStateEnabled), 0xFFFFFFFFu);
  EXPECT_EQ(s.style.AdjustColor(0xFF000000u, false, kStateEnabled), 0xFFFFFFFFu);
  EXPECT_EQ(s.style.AdjustColor(0xFFFFFFFFu, true, kStateEnabled), 0xFF606060u);
  EXPECT_EQ(s.style.AdjustColor(0xFF0000FFu, false, kStateEnabled), 0xFF0000FFu);
  s.SetMain(4, 0x00123456u);
  EXPECT_EQ(s.style.GetOverlayColor(), 0x00123456u);
  s.SetMain(4, 0xFF123456u);
  EXPECT_EQ(s.style.GetOverlayColor(), 0x80123456u);
  // A factor that is no number makes the colour transparent instead of undefined.
  s.style.clickedAlpha = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(s.style.ApplyStateAlpha(0xFF102030u, kStateEnabled | kStateClicked), 0x00102030u);
}

TEST(StyleColors, TextShadowAlphaPerType) {
  Style s;
  YXmlItem& rendering = *s.root.GetOrAddSubItem(YString("contentrendering"));
  rendering.GetOrAddSubItem(YString("knob"))->SetAttribute("textshadowalpha", YVariant()).SetInt32(300);
  rendering.GetOrAddSubItem(YString("window"))->SetAttribute("textshadowalpha", YVariant()).SetInt32(90);
  s.style.ReadTextShadowAlphas();
  // The alpha is kept in eight bits, so 300 comes back as 44.
  EXPECT_EQ(s.style.GetTextShadowAlpha(14), 300 & 255);
  EXPECT_EQ(s.style.GetTextShadowAlpha(2), 90);
  EXPECT_EQ(s.style.GetTextShadowAlpha(3), 0);
  EXPECT_EQ(s.style.GetTextShadowAlpha(25), 0);
  EXPECT_EQ(s.style.GetTextShadowAlpha(-1), 0);
  // Nothing above adds this element, so the reading itself creates entries for types that the
  // definition leaves out.
  EXPECT_NE(rendering.FindSubItem(YString("menubar")), nullptr);
}

}  // namespace
